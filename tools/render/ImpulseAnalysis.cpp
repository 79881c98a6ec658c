// Octave-band filtering, Schroeder integration and the T20 line fit.
#include "ImpulseAnalysis.h"

#include <array>
#include <cmath>
#include <limits>

namespace
{
// One RBJ biquad section in double precision: the decay curves span 90 dB.
class Biquad
{
public:
    // Both factories share make(); only the numerator terms differ between high-pass and low-pass.
    static Biquad highPass (double cutoff, double q, double sampleRate)
    {
        return make (cutoff, q, sampleRate, true);
    }
    static Biquad lowPass (double cutoff, double q, double sampleRate)
    {
        return make (cutoff, q, sampleRate, false);
    }

    // Transposed direct form II: z1 and z2 carry state between calls, so samples must be fed in
    // order and one Biquad serves one signal.
    double process (double x) noexcept
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

private:
    // Coefficients are divided by a0 so the recursion needs no a0 term. Example: a low-pass at a
    // quarter of the sample rate with q 0.7071 has w = pi/2, c = 0, alpha = 0.7071 and a0 =
    // 1.7071. That gives b0 = b2 = 0.2929, b1 = 0.5858, a1 = 0 and a2 = 0.1716, for a DC gain of
    // 1.1716 / 1.1716 = 1.
    static Biquad make (double cutoff, double q, double sampleRate, bool high)
    {
        const double w = juce::MathConstants<double>::twoPi * cutoff / sampleRate;
        const double alpha = std::sin (w) / (2.0 * q), c = std::cos (w), a0 = 1.0 + alpha;
        Biquad f;
        f.b0 = (high ? (1.0 + c) : (1.0 - c)) / 2.0 / a0;
        f.b1 = (high ? -(1.0 + c) : (1.0 - c)) / a0;
        f.b2 = f.b0;
        f.a1 = -2.0 * c / a0;
        f.a2 = (1.0 - alpha) / a0;
        return f;
    }

    // The defaults make a pass-through, which the default-constructed sections of OctaveFilter
    // hold until they are assigned.
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0, z1 = 0.0, z2 = 0.0;
};

// An octave band: sixth-order Butterworth high-pass and low-pass at the band edges (fc / sqrt 2 and
// fc * sqrt 2), close to the class of filters used for room-acoustic octave analysis.
class OctaveFilter
{
public:
    OctaveFilter (double centre, double sampleRate)
    {
        // These are the pole-pair Q values of a sixth-order Butterworth, 1 / (2 cos θ) for θ of
        // 15, 45 and 75 degrees. Three cascaded sections per edge give the sixth order.
        constexpr std::array<double, 3> butterworthQ { 0.51763809, 0.70710678, 1.93185165 };
        for (size_t i = 0; i < butterworthQ.size(); ++i)
        {
            // Sections 0 to 2 are the high-passes and sections 3 to 5 the low-passes. For a 1 kHz
            // centre the edges fall at 707.1 Hz and 1414.2 Hz.
            sections[i] = Biquad::highPass (centre / std::sqrt (2.0), butterworthQ[i], sampleRate);
            sections[i + 3] = Biquad::lowPass (centre * std::sqrt (2.0), butterworthQ[i], sampleRate);
        }
    }

