// The focus ducker's detector, gain law and gain smoothing, all in single precision.
#include "dsp/FocusDucker.h"

#include "dsp/GainConversion.h"
#include "dsp/SignalGuard.h"

#include <algorithm>
#include <cmath>

namespace
{
float onePoleCoefficient (float sampleRate, float seconds)
{
    return std::exp (-1.0f / (sampleRate * seconds));
}
} // namespace

void FocusDucker::prepare (float newSampleRate, int numChannels)
{
    sampleRate = newSampleRate;
    envelopes.resize ((size_t) std::max (1, numChannels));
    recoveryMsTaken = std::numeric_limits<float>::quiet_NaN();

    for (auto& follower : envelopes)
    {
        follower.sampleRate = sampleRate;
        follower.attack = onePoleCoefficient (sampleRate, attackSeconds);
        follower.release = onePoleCoefficient (sampleRate, initialReleaseSeconds);
        follower.envelope = 0.0f;
    }
}

void FocusDucker::reset() noexcept
{
    for (auto& follower : envelopes)
        follower.envelope = 0.0f;

    gain = 1.0f;
}

bool FocusDucker::hasSaneState() const noexcept
{
    bool sane = SignalGuard::isSane (gain);
    for (const auto& follower : envelopes)
        sane = sane && SignalGuard::isSane (follower.envelope);
    return sane;
}

bool FocusDucker::isAtRest (float level) const noexcept
{
    // Below every threshold the target is unity; the smoothing settles a few steps short of it, where
    // further silence leaves the gain as it is.
    bool atRest = smoothedGainTowards (1.0f) == gain;
    for (const auto& follower : envelopes)
        atRest = atRest && std::abs (follower.envelope) <= level;
    return atRest;
}

void FocusDucker::setStrength (float strengthPercent) noexcept
{
    thresholdDb = strengthPercent * lowestThresholdDb / 100.0f;
    thresholdGain = thresholdGainOf (thresholdDb);
    ratio = fixedRatio;
}

void FocusDucker::setRecovery (float recoveryMs) noexcept
{
    if (recoveryMs == recoveryMsTaken)
        return;
    recoveryMsTaken = recoveryMs;

    // Written so that a NaN also falls back to the shortest time.
    const float releaseSeconds =
        recoveryMs > shortestRecoveryMs ? recoveryMs * 0.001f : shortestReleaseSeconds;

    for (auto& follower : envelopes)
    {
        follower.attack = onePoleCoefficient (follower.sampleRate, attackSeconds);
        follower.release = onePoleCoefficient (follower.sampleRate, releaseSeconds);
    }
}

float FocusDucker::reductionDb (float overshootDb, float ratioToUse) noexcept
{
    const float knee = overshootDb < 6.0f ? overshootDb * overshootDb / 24.0f : overshootDb - 3.0f;
    return (1.0f - 1.0f / ratioToUse) * knee;
}

float FocusDucker::targetGainFor (float level) const noexcept
{
    if (!(level > thresholdGain))
        return 1.0f;

    const float levelDb = juce::Decibels::gainToDecibels (level); // -100 dB floor
    return decibelsToGain (-reductionDb (levelDb - thresholdDb, ratio));
}

void FocusDucker::process (const juce::AudioBuffer<float>& dry, juce::AudioBuffer<float>& wet) noexcept
{
    jassert (dry.getNumChannels() >= wet.getNumChannels() && dry.getNumSamples() >= wet.getNumSamples());
    jassert (envelopes.size() >= (size_t) wet.getNumChannels());

    const int numChannels = wet.getNumChannels();
    const int numSamples = std::min (wet.getNumSamples(), dry.getNumSamples());
    // Channels that dry or the followers lack are not detected, but still ducked.
    const int detectedChannels = std::min ({ numChannels, dry.getNumChannels(), (int) envelopes.size() });

    auto* const* wetChannels = wet.getArrayOfWritePointers();
    const auto* const* dryChannels = dry.getArrayOfReadPointers();

    // A chunk at a time, in passes: the followers, the gain law (whose libm calls for different samples
    // then overlap), the smoothing and the ducking.
    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const int n = std::min (chunkLength, numSamples - start);
        float gains[chunkLength];
        const bool anyAbove = followLevels (dryChannels, detectedChannels, start, n, gains);
        if (anyAbove)
            for (int i = 0; i < n; ++i)
                gains[i] = targetGainFor (gains[i]);

        // Below every threshold a settled gain stays as it is: no smoothing to run.
        if (!anyAbove && smoothedGainTowards (1.0f) == gain)
            std::fill (gains, gains + n, gain);
        else
            for (int i = 0; i < n; ++i)
            {
                gain = smoothedGainTowards (anyAbove ? gains[i] : 1.0f);
                gains[i] = gain;
            }

        for (int ch = 0; ch < numChannels; ++ch)
        {
            float* samples = wetChannels[ch] + start;
            for (int i = 0; i < n; ++i)
                samples[i] *= gains[i];
        }
    }
}

bool FocusDucker::followLevels (const float* const* dryChannels, int detectedChannels, int start, int n,
                                float* levels) noexcept
{
    // Linked detector: the loudest channel's envelope ducks every channel, compared in channel order.
    std::fill (levels, levels + n, 0.0f);
    int ch = 0;
    for (; ch + 1 < detectedChannels; ch += 2)
    {
        Follow first (envelopes[(size_t) ch]), second (envelopes[(size_t) ch + 1]);
        const float* dryFirst = dryChannels[ch] + start;
        const float* drySecond = dryChannels[ch + 1] + start;
        for (int i = 0; i < n; ++i)
        {
            const float a = first.next (dryFirst[i]), b = second.next (drySecond[i]);
            float level = levels[i];
            level = a > level ? a : level;
            levels[i] = b > level ? b : level;
        }
        first.store (envelopes[(size_t) ch]);
        second.store (envelopes[(size_t) ch + 1]);
    }
    if (ch < detectedChannels)
    {
        Follow only (envelopes[(size_t) ch]);
        const float* samples = dryChannels[ch] + start;
        for (int i = 0; i < n; ++i)
        {
            const float a = only.next (samples[i]);
            levels[i] = a > levels[i] ? a : levels[i];
        }
        only.store (envelopes[(size_t) ch]);
    }

    int above = 0;
    for (int i = 0; i < n; ++i)
        above |= levels[i] > thresholdGain ? 1 : 0;
    return above != 0;
}
