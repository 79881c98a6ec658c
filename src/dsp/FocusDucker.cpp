// The focus ducker's detector, gain law and gain smoothing, all in single precision.
#include "dsp/FocusDucker.h"

#include "dsp/GainConversion.h"
#include "dsp/SignalGuard.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
float onePoleCoefficient (float sampleRate, float seconds)
{
    return std::exp (-1.0f / (sampleRate * seconds));
}
} // namespace

void FocusDucker::prepare (float newSampleRate, int numChannels, int maxBlockSize)
{
    followedLevels.assign ((size_t) std::max (0, maxBlockSize), 0.0f);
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

void FocusDucker::targetGains (float* levels, int n, [[maybe_unused]] bool lanes) const noexcept
{
    int i = 0;
#if defined(SIMD_HAS_AVX2)
    if (lanes && simd::decibels::lanesAvailable())
        i = targetGainsInLanes (levels, n);
#endif
    for (; i < n; ++i)
        levels[i] = targetGainFor (levels[i]);
}

#if defined(SIMD_HAS_AVX2)
// targetGainFor's float operations lane by lane, with JUCE's decibel conversions in lanes, in two passes (the
// levels in decibels, then the gains) so that the long chains of different lanes overlap. A lane outside
// what the lanes take (a level beyond the largest float, a gain far above unity) is worked out alone.
SORVANE_FMA int FocusDucker::targetGainsInLanes (float* levels, int n) const noexcept
{
    n = std::min (n - n % 4, chunkLength);
    const __m128 floorDb = _mm_set1_ps (-100.0f);

    // juce::Decibels::gainToDecibels: max (-100, 20 log10 (level)), for the levels above the threshold
    // (positive, so the lanes take them where they are finite).
    alignas (16) float levelsDb[chunkLength];
    for (int i = 0; i < n; i += 4)
    {
        const __m128 level = _mm_loadu_ps (levels + i);
        const __m128 db = _mm_mul_ps (simd::decibels::log10Of (level), _mm_set1_ps (20.0f));
        _mm_store_ps (levelsDb + i, _mm_max_ps (db, floorDb));
    }

    const __m128 threshold = _mm_set1_ps (thresholdGain), thresholdInDb = _mm_set1_ps (thresholdDb);
    const __m128 kneeWidth = _mm_set1_ps (6.0f), slope = _mm_set1_ps (1.0f - 1.0f / ratio);
    const __m128 largest = _mm_set1_ps (std::numeric_limits<float>::max());
    for (int i = 0; i < n; i += 4)
    {
        const __m128 level = _mm_loadu_ps (levels + i);
        const __m128 above = _mm_cmpgt_ps (level, threshold);
        const __m128 overshoot = _mm_sub_ps (_mm_load_ps (levelsDb + i), thresholdInDb);
        const __m128 knee =
            _mm_blendv_ps (_mm_sub_ps (overshoot, _mm_set1_ps (3.0f)),
                           _mm_div_ps (_mm_mul_ps (overshoot, overshoot), _mm_set1_ps (24.0f)),
                           _mm_cmplt_ps (overshoot, kneeWidth));
        const __m128 gainDb = _mm_xor_ps (_mm_mul_ps (slope, knee), _mm_set1_ps (-0.0f));

        // juce::Decibels::decibelsToGain: 10^(dB / 20) above -100 dB, else silence.
        const __m128 audible = _mm_cmpgt_ps (gainDb, floorDb);
        const __m128 exponent = _mm_mul_ps (gainDb, _mm_set1_ps (0.05f));
        const __m128 gain = _mm_and_ps (audible, simd::decibels::exp10Of (exponent));

        const __m128 notFinite = _mm_cmpnle_ps (level, largest);
        const __m128 outOfRange = _mm_andnot_ps (_mm_cmple_ps (exponent, _mm_set1_ps (30.0f)), audible);
        const int alone = _mm_movemask_ps (_mm_and_ps (above, _mm_or_ps (notFinite, outOfRange)));
        alignas (16) float original[4];
        _mm_store_ps (original, level);
        _mm_storeu_ps (levels + i, _mm_blendv_ps (_mm_set1_ps (1.0f), gain, above));
        for (int k = 0; alone != 0 && k < 4; ++k)
            if ((alone >> k & 1) != 0)
                levels[i + k] = targetGainFor (original[k]);
    }
    return n;
}
#endif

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

    // A chunk at a time, in passes: the followers, the gain law (whose conversions for different samples
    // then overlap), the smoothing and the ducking.
    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const int n = std::min (chunkLength, numSamples - start);
        float gains[chunkLength];
        followLevels (dryChannels, detectedChannels, start, n, gains);
        duck (wetChannels, numChannels, start, n, gains);
    }
}

void FocusDucker::gainsOfLevels (float* levels, int n) noexcept
{
    int above = 0;
    for (int i = 0; i < n; ++i)
        above |= levels[i] > thresholdGain ? 1 : 0;
    const bool anyAbove = above != 0;
    if (anyAbove)
        targetGains (levels, n);

    // Below every threshold a settled gain stays as it is: no smoothing to run.
    if (!anyAbove && smoothedGainTowards (1.0f) == gain)
        std::fill (levels, levels + n, gain);
    else
        for (int i = 0; i < n; ++i)
        {
            gain = smoothedGainTowards (anyAbove ? levels[i] : 1.0f);
            levels[i] = gain;
        }
}

void FocusDucker::processFollowed (juce::AudioBuffer<float>& wet) noexcept
{
    const int numSamples = wet.getNumSamples();
    for (int start = 0; start < numSamples; start += chunkLength)
        duck (wet.getArrayOfWritePointers(), 2, start, std::min (chunkLength, numSamples - start),
              followedLevels.data() + start);
}

void FocusDucker::duck (float* const* wetChannels, int numChannels, int start, int n, float* levels) noexcept
{
    gainsOfLevels (levels, n);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        float* samples = wetChannels[ch] + start;
        for (int i = 0; i < n; ++i)
            samples[i] *= levels[i];
    }
}

void FocusDucker::followLevels (const float* const* dryChannels, int detectedChannels, int start, int n,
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
            levels[i] = louderOf (louderOf (levels[i], first.next (dryFirst[i])), second.next (drySecond[i]));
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
            levels[i] = louderOf (levels[i], only.next (samples[i]));
        }
        only.store (envelopes[(size_t) ch]);
    }
}
