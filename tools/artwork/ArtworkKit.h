// The drawing vocabulary both page pictures share: type, backdrop, panels, tick rings and page links.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include "gui/DesignLayout.h"

namespace artwork
{
inline constexpr int pictureWidth = 1600;
inline constexpr int pictureHeight = 800;

struct Palette
{
    juce::Colour top, bottom; // backdrop gradient
    juce::Colour glow;        // soft light behind the centre of the page
    juce::Colour panelFill;   // faint wash inside the panels
};

// The editor's own label font, so the pictures and the controls share one typeface. `tracking` is
// extra letter spacing as a fraction of the height.
juce::Font dmSans (float height, float tracking = 0.0f);

// Text set on a baseline and centred on `centreX` by its visible glyphs (tracking after the last
// letter does not shift it). `weight` thickens the strokes for headings, in pixels.
void drawCentredText (juce::Graphics& g, const juce::String& text, const juce::Font& font, float centreX,
                      float baselineY, juce::Colour colour, float weight = 0.0f);
void drawTextAt (juce::Graphics& g, const juce::String& text, const juce::Font& font, float x,
                 float baselineY, juce::Colour colour, float weight = 0.0f);
float visibleTextWidth (const juce::String& text, const juce::Font& font);

// Gradient, glow around `glowCentre` and a vignette towards the corners.
void paintBackdrop (juce::Graphics& g, const Palette& palette, juce::Point<float> glowCentre,
                    float glowRadius);

// A hairline that fades out towards both ends.
void paintFadingRule (juce::Graphics& g, float x1, float x2, float y, float alpha);

// White outline about 3 wide with rounded corners, a faint wash, and the title in spaced capitals.
void paintPanel (juce::Graphics& g, juce::Rectangle<float> outline, const juce::String& title,
                 const Palette& palette);

// Faint scale ticks around a knob over its travel (216 degrees clockwise from 12 o'clock to 144).
void paintTickRing (juce::Graphics& g, const sorv::design::Rect& knob, float gap, float length, int ticks,
                    int majorEvery);

// The word and a triangle pointing towards the other page, vertically centred in `area`.
void paintPageLink (juce::Graphics& g, const juce::String& word, juce::Rectangle<float> area,
                    bool pointsRight);

// Fine, fixed-seed noise: dithers the dark gradients so they do not band, and is reproducible.
void addGrain (juce::Image& image, int seed, int amplitude);
} // namespace artwork
