// The engine through the VST3 interface: an impulse in, a reverb tail out.
#include "HostedPlugin.h"

#include <gtest/gtest.h>

namespace
{
// Renders in place: the impulse buffer is also the output, and each host block is a view onto its
// next slice of it, so every block's input is overwritten by its output. The last block is cut
// short with jmin; at 48 kHz, 3.5 s is 168000 samples, which makes 328 blocks of 512 and a final
// one of 64.
juce::AudioBuffer<float> impulseResponse (HostedPlugin& host, double sampleRate, int numSamples,
                                          int blockSize = 512)
{
    host.prepare (sampleRate, blockSize);
    juce::AudioBuffer<float> response (2, numSamples);
    response.clear();
    response.setSample (0, 0, 1.0f);
    response.setSample (1, 0, 1.0f);
    for (int start = 0; start < numSamples; start += blockSize)
    {
        juce::AudioBuffer<float> block (response.getArrayOfWritePointers(), 2, start,
                                        juce::jmin (blockSize, numSamples - start));
        host.process (block);
    }
    return response;
}

// Pools both channels: the mean of the two squared per-channel RMS values, then the root. Start
// and length are truncated to whole samples, so 0.05 to 0.25 s at 48 kHz covers samples 2400 to
// 11999.
float rmsOver (const juce::AudioBuffer<float>& b, double sampleRate, double fromSeconds, double toSeconds)
{
    const int start = (int) (fromSeconds * sampleRate),
              length = (int) ((toSeconds - fromSeconds) * sampleRate);
    return std::sqrt (0.5f * (b.getRMSLevel (0, start, length) * b.getRMSLevel (0, start, length) +
                              b.getRMSLevel (1, start, length) * b.getRMSLevel (1, start, length)));
}
} // namespace

TEST (HostEngine, ImpulseGivesAFiniteDecayingStereoTail)
{
    constexpr double fs = 48000.0;
    HostedPlugin host (fs, 512);
    const auto response = impulseResponse (host, fs, (int) (3.5 * fs));

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < response.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (response.getSample (ch, i)));

    // The engines pass a share of their input straight on, so the response starts at once.
    EXPECT_NE (response.getSample (0, 0), 0.0f);
    EXPECT_NE (response.getSample (1, 0), 0.0f);

    // This window starts after the first 2400 samples, which hold the direct share.
    const float early = rmsOver (response, fs, 0.05, 0.25);
    const float late = rmsOver (response, fs, 3.0, 3.1);
    EXPECT_GT (early, 1.0e-5f);
    // A factor of 1e-3 in amplitude is 60 dB.
    EXPECT_LT (late, early * 1.0e-3f) << "60 dB down after 3 s with a 2.5 s decay";
    // The window at 1 s must still be louder than the one at 3 s, so the level has to fall over
    // time and not merely be small at the end.
    EXPECT_GT (rmsOver (response, fs, 1.0, 1.1), late);
}

TEST (HostEngine, TheTailStartsAfterThePreDelay)
{
    constexpr double fs = 48000.0;
    HostedPlugin host (fs, 512);
    // Reflections off, 100 ms pre-delay: after the input's own share passes through, nothing until
    // the tail arrives.
    for (auto [name, value] : { std::pair { "Pre-Delay", 100.0f / 250.0f }, std::pair { "_i_0004", 0.0f },
                                std::pair { "_i_0005", 0.0f } })
        host.parameterNamed (name)->setValueNotifyingHost (value);

    const auto response = impulseResponse (host, fs, (int) (0.5 * fs));
    // This window ends 5 ms before the 100 ms pre-delay, so no tail can fall inside it.
    const float beforeTail = rmsOver (response, fs, 0.03, 0.095);
    const float tail = rmsOver (response, fs, 0.1, 0.2);
    EXPECT_GT (tail, 1.0e-4f);
    // Up to the pre-delay, at least 60 dB below the tail.
    EXPECT_LT (beforeTail, tail * 1.0e-3f);
}
