// The reverb core alone: 48 kHz, stereo, 512-sample blocks, default settings, on noise.
#include "BenchSupport.h"
#include "dsp/ReverbWrapper.h"
#include "dsp/SignalGuard.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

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
BENCHMARK (reverbCoreDefaults);

// The per-block health check of both engines' memories, at 48 kHz with default settings: seconds of
// audio per CPU second if it ran alone once per 512-sample block.
static void reverbStateCheck (benchmark::State& state)
{
    auto reverb = preparedCore (ReverbParams {});
    reverb->applyIfPublished();

    for (auto _ : state)
        benchmark::DoNotOptimize (reverb->stateWithin (SignalGuard::runawayLevel));
    bench::reportRealtimeFactor (state, blockSize, sampleRate);
}
BENCHMARK (reverbStateCheck);
