// The warmth stage's kernel alone (2x oversampling, the curve, the way back): 48 kHz, stereo, on noise at
// full drive, in blocks of 64 and 512 samples, on each lane path the processor has.
#include "BenchSupport.h"
#include "dsp/AnalogWarmth.h"

static void warmthKernel (benchmark::State& state)
{
    constexpr double sampleRate = 48000.0;
    const int blockSize = (int) state.range (0);
    const auto path = static_cast<simd::lanepath> (state.range (1));
    if (!simd::lanePathAvailable (path))
        return state.SkipWithError ("this processor lacks the lane path");

    OversampledSaturator saturator;
    saturator.prepare (2);
    const std::vector<float> driveGains ((size_t) (2 * blockSize),
                                         decibelsToGain (AnalogWarmth<float>::maxDriveDb));

    juce::Random random (3);
    juce::AudioBuffer<float> noise (2, blockSize), buffer (2, blockSize);
    bench::fillWithNoise (noise, random);

    for (auto _ : state)
    {
        buffer.makeCopyOf (noise, true);
        saturator.process (buffer.getArrayOfWritePointers(), 2, blockSize, driveGains.data(), path);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    bench::reportRealtimeFactor (state, blockSize, sampleRate);
}
BENCHMARK (warmthKernel)
    ->ArgsProduct ({ { 64, 512 },
                     { (int) simd::lanepath::portable, (int) simd::lanepath::sse2,
                       (int) simd::lanepath::avx2 } });
