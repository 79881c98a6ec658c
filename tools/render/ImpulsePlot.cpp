// The impulse-response picture, drawn with juce::Graphics in the plug-in's label font.
#include "ImpulsePlot.h"

#include "BinaryData.h"

#include <cmath>

namespace
{
// A fixed palette for panels, grid, axes and text. accent also tints the T20 fit range and the
// plug-in name in the title row.
const juce::Colour background (0xfff7f6fb), panelFill (0xffffffff), gridLine (0xffe3e1ec),
    axisLine (0xffb9b5c8), text (0xff26232f), mutedText (0xff6d6880), accent (0xff6c4ad6);

// Full band first, then 125 Hz to 8 kHz from warm to cool.
const juce::Colour channelColours[] { juce::Colour (0xff6c4ad6).withAlpha (0.7f),
                                      juce::Colour (0xff1f9bb0).withAlpha (0.55f) };

// Colours are indexed by band position, so the full band and the seven octaves from analyseImpulse
// each get their own. The modulo in the callers wraps round for any further bands.
const juce::Colour bandColours[] { juce::Colour (0xff1d1a24), juce::Colour (0xffc8324a),
                                   juce::Colour (0xffe4772b), juce::Colour (0xffc9a21c),
                                   juce::Colour (0xff3d9b4f), juce::Colour (0xff1f9bb0),
                                   juce::Colour (0xff2f64c9), juce::Colour (0xff8a4ad0) };

// This is the floor of the decay panel and also the level displayedSeconds waits for each curve to
// pass.
constexpr float bottomDb = -90.0f;
// The legend box and the fit-range label both use this width; the label is placed to the left of
// the box.
constexpr float legendWidth = 230.0f;

juce::Font font (float height)
{
    // The typeface is made once from the embedded font data and kept for every later call; each
    // call only sets the height.
    static const auto typeface = juce::Typeface::createSystemTypefaceFor (
        BinaryData::DMSansRegular_ttf, (size_t) BinaryData::DMSansRegular_ttfSize);
    return juce::Font (typeface).withHeight (height);
}

// 1, 2 or 5 times a power of ten, giving about `wanted` steps over `span`.
double niceStep (double span, int wanted)
{
    // Example: a 2.3 s span with 7 steps gives raw 0.329 and magnitude 0.1. The first multiple not
    // below raw is 5 × 0.1, so the step is 0.5 s.
    const double raw = span / wanted;
    const double magnitude = std::pow (10.0, std::floor (std::log10 (raw)));
    for (const double m : { 1.0, 2.0, 5.0, 10.0 })
        if (raw <= m * magnitude)
            return m * magnitude;
    return 10.0 * magnitude;
}

juce::String timeLabel (double t, double step)
{
    // Steps under 0.1 s are labelled in whole milliseconds (0.05 gives "50 ms"). Steps under 1 s
    // get one decimal ("1.5 s") and larger ones none ("4 s").
    if (step < 0.1)
        return juce::String (juce::roundToInt (t * 1000.0)) + " ms";
    return juce::String (t, step < 1.0 ? 1 : 0) + " s";
}

struct TimeAxis
{
    juce::Rectangle<float> area;
    double seconds;

