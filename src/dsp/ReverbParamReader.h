// Reads the fourteen reverb parameters from the parameter tree's atomics into a ReverbParams block.
#pragma once

#include "dsp/ReverbParams.h"

#include <juce_audio_processors/juce_audio_processors.h>

class ReverbParamReader
{
public:
    // Looks the parameters up once; reading them later costs no string comparison.
    explicit ReverbParamReader (juce::AudioProcessorValueTreeState& tree);

    // Lock-free: safe on the audio thread.
    void read (ReverbParams& params) const noexcept;

private:
    const std::atomic<float>& preDelay;
    const std::atomic<float>& decay;
    const std::atomic<float>& diffusion;
    const std::atomic<float>& roomSize;
    const std::atomic<float>& width;
    const std::atomic<float>& dampingHiFreq;
    const std::atomic<float>& dampingLoFreq;
    const std::atomic<float>& dampingHiMult;
    const std::atomic<float>& dampingLoMult;
    const std::atomic<float>& modRate;
    const std::atomic<float>& modDepth;
    const std::atomic<float>& wanderHz;
    const std::atomic<float>& earlySend;
    const std::atomic<float>& earlyLvl;
};
