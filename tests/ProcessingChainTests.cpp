// The processor's chain end to end: gain and mix laws, channel handling, block sizes, real-time
// safety under automation, and what happens when preparation runs out of memory.
#include "AllocationCounter.h"
#include "BlockRendering.h"
#include "ParameterHelpers.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
struct PreparedProcessor
{
    SorvaneAudioProcessor processor;
    juce::MidiBuffer midi;

    explicit PreparedProcessor (int blockSize = 512, bool monoInput = false)
    {
        if (monoInput)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (juce::AudioChannelSet::mono());
            layout.outputBuses.add (juce::AudioChannelSet::stereo());
            processor.setBusesLayout (layout);
        }
        processor.prepareToPlay (48000.0, blockSize);
    }

    void process (juce::AudioBuffer<float>& buffer) { processor.processBlock (buffer, midi); }

    // Runs `input` through in blocks of `blockSize` and returns the output.
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, int blockSize = 512)
    {
        return renderInBlocks (processor, input, blockSize);
    }
};

} // namespace

TEST (ProcessingChain, MixZeroGivesTheGainedInputWhileTheReverbRunsOn)
{
    PreparedProcessor p;
    setPlain (p.processor, "mix", 0.0f);
    setPlain (p.processor, "inputGain", -6.0f);
    setPlain (p.processor, "outputGain", 3.0f);
    const float gIn = plain (p.processor, "inputGain"), gOut = plain (p.processor, "outputGain");

    const auto input = testsignals::noise (9, 2, 4096, 4096);
    const auto output = p.render (input);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i) *
                                                     juce::Decibels::decibelsToGain (gIn) *
                                                     juce::Decibels::decibelsToGain (gOut));

    // The wet path kept running: turning the mix up on silence reveals the tail of that noise.
    setPlain (p.processor, "mix", 100.0f);
    juce::AudioBuffer<float> silence (2, 512);
    silence.clear();
    p.process (silence);
    EXPECT_GT (silence.getRMSLevel (0, 0, 512), 1.0e-3f);
}

TEST (ProcessingChain, MixCrossfadesDryAndWetThenAppliesTheOutputGain)
{
    const auto input = testsignals::noise (21, 2, 4096, 2048);

    PreparedProcessor wetOnly, half;
    setPlain (wetOnly.processor, "mix", 100.0f);
    setPlain (half.processor, "mix", 50.0f);
    setPlain (half.processor, "outputGain", -3.0f);
    const auto wet = wetOnly.render (input);
    const auto mixed = half.render (input);

    // The wet path does not depend on the mix, so the full-wet render is the wet signal itself.
    const float g = juce::Decibels::decibelsToGain (plain (half.processor, "outputGain"));
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (mixed.getSample (ch, i),
                       (input.getSample (ch, i) * (1.0f - 0.5f) + wet.getSample (ch, i) * 0.5f) * g)
                << "channel " << ch << " sample " << i;
}

TEST (ProcessingChain, MonoInputLeavesTheSecondDryChannelSilent)
{
    PreparedProcessor p (512, true);
    setPlain (p.processor, "mix", 0.0f);
    auto buffer = testsignals::noise (4, 2, 512, 512); // channel 1 holds what a host may leave there
    p.process (buffer);
    EXPECT_EQ (buffer.getMagnitude (1, 0, 512), 0.0f);
    EXPECT_GT (buffer.getMagnitude (0, 0, 512), 0.0f);

    // The reverb still answers on both channels from what arrives on channel 0.
    setPlain (p.processor, "mix", 100.0f);
    auto next = testsignals::noise (5, 2, 512, 512);
    p.process (next);
    EXPECT_GT (next.getMagnitude (1, 0, 512), 0.0f);
}

TEST (ProcessingChain, EmptyBlockChangesNothing)
{
    PreparedProcessor p;
    const auto version = p.processor.getLastPushedParams().version;
    setPlain (p.processor, "decay", 7.0f);

    juce::AudioBuffer<float> empty (2, 0);
    p.process (empty);
    EXPECT_EQ (p.processor.getLastPushedParams().version, version) << "no publication on an empty block";

    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    p.process (block);
    EXPECT_NE (p.processor.getLastPushedParams().version, version);
}

