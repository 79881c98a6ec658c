// Look of the hall selector: a white box and pop-up list with black text.
#include "gui/WhiteComboLAF.h"

// The colour IDs are set once, at construction. A combo box given this look reads them whenever it
// paints, so no drawing method is overridden.
WhiteComboLAF::WhiteComboLAF()
{
    const juce::Colour white (0xffffffffu), black (0xff000000u);
    const juce::Colour faintOutline (0x40000000u), highlight (0x26000000u);
    setColour (juce::ComboBox::backgroundColourId, white);
    setColour (juce::ComboBox::outlineColourId, faintOutline);
    setColour (juce::ComboBox::arrowColourId, black);
    setColour (juce::ComboBox::textColourId, black);
    // The pop-up list gets its own IDs too, since JUCE opens a combo box's pop-up with the box's
    // look.
    setColour (juce::PopupMenu::backgroundColourId, white);
    setColour (juce::PopupMenu::textColourId, black);
    setColour (juce::PopupMenu::highlightedTextColourId, white);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, highlight);
}

WhiteComboLAF::~WhiteComboLAF() = default;
