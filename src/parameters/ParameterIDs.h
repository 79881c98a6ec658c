// String IDs of the plug-in's parameters. Host automation, saved state, presets and the editor all
// address parameters by these names, so they must never change.
#pragma once

namespace ParamIDs
{
// This is the hall selector. Its value is an index into the 24 hall names, and choosing a hall
// writes that preset's values to the parameters that recall lists.
inline constexpr const char* verbAlgo = "verbAlgo";
inline constexpr const char* focusStrength = "focusStrength";
inline constexpr const char* focusRecovery = "focusRecovery";
// preDelay, decay, diffusion and roomSize are also read by the tail length reporter, so the tail
// the host hears of follows them.
inline constexpr const char* preDelay = "preDelay";
inline constexpr const char* decay = "decay";
inline constexpr const char* diffusion = "diffusion";
inline constexpr const char* colorAir = "colorAir";
inline constexpr const char* colorWarmth = "colorWarmth";
inline constexpr const char* roomSize = "roomSize";
inline constexpr const char* width = "width";
inline constexpr const char* dampingHiFreq = "dampingHiFreq";
inline constexpr const char* dampingHiMult = "dampingHiMult";
inline constexpr const char* dampingLoFreq = "dampingLoFreq";
inline constexpr const char* dampingLoMult = "dampingLoMult";
inline constexpr const char* modRate = "modRate";
inline constexpr const char* modDepth = "modDepth";
// The EQ cuts reach the filters through readCuts rather than with the per-block settings.
inline constexpr const char* eqHiCut = "eqHiCut";
inline constexpr const char* eqLoCut = "eqLoCut";
// Input and output gain are in decibels. Mix is a percentage that the settings reader turns into
// the wet share.
inline constexpr const char* inputGain = "inputGain";
inline constexpr const char* mix = "mix";
inline constexpr const char* outputGain = "outputGain";
// The input cuts, like the EQ cuts, are written by hall recall and read as plain Hz.
inline constexpr const char* inHiCut = "inHiCut";
inline constexpr const char* inLoCut = "inLoCut";
inline constexpr const char* wanderHz = "wanderHz";
inline constexpr const char* earlySend = "earlySend";
inline constexpr const char* earlyLvl = "earlyLvl";
inline constexpr const char* lateLvl = "lateLvl";
inline constexpr const char* lrDelay = "lrDelay";
inline constexpr const char* crossApFc = "crossApFc";
inline constexpr const char* crossApBW = "crossApBW";
inline constexpr const char* bassBoost = "bassBoost";
inline constexpr const char* bassBW = "bassBW";
inline constexpr const char* decayBand0 = "decayBand0";
inline constexpr const char* decayBand1 = "decayBand1";
inline constexpr const char* decayBand2 = "decayBand2";
inline constexpr const char* decayBand3 = "decayBand3";
// algorithm and pageNum are whole-number parameters in the spec table, unlike verbAlgo, which is a
// choice.
inline constexpr const char* algorithm = "algorithm";
inline constexpr const char* pageNum = "pageNum";
} // namespace ParamIDs
