/*
 * The shared list is built once, on first call, from the header's table.
 */
#include "presets/HallPresetNames.h"

namespace sorv
{
const juce::StringArray& hallPresetNames()
{
    static const juce::StringArray names (hallPresetNameTable.data(), numHallPresets);
    return names;
}
} // namespace sorv
