// The 24 hall names, in the item order of the hall selector and of the preset table.
#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace sorv
{
inline constexpr int numHallPresets = 24;

// The fixed table both the parameter's choice list and the editor's selector are built from. The last
// three read "Palace", not "Palace Hall": users see these names, the preset records keep their longer
// internal ones. A header-only table, so that tools hosting the built plug-in can name the halls too.
inline constexpr std::array<const char*, numHallPresets> hallPresetNameTable {
    "Concert Hall S", "Concert Hall M", "Concert Hall L", "Bright Hall S", "Bright Hall M",
    "Bright Hall L",  "Dirty Hall S",   "Dirty Hall M",   "Dirty Hall L",  "Chaotic Hall S",
    "Chaotic Hall M", "Chaotic Hall L", "Vocal Hall S",   "Vocal Hall M",  "Vocal Hall L",
    "Synth Hall S",   "Synth Hall M",   "Synth Hall L",   "Cathedral S",   "Cathedral M",
    "Cathedral L",    "Palace S",       "Palace M",       "Palace L",
};

// One list shared by every processor instance, built on first use and kept until the module unloads.
const juce::StringArray& hallPresetNames();
} // namespace sorv
