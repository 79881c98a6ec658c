// The reverb core alone: 48 kHz, stereo, default settings, on noise, in blocks of 16, 32 and 512 samples.
#include "BenchSupport.h"
#include "dsp/ReverbWrapper.h"
#include "dsp/SignalGuard.h"

namespace
{
constexpr double sampleRate = 48000.0;

// A core prepared at 48 kHz with its default settings published.
std::unique_ptr<ReverbWrapper> preparedCore (const ReverbParams& settings)
{
    auto core = std::make_unique<ReverbWrapper>();
    core->prepare (sampleRate);
    core->requestReapply();
    core->publish (settings);
    return core;
}
} // namespace

static void reverbCoreDefaults (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    const ReverbParams settings;
    auto core = preparedCore (settings);

    juce::Random random (1);
    juce::AudioBuffer<float> input (2, blockSize), output (2, blockSize);
    bench::fillWithNoise (input, random);

    for (auto _ : state)
    {
        core->publish (settings);
        core->process (input, output, blockSize);
        benchmark::DoNotOptimize (output.getReadPointer (0));
    }
    bench::reportRealtimeFactor (state, blockSize, sampleRate);
}
BENCHMARK (reverbCoreDefaults)->Arg (16)->Arg (32)->Arg (512);

// The health check of both engines' memories after a block, at 48 kHz with default settings: seconds of
// audio per CPU second if it ran alone, for blocks of 16, 32 and 512 samples.
static void reverbStateCheck (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    auto reverb = preparedCore (ReverbParams {});
    reverb->applyIfPublished();

    for (auto _ : state)
        benchmark::DoNotOptimize (reverb->checkStateShare (blockSize, SignalGuard::runawayLevel));
    bench::reportRealtimeFactor (state, blockSize, sampleRate);
}
BENCHMARK (reverbStateCheck)->Arg (16)->Arg (32)->Arg (512);
