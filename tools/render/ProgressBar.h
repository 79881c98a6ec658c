// A one-line progress bar on stderr for long renders, redrawn in place.
#pragma once

#include <juce_core/juce_core.h>

class ProgressBar
{
public:
    // Long inputs only, and only when someone watches: never into a pipe, a file or a log.
    static bool wanted (bool quiet, double inputSeconds);

    explicit ProgressBar (juce::String label);
    ~ProgressBar();

    void update (juce::int64 inputDone, juce::int64 inputLength, double tailSeconds);

private:
    void draw (juce::int64 inputDone, juce::int64 inputLength, double tailSeconds);

    juce::String label;
    juce::int64 lastInputDone = 0, lastInputLength = 0;
    double lastTailSeconds = 0.0;
    juce::String lastLine;
    juce::uint32 lastDraw = 0;
    bool drawn = false;
};

inline constexpr double progressBarMinimumSeconds = 5.0;
