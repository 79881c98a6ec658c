// Test fixture: the built VST3 bundle loaded through JUCE's VST3 hosting, driven the way a DAW
// drives it (prepare, process, automate, save and restore state).
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class HostedPlugin
{
public:
    // The bundle this build produced, not an installed copy.
    static juce::File builtBundle();

    explicit HostedPlugin (double sampleRate = 48000.0, int blockSize = 512);

    const juce::PluginDescription& description() const { return desc; }
    juce::AudioPluginInstance& instance() { return *plugin; }

    // The plug-in's own VST3 component, for calls a host makes on it directly (setState, getState).
    Steinberg::Vst::IComponent& component();

    // The host-side parameter with this display name, or nullptr.
    juce::AudioProcessorParameter* parameterNamed (const juce::String& name) const;

    void prepare (double sampleRate, int blockSize);
    void process (juce::AudioBuffer<float>& buffer);

    // Changes the plug-in makes itself (preset recall, restores) reach the host's side of the
    // parameters from the message loop, as in a DAW.
    static void pumpMessages (int milliseconds = 250);

    juce::MemoryBlock saveState();
    void restoreState (const juce::MemoryBlock& state);

private:
    juce::PluginDescription desc;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::MidiBuffer midi;
};
