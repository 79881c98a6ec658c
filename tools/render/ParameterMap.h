// Maps the plug-in's parameter IDs and hall names to the hosted plug-in's parameters. A VST3 host sees
// parameters by index, in the plug-in's layout order, with normalised values; users give IDs and
// values in the parameters' own units.
#pragma once

#include "parameters/ParameterSpecs.h"

#include <juce_core/juce_core.h>

struct ParameterSetting
{
    int hostIndex;
    juce::String id;
    float plainValue;
    float normalisedValue;
};

class ParameterMap
{
public:
    // Index in the layout order (which is the host's), or -1.
    static int indexOf (const juce::String& id);

    // Checks the ID and the value against the parameter's range. Throws RenderError naming the closest
    // ID for unknown ones and the range for values outside it.
    static ParameterSetting resolve (const juce::String& id, const juce::String& valueText);

    // The index of a hall name (case does not matter), or a RenderError listing every name.
    static int presetIndex (const juce::String& name);
    static juce::StringArray presetNames();

    static float normalised (const sorv::ParameterSpec& spec, float plainValue);
    static float plain (const sorv::ParameterSpec& spec, float normalisedValue);

    // One line per parameter: ID, range and default.
    static juce::String describeAll();

    static constexpr const char* hallChoiceID = ParamIDs::verbAlgo;
};
