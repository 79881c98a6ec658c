// The drawing vocabulary both page pictures share: type, backdrop, panels, tick rings and page links.
#include "ArtworkKit.h"

#include "BinaryData.h"

namespace artwork
{
namespace
{
// Knob travel in radians, measured clockwise from 12 o'clock: 1.2π is 216 degrees and 2.8π is 504,
// which is 144 degrees after a full turn, so the sweep is 288 degrees.
constexpr float travelStart = juce::MathConstants<float>::pi * 1.2f;
constexpr float travelEnd = juce::MathConstants<float>::pi * 2.8f;

// The typeface is built from the embedded font data on the first call only; the function-local
// static then hands every later caller that same typeface.
juce::Typeface::Ptr labelTypeface()
{
    static const auto typeface = juce::Typeface::createSystemTypefaceFor (
        BinaryData::DMSansRegular_ttf, (size_t) BinaryData::DMSansRegular_ttfSize);
    return typeface;
}

// Lays the text out as one line whose first glyph starts at x on baselineY, so callers can measure
// or move the glyphs before drawing them.
juce::GlyphArrangement glyphsFor (const juce::String& text, const juce::Font& font, float x, float baselineY)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, x, baselineY);
    return glyphs;
}

// Glyphs are drawn as filled outline paths; a positive weight also strokes those outlines in the
// same colour, and because the stroke is centred on them each glyph grows by half the weight on
// every side, e.g. 0.8 adds 0.4 pixels.
void fillGlyphs (juce::Graphics& g, const juce::GlyphArrangement& glyphs, juce::Colour colour, float weight)
{
    juce::Path outlines;
    glyphs.createPath (outlines);
    g.setColour (colour);
    g.fillPath (outlines);

    if (weight > 0.0f)
        g.strokePath (outlines, juce::PathStrokeType (weight, juce::PathStrokeType::curved));
}
} // namespace

// Extra kerning is a proportion of the height, so dmSans (19.0f, 0.36f) adds about 6.8 pixels
// after each letter.
juce::Font dmSans (float height, float tracking)
{
    juce::Font font (labelTypeface());
    font.setHeight (height);
    font.setExtraKerningFactor (tracking);
    return font;
}

// Measures the bounding box of all the glyphs laid out at the origin, rather than the font's
// advance width.
float visibleTextWidth (const juce::String& text, const juce::Font& font)
{
    return glyphsFor (text, font, 0.0f, 0.0f).getBoundingBox (0, -1, true).getWidth();
}

void drawTextAt (juce::Graphics& g, const juce::String& text, const juce::Font& font, float x,
                 float baselineY, juce::Colour colour, float weight)
{
    fillGlyphs (g, glyphsFor (text, font, x, baselineY), colour, weight);
}

// Lays the text out at x 0, measures its glyph box and shifts every glyph by centreX minus the box
// centre: a box from 0 to 300 centred at 800 moves by 650 to span 650 to 950.
void drawCentredText (juce::Graphics& g, const juce::String& text, const juce::Font& font, float centreX,
                      float baselineY, juce::Colour colour, float weight)
{
    auto glyphs = glyphsFor (text, font, 0.0f, baselineY);
    const auto box = glyphs.getBoundingBox (0, -1, true);
    glyphs.moveRangeOfGlyphs (0, -1, centreX - box.getCentreX(), 0.0f);
    fillGlyphs (g, glyphs, colour, weight);
}

// Paints three full-picture layers in order, each over the last: the vertical gradient, then the
// glow, then the vignette, so the vignette darkens the glow's edges too.
void paintBackdrop (juce::Graphics& g, const Palette& palette, juce::Point<float> glowCentre,
                    float glowRadius)
{
    const juce::Rectangle<float> all (0.0f, 0.0f, (float) pictureWidth, (float) pictureHeight);

    g.setGradientFill (juce::ColourGradient::vertical (palette.top, 0.0f, palette.bottom, all.getBottom()));
    g.fillRect (all);

    // The glow is radial: full glow colour at glowCentre, 45% of its alpha at 0.45 of glowRadius,
    // and transparent from glowRadius outwards.
    juce::ColourGradient glow (palette.glow, glowCentre, palette.glow.withAlpha (0.0f),
                               glowCentre.translated (glowRadius, 0.0f), true);
    glow.addColour (0.45, palette.glow.withMultipliedAlpha (0.45f));
    g.setGradientFill (glow);
    g.fillRect (all);

    const auto centre = all.getCentre();
    // The vignette's radius runs from the picture centre (800, 400) to the corner, about 894
    // pixels; it stays clear out to 55% of that, about 492, then darkens to 55% black at the
    // corners.
    juce::ColourGradient vignette (juce::Colours::black.withAlpha (0.0f), centre,
                                   juce::Colours::black.withAlpha (0.55f), { 0.0f, 0.0f }, true);
    vignette.addColour (0.55, juce::Colours::black.withAlpha (0.0f));
    g.setGradientFill (vignette);
    g.fillRect (all);
}

void paintFadingRule (juce::Graphics& g, float x1, float x2, float y, float alpha)
{
    // The rule is transparent at x1 and x2 and reaches `alpha` at the midpoint, so it fades out
    // both ways; the filled strip is 1.5 pixels tall, centred on y.
    juce::ColourGradient rule (juce::Colours::white.withAlpha (0.0f), x1, y,
                               juce::Colours::white.withAlpha (0.0f), x2, y, false);
    rule.addColour (0.5, juce::Colours::white.withAlpha (alpha));
    g.setGradientFill (rule);
    g.fillRect (juce::Rectangle<float> (x1, y - 0.75f, x2 - x1, 1.5f));
}

