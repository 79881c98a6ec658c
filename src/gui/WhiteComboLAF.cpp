// Look of the hall selector: a white box and pop-up list with black text.
#include "gui/WhiteComboLAF.h"

WhiteComboLAF::WhiteComboLAF()
{
    setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xffffffffu));
    setColour (juce::ComboBox::outlineColourId, juce::Colour (0x40000000u));
    setColour (juce::ComboBox::arrowColourId, juce::Colour (0xff000000u));
    setColour (juce::ComboBox::textColourId, juce::Colour (0xff000000u));
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xffffffffu));
    setColour (juce::PopupMenu::textColourId, juce::Colour (0xff000000u));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xffffffffu));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0x26000000u));
}

WhiteComboLAF::~WhiteComboLAF() = default;
