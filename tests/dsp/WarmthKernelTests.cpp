// The warmth stage's fused kernel against what it replaces: JUCE's 2x oversampler with libm's tanh applied
// between its up and down passes. Both must agree bit for bit, on every lane path.
#include "dsp/AnalogWarmth.h"
#include "dsp/OversampledSaturator.h"
#include "dsp/fv3/FloatingPointMode.h"
#include "dsp/fv3/LanePathsHere.h"
#include "dsp/simd/FloatBits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace
{
// JUCE's oversampler as AnalogWarmth used it, with the curve applied per oversampled sample.
struct JuceReference
{
    // The reference is built as one 2x half-band polyphase IIR stage with fractional latency. It
    // is set up for blocks of at most blockSize.
    explicit JuceReference (int numChannels, int blockSize) : oversampler ((size_t) numChannels)
    {
        using Oversampling = juce::dsp::Oversampling<float>;
        oversampler.clearOversamplingStages();
        oversampler.addOversamplingStage (Oversampling::filterHalfBandPolyphaseIIR, 0.05f, -90.0f, 0.06f,
                                          -75.0f);
        oversampler.setUsingIntegerLatency (false);
        oversampler.initProcessing ((size_t) blockSize);
    }

    void process (juce::AudioBuffer<float>& buffer, const float* driveGains)
    {
        juce::dsp::AudioBlock<float> block (buffer);
        auto upsampled = oversampler.processSamplesUp (block);
        // j indexes oversampled samples, so driveGains needs 2 × blockSize entries. Putting j in
        // the outer loop applies the same gain to every channel at that sample.
        for (size_t j = 0; j < upsampled.getNumSamples(); ++j)
            for (size_t ch = 0; ch < upsampled.getNumChannels(); ++ch)
                upsampled.getChannelPointer (ch)[j] =
                    AnalogWarmth<float>::saturate (upsampled.getChannelPointer (ch)[j] * driveGains[j]);
        // The down pass writes back into block, so the buffer is overwritten in place.
        oversampler.processSamplesDown (block);
    }

    juce::dsp::Oversampling<float> oversampler;
};

// Noise at the given level, with the odd broken or tiny sample where `spikes` asks for them.
void fill (juce::AudioBuffer<float>& buffer, juce::Random& random, float level, bool spikes)
{
    // Samples are drawn channel by channel from one Random, so the same seed always gives the same
    // buffer.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            float x = (random.nextFloat() * 2.0f - 1.0f) * level;
            // About one sample in 97 is replaced by one of six values: either infinity, NaN, a
            // tiny normal value, a subnormal value, or a large value.
            if (spikes && random.nextInt (97) == 0)
            {
                const float odd[] { std::numeric_limits<float>::infinity(),
                                    -std::numeric_limits<float>::infinity(),
                                    std::numeric_limits<float>::quiet_NaN(),
                                    1.0e-30f,
                                    -3.0e-39f,
                                    1.0e6f };
                x = odd[random.nextInt (6)];
            }
            buffer.setSample (ch, i, x);
        }
}
} // namespace

// The warmth comparisons leave out the paths this machine cannot run; this says which.
TEST (WarmthLanePathsHere, EveryPathRunsOnThisMachine) { fv3test::skipIfSomeLanePathIsMissing(); }

TEST (OversampledSaturator, EveryLanePathGivesJuceOversamplingsBits)
{
    // The kernel is unrolled for the stage counts JUCE designs.
    using Counts = std::pair<size_t, size_t>;
    ASSERT_EQ (OversampledSaturator::juceStageCounts (0.05f, -90.0f), (Counts { 4, 3 }));
    ASSERT_EQ (OversampledSaturator::juceStageCounts (0.06f, -75.0f), (Counts { 3, 3 }));

    struct Case
    {
        int channels, blockSize;
        float level;
        bool gliding, spikes, flushDenormals;
    } cases[] {
        { 2, 512, 0.5f, false, false, true },    { 2, 7, 4.0f, true, false, true },
        { 1, 64, 0.5f, true, false, false },     { 3, 33, 40.0f, false, false, true },
        { 2, 128, 1.0e-7f, false, false, true }, { 2, 100, 0.3f, true, true, true },
        { 2, 1, 0.9f, true, false, false },
    };

    for (const auto& c : cases)
    {
        // The floating-point mode is held for the whole case, so the reference and every path run
        // under the same denormal setting.
        const FloatingPointMode mode (c.flushDenormals);
        JuceReference reference (c.channels, c.blockSize);
        // Only the paths this machine can run are compared; the other paths are left out.
        std::vector<simd::lanepath> paths;
        for (const auto path : { simd::lanepath::portable, simd::lanepath::sse2, simd::lanepath::avx2 })
            if (simd::lanePathAvailable (path))
                paths.push_back (path);
        // Each path gets its own saturator, which keeps its filter state across all 40 calls, just
        // as the reference's oversampler keeps its state.
        std::vector<OversampledSaturator> saturators (paths.size());
        for (auto& saturator : saturators)
            saturator.prepare (c.channels);

        // The seed comes from the block size and channel count, so every case draws its own
        // repeatable noise.
        juce::Random random (c.blockSize * 31 + c.channels);
        std::vector<float> drive ((size_t) (2 * c.blockSize));
        juce::AudioBuffer<float> expected (c.channels, c.blockSize);
        for (int call = 0; call < 40; ++call)
        {
            for (size_t j = 0; j < drive.size(); ++j)
                drive[j] = c.gliding ? 1.0f + 0.01f * (float) (call * (int) drive.size() + (int) j) : 3.98f;

            fill (expected, random, c.level, c.spikes);
            // The input is copied before the reference processes expected in place, and each path
            // then works on its own copy of that same input.
            const juce::AudioBuffer<float> input (expected);
            reference.process (expected, drive.data());
            for (size_t p = 0; p < paths.size(); ++p)
            {
                juce::AudioBuffer<float> output (input);
                saturators[p].process (output.getArrayOfWritePointers(), c.channels, c.blockSize,
                                       drive.data(), paths[p]);
                for (int ch = 0; ch < c.channels; ++ch)
                    for (int i = 0; i < c.blockSize; ++i)
                        ASSERT_EQ (bitsOrNaN (output.getSample (ch, i)),
                                   bitsOrNaN (expected.getSample (ch, i)))
                            << "path " << (int) paths[p] << ", block size " << c.blockSize << ", call "
                            << call << ", channel " << ch << ", sample " << i;
            }
        }
    }
}
