// Runs a signal through a processor in blocks, as a host does, and checks what comes out.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

// Processes a copy of `input` in place, `blockSize` samples at a time (the last block may be shorter).
inline juce::AudioBuffer<float> renderInBlocks (juce::AudioProcessor& processor,
                                                const juce::AudioBuffer<float>& input, int blockSize)
{
    juce::AudioBuffer<float> output (input);
    juce::MidiBuffer midi;
    for (int start = 0; start < output.getNumSamples(); start += blockSize)
    {
        const int n = juce::jmin (blockSize, output.getNumSamples() - start);
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(), start, n);
        processor.processBlock (block, midi);
    }
    return output;
}

inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (!std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}
