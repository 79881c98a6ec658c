// sorvane-render's command line: what to render, with which settings, and where to write it.
#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

struct RenderOptions
{
    std::optional<juce::File> input, output;
    std::optional<juce::File> plugin;

    std::optional<juce::String> preset;
    std::vector<std::pair<juce::String, juce::String>> settings; // --set ID=VALUE, in command-line order

    int blockSize = 512;
    std::optional<double> tailSeconds; // empty: automatic tail
    bool floatOutput = false;

    std::optional<juce::File> irPicture, irWav;
    bool irReport = false;

    bool quiet = false;
    bool help = false, listPresets = false, listParameters = false;

    bool rendersInput() const { return input.has_value(); }
    bool rendersImpulse() const { return irPicture || irWav || irReport; }
};

inline constexpr int minBlockSize = 1, maxBlockSize = 16384;
inline constexpr double maxFixedTailSeconds = 120.0;

// Throws RenderError (usage) for anything it cannot make sense of. Parameter IDs, values and preset
// names are checked later, against the plug-in's parameter table.
RenderOptions parseCommandLine (const juce::StringArray& arguments);

juce::String usageText();

// The whole text as a number, or nothing ("2.5" yes, "2.5s" and "" no).
std::optional<double> parseNumber (const juce::String& text);