    // A linear map with 0 s at the left edge and `seconds` at the right. For a 764 px wide area
    // starting at 96 with 2 s shown, 1 s lands at 478.
    float x (double t) const { return area.getX() + (float) (t / seconds) * area.getWidth(); }
};

void drawPanel (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (panelFill);
    // The outline is expanded by a pixel so it sits just outside the area and does not cover the
    // content.
    g.fillRoundedRectangle (area.expanded (1.0f), 6.0f);
    g.setColour (axisLine);
    g.drawRoundedRectangle (area.expanded (1.0f), 6.0f, 1.0f);
}

void drawTimeGrid (juce::Graphics& g, const TimeAxis& axis, int steps)
{
    const double step = niceStep (axis.seconds, steps);
    g.setFont (font (14.0f));
    // The 1e-9 slack keeps the final line at exactly `seconds` from being lost to rounding that
    // builds up in t.
    for (double t = 0.0; t <= axis.seconds + 1e-9; t += step)
    {
        const float x = axis.x (t);
        g.setColour (gridLine);
        g.drawVerticalLine ((int) std::round (x), axis.area.getY(), axis.area.getBottom());
        {
            g.setColour (mutedText);
            // Each label is centred on its line in an 80 px box just below the panel.
            g.drawText (timeLabel (t, step),
                        juce::Rectangle<float> (x - 40.0f, axis.area.getBottom() + 6.0f, 80.0f, 18.0f),
                        juce::Justification::centredTop);
        }
    }
}

// Min/max envelope of each channel over [from, to) samples, L and R overlaid; amplitudes are scaled
// so that `fullScale` reaches the panel edge, and anything larger is clipped there.
void drawWaveform (juce::Graphics& g, const juce::AudioBuffer<float>& response, juce::Rectangle<float> area,
                   int from, int to, float fullScale)
{
    // The half height is reduced by 2 px so a full-scale peak stays just inside the panel. The
    // light lines mark half scale either way.
    const float centreY = area.getCentreY(), halfHeight = area.getHeight() * 0.5f - 2.0f;
    g.setColour (gridLine);
    for (const float level : { -0.5f, 0.5f })
        g.drawHorizontalLine ((int) std::round (centreY - level * halfHeight), area.getX(), area.getRight());
    g.setColour (axisLine);
    g.drawHorizontalLine ((int) centreY, area.getX(), area.getRight());

    // There is one envelope column per pixel of width.
    const int columns = std::max (1, (int) area.getWidth());
    // A zero full scale, as from a silent region, falls back to unit scale instead of dividing by
    // zero.
    const float scale = fullScale > 0.0f ? 1.0f / fullScale : 1.0f;
    // At most two channels are drawn, matching the two channel colours.
    for (int channel = 0; channel < std::min (2, response.getNumChannels()); ++channel)
    {
        std::vector<juce::Range<float>> extremes ((size_t) columns);
        for (int column = 0; column < columns; ++column)
        {
            // Column boundaries use 64-bit products so that a long range times the column count
            // cannot overflow int. Example: 48000 samples over 764 columns puts column 0 at
            // samples 0 to 62 and column 1 at 62 to 125.
            const int start = from + (int) ((juce::int64) column * (to - from) / columns);
            // When there are fewer samples than columns, a column still reads one sample; the read
            // is capped at `to`.
            const int end =
                std::max (start + 1, from + (int) ((juce::int64) (column + 1) * (to - from) / columns));
            const auto range = juce::FloatVectorOperations::findMinAndMax (
                response.getReadPointer (channel, start), std::min (end, to) - start);
            // The scaled extremes are clamped to ±1, which is where larger peaks, such as a direct
            // spike, get clipped at the panel edge.
            extremes[(size_t) column] = { juce::jlimit (-1.0f, 1.0f, range.getStart() * scale),
                                          juce::jlimit (-1.0f, 1.0f, range.getEnd() * scale) };
        }

        juce::Path envelope;
        // The outline runs along the maxima from left to right, then back along the minima, and
        // closes, so filling it shades the band between them. y grows downwards, hence the
        // subtraction.
        envelope.startNewSubPath (area.getX(), centreY - extremes[0].getEnd() * halfHeight);
        for (int column = 1; column < columns; ++column)
            envelope.lineTo (area.getX() + (float) column,
                             centreY - extremes[(size_t) column].getEnd() * halfHeight);
        for (int column = columns; --column >= 0;)
            envelope.lineTo (area.getX() + (float) column + 1.0f,
                             centreY - extremes[(size_t) column].getStart() * halfHeight);
        envelope.closeSubPath();
        // The channel colours are translucent, so overlapping channels both stay visible.
        g.setColour (channelColours[channel]);
        g.fillPath (envelope);
    }
}

void drawChannelKey (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setFont (font (14.0f));
    // The key sits in the panel's top-left corner, as one 18 px row inside a 10 by 6 px inset.
    auto row = area.reduced (10.0f, 6.0f).removeFromTop (18.0f);
    for (int channel = 0; channel < 2; ++channel)
    {
        auto swatch = row.removeFromLeft (14.0f).withSizeKeepingCentre (12.0f, 12.0f);
        // The swatch drops the colour's transparency so the key stays solid.
        g.setColour (channelColours[channel].withAlpha (1.0f));
        g.fillRoundedRectangle (swatch, 2.0f);
        row.removeFromLeft (5.0f);
        g.setColour (mutedText);
        g.drawText (channel == 0 ? "L" : "R", row.removeFromLeft (18.0f), juce::Justification::left);
    }
}

float dbToY (const juce::Rectangle<float>& area, float db)
{
    // 0 dB maps to the top edge and bottomDb to the bottom, clamped. So -45 dB lands halfway,
    // positive levels stay at the top and anything below -90 dB stays at the bottom.
    return area.getY() + juce::jlimit (0.0f, 1.0f, db / bottomDb) * area.getHeight();
}

void drawDecayCurves (juce::Graphics& g, const ImpulseAnalysis& analysis, const TimeAxis& axis)
{
    const auto area = axis.area;

    // The T20 fitting range and the -60 dB level the fit is extended to.
    g.setColour (accent.withAlpha (0.06f));
    // Using leftTopRightBottom with -5 dB on top and -25 dB below makes the rectangle span the
    // rows between the two levels.
    g.fillRect (juce::Rectangle<float>::leftTopRightBottom (area.getX(), dbToY (area, -5.0f), area.getRight(),
                                                            dbToY (area, -25.0f)));

    g.setFont (font (14.0f));
    // Ten lines run from 0 to -90 dB, each labelled in a 58 px box to the left of the panel,
    // inside the image's left margin.
    for (float db = 0.0f; db >= bottomDb; db -= 10.0f)
    {
        const float y = dbToY (area, db);
        g.setColour (gridLine);
        g.drawHorizontalLine ((int) std::round (y), area.getX(), area.getRight());
        g.setColour (mutedText);
        g.drawText (juce::String ((int) db) + " dB",
                    juce::Rectangle<float> (area.getX() - 66.0f, y - 9.0f, 58.0f, 18.0f),
                    juce::Justification::centredRight);
    }
    const float y60 = dbToY (area, -60.0f);
    juce::Path sixty;
    sixty.startNewSubPath (area.getX(), y60);
    sixty.lineTo (area.getRight(), y60);
    juce::Path dashed;
    const float dashes[] { 6.0f, 5.0f };
    // The dashes are 6 px long with 5 px gaps.
    juce::PathStrokeType (1.2f).createDashedStroke (dashed, sixty, dashes, 2);
    g.setColour (mutedText.withAlpha (0.7f));
    g.fillPath (dashed);

    // Clipping to the panel keeps the curves inside it; restoreState below drops the clip before
    // the labels are drawn.
    g.saveState();
    g.reduceClipRegion (area.toNearestInt());
    // Bands are drawn from the last back to the first, so the full band, index 0, lands on top
    // with the thicker stroke.
    for (size_t b = analysis.bands.size(); b-- > 0;)
    {
        const auto& band = analysis.bands[b];
        if (band.curveDb.empty())
            continue;
        juce::Path curve;
        bool started = false;
        for (size_t i = 0; i < band.curveDb.size(); ++i)
        {
            // Drawing stops just after the first point below bottomDb, so each curve reaches the
            // bottom edge and its minus-infinity tail is never plotted.
            if (i > 0 && band.curveDb[i - 1] < bottomDb)
                break;
            // The max turns minus infinity into a finite level, which dbToY then pins to the
            // bottom edge.
            const float db = std::max (band.curveDb[i], bottomDb - 5.0f);
            const float x =
                axis.x (analysis.directEndSeconds + (double) i * ImpulseAnalysis::curveStepSeconds);
            if (!started)
                curve.startNewSubPath (x, dbToY (area, db));
            else
                curve.lineTo (x, dbToY (area, db));
            started = true;
        }
        // The same colour index is used in drawLegend, so each legend row matches its curve.
        g.setColour (bandColours[b % std::size (bandColours)]);
        g.strokePath (curve, juce::PathStrokeType (b == 0 ? 3.0f : 1.8f, juce::PathStrokeType::curved,
                                                   juce::PathStrokeType::rounded));
    }
    g.restoreState();

    // Beside the legend: the curves have long left the fit range by then.
    g.setColour (mutedText);
    // The label is right-aligned in a box that ends 30 px left of the legend, just above the -25
    // dB line.
    g.drawText ("T20 fit range, -5 to -25 dB",
                juce::Rectangle<float> (area.getRight() - legendWidth - 300.0f, dbToY (area, -25.0f) - 22.0f,
                                        270.0f, 18.0f),
                juce::Justification::right);
    g.drawText ("-60 dB", juce::Rectangle<float> (area.getX() + 10.0f, y60 - 20.0f, 200.0f, 18.0f),
                juce::Justification::left);
}

void drawLegend (juce::Graphics& g, const ImpulseAnalysis& analysis, juce::Rectangle<float> plotArea)
{
    const float rowHeight = 24.0f, width = legendWidth;
    // The box grows with the band count: a 44 px header plus 24 px per row, which is 236 px for
    // eight bands.
    const float height = 44.0f + rowHeight * (float) analysis.bands.size();
    // The box is placed 16 px in from the top-right corner of the plot area.
    auto box =
        juce::Rectangle<float> (plotArea.getRight() - width - 16.0f, plotArea.getY() + 16.0f, width, height);

    g.setColour (panelFill.withAlpha (0.94f));
    g.fillRoundedRectangle (box, 6.0f);
    g.setColour (axisLine);
    g.drawRoundedRectangle (box, 6.0f, 1.0f);

    auto inner = box.reduced (14.0f, 10.0f);
    g.setColour (text);
    g.setFont (font (15.0f));
    auto header = inner.removeFromTop (24.0f);
    g.drawText ("Band", header, juce::Justification::left);
    g.drawText ("RT60", header, juce::Justification::right);
    inner.removeFromTop (4.0f);

    g.setFont (font (15.0f));
    for (size_t b = 0; b < analysis.bands.size(); ++b)
    {
        const auto& band = analysis.bands[b];
        auto row = inner.removeFromTop (rowHeight);
        // The full band's swatch is thicker, as its curve is.
        auto swatch = row.removeFromLeft (26.0f).withSizeKeepingCentre (22.0f, b == 0 ? 4.0f : 3.0f);
        g.setColour (bandColours[b % std::size (bandColours)]);
        g.fillRoundedRectangle (swatch, 1.5f);
        row.removeFromLeft (8.0f);
        g.setColour (text);
        g.drawText (band.label, row, juce::Justification::left);
        // Bands without an estimate, whose rt60 is NaN, show "n/a".
        g.drawText (band.measured() ? juce::String (band.rt60, 2) + " s" : juce::String ("n/a"), row,
                    juce::Justification::right);
    }
}
// Until the slowest curve has left the plot at the bottom, a little beyond; the response itself runs
// on far below that so the curves are not bent by its end.
double displayedSeconds (const ImpulseAnalysis& analysis)
{
    double seconds = 0.0;
    for (const auto& band : analysis.bands)
    {
        // For each band this finds the first point at or below bottomDb, or the curve's end if it
        // never gets there. An empty curve contributes only the end of the direct share.
        size_t i = 0;
        while (i < band.curveDb.size() && band.curveDb[i] > bottomDb)
            ++i;
        seconds =
            std::max (seconds, analysis.directEndSeconds + (double) i * ImpulseAnalysis::curveStepSeconds);
    }
    // 5 % is added, capped by the response length and never below 1 ms. Example: a slowest curve
    // reaching -90 dB 2.0 s after a 2 ms direct share gives 2.002 × 1.05 = 2.102 s.
    return juce::jlimit (0.001, std::max (0.001, analysis.lengthSeconds), seconds * 1.05);
}
} // namespace