void paintPanel (juce::Graphics& g, juce::Rectangle<float> outline, const juce::String& title,
                 const Palette& palette)
{
    constexpr float cornerRadius = 22.0f;
    constexpr float outlineWidth = 3.0f;

    // The stroke is centred on the path, so inset it by half its width to stay inside the outline.
    const auto path = outline.reduced (outlineWidth * 0.5f);

    // The wash runs from panelFill at the top of the inset path to 30% of its alpha at the bottom.
    g.setGradientFill (juce::ColourGradient::vertical (
        palette.panelFill, path.getY(), palette.panelFill.withMultipliedAlpha (0.3f), path.getBottom()));
    g.fillRoundedRectangle (path, cornerRadius);

    g.setColour (juce::Colours::white);
    g.drawRoundedRectangle (path, cornerRadius, outlineWidth);

    // The title's baseline sits 56 pixels below the outline's top, centred across the panel.
    drawCentredText (g, title, dmSans (27.0f, 0.28f), outline.getCentreX(), outline.getY() + 56.0f,
                     juce::Colours::white, 0.6f);
}

void paintTickRing (juce::Graphics& g, const sorv::design::Rect& knob, float gap, float length, int ticks,
                    int majorEvery)
{
    const juce::Point<float> centre ((float) knob.centreX(), (float) knob.centreY());
    // Ticks start `gap` pixels beyond the knob's half-width, so the ring clears the knob itself.
    const auto inner = (float) knob.width * 0.5f + gap;

    for (int i = 0; i < ticks; ++i)
    {
        // Majors fall on every majorEvery-th tick and also on the last, so both ends of the travel
        // get one: with 11 ticks and majorEvery 5, ticks 0, 5 and 10.
        const bool major = i % majorEvery == 0 || i == ticks - 1;
        // Spreads the ticks evenly, with the first on travelStart and the last on travelEnd; 11
        // ticks land 28.8 degrees apart.
        const auto angle = travelStart + (travelEnd - travelStart) * (float) i / (float) (ticks - 1);
        // Minor ticks are 60% as long: 4.8 pixels for a length of 8.
        const auto outer = inner + (major ? length : length * 0.6f);
        // Using sin for x and negative cos for y makes angle 0 point up and larger angles turn
        // clockwise, since screen y grows downwards.
        const auto direction = juce::Point<float> (std::sin (angle), -std::cos (angle));

        g.setColour (juce::Colours::white.withAlpha (major ? 0.5f : 0.22f));
        g.drawLine ({ centre + direction * inner, centre + direction * outer }, major ? 2.4f : 1.8f);
    }
}

void paintPageLink (juce::Graphics& g, const juce::String& word, juce::Rectangle<float> area,
                    bool pointsRight)
{
    constexpr float triangleWidth = 24.0f;
    constexpr float triangleHeight = 28.0f;
    constexpr float spacing = 18.0f;

    // The link words have no descenders, so centring their visible glyphs centres the capitals.
    auto glyphs = glyphsFor (word, dmSans (44.0f, 0.02f), 0.0f, 0.0f);
    const auto box = glyphs.getBoundingBox (0, -1, true);
    const auto midY = area.getCentreY();

    juce::Path triangle;
    float textX;

    // Pointing right puts the tip on the area's right edge and ends the text's visible box 18
    // pixels before the triangle; pointing left puts the tip on the left edge and starts the text
    // 42 pixels in, 24 of triangle plus 18 of spacing.
    if (pointsRight)
    {
        const auto tipX = area.getRight();
        triangle.addTriangle (tipX - triangleWidth, midY - triangleHeight * 0.5f, tipX, midY,
                              tipX - triangleWidth, midY + triangleHeight * 0.5f);
        textX = tipX - triangleWidth - spacing - box.getWidth();
    }
    else
    {
        const auto tipX = area.getX();
        triangle.addTriangle (tipX + triangleWidth, midY - triangleHeight * 0.5f, tipX, midY,
                              tipX + triangleWidth, midY + triangleHeight * 0.5f);
        textX = tipX + triangleWidth + spacing;
    }

    g.setColour (juce::Colours::white);
    g.fillPath (triangle);

    // Moves the glyphs so their visible left edge lands on textX and their visible centre on the
    // area's middle line, whatever the font's bearing and ascent.
    glyphs.moveRangeOfGlyphs (0, -1, textX - box.getX(), midY - box.getCentreY());
    fillGlyphs (g, glyphs, juce::Colours::white, 0.5f);
}

void addGrain (juce::Image& image, int seed, int amplitude)
{
    // A fixed seed and a fixed pixel order give the same noise on every run.
    juce::Random random (seed);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);

    for (int y = 0; y < pixels.height; ++y)
    {
        for (int x = 0; x < pixels.width; ++x)
        {
            // Triangular noise: the sum of two uniform draws, centred on zero.
            const auto offset = random.nextInt (amplitude + 1) + random.nextInt (amplitude + 1) - amplitude;
            const auto c = pixels.getPixelColour (x, y);
            // The same offset shifts red, green and blue, each clamped to 0..255, and alpha is
            // left as it was.
            auto shift = [offset] (juce::uint8 v)
            { return (juce::uint8) juce::jlimit (0, 255, (int) v + offset); };
            pixels.setPixelColour (
                x, y,
                juce::Colour (shift (c.getRed()), shift (c.getGreen()), shift (c.getBlue()), c.getAlpha()));
        }
    }
}
} // namespace artwork
