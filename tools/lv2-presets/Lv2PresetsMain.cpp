// sorvane-lv2-presets BUNDLE URI: writes the 24 halls into an LV2 bundle as presets (presets.ttl, listed
// in manifest.ttl), so that an LV2 host's preset menu sets the hall and the eighteen values a recall
// writes, and the host's controls show them.
//
// Each preset holds Algorithm and the values a recall leaves in the processor's parameters, read back
// from a processor rather than from the records, so that setting the ports lands on exactly the values
// choosing the hall in the editor gives. Running it again rewrites the presets and the manifest's list
// of them; the rest of the manifest is kept.
#include "PluginProcessor.h"
#include "parameters/ParameterIDs.h"
#include "presets/HallPresetNames.h"
#include "presets/HallPresetRecall.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <charconv>
#include <iostream>

namespace
{
const juce::String manifestMarker = "# The hall presets (sorvane-lv2-presets).";

// The shortest text that reads back as exactly this float, as a Turtle decimal or double.
juce::String ttlNumber (float value)
{
    char text[64] {};
    const auto result = std::to_chars (std::begin (text), std::end (text) - 1, value);
    *result.ptr = 0;
    juce::String number (text);
    if (!number.containsAnyOf (".e"))
        number << ".0";
    return number;
}

juce::String presetUri (const juce::String& pluginUri, int hall)
{
    const auto slug = sorv::hallPresetNames()[hall].toLowerCase().replaceCharacter (' ', '-');
    return pluginUri + ":preset-" + slug;
}

juce::String portValue (const char* symbol, float value)
{
    return juce::String ("\t\tlv2:symbol \"") + symbol + "\" ;\n\t\tpset:value " + ttlNumber (value) + " ;\n";
}

juce::String presetsTtl (const juce::String& pluginUri)
{
    juce::String ttl = "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
                       "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                       "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n";

    SorvaneAudioProcessor processor;
    auto& parameters = processor.parameters;
    const auto ids = sorv::hallPresetParameterIDs();

    for (int hall = 0; hall < sorv::numHallPresets; ++hall)
    {
        sorv::writeHallPreset (parameters, hall);

        ttl << "\n<" << presetUri (pluginUri, hall) << ">\n"
            << "\ta pset:Preset ;\n"
            << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
            << "\trdfs:label \"" << sorv::hallPresetNames()[hall] << "\" ;\n"
            << "\tlv2:port [\n"
            << portValue (ParamIDs::verbAlgo, (float) hall);
        for (const auto* id : ids)
            ttl << "\t] , [\n" << portValue (id, parameters.getRawParameterValue (id)->load());
        ttl << "\t] .\n";
    }
    return ttl;
}

juce::String manifestWithPresets (const juce::String& manifest, const juce::String& pluginUri)
{
    auto text = manifest.upToFirstOccurrenceOf (manifestMarker, false, false).trimEnd() + "\n\n" +
                manifestMarker + "\n";
    if (!text.contains ("@prefix pset:"))
        text = "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n" + text;
    for (int hall = 0; hall < sorv::numHallPresets; ++hall)
        text << "\n<" << presetUri (pluginUri, hall) << ">\n"
             << "\ta pset:Preset ;\n"
             << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
             << "\trdfs:seeAlso <presets.ttl> .\n";
    return text;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: sorvane-lv2-presets BUNDLE_DIR PLUGIN_URI\n";
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File bundle (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::String pluginUri (argv[2]);

    const auto manifestFile = bundle.getChildFile ("manifest.ttl");
    if (!manifestFile.existsAsFile())
    {
        std::cerr << "sorvane-lv2-presets: no manifest.ttl in " << bundle.getFullPathName() << "\n";
        return 1;
    }
    const bool written =
        bundle.getChildFile ("presets.ttl").replaceWithText (presetsTtl (pluginUri)) &&
        manifestFile.replaceWithText (manifestWithPresets (manifestFile.loadFileAsString(), pluginUri));
    if (!written)
    {
        std::cerr << "sorvane-lv2-presets: could not write to " << bundle.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
