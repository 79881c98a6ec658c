#include "presets/HallPresetNames.h"

namespace sorv
{
// The last three read "Palace", not "Palace Hall": users see these names, the preset records keep
// their longer internal ones.
const std::array<const char*, numHallPresets> hallPresetNameTable {
    "Concert Hall S", "Concert Hall M", "Concert Hall L", "Bright Hall S", "Bright Hall M",
    "Bright Hall L",  "Dirty Hall S",   "Dirty Hall M",   "Dirty Hall L",  "Chaotic Hall S",
    "Chaotic Hall M", "Chaotic Hall L", "Vocal Hall S",   "Vocal Hall M",  "Vocal Hall L",
    "Synth Hall S",   "Synth Hall M",   "Synth Hall L",   "Cathedral S",   "Cathedral M",
    "Cathedral L",    "Palace S",       "Palace M",       "Palace L",
};

const juce::StringArray& hallPresetNames()
{
    static const juce::StringArray names (hallPresetNameTable.data(), numHallPresets);
    return names;
}
} // namespace sorv
