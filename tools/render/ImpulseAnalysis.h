// Reads an impulse response the way room acousticians do: Schroeder backward integration gives the
// energy decay curve (EDC) for the full band and for octave bands from 125 Hz to 8 kHz, and a straight
// line fitted to each curve from -5 to -25 dB (T20), extrapolated to -60 dB, gives the RT60.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

struct BandDecay
{
    juce::String label;    // "Full band", "125 Hz", ..., "8 kHz"
    double centreHz = 0.0; // 0 for the full band
    // The EDC in dB, 0 at the end of the direct share, one point per curveStepSeconds from there on.
    std::vector<float> curveDb;
    double rt60 = 0.0; // seconds; NaN when the curve never falls to -25 dB or the band is above Nyquist

    bool measured() const { return std::isfinite (rt60); }
};

struct ImpulseAnalysis
{
    static constexpr double curveStepSeconds = 0.001;
    static constexpr double fitTopDb = -5.0, fitBottomDb = -25.0;
    static constexpr double octaveCentres[] { 125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0 };

    double sampleRate = 0.0;
    double lengthSeconds = 0.0;
    // The input's own share passed straight on by the engines; the curves measure what follows it.
    double directEndSeconds = 0.0;
    std::vector<BandDecay> bands; // the full band first, then the octaves in rising order

    // The band with this centre frequency (0 for the full band), or nullptr.
    const BandDecay* band (double centreHz) const;
};

// `response` holds one or two channels; their energies add.
ImpulseAnalysis analyseImpulse (const juce::AudioBuffer<float>& response, double sampleRate);

// Where the direct share ends. The engines pass a filtered copy of the input on at once (and with a
// mix below 100 % the dry input joins it), which rings down within a millisecond. Returns the first
// sample after the peak of the opening millisecond from which the response stays `dropDb` below that
// peak for a quarter of a millisecond; when reflections arrive before such a gap, one millisecond after
// the peak. 0 for a response that starts silent.
int findDirectEnd (const juce::AudioBuffer<float>& response, double sampleRate, double dropDb = 60.0);
