// The engine stages on the audio thread: no heap allocation while processing, even with every setting moving.
#include "AllocationCounter.h"
#include "dsp/AirEQ.h"
#include "dsp/AnalogWarmth.h"
#include "dsp/CutEQ.h"
#include "dsp/FocusDucker.h"

#include <gtest/gtest.h>

TEST (EngineStages, ProcessWithoutAllocatingWhileEverySettingMoves)
{
    if (!ScopedAllocationCounter::isSupported())
        GTEST_SKIP() << "sanitizer build: allocations are not counted";

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    CutEQ<float, true> lowCut;
    CutEQ<float, false> highCut;
    FocusDucker focus;
    AirEQ<float> air;
    AnalogWarmth<float> warmth;

    lowCut.prepare (sampleRate, 2, blockSize);
    highCut.prepare (sampleRate, 2, blockSize);
    focus.prepare ((float) sampleRate, 2);
    focus.reset();
    air.prepare (sampleRate, 2);
    warmth.prepare (sampleRate, blockSize, 2);

    juce::AudioBuffer<float> dry (2, blockSize), wet (2, blockSize), longWet (2, 3 * blockSize - 36);
    juce::Random random (9);
    auto refill = [&random] (juce::AudioBuffer<float>& buffer)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, random.nextFloat() - 0.5f);
    };

    long long allocations = 0;
    {
        ScopedAllocationCounter counter;

        for (int block = 0; block < 200; ++block)
        {
            const bool odd = block % 2 != 0;
            refill (dry);
            refill (wet);

            // New cutoffs every block, directly and through the cross-thread hand-over: both glide.
            lowCut.requestCutoff (odd ? 40.0f : 900.0f);
            highCut.setCutoffTarget (odd ? 3000.0f : 15000.0f);
            lowCut.processBlock (wet);
            highCut.processBlock (wet);

            focus.setStrength ((float) (block % 100));
            focus.setRecovery (odd ? 10.0f : 1200.0f);
            focus.process (dry, wet);

            // Alternating targets keep both glides running, so the shelf is recomputed every block.
            air.setAmount (odd ? 0.0f : 100.0f);
            warmth.setAmount (odd ? 20.0f : 80.0f);
            air.process (wet);
            if (warmth.isEnabled())
                warmth.process (wet);

            // A block longer than prepared goes through the oversampler in slices.
            if (block % 10 == 0)
            {
                refill (longWet);
                warmth.process (longWet);
            }
        }

        allocations = counter.getCount();
    }

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (lowCut.targetCutoff(), 40.0f) << "the last request arrived";
}
