// The focus ducker: knee and reductions, the linked detector, follower coefficients and gain recovery.
#include "dsp/FocusDucker.h"
#include "dsp/GainConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Each test starts from a ducker prepared at 48 kHz for two channels and then reset. Strength and
// recovery are set by the tests that need them.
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

// A two-channel buffer with each channel held at one value. Opposite signs on left and right show
// that the detector uses magnitudes.
juce::AudioBuffer<float> constant (int numSamples, float left, float right)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), left, numSamples);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (1), right, numSamples);
    return buffer;
}
} // namespace

// With the ratio 4, the slope is 1 − 1/4 = 0.75. Below 6 dB over, the values follow 0.75·x²/24 (3
// dB gives 0.28125). From 6 dB on they follow 0.75·(x − 3) (12 dB gives 6.75). The reduction
// therefore jumps from about 1.125 to 2.25 at 6 dB.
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

// Strength maps linearly onto the threshold: 100 % gives −60 dB, 50 % gives −30 dB and 0 % gives 0
// dB. Each case probes half a decibel on either side, and the threshold itself must give exactly
// unity.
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
        EXPECT_EQ (focus.targetGainFor (decibelsToGain (c.thresholdDb - 0.5f)), 1.0f);
        EXPECT_EQ (focus.targetGainFor (decibelsToGain (c.thresholdDb)), 1.0f)
            << "only a level above the threshold ducks";
        EXPECT_LT (focus.targetGainFor (decibelsToGain (c.thresholdDb + 0.5f)), 1.0f);
    }

    // At 100 %, a dry level of -12 dB is 48 dB over: knee 45 dB, reduction at 4:1 33.75 dB.
    focus.setStrength (100.0f);
    // A 33.75 dB reduction as a gain is 10^(−33.75/20) ≈ 0.020535.
    EXPECT_NEAR (focus.targetGainFor (decibelsToGain (-12.0f)), 0.020535, 2.0e-5);
}

TEST_F (PreparedFocus, SteadyDryAtMinus12DecibelsDucksFullStrengthToAbout0_0205)
{
    focus.setStrength (100.0f);
    focus.setRecovery (150.0f);

    const float dryLevel = decibelsToGain (-12.0f);
    auto dry = constant (24000, dryLevel, -dryLevel); // the detector takes magnitudes
    auto wet = constant (24000, 1.0f, 1.0f);
    // Half a second at 48 kHz is long enough for the gain to settle on the static value computed
    // in the test above.
    focus.process (dry, wet);

    EXPECT_NEAR (wet.getSample (0, 23999), 0.020535f, 1.0e-4f);
    EXPECT_EQ (wet.getSample (1, 23999), wet.getSample (0, 23999));
    // The gain never rises during the attack, so the follower does not overshoot and rebound.
    for (int i = 1; i < 24000; ++i)
        ASSERT_LE (wet.getSample (0, i), wet.getSample (0, i - 1)) << "the gain only falls, at " << i;
}

// Seeded noise plays on one channel only, for the first 2000 samples. Both wet channels must carry
// the same gain at every sample, whichever channel holds the burst.
TEST_F (PreparedFocus, BurstOnEitherChannelDucksBothEqually)
{
    focus.setStrength (50.0f); // -30 dB

    for (const int burstChannel : { 0, 1 })
    {
        SCOPED_TRACE (testing::Message() << "burst on channel " << burstChannel);
        // Reset between passes, so the second pass also starts from unity gain and empty
        // envelopes.
        focus.reset();
        auto dry = constant (4000, 0.0f, 0.0f);
        juce::Random random (3);
        for (int i = 0; i < 2000; ++i)
            dry.setSample (burstChannel, i, random.nextFloat() - 0.5f);

        auto wet = constant (4000, 1.0f, 1.0f);
        focus.process (dry, wet);

        EXPECT_LT (wet.getSample (0, 1999), 0.5f);
        for (int i = 0; i < 4000; ++i)
            ASSERT_EQ (wet.getSample (1, i), wet.getSample (0, i)) << i;
    }
}

