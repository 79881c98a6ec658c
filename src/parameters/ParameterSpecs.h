// The plug-in's parameters in host order, with their display names and plain ranges. The processor
// builds its layout from this table; tools that host the built plug-in use it to find a parameter's
// host-side index and to convert plain values to the host's normalised ones.
#pragma once

#include "parameters/ParameterIDs.h"

#include <iterator>

namespace sorv
{
enum class ParameterKind
{
    choice,     // the hall selector: an item index, 0 to maximum
    continuous, // linear float range
    integer     // whole numbers, linear range
};

struct ParameterSpec
{
    const char* id;
    const char* name;
    ParameterKind kind;
    float minimum;
    float maximum;
    float defaultValue;
    const char* unit = ""; // of the plain value, as the editor and the tools show it; "" for none
};

// wanderHz keeps its historical ID, but its value is the tail's modulation excursion in milliseconds.
// The opaque "_i_" names are engine settings the editor does not show, and settings nothing reads that
// hosts still automate and projects still save. The order is the host's parameter order and must
// never change.
inline constexpr ParameterSpec parameterSpecs[] {
    { ParamIDs::verbAlgo, "Algorithm", ParameterKind::choice, 0.0f, 23.0f, 2.0f }, // "Concert Hall L"
    { ParamIDs::focusStrength, "Focus Strength", ParameterKind::continuous, 0.0f, 100.0f, 0.0f, "%" },
    { ParamIDs::focusRecovery, "Focus Recovery", ParameterKind::continuous, 10.0f, 1200.0f, 150.0f, "ms" },
    { ParamIDs::preDelay, "Pre-Delay", ParameterKind::continuous, 0.0f, 250.0f, 0.0f, "ms" },
    { ParamIDs::decay, "Decay", ParameterKind::continuous, 0.1f, 20.0f, 2.5f, "s" },
    { ParamIDs::diffusion, "Diffusion", ParameterKind::continuous, 0.0f, 100.0f, 50.0f, "%" },
    { ParamIDs::colorAir, "Air", ParameterKind::continuous, 0.0f, 100.0f, 0.0f, "%" },
    { ParamIDs::colorWarmth, "Warmth", ParameterKind::continuous, 0.0f, 100.0f, 0.0f, "%" },
    { ParamIDs::roomSize, "Space Size", ParameterKind::continuous, 0.0f, 100.0f, 60.0f, "%" },
    { ParamIDs::width, "Space Width", ParameterKind::continuous, 0.0f, 100.0f, 100.0f, "%" },
    { ParamIDs::dampingHiFreq, "Damp Hi Freq", ParameterKind::continuous, 1000.0f, 20000.0f, 8000.0f, "Hz" },
    { ParamIDs::dampingHiMult, "Damp Hi Mult", ParameterKind::continuous, 0.2f, 1.0f, 0.5f },
    { ParamIDs::dampingLoFreq, "Damp Lo Freq", ParameterKind::continuous, 20.0f, 1000.0f, 200.0f, "Hz" },
    { ParamIDs::dampingLoMult, "Damp Lo Mult", ParameterKind::continuous, 0.2f, 1.0f, 0.5f },
    { ParamIDs::modRate, "Mod Rate", ParameterKind::continuous, 0.02f, 10.0f, 0.5f, "Hz" },
    { ParamIDs::modDepth, "Mod Depth", ParameterKind::continuous, 0.0f, 100.0f, 25.0f, "%" },
    { ParamIDs::eqHiCut, "EQ Hi-Cut", ParameterKind::continuous, 1000.0f, 20000.0f, 12000.0f, "Hz" },
    { ParamIDs::eqLoCut, "EQ Lo-Cut", ParameterKind::continuous, 20.0f, 1000.0f, 100.0f, "Hz" },
    { ParamIDs::inputGain, "Input Gain", ParameterKind::continuous, -24.0f, 24.0f, 0.0f, "dB" },
    { ParamIDs::mix, "Mix", ParameterKind::continuous, 0.0f, 100.0f, 100.0f, "%" },
    { ParamIDs::outputGain, "Output Gain", ParameterKind::continuous, -24.0f, 24.0f, 0.0f, "dB" },
    { ParamIDs::inHiCut, "_i_0001", ParameterKind::continuous, 1000.0f, 20000.0f, 20000.0f, "Hz" },
    { ParamIDs::inLoCut, "_i_0002", ParameterKind::continuous, 20.0f, 1000.0f, 20.0f, "Hz" },
    { ParamIDs::wanderHz, "_i_0003", ParameterKind::continuous, 0.0f, 5.0f, 0.15f, "ms" },
    { ParamIDs::earlySend, "_i_0004", ParameterKind::continuous, 0.0f, 2.0f, 1.0f },
    { ParamIDs::earlyLvl, "_i_0005", ParameterKind::continuous, 0.0f, 2.0f, 1.0f },
    { ParamIDs::lateLvl, "_i_0006", ParameterKind::continuous, 0.0f, 2.0f, 1.0f },
    { ParamIDs::lrDelay, "_i_0007", ParameterKind::continuous, 0.0f, 10.0f, 0.0f },
    { ParamIDs::crossApFc, "_i_0008", ParameterKind::continuous, 20.0f, 800.0f, 200.0f },
    { ParamIDs::crossApBW, "_i_0009", ParameterKind::continuous, 0.1f, 8.0f, 4.0f },
    { ParamIDs::bassBoost, "_i_0010", ParameterKind::continuous, 0.0f, 12.0f, 0.0f },
    { ParamIDs::bassBW, "_i_0011", ParameterKind::continuous, 0.1f, 2.0f, 0.7f },
    { ParamIDs::decayBand0, "_i_0012", ParameterKind::continuous, 0.0f, 1.0f, 1.0f },
    { ParamIDs::decayBand1, "_i_0013", ParameterKind::continuous, 0.0f, 1.0f, 1.0f },
    { ParamIDs::decayBand2, "_i_0014", ParameterKind::continuous, 0.0f, 1.0f, 1.0f },
    { ParamIDs::decayBand3, "_i_0015", ParameterKind::continuous, 0.0f, 1.0f, 1.0f },
    { ParamIDs::algorithm, "_i_0016", ParameterKind::integer, 0.0f, 2.0f, 0.0f },
    { ParamIDs::pageNum, "_i_0017", ParameterKind::integer, 0.0f, 1.0f, 0.0f },
};

inline constexpr int numParameters = (int) std::size (parameterSpecs);
} // namespace sorv
