// Once the reverb has died away, silent input is skipped. Skipping must not be heard: a render that sleeps
// matches the same render that never does to within -100 dB, through wake-ups, settings changed during
// the sleep, a long pre-delay and odd block sizes.
#include "AllocationCounter.h"
#include "BlockRendering.h"
#include "ParameterHelpers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <random>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int burstSamples = 14400;    // 0.3 s of noise
constexpr int silenceSamples = 720000; // 15 s: a 1 s hall reaches exact zero well within it
// 14400 + 720000 + 37 = 734437, which leaves 229 over a multiple of 512 or 256 and 37 over a
// multiple of 100, so every case wakes inside a block.
constexpr int wakeAt = burstSamples + silenceSamples + 37; // inside a block
// 192000 samples: 4 s of output after the wake-up.
constexpr int totalSamples = wakeAt + 192000;

// A noise burst, silence, then either a single sample of wakeGain on the left channel or a second
// burst scaled by wakeGain. The fixed seed gives the sleeping and awake renders identical input;
// the second burst continues the same generator after the first.
juce::AudioBuffer<float> scene (bool impulseWake, float wakeGain)
{
    juce::AudioBuffer<float> signal (2, totalSamples);
    signal.clear();
    std::mt19937 random (11);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    for (int i = 0; i < burstSamples; ++i)
        for (int ch = 0; ch < 2; ++ch)
            signal.setSample (ch, i, noise (random));
    if (impulseWake)
        signal.setSample (0, wakeAt, wakeGain);
    else
        for (int i = wakeAt; i < wakeAt + burstSamples; ++i)
            for (int ch = 0; ch < 2; ++ch)
                signal.setSample (ch, i, wakeGain * noise (random));
    return signal;
}

struct SleepCase
{
    const char* name;
    int blockSize;
    bool impulseWake;
    float wakeGain; // of the noise or the impulse that wakes the reverb
    std::function<void (SorvaneAudioProcessor&)> setUp;
    std::function<void (SorvaneAudioProcessor&)> changeWhileSilent; // applied 1 s before the wake-up
    // What isWetPathAsleep should report just before the block that holds the wake-up.
    bool asleepAtWakeUp = true;
};
// Lets googletest print a case by its name in failure messages.
void PrintTo (const SleepCase& c, std::ostream* os) { *os << c.name; }

struct Render
{
    juce::AudioBuffer<float> output;
    bool asleepBeforeWaking = false;
    // End of the first block after which the processor reports sleeping; stays -1 if it never
    // does.
    int fellAsleepAt = -1;
};

Render render (const SleepCase& c, bool allowSleep)
{
    // A fresh processor per render, so the awake and sleeping renders share no state.
    SorvaneAudioProcessor processor;
    processor.allowWetPathSleep (allowSleep);
    // Decay is set before setUp, so a case can still change it, and both come before
    // prepareToPlay.
    setPlain (processor, "decay", 1.0f);
    if (c.setUp)
        c.setUp (processor);
    processor.setRateAndBufferSizeDetails (sampleRate, c.blockSize);
    processor.prepareToPlay (sampleRate, c.blockSize);

    const auto input = scene (c.impulseWake, c.wakeGain);
    // Rendered in three parts on block boundaries: to the change, to the wake-up's block, and the rest.
    const int changeAt = (wakeAt - 48000) / c.blockSize * c.blockSize;
    // Both points round down to a block start so the loop's start meets them exactly, e.g. at 512:
    // changeAt = 686437 / 512 * 512 = 686080 and wakeBlock = 734437 / 512 * 512 = 734208.
    const int wakeBlock = wakeAt / c.blockSize * c.blockSize;
    Render result { juce::AudioBuffer<float> (2, totalSamples) };
    juce::MidiBuffer midi;
    for (int start = 0; start < totalSamples; start += c.blockSize)
    {
        // The change is applied before the block at changeAt is processed.
        if (start == changeAt && c.changeWhileSilent)
            c.changeWhileSilent (processor);
        // Read before the wake-up's block is processed, so it reports the state left by the
        // silence.
        if (start == wakeBlock)
            result.asleepBeforeWaking = processor.isWetPathAsleep();
        // The last block may be short: 926437 samples in blocks of 512 end with 229.
        const int n = std::min (c.blockSize, totalSamples - start);
        juce::AudioBuffer<float> block (2, n);
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input, ch, start, n);
        processor.processBlock (block, midi);
        if (result.fellAsleepAt < 0 && processor.isWetPathAsleep())
            result.fellAsleepAt = start + n;
        for (int ch = 0; ch < 2; ++ch)
            result.output.copyFrom (ch, start, block, ch, 0, n);
    }
    return result;
}