// Each coefficient is exp(−1/(rate·seconds)). The 1 ms attack gives exp(−1/48) ≈ 0.979382. Before
// any setRecovery call the release is 150 ms, exp(−1/7200) ≈ 0.999861.
TEST_F (PreparedFocus, FollowerCoefficientsComeFromAttackAndRecoveryTimes)
{
    EXPECT_NEAR (focus.follower (1).attack, 0.979382f, 1.0e-6f);  // 1 ms
    EXPECT_NEAR (focus.follower (1).release, 0.999861f, 1.0e-6f); // 150 ms until the first recovery setting

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Recovery times under 5 ms, and NaN, must come out as 5 ms: 1 ms and NaN both expect a 0.005
    // s release.
    const struct
    {
        float recoveryMs;
        double releaseSeconds;
    } cases[] { { 10.0f, 0.010 }, { 1200.0f, 1.2 }, { 150.0f, 0.15 },
                { 5.0f, 0.005 },  { 1.0f, 0.005 },  { nan, 0.005 } };

    // An envelope is built on channel 0 first, so the final check can show that setRecovery
    // changes only the coefficients and leaves the followers' state alone.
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
    mono.prepare (44100.0f, 0);
    mono.reset();
    mono.setStrength (100.0f);
    juce::AudioBuffer<float> monoDry (1, 1000), monoWet (1, 1000);
    juce::FloatVectorOperations::fill (monoDry.getWritePointer (0), 0.5f, 1000);
    juce::FloatVectorOperations::fill (monoWet.getWritePointer (0), 1.0f, 1000);
    mono.process (monoDry, monoWet);
    // A constant 0.5 is about −6 dB, 54 dB over the −60 dB threshold, and must duck below 0.5
    // within 1000 samples at 44.1 kHz.
    EXPECT_LT (monoWet.getSample (0, 999), 0.5f);
}

TEST_F (PreparedFocus, AfterTheDryStopsEnvelopesFallAndTheGainReturnsByTheSmoothingFactor)
{
    focus.setStrength (100.0f);
    // 5 ms gives the fastest release, exp(−1/240) per sample at 48 kHz, so the envelopes fall
    // below the threshold well within the 5000 silent samples.
    focus.setRecovery (5.0f);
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
    // One sample per call lets each step be compared exactly with the state just before it.
    for (int n = 0; n < 5000; ++n)
    {
        const float envelope = focus.follower (0).envelope;
        auto silence = constant (1, 0.0f, 0.0f);
        auto wet = constant (1, 1.0f, 1.0f);
        focus.process (silence, wet);

        // Exact equality: with silent input, the envelope update is one multiply by the release
        // coefficient, bit for bit, on both channels.
        ASSERT_EQ (focus.follower (0).envelope, release * envelope) << "sample " << n;
        ASSERT_EQ (focus.follower (1).envelope, focus.follower (0).envelope) << "sample " << n;
        if (focus.follower (0).envelope <= thresholdGain)
        {
            // Below the threshold the target is unity, so the gain moves as g·0.995 + (1 − 0.995).
            // The output must equal this bit for bit, which is why the constant is spelled as 1.0f
            // − 0.995f, shown above to differ from 0.005f.
            ASSERT_EQ (wet.getSample (0, 0), gain * 0.995f + (1.0f - 0.995f)) << "sample " << n;
            ++samplesBelowThreshold;
        }
        gain = wet.getSample (0, 0);
        ASSERT_EQ (wet.getSample (1, 0), gain) << "sample " << n;
    }
    // Falling from about 0.5 to 0.001 at exp(−1/240) per sample takes about ln(500)·240 ≈ 1490
    // samples, which leaves roughly 3500 of the 5000 below the threshold.
    EXPECT_GT (samplesBelowThreshold, 3000);
    // Each step closes 0.5 % of the gap, so after about 3500 steps what is left lies within
    // rounding of unity.
    EXPECT_NEAR (gain, 1.0f, 1.0e-5f) << "settled, a few rounding steps short of unity";
}

// Reset in the middle of a duck must empty both envelopes and bring back unity gain at once. The
// next silent samples then pass the wet signal unchanged instead of recovering step by step.
TEST_F (PreparedFocus, ResetReturnsToUnityGainAndSilentEnvelopesMidDuck)
{
    focus.setStrength (100.0f);
    auto burst = constant (500, 0.5f, 0.5f);
    auto ducked = constant (500, 1.0f, 1.0f);
    focus.process (burst, ducked);
    ASSERT_LT (ducked.getSample (0, 499), 0.1f);
    // isAtRest must report false while the duck is active and true straight after reset.
    ASSERT_FALSE (focus.isAtRest (0.0f));

    focus.reset();
    EXPECT_EQ (focus.follower (0).envelope, 0.0f);
    EXPECT_EQ (focus.follower (1).envelope, 0.0f);
    EXPECT_TRUE (focus.isAtRest (0.0f));

    auto silence = constant (4, 0.0f, 0.0f);
    auto wet = constant (4, 1.0f, 1.0f);
    focus.process (silence, wet);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (wet.getSample (0, i), 1.0f) << i;
}
