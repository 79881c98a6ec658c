// The cut filters: exact coefficients, the 2 ms cutoff glide, the Nyquist guard and the cross-thread
// hand-over.
#include "dsp/CutEQ.h"
#include "presets/HallPresets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace
{
using LowPass = CutEQ<float, false>;
using HighPass = CutEQ<float, true>;

void fillWithNoise (juce::AudioBuffer<float>& buffer, juce::int64 seed)
{
    juce::Random random (seed);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
}

// Runs the same noise through both filters: the samples must match bit for bit.
template <typename Cut>
void expectSameOutput (Cut& actual, Cut& expected, int numSamples)
{
    juce::AudioBuffer<float> a (2, numSamples);
    fillWithNoise (a, 11);
    juce::AudioBuffer<float> b (a);
    actual.processBlock (a);
    expected.processBlock (b);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << "channel " << ch << ", sample " << i;
}

// Stored as JUCE keeps them: b0, b1, b2, a1, a2 (a0 divided out).
std::array<float, 5> storedCoefficients (const juce::dsp::IIR::Coefficients<float>& set)
{
    const auto* raw = set.getRawCoefficients();
    return { raw[0], raw[1], raw[2], raw[3], raw[4] };
}

std::array<float, 5> stored (const std::array<float, 6>& set)
{
    return { set[0], set[1], set[2], set[4], set[5] };
}

template <typename Cut>
void glideToTheEnd (Cut& cut)
{
    juce::AudioBuffer<float> buffer (2, 64);
    do
    {
        fillWithNoise (buffer, 1);
        cut.processBlock (buffer);
    } while (cut.isGliding());
}

// Independent double-precision reference with the damping constant 1 / 0.7071.
std::array<double, 5> referenceCoefficients (bool highPass, double cutoffHz, double sampleRate)
{
    const double damping = 1.0 / 0.7071;
    const double k = std::tan (juce::MathConstants<double>::pi * cutoffHz / sampleRate);
    if (highPass)
    {
        const double n = 1.0 / (1.0 + damping * k + k * k);
        return { n, -2.0 * n, n, 2.0 * (k * k - 1.0) * n, (1.0 - damping * k + k * k) * n };
    }
    const double c = 1.0 / k;
    const double n = 1.0 / (1.0 + damping * c + c * c);
    return { n, 2.0 * n, n, 2.0 * (1.0 - c * c) * n, (1.0 - damping * c + c * c) * n };
}

template <typename Cut>
std::array<float, 5> landedCoefficients (double cutoffHz, double sampleRate, bool& shared)
{
    Cut cut;
    cut.prepare (sampleRate, 2, 512);
    cut.setCutoffTarget ((float) cutoffHz);
    glideToTheEnd (cut);
    shared = &cut.coefficients (0) == &cut.coefficients (1);
    return storedCoefficients (cut.coefficients (0));
}

// A biquad 1 + a1 z^-1 + a2 z^-2 has both poles inside the unit circle exactly when these hold.
bool isStable (const std::array<float, 5>& c)
{
    return std::abs (c[4]) < 1.0f && std::abs (c[3]) < 1.0f + c[4];
}
} // namespace

