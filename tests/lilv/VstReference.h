// The same settings rendered through the built VST3 bundle, by sorvane-render (which hosts it with
// JUCE's VST3 hosting) in a separate process, for comparing the LV2 plug-in's output bit for bit.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct StereoSignal
{
    std::vector<float> left, right;
};

// 32-bit float WAV files, as sorvane-render reads and writes them with --float.
void writeFloatWav (const std::string& path, const StereoSignal& signal, int sampleRate);
StereoSignal readFloatWav (const std::string& path);

// Renders `input` at 48 kHz through the VST3 with the hall (a name, or "" for none) and then each
// plain value set, in blocks of `blockSize`, with no tail.
StereoSignal renderThroughVst3 (const StereoSignal& input, const std::string& hall,
                                const std::vector<std::pair<std::string, float>>& settings, int blockSize);
