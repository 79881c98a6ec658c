// The reverb core alone: 48 kHz, stereo, default settings, on noise, in blocks of 16, 32 and 512 samples;
// and the tail engine alone on each lane path.
#include "BenchSupport.h"
#include "dsp/ReverbWrapper.h"
#include "dsp/SignalGuard.h"
#include "fv3/zrev2_f.h"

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

// The tail engine alone on each lane path the processor has (0 portable, 1 SSE2, 2 AVX2): 48 kHz, its
// default settings, on noise, in blocks of 512 samples.
static void tailOnPath (benchmark::State& state)
{
    const auto path = static_cast<fv3::lanepath> (state.range (0));
    if (!fv3::lanePathAvailable (path))
        return state.SkipWithError ("this processor lacks the lane path");
    constexpr int blockSize = 512;
    fv3::zrev2_f tail;
    tail.setSampleRate (static_cast<float> (sampleRate));
    tail.setlanepath (path);

    juce::Random random (2);
    juce::AudioBuffer<float> input (2, blockSize), output (2, blockSize);
    bench::fillWithNoise (input, random);
    const juce::ScopedNoDenormals noDenormals;
    for (auto _ : state)
    {
        tail.processreplace (input.getWritePointer (0), input.getWritePointer (1), output.getWritePointer (0),
                             output.getWritePointer (1), blockSize);
        benchmark::DoNotOptimize (output.getReadPointer (0));
    }
    bench::reportRealtimeFactor (state, blockSize, sampleRate);
}
BENCHMARK (tailOnPath)->Arg (0)->Arg (1)->Arg (2);