class WetPathSleep : public testing::TestWithParam<SleepCase>
{
};

TEST_P (WetPathSleep, SleepingRenderMatchesTheAlwaysAwakeRenderWithin100dB)
{
    const Render awake = render (GetParam(), false);
    const Render sleeping = render (GetParam(), true);

    // With sleep disallowed, the reference render must never report sleeping.
    EXPECT_FALSE (awake.asleepBeforeWaking);
    EXPECT_EQ (sleeping.asleepBeforeWaking, GetParam().asleepAtWakeUp);
    std::printf ("fell asleep %.2f s after the input stopped\n",
                 (sleeping.fellAsleepAt - burstSamples) / sampleRate);

    // Against the wake-up's own level, so that a quiet wake-up is held to the same standard.
    const float peak = awake.output.getMagnitude (wakeAt, totalSamples - wakeAt);
    // The largest sample difference over the whole render, before the wake-up as well as after it.
    float worst = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < totalSamples; ++i)
            worst = std::max (worst,
                              std::abs (awake.output.getSample (ch, i) - sleeping.output.getSample (ch, i)));
    // 1e-5 of the peak is -100 dB.
    EXPECT_LE (worst, 1.0e-5f * peak)
        << "difference " << juce::Decibels::gainToDecibels (worst / peak) << " dB";
}

void allStagesOn (SorvaneAudioProcessor& p)
{
    setPlain (p, "focusStrength", 100.0f);
    setPlain (p, "colorAir", 100.0f);
    setPlain (p, "colorWarmth", 100.0f);
    setPlain (p, "mix", 50.0f);
}

INSTANTIATE_TEST_SUITE_P (
    Cases, WetPathSleep,
    testing::Values (SleepCase { "defaults_block512", 512, false, 1.0f, nullptr, nullptr },
                     SleepCase { "quietWakeUpAtMinus46dBFS", 512, false, 0.01f, nullptr, nullptr },
                     SleepCase { "allStages_block100", 100, false, 1.0f, allStagesOn, nullptr },
                     SleepCase { "longPreDelay_impulseInsideABlock", 256, true, 0.8f,
                                 [] (SorvaneAudioProcessor& p) { setPlain (p, "preDelay", 250.0f); },
                                 nullptr },
                     SleepCase { "reverbSettingsChangedWhileAsleep", 512, false, 1.0f, allStagesOn,
                                 [] (SorvaneAudioProcessor& p)
                                 {
                                     setPlain (p, "decay", 1.5f);
                                     setPlain (p, "roomSize", 30.0f);
                                     setPlain (p, "diffusion", 40.0f);
                                     setPlain (p, "modRate", 2.0f);
                                 } },
                     // Gliding stages wake the wet path until they arrive (the air glide takes ~100 blocks).
                     SleepCase { "stagesChangedWhileAsleep", 512, false, 1.0f, allStagesOn,
                                 [] (SorvaneAudioProcessor& p)
                                 {
                                     setPlain (p, "inHiCut", 5000.0f);
                                     setPlain (p, "eqLoCut", 300.0f);
                                     setPlain (p, "colorAir", 40.0f);
                                     setPlain (p, "colorWarmth", 20.0f);
                                 },
                                 false }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (WetPathSleepRealtime, FallingAsleepSleepingAndWakingDoNotAllocate)
{
    if (!ScopedAllocationCounter::isSupported())
        GTEST_SKIP() << "sanitizer build: allocations are not counted";

    SorvaneAudioProcessor processor;
    // A short decay lets it fall asleep within the 360 silent blocks.
    setPlain (processor, "decay", 0.1f);
    processor.setRateAndBufferSizeDetails (sampleRate, 512);
    processor.prepareToPlay (sampleRate, 512);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    juce::Random random (5);

    long long allocations = 0;
    bool slept = false;
    // 400 blocks of 512: 20 with sound, 360 silent, then 20 more with sound.
    for (int i = 0; i < 400; ++i)
    {
        // Sound, then silence until it sleeps, then sound again.
        const bool sound = i < 20 || i >= 380;
        for (int ch = 0; ch < 2; ++ch)
            for (int s = 0; s < 512; ++s)
                block.setSample (ch, s, sound ? random.nextFloat() - 0.5f : 0.0f);
        // A fresh counter wraps only processBlock, so filling the block is not counted.
        ScopedAllocationCounter counter;
        processor.processBlock (block, midi);
        allocations += counter.getCount();
        slept = slept || processor.isWetPathAsleep();
    }
    // The loop must have reached sleep, and the closing sound must have woken it again.
    EXPECT_TRUE (slept);
    EXPECT_FALSE (processor.isWetPathAsleep());
    EXPECT_EQ (allocations, 0);
}
} // namespace
