// Look of the small knobs: a violet body, a thin white ring and a white dot marking the value.
#pragma once

#include "gui/KnobDrawing.h"

class DotKnobLookAndFeel : public sorv::knob::KnobLookAndFeel
{
private:
    Shape shapeFor (float areaSize, int width) const override;

    float outlineThickness = 1.0f;
    float arcInsetRatio = 0.1f; // arc radius pulled in by this fraction of the component width
    float dotSizeRatio = 0.2f;  // dot diameter as a fraction of the component width
};
