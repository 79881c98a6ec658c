// Look of the small knobs: a violet body, a thin white ring and a white dot marking the value.
#include "gui/DotKnobLookAndFeel.h"

#include "gui/KnobDrawing.h"

DotKnobLookAndFeel::DotKnobLookAndFeel() { sorv::knob::setKnobColours (*this); }

DotKnobLookAndFeel::~DotKnobLookAndFeel() = default;

void DotKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                           float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                           juce::Slider& slider)
{
    using namespace sorv::knob;

    const auto body = bodyBounds (width, height);
    g.setColour (knobColour);
    g.fillEllipse (body);

    const auto area = arcArea (x, y, width, height);
    const auto centre = area.getCentre();
    const auto radius = juce::jmin (area.getWidth(), area.getHeight()) / 2.5f;
    const auto arcRadius = radius - arcInsetRatio * (float) width;
    const auto lineW = juce::jmin (radius * 0.5f, 8.0f);
    const auto toAngle = angleForPosition (sliderPos, rotaryStartAngle, rotaryEndAngle);

    drawArcs (g, slider, centre, arcRadius, lineW, rotaryStartAngle, rotaryEndAngle, toAngle);
    fillDisc (g, pointAt (centre, radius + 1.0f, toAngle), dotSizeRatio * (float) width,
              slider.findColour (juce::Slider::thumbColourId));

    g.setColour (juce::Colours::white);
    g.drawEllipse (body, outlineThickness);
}

juce::Slider::SliderLayout DotKnobLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    // Without a text box the knob fills its bounds; the editor's layout relies on that.
    return juce::LookAndFeel_V4::getSliderLayout (slider);
}
