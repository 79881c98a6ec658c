// The processor the host instantiates: identity, bus rules, the parameter tree and the engine.
//
// How a setting reaches the sound:
//   host or editor -> parameter tree (atomics, one per parameter)
//   -> EngineSettings (parameters/, beside the parameter table), read once at the start of each block,
//      in the stages' units
//   -> the stages: input cuts -> reverb core (early reflections, tail) -> -9 dB trim -> EQ cuts -> focus
//      -> air -> warmth, then mixed with the dry signal -> output.
// The cut filters glide, so their frequencies arrive as requests from a parameter listener instead.
// The reverb core takes its settings as a versioned block and reconfigures its engines only when a new
// version is published.
// Choosing a hall is a parameter listener too: it writes the hall's eighteen settings into the tree as
// ordinary parameter changes. Saved state is the tree itself; a restore (state/, with the checks of what a
// saved state may hold) takes the saved values over without recalling a hall, then has the core re-apply
// its settings. What the host is told besides (the echo of a hall's values, the tail length) is in host/.
#pragma once

#include "dsp/AirEQ.h"
#include "dsp/AnalogWarmth.h"
#include "dsp/CutEQ.h"
#include "dsp/FocusDucker.h"
#include "dsp/ReverbParams.h"
#include "dsp/ReverbWrapper.h"
#include "dsp/WetPathSleep.h"
#include "host/HostParameterEcho.h"
#include "host/TailLength.h"
#include "parameters/EngineSettings.h"
#include "state/StateRestorer.h"

#include <juce_audio_processors/juce_audio_processors.h>

class SorvaneAudioProcessor : public juce::AudioProcessor, public juce::AudioProcessorValueTreeState::Listener
{
public:
    SorvaneAudioProcessor();
    ~SorvaneAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    // For tests and tools: the reverb core's settings block as last published.
    const ReverbParams& getLastPushedParams() const noexcept { return reverb.lastPublished(); }

    // For tests and benchmarks, before processing: whether silent blocks may be skipped once the reverb has
    // died away (on by default), and whether they are being skipped now.
    void allowWetPathSleep (bool shouldSleep) noexcept { wetPathSleep.allow (shouldSleep); }
    bool isWetPathAsleep() const noexcept { return wetPathSleep.isAsleep(); }

    // False after a preparation ran out of memory: audio then passes through untouched until a
    // later preparation succeeds.
    bool isEngineReady() const noexcept { return engineReady.load (std::memory_order_relaxed); }

private:
    // Writes hall preset `index` into the parameters and makes the engine take it over.
    void recallHallPreset (int index);

public:
    juce::AudioProcessorValueTreeState parameters;

private:
    EngineSettingsReader settingsReader { parameters };
    // Restores saved state; recall asks it whether a change comes from a restore.
    StateRestorer stateRestorer { parameters };
    HostParameterEcho hallRecallEcho;
    TailLengthReporter tailLength { *this, parameters };

    FocusDucker focus;
    AirEQ<float> air;
    AnalogWarmth<float> warmth;
    ReverbWrapper reverb;
    WetPathSleep wetPathSleep;
    juce::AudioBuffer<float> reverbOut;
    juce::AudioBuffer<float> reverbIn;
    CutEQ<float, false> inHiCutFilter;
    CutEQ<float, true> inLoCutFilter;
    CutEQ<float, false> eqHiCutFilter;
    CutEQ<float, true> eqLoCutFilter;

    std::atomic<bool> engineReady { false };
    int preparedBlockSize = 1;

    // What the engines were last prepared for. VST3 hosts deactivate and reactivate a plug-in for each
    // latency notice, which also stands for a new tail: preparing again for the same setup keeps the
    // hall ringing instead of cutting it. A switch between playing live and rendering offline starts
    // from silence, so that a bounce never begins with the hall of what played before it.
    struct PreparedSetup
    {
        double sampleRate = 0.0;
        int blockSize = 0, inputChannels = 0, outputChannels = 0;
        bool offline = false;
        bool operator== (const PreparedSetup& other) const noexcept;
    };
    PreparedSetup preparedFor;

    void prepareEngine (double sampleRate, int samplesPerBlock);
    // Processes at most preparedBlockSize samples.
    void processSlice (juce::AudioBuffer<float>& buffer, const EngineSettings& settings) noexcept;
    template <typename Stage>
    void resetIfInsane (Stage& stage, juce::AudioBuffer<float>& output, bool stateSane = true) noexcept;
    // Two cut filters in a row, from source times gain into target (which may be source), each checked as a
    // stage of its own. `beside` runs inside their pass when they run in one (see filterInSeries): returns
    // whether it ran.
    template <typename First, typename Second, typename Beside = TransposedBiquad<float>::NothingBeside>
    bool cutInSeries (First& first, Second& second, const juce::AudioBuffer<float>& source, float gain,
                      juce::AudioBuffer<float>& target, Beside&& beside = {}) noexcept;
    // The dry and wet mix; with silenceNonFinite, results that are not finite become silence.
    template <bool silenceNonFinite>
    void mixIntoOutput (juce::AudioBuffer<float>& buffer, const EngineSettings& settings, int numChannels,
                        int numSamples) noexcept;
    // Stops the wet path until sound arrives, unless sleeping is not allowed.
    void fallAsleep() noexcept;
    // Hands the stages their settings for this block: pending cut requests, focus, air and warmth.
    void takeStageSettings (const EngineSettings& settings) noexcept;
    // A stage still moving towards a new setting must keep running, silent input or not.
    bool anyStageGliding() const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SorvaneAudioProcessor)
};
