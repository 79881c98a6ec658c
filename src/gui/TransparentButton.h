// An invisible button: a click area over a link that is part of the background picture.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class TransparentButton : public juce::Button
{
public:
    explicit TransparentButton (const juce::String& name);
    ~TransparentButton() override;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                      bool shouldDrawButtonAsDown) override;
};
