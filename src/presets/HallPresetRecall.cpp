/*
 * A hall is recalled by writing its record's values to the parameters in a fixed order, each
 * through setValueNotifyingHost so the host and listeners hear of every change. A table pairs each
 * parameter ID with a slot of the record and a scale. The same table also yields the IDs that
 * recall touches, in write order.
 */
#include "presets/HallPresetRecall.h"

#include "parameters/ParameterIDs.h"

namespace sorv
{
namespace
{
struct PresetWrite
{
    const char* id;
    int slot;    // value slot of the record, or fixedValue when negative
    float scale; // slot values stored as fractions are written as percentages
};

// Width is not stored in the records, so every recall sets it to 100 %.
constexpr float fixedWidth = 100.0f;
constexpr int fixedValue = -1;

// The order of the writes is part of the behaviour: hosts and listeners see the changes in it.
constexpr PresetWrite presetWrites[numHallPresetWrites] {
    { ParamIDs::preDelay, PresetSlot::preDelay, 1.0f },
    { ParamIDs::decay, PresetSlot::decay, 1.0f },
    { ParamIDs::diffusion, PresetSlot::diffusion, 100.0f },
    { ParamIDs::roomSize, PresetSlot::roomSize, 100.0f },
    { ParamIDs::width, fixedValue, fixedWidth },
    { ParamIDs::dampingHiMult, PresetSlot::dampingHiMult, 1.0f },
    { ParamIDs::dampingLoMult, PresetSlot::dampingLoMult, 1.0f },
    { ParamIDs::dampingHiFreq, PresetSlot::dampingHiFreq, 1.0f },
    { ParamIDs::dampingLoFreq, PresetSlot::dampingLoFreq, 1.0f },
    { ParamIDs::inHiCut, PresetSlot::inHiCut, 1.0f },
    { ParamIDs::inLoCut, PresetSlot::inLoCut, 1.0f },
    { ParamIDs::eqHiCut, PresetSlot::eqHiCut, 1.0f },
    { ParamIDs::eqLoCut, PresetSlot::eqLoCut, 1.0f },
    { ParamIDs::earlySend, PresetSlot::earlySend, 1.0f },
    { ParamIDs::earlyLvl, PresetSlot::earlyLvl, 1.0f },
    { ParamIDs::modRate, PresetSlot::modRate, 1.0f },
    { ParamIDs::modDepth, PresetSlot::modDepth, 100.0f },
    { ParamIDs::wanderHz, PresetSlot::wanderHz, 1.0f },
};
} // namespace

const HallPreset* writeHallPreset (juce::AudioProcessorValueTreeState& parameters, int index)
{
    // An index out of range writes nothing and returns null.
    if (index < 0 || index >= numHallPresets)
        return nullptr;

    const auto& record = HallPresets[(size_t) index];
    for (const auto& write : presetWrites)
    {
        auto* parameter = parameters.getParameter (write.id);
        // A missing ID is skipped, and the remaining writes still happen.
        if (parameter == nullptr)
            continue;
        // For a fixed entry, the scale is the value itself. Otherwise, for example, a stored
        // diffusion of 0.7 becomes 70 %, and convertTo0to1 then maps that plain value into the
        // parameter's normalised range.
        const float value = write.slot == fixedValue ? write.scale : record.values[write.slot] * write.scale;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
    return &record;
}

// The IDs come in the same order as the writes, so a caller can match each ID to its position.
std::array<const char*, numHallPresetWrites> hallPresetParameterIDs()
{
    std::array<const char*, numHallPresetWrites> ids {};
    for (size_t i = 0; i < ids.size(); ++i)
        ids[i] = presetWrites[i].id;
    return ids;
}
} // namespace sorv