// A block longer than prepared runs in slices of the prepared size: it sounds as those blocks would,
// and allocates nothing.
TEST (ProcessingChain, BlocksLongerThanPreparedSoundAsPreparedBlocksWithoutAllocating)
{
    PreparedProcessor sliced (512), inPreparedBlocks (512);
    for (auto* p : { &sliced, &inPreparedBlocks })
    {
        setPlain (p->processor, "colorWarmth", 100.0f);
        setPlain (p->processor, "colorAir", 100.0f);
        setPlain (p->processor, "focusStrength", 100.0f);
    }

    const auto input = testsignals::noise (6, 2, 4 * 512 + 37, 4 * 512 + 37);
    auto buffer = input;
    long long allocations = 0;
    {
        ScopedAllocationCounter counter;
        sliced.process (buffer);
        allocations = counter.getCount();
    }
    if (ScopedAllocationCounter::isSupported())
    {
        EXPECT_EQ (allocations, 0);
    }
    EXPECT_TRUE (testsignals::compare (buffer, inPreparedBlocks.render (input, 512)).identical);
}

TEST (ProcessingChain, DoesNotAllocateUnderAutomationOfEveryParameter)
{
    if (!ScopedAllocationCounter::isSupported())
        GTEST_SKIP() << "sanitizer build: allocations are not counted";

    PreparedProcessor p (512);
    auto& params = p.processor.getParameters();
    juce::Random random (17);
    auto buffer = testsignals::noise (8, 2, 512, 512);

    long long allocations = 0;
    for (int blockIndex = 0; blockIndex < 300; ++blockIndex)
    {
        // Every parameter jumps somewhere new (the hall too, which rewrites eighteen others).
        for (auto* param : params)
            param->setValueNotifyingHost (random.nextFloat());

        const int n = blockIndex % 3 == 0 ? 512 : 1 + random.nextInt (512);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, 0, n);
        ScopedAllocationCounter counter;
        p.process (block);
        allocations += counter.getCount();
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_TRUE (allFinite (buffer));
}

TEST (ProcessingChain, OutOfMemoryInPreparationPassesAudioThroughUntilTheNextPreparation)
{
    if (!ScopedAllocationCounter::isSupported())
        GTEST_SKIP() << "sanitizer build: allocations cannot be made to fail";

    SorvaneAudioProcessor processor;
    juce::MidiBuffer midi;
    {
        ScopedAllocationFailure outOfMemory;
        EXPECT_NO_THROW (processor.prepareToPlay (48000.0, 512));
    }
    EXPECT_FALSE (processor.isEngineReady());

    const auto input = testsignals::noise (10, 2, 512, 512);
    auto buffer = input;
    processor.processBlock (buffer, midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i));

    processor.prepareToPlay (48000.0, 512);
    EXPECT_TRUE (processor.isEngineReady());
    buffer = input;
    processor.processBlock (buffer, midi);
    EXPECT_NE (buffer.getSample (0, 100), input.getSample (0, 100));
}

// A VST3 host deactivates and reactivates the plug-in for every latency notice (which also announces a
// new tail): prepared again for the same setup, the hall goes on sample for sample as if nothing had
// happened, a new setting taken in between included.
TEST (ProcessingChain, PreparingAgainForTheSameSetupKeepsTheHall)
{
    const auto burst = testsignals::noise (12, 2, 4096, 2048);
    PreparedProcessor uninterrupted, reactivated;
    uninterrupted.render (burst);
    reactivated.render (burst);

    reactivated.processor.releaseResources();
    setPlain (reactivated.processor, "decay", 6.0f);
    reactivated.processor.prepareToPlay (48000.0, 512);
    setPlain (uninterrupted.processor, "decay", 6.0f);

    juce::AudioBuffer<float> silence (2, 8192);
    silence.clear();
    const auto expected = uninterrupted.render (silence);
    const auto output = reactivated.render (silence);
    EXPECT_GT (output.getRMSLevel (0, 0, 8192), 1.0e-3f) << "the hall was cut";
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < silence.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (ch, i), expected.getSample (ch, i)) << ch << ", " << i;
}

TEST (ProcessingChain, PreparingForAnotherRateBlockSizeChannelCountOrModeStartsFromSilence)
{
    struct Setup
    {
        const char* change;
        double sampleRate;
        int blockSize;
        bool monoInput, offline;
    };
    const Setup setups[] { { "sample rate", 44100.0, 512, false, false },
                           { "block size", 48000.0, 256, false, false },
                           { "input channels", 48000.0, 512, true, false },
                           { "offline rendering", 48000.0, 512, false, true } };

    for (const auto& setup : setups)
    {
        SCOPED_TRACE (setup.change);
        PreparedProcessor p;
        p.render (testsignals::noise (12, 2, 4096, 2048));

        if (setup.monoInput)
        {
            auto layout = p.processor.getBusesLayout();
            layout.inputBuses.getReference (0) = juce::AudioChannelSet::mono();
            ASSERT_TRUE (p.processor.setBusesLayout (layout));
        }
        p.processor.releaseResources();
        p.processor.setNonRealtime (setup.offline);
        p.processor.prepareToPlay (setup.sampleRate, setup.blockSize);

        juce::AudioBuffer<float> silence (2, 4096);
        silence.clear();
        EXPECT_EQ (p.render (silence, setup.blockSize).getMagnitude (0, 4096), 0.0f);
    }
}

