/*
 * Copies the reverb's parameters into a ReverbParams block. The constructor looks each one up in
 * the tree once, so read() only loads the held values and rescales a few of them into the units
 * the core takes.
 */
#include "dsp/ReverbParamReader.h"

#include "ParameterAccess.h"
#include "ParameterIDs.h"

ReverbParamReader::ReverbParamReader (juce::AudioProcessorValueTreeState& tree)
    : preDelay (rawParameterValue (tree, ParamIDs::preDelay)),
      decay (rawParameterValue (tree, ParamIDs::decay)),
      diffusion (rawParameterValue (tree, ParamIDs::diffusion)),
      roomSize (rawParameterValue (tree, ParamIDs::roomSize)),
      width (rawParameterValue (tree, ParamIDs::width)),
      dampingHiFreq (rawParameterValue (tree, ParamIDs::dampingHiFreq)),
      dampingLoFreq (rawParameterValue (tree, ParamIDs::dampingLoFreq)),
      dampingHiMult (rawParameterValue (tree, ParamIDs::dampingHiMult)),
      dampingLoMult (rawParameterValue (tree, ParamIDs::dampingLoMult)),
      modRate (rawParameterValue (tree, ParamIDs::modRate)),
      modDepth (rawParameterValue (tree, ParamIDs::modDepth)),
      wanderHz (rawParameterValue (tree, ParamIDs::wanderHz)),
      earlySend (rawParameterValue (tree, ParamIDs::earlySend)),
      earlyLvl (rawParameterValue (tree, ParamIDs::earlyLvl))
{
}

void ReverbParamReader::read (ReverbParams& params) const noexcept
{
    params.preDelayMs = preDelay.load();
    params.decaySeconds = decay.load();
    params.diffusion = diffusion.load() * 0.01f;
    // Room size maps linearly: a setting of 0 gives 0.2 and 100 gives 1.0. The core then rescales
    // it for each engine: 1.0 stays 1.0 for the early engine (0.9x + 0.1) and becomes 0.8 for the
    // tail (0.79x + 0.01).
    params.roomScale = roomSize.load() * 0.008f + 0.2f;
    params.width = width.load() * 0.01f;
    params.dampHiHz = dampingHiFreq.load();
    params.dampLoHz = dampingLoFreq.load();
    params.dampHiMult = dampingHiMult.load();
    params.dampLoMult = dampingLoMult.load();
    params.modRateHz = modRate.load();
    params.modDepth = modDepth.load() * 0.01f;
    params.wander = wanderHz.load();
    // Both levels pass unscaled, and the core clamps them to 0..1 when it applies a block.
    params.earlySend = earlySend.load();
    params.earlyLevel = earlyLvl.load();
}
