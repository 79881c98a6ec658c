// Soft saturation of the wet signal at twice the sample rate, with a drive of 0 to 12 dB.
#pragma once

#include "dsp/GainConversion.h"
#include "dsp/LinearSmoothedValue.h"
#include "dsp/OversampledSaturator.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <vector>

// The saturation runs at twice the rate through JUCE's 2x polyphase IIR oversampling, done in one pass by
// OversampledSaturator. Blocks longer than the size given to prepare go through in slices of that size:
// that gives the result of one pass, except that the filter memories below 1e-8 snap to zero after every
// slice, so tiny memories may snap sooner.
template <typename SampleType>
class AnalogWarmth
{
public:
    static constexpr float maxDriveDb = 12.0f;
    static constexpr float maxAmountPercent = 100.0f;
    static constexpr float onAbovePercent = 0.1f; // at or below this the stage is switched off
    static constexpr int oversamplingFactor = 2;  // fixed by OversampledSaturator
    static constexpr float linearWeight = OversampledSaturator::linearWeight;
    static constexpr float squareWeight = OversampledSaturator::squareWeight;

    // Clears the oversampling filters and restarts the drive glide towards 0 dB; allocates. The drive
    // glides one step per oversampled sample, so its glide of 2 ms worth of input samples lasts 1 ms.
    void prepare (double sampleRate, int maxBlockSize, int numChannels)
    {
        preparedBlockSize = std::max (1, maxBlockSize);
        saturator.prepare (std::max (1, numChannels));
        driveGains.assign ((size_t) (oversamplingFactor * preparedBlockSize), 0.0f);
        slicePointers.assign ((size_t) saturator.getNumChannels(), nullptr);

        drive.reset (sampleRate);
        drive.setTarget (decibelsToGain (0.0f));
        enabled = false;
    }

    // 0..100 % maps to a drive of 0..12 dB; outside values (and NaN) are limited.
    void setAmount (float percent) noexcept
    {
        const float amount =
            percent > maxAmountPercent ? maxAmountPercent : (percent >= 0.0f ? percent : 0.0f);
        drive.setTarget (driveOf (amount * maxDriveDb / maxAmountPercent));
        enabled = amount > onAbovePercent;
    }

    // Off at amounts of onAbovePercent or less: the caller then skips process.
    bool isEnabled() const noexcept { return enabled; }
    bool isGliding() const noexcept { return drive.isGliding(); }

    // Read-only views for checks: the drive gain (linear) the glide has reached and the one it ends
    // on, and the glide steps (oversampled samples) left.
    float currentDrive() const noexcept { return drive.current; }
    float driveTarget() const noexcept { return drive.target; }
    int glideStepsLeft() const noexcept { return drive.countdown; }

    // In place; the caller runs it only while enabled. Channels beyond the prepared count are left.
    void process (juce::AudioBuffer<SampleType>& buffer) noexcept
    {
        const int numChannels = std::min (buffer.getNumChannels(), (int) slicePointers.size());
        const int numSamples = buffer.getNumSamples();
        if (numChannels == 0 || numSamples == 0)
            return;

        for (int start = 0; start < numSamples; start += preparedBlockSize)
        {
            const int length = std::min (preparedBlockSize, numSamples - start);
            // The drive glides one step per oversampled sample, the same step for every channel.
            for (int j = 0; j < oversamplingFactor * length; ++j)
                driveGains[(size_t) j] = drive.next();
            for (int ch = 0; ch < numChannels; ++ch)
                slicePointers[(size_t) ch] = buffer.getWritePointer (ch) + start;
            saturator.process (slicePointers.data(), numChannels, length, driveGains.data());
        }
    }

    // Clears the oversampling filters (after broken input); the drive and its glide carry on.
    void reset() noexcept { saturator.reset(); }

    // The curve for an already driven sample: tanh (0.85 y + 0.15 y |y|). No make-up gain.
    static SampleType saturate (SampleType driven) noexcept
    {
        const SampleType drivenTimesMagnitude = driven >= 0.0f ? driven * driven : -(driven * driven);
        return std::tanh (linearWeight * driven + squareWeight * drivenTimesMagnitude);
    }

private:
    static_assert (std::is_same_v<SampleType, float>, "the warmth stage is single precision");

    LinearSmoothedValue drive; // the gliding drive gain (linear), one step per oversampled sample
    DecibelsToGainOnChange driveOf;
    bool enabled = false;

    OversampledSaturator saturator;
    std::vector<float> driveGains;     // one per oversampled sample of a slice
    std::vector<float*> slicePointers; // the channels of a slice
    int preparedBlockSize = 0;
};
