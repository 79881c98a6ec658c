// The air shelf and the warmth saturator: gain glides, the shelf's shape, the drive law and curve, slicing.
#include "dsp/AirEQ.h"
#include "dsp/AnalogWarmth.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
juce::AudioBuffer<float> noise (int numChannels, int numSamples, juce::int64 seed)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    // Seeded, so each seed gives the same values in [-0.5, 0.5) on every run.
    juce::Random random (seed);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, random.nextFloat() - 0.5f);
    return buffer;
}

double magnitudeDb (const juce::dsp::IIR::Coefficients<float>& set, double frequency, double sampleRate)
{
    return juce::Decibels::gainToDecibels (set.getMagnitudeForFrequency (frequency, sampleRate));
}

// Used below as an amount that must be rejected.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
} // namespace

// One step per block whatever its length, as many blocks as 2 ms has samples, landing exactly on 12 dB.
TEST (AirEQ, GainGlidesInEqualStepsOfOneBlockEachToTwelveDecibels)
{
    const struct
    {
        double sampleRate;
        int blockSize, blocksToLand;
    } cases[] { { 48000.0, 512, 96 }, { 44100.0, 64, 88 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, blocks of " << c.blockSize);
        AirEQ<float> air;
        air.prepare (c.sampleRate, 2);
        auto block = noise (2, c.blockSize, 1);

        // The amount is set again before every block to show that the same target does not restart
        // the glide; after block k the gain is 12 k / N, e.g. 6 dB after block 48 of 96.
        for (int k = 1; k < c.blocksToLand; ++k)
        {
            air.setAmount (100.0f);
            air.process (block);
            ASSERT_NEAR (air.currentGainDb(), 12.0f * (float) k / (float) c.blocksToLand, 1.0e-5f)
                << "block " << k;
            ASSERT_TRUE (air.isGliding()) << "block " << k;
        }
        // The last step lands exactly on 12 dB, with no rounding left over.
        air.process (block);
        EXPECT_EQ (air.currentGainDb(), 12.0f);
        EXPECT_FALSE (air.isGliding());

        // Setting the same amount once it has landed must not start a new glide.
        air.setAmount (100.0f);
        air.process (block);
        EXPECT_EQ (air.currentGainDb(), 12.0f);

        // A shelf: flat in the lows, +12 dB at the top, half way near the 10 kHz corner; same on both
        // channels.
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto& set = air.coefficients (ch);
            EXPECT_NEAR (magnitudeDb (set, 100.0, c.sampleRate), 0.0, 0.01);
            EXPECT_NEAR (magnitudeDb (set, c.sampleRate / 2 - 1, c.sampleRate), 12.0, 0.01);
            // Near the 10 kHz corner a shelf sits near half its gain in dB, so the tolerance is a
            // loose 1 dB.
            EXPECT_NEAR (magnitudeDb (set, 10000.0, c.sampleRate), 6.0, 1.0);
        }
    }
}

TEST (AirEQ, StaysFlatAtZero)
{
    AirEQ<float> air;
    air.prepare (48000.0, 2);
    auto block = noise (2, 512, 3);
    const auto input = block;

    // Ten blocks at zero: the gain never leaves 0 dB.
    for (int k = 0; k < 10; ++k)
    {
        air.setAmount (0.0f);
        air.process (block);
    }
    EXPECT_EQ (air.currentGainDb(), 0.0f);
    EXPECT_FALSE (air.isGliding());

    for (const double frequency : { 20.0, 1000.0, 10000.0, 20000.0 })
        EXPECT_NEAR (magnitudeDb (air.coefficients (0), frequency, 48000.0), 0.0, 1.0e-4) << frequency;

    // Ten passes through the flat shelf leave the signal as it was, up to rounding.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_NEAR (block.getSample (ch, i), input.getSample (ch, i), 1.0e-5f) << i;
}

