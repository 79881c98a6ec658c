// The glide and the decibel conversion every engine stage builds on.
#include "dsp/GainConversion.h"
#include "dsp/LinearSmoothedValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// The table covers both sides of the floor: -99.9 dB still goes through single-precision pow with
// exponent dB * 0.05, while -100 dB and anything lower give exactly zero. EXPECT_EQ checks for
// exact float equality, so each expected value must be computed in single precision.
TEST (DecibelsToGain, MatchesSinglePrecisionPowerOfTenAboveTheFloor)
{
    struct Case
    {
        float gainDb;
        float expected;
    };
    const Case cases[] {
        { -9.0f, 0.354813367f }, // the wet trim
        { 0.0f, 1.0f },
        { 12.0f, std::pow (10.0f, 12.0f * 0.05f) },
        { -99.9f, std::pow (10.0f, -99.9f * 0.05f) },
        { -100.0f, 0.0f }, // the floor itself is silence
        { -140.0f, 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_EQ (decibelsToGain (c.gainDb), c.expected) << c.gainDb << " dB";
}

// Each case starts with a target of 3 and a leftover countdown of 5, which shows that reset snaps
// current to target and ends any glide. The step count is two milliseconds of samples, truncated:
// 48000 × 0.002 gives 96, 44100 gives 88.2 and so 88, and 499 gives 0.998 and so 0.
TEST (LinearSmoothedValue, ResetGivesTwoMillisecondsOfStepsAndSettles)
{
    const struct
    {
        double sampleRate;
        int steps;
    } cases[] { { 44100.0, 88 }, { 48000.0, 96 }, { 96000.0, 192 }, { 499.0, 0 } };

    for (const auto& c : cases)
    {
        LinearSmoothedValue value;
        value.target = 3.0f;
        value.countdown = 5;
        value.reset (c.sampleRate);
        EXPECT_EQ (value.stepsToTarget, c.steps) << c.sampleRate;
        EXPECT_EQ (value.current, 3.0f);
        EXPECT_EQ (value.countdown, 0);
    }
}

TEST (LinearSmoothedValue, GlidesInEqualStepsAndLandsExactly)
{
    LinearSmoothedValue value;
    value.reset (48000.0);
    value.setCurrentAndTarget (20000.0f);
    value.setTarget (5000.0f);

    // Going from 20000 to 5000 in 96 steps moves -156.25 per step. That step is added 95 times,
    // and the 96th call must return the target itself rather than an accumulated sum. Further
    // calls then stay on the target.
    const float step = (5000.0f - 20000.0f) / 96.0f;
    float expected = 20000.0f;
    for (int i = 1; i < 96; ++i)
    {
        expected += step;
        ASSERT_EQ (value.next(), expected) << "step " << i;
    }
    EXPECT_EQ (value.next(), 5000.0f);
    EXPECT_EQ (value.next(), 5000.0f);
    EXPECT_FALSE (value.isGliding());
}

TEST (LinearSmoothedValue, WithoutAGlideLengthTakesTheTargetAtOnce)
{
    LinearSmoothedValue value; // never reset: no glide length
    // With zero steps, setTarget puts current straight onto the target and starts no countdown.
    value.setTarget (440.0f);
    EXPECT_EQ (value.current, 440.0f);
    EXPECT_EQ (value.countdown, 0);
    EXPECT_EQ (value.next(), 440.0f);
}

TEST (LinearSmoothedValue, TargetsEqualUpToRoundingDoNotRestartTheGlide)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float target, candidate;
        bool restarts;
    } cases[] {
        { 5000.0f, 5000.0f, false },
        { 5000.0f, std::nextafter (5000.0f, 6000.0f), false }, // one ulp: within epsilon
        { 5000.0f, 5000.0f + 5000.0f * 4.0e-7f, true },        // a few ulps: a real change
        { 0.0f, std::numeric_limits<float>::denorm_min(), false },
        { 0.0f, 2.0f * std::numeric_limits<float>::min(), true },
        { inf, inf, false },
        { 5000.0f, inf, true },
        { nan, nan, true }, // not finite: exact comparison, and NaN equals nothing
    };

    // A restart shows up as the countdown reaching the full 96 steps. One ulp above 5000 counts as
    // equal, while a relative change of 4e-7 does not. Near zero, denorm_min counts as equal to 0
    // but twice the smallest normal float does not. Infinities are compared exactly.
    for (const auto& c : cases)
    {
        LinearSmoothedValue value;
        value.reset (48000.0);
        value.setCurrentAndTarget (1.0f);
        // The target is written directly, bypassing setTarget, so no glide starts.
        // setCurrentAndTarget has already left the countdown at 0, so a countdown of 96 can only
        // come from the setTarget call below.
        value.target = c.target;
        value.setTarget (c.candidate);
        EXPECT_EQ (value.countdown == 96, c.restarts) << c.target << " -> " << c.candidate;
    }
}