    double process (double x) noexcept
    {
        for (auto& section : sections)
            x = section.process (x);
        return x;
    }

private:
    std::array<Biquad, 6> sections;
};

juce::String bandLabel (double centre)
{
    // 8000 gives "8 kHz" and 500 gives "500 Hz"; kHz labels are rounded to whole numbers.
    return centre >= 1000.0 ? juce::String (centre / 1000.0, 0) + " kHz"
                            : juce::String ((int) centre) + " Hz";
}

// Energy per sample from `start` on (channels summed), after an optional octave filter.
std::vector<double> bandEnergy (const juce::AudioBuffer<float>& response, int start, double centre,
                                double sampleRate)
{
    const int length = response.getNumSamples() - start;
    // A start past the end yields an empty vector instead of a negative size.
    std::vector<double> energy ((size_t) std::max (0, length), 0.0);
    for (int channel = 0; channel < response.getNumChannels(); ++channel)
    {
        const auto* samples = response.getReadPointer (channel, start);
        if (centre > 0.0)
        {
            // A fresh filter is built for each channel so that one channel's ringing state cannot
            // leak into the next. Both channels' squared outputs add into the same sample slots.
            OctaveFilter filter (centre, sampleRate);
            for (int i = 0; i < length; ++i)
            {
                const double y = filter.process (samples[i]);
                energy[(size_t) i] += y * y;
            }
        }
        else
            for (int i = 0; i < length; ++i)
                energy[(size_t) i] += (double) samples[i] * samples[i];
    }
    return energy;
}

// Schroeder backward integration, in dB relative to the total: EDC(t) = 10 log10 (sum over t' >= t).
std::vector<double> decayCurveDb (const std::vector<double>& energy)
{
    std::vector<double> curve (energy.size());
    double remaining = 0.0;
    // Summing from the end gives each index the energy still to come. Example: energy {1, 2, 1}
    // gives {4, 3, 1}, which becomes {0, -1.25, -6.02} dB.
    for (size_t i = energy.size(); i-- > 0;)
    {
        remaining += energy[i];
        curve[i] = remaining;
    }
    // All-zero energy, like the zero-energy tail of a response, maps to minus infinity. An empty
    // input stays empty.
    const double total = curve.empty() ? 0.0 : curve.front();
    for (auto& value : curve)
        value = total > 0.0 && value > 0.0 ? 10.0 * std::log10 (value / total)
                                           : -std::numeric_limits<double>::infinity();
    return curve;
}

// Least-squares line through the curve between its first crossings of the two levels.
void fitDecay (BandDecay& band, const std::vector<double>& curve, double sampleRate)
{
    band.rt60 = std::numeric_limits<double>::quiet_NaN();
    size_t top = 0;
    // top is the first point at or below -5 dB, and bottom is the first point at or below -25 dB
    // after it. The fit uses this full-resolution curve, not the thinned curveDb.
    while (top < curve.size() && curve[top] > ImpulseAnalysis::fitTopDb)
        ++top;
    size_t bottom = top;
    while (bottom < curve.size() && curve[bottom] > ImpulseAnalysis::fitBottomDb)
        ++bottom;
    // There is no estimate when the curve never reaches -25 dB or the range covers fewer than 9
    // points.
    if (bottom >= curve.size() || bottom - top < 8)
        return;

    double sumT = 0.0, sumY = 0.0, sumTT = 0.0, sumTY = 0.0;
    const double n = (double) (bottom - top + 1);
    for (size_t i = top; i <= bottom; ++i)
    {
        // Time counts from the first sample after the direct share; that offset does not change
        // the slope.
        const double t = (double) i / sampleRate;
        sumT += t;
        sumY += curve[i];
        sumTT += t * t;
        sumTY += t * curve[i];
    }
    // This is an ordinary least-squares fit. A slope of -30 dB per second gives an RT60 of 60 / 30
    // = 2 s; a flat or rising fit leaves rt60 as NaN.
    const double slope = (n * sumTY - sumT * sumY) / (n * sumTT - sumT * sumT); // dB per second
    if (slope < 0.0)
        band.rt60 = -60.0 / slope;
}
} // namespace

const BandDecay* ImpulseAnalysis::band (double centreHz) const
{
    // The exact comparison works because centreHz is copied from octaveCentres or set to 0, never
    // computed.
    for (const auto& b : bands)
        if (b.centreHz == centreHz)
            return &b;
    return nullptr;
}