TEST (CutEQ, CoefficientsFollowTheButterworthTypeFormulasInSinglePrecision)
{
    const struct
    {
        bool highPass;
        double cutoffHz, sampleRate;
    } cases[] {
        { false, 12000, 48000 }, // K = 1: the damping constant weighs most here
        { true, 12000, 48000 },  { false, 6000, 48000 }, { true, 20000, 96000 },
        { false, 1000, 44100 },  { true, 100, 44100 },   { true, 20, 48000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << (c.highPass ? "high-pass " : "low-pass ") << c.cutoffHz
                                         << " Hz at " << c.sampleRate << " Hz");
        bool shared = false;
        const auto actual = c.highPass ? landedCoefficients<HighPass> (c.cutoffHz, c.sampleRate, shared)
                                       : landedCoefficients<LowPass> (c.cutoffHz, c.sampleRate, shared);
        const auto expected = referenceCoefficients (c.highPass, c.cutoffHz, c.sampleRate);

        // sqrt(2) in place of 1 / 0.7071 moves these by 3e-6 or more at K = 1; rounding stays below 3e-7.
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR (actual[i], expected[i], 1.0e-6) << "coefficient " << i;

        EXPECT_TRUE (shared) << "both channels use one coefficient set";

        // Shape: unity in the pass band, nothing in the stop band, 0.7071 at the cutoff itself.
        const juce::dsp::IIR::Coefficients<float> set (actual[0], actual[1], actual[2], 1.0f, actual[3],
                                                       actual[4]);
        EXPECT_NEAR (set.getMagnitudeForFrequency (0.0, c.sampleRate), c.highPass ? 0.0 : 1.0, 1.0e-5);
        EXPECT_NEAR (set.getMagnitudeForFrequency (c.sampleRate / 2, c.sampleRate), c.highPass ? 1.0 : 0.0,
                     1.0e-5);
        EXPECT_NEAR (set.getMagnitudeForFrequency (c.cutoffHz, c.sampleRate), 0.7071, 2.0e-5);
    }
}

