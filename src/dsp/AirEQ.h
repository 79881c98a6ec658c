// High shelf at 10 kHz lifting the top of the wet signal by 0 to 12 dB, gliding one step per block: the
// glide takes as many blocks as 2 ms has samples (96 at 48 kHz), whatever the block length.
#pragma once

#include "dsp/FilterDesignLimits.h"
#include "dsp/GainConversion.h"
#include "dsp/LinearSmoothedValue.h"
#include "dsp/TransposedBiquad.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

// Each channel's filter owns its coefficient set; prepare gives every set its second-order storage,
// and a new shelf gain is written into them in place, so processing never allocates.
template <typename SampleType>
class AirEQ
{
public:
    static constexpr float maxGainDb = 12.0f;

    void prepare (double newSampleRate, int numChannels)
    {
        sampleRate = (float) newSampleRate;
        filters.resize ((size_t) std::max (1, numChannels));
        for (auto& filter : filters)
            if (filter.coefficients == nullptr)
                filter.coefficients = new juce::dsp::IIR::Coefficients<SampleType> (1, 0, 0, 1, 0, 0);

        gainDb.reset (newSampleRate);
        gainDb.setCurrentAndTarget (0.0f);
        lastGainDb = 0.0f;
        updateCoefficients (decibelsToGain (0.0f));

        for (auto& filter : filters)
            filter.reset();
    }

    // 0..100 % maps to 0..12 dB; outside values (and NaN) are limited.
    void setAmount (float percent) noexcept
    {
        const float targetDb = !(percent >= 0.0f) ? 0.0f
                               : percent > 100.0f ? maxGainDb
                                                  : percent * maxGainDb / 100.0f;
        gainDb.setTarget (targetDb);
    }

    bool isGliding() const noexcept { return gainDb.isGliding(); }

    // Read-only views for checks: the shelf gain the glide has reached, and a channel's coefficient set.
    float currentGainDb() const noexcept { return gainDb.current; }
    const juce::dsp::IIR::Coefficients<SampleType>& coefficients (int channel) const noexcept
    {
        jassert (channel >= 0 && (size_t) channel < filters.size());
        return *filters[(size_t) channel].coefficients;
    }

    // One glide step per block, whatever its length: the gain is constant within a block. Returns false
    // when the shelf left the buffer and its memories as they were (see below).
    bool process (juce::AudioBuffer<SampleType>& buffer) noexcept
    {
        const float currentDb = gainDb.next();
        const auto numChannels = std::min (buffer.getNumChannels(), (int) filters.size());
        const auto numSamples = buffer.getNumSamples();

        if (numChannels <= 0 || numSamples <= 0)
            return false;

        if (currentDb != lastGainDb)
        {
            lastGainDb = currentDb;
            updateCoefficients (decibelsToGain (currentDb));
        }

        // At 0 dB the shelf usually passes the signal unchanged, bit for bit; then it need not run.
        auto* const* channels = buffer.getArrayOfWritePointers();
        bool unchanged = true;
        for (int ch = 0; ch < numChannels && unchanged; ++ch)
            unchanged = filters[(size_t) ch].leavesUnchanged (channels[ch], numSamples);
        if (!unchanged)
            Filter::processChannels (filters.data(), channels, numChannels, 0, numSamples);
        return !unchanged;
    }

    // Clears every channel's filter memory (after broken input); the gain and its glide carry on.
    void reset() noexcept
    {
        for (auto& filter : filters)
            filter.reset();
    }

    // Audio EQ Cookbook high shelf at 10 kHz, Q 0.7071, for a linear gain, as {b0, b1, b2, a0, a1, a2}
    // (not yet divided by a0).
    static std::array<SampleType, 6> makeHighShelf (float gain, float sampleRateHz) noexcept
    {
        constexpr float twoPiTimesCornerHz = 62831.8555f; // 2 pi x 10 kHz in single precision
        constexpr float q = 0.7071f;

        // At rates below 20.4 kHz the corner is lowered to the highest frequency a design may use.
        constexpr float highestOmega = 2.0f * 3.14159274f * highestDesignFrequencyPerSampleRate;

        const float a = std::sqrt (std::max (gain, 1.0e-15f));
        const float omega = std::min (twoPiTimesCornerHz / sampleRateHz, highestOmega);
        const float s = std::sin (omega);
        const float c = std::cos (omega);
        const float beta = std::sqrt (a) * s / q;

        return { a * ((a + 1.0f) + (a - 1.0f) * c + beta), -2.0f * a * ((a - 1.0f) + (a + 1.0f) * c),
                 a * ((a + 1.0f) + (a - 1.0f) * c - beta), (a + 1.0f) - (a - 1.0f) * c + beta,
                 2.0f * ((a - 1.0f) - (a + 1.0f) * c),     (a + 1.0f) - (a - 1.0f) * c - beta };
    }

private:
    static_assert (std::is_same_v<SampleType, float>, "the air shelf is single precision");

    using Filter = TransposedBiquad<SampleType>;

    // JUCE divides by a0 (a multiply by its reciprocal) exactly as when building a new set, and
    // reuses each set's storage.
    void updateCoefficients (float gain) noexcept
    {
        const auto shelf = makeHighShelf (gain, sampleRate);

        for (auto& filter : filters)
            *filter.coefficients = shelf;
    }

    float sampleRate = 44100.0f;
    float lastGainDb = 0.0f;     // shelf gain the current coefficients were made for
    LinearSmoothedValue gainDb;  // the gliding shelf gain, one step per block
    std::vector<Filter> filters; // one per channel
};