// Run under ThreadSanitizer (scripts/run-tests.sh does) to prove the hand-over race-free.
TEST (ThreadSafety, CutFrequenciesAndHallsChangeFromAnotherThreadWhileProcessing)
{
    PreparedProcessor p (256);
    std::atomic<bool> running { true };

    std::thread automation (
        [&]
        {
            juce::Random random (3);
            const char* ids[] { "inHiCut", "inLoCut", "eqHiCut", "eqLoCut", "verbAlgo" };
            while (running.load())
                for (auto* id : ids)
                    parameter (p.processor, id).setValueNotifyingHost (random.nextFloat());
        });

    auto buffer = testsignals::noise (12, 2, 256, 256);
    for (int i = 0; i < 2000; ++i)
        p.process (buffer);
    running.store (false);
    automation.join();
    EXPECT_TRUE (allFinite (buffer));
}

// A session's reverbs on a host's pool of threads: eight instances, each with its own settings and block
// size, take turns on two threads, an instance's block running on whichever thread is free. Each must
// sound exactly as it does alone on one thread. Run under ThreadSanitizer, nothing may be shared
// between instances unguarded.
TEST (ThreadSafety, EightInstancesOnTwoThreadsSoundAsEachDoesAlone)
{
    constexpr int numInstances = 8, numSamples = 24000;
    const int blockSizes[numInstances] { 64, 128, 256, 100, 512, 32, 200, 480 };

    struct Instance
    {
        PreparedProcessor processor;
        juce::AudioBuffer<float> audio;
        int blockSize;
        std::atomic<int> blocksDone { 0 };

        Instance (int index, int size)
            : processor (size),
              audio (testsignals::noise ((std::uint32_t) (20 + index), 2, numSamples, numSamples / 2)),
              blockSize (size)
        {
            auto& p = processor.processor;
            setPlain (p, "decay", 0.5f + 0.7f * (float) index);
            setPlain (p, "roomSize", 10.0f * (float) index);
            setPlain (p, "preDelay", 15.0f * (float) index);
            setPlain (p, "mix", 30.0f + 9.0f * (float) index);
            setPlain (p, "modRate", 0.2f + 0.4f * (float) index);
            setPlain (p, "focusStrength", index % 2 == 0 ? 0.0f : 80.0f);
            setPlain (p, "colorAir", index % 3 == 0 ? 0.0f : 60.0f);
            setPlain (p, "colorWarmth", index % 4 == 0 ? 0.0f : 100.0f);
            setPlain (p, "eqLoCut", 50.0f + 40.0f * (float) index);
        }
        int numBlocks() const { return (numSamples + blockSize - 1) / blockSize; }
        void processBlock (int index)
        {
            const int start = index * blockSize;
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start,
                                            std::min (blockSize, numSamples - start));
            processor.process (block);
        }
    };

    std::vector<std::unique_ptr<Instance>> together, alone;
    for (int i = 0; i < numInstances; ++i)
    {
        together.push_back (std::make_unique<Instance> (i, blockSizes[i]));
        alone.push_back (std::make_unique<Instance> (i, blockSizes[i]));
    }

    // Jobs in order: block b of every instance, then block b + 1. A thread takes the next job and waits
    // until the instance's block before it is done, wherever it ran.
    std::vector<std::pair<int, int>> jobs;
    for (int b = 0; b * 32 < numSamples; ++b)
        for (int i = 0; i < numInstances; ++i)
            if (b < together[(size_t) i]->numBlocks())
                jobs.emplace_back (i, b);
    std::atomic<size_t> nextJob { 0 };
    auto pool = [&]
    {
        for (size_t j = nextJob++; j < jobs.size(); j = nextJob++)
        {
            auto& instance = *together[(size_t) jobs[j].first];
            const int block = jobs[j].second;
            while (instance.blocksDone.load (std::memory_order_acquire) != block)
                std::this_thread::yield();
            instance.processBlock (block);
            instance.blocksDone.store (block + 1, std::memory_order_release);
        }
    };
    std::thread first (pool), second (pool);
    first.join();
    second.join();

    for (int i = 0; i < numInstances; ++i)
    {
        auto& single = *alone[(size_t) i];
        for (int b = 0; b < single.numBlocks(); ++b)
            single.processBlock (b);
        EXPECT_TRUE (testsignals::compare (together[(size_t) i]->audio, single.audio).identical)
            << "instance " << i;
        EXPECT_TRUE (allFinite (single.audio));
    }
}
