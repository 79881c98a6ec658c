// Look of the small knobs: a violet body, a thin white ring and a white dot marking the value.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DotKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    DotKnobLookAndFeel();
    ~DotKnobLookAndFeel() override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override;

private:
    juce::Colour knobColour = juce::Colour::fromString ("FF4b0387");
    float outlineThickness = 1.0f;
    float arcInsetRatio = 0.1f; // arc radius pulled in by this fraction of the component width
    float dotSizeRatio = 0.2f;  // dot diameter as a fraction of the component width
};