int findDirectEnd (const juce::AudioBuffer<float>& response, double sampleRate, double dropDb)
{
    const int length = response.getNumSamples();
    // Each sample's level is the loudest channel's, so a stereo response counts as loud if either
    // side is.
    auto magnitude = [&response] (int i)
    {
        float m = 0.0f;
        for (int channel = 0; channel < response.getNumChannels(); ++channel)
            m = std::max (m, std::abs (response.getSample (channel, i)));
        return m;
    };

    // The peak is searched in the first millisecond only: 48 samples at 48 kHz, at least 1 and at
    // most the whole response. Ties keep the earliest index.
    const int opening = std::min (length, std::max (1, (int) (0.001 * sampleRate)));
    int peakIndex = 0;
    for (int i = 1; i < opening; ++i)
        if (magnitude (i) > magnitude (peakIndex))
            peakIndex = i;
    // length is tested first so that an empty buffer is never read.
    if (length == 0 || magnitude (peakIndex) == 0.0f)
        return 0;

    // With the default 60 dB the threshold is the peak times 0.001.
    const float quiet = magnitude (peakIndex) * (float) std::pow (10.0, -dropDb / 20.0);
    // The quiet run must last a quarter of a millisecond, which is 12 samples at 48 kHz.
    const int hold = std::max (1, (int) (0.00025 * sampleRate));
    const int latest = std::min (length, peakIndex + opening);
    int quietRun = 0;
    // The loop runs hold samples past latest so that a run starting just before latest can still
    // finish; samples past the end count as loud. Example at 48 kHz: a peak at 3 with samples 10
    // to 21 quiet reaches a run of 12 at i = 21 and returns 10.
    for (int i = peakIndex + 1; i < latest + hold; ++i)
    {
        quietRun = i < length && magnitude (i) < quiet ? quietRun + 1 : 0;
        if (quietRun >= hold)
            return i - hold + 1;
    }
    // If no gap is found, the direct share is taken to end one opening length after the peak,
    // clamped to the response.
    return latest;
}

ImpulseAnalysis analyseImpulse (const juce::AudioBuffer<float>& response, double sampleRate)
{
    ImpulseAnalysis analysis;
    analysis.sampleRate = sampleRate;
    analysis.lengthSeconds = response.getNumSamples() / sampleRate;
    // Every band is measured from this same start, so the direct share is left out of every curve.
    const int start = findDirectEnd (response, sampleRate);
    analysis.directEndSeconds = start / sampleRate;

    // Centre 0 stands for the unfiltered full band and comes first, which gives the band order the
    // header documents.
    std::vector<double> centres { 0.0 };
    centres.insert (centres.end(), std::begin (ImpulseAnalysis::octaveCentres),
                    std::end (ImpulseAnalysis::octaveCentres));

    // curveDb keeps one point per step samples: 48 at 48 kHz, 44 at 44.1 kHz.
    const int step = std::max (1, (int) std::lround (ImpulseAnalysis::curveStepSeconds * sampleRate));
    for (const double centre : centres)
    {
        BandDecay band;
        band.centreHz = centre;
        band.label = centre > 0.0 ? bandLabel (centre) : juce::String ("Full band");
        // rt60 starts as NaN so that a skipped band reads as unmeasured. Example: at 22.05 kHz the
        // 8 kHz band's upper edge of 11314 Hz lies above 0.45 × 22050 = 9922.5 Hz, so that band
        // keeps an empty curve.
        band.rt60 = std::numeric_limits<double>::quiet_NaN();

        // An octave reaching past 45 % of the sample rate cannot be filtered properly.
        if (centre * std::sqrt (2.0) < 0.45 * sampleRate)
        {
            const auto curve = decayCurveDb (bandEnergy (response, start, centre, sampleRate));
            // The thinning is for storage and drawing only; fitDecay gets the full curve.
            for (size_t i = 0; i < curve.size(); i += (size_t) step)
                band.curveDb.push_back ((float) curve[i]);
            fitDecay (band, curve, sampleRate);
        }
        // Skipped bands are still stored, so there is one entry per centre, eight in all.
        analysis.bands.push_back (std::move (band));
    }
    return analysis;
}
