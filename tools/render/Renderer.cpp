// The block loop: input, then silence for the tail; the plug-in's reported latency is skipped so the
// output lines up with the input.
#include "Renderer.h"

#include "RenderError.h"

#include <cmath>

namespace
{
// Whether any sample of the segment reaches the threshold; returns the last such index, or -1.
int lastLoudSample (const juce::AudioBuffer<float>& buffer, int start, int numSamples, float threshold)
{
    // Scanning backwards makes the first hit the latest loud sample; every channel of that index
    // is checked before moving earlier.
    for (int i = start + numSamples - 1; i >= start; --i)
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            if (std::abs (buffer.getSample (channel, i)) >= threshold)
                return i;
    // Every sample of the segment, on every channel, is below the threshold.
    return -1;
}
} // namespace

Renderer::Renderer (PluginHost& h, double rate, int block) : host (h), sampleRate (rate), blockSize (block) {}

Renderer::Result Renderer::render (juce::int64 inputLength, const Tail& tailPolicy, const Source& source,
                                   const Sink& sink, const Progress& progress)
{
    // Preparing first resets the engine and makes the latency reading below reflect this rate and
    // block size.
    host.prepare (sampleRate, blockSize);
    const juce::int64 latency = host.latencySamples();

    const bool automaticTail = !tailPolicy.fixedSeconds.has_value();
    const auto secondsToSamples = [this] (double seconds)
    { return (juce::int64) std::llround (seconds * sampleRate); };
    const juce::int64 tailLimit =
        secondsToSamples (automaticTail ? maxAutoTailSeconds : *tailPolicy.fixedSeconds);
    const juce::int64 holdSamples = secondsToSamples (quietHoldSeconds);
    // JUCE treats -100 dB and below as silence; the impulse tail goes further.
    const float silenceGain = (float) std::pow (10.0, tailPolicy.silenceDecibels / 20.0);
    // With relativeToPeak, the threshold starts at zero, so every tail sample counts as loud until
    // trackPeak has measured a peak.
    float threshold = tailPolicy.relativeToPeak ? 0.0f : silenceGain, peak = 0.0f;
    const juce::int64 peakFrom = secondsToSamples (tailPolicy.peakIgnoresSeconds);
    auto trackPeak = [&] (const juce::AudioBuffer<float>& buffer, int start, int n, juce::int64 position)
    {
        if (!tailPolicy.relativeToPeak || position + n <= peakFrom)
            return;
        // Only the part past peakFrom counts: with peakFrom 4800, position 4096 and n 1024, skip
        // is 704 and the peak covers the last 320 samples.
        const int skip = (int) std::max<juce::int64> (0, peakFrom - position);
        for (int channel = 0; channel < 2; ++channel)
            peak = std::max (peak, buffer.getMagnitude (channel, start + skip, n - skip));
        // The threshold follows the growing peak, so later tail samples are judged against the
        // loudest output so far.
        threshold = peak * silenceGain;
    };

    // The automatic tail is kept here until it is known where it ends.
    juce::AudioBuffer<float> tail (2, automaticTail ? (int) tailLimit + blockSize : 0);
    juce::int64 tailLength = 0, tailEnd = 0; // tailEnd: one past the last audible tail sample

    juce::AudioBuffer<float> block (2, blockSize);
    Result result;
    juce::int64 fed = 0;
    bool finished = false;

    while (!finished)
    {
        if (cancelFlag != nullptr && cancelFlag->load())
            throw RenderError ("interrupted");

        block.clear();
        // Once the input is used up, silent blocks keep feeding the plug-in so its tail can ring
        // out.
        if (fed < inputLength)
            source (block, fed, (int) std::min<juce::int64> (blockSize, inputLength - fed));
        host.process (block);

        // Output position of the block's first sample, once the latency is skipped.
        const juce::int64 blockStart = fed - latency;
        // fed counts blocks, not input samples, so it overshoots inputLength in the last input
        // block and throughout the tail.
        fed += blockSize;

        for (int i = 0; i < blockSize && !finished;)
        {
            const juce::int64 position = blockStart + i;
            if (position < 0)
            {
                // Skips the latency samples at the block's start: with latency 300 and block 512,
                // the first block resumes at i 300; a latency beyond the block size skips whole
                // blocks.
                i = (int) std::min<juce::int64> (blockSize, -blockStart);
                continue;
            }

            if (position < inputLength)
            {
                // Stops at the input's end, so the rest of the block falls through to the tail
                // branch.
                const int n = (int) std::min<juce::int64> (blockSize - i, inputLength - position);
                trackPeak (block, i, n, position);
                sink (block, i, n);
                result.outputLength += n;
                i += n;
                continue;
            }

            // The tail.
            const int n = (int) std::min<juce::int64> (blockSize - i, tailLimit - tailLength);
            if (automaticTail)
            {
                for (int channel = 0; channel < 2; ++channel)
                    tail.copyFrom (channel, (int) tailLength, block, channel, i, n);
                trackPeak (block, i, n, position);
                // The index is in tail coordinates, so tailEnd counts samples from the tail's
                // start.
                const int loud = lastLoudSample (tail, (int) tailLength, n, threshold);
                if (loud >= 0)
                    tailEnd = loud + 1;
            }
            else
            {
                sink (block, i, n);
                result.outputLength += n;
            }
            tailLength += n;
            i += n;

            const bool quietLongEnough = automaticTail && tailLength - tailEnd >= holdSamples;
            finished = tailLength >= tailLimit || quietLongEnough;
        }

        if (progress)
            progress (std::min (fed, inputLength), inputLength, (double) tailLength / sampleRate);
    }

    if (automaticTail)
    {
        result.tailCutShort = tailLength - tailEnd < holdSamples;
        // Keeps the hold stretch after the last loud sample: tailEnd 10000 and a 12000-sample hold
        // give 22000 samples, or fewer if the tail stopped at its cap first.
        const int keep = (int) std::min (tailLength, tailEnd + holdSamples);
        sink (tail, 0, keep);
        result.outputLength += keep;
    }
    return result;
}
