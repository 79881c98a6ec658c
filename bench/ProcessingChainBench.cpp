// The whole processor: 48 kHz, stereo, on noise; defaults in blocks of 16, 32 and 512 samples, and every
// stage on in blocks of 64 and 512.
#include "BenchSupport.h"
#include "PluginProcessor.h"

namespace
{
void runChain (benchmark::State& state, float focus, float air, float warmth)
{
    constexpr double sampleRate = 48000.0;
    const int blockSize = (int) state.range (0);

    SorvaneAudioProcessor processor;
    for (auto [id, value] : { std::pair { "focusStrength", focus }, std::pair { "colorAir", air },
                              std::pair { "colorWarmth", warmth } })
    {
        // The values are in the parameters' plain units; convertTo0to1 maps them into the 0 to 1
        // range that setValueNotifyingHost takes.
        auto* p = processor.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }
    processor.prepareToPlay (sampleRate, blockSize);

    juce::Random random (2);
    juce::AudioBuffer<float> noise (2, blockSize), buffer (2, blockSize);
    bench::fillWithNoise (noise, random);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        // processBlock overwrites the buffer in place, so each iteration starts again from the
        // same noise; the copy is timed along with the processing.
        buffer.makeCopyOf (noise, true);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    bench::reportRealtimeFactor (state, blockSize, sampleRate);
}
} // namespace

// Silent blocks once the reverb has fallen asleep: what a silent track's reverb costs.
static void processingChainAsleep (benchmark::State& state)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    SorvaneAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    juce::Random random (2);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    bench::fillWithNoise (buffer, random);
    // A block of noise first gives the wet path a tail to decay from, so that falling asleep is
    // actually exercised.
    processor.processBlock (buffer, midi);
    // Up to 4000 silent blocks of 512, about 42.7 s at 48 kHz, and the loop stops at the first
    // block after which the processor reports sleep.
    for (int block = 0; block < 4000 && !processor.isWetPathAsleep(); ++block)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
    }
    // If it never sleeps, the run is marked skipped and benchmark runs no iterations of the loop
    // below.
    if (!processor.isWetPathAsleep())
        state.SkipWithError ("the reverb did not fall asleep");

    for (auto _ : state)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    bench::reportRealtimeFactor (state, blockSize, sampleRate);
}

static void processingChainDefaults (benchmark::State& state) { runChain (state, 0.0f, 0.0f, 0.0f); }
static void processingChainAllStagesOn (benchmark::State& state) { runChain (state, 100.0f, 100.0f, 100.0f); }
BENCHMARK (processingChainDefaults)->Arg (16)->Arg (32)->Arg (512);
BENCHMARK (processingChainAllStagesOn)->Arg (64)->Arg (512);
BENCHMARK (processingChainAsleep);
