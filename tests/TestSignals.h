// Test signals of the reference renders, and the figures used to compare a render with a reference.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace testsignals
{
// Uniform noise in [-0.5, 0.5) from a 32-bit LCG, one draw per sample per channel, interleaved.
inline juce::AudioBuffer<float> noise (std::uint32_t seed, int numChannels, int numFrames, int noiseFrames)
{
    // The buffer spans numFrames, but only the first noiseFrames get noise; clearing first leaves
    // the rest of a burst as exact zeros.
    juce::AudioBuffer<float> buffer (numChannels, numFrames);
    buffer.clear();
    std::uint32_t state = seed;
    for (int i = 0; i < noiseFrames; ++i)
        for (int ch = 0; ch < numChannels; ++ch)
        {
            // The state advances once per channel per frame, so channel ch of frame i takes draw i
            // * numChannels + ch, and swapping the loops would change every render; unsigned
            // arithmetic wraps modulo 2^32.
            state = state * 1664525u + 1013904223u;
            // The top 24 bits of the state over 2^24 give a value in [0, 1) that a float holds
            // exactly, and subtracting 0.5 moves it to [-0.5, 0.5).
            buffer.setSample (ch, i, (float) (state >> 8) / 16777216.0f - 0.5f);
        }
    return buffer;
}

inline juce::AudioBuffer<float> impulse (int numChannels, int numFrames)
{
    juce::AudioBuffer<float> buffer (numChannels, numFrames);
    buffer.clear();
    for (int ch = 0; ch < numChannels; ++ch)
        buffer.setSample (ch, 0, 1.0f);
    return buffer;
}

// "impulse", "noise:SEED" or "burst:SEED:SECONDS", as the reference manifests name them.
inline juce::AudioBuffer<float> fromDescription (const juce::String& description, double sampleRate,
                                                 int numFrames, int numChannels = 2)
{
    const auto parts = juce::StringArray::fromTokens (description, ":", "");
    // Anything that is neither "impulse" nor "noise" is read as a burst.
    if (parts[0] == "impulse")
        return impulse (numChannels, numFrames);
    // The seed is parsed as a 64-bit value and then cut to 32 bits.
    const auto seed = (std::uint32_t) parts[1].getLargeIntValue();
    if (parts[0] == "noise")
        return noise (seed, numChannels, numFrames, numFrames);
    // Seconds become frames, rounded to nearest: "burst:7:0.3" at 48000 Hz gives floor (14400.5) =
    // 14400 frames, clamped so the burst never runs past numFrames.
    const auto burstFrames = (int) std::floor (parts[2].getDoubleValue() * sampleRate + 0.5);
    return noise (seed, numChannels, numFrames, juce::jmin (burstFrames, numFrames));
}

// A reference render: raw interleaved little-endian float32.
inline juce::AudioBuffer<float> loadInterleaved (const juce::File& file, int numChannels)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    // Bytes at the end that do not fill a whole frame are dropped.
    const auto numFrames = (int) (data.getSize() / (sizeof (float) * (size_t) numChannels));
    juce::AudioBuffer<float> buffer (numChannels, numFrames);
    const auto* samples = static_cast<const float*> (data.getData());
    for (int i = 0; i < numFrames; ++i)
        for (int ch = 0; ch < numChannels; ++ch)
            buffer.setSample (ch, i, samples[i * numChannels + ch]);
    return buffer;
}

struct Difference
{
    double maxAbs = 0.0;
    // Stays at -400 dB when the residual is exactly zero.
    double residualDb = -400.0; // residual energy relative to the reference's
    bool identical = true;
};

// Walks the reference's channels and samples, so actual is read at the reference's size and any
// extra length it has is ignored.
inline Difference compare (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& reference)
{
    Difference d;
    double residual = 0.0, energy = 0.0;
    for (int ch = 0; ch < reference.getNumChannels(); ++ch)
        for (int i = 0; i < reference.getNumSamples(); ++i)
        {
            const double r = reference.getSample (ch, i);
            const double a = actual.getSample (ch, i);
            // Compared as floats, so one sample that differs in any bit clears identical for good.
            d.identical = d.identical && (float) a == (float) r;
            d.maxAbs = std::max (d.maxAbs, std::abs (a - r));
            residual += (a - r) * (a - r);
            energy += r * r;
        }
    if (residual > 0.0)
        d.residualDb = 10.0 * std::log10 (residual / energy);
    return d;
}
} // namespace testsignals
