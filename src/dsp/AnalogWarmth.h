// Soft saturation of the wet signal at twice the sample rate, with a drive of 0 to 12 dB.
#pragma once

#include "dsp/GainConversion.h"
#include "dsp/LinearSmoothedValue.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <memory>

// The oversampler is sized for the block size given to prepare and never receives more: longer
// buffers go through it in slices of that size. That gives the result of one pass, except that JUCE
// flushes filter states below 1e-8 to zero after every call, so tiny states may flush sooner.
template <typename SampleType>
class AnalogWarmth
{
public:
    static constexpr float maxDriveDb = 12.0f;
    static constexpr float onAbovePercent = 0.1f; // at or below this the stage is switched off

    // Replaces the oversampler (its state is lost) and restarts the drive glide towards 0 dB.
    void prepare (double sampleRate, int maxBlockSize, int numChannels)
    {
        using Oversampling = juce::dsp::Oversampling<SampleType>;

        // A single 2x stage of half-band polyphase IIR filters, with no extra delay to round its
        // latency to whole samples. JUCE's constructor starts with a pass-through stage: drop it.
        auto newOversampler = std::make_unique<Oversampling> ((size_t) std::max (1, numChannels));
        newOversampler->clearOversamplingStages();
        newOversampler->addOversamplingStage (Oversampling::filterHalfBandPolyphaseIIR, 0.05f, -90.0f, 0.06f,
                                              -75.0f);
        newOversampler->setUsingIntegerLatency (false);

        preparedBlockSize = std::max (1, maxBlockSize);
        newOversampler->initProcessing ((size_t) preparedBlockSize);
        oversampler = std::move (newOversampler);

        drive.reset (sampleRate);
        drive.setTarget (decibelsToGain (0.0f));
        enabled = false;
    }

    // 0..100 % maps to a drive of 0..12 dB; outside values (and NaN) are limited.
    void setAmount (float percent) noexcept
    {
        const float amount = percent > 100.0f ? 100.0f : (percent >= 0.0f ? percent : 0.0f);
        drive.setTarget (decibelsToGain (amount * maxDriveDb / 100.0f));
        enabled = amount > onAbovePercent;
    }

    bool isGliding() const noexcept { return drive.isGliding(); }

    // In place; the caller runs it only while enabled. Channels beyond the prepared count are left.
    void process (juce::AudioBuffer<SampleType>& buffer) noexcept
    {
        if (oversampler == nullptr)
            return;

        const auto numChannels = std::min ((size_t) buffer.getNumChannels(), oversampler->numChannels);
        const auto numSamples = (size_t) buffer.getNumSamples();

        if (numChannels == 0 || numSamples == 0)
            return;

        const auto whole = juce::dsp::AudioBlock<SampleType> (buffer).getSubsetChannelBlock (0, numChannels);

        for (size_t start = 0; start < numSamples; start += (size_t) preparedBlockSize)
        {
            auto slice = whole.getSubBlock (start, std::min ((size_t) preparedBlockSize, numSamples - start));
            shape (oversampler->processSamplesUp (slice), numChannels);
            oversampler->processSamplesDown (slice);
        }
    }

    // Clears the oversampler's filter memories (after broken input); the drive and its glide carry on.
    void reset() noexcept
    {
        if (oversampler != nullptr)
            oversampler->reset();
    }

    // The curve for an already driven sample: tanh (0.85 y + 0.15 y |y|). No make-up gain.
    static SampleType saturate (SampleType driven) noexcept
    {
        const SampleType drivenTimesMagnitude = driven >= 0.0f ? driven * driven : -(driven * driven);
        return std::tanh (0.85f * driven + 0.15f * drivenTimesMagnitude);
    }

    std::unique_ptr<juce::dsp::Oversampling<SampleType>> oversampler;
    LinearSmoothedValue drive; // the gliding drive gain (linear)
    bool enabled = false;

private:
    static_assert (std::is_same_v<SampleType, float>, "the warmth stage is single precision");

    // The drive glides one step per oversampled position, the same step for every channel.
    void shape (const juce::dsp::AudioBlock<SampleType>& upsampled, size_t numChannels) noexcept
    {
        for (size_t j = 0; j < upsampled.getNumSamples(); ++j)
        {
            const float d = drive.next();

            for (size_t ch = 0; ch < numChannels; ++ch)
            {
                auto* samples = upsampled.getChannelPointer (ch);
                samples[j] = saturate (samples[j] * d);
            }
        }
    }

    int preparedBlockSize = 0;
};
