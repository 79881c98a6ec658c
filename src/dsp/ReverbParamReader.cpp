#include "dsp/ReverbParamReader.h"

#include "ParameterIDs.h"

namespace
{
const std::atomic<float>& rawValue (juce::AudioProcessorValueTreeState& tree, const char* id)
{
    auto* value = tree.getRawParameterValue (id);
    jassert (value != nullptr);
    return *value;
}
} // namespace

ReverbParamReader::ReverbParamReader (juce::AudioProcessorValueTreeState& tree)
    : preDelay (rawValue (tree, ParamIDs::preDelay)), decay (rawValue (tree, ParamIDs::decay)),
      diffusion (rawValue (tree, ParamIDs::diffusion)), roomSize (rawValue (tree, ParamIDs::roomSize)),
      width (rawValue (tree, ParamIDs::width)), dampingHiFreq (rawValue (tree, ParamIDs::dampingHiFreq)),
      dampingLoFreq (rawValue (tree, ParamIDs::dampingLoFreq)),
      dampingHiMult (rawValue (tree, ParamIDs::dampingHiMult)),
      dampingLoMult (rawValue (tree, ParamIDs::dampingLoMult)), modRate (rawValue (tree, ParamIDs::modRate)),
      modDepth (rawValue (tree, ParamIDs::modDepth)), wanderHz (rawValue (tree, ParamIDs::wanderHz)),
      earlySend (rawValue (tree, ParamIDs::earlySend)), earlyLvl (rawValue (tree, ParamIDs::earlyLvl))
{
}

void ReverbParamReader::read (ReverbParams& params) const noexcept
{
    params.preDelayMs = preDelay.load();
    params.decaySeconds = decay.load();
    params.diffusion = diffusion.load() * 0.01f;
    params.roomScale = roomSize.load() * 0.008f + 0.2f;
    params.width = width.load() * 0.01f;
    params.dampHiHz = dampingHiFreq.load();
    params.dampLoHz = dampingLoFreq.load();
    params.dampHiMult = dampingHiMult.load();
    params.dampLoMult = dampingLoMult.load();
    params.modRateHz = modRate.load();
    params.modDepth = modDepth.load() * 0.01f;
    params.wander = wanderHz.load();
    params.earlySend = earlySend.load();
    params.earlyLevel = earlyLvl.load();
}
