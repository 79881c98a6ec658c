// The main page's picture: maker logo, title, the link to the advanced page and the FOCUS and COLOR panels.
#include "MainPageArtwork.h"

#include "ArtworkKit.h"

namespace artwork
{
namespace
{
// The backdrop and both panels take this palette, so their washes share the page's colouring.
const Palette violet { juce::Colour (0xff1d0f38), juce::Colour (0xff0b0616), juce::Colour (0x8c4b0387),
                       juce::Colour (0x14ffffff) };

// A disc with sound waves leaving a point: the maker's mark, then its name in spaced capitals.
void paintMakerLogo (juce::Graphics& g)
{
    // The disc spans x 40 to 92 and y 30 to 82, so the name drawn from x 108 starts 16 pixels
    // clear of it.
    const juce::Point<float> centre (66.0f, 56.0f);
    constexpr float discRadius = 26.0f;

    // The gradient runs diagonally across the disc's bounding square, from its top-left corner to
    // its bottom-right.
    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0xff8a3ffc), centre.translated (-discRadius, -discRadius),
                              juce::Colour (0xff4b0387), centre.translated (discRadius, discRadius), false));
    g.fillEllipse (juce::Rectangle<float> (discRadius * 2.0f, discRadius * 2.0f).withCentre (centre));

    // The waves start from a white dot 10 pixels left of the disc centre, so the largest arc, at
    // radius 24, reaches x 80, inside the disc's right edge at 92.
    const auto source = centre.translated (-10.0f, 0.0f);
    g.setColour (juce::Colours::white);
    g.fillEllipse (juce::Rectangle<float> (7.0f, 7.0f).withCentre (source));

    for (const auto radius : { 10.0f, 17.0f, 24.0f })
    {
        juce::Path wave;
        // Each arc runs from 45 to 135 degrees clockwise from 12 o'clock, so the waves open to the
        // right; the stroke stays white from the dot's setColour.
        wave.addCentredArc (source.x, source.y, radius, radius, 0.0f, juce::degreesToRadians (45.0f),
                            juce::degreesToRadians (135.0f), true);
        g.strokePath (
            wave, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    drawTextAt (g, "SORVANE", dmSans (31.0f, 0.3f), 108.0f, 58.0f, juce::Colours::white, 0.7f);
    drawTextAt (g, "AUDIO", dmSans (18.0f, 0.62f), 109.0f, 84.0f, juce::Colours::white.withAlpha (0.6f));
}

void paintTitle (juce::Graphics& g)
{
    // Both lines are centred on x 800, half the picture's width.
    drawCentredText (g, "Sorvane Reverb", dmSans (72.0f, 0.01f), 800.0f, 104.0f, juce::Colours::white, 1.2f);
    drawCentredText (g, juce::String::fromUTF8 ("STEREO HALL REVERB  \xc2\xb7  FREE DEMO"),
                     dmSans (22.0f, 0.32f), 800.0f, 148.0f, juce::Colours::white.withAlpha (0.62f));
}

void paintKnobScales (juce::Graphics& g)
{
    using namespace sorv::design;

    // The six smaller knobs get 11 ticks each; decay gets 31 ticks, 9.6 degrees apart, with a
    // major every 48 degrees and 12-pixel majors.
    for (const auto& knob :
         { focusStrengthKnob, focusRecoveryKnob, preDelayKnob, diffusionKnob, colorAirKnob, colorWarmthKnob })
        paintTickRing (g, knob, 8.0f, 8.0f, 11, 5);

    paintTickRing (g, decayKnob, 8.0f, 12.0f, 31, 5);
}
} // namespace

juce::Image drawMainPage()
{
    juce::Image image (juce::Image::ARGB, pictureWidth, pictureHeight, true);
    juce::Graphics g (image);

    paintBackdrop (g, violet, { 800.0f, 443.0f }, 720.0f);
    // The rule at y 172 falls between the subtitle's baseline at 148 and the panels' top at 188.
    paintFadingRule (g, 40.0f, 1560.0f, 172.0f, 0.16f);

    paintMakerLogo (g);
    paintTitle (g);
    paintPageLink (g, "Advanced", { 1325.0f, 35.0f, 250.0f, 40.0f }, true);

    // The two panels mirror about x 800: each has 664 pixels between its outer edge and the
    // centre.
    paintPanel (g, { 136.0f, 188.0f, 238.0f, 479.0f }, "FOCUS", violet);
    paintPanel (g, { 1226.0f, 188.0f, 238.0f, 479.0f }, "COLOR", violet);

    paintKnobScales (g);

    // Grain comes last so it covers everything drawn before it.
    addGrain (image, 1600, 2);
    return image;
}
} // namespace artwork
