// Writes a hall preset's eighteen reverb settings into the parameter tree as ordinary parameter
// changes, so that the host, the editor and the saved state all see them.
#pragma once

#include "presets/HallPresets.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace sorv
{
inline constexpr int numHallPresetWrites = 18;

// Returns the record it wrote, or nullptr when the index names no preset. Each write is limited to its
// parameter's range and notifies the parameter's listeners, without a change gesture.
const HallPreset* writeHallPreset (juce::AudioProcessorValueTreeState& parameters, int index);

// The IDs of the parameters recall writes, in the order it writes them.
std::array<const char*, numHallPresetWrites> hallPresetParameterIDs();
} // namespace sorv
