// Ducks the wet signal while the dry signal is loud: a linked level detector driving a 4:1 gain law.
#pragma once

#include "dsp/GainConversion.h"
#include "simd/Decibels.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <limits>

#include <vector>

// One channel's level follower: a one-pole smoother with separate rise and fall coefficients.
struct EnvelopeFollower
{
    float sampleRate = 44100.0f;
    float attack = 0.0f;   // coefficient while the input is above the envelope
    float release = 0.0f;  // coefficient otherwise
    float envelope = 0.0f; // linear amplitude
};

class FocusDucker
{
public:
    static constexpr float attackSeconds = 0.001f;
    static constexpr float initialReleaseSeconds = 0.15f;
    static constexpr float shortestRecoveryMs = 5.0f;
    static constexpr float shortestReleaseSeconds = 0.005f; // the literal: 5 * 0.001f rounds differently
    static constexpr float lowestThresholdDb = -60.0f;      // at 100 % strength
    static constexpr float fixedRatio = 4.0f;
    static constexpr float gainSmoothing = 0.995f; // per sample, whatever the rate

    // Allocates; maxBlockSize is needed only for StereoFollowing.
    void prepare (float newSampleRate, int numChannels, int maxBlockSize = 0);
    void reset() noexcept;
    // False once broken input drove an envelope or the gain out of the range real audio reaches.
    bool hasSaneState() const noexcept;
    // No envelope above level and a gain that silence no longer moves: nothing left to duck or to recover.
    bool isAtRest (float level) const noexcept;

    void setStrength (float strengthPercent) noexcept;
    void setRecovery (float recoveryMs) noexcept;

    // Follows the level of dry and multiplies wet by the smoothed ducking gain, in place. Works on
    // wet's channels and samples; dry must have at least as many.
    void process (const juce::AudioBuffer<float>& dry, juce::AudioBuffer<float>& wet) noexcept;

    // The gain the smoothed gain moves towards for a detected level (linear amplitude), under the
    // current strength.
    float targetGainFor (float level) const noexcept;

    // Read-only view for checks: a channel's follower, its coefficients and level.
    const EnvelopeFollower& follower (int channel) const noexcept
    {
        jassert (channel >= 0 && (size_t) channel < envelopes.size());
        return envelopes[(size_t) channel];
    }

    // Reduction in dB for an overshoot above the threshold. The knee is a parabola below 6 dB and
    // the hard 4:1 line above it, offset by 3 dB; the two do not meet (1.5 dB against 3 dB at the
    // joint), a step the gain smoothing softens.
    static float reductionDb (float overshootDb, float ratio) noexcept;

    // targetGainFor of each of n levels, in place; `lanes` works four at a time where the processor can
    // give libm's bits that way (the same bits).
    void targetGains (float* levels, int n, bool lanes = simd::decibels::lanesAvailable()) const noexcept;

private:
    static constexpr int chunkLength = 64;

    // targetGains in lanes of four, as far as whole lanes go; returns how far it got.
    int targetGainsInLanes (float* levels, int n) const noexcept;

    // The linked detector's level so far, and a channel's envelope compared in channel order.
    static float louderOf (float level, float envelope) noexcept
    {
        return envelope > level ? envelope : level;
    }

    // A follower's envelope in a register for a run of samples: k env + (1 - k) x with the rising or the
    // falling k, both candidates worked out while the comparison is made.
    struct Follow
    {
        explicit Follow (const EnvelopeFollower& follower) noexcept
            : attack (follower.attack), release (follower.release), envelope (follower.envelope)
        {
        }

        float next (float sample) noexcept
        {
            const float x = std::abs (sample);
            const float rising = attack * envelope + (1.0f - attack) * x;
            const float falling = release * envelope + (1.0f - release) * x;
            envelope = x > envelope ? rising : falling;
            return envelope;
        }

        void store (EnvelopeFollower& follower) const noexcept { follower.envelope = envelope; }

        float attack, release, envelope;
    };

public:
    // The followers of a stereo dry signal stepped a sample at a time, from another stage's loop: follow (i)
    // for every sample i in order, then processFollowed() instead of process(). Only where dry and wet have
    // two channels and the ducker was prepared for them.
    class StereoFollowing
    {
    public:
        StereoFollowing (FocusDucker& ducker, const juce::AudioBuffer<float>& dry) noexcept
            : owner (ducker), left (dry.getReadPointer (0)), right (dry.getReadPointer (1)),
              first (ducker.envelopes[0]), second (ducker.envelopes[1])
        {
        }
        ~StereoFollowing()
        {
            first.store (owner.envelopes[0]);
            second.store (owner.envelopes[1]);
        }
        StereoFollowing (const StereoFollowing&) = delete;
        StereoFollowing& operator= (const StereoFollowing&) = delete;

        // The loudest envelope for sample i, compared as followLevels compares them.
        void operator() (int i) noexcept
        {
            owner.followedLevels[(size_t) i] =
                louderOf (louderOf (0.0f, first.next (left[i])), second.next (right[i]));
        }

    private:
        FocusDucker& owner;
        const float *left, *right;
        Follow first, second;
    };
    bool followsStereo (const juce::AudioBuffer<float>& dry,
                        const juce::AudioBuffer<float>& wet) const noexcept
    {
        return dry.getNumChannels() == 2 && wet.getNumChannels() == 2 && envelopes.size() >= 2 &&
               followedLevels.size() >= (size_t) wet.getNumSamples();
    }
    void processFollowed (juce::AudioBuffer<float>& wet) noexcept;

private:
    // Follows n samples of each detected channel from start and writes each sample's loudest envelope into
    // levels.
    void followLevels (const float* const* dryChannels, int detectedChannels, int start, int n,
                       float* levels) noexcept;

    // The smoothed gains for n levels, in place.
    void gainsOfLevels (float* levels, int n) noexcept;
    // gainsOfLevels, then n samples of each wet channel from start multiplied by them.
    void duck (float* const* wetChannels, int numChannels, int start, int n, float* levels) noexcept;

    float smoothedGainTowards (float target) const noexcept
    {
        return gain * gainSmoothing + target * (1.0f - gainSmoothing);
    }

    std::vector<EnvelopeFollower> envelopes;
    std::vector<float> followedLevels; // a block's levels, followed from another stage's loop
    float sampleRate = 44100.0f;
    // The settings as last taken, so that a block that does not change them skips their conversions.
    DecibelsToGainOnChange thresholdGainOf;
    float recoveryMsTaken = std::numeric_limits<float>::quiet_NaN();
    float thresholdDb = 0.0f;
    float thresholdGain = 1.0f;
    float ratio = fixedRatio;
    float gain = 1.0f; // smoothed gain applied to the wet signal
};
