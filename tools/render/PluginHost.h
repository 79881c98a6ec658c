// The built plug-in loaded through JUCE's VST3 hosting, driven the way a DAW drives it: find the
// bundle, set the buses, apply a preset and parameter values, prepare and process blocks.
#pragma once

#include "ParameterMap.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class PluginHost
{
public:
    // Where the bundle is looked for without --plugin, in order: the build tree the tool was built in
    // (found beside the tool's executable), then ~/.vst3, then the lib/vst3 folder beside the tool's
    // bin folder (where the package installs both).
    static juce::Array<juce::File> defaultBundleLocations();

    // The chosen bundle, or the first default location that exists. Throws RenderError saying where
    // it looked.
    static juce::File locateBundle (const std::optional<juce::File>& chosen);

    // Loads the bundle and checks that it is this plug-in, with the parameter layout the tool knows.
    explicit PluginHost (const juce::File& bundle);
    ~PluginHost();

    const juce::File& bundle() const { return bundleFile; }

    // Mono input (one channel in, two out) or stereo in and out. Throws if the plug-in refuses.
    void setInputChannels (int numInputChannels);

    // Recalls a hall first, then applies each setting in order, pumping the message loop so that the
    // plug-in has finished its own recall before any setting overrides it; then verifies them.
    void applySettings (std::optional<int> hallIndex, const std::vector<ParameterSetting>& settings);

    // Reads the processor's values back from its saved state and throws RenderError if the hall or any
    // setting last applied is not what the processor holds.
    void verifySettings();

    // The processor's own parameter values in plain units, by ID, from its saved state.
    std::map<juce::String, float> processorValues();

    // Starts from a clean engine state: a DAW's stop, then start.
    void prepare (double sampleRate, int blockSize);
    void process (juce::AudioBuffer<float>& buffer);
    int latencySamples() const;

private:
    static void pumpMessages (int milliseconds);
    void setFromHost (int index, float normalisedValue);

    juce::File bundleFile;
    std::optional<int> appliedHall;
    std::vector<ParameterSetting> appliedSettings;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::MidiBuffer midi;
};
