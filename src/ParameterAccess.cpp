/*
 * Binds each field to the tree's atomic for its ID once, at construction, so per-block reads need
 * no lookup by name; the references point into the tree, which must outlive this struct.
 */
#include "ParameterAccess.h"

#include "ParameterIDs.h"

ChainParameterValues::ChainParameterValues (juce::AudioProcessorValueTreeState& tree)
    : inputGain (rawParameterValue (tree, ParamIDs::inputGain)),
      mix (rawParameterValue (tree, ParamIDs::mix)),
      outputGain (rawParameterValue (tree, ParamIDs::outputGain)),
      focusStrength (rawParameterValue (tree, ParamIDs::focusStrength)),
      focusRecovery (rawParameterValue (tree, ParamIDs::focusRecovery)),
      colorAir (rawParameterValue (tree, ParamIDs::colorAir)),
      colorWarmth (rawParameterValue (tree, ParamIDs::colorWarmth)),
      inHiCut (rawParameterValue (tree, ParamIDs::inHiCut)),
      inLoCut (rawParameterValue (tree, ParamIDs::inLoCut)),
      eqHiCut (rawParameterValue (tree, ParamIDs::eqHiCut)),
      eqLoCut (rawParameterValue (tree, ParamIDs::eqLoCut))
{
}
