// Look of the small knobs: a violet body, a thin white ring and a white dot marking the value.
#include "gui/DotKnobLookAndFeel.h"

DotKnobLookAndFeel::Shape DotKnobLookAndFeel::shapeFor (float areaSize, int width) const
{
    const auto radius = areaSize / 2.5f;
    return { radius - arcInsetRatio * (float) width, juce::jmin (radius * 0.5f, 8.0f), radius + 1.0f,
             dotSizeRatio * (float) width, outlineThickness };
}
