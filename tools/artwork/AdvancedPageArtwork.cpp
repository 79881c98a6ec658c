// The advanced page's picture: the link back to the dashboard and the five detail panels.
#include "AdvancedPageArtwork.h"

#include "ArtworkKit.h"

namespace artwork
{
namespace
{
// Both paintBackdrop and each paintPanel call take this palette, so the backdrop and every panel
// wash on the page share one set of colours.
const Palette graphite { juce::Colour (0xff2a2c31), juce::Colour (0xff121315), juce::Colour (0x66464a54),
                         juce::Colour (0x12ffffff) };

// Holds one panel's title, its left edge and the two knob rectangles whose tick rings it frames;
// the knobs are held by reference, not copied.
struct Column
{
    const char* title;
    float left;
    const sorv::design::Rect& upperKnob;
    const sorv::design::Rect& lowerKnob;
};

// Centred on x 800, half the 1600-wide picture; the smaller spaced subtitle sits 34 pixels below
// the title's baseline.
void paintHeader (juce::Graphics& g)
{
    drawCentredText (g, "Sorvane Reverb", dmSans (46.0f, 0.01f), 800.0f, 58.0f, juce::Colours::white, 0.8f);
    drawCentredText (g, "ADVANCED SETTINGS", dmSans (19.0f, 0.36f), 800.0f, 92.0f,
                     juce::Colours::white.withAlpha (0.6f));
}
} // namespace

juce::Image drawAdvancedPage()
{
    using namespace sorv::design;

    juce::Image image (juce::Image::ARGB, pictureWidth, pictureHeight, true);
    juce::Graphics g (image);

    paintBackdrop (g, graphite, { 800.0f, 420.0f }, 760.0f);

    paintPageLink (g, "Dashboard", { 32.0f, 35.0f, 260.0f, 40.0f }, false);
    paintHeader (g);

    // Left edges step by 272 or 273 pixels, so each 238-wide panel leaves a gap of about 34 to the
    // next.
    const Column columns[] {
        { "SPACE", 135.0f, roomSizeKnob, widthKnob },
        { "HI DAMP", 408.0f, dampingHiFreqKnob, dampingHiMultKnob },
        { "LO DAMP", 680.0f, dampingLoFreqKnob, dampingLoMultKnob },
        { "MOD", 953.0f, modRateKnob, modDepthKnob },
        { "EQ", 1225.0f, eqHiCutKnob, eqLoCutKnob },
    };

    for (const auto& column : columns)
    {
        const juce::Rectangle<float> outline (column.left, 119.0f, 238.0f, 600.0f);
        paintPanel (g, outline, column.title, graphite);

        // Between the upper knob's label and the lower knob's scale.
        paintFadingRule (g, outline.getX() + 24.0f, outline.getRight() - 24.0f, 450.0f, 0.22f);

        // Each knob gets eleven ticks over the 288-degree travel, 28.8 degrees apart, with majors
        // at ticks 0, 5 and 10.
        paintTickRing (g, column.upperKnob, 8.0f, 8.0f, 11, 5);
        paintTickRing (g, column.lowerKnob, 8.0f, 8.0f, 11, 5);
    }

    // Grain goes last so the noise covers the panels and text as well; seed 800 gives a different
    // pattern from the main page's 1600.
    addGrain (image, 800, 2);
    return image;
}
} // namespace artwork
