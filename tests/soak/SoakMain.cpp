// sorvane-soak [--seconds N] [--seed N]: hammers one processor the way a busy session does, and stops
// with a message at the first block whose output is not finite and bounded, or that allocated.
//
// An audio thread processes blocks of random sizes from 1 to 8192 samples, some larger than prepared
// (which must not allocate either), with random automation of all parameters before each block, random
// re-preparations at other sample rates, and input that switches between noise, silence, NaN and
// infinities. Meanwhile a state thread saves and restores the plug-in's state, and the main thread runs
// the message loop as a host's does.
#include "AllocationCounter.h"
#include "PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdio>
#include <thread>

namespace
{
// Far above anything the chain makes from full-scale input at +24 dB in and out (about +50 dBFS):
// an output beyond it is a runaway, not a loud hall.
constexpr float outputBound = 1.0e5f;
constexpr int largestBlock = 8192;

struct Options
{
    double seconds = 30.0;
    juce::int64 seed = 1;
};

struct Report
{
    juce::int64 blocks = 0, oversizedBlocks = 0, preparations = 0;
    double audioSeconds = 0.0;
    juce::int64 saves = 0, restores = 0;
    float loudest = 0.0f;
    juce::String failure;
};

Options parse (int argc, char** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String name (argv[i]), value (argv[i + 1]);
        if (name == "--seconds")
            options.seconds = value.getDoubleValue();
        else if (name == "--seed")
            options.seed = value.getLargeIntValue();
    }
    return options;
}

// The next block's input: mostly noise at a random level, sometimes silence, sometimes noise with
// NaN and infinities strewn in (which must count as silence).
void fillInput (juce::AudioBuffer<float>& buffer, int numSamples, juce::Random& random)
{
    const int kind = random.nextInt (10);
    const float level = random.nextFloat();
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, kind == 0 ? 0.0f : (2.0f * random.nextFloat() - 1.0f) * level);

    if (kind == 1)
        for (int n = random.nextInt (8); n >= 0; --n)
            buffer.setSample (random.nextInt (2), random.nextInt (numSamples),
                              random.nextBool() ? std::numeric_limits<float>::quiet_NaN()
                                                : std::numeric_limits<float>::infinity() *
                                                      (random.nextBool() ? 1.0f : -1.0f));
}

juce::String checkOutput (const juce::AudioBuffer<float>& buffer, int numSamples, Report& report)
{
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
        {
            const float x = buffer.getSample (ch, i);
            if (!std::isfinite (x) || std::abs (x) > outputBound)
                return "output sample " + juce::String (x) + " at channel " + juce::String (ch) +
                       ", sample " + juce::String (i);
            report.loudest = std::max (report.loudest, std::abs (x));
        }
    return {};
}

void runAudioThread (SorvaneAudioProcessor& processor, const Options& options, Report& report,
                     std::atomic<bool>& stop)
{
    const double rates[] { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
    const int preparedSizes[] { 32, 64, 128, 256, 512, 1024, 2048, 4096 };
    juce::Random random (options.seed);
    juce::AudioBuffer<float> buffer (2, largestBlock);
    juce::MidiBuffer midi;
    auto& parameters = processor.getParameters();
    int preparedSize = 0;

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + options.seconds * 1000.0;
    while (juce::Time::getMillisecondCounterHiRes() < deadline && report.failure.isEmpty())
    {
        if (preparedSize == 0 || random.nextInt (400) == 0)
        {
            const double rate = rates[random.nextInt ((int) std::size (rates))];
            preparedSize = preparedSizes[random.nextInt ((int) std::size (preparedSizes))];
            processor.setRateAndBufferSizeDetails (rate, preparedSize);
            processor.prepareToPlay (rate, preparedSize);
            ++report.preparations;
        }

        // Automation as a host delivers it, on the audio thread before the block.
        for (int n = random.nextInt (4); n > 0; --n)
            parameters[random.nextInt (parameters.size())]->setValueNotifyingHost (random.nextFloat());

        const bool oversized = random.nextInt (20) == 0;
        const int numSamples =
            oversized ? random.nextInt ({ 1, largestBlock + 1 }) : random.nextInt ({ 1, preparedSize + 1 });
        fillInput (buffer, numSamples, random);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, numSamples);

        long long allocations = 0;
        {
            ScopedAllocationCounter counter;
            processor.processBlock (block, midi);
            allocations = counter.getCount();
        }

        if (allocations != 0)
            report.failure = juce::String (allocations) + " allocations in a block of " +
                             juce::String (numSamples) + " samples, prepared for " +
                             juce::String (preparedSize);
        else if (const auto problem = checkOutput (block, numSamples, report); problem.isNotEmpty())
            report.failure = problem + " of a block of " + juce::String (numSamples) + " at " +
                             juce::String (processor.getSampleRate()) + " Hz";

        ++report.blocks;
        report.audioSeconds += numSamples / processor.getSampleRate();
        report.oversizedBlocks += numSamples > preparedSize ? 1 : 0;
    }
    stop = true;
}

// Saves every few milliseconds and restores one of the saved states now and then, as a host does
// when it autosaves, undoes or switches presets while the transport runs.
void runStateThread (SorvaneAudioProcessor& processor, const Options& options, Report& report,
                     std::atomic<bool>& stop)
{
    juce::Random random (options.seed + 1);
    std::vector<juce::MemoryBlock> saved;
    while (!stop)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (1 + random.nextInt (20)));
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        ++report.saves;
        if (saved.size() < 16)
            saved.push_back (state);

        if (random.nextInt (3) == 0)
        {
            const auto& chosen = saved[(size_t) random.nextInt ((int) saved.size())];
            processor.setStateInformation (chosen.getData(), (int) chosen.getSize());
            ++report.restores;
        }
    }
}
} // namespace

int main (int argc, char** argv)
{
    const auto options = parse (argc, argv);
    if (!ScopedAllocationCounter::isSupported())
    {
        std::fprintf (
            stderr,
            "sorvane-soak: allocations cannot be counted in this build (sanitizers own the allocator)\n");
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    SorvaneAudioProcessor processor;
    Report report;
    std::atomic<bool> stop { false };

    std::thread audio ([&] { runAudioThread (processor, options, report, stop); });
    std::thread stateThread ([&] { runStateThread (processor, options, report, stop); });
    while (!stop)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    audio.join();
    stateThread.join();

    std::printf ("sorvane-soak: %.1f s, seed %lld: %lld blocks (%lld larger than prepared), %.1f s of audio, "
                 "%lld preparations, %lld saves, %lld restores, loudest output %.3g\n",
                 options.seconds, (long long) options.seed, (long long) report.blocks,
                 (long long) report.oversizedBlocks, report.audioSeconds, (long long) report.preparations,
                 (long long) report.saves, (long long) report.restores, (double) report.loudest);

    if (report.failure.isNotEmpty())
    {
        std::fprintf (stderr, "sorvane-soak: FAILED after %lld blocks: %s\n", (long long) report.blocks,
                      report.failure.toRawUTF8());
        return 1;
    }
    return 0;
}
