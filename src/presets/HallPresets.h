// The built-in hall presets: fixed records of reverb settings, one per item of the hall selector.
#pragma once

#include "presets/HallPresetNames.h"

#include <array>
#include <cstdint>

namespace sorv
{
struct HallPreset
{
    const char* name; // the record's own name; users see hallPresetNames() instead
    std::uint64_t nameLength;
    std::int32_t familyCode; // one value per hall character, shared by its three sizes
    std::int32_t spare;
    float values[30];
};

// Value slots that recall reads. The slots not listed here are carried in the records but unused.
namespace PresetSlot
{
enum : int
{
    roomSize = 0, // fraction, x 100 for the parameter
    decay = 2,
    diffusion = 3, // fraction, x 100
    preDelay = 4,
    modDepth = 5, // fraction, x 100
    modRate = 6,
    dampingHiMult = 7,
    dampingLoMult = 8,
    dampingLoFreq = 9,
    dampingHiFreq = 10,
    inHiCut = 11,
    inLoCut = 12,
    eqHiCut = 13,
    eqLoCut = 14,
    earlySend = 15,
    earlyLvl = 16,
    wanderHz = 20,
};
}

extern const std::array<HallPreset, numHallPresets> HallPresets;
} // namespace sorv
