#include "presets/HallPresetRecall.h"

#include "ParameterIDs.h"

namespace sorv
{
namespace
{
void writeParameter (juce::AudioProcessorValueTreeState& parameters, const char* id, float plainValue)
{
    if (auto* parameter = parameters.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}
} // namespace

const HallPreset* writeHallPreset (juce::AudioProcessorValueTreeState& parameters, int index)
{
    if (index < 0 || index >= numHallPresets)
        return nullptr;

    const auto& v = HallPresets[(size_t) index].values;
    namespace S = PresetSlot;

    // The order of the writes is part of the behaviour: hosts and listeners see the changes in it.
    writeParameter (parameters, ParamIDs::preDelay, v[S::preDelay]);
    writeParameter (parameters, ParamIDs::decay, v[S::decay]);
    writeParameter (parameters, ParamIDs::diffusion, v[S::diffusion] * 100.0f);
    writeParameter (parameters, ParamIDs::roomSize, v[S::roomSize] * 100.0f);
    writeParameter (parameters, ParamIDs::width, 100.0f);
    writeParameter (parameters, ParamIDs::dampingHiMult, v[S::dampingHiMult]);
    writeParameter (parameters, ParamIDs::dampingLoMult, v[S::dampingLoMult]);
    writeParameter (parameters, ParamIDs::dampingHiFreq, v[S::dampingHiFreq]);
    writeParameter (parameters, ParamIDs::dampingLoFreq, v[S::dampingLoFreq]);
    writeParameter (parameters, ParamIDs::inHiCut, v[S::inHiCut]);
    writeParameter (parameters, ParamIDs::inLoCut, v[S::inLoCut]);
    writeParameter (parameters, ParamIDs::eqHiCut, v[S::eqHiCut]);
    writeParameter (parameters, ParamIDs::eqLoCut, v[S::eqLoCut]);
    writeParameter (parameters, ParamIDs::earlySend, v[S::earlySend]);
    writeParameter (parameters, ParamIDs::earlyLvl, v[S::earlyLvl]);
    writeParameter (parameters, ParamIDs::modRate, v[S::modRate]);
    writeParameter (parameters, ParamIDs::modDepth, v[S::modDepth] * 100.0f);
    writeParameter (parameters, ParamIDs::wanderHz, v[S::wanderHz]);

    return &HallPresets[(size_t) index];
}
} // namespace sorv
