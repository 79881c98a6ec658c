// Keeps broken samples out of the engine: non-finite input becomes silence, and a stage whose state
// or output leaves the range real audio can reach is reset before it poisons the blocks after it.
#pragma once

#include <cmath>

namespace SignalGuard
{
// +160 dBFS. No signal reaches this: the hottest input at +24 dB input gain stays some 100 dB below
// it, however the reverb resonates. Beyond it a value comes from broken input or a runaway filter.
inline constexpr float runawayLevel = 1.0e8f;

// Finite and no larger than runawayLevel; NaN fails the comparison.
inline bool isSane (float v) noexcept { return std::abs (v) <= runawayLevel; }

// No sample larger than level in magnitude, and none NaN. Scans the whole range without an early exit,
// so that the loop vectorises.
inline bool allWithin (const float* samples, int numSamples, float level) noexcept
{
    int outside = 0;
    for (int i = 0; i < numSamples; ++i)
        outside |= std::abs (samples[i]) <= level ? 0 : 1;
    return outside == 0;
}

inline bool allSane (const float* samples, int numSamples) noexcept
{
    return allWithin (samples, numSamples, runawayLevel);
}

// NaN and infinities become silence; every finite sample is left exactly as it is.
inline void zeroNonFinite (float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        samples[i] = std::isfinite (samples[i]) ? samples[i] : 0.0f;
}

template <typename Buffer>
bool allWithin (const Buffer& buffer, int numChannels, int numSamples, float level) noexcept
{
    bool within = true;
    for (int channel = 0; channel < numChannels; ++channel)
        within = allWithin (buffer.getReadPointer (channel), numSamples, level) && within;
    return within;
}

template <typename Buffer>
bool allSane (const Buffer& buffer, int numChannels, int numSamples) noexcept
{
    return allWithin (buffer, numChannels, numSamples, runawayLevel);
}

template <typename Buffer>
void zeroNonFinite (Buffer& buffer, int numChannels, int numSamples) noexcept
{
    for (int channel = 0; channel < numChannels; ++channel)
        zeroNonFinite (buffer.getWritePointer (channel), numSamples);
}
} // namespace SignalGuard
