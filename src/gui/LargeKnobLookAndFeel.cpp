// Look of the large decay knob: a violet body, a white ring and a round white thumb on the arc.
#include "gui/LargeKnobLookAndFeel.h"

LargeKnobLookAndFeel::Shape LargeKnobLookAndFeel::shapeFor (float areaSize, int) const
{
    const auto radius = areaSize / 2.2f;
    const auto lineWidth = juce::jmin (radius * 0.5f, 8.0f);
    const auto arcRadius = radius - 0.5f * lineWidth;
    return { arcRadius, lineWidth, arcRadius, 2.0f * lineWidth, 1.0f };
}