TEST (CutEQ, CutoffIsLimitedToTheAudioBandAndJumpsBeforePreparation)
{
    const struct
    {
        float requestedHz, expectedHz;
    } cases[] { { 5.0f, 20.0f },        { -100.0f, 20.0f },
                { 20.0f, 20.0f },       { 8000.0f, 8000.0f },
                { 50000.0f, 20000.0f }, { std::numeric_limits<float>::infinity(), 20000.0f } };

    for (const auto& c : cases)
    {
        HighPass cut; // not prepared: no glide length yet
        cut.setCutoffTarget (c.requestedHz);
        EXPECT_EQ (cut.currentCutoff(), c.expectedHz) << c.requestedHz;
        EXPECT_FALSE (cut.isGliding());
    }

    HighPass cut;
    cut.setCutoffTarget (500.0f);
    cut.setCutoffTarget (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (cut.targetCutoff(), 500.0f) << "a NaN is ignored";
}

class CutEQGlide : public testing::Test
{
protected:
    void SetUp() override
    {
        cut.prepare (48000.0, 2, 512);
        fillWithNoise (signal, 7);
        signal.copyFrom (1, 0, signal, 0, 0, signal.getNumSamples()); // same signal on both channels
    }

    // Runs the next samples one position at a time, so the glide can be watched per position.
    void run (int numSamples)
    {
        for (int n = 0; n < numSamples; ++n, ++position)
        {
            juce::AudioBuffer<float> one (2, 1);
            one.setSample (0, 0, signal.getSample (0, position));
            one.setSample (1, 0, signal.getSample (1, position));
            cut.processBlock (one);
            output.setSample (0, position, one.getSample (0, 0));
            output.setSample (1, position, one.getSample (1, 0));
            cutoffs.push_back (cut.currentCutoff());
        }
    }

    LowPass cut;
    juce::AudioBuffer<float> signal { 2, 512 };
    juce::AudioBuffer<float> output { 2, 512 };
    std::vector<float> cutoffs;
    int position = 0;
};

TEST_F (CutEQGlide, TakesNinetySixPositionsSharedByBothChannelsAndLandsExactly)
{
    EXPECT_EQ (cut.currentCutoff(), 20000.0f) << "prepare starts from 20 kHz";

    cut.setCutoffTarget (5000.0f);
    EXPECT_EQ (cut.glideStepsLeft(), 96);
    run (95);
    EXPECT_NE (cut.currentCutoff(), 5000.0f);
    EXPECT_EQ (cut.glideStepsLeft(), 1);

    run (1);
    EXPECT_EQ (cut.currentCutoff(), 5000.0f);
    EXPECT_EQ (storedCoefficients (cut.coefficients (1)),
               stored (LowPass::makeCoefficients (5000.0f, 48000.0f)));

    run (100);
    EXPECT_EQ (cut.currentCutoff(), 5000.0f);

    // A new cutoff at each of the 96 positions, falling steadily, then rest.
    for (size_t i = 1; i < 96; ++i)
        ASSERT_LT (cutoffs[i], cutoffs[i - 1]) << "position " << i;

    for (int i = 0; i < position; ++i)
        ASSERT_EQ (output.getSample (0, i), output.getSample (1, i)) << "channels differ at " << i;
}

TEST_F (CutEQGlide, SameTargetAgainDoesNotRestart)
{
    cut.setCutoffTarget (5000.0f);
    run (40);

    cut.setCutoffTarget (5000.0f);
    cut.setCutoffTarget (std::nextafter (5000.0f, 0.0f)); // equal within rounding
    EXPECT_EQ (cut.glideStepsLeft(), 56);

    cut.requestCutoff (5000.0f);
    run (1);
    EXPECT_EQ (cut.glideStepsLeft(), 55);
}

TEST_F (CutEQGlide, NewTargetMidGlideRestartsFromTheValueReached)
{
    cut.setCutoffTarget (5000.0f);
    run (40);
    const float reached = cut.currentCutoff();

    cut.setCutoffTarget (1000.0f);
    EXPECT_EQ (cut.glideStepsLeft(), 96);
    run (1);
    EXPECT_EQ (cut.currentCutoff(), reached + (1000.0f - reached) / 96.0f);

    run (95);
    EXPECT_EQ (cut.currentCutoff(), 1000.0f);
    EXPECT_FALSE (cut.isGliding());
}

TEST_F (CutEQGlide, EmptyBlocksLeaveTheGlideAlone)
{
    cut.setCutoffTarget (5000.0f);
    run (10);
    const auto stepsLeft = cut.glideStepsLeft();

    juce::AudioBuffer<float> noSamples (2, 0), noChannels (0, 64);
    cut.processBlock (noSamples);
    cut.processBlock (noChannels);

    EXPECT_EQ (cut.glideStepsLeft(), stepsLeft);
    EXPECT_EQ (cut.currentCutoff(), cutoffs.back());
}

TEST (CutEQ, CutoffIsHeldBelowNyquistAtLowSampleRates)
{
    for (const double sampleRate : { 8000.0, 22050.0, 32000.0, 40000.0 })
    {
        SCOPED_TRACE (testing::Message() << sampleRate << " Hz");
        const auto limitedHz = 0.49f * (float) sampleRate;

        LowPass lowPass;
        HighPass highPass;
        lowPass.prepare (sampleRate, 2, 512);
        highPass.prepare (sampleRate, 2, 512);

        // After prepare both sit at 20 kHz, which is above Nyquist here.
        EXPECT_EQ (storedCoefficients (lowPass.coefficients (0)),
                   stored (LowPass::makeCoefficients (limitedHz, (float) sampleRate)));
        EXPECT_EQ (storedCoefficients (highPass.coefficients (0)),
                   stored (HighPass::makeCoefficients (limitedHz, (float) sampleRate)));
        EXPECT_TRUE (isStable (storedCoefficients (lowPass.coefficients (0))));
        EXPECT_TRUE (isStable (storedCoefficients (highPass.coefficients (0))));

        // Gliding down from there and back up stays bounded.
        juce::AudioBuffer<float> buffer (2, (int) sampleRate);
        fillWithNoise (buffer, 3);
        lowPass.setCutoffTarget (1000.0f);
        highPass.setCutoffTarget (1000.0f);
        lowPass.processBlock (buffer);
        highPass.processBlock (buffer);
        lowPass.setCutoffTarget (20000.0f);
        highPass.setCutoffTarget (20000.0f);
        lowPass.processBlock (buffer);
        highPass.processBlock (buffer);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_LT (std::abs (buffer.getSample (ch, i)), 4.0f) << "sample " << i;
    }

    // From 40.82 kHz on, 20 kHz is below the limit and the coefficients are the plain formula's.
    for (const double sampleRate : { 44100.0, 48000.0 })
    {
        LowPass lowPass;
        lowPass.prepare (sampleRate, 2, 512);
        EXPECT_EQ (storedCoefficients (lowPass.coefficients (0)),
                   stored (LowPass::makeCoefficients (20000.0f, (float) sampleRate)))
            << sampleRate;
    }
}

// Prepared again, a filter forgets its earlier run, even one that ended on the cutoff the new glide
// passes first.
TEST (CutEQ, PreparedAgainWorksAsANewOne)
{
    const struct
    {
        const char* name;
        double sampleRate;
        int samplesBefore;
    } cases[] {
        { "one sample into a glide", 48000.0, 1 },
        { "glide of a single step", 500.0, 64 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LowPass used, fresh;
        used.prepare (c.sampleRate, 2, 64);
        used.setCutoffTarget (100.0f);
        juce::AudioBuffer<float> before (2, c.samplesBefore);
        fillWithNoise (before, 17);
        used.processBlock (before);

        for (auto* cut : { &used, &fresh })
        {
            cut->prepare (c.sampleRate, 2, 64);
            cut->setCutoffTarget (100.0f);
        }
        expectSameOutput (used, fresh, 64);
    }
}

TEST (CutEQHandOver, RequestTakesEffectAtTheNextBlockAndTheNewestWins)
{
    LowPass cut;
    cut.prepare (48000.0, 2, 512);

    cut.requestCutoff (3000.0f);
    cut.requestCutoff (7000.0f);
    EXPECT_EQ (cut.targetCutoff(), 20000.0f) << "nothing moves until the audio thread runs";

    juce::AudioBuffer<float> block (2, 16);
    fillWithNoise (block, 5);
    cut.processBlock (block);
    EXPECT_EQ (cut.targetCutoff(), 7000.0f);
    EXPECT_EQ (cut.glideStepsLeft(), 96 - 16);

    cut.processBlock (block); // a request is applied once
    EXPECT_EQ (cut.glideStepsLeft(), 96 - 32);
}

TEST (CutEQHandOver, RequestBeforeTheFirstPrepareEndsAsIfSetDirectly)
{
    // Set directly, the cutoff jumps before preparation; prepare then restarts from 20 kHz and the
    // processor hands the setting over again. A request must end in exactly that state.
    HighPass direct, requested;
    direct.setCutoffTarget (500.0f);
    direct.prepare (48000.0, 2, 512);
    direct.setCutoffTarget (500.0f);

    requested.requestCutoff (500.0f);
    requested.prepare (48000.0, 2, 512);
    EXPECT_EQ (requested.currentCutoff(), 20000.0f);
    EXPECT_EQ (requested.targetCutoff(), 500.0f);
    EXPECT_EQ (requested.glideStepsLeft(), 96);

    expectSameOutput (requested, direct, 256);
}

TEST (CutEQHandOver, RequestsFromOtherThreadsWhileProcessingArriveWhole)
{
    // Atomics only, so this is race-free by construction; a thread-sanitizer build checks it too. Two
    // requesting threads contend for the compare-exchange.
    LowPass cut;
    cut.prepare (48000.0, 2, 64);
    constexpr int numRequests = 2000;
    constexpr float firstBaseHz = 100.0f, secondBaseHz = 10000.0f;
    std::atomic<int> running { 2 };

    const auto requestAll = [&] (float baseHz)
    {
        for (int n = 1; n <= numRequests; ++n)
        {
            cut.requestCutoff (baseHz + (float) n);
            if (n % 50 == 0)
                std::this_thread::yield();
        }
        running.fetch_sub (1);
    };
    std::thread first (requestAll, firstBaseHz), second (requestAll, secondBaseHz);

    const auto isRequested = [] (float hz, float baseHz)
    { return hz > baseHz && hz <= baseHz + numRequests && hz == std::floor (hz); };

    juce::AudioBuffer<float> block (2, 64);
    while (running.load() > 0)
    {
        fillWithNoise (block, 2);
        cut.processBlock (block);
        const auto target = cut.targetCutoff();
        ASSERT_TRUE (target == 20000.0f || isRequested (target, firstBaseHz) ||
                     isRequested (target, secondBaseHz))
            << target;
    }
    first.join();
    second.join();

    cut.processBlock (block);
    EXPECT_TRUE (cut.targetCutoff() == firstBaseHz + numRequests ||
                 cut.targetCutoff() == secondBaseHz + numRequests)
        << "one thread's last request is the last of all: " << cut.targetCutoff();
}

namespace
{
// Two filters settled on startHz: one is handed the requests, the other given them one after the other
// with setCutoffTarget on the audio thread. After a block both must be in the same state and have
// produced the same samples.
void expectHandOverEndsAsIfAppliedInOrder (float startHz, const std::vector<float>& requests)
{
    HighPass requested, direct;
    for (auto* cut : { &requested, &direct })
    {
        cut->prepare (48000.0, 2, 256);
        cut->setCutoffTarget (startHz);
        glideToTheEnd (*cut);
    }

    for (const float hz : requests)
    {
        requested.requestCutoff (hz);
        direct.setCutoffTarget (hz);
    }

    expectSameOutput (requested, direct, 256);
    EXPECT_EQ (requested.targetCutoff(), direct.targetCutoff());
    EXPECT_EQ (requested.currentCutoff(), direct.currentCutoff());
    EXPECT_EQ (requested.glideStepsLeft(), direct.glideStepsLeft());
}
} // namespace

// A recall sends the input high cut twice: the parameter's stored value (after the parameter's range
// round trip, 16000.001 for 16000) through the listener, then the record's own value.
TEST (CutEQHandOver, HallRecallsTwoHighCutsEndAsIfAppliedInOrder)
{
    const juce::NormalisableRange<float> inHiCutRange (1000.0f, 20000.0f); // as the parameter stores it
    int recalls = 0;

    for (size_t index = 0; index < sorv::HallPresets.size(); ++index)
    {
        const juce::String name (sorv::hallPresetNameTable[index]);
        if (!name.contains ("Bright Hall"))
            continue;

        SCOPED_TRACE (name);
        ++recalls;
        const float recordHz = sorv::HallPresets[index].values[sorv::PresetSlot::inHiCut];
        const float storedHz = inHiCutRange.convertFrom0to1 (inHiCutRange.convertTo0to1 (recordHz));
        ASSERT_NE (storedHz, recordHz) << "the round trip no longer rounds: nothing to check";
        ASSERT_TRUE (LinearSmoothedValue::isApproximatelyEqual (storedHz, recordHz));

        expectHandOverEndsAsIfAppliedInOrder (20000.0f, { storedHz, recordHz });
    }
    EXPECT_EQ (recalls, 3);
}

TEST (CutEQHandOver, RequestsBetweenTwoBlocksEndAsIfAppliedInOrder)
{
    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
    const float justAbove16k = std::nextafter (16000.0f, 20000.0f);
    const float twoStepsAbove16k = std::nextafter (justAbove16k, 20000.0f); // beyond rounding of 16000

    const struct
    {
        const char* name;
        float startHz;
        std::vector<float> requests;
    } cases[] {
        { "different values: the newest wins", 20000.0f, { 3000.0f, 7000.0f } },
        { "back to an earlier value", 20000.0f, { 7000.0f, 3000.0f, 7000.0f } },
        { "NaN after a request", 20000.0f, { 3000.0f, notANumber } },
        { "NaN alone", 20000.0f, { notANumber } },
        { "compared with the pending request, not the dropped one",
          8000.0f,
          { 16000.0f, justAbove16k, twoStepsAbove16k } },
        { "compared after limiting, at the top", 1000.0f, { 30000.0f, std::nextafter (20000.0f, 0.0f) } },
        { "compared after limiting, at the bottom", 1000.0f, { 5.0f, std::nextafter (20.0f, 100.0f) } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        expectHandOverEndsAsIfAppliedInOrder (c.startHz, c.requests);
    }
}

namespace
{
// An input low cut then an input high cut, settled on their cutoffs, as the processor runs them.
struct CutsInSeries
{
    CutsInSeries (float lowCutHz, float highCutHz)
    {
        lowCut.prepare (48000.0, 2, 512);
        highCut.prepare (48000.0, 2, 512);
        lowCut.setCutoffTarget (lowCutHz);
        highCut.setCutoffTarget (highCutHz);
        glideToTheEnd (lowCut);
        glideToTheEnd (highCut);
    }

    // What the stages give one by one: the scaled input through the low cut, then through the high cut.
    // Leaves the low cut's output in `between`.
    void runOneByOne (const juce::AudioBuffer<float>& input, float gain, juce::AudioBuffer<float>& between,
                      juce::AudioBuffer<float>& output)
    {
        between.makeCopyOf (input);
        between.applyGain (gain);
        lowCut.processBlock (between);
        output.makeCopyOf (between);
        highCut.processBlock (output);
    }

    HighPass lowCut;
    LowPass highCut;
};

float peakOf (const juce::AudioBuffer<float>& buffer)
{
    return std::max (buffer.getMagnitude (0, 0, buffer.getNumSamples()),
                     buffer.getMagnitude (1, 0, buffer.getNumSamples()));
}
} // namespace

// The SSE2 lanes and the plain loop both give what the two stages give one by one, bit for bit, block after
// block, in place or not, and report which filter's output left the limit.
TEST (CutEQInSeries, OnePassGivesWhatTheStagesGiveOneByOne)
{
    const struct
    {
        const char* name;
        float lowCutHz, highCutHz, gain;
        std::vector<int> blockLengths;
    } cases[] {
        { "at the defaults", 20.0f, 20000.0f, 1.0f, { 512, 512, 100 } },
        { "scaled, short blocks", 300.0f, 6000.0f, 0.3548134f, { 1, 2, 3, 7, 64, 1, 33 } },
        { "close cutoffs", 2000.0f, 2500.0f, 4.0f, { 256, 5 } },
    };

    for (const auto& c : cases)
        for (const bool useLanes : { true, false })
            for (const bool inPlace : { true, false })
            {
                SCOPED_TRACE (std::string (c.name) + (useLanes ? ", lanes" : ", plain") +
                              (inPlace ? ", in place" : ", into another buffer"));
                CutsInSeries onePass (c.lowCutHz, c.highCutHz), oneByOne (c.lowCutHz, c.highCutHz);
                juce::int64 seed = 5;
                for (const int length : c.blockLengths)
                {
                    juce::AudioBuffer<float> input (2, length), between (2, length), expected (2, length),
                        actual (2, length);
                    fillWithNoise (input, seed++);
                    oneByOne.runOneByOne (input, c.gain, between, expected);

                    auto& target = inPlace ? input : actual;
                    const auto check = filterInSeries (onePass.lowCut, onePass.highCut, input, c.gain, target,
                                                       1.0e8f, useLanes);
                    ASSERT_TRUE (check.has_value());
                    EXPECT_TRUE (check->firstWithin && check->secondWithin);
                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < length; ++i)
                            ASSERT_EQ (target.getSample (ch, i), expected.getSample (ch, i))
                                << "block of " << length << ", channel " << ch << ", sample " << i;
                }
            }
}

TEST (CutEQInSeries, ReportsTheFilterWhoseOutputLeftTheLimitAndKeepsTheSecondAsItWasWhenTheFirstDid)
{
    using Biquad = TransposedBiquad<float>;
    using Set = Biquad::Coefficients;
    // The first filter passes the noise as it is, the second low-passes it and lifts it fourfold, so that
    // a limit can lie between their peaks.
    auto lifted = LowPass::makeCoefficients (3000.0f, 48000.0f);
    for (int k : { 0, 1, 2 })
        lifted[(size_t) k] *= 4.0f;
    const Set::Ptr pass = new Set (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f),
                   lift = new Set (lifted[0], lifted[1], lifted[2], lifted[3], lifted[4], lifted[5]);
    const auto makeFilters = [&] (Set::Ptr set)
    {
        std::array<Biquad, 2> filters;
        for (auto& filter : filters)
            filter.coefficients = set;
        return filters;
    };

    // Lifting filters with memories that matter: they have run before.
    const auto warmedLift = [&]
    {
        auto filters = makeFilters (lift);
        juce::AudioBuffer<float> warmUp (2, 16);
        fillWithNoise (warmUp, 8);
        Biquad::processChannels (filters.data(), warmUp.getArrayOfWritePointers(), 2, 0, 16);
        return filters;
    };

    juce::AudioBuffer<float> input (2, 128);
    fillWithNoise (input, 3);
    juce::AudioBuffer<float> liftedInput (input);
    auto reference = warmedLift();
    Biquad::processChannels (reference.data(), liftedInput.getArrayOfWritePointers(), 2, 0, 128);
    const float inputPeak = peakOf (input), liftedPeak = peakOf (liftedInput);
    ASSERT_GT (liftedPeak, inputPeak);

    for (const bool useLanes : { true, false })
        for (const float limit : { liftedPeak, (inputPeak + liftedPeak) * 0.5f, inputPeak * 0.5f })
        {
            SCOPED_TRACE (std::string (useLanes ? "lanes" : "plain") + ", limit " + std::to_string (limit));
            auto first = makeFilters (pass), second = warmedLift(), untouched = warmedLift();

            juce::AudioBuffer<float> output (2, 128);
            const auto check =
                Biquad::processStereoCascade (first.data(), second.data(), input.getArrayOfReadPointers(),
                                              output.getArrayOfWritePointers(), 128, 1.0f, limit, useLanes);
            EXPECT_EQ (check.firstWithin, inputPeak <= limit);
            EXPECT_EQ (check.secondWithin, liftedPeak <= limit);
            if (check.firstWithin)
                continue;

            // The second filters go on exactly like ones that never ran on this block.
            juce::AudioBuffer<float> a (2, 32), b (2, 32);
            fillWithNoise (a, 9);
            b.makeCopyOf (a);
            Biquad::processChannels (second.data(), a.getArrayOfWritePointers(), 2, 0, 32);
            Biquad::processChannels (untouched.data(), b.getArrayOfWritePointers(), 2, 0, 32);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 32; ++i)
                    ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i));
        }
}

TEST (CutEQInSeries, LeavesGlidesAndOtherChannelCountsToTheStagesOneByOne)
{
    CutsInSeries gliding (20.0f, 20000.0f), stereo (20.0f, 20000.0f);
    gliding.highCut.requestCutoff (5000.0f);
    juce::AudioBuffer<float> input (2, 64), output (2, 64);
    fillWithNoise (input, 4);
    output.clear();

    EXPECT_FALSE (filterInSeries (gliding.lowCut, gliding.highCut, input, 1.0f, output, 1.0e8f).has_value());
    EXPECT_EQ (gliding.highCut.glideStepsLeft(), 96) << "the request is taken, the glide not started";
    EXPECT_EQ (output.getMagnitude (0, 64), 0.0f);

    juce::AudioBuffer<float> mono (1, 64);
    EXPECT_FALSE (filterInSeries (stereo.lowCut, stereo.highCut, mono, 1.0f, mono, 1.0e8f).has_value());
}
