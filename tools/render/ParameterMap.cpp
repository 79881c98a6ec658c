// Parameter and hall-name lookup against the plug-in's own tables, with ranges checked before anything
// is loaded.
#include "ParameterMap.h"

#include "CommandLine.h"
#include "RenderError.h"
#include "TextDistance.h"
#include "presets/HallPresetNames.h"

#include <cmath>

namespace
{
// Collects every parameter ID in table order; used only as the candidate list for the "did you
// mean" suggestion.
juce::StringArray allIDs()
{
    juce::StringArray ids;
    for (const auto& spec : sorv::parameterSpecs)
        ids.add (spec.id);
    return ids;
}

// Formats with three decimals, then drops trailing zeros and a bare point, so 2.5 prints as "2.5"
// and 20 prints as "20".
juce::String number (float value)
{
    return juce::String (value, 3).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}

// A parameter whose unit is the empty C string gets no suffix; any other unit is prefixed with one
// space, for example " ms".
juce::String unitOf (const sorv::ParameterSpec& spec)
{
    return *spec.unit != 0 ? " " + juce::String (spec.unit) : juce::String();
}

// Continuous parameters show their unit; integer and choice parameters are described as whole
// numbers, without one.
juce::String rangeText (const sorv::ParameterSpec& spec)
{
    if (spec.kind == sorv::ParameterKind::continuous)
        return number (spec.minimum) + " to " + number (spec.maximum) + unitOf (spec);
    return "whole numbers from " + number (spec.minimum) + " to " + number (spec.maximum);
}
} // namespace

// Linear, case-sensitive scan over the table. The position found is also the host's parameter
// index.
int ParameterMap::indexOf (const juce::String& id)
{
    for (int i = 0; i < sorv::numParameters; ++i)
        if (id == sorv::parameterSpecs[i].id)
            return i;
    return -1;
}

// Checks run in a fixed order: the ID first, then the choice special case, then number parsing,
// the range, and finally whole-number-ness. The first failure throws a usage error.
ParameterSetting ParameterMap::resolve (const juce::String& id, const juce::String& valueText)
{
    const int index = indexOf (id);
    if (index < 0)
    {
        const auto suggestion = closestMatch (id, allIDs());
        throw RenderError (
            "unknown parameter \"" + id + "\"" +
                (suggestion.isNotEmpty() ? "; did you mean " + suggestion + "?" : juce::String()) +
                " (sorvane-render --list-parameters lists them all)",
            RenderError::Kind::usage);
    }

    const auto& spec = sorv::parameterSpecs[index];

    // The hall choice takes its value as a hall name (or its index) and is applied like --preset.
    if (spec.kind == sorv::ParameterKind::choice)
    {
        // A whole number inside the parameter's range is taken as the hall index directly;
        // anything else goes to the name lookup, which throws for unknown names. For example, "3"
        // with a maximum of 7 gives index 3, while "2.5" or "9" are looked up as names.
        const auto asNumber = parseNumber (valueText);
        const int hall = asNumber && *asNumber == std::floor (*asNumber) && *asNumber >= spec.minimum &&
                                 *asNumber <= spec.maximum
                             ? (int) *asNumber
                             : presetIndex (valueText);
        return { index, id, (float) hall, normalised (spec, (float) hall) };
    }

    const auto value = parseNumber (valueText);
    if (!value)
        throw RenderError (id + " takes a number (" + rangeText (spec) + "), not \"" + valueText + "\"",
                           RenderError::Kind::usage);

    // The range check comes before the integer check, so "12.5" for an integer parameter with a
    // maximum of 10 is reported as out of range.
    if (*value < spec.minimum || *value > spec.maximum)
        throw RenderError (id + "=" + valueText + " is out of range: " + id + " takes " + rangeText (spec),
                           RenderError::Kind::usage);
    if (spec.kind == sorv::ParameterKind::integer && *value != std::floor (*value))
        throw RenderError (id + " takes " + rangeText (spec) + ", not " + valueText,
                           RenderError::Kind::usage);

    return { index, id, (float) *value, normalised (spec, (float) *value) };
}

// Only the given name is trimmed; the comparison ignores case.
int ParameterMap::presetIndex (const juce::String& name)
{
    const auto names = presetNames();
    for (int i = 0; i < names.size(); ++i)
        if (names[i].equalsIgnoreCase (name.trim()))
            return i;

    throw RenderError ("unknown preset \"" + name + "\"; the presets are: " + names.joinIntoString (", "),
                       RenderError::Kind::usage);
}

juce::StringArray ParameterMap::presetNames()
{
    // Builds the list from the first numHallPresets entries of the name table, so a name's
    // position is its hall index.
    return juce::StringArray (sorv::hallPresetNameTable.data(), sorv::numHallPresets);
}

// Maps the value linearly onto 0..1 and clamps it. For example, with a range of 0 to 10, a value
// of 2.5 gives 0.25, and 12 gives 1.
float ParameterMap::normalised (const sorv::ParameterSpec& spec, float plainValue)
{
    return juce::jlimit (0.0f, 1.0f, (plainValue - spec.minimum) / (spec.maximum - spec.minimum));
}

// Inverse of normalised. Integer and choice values are rounded to the nearest whole number, so
// small float errors from the host do not shift them.
float ParameterMap::plain (const sorv::ParameterSpec& spec, float normalisedValue)
{
    const float value = spec.minimum + normalisedValue * (spec.maximum - spec.minimum);
    return spec.kind == sorv::ParameterKind::continuous ? value : std::round (value);
}

juce::String ParameterMap::describeAll()
{
    juce::String text;
    for (const auto& spec : sorv::parameterSpecs)
    {
        // The choice parameter's default is shown as a hall name, using the default value as an
        // index into presetNames.
        if (spec.kind == sorv::ParameterKind::choice)
            text << juce::String (spec.id).paddedRight (' ', 15)
                 << "a hall name (see --list-presets), default " << presetNames()[(int) spec.defaultValue]
                 << "\n";
        else
            text << juce::String (spec.id).paddedRight (' ', 15) << rangeText (spec) << ", default "
                 << number (spec.defaultValue) << unitOf (spec) << "\n";
    }
    return text;
}
