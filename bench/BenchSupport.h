// Shared pieces of the benchmarks: noise input and the realtime-factor counter.
#pragma once

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

namespace bench
{
inline void fillWithNoise (juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, random.nextFloat() - 0.5f);
}

// Seconds of audio per CPU second: benchmark divides the accumulated seconds by the CPU time.
inline void reportRealtimeFactor (benchmark::State& state, int samplesPerIteration, double sampleRate)
{
    state.counters["realtime_factor"] = benchmark::Counter (
        (double) state.iterations() * samplesPerIteration / sampleRate, benchmark::Counter::kIsRate);
}
} // namespace bench
