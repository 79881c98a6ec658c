// The 24 hall names, in the item order of the hall selector and of the preset table.
#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace sorv
{
inline constexpr int numHallPresets = 24;

// The fixed table both the parameter's choice list and the editor's selector are built from.
extern const std::array<const char*, numHallPresets> hallPresetNameTable;

// One list shared by every processor instance, built on first use and kept until the module unloads.
const juce::StringArray& hallPresetNames();
} // namespace sorv