// The flat shelf is skipped only where running it would change no bit of the samples or of its memories.
TEST (AirEQ, SkipsTheFlatShelfOnlyWhereRunningItWouldChangeNothing)
{
    using Biquad = TransposedBiquad<float>;
    // skipped is whether leavesUnchanged holds, and so whether process may leave the shelf out.
    const struct
    {
        const char* name;
        float sample;
        bool skipped;
    } cases[] {
        { "normal", 0.25f, true },
        { "tiny normal", -1.0e-37f, true },
        { "+0", 0.0f, true },
        { "-0, which the shelf makes +0", -0.0f, false },
        { "subnormal", 1.0e-40f, false },
        { "so large that a product overflows", 3.0e38f, false },
        { "infinite", std::numeric_limits<float>::infinity(), false },
        { "NaN", notANumber, false },
    };

    // Every case runs with denormal flushing off and then on, and must give the same skip decision
    // both ways.
    for (const bool flushDenormals : { false, true })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.name << (flushDenormals ? ", denormals flushed" : ""));
            // Sets the flush mode of this thread, so it also governs the filters below.
            juce::FloatVectorOperations::disableDenormalisedNumberSupport (flushDenormals);
            AirEQ<float> air;
            air.prepare (48000.0, 2);
            auto block = noise (2, 64, 4);
            // The odd sample goes at channel 1, sample 5; channel 0 stays plain noise.
            block.setSample (1, 5, c.sample);

            // What the shelf itself gives: the same coefficients, always run.
            std::array<Biquad, 2> shelf;
            // Both reference filters share one copy of the shelf's channel 0 coefficients.
            for (auto& filter : shelf)
                filter.coefficients = new Biquad::Coefficients (air.coefficients (0));
            EXPECT_EQ (shelf[1].leavesUnchanged (block.getReadPointer (1), 64), c.skipped);
            auto expected = block;
            // The expected output comes from always running the shelf, whatever leavesUnchanged
            // reports.
            Biquad::processChannels (shelf.data(), expected.getArrayOfWritePointers(), 2, 0, 64);

            air.setAmount (0.0f);
            // process reports whether it ran the shelf, the opposite of skipped.
            EXPECT_EQ (air.process (block), !c.skipped) << "whether it reports having run";
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_EQ (0, std::memcmp (block.getReadPointer (ch), expected.getReadPointer (ch),
                                           64 * sizeof (float)))
                    << "channel " << ch;
        }
    // Restores the default mode so later tests do not run with denormals flushed.
    juce::FloatVectorOperations::disableDenormalisedNumberSupport (false);

    // A shelf that has run at another gain holds memories and must run, flat or not.
    Biquad filter;
    // makeHighShelf takes a linear gain: 4 is about +12 dB, and 1 is flat.
    filter.coefficients = new Biquad::Coefficients (AirEQ<float>::makeHighShelf (4.0f, 48000.0f));
    auto block = noise (1, 16, 6);
    filter.process (block.getWritePointer (0), 16);
    *filter.coefficients = AirEQ<float>::makeHighShelf (1.0f, 48000.0f);
    // After a run at another gain the filter's memories are not zero, so even flat coefficients
    // change the samples.
    EXPECT_FALSE (filter.leavesUnchanged (block.getReadPointer (0), 16));
    filter.reset();
    // Once reset clears the memories, the flat shelf leaves the block unchanged.
    EXPECT_TRUE (filter.leavesUnchanged (block.getReadPointer (0), 16));
}

TEST (AirEQ, ShelfCoefficientsMatchTheCookbookAtTenKilohertz)
{
    const struct
    {
        float gainDb;
        double sampleRate;
    } cases[] { { 12.0f, 48000.0 }, { 6.0f, 44100.0 }, { 1.5f, 96000.0 } };

    for (const auto& c : cases)
    {
        // Independent double-precision cookbook high shelf, Q = 0.7071.
        const double a = std::pow (10.0, c.gainDb / 40.0);
        const double w = 2.0 * juce::MathConstants<double>::pi * 10000.0 / c.sampleRate;
        const double beta = std::sqrt (a) * std::sin (w) / 0.7071;
        const double cw = std::cos (w);
        const double a0 = (a + 1) - (a - 1) * cw + beta;
        const std::array<double, 5> expected { a * ((a + 1) + (a - 1) * cw + beta) / a0,
                                               -2 * a * ((a - 1) + (a + 1) * cw) / a0,
                                               a * ((a + 1) + (a - 1) * cw - beta) / a0,
                                               2 * ((a - 1) - (a + 1) * cw) / a0,
                                               ((a + 1) - (a - 1) * cw - beta) / a0 };

        const juce::dsp::IIR::Coefficients<float> actual (
            AirEQ<float>::makeHighShelf (decibelsToGain (c.gainDb), (float) c.sampleRate));
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR (actual.coefficients[(int) i], expected[i], 2.0e-6)
                << c.gainDb << " dB, coefficient " << i;
    }
}

TEST (AirEQ, AmountMapsToZeroToTwelveDecibelsWithinItsRange)
{
    const struct
    {
        float percent, targetDb;
    } cases[] {
        { -5.0f, 0.0f }, { 25.0f, 3.0f }, { 100.0f, 12.0f }, { 150.0f, 12.0f }, { notANumber, 0.0f }
    };

    for (const auto& c : cases)
    {
        AirEQ<float> air;
        air.prepare (48000.0, 2);
        auto sample = noise (2, 1, 4);
        for (int k = 0; k < 100; ++k) // to the end of the glide, at a block a sample
        {
            air.setAmount (c.percent);
            air.process (sample);
        }
        EXPECT_EQ (air.currentGainDb(), c.targetDb) << c.percent << " %";
    }
}

