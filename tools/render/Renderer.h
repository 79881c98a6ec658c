// Runs audio through the hosted plug-in in fixed-size blocks, as a DAW's offline bounce does, and
// then renders the reverb's tail: for a fixed time, or until the output has died away.
#pragma once

#include "PluginHost.h"

#include <atomic>
#include <functional>
#include <optional>

class Renderer
{
public:
    // Fills channels [0, number of input channels) of `block` with `numSamples` input samples from
    // `position` on; the rest of the block is silent already.
    using Source =
        std::function<void (juce::AudioBuffer<float>& block, juce::int64 position, int numSamples)>;
    // Receives the output, stereo, in order.
    using Sink =
        std::function<void (const juce::AudioBuffer<float>& output, int startSample, int numSamples)>;
    // Input samples done of the total, and tail seconds rendered so far.
    using Progress = std::function<void (juce::int64 inputDone, juce::int64 inputLength, double tailSeconds)>;

    static constexpr double maxAutoTailSeconds = 30.0;
    // The automatic tail ends once the output has stayed below the silence level this long; that
    // quiet stretch is kept, so the file ends in silence.
    static constexpr double quietHoldSeconds = 0.25;

    struct Tail
    {
        std::optional<double> fixedSeconds; // exactly this long; otherwise automatic
        double silenceDecibels = -90.0;     // automatic: the level the output must stay below...
        bool relativeToPeak = false;        // ...in dBFS, or below the output's peak so far,
        double peakIgnoresSeconds = 0.0;    // not counting the opening this long

        static Tail fromOption (std::optional<double> seconds) { return { seconds }; }
    };

    struct Result
    {
        juce::int64 outputLength = 0;
        bool tailCutShort = false; // the automatic tail hit its cap while still audible
    };

    Renderer (PluginHost& host, double sampleRate, int blockSize);

    // Stops between blocks (with a RenderError) once `*cancel` is set.
    void setCancelFlag (const std::atomic<bool>* cancel) { cancelFlag = cancel; }

    // Prepares the plug-in, so every render starts from a clean engine.
    Result render (juce::int64 inputLength, const Tail& tail, const Source& source, const Sink& sink,
                   const Progress& progress = {});

private:
    PluginHost& host;
    double sampleRate;
    int blockSize;
    const std::atomic<bool>* cancelFlag = nullptr;
};
