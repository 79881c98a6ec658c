// Lock-free access to parameter values for the audio thread: look the atomic up once, read it often.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

inline const std::atomic<float>& rawParameterValue (juce::AudioProcessorValueTreeState& tree, const char* id)
{
    auto* value = tree.getRawParameterValue (id);
    jassert (value != nullptr);
    return *value;
}

// The values the processing chain reads once per block (and the cut frequencies it hands to the
// filters at preparation), in plain units.
struct ChainParameterValues
{
    explicit ChainParameterValues (juce::AudioProcessorValueTreeState& tree);

    const std::atomic<float>& inputGain;
    const std::atomic<float>& mix;
    const std::atomic<float>& outputGain;
    const std::atomic<float>& focusStrength;
    const std::atomic<float>& focusRecovery;
    const std::atomic<float>& colorAir;
    const std::atomic<float>& colorWarmth;
    const std::atomic<float>& inHiCut;
    const std::atomic<float>& inLoCut;
    const std::atomic<float>& eqHiCut;
    const std::atomic<float>& eqLoCut;
};