// Prepared again, the shelf forgets its earlier run, even one that ended on the gain the new glide
// passes first.
TEST (AirEQ, PreparedAgainWorksAsANewOne)
{
    AirEQ<float> used, fresh;
    used.prepare (48000.0, 2);
    used.setAmount (100.0f);
    auto before = noise (2, 64, 5);
    used.process (before);

    // Both are prepared and set the same way; the used shelf must then give bit-identical output
    // to the fresh one.
    for (auto* air : { &used, &fresh })
    {
        air->prepare (48000.0, 2);
        air->setAmount (100.0f);
    }
    auto a = noise (2, 64, 6);
    auto b = a;
    used.process (a);
    fresh.process (b);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << "channel " << ch << ", sample " << i;
}

TEST (AnalogWarmth, SwitchesOnAboveOneTenthPercentWithDriveFromTheAmount)
{
    const struct
    {
        float percent;
        bool enabled;
        float drive;
    } cases[] {
        { 0.0f, false, 1.0f },       { 0.1f, false, 1.0013825f },  { 0.11f, true, 1.0015211f },
        { 50.0f, true, 1.9952623f }, { 100.0f, true, 3.9810717f }, { 150.0f, true, 3.9810717f },
        { -3.0f, false, 1.0f },      { notANumber, false, 1.0f },
    };

    for (const auto& c : cases)
    {
        AnalogWarmth<float> warmth;
        warmth.prepare (48000.0, 512, 2);
        warmth.setAmount (c.percent);
        EXPECT_EQ (warmth.isEnabled(), c.enabled) << c.percent << " %";
        EXPECT_NEAR (warmth.driveTarget(), c.drive, 2.0e-6f) << c.percent << " %";
    }
}

TEST (AnalogWarmth, CurveIsOddBoundedAndReachesAlmostFullScaleAtFullDrive)
{
    // 12 dB is the drive at 100 %, the most the amount allows.
    const float fullDrive = decibelsToGain (12.0f);
    EXPECT_NEAR (AnalogWarmth<float>::saturate (1.0f * fullDrive), 0.99998f, 5.0e-6f);
    EXPECT_EQ (AnalogWarmth<float>::saturate (-fullDrive), -AnalogWarmth<float>::saturate (fullDrive));
    EXPECT_NEAR (AnalogWarmth<float>::saturate (1.0e-4f), 0.85e-4f + 0.15e-8f, 5.0e-11f)
        << "small signals: about 0.85 x";
    EXPECT_LE (AnalogWarmth<float>::saturate (100.0f), 1.0f);

    // Through the stage: a full-scale DC settles on the same value.
    AnalogWarmth<float> warmth;
    warmth.prepare (48000.0, 512, 2);
    warmth.setAmount (100.0f);
    juce::AudioBuffer<float> dc (2, 512);
    // Four blocks of full-scale DC let the drive glide finish and the output settle before the
    // last sample is read.
    for (int k = 0; k < 4; ++k)
    {
        dc.clear();
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (dc.getWritePointer (ch), 1.0f, 512);
        warmth.process (dc);
    }
    EXPECT_NEAR (dc.getSample (0, 511), 0.99998f, 1.0e-5f);
    // Both channels get the same DC and must come out the same.
    EXPECT_EQ (dc.getSample (1, 511), dc.getSample (0, 511));
}

TEST (AnalogWarmth, DriveGlidesOneStepPerOversampledPosition)
{
    AnalogWarmth<float> warmth;
    warmth.prepare (48000.0, 512, 2);
    EXPECT_EQ (warmth.currentDrive(), 0.0f)
        << "after the first prepare the glide to 0 dB starts from silence";
    EXPECT_EQ (warmth.driveTarget(), 1.0f);
    EXPECT_FALSE (warmth.isEnabled());

    warmth.setAmount (50.0f);
    auto block = noise (2, 47, 4);
    // At the doubled rate 47 input samples are 94 of the 96 glide steps, which leaves 2.
    warmth.process (block);
    EXPECT_EQ (warmth.glideStepsLeft(), 2) << "96 steps at the doubled rate: 48 input samples, 1 ms";

    auto last = noise (2, 1, 5);
    // One more input sample takes the last two steps and lands exactly on 6 dB.
    warmth.process (last);
    EXPECT_FALSE (warmth.isGliding());
    EXPECT_EQ (warmth.currentDrive(), decibelsToGain (6.0f));
}

TEST (AnalogWarmth, BlocksLongerThanPreparedGoThroughInSlicesWithTheSameResult)
{
    // Prepared for 512, the sliced stage takes 1500 samples as 512 + 512 + 476 and 1025 as 512 +
    // 512 + 1; a block of exactly 512 is the case that needs no slicing.
    for (const int length : { 1500, 1025, 512 })
    {
        AnalogWarmth<float> sliced, whole;
        sliced.prepare (48000.0, 512, 2);
        // The whole stage is prepared for the full length, so it runs each block in one pass.
        whole.prepare (48000.0, length, 2);
        sliced.setAmount (60.0f);
        whole.setAmount (60.0f);

        auto a = noise (2, length, 6);
        auto b = a;
        sliced.process (a);
        whole.process (b);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << length << " samples, at " << i;
    }
}
