// Look of the hall selector: a white box and pop-up list with black text.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class WhiteComboLAF : public juce::LookAndFeel_V4
{
public:
    WhiteComboLAF();
    ~WhiteComboLAF() override;
};
