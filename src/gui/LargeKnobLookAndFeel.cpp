// Look of the large decay knob: a violet body, a white ring and a round white thumb on the arc.
#include "gui/LargeKnobLookAndFeel.h"

#include "gui/KnobDrawing.h"

LargeKnobLookAndFeel::LargeKnobLookAndFeel() { sorv::knob::setKnobColours (*this); }

LargeKnobLookAndFeel::~LargeKnobLookAndFeel() = default;

void LargeKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                             float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                             juce::Slider& slider)
{
    using namespace sorv::knob;

    const auto body = bodyBounds (width, height);
    g.setColour (juce::Colour::fromString ("FF4b0387"));
    g.fillEllipse (body);

    const auto area = arcArea (x, y, width, height);
    const auto centre = area.getCentre();
    const auto radius = juce::jmin (area.getWidth(), area.getHeight()) / 2.2f;
    const auto lineW = juce::jmin (radius * 0.5f, 8.0f);
    const auto arcRadius = radius - 0.5f * lineW;
    const auto toAngle = angleForPosition (sliderPos, rotaryStartAngle, rotaryEndAngle);

    drawArcs (g, slider, centre, arcRadius, lineW, rotaryStartAngle, rotaryEndAngle, toAngle);
    fillDisc (g, pointAt (centre, arcRadius, toAngle), 2.0f * lineW,
              slider.findColour (juce::Slider::thumbColourId));

    g.setColour (juce::Colours::white);
    g.drawEllipse (body, 1.0f);
}

juce::Slider::SliderLayout LargeKnobLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    // Without a text box the knob fills its bounds; the editor's layout relies on that.
    return juce::LookAndFeel_V4::getSliderLayout (slider);
}
