// The focus ducker: knee and reductions, the linked detector, follower coefficients and gain recovery.
#include "dsp/FocusDucker.h"
#include "dsp/GainConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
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

juce::AudioBuffer<float> constant (int numSamples, float left, float right)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), left, numSamples);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (1), right, numSamples);
    return buffer;
}
} // namespace

TEST (FocusDucker, ReductionFollowsTheKneeWithItsStepAtSixDecibels)
{
    const struct
    {
        float overshootDb, reductionDb;
    } cases[]{
        { 0.0f, 0.0f },  { 3.0f, 0.28125f }, { 5.999f, 1.1246251f }, // 0.75 * 5.999^2 / 24
        { 6.0f, 2.25f }, { 12.0f, 6.75f },   { 24.0f, 15.75f },      { 48.0f, 33.75f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (FocusDucker::reductionDb (c.overshootDb, 4.0f), c.reductionDb)
            << c.overshootDb << " dB over";
}

TEST_F (PreparedFocus, StrengthSetsTheThresholdAndTheTargetGain)
{
    focus.setStrength (100.0f);
    EXPECT_EQ (focus.thresholdDb, -60.0f);
    EXPECT_EQ (focus.thresholdGain, decibelsToGain (-60.0f));
    EXPECT_EQ (focus.ratio, 4.0f);

    // A dry level of -12 dB is 48 dB over: knee 45 dB, reduction 33.75 dB.
    EXPECT_NEAR (focus.targetGainFor (decibelsToGain (-12.0f)), 0.020535, 2.0e-5);
    EXPECT_EQ (focus.targetGainFor (decibelsToGain (-61.0f)), 1.0f);
    EXPECT_EQ (focus.targetGainFor (focus.thresholdGain), 1.0f) << "only a level above the threshold ducks";

    focus.setStrength (0.0f);
    EXPECT_EQ (focus.thresholdGain, 1.0f);
    EXPECT_EQ (focus.targetGainFor (1.0f), 1.0f) << "at 0 % only levels above full scale duck";
    EXPECT_LT (focus.targetGainFor (1.5f), 1.0f);
}

TEST_F (PreparedFocus, SteadyDryAtMinus12DecibelsDucksFullStrengthToAbout0_0205)
{
    focus.setStrength (100.0f);
    focus.setRecovery (150.0f);

    const float dryLevel = decibelsToGain (-12.0f);
    auto dry = constant (24000, dryLevel, -dryLevel); // the detector takes magnitudes
    auto wet = constant (24000, 1.0f, 1.0f);
    focus.process (dry, wet);

    EXPECT_NEAR (wet.getSample (0, 23999), 0.020535f, 1.0e-4f);
    EXPECT_EQ (wet.getSample (1, 23999), wet.getSample (0, 23999));
    for (int i = 1; i < 24000; ++i)
        ASSERT_LE (wet.getSample (0, i), wet.getSample (0, i - 1)) << "the gain only falls, at " << i;
}

TEST_F (PreparedFocus, BurstOnOneChannelDucksBothEqually)
{
    focus.setStrength (50.0f); // -30 dB
    auto dry = constant (4000, 0.0f, 0.0f);
    juce::Random random (3);
    for (int i = 0; i < 2000; ++i)
        dry.setSample (0, i, random.nextFloat() - 0.5f);

    auto wet = constant (4000, 1.0f, 1.0f);
    focus.process (dry, wet);

    EXPECT_LT (wet.getSample (0, 1999), 0.5f);
    for (int i = 0; i < 4000; ++i)
        ASSERT_EQ (wet.getSample (1, i), wet.getSample (0, i)) << i;
}

TEST_F (PreparedFocus, FollowerCoefficientsComeFromAttackAndRecoveryTimes)
{
    ASSERT_EQ (focus.envelopes.size(), 2u);
    EXPECT_NEAR (focus.envelopes[1].attack, 0.979382f, 1.0e-6f);  // 1 ms
    EXPECT_NEAR (focus.envelopes[1].release, 0.999861f, 1.0e-6f); // 150 ms until the first recovery setting

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float recoveryMs;
        double releaseSeconds;
    } cases[]{ { 10.0f, 0.010 }, { 1200.0f, 1.2 }, { 150.0f, 0.15 },
               { 5.0f, 0.005 },  { 1.0f, 0.005 },  { nan, 0.005 } };

    focus.envelopes[0].envelope = 0.25f;
    for (const auto& c : cases)
    {
        focus.setRecovery (c.recoveryMs);
        for (const auto& follower : focus.envelopes)
        {
            EXPECT_FLOAT_EQ (follower.release, (float) std::exp (-1.0 / (48000.0 * c.releaseSeconds)))
                << c.recoveryMs;
            EXPECT_FLOAT_EQ (follower.attack, (float) std::exp (-1.0 / 48.0));
        }
    }
    EXPECT_EQ (focus.envelopes[0].envelope, 0.25f) << "setting the recovery leaves the envelopes";

    FocusDucker mono;
    mono.prepare (44100.0f, 0);
    EXPECT_EQ (mono.envelopes.size(), 1u) << "fewer than one channel counts as one";
}

TEST_F (PreparedFocus, AfterTheDryStopsEnvelopesFallAndTheGainReturnsByTheSmoothingFactor)
{
    focus.setStrength (100.0f);
    focus.gain = 0.0f;
    focus.envelopes[0].envelope = 0.0005f; // below the -60 dB threshold
    const float release = focus.envelopes[0].release;

    auto dry = constant (2, 0.0f, 0.0f);
    auto wet = constant (2, 1.0f, 1.0f);
    focus.process (dry, wet);

    // 1 - 0.995 in single precision is 0.0049999952, not 0.005.
    const float firstGain = 1.0f - 0.995f;
    EXPECT_EQ (firstGain, 0.0049999952f);
    EXPECT_EQ (wet.getSample (0, 0), firstGain);
    EXPECT_EQ (wet.getSample (1, 1), firstGain * 0.995f + firstGain);
    EXPECT_EQ (focus.envelopes[0].envelope, release * (release * 0.0005f));

    focus.reset();
    EXPECT_EQ (focus.gain, 1.0f);
    EXPECT_EQ (focus.envelopes[0].envelope, 0.0f);
}
