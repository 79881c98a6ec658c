// Look of the large decay knob: a violet body, a white ring and a round white thumb on the arc.
#pragma once

#include "gui/KnobDrawing.h"

class LargeKnobLookAndFeel : public sorv::knob::KnobLookAndFeel
{
private:
    Shape shapeFor (float areaSize, int width) const override;
};
