// The engine's settings for one block, in the units the stages take. The processor reads them from the
// parameter tree once, at the start of each block; nothing below the processor sees the parameter tree.
#pragma once

#include "dsp/GainConversion.h"
#include "dsp/ReverbParams.h"

#include <juce_audio_processors/juce_audio_processors.h>

struct EngineSettings
{
    float inputGain = 1.0f;  // linear, on the dry path before everything else
    float wetShare = 1.0f;   // of the mix; the dry share is the rest
    float outputGain = 1.0f; // linear, after the mix
    float focusStrengthPercent = 0.0f;
    float focusRecoveryMs = 150.0f;
    float airPercent = 0.0f;
    float warmthPercent = 0.0f;
    ReverbParams reverb; // the core's block; its version is the core's business

    float dryShare() const noexcept { return 1.0f - wetShare; }
};

// The four cut filters' frequencies in Hz. They reach the filters as requests (from the parameter
// listener, or at preparation), not with the per-block settings: a filter glides towards a new cutoff.
struct CutSettings
{
    float inHiCutHz, inLoCutHz, eqHiCutHz, eqLoCutHz;
};

// Looks every parameter up once, so that reading costs no string comparison. Lock-free: the audio
// thread reads through it.
class EngineSettingsReader
{
public:
    explicit EngineSettingsReader (juce::AudioProcessorValueTreeState& tree);

    // Audio thread (or while it is stopped).
    EngineSettings read() noexcept;
    CutSettings readCuts() const noexcept;

private:
    using Value = const std::atomic<float>&;
    Value inputGain, mix, outputGain;
    Value focusStrength, focusRecovery, colorAir, colorWarmth;
    Value preDelay, decay, diffusion, roomSize, width;
    Value dampingHiFreq, dampingLoFreq, dampingHiMult, dampingLoMult;
    Value modRate, modDepth, wanderMs, earlySend, earlyLvl;
    Value inHiCut, inLoCut, eqHiCut, eqLoCut;
    DecibelsToGainOnChange inputGainOf, outputGainOf;
};

// A parameter's value as the tree keeps it, for readers on any thread.
const std::atomic<float>& rawParameterValue (juce::AudioProcessorValueTreeState& tree, const char* id);
