// Look of the input, mix and output sliders: a thin grey track, a white value track and a round thumb.
#include "gui/HorizontalSliderLookAndFeel.h"

namespace
{
constexpr int thumbRadius = 15;
constexpr float trackWidth = 2.0f; // fixed, whatever the slider's height

// The rounded caps reach half the stroke width, one unit, past both end points.
void strokeLine (juce::Graphics& g, juce::Point<float> from, juce::Point<float> to, juce::Colour colour)
{
    juce::Path line;
    line.startNewSubPath (from);
    line.lineTo (to);
    g.setColour (colour);
    g.strokePath (
        line, juce::PathStrokeType (trackWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

HorizontalSliderLookAndFeel::HorizontalSliderLookAndFeel()
{
    setColour (juce::Slider::thumbColourId, juce::Colours::white);
    // The string is ARGB, so FF makes the grey track opaque.
    setColour (juce::Slider::backgroundColourId, juce::Colour::fromString ("FF8a8a8a"));
    setColour (juce::Slider::trackColourId, juce::Colours::white);
}

HorizontalSliderLookAndFeel::~HorizontalSliderLookAndFeel() = default;

void HorizontalSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                                    float sliderPos, float minSliderPos, float maxSliderPos,
                                                    juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Bars, vertical and multi-value sliders keep the stock drawing; the editor uses none of them.
    if (style != juce::Slider::LinearHorizontal)
    {
        // The stock drawing ignores the thin track and thumb below.
        juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos,
                                                style, slider);
        return;
    }

    const auto centreY = (float) y + (float) height * 0.5f;
    const juce::Point<float> start ((float) x, centreY);
    // For a linear slider, sliderPos is already the thumb's x position in pixels, so it can serve
    // as a point directly.
    const juce::Point<float> thumb (sliderPos, centreY);

    // The full grey track is drawn first and the white value track over it. In the reverse order
    // the grey would cover the value part.
    strokeLine (g, start, { (float) (x + width), centreY },
                slider.findColour (juce::Slider::backgroundColourId));
    strokeLine (g, start, thumb, slider.findColour (juce::Slider::trackColourId));

    const auto thumbDiameter = (float) getSliderThumbRadius (slider);
    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    // The thumb is filled last, so it sits on top of both tracks.
    g.fillEllipse (juce::Rectangle<float> (thumbDiameter, thumbDiameter).withCentre (thumb));
}

// The value is the same for every slider, whatever its size.
int HorizontalSliderLookAndFeel::getSliderThumbRadius (juce::Slider&) { return thumbRadius; }
