// The focus ducker: knee and reductions, the linked detector, follower coefficients and gain recovery.
#include "dsp/FocusDucker.h"
#include "dsp/GainConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Each test gets a ducker prepared for two channels at 48 kHz and then reset, so envelopes start
// at zero and the gain at unity.
class PreparedFocus : public testing::Test
{
protected:
    void SetUp() override
    {
        focus.prepare (48000.0f, 2);
        focus.reset();
    }

    FocusDucker focus;
};

// Fills channel 0 with `left` and channel 1 with `right` for every sample.
juce::AudioBuffer<float> constant (int numSamples, float left, float right)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), left, numSamples);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (1), right, numSamples);
    return buffer;
}
} // namespace

// Below 6 dB of overshoot the reduction is 0.75·o²/24, so 3 dB gives 0.28125. From 6 dB on it is
// 0.75·(o − 3), so 12 dB gives 6.75. The value therefore jumps from about 1.125 dB to 2.25 dB at 6
// dB.
TEST (FocusDucker, ReductionFollowsTheKneeWithItsStepAtSixDecibels)
{
    const struct
    {
        float overshootDb, reductionDb;
    } cases[] {
        { 0.0f, 0.0f },  { 3.0f, 0.28125f }, { 5.999f, 1.1246251f }, // 0.75 * 5.999^2 / 24
        { 6.0f, 2.25f }, { 12.0f, 6.75f },   { 24.0f, 15.75f },      { 48.0f, 33.75f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (FocusDucker::reductionDb (c.overshootDb, 4.0f), c.reductionDb)
            << c.overshootDb << " dB over";
}

// The threshold falls by 0.6 dB per percent of strength: 100 % gives −60 dB, 50 % gives −30 dB and
// 0 % gives 0 dB.
TEST_F (PreparedFocus, StrengthSetsTheThresholdAboveWhichTheGainLawDucks)
{
    const struct
    {
        float strengthPercent, thresholdDb;
    } cases[] { { 100.0f, -60.0f }, { 50.0f, -30.0f }, { 0.0f, 0.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.strengthPercent << " %");
        focus.setStrength (c.strengthPercent);
        // Probing half a decibel below, exactly at, and half a decibel above the threshold shows
        // the comparison is strict. The gain stays at unity up to and including the threshold.
        EXPECT_EQ (focus.targetGainFor (decibelsToGain (c.thresholdDb - 0.5f)), 1.0f);
        EXPECT_EQ (focus.targetGainFor (decibelsToGain (c.thresholdDb)), 1.0f)
            << "only a level above the threshold ducks";
        EXPECT_LT (focus.targetGainFor (decibelsToGain (c.thresholdDb + 0.5f)), 1.0f);
    }

    // At 100 %, a dry level of -12 dB is 48 dB over: knee 45 dB, reduction at 4:1 33.75 dB.
    focus.setStrength (100.0f);
    // A reduction of 33.75 dB is a gain of 10^(−33.75/20) ≈ 0.020535.
    EXPECT_NEAR (focus.targetGainFor (decibelsToGain (-12.0f)), 0.020535, 2.0e-5);
}

TEST_F (PreparedFocus, SteadyDryAtMinus12DecibelsDucksFullStrengthToAbout0_0205)
{
    focus.setStrength (100.0f);
    focus.setRecovery (150.0f);

    const float dryLevel = decibelsToGain (-12.0f);
    auto dry = constant (24000, dryLevel, -dryLevel); // the detector takes magnitudes
    auto wet = constant (24000, 1.0f, 1.0f);
    focus.process (dry, wet);

    // Half a second at 48 kHz lets the envelope and the smoothed gain settle on the law's value,
    // and both wet channels carry the same gain.
    EXPECT_NEAR (wet.getSample (0, 23999), 0.020535f, 1.0e-4f);
    EXPECT_EQ (wet.getSample (1, 23999), wet.getSample (0, 23999));
    // With the wet held at 1, each output sample is the gain itself, so this checks that the gain
    // never rises while the envelope climbs.
    for (int i = 1; i < 24000; ++i)
        ASSERT_LE (wet.getSample (0, i), wet.getSample (0, i - 1)) << "the gain only falls, at " << i;
}

TEST_F (PreparedFocus, BurstOnEitherChannelDucksBothEqually)
{
    focus.setStrength (50.0f); // -30 dB

    for (const int burstChannel : { 0, 1 })
    {
        SCOPED_TRACE (testing::Message() << "burst on channel " << burstChannel);
        // Resetting between runs makes the second burst start from unity gain rather than from the
        // first run's ducked state.
        focus.reset();
        auto dry = constant (4000, 0.0f, 0.0f);
        juce::Random random (3);
        for (int i = 0; i < 2000; ++i)
            dry.setSample (burstChannel, i, random.nextFloat() - 0.5f);

        auto wet = constant (4000, 1.0f, 1.0f);
        focus.process (dry, wet);

        EXPECT_LT (wet.getSample (0, 1999), 0.5f);
        // Exact equality on every sample shows that one linked gain drives both channels,
        // whichever channel carried the burst.
        for (int i = 0; i < 4000; ++i)
            ASSERT_EQ (wet.getSample (1, i), wet.getSample (0, i)) << i;
    }
}

TEST_F (PreparedFocus, FollowerCoefficientsComeFromAttackAndRecoveryTimes)
{
    // At 48 kHz, 1 ms is 48 samples, so attack is exp(−1/48) ≈ 0.979382. The initial 150 ms
    // release is exp(−1/7200) ≈ 0.999861.
    EXPECT_NEAR (focus.follower (1).attack, 0.979382f, 1.0e-6f);  // 1 ms
    EXPECT_NEAR (focus.follower (1).release, 0.999861f, 1.0e-6f); // 150 ms until the first recovery setting

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Recovery values below 5 ms, including 1 ms and NaN, come out as a 5 ms release of
    // exp(−1/240). The other values map directly from milliseconds to seconds.
    const struct
    {
        float recoveryMs;
        double releaseSeconds;
    } cases[] { { 10.0f, 0.010 }, { 1200.0f, 1.2 }, { 150.0f, 0.15 },
                { 5.0f, 0.005 },  { 1.0f, 0.005 },  { nan, 0.005 } };

    // Running 0.25 into channel 0 first leaves a nonzero envelope. The check after the loop can
    // then show that setRecovery changes only coefficients.
    auto dry = constant (100, 0.25f, 0.0f);
    auto wet = constant (100, 1.0f, 1.0f);
    focus.process (dry, wet);
    const float envelope = focus.follower (0).envelope;
    ASSERT_GT (envelope, 0.1f);

    for (const auto& c : cases)
    {
        focus.setRecovery (c.recoveryMs);
        for (const int ch : { 0, 1 })
        {
            EXPECT_FLOAT_EQ (focus.follower (ch).release,
                             (float) std::exp (-1.0 / (48000.0 * c.releaseSeconds)))
                << c.recoveryMs;
            EXPECT_FLOAT_EQ (focus.follower (ch).attack, (float) std::exp (-1.0 / 48.0));
        }
    }
    EXPECT_EQ (focus.follower (0).envelope, envelope) << "setting the recovery leaves the envelopes";

    // Prepared for no channel, the ducker still detects one.
    FocusDucker mono;
    // Prepared for zero channels, the ducker still keeps a follower: a steady 0.5 dry ducks the
    // wet below 0.5.
    mono.prepare (44100.0f, 0);
    mono.reset();
    mono.setStrength (100.0f);
    juce::AudioBuffer<float> monoDry (1, 1000), monoWet (1, 1000);
    juce::FloatVectorOperations::fill (monoDry.getWritePointer (0), 0.5f, 1000);
    juce::FloatVectorOperations::fill (monoWet.getWritePointer (0), 1.0f, 1000);
    mono.process (monoDry, monoWet);
    EXPECT_LT (monoWet.getSample (0, 999), 0.5f);
}

TEST_F (PreparedFocus, AfterTheDryStopsEnvelopesFallAndTheGainReturnsByTheSmoothingFactor)
{
    focus.setStrength (100.0f);
    focus.setRecovery (5.0f);
    // At 5 ms the release is exp(−1/240) ≈ 0.99584, so each silent sample takes about 0.4 % off
    // the envelope.
    const float release = focus.follower (0).release;
    const float thresholdGain = decibelsToGain (-60.0f);

    auto burst = constant (500, 0.5f, -0.5f); // the detector takes magnitudes
    auto ducked = constant (500, 1.0f, 1.0f);
    focus.process (burst, ducked);
    float gain = ducked.getSample (0, 499);
    ASSERT_LT (gain, 0.1f);

    // 1 - 0.995 in single precision is 0.0049999952, not 0.005.
    EXPECT_EQ (1.0f - 0.995f, 0.0049999952f);

    // Silence one sample at a time: the envelopes fall by the release coefficient, and once they are
    // below the threshold the gain moves towards unity by the smoothing factor.
    int samplesBelowThreshold = 0;
    // One-sample blocks let each step of the envelope and of the gain be checked on its own.
    for (int n = 0; n < 5000; ++n)
    {
        const float envelope = focus.follower (0).envelope;
        auto silence = constant (1, 0.0f, 0.0f);
        auto wet = constant (1, 1.0f, 1.0f);
        focus.process (silence, wet);

        // A silent dry never exceeds the envelope, so the release branch applies and the envelope
        // becomes exactly release times its previous value.
        ASSERT_EQ (focus.follower (0).envelope, release * envelope) << "sample " << n;
        ASSERT_EQ (focus.follower (1).envelope, focus.follower (0).envelope) << "sample " << n;
        if (focus.follower (0).envelope <= thresholdGain)
        {
            // Below the threshold the target gain is 1, so only the smoothing step gain·0.995 + (1
            // − 0.995) moves it. The expected value uses the single-precision difference checked
            // above.
            ASSERT_EQ (wet.getSample (0, 0), gain * 0.995f + (1.0f - 0.995f)) << "sample " << n;
            ++samplesBelowThreshold;
        }
        gain = wet.getSample (0, 0);
        ASSERT_EQ (wet.getSample (1, 0), gain) << "sample " << n;
    }
    // From about 0.5 the envelope reaches −60 dB (0.001) after roughly 240·ln(500) ≈ 1490 samples,
    // leaving well over 3000 samples of recovery.
    EXPECT_GT (samplesBelowThreshold, 3000);
    EXPECT_NEAR (gain, 1.0f, 1.0e-5f) << "settled, a few rounding steps short of unity";
}

TEST_F (PreparedFocus, ResetReturnsToUnityGainAndSilentEnvelopesMidDuck)
{
    focus.setStrength (100.0f);
    auto burst = constant (500, 0.5f, 0.5f);
    auto ducked = constant (500, 1.0f, 1.0f);
    focus.process (burst, ducked);
    ASSERT_LT (ducked.getSample (0, 499), 0.1f);
    // isAtRest(0.0f) is false mid-duck and true right after reset.
    ASSERT_FALSE (focus.isAtRest (0.0f));

    focus.reset();
    EXPECT_EQ (focus.follower (0).envelope, 0.0f);
    EXPECT_EQ (focus.follower (1).envelope, 0.0f);
    EXPECT_TRUE (focus.isAtRest (0.0f));

    // Four silent samples after reset pass the wet through at exactly 1, so none of the earlier
    // smoothed gain remains.
    auto silence = constant (4, 0.0f, 0.0f);
    auto wet = constant (4, 1.0f, 1.0f);
    focus.process (silence, wet);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (wet.getSample (0, i), 1.0f) << i;
}

namespace
{
// The ducker written the plain way, sample by sample: every channel's follower, the loudest envelope, the
// gain law and the smoothing, then the ducking. Uses the coefficients and the law of `model`.
struct SampleBySampleFocus
{
    // One envelope per follower, each starting at zero, plus a gain starting at unity, matching a
    // freshly reset ducker.
    explicit SampleBySampleFocus (const FocusDucker& m, int numFollowers) : model (m)
    {
        for (int ch = 0; ch < numFollowers; ++ch)
            envelopes.push_back (0.0f);
    }

    void process (const juce::AudioBuffer<float>& dry, juce::AudioBuffer<float>& wet)
    {
        // Only channels present in the wet, the dry and the followers are detected, yet the gain
        // is applied to every wet channel.
        const int detected =
            std::min ({ wet.getNumChannels(), dry.getNumChannels(), (int) envelopes.size() });
        for (int i = 0; i < wet.getNumSamples(); ++i)
        {
            float level = 0.0f;
            for (int ch = 0; ch < detected; ++ch)
            {
                const auto& follower = model.follower (ch);
                const float x = std::abs (dry.getSample (ch, i));
                // Attack applies only when the rectified input is above the envelope; release
                // applies otherwise, including when they are equal.
                const float k = x > envelopes[(size_t) ch] ? follower.attack : follower.release;
                envelopes[(size_t) ch] = k * envelopes[(size_t) ch] + (1.0f - k) * x;
                // The loudest envelope sets the level, which links the channels. An all-silent dry
                // leaves the level at 0.
                level = envelopes[(size_t) ch] > level ? envelopes[(size_t) ch] : level;
            }
            // A one-pole step toward the law's target, using the ducker's own gainSmoothing
            // constant so both paths round alike.
            gain = gain * FocusDucker::gainSmoothing +
                   model.targetGainFor (level) * (1.0f - FocusDucker::gainSmoothing);
            for (int ch = 0; ch < wet.getNumChannels(); ++ch)
                wet.setSample (ch, i, wet.getSample (ch, i) * gain);
        }
    }

    // The ducker is read only for its coefficients and gain law; envelopes and gain are kept here.
    // Being a reference, the ducker must outlive this object.
    const FocusDucker& model;
    std::vector<float> envelopes;
    float gain = 1.0f;
};
} // namespace

// In chunks and passes the ducker still gives the bits of the plain sample-by-sample loop: below and above
// the threshold, settled and recovering, for any block length and channel count.
TEST (FocusDucker, GivesTheBitsOfTheSampleBySampleLoop)
{
    // The cases cover strength 0 with a near-full-scale dry and block lengths around 64. They also
    // cover a quiet dry peaking at 0.02 (about −34 dB) against a −30 dB threshold, and one and
    // three channels.
    const struct
    {
        const char* name;
        float strengthPercent;
        int dryChannels, wetChannels;
        float dryLevel;
        std::vector<int> blockLengths;
    } cases[] {
        { "at the defaults", 0.0f, 2, 2, 0.9f, { 512, 512, 64 } },
        { "full strength", 100.0f, 2, 2, 0.5f, { 1, 63, 64, 65, 200, 7 } },
        { "half strength, quiet", 50.0f, 2, 2, 0.02f, { 128, 129 } },
        { "three channels", 80.0f, 3, 3, 0.3f, { 100, 31 } },
        { "one channel", 100.0f, 1, 1, 0.3f, { 70, 3 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FocusDucker focus;
        focus.prepare (48000.0f, c.wetChannels);
        focus.reset();
        focus.setStrength (c.strengthPercent);
        focus.setRecovery (40.0f);
        // The model is built after the settings and reads coefficients through its reference on
        // every sample.
        SampleBySampleFocus expected (focus, c.wetChannels);

        juce::Random random (17);
        int blockIndex = 0;
        for (const int length : c.blockLengths)
        {
            // Bursts and silences, so that the envelopes rise and fall and the gain ducks and recovers.
            juce::AudioBuffer<float> dry (c.dryChannels, length), wet (c.wetChannels, length);
            // Every third block is silent, so envelopes fall and the gain recovers between bursts;
            // random draws still advance in the silent block.
            const float level = (blockIndex++ % 3 == 2) ? 0.0f : c.dryLevel;
            for (int ch = 0; ch < c.dryChannels; ++ch)
                for (int i = 0; i < length; ++i)
                    dry.setSample (ch, i, level * (random.nextFloat() * 2.0f - 1.0f));
            for (int ch = 0; ch < c.wetChannels; ++ch)
                for (int i = 0; i < length; ++i)
                    wet.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
            // The copy is taken before either path runs, so both start from the same wet samples.
            auto reference = wet;

            focus.process (dry, wet);
            expected.process (dry, reference);
            for (int ch = 0; ch < c.wetChannels; ++ch)
                for (int i = 0; i < length; ++i)
                    ASSERT_EQ (wet.getSample (ch, i), reference.getSample (ch, i))
                        << "block of " << length << ", channel " << ch << ", sample " << i;
            // Exact envelope matches after each block show that follower state carries across
            // block boundaries bit for bit.
            for (int ch = 0; ch < c.wetChannels; ++ch)
                ASSERT_EQ (focus.follower (ch).envelope, expected.envelopes[(size_t) ch]);
        }
    }
}

// Followed a sample at a time from another stage's loop, then applied, the ducker gives the bits of
// process(), block after block.
TEST (FocusDucker, FollowingFromAnotherLoopGivesTheBitsOfProcess)
{
    // Both duckers are prepared for blocks of at most 100 samples, and every block below is within
    // that length.
    constexpr int blockSize = 100;
    FocusDucker followed, plain;
    for (auto* focus : { &followed, &plain })
    {
        focus->prepare (48000.0f, 2, blockSize);
        focus->reset();
        focus->setStrength (80.0f);
        focus->setRecovery (20.0f);
    }

    juce::Random random (5);
    for (const int length : { 100, 37, 64, 1 })
    {
        juce::AudioBuffer<float> dry (2, length), wet (2, length);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
            {
                // The 37-sample block has a silent dry, so the followed path is also compared
                // while the envelopes release.
                dry.setSample (ch, i, (length == 37 ? 0.0f : 0.6f) * (random.nextFloat() * 2.0f - 1.0f));
                wet.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
            }
        auto expected = wet;
        plain.process (dry, expected);

        // The followed path is used only when followsStereo accepts these buffers.
        ASSERT_TRUE (followed.followsStereo (dry, wet));
        {
            // Calling the StereoFollowing object for each sample index advances the envelopes. The
            // braces end its lifetime before processFollowed applies the gain to the wet.
            FocusDucker::StereoFollowing following (followed, dry);
            for (int i = 0; i < length; ++i)
                following (i);
        }
        followed.processFollowed (wet);

        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ (followed.follower (ch).envelope, plain.follower (ch).envelope)
                << "block of " << length;
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (wet.getSample (ch, i), expected.getSample (ch, i))
                    << "block of " << length << ", channel " << ch << ", sample " << i;
        }
    }
}
