// One plug-in loaded through JUCE's hosting, driven by a host's audio thread on stereo blocks, with
// the CPU time of its processing calls counted.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace peer
{

struct Failure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// A value in the parameter's own units; the parameter is found by its ID or its display name.
struct Setting
{
    const char* parameter;
    float value;
};

// Where a plug-in comes from: a format that found it, and its description.
struct Source
{
    juce::String label;
    juce::AudioPluginFormat* format;
    juce::PluginDescription description;
};

// Ours: the VST3 bundle at this path.
Source findVst3 (juce::AudioPluginFormat& vst3, const juce::File& bundle);

// An installed LV2 plug-in, by its URI; nullopt when it is not installed.
std::optional<Source> findLv2 (juce::LV2PluginFormat& lv2, const juce::String& uri);

// Audio played and the CPU time it took. For several instances, audioSeconds adds up every instance's
// audio, so that the factor is that of one instance among them.
struct Played
{
    double audioSeconds = 0.0;
    double cpuSeconds = 0.0;
    double realtimeFactor() const { return audioSeconds / cpuSeconds; }
};

class Plugin
{
public:
    // A new instance prepared for stereo at this rate and block size, with the settings applied and read
    // back from the host's side; a second of noise plays through it untimed, so smoothing and delay
    // lines settle.
    Plugin (const Source& source, double sampleRate, int blockSize, const std::vector<Setting>& settings);
    ~Plugin();

    // Plays `seconds` of `input`, looped, in blocks.
    Played play (const juce::AudioBuffer<float>& input, double seconds);

    // The next block of `input` (looped) through the plug-in.
    void processNext (const juce::AudioBuffer<float>& input);

    double sampleRate() const { return rate; }
    int blockSize() const { return block.getNumSamples(); }

private:
    juce::AudioProcessorParameter& parameter (const juce::String& idOrName) const;

    std::unique_ptr<juce::AudioPluginInstance> instance;
    double rate;
    juce::AudioBuffer<float> block;
    juce::MidiBuffer midi;
    int position = 0;
};

// Plays `seconds` of `input` through every plug-in (all at one rate and block size), a block of each in
// turn, as a host's audio thread runs a session's tracks. The whole loop is timed, copying each block's
// input included: timing every call on its own would cost more than a small block's processing.
Played playTogether (const std::vector<Plugin*>& plugins, const juce::AudioBuffer<float>& input,
                     double seconds);

// Stereo white noise, uniform in [-0.5, 0.5): one second, the same for every plug-in and run.
juce::AudioBuffer<float> whiteNoise (double sampleRate);
} // namespace peer
