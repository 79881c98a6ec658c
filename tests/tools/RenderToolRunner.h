// Test helpers for sorvane-render: a scratch folder, generated audio files, and the built tool run as
// a subprocess with its exit status, stdout and stderr captured.
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <map>
#include <optional>
#include <vector>

struct ToolRun
{
    int exitStatus = -1;
    juce::String out, err;
};

struct AudioFileContents
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    bool floatingPoint = false;
};

class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    const juce::File& path() const { return folder; }

    // Every file name in the folder, sorted: a failed run must not leave anything new behind.
    juce::StringArray fileNames() const;

private:
    juce::File folder;
};

// Deterministic noise bursts with a silent stretch, so gains and tails are easy to see.
juce::AudioBuffer<float> testSignal (int numChannels, int numSamples, float level = 0.4f,
                                     juce::int64 seed = 1);

// Writes with JUCE's own writers; the format follows the extension (.wav, .aif, .flac).
void writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate,
                     int bitsPerSample);

std::optional<AudioFileContents> readAudioFile (const juce::File& file);

// Runs the built tool with these arguments; `environment` entries ("NAME=value") go before it.
ToolRun runRenderTool (const juce::StringArray& arguments, const juce::StringArray& environment = {},
                       const juce::File& tool = juce::File (SORVANE_RENDER_TOOL));

// The same, on a pseudo-terminal (through script(1)): stdout and stderr arrive together in `out`.
ToolRun runRenderToolInTerminal (const juce::StringArray& arguments);

// The per-band RT60 lines of --ir-report: band ("full", "125", ..., "8000") to seconds.
std::map<juce::String, double> parseRt60Report (const juce::String& report);
