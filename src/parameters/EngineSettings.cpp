/*
 * The reader binds each parameter's atomic value once, at construction. For each block it converts
 * those values into engine units: percentages become fractions, Space Size becomes the core's room
 * scale, and the two gains pass through decibel converters. The cut frequencies are read
 * separately, as plain Hz. The stored references point into the tree's parameters.
 */
#include "parameters/EngineSettings.h"

#include "dsp/GainConversion.h"
#include "parameters/ParameterIDs.h"

namespace
{
// The conversions from what the host sees to what the engine takes, one per parameter that needs one.
constexpr float percentToFraction = 0.01f;
// "Space Size" 0..100 % spans the core's room scale 0.2 .. 1.0.
constexpr float roomScalePerPercent = 0.008f;
constexpr float smallestRoomScale = 0.2f;
} // namespace

// An ID the tree does not know trips the assertion in debug builds.
const std::atomic<float>& rawParameterValue (juce::AudioProcessorValueTreeState& tree, const char* id)
{
    auto* value = tree.getRawParameterValue (id);
    jassert (value != nullptr);
    return *value;
}

// Every ID must exist in the tree, because each member is a reference bound here and cannot be
// rebound later.
EngineSettingsReader::EngineSettingsReader (juce::AudioProcessorValueTreeState& tree)
    : inputGain (rawParameterValue (tree, ParamIDs::inputGain)),
      mix (rawParameterValue (tree, ParamIDs::mix)),
      outputGain (rawParameterValue (tree, ParamIDs::outputGain)),
      focusStrength (rawParameterValue (tree, ParamIDs::focusStrength)),
      focusRecovery (rawParameterValue (tree, ParamIDs::focusRecovery)),
      colorAir (rawParameterValue (tree, ParamIDs::colorAir)),
      colorWarmth (rawParameterValue (tree, ParamIDs::colorWarmth)),
      preDelay (rawParameterValue (tree, ParamIDs::preDelay)),
      decay (rawParameterValue (tree, ParamIDs::decay)),
      diffusion (rawParameterValue (tree, ParamIDs::diffusion)),
      roomSize (rawParameterValue (tree, ParamIDs::roomSize)),
      width (rawParameterValue (tree, ParamIDs::width)),
      dampingHiFreq (rawParameterValue (tree, ParamIDs::dampingHiFreq)),
      dampingLoFreq (rawParameterValue (tree, ParamIDs::dampingLoFreq)),
      dampingHiMult (rawParameterValue (tree, ParamIDs::dampingHiMult)),
      dampingLoMult (rawParameterValue (tree, ParamIDs::dampingLoMult)),
      modRate (rawParameterValue (tree, ParamIDs::modRate)),
      modDepth (rawParameterValue (tree, ParamIDs::modDepth)),
      // The ID says Hz for history's sake; the value is the modulation's excursion in milliseconds.
      wanderMs (rawParameterValue (tree, ParamIDs::wanderHz)),
      earlySend (rawParameterValue (tree, ParamIDs::earlySend)),
      earlyLvl (rawParameterValue (tree, ParamIDs::earlyLvl)),
      inHiCut (rawParameterValue (tree, ParamIDs::inHiCut)),
      inLoCut (rawParameterValue (tree, ParamIDs::inLoCut)),
      eqHiCut (rawParameterValue (tree, ParamIDs::eqHiCut)),
      eqLoCut (rawParameterValue (tree, ParamIDs::eqLoCut))
{
}

// Unlike readCuts, this is not const, because it calls the two gain converters.
EngineSettings EngineSettingsReader::read() noexcept
{
    EngineSettings s;
    s.inputGain = inputGainOf (inputGain.load());
    // A Mix of 100 % gives wetShare 1 and dryShare 0. A Mix of 25 % gives 0.25 wet and 0.75 dry.
    s.wetShare = mix.load() * percentToFraction;
    s.outputGain = outputGainOf (outputGain.load());

    s.focusStrengthPercent = focusStrength.load();
    s.focusRecoveryMs = focusRecovery.load();
    s.airPercent = colorAir.load();
    s.warmthPercent = colorWarmth.load();

    auto& r = s.reverb;
    r.preDelayMs = preDelay.load();
    r.decaySeconds = decay.load();
    r.diffusion = diffusion.load() * percentToFraction;
    // At 0 % the room scale is 0.2. The default of 60 % gives 60 × 0.008 + 0.2 = 0.68. At 100 % it
    // is 1.0.
    r.roomScale = roomSize.load() * roomScalePerPercent + smallestRoomScale;
    r.width = width.load() * percentToFraction;
    r.dampHiHz = dampingHiFreq.load();
    r.dampLoHz = dampingLoFreq.load();
    r.dampHiMult = dampingHiMult.load();
    r.dampLoMult = dampingLoMult.load();
    r.modRateHz = modRate.load();
    r.modDepth = modDepth.load() * percentToFraction;
    r.wander = wanderMs.load();
    // Both are passed on as they stand, in the 0 to 2 range of the spec table.
    r.earlySend = earlySend.load();
    r.earlyLevel = earlyLvl.load();
    return s;
}

CutSettings EngineSettingsReader::readCuts() const noexcept
{
    // The order must match CutSettings' fields: input hi, input lo, EQ hi, EQ lo. Since all four
    // are floats, swapping two would silently exchange cutoffs.
    return { inHiCut.load(), inLoCut.load(), eqHiCut.load(), eqLoCut.load() };
}