juce::Image drawImpulsePlot (const juce::AudioBuffer<float>& response, const ImpulseAnalysis& analysis,
                             const PlotCaption& caption)
{
    // A fixed-size canvas, cleared to transparent and then filled with the background; every
    // coordinate below is in its pixels.
    juce::Image image (juce::Image::ARGB, impulsePlotWidth, impulsePlotHeight, true);
    juce::Graphics g (image);
    g.fillAll (background);

    // The 96 px left margin holds the dB labels drawn 66 px to the left of the decay panel.
    const float left = 96.0f, right = (float) impulsePlotWidth - 36.0f;
    const int length = response.getNumSamples();
    const double sampleRate = analysis.sampleRate;
    // The direct share's end goes back to a sample index, used to split the waveform into the
    // direct share and what follows.
    const int directEnd = (int) std::lround (analysis.directEndSeconds * sampleRate);

    g.setColour (text);
    g.setFont (font (28.0f));
    g.drawText (caption.title, juce::Rectangle<float> (left, 22.0f, right - left, 34.0f),
                juce::Justification::left);
    g.setColour (accent);
    g.setFont (font (16.0f));
    g.drawText ("Sorvane Reverb Free Demo", juce::Rectangle<float> (left, 30.0f, right - left, 22.0f),
                juce::Justification::right);
    g.setColour (mutedText);
    g.setFont (font (16.0f));
    g.drawText (caption.subtitle, juce::Rectangle<float> (left, 58.0f, right - left, 22.0f),
                juce::Justification::left);

    // Draws a heading in the 28 px above a panel's top edge.
    auto heading = [&g] (const juce::String& title, juce::Rectangle<float> above)
    {
        g.setColour (text);
        g.setFont (font (17.0f));
        g.drawText (title, above.withY (above.getY() - 28.0f).withHeight (22.0f), juce::Justification::left);
    };

    auto peakOf = [&response] (int from, int to)
    {
        float peak = 0.0f;
        for (int channel = 0; channel < response.getNumChannels(); ++channel)
            peak = std::max (peak, response.getMagnitude (channel, from, std::max (0, to - from)));
        return peak;
    };

    // The whole response, scaled to what follows the direct share so that the opening spike does not
    // flatten the rest.
    const auto fullArea = juce::Rectangle<float>::leftTopRightBottom (left, 128.0f, 860.0f, 288.0f);
    // The waveform and decay panels share this length so that their time axes line up.
    const double seconds = displayedSeconds (analysis);
    heading ("Waveform envelope", fullArea);
    drawPanel (g, fullArea);
    drawTimeGrid (g, { fullArea, seconds }, 7);
    // This is zero when the response has no direct share, and then the clipping note never
    // appears.
    const float directPeak = peakOf (0, directEnd);
    auto noteClippedDirect = [&] (juce::Rectangle<float> area)
    {
        g.setColour (mutedText);
        g.setFont (font (13.0f));
        // A zero peak is floored at -200 dB.
        g.drawText ("direct share peaks at " +
                        juce::String (juce::Decibels::gainToDecibels (directPeak, -200.0f), 1) +
                        " dBFS (clipped)",
                    area.reduced (10.0f, 6.0f), juce::Justification::topRight);
    };

    // Scaling to the reverb's own peak plus 5 % lets the tail fill the panel, while a louder
    // direct spike is clipped at the edge and noted.
    const float reverbPeak = peakOf (directEnd, length);
    // Only samples within the displayed span are drawn, matching the time grid.
    const int shownLength = std::min (length, (int) std::lround (seconds * sampleRate));
    drawWaveform (g, response, fullArea, 0, shownLength, reverbPeak * 1.05f);
    drawChannelKey (g, fullArea);
    if (directPeak > reverbPeak * 1.05f)
        noteClippedDirect (fullArea);

    // The opening at full scale, unless the direct share would dwarf the reflections.
    const double closeUpSeconds = std::min (seconds, 0.1);
    // The close-up panel sits to the right of the full view, at the same height.
    const auto closeUpArea = juce::Rectangle<float>::leftTopRightBottom (920.0f, 128.0f, right, 288.0f);
    heading ("First " + juce::String (juce::roundToInt (closeUpSeconds * 1000.0)) +
                 " ms: direct share and reflections",
             closeUpArea);
    drawPanel (g, closeUpArea);
    drawTimeGrid (g, { closeUpArea, closeUpSeconds }, 5);
    const int closeUpLength = std::min (length, (int) std::lround (closeUpSeconds * sampleRate));
    // The range runs from the end of the direct share to the end of the close-up, and gives zero
    // if the close-up ends first.
    const float reflectionsPeak = peakOf (directEnd, closeUpLength);
    // Example: a direct peak of 0.8 over reflections peaking at 0.1 is more than four times
    // larger, so the scale becomes 0.105 and the spike is clipped. With reflectionsPeak at 0 the
    // direct share sets the scale instead.
    const bool dwarfed = directPeak > 4.0f * reflectionsPeak && reflectionsPeak > 0.0f;
    drawWaveform (g, response, closeUpArea, 0, closeUpLength,
                  (dwarfed ? reflectionsPeak : std::max (directPeak, reflectionsPeak)) * 1.05f);
    drawChannelKey (g, closeUpArea);
    if (dwarfed)
        noteClippedDirect (closeUpArea);

    // The decay panel spans the full width below both waveform panels.
    const auto decayArea = juce::Rectangle<float>::leftTopRightBottom (left, 378.0f, right, 888.0f);
    heading ("Energy decay curves (Schroeder backward integration of the response after the direct share)",
             decayArea);
    drawPanel (g, decayArea);
    // The grid is drawn first so the curves and the legend lie over it.
    drawTimeGrid (g, { decayArea, seconds }, 12);
    drawDecayCurves (g, analysis, { decayArea, seconds });
    drawLegend (g, analysis, decayArea);

    g.setColour (mutedText);
    g.setFont (font (14.0f));
    // A one-line footnote under the decay panel names the method.
    g.drawText ("RT60 (T20): a straight line fitted to each curve from -5 to -25 dB, extended to -60 dB.  "
                "Octave bands: sixth-order Butterworth band edges.",
                juce::Rectangle<float> (left, 928.0f, right - left, 20.0f), juce::Justification::left);
    return image;
}
