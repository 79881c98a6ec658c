#include "PluginProcessor.h"

#include "PluginEditor.h"
#include "dsp/GainConversion.h"
#include "dsp/SignalGuard.h"
#include "parameters/ParameterIDs.h"
#include "parameters/ParameterSpecs.h"
#include "presets/HallPresetNames.h"
#include "presets/HallPresetRecall.h"
#include "state/SavedStateChecks.h"

namespace
{
constexpr int parameterVersionHint = 1;

// The reverb's fixed -9 dB, computed the same way as every other gain.
const float wetTrimGain = decibelsToGain (-9.0f);
static_assert (sorv::parameterSpecs[0].kind == sorv::ParameterKind::choice &&
                   (int) sorv::parameterSpecs[0].maximum == sorv::numHallPresets - 1,
               "the hall selector comes first and offers every hall");

juce::ParameterID makeID (const char* id) { return { id, parameterVersionHint }; }

// target[i] = source[i] * gain (the same memory or not).
void multiply (const float* source, float gain, float* target, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        target[i] = source[i] * gain;
}

// The host's samples made the dry path, in place: a NaN or infinity from upstream becomes silence (on the
// dry path and the wet path alike), and the rest is scaled by gain as AudioBuffer::applyGain scales it.
// Returns whether every result lies within level. One pass instead of three.
bool takeDryInput (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, float gain,
                   float level) noexcept
{
    if (gain == 0.0f)
    {
        buffer.clear (0, numSamples);
        return 0.0f <= level;
    }
    int outside = 0;
    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);
        for (int i = 0; i < numSamples; ++i)
        {
            samples[i] = (std::isfinite (samples[i]) ? samples[i] : 0.0f) * gain;
            outside |= std::abs (samples[i]) <= level ? 0 : 1;
        }
    }
    return outside == 0;
}

} // namespace

//==============================================================================
SorvaneAudioProcessor::SorvaneAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "PARAMETERS", createParameterLayout()),
      hallRecallEcho (parameters, sorv::hallPresetParameterIDs())
{
    for (auto* id :
         { ParamIDs::verbAlgo, ParamIDs::inHiCut, ParamIDs::inLoCut, ParamIDs::eqHiCut, ParamIDs::eqLoCut })
        parameters.addParameterListener (id, this);
}

// The listener registrations end with the parameter tree.
SorvaneAudioProcessor::~SorvaneAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout SorvaneAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& spec : sorv::parameterSpecs)
    {
        switch (spec.kind)
        {
            case sorv::ParameterKind::choice:
                layout.add (std::make_unique<juce::AudioParameterChoice> (
                    makeID (spec.id), spec.name, sorv::hallPresetNames(), (int) spec.defaultValue));
                break;
            case sorv::ParameterKind::continuous:
                layout.add (std::make_unique<juce::AudioParameterFloat> (
                    makeID (spec.id), spec.name, juce::NormalisableRange<float> (spec.minimum, spec.maximum),
                    spec.defaultValue));
                break;
            case sorv::ParameterKind::integer:
                layout.add (std::make_unique<juce::AudioParameterInt> (makeID (spec.id), spec.name,
                                                                       (int) spec.minimum, (int) spec.maximum,
                                                                       (int) spec.defaultValue));
                break;
        }
    }
    return layout;
}

//==============================================================================
const juce::String SorvaneAudioProcessor::getName() const { return "Sorvane Reverb Free Demo"; }

bool SorvaneAudioProcessor::PreparedSetup::operator== (const PreparedSetup& other) const noexcept
{
    return sampleRate == other.sampleRate && blockSize == other.blockSize &&
           inputChannels == other.inputChannels && outputChannels == other.outputChannels &&
           offline == other.offline;
}

void SorvaneAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const PreparedSetup setup { sampleRate, samplesPerBlock, getTotalNumInputChannels(),
                                getTotalNumOutputChannels(), isNonRealtime() };
    // Everything the engines hold is still sized for this setup; their memories stay. A settings
    // change in between reaches them through the block's settings, as during playback.
    if (isEngineReady() && setup == preparedFor)
        return;

    // Running out of memory here must not reach the host: the plug-in then passes audio through
    // until a later preparation succeeds.
    engineReady.store (false, std::memory_order_relaxed);

    // Without a usable rate (zero, negative, NaN) nothing can be sized: audio passes through until
    // the host prepares again.
    if (!(sampleRate > 0.0))
        return;

    try
    {
        prepareEngine (sampleRate, samplesPerBlock);
        preparedFor = setup;
        engineReady.store (true, std::memory_order_relaxed);
    }
    catch (const std::bad_alloc&)
    {
    }
}

void SorvaneAudioProcessor::prepareEngine (double sampleRate, int samplesPerBlock)
{
    const int numChannels = getTotalNumOutputChannels();

    focus.prepare ((float) sampleRate, numChannels, samplesPerBlock);
    // Flush-to-zero stays on for this thread; processBlock sets it again for its own duration.
    juce::FloatVectorOperations::disableDenormalisedNumberSupport();
    focus.reset();
    air.prepare (sampleRate, numChannels);
    warmth.prepare (sampleRate, samplesPerBlock, numChannels);
    reverb.prepare (sampleRate);
    wetPathSleep.prepare (sampleRate);

    // The cut filters start each preparation from 20 kHz and glide to the current settings, which reach
    // them the way every change does: as requests, taken when they prepare.
    const auto cuts = settingsReader.readCuts();
    inHiCutFilter.requestCutoff (cuts.inHiCutHz);
    inLoCutFilter.requestCutoff (cuts.inLoCutHz);
    eqHiCutFilter.requestCutoff (cuts.eqHiCutHz);
    eqLoCutFilter.requestCutoff (cuts.eqLoCutHz);
    inHiCutFilter.prepare (sampleRate, numChannels, samplesPerBlock);
    inLoCutFilter.prepare (sampleRate, numChannels, samplesPerBlock);
    eqHiCutFilter.prepare (sampleRate, numChannels, samplesPerBlock);
    eqLoCutFilter.prepare (sampleRate, numChannels, samplesPerBlock);

    // Longer blocks are processed in slices of this size.
    preparedBlockSize = std::max (1, samplesPerBlock);
    reverbOut.setSize (numChannels, preparedBlockSize);
    reverbIn.setSize (numChannels, preparedBlockSize);

    reverb.publish (settingsReader.read().reverb);
}

void SorvaneAudioProcessor::releaseResources() {}

void SorvaneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels = getTotalNumOutputChannels();

    // Output channels without an input (channel 1 behind a mono input) must not carry stale data.
    for (auto channel = getTotalNumInputChannels(); channel < numChannels; ++channel)
        buffer.clear (channel, 0, numSamples);

    if (numSamples == 0)
        return;

    if (!engineReady.load (std::memory_order_relaxed))
    {
        // A NaN or infinity from upstream counts as silence, here as on the engine's paths.
        SignalGuard::zeroNonFinite (buffer, numChannels, numSamples);
        return;
    }

    juce::ScopedNoDenormals noDenormals;
    const auto settings = settingsReader.read();
    reverb.publish (settings.reverb);
    takeStageSettings (settings);

    // A block longer than prepared runs in slices of the prepared size, so that nothing grows.
    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), numChannels, start,
                                        std::min (preparedBlockSize, numSamples - start));
        processSlice (slice, settings);
    }
}

void SorvaneAudioProcessor::processSlice (juce::AudioBuffer<float>& buffer,
                                          const EngineSettings& settings) noexcept
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();

    // Dry path: the host buffer after the input gain.
    const bool inputSilent =
        takeDryInput (buffer, numChannels, numSamples, settings.inputGain, WetPathSleep::silenceLevel);

    // Wet path. Within the prepared block size these keep their storage.
    reverbOut.setSize (numChannels, numSamples, false, false, true);

    if (wetPathSleep.isAsleep() && inputSilent && !anyStageGliding())
    {
        reverbOut.clear();
        reverb.skipSilence (numSamples);
        // Silent input cannot overflow the gains.
        mixIntoOutput<false> (buffer, settings, numChannels, numSamples);
        return;
    }

    // The core writes channels 0 and 1.
    for (int channel = 2; channel < numChannels; ++channel)
        reverbOut.clear (channel, 0, numSamples);

    reverbIn.setSize (numChannels, numSamples, false, false, true);
    cutInSeries (inLoCutFilter, inHiCutFilter, buffer, 1.0f, reverbIn);

    reverb.process (reverbIn, reverbOut, numSamples);
    // The engines flush broken values from their outputs, so their memories are checked as well: a share
    // in proportion to the block, so that all of them are checked within the core's check period.
    resetIfInsane (reverb, reverbOut, reverb.checkStateShare (numSamples, SignalGuard::runawayLevel));
    const bool reverbQuiet = inputSilent && SignalGuard::allWithin (reverbOut, numChannels, numSamples,
                                                                    WetPathSleep::silenceLevel);

    // The focus followers (of the dry signal) run inside the EQ cuts' pass where it runs, so that their
    // recursions overlap.
    bool followed = false;
    if (focus.followsStereo (buffer, reverbOut))
    {
        FocusDucker::StereoFollowing following (focus, buffer); // hands the envelopes back as it goes
        followed = cutInSeries (eqLoCutFilter, eqHiCutFilter, reverbOut, wetTrimGain, reverbOut, following);
    }
    else
        cutInSeries (eqLoCutFilter, eqHiCutFilter, reverbOut, wetTrimGain, reverbOut);
    if (followed)
        focus.processFollowed (reverbOut);
    else
        focus.process (buffer, reverbOut);
    resetIfInsane (focus, reverbOut, focus.hasSaneState());

    // A shelf that changed nothing needs no check: its input was checked, and its memories are +0.
    if (air.process (reverbOut))
        resetIfInsane (air, reverbOut);
    if (warmth.isEnabled())
    {
        warmth.process (reverbOut);
        resetIfInsane (warmth, reverbOut);
    }

    const bool wetQuiet = reverbQuiet && SignalGuard::allWithin (reverbOut, numChannels, numSamples,
                                                                 WetPathSleep::silenceLevel);
    if (!wetQuiet)
        reverb.noteSound();
    // The reverb's memories must have been found silent by a whole pass of the checks made since.
    if (wetPathSleep.quietLongEnough (wetQuiet, numSamples) && !anyStageGliding() &&
        focus.isAtRest (WetPathSleep::settledLevel) &&
        reverb.signalWithinThroughLastPass (WetPathSleep::silenceLevel))
        fallAsleep();

    // A finite but huge input can still overflow the gains of the dry path.
    mixIntoOutput<true> (buffer, settings, numChannels, numSamples);
}

template <typename First, typename Second, typename Beside>
bool SorvaneAudioProcessor::cutInSeries (First& first, Second& second, const juce::AudioBuffer<float>& source,
                                         float gain, juce::AudioBuffer<float>& target,
                                         Beside&& beside) noexcept
{
    const int numSamples = target.getNumSamples();
    const auto check =
        filterInSeries (first, second, source, gain, target, SignalGuard::runawayLevel, true, beside);
    if (check && check->firstWithin)
    {
        if (!check->secondWithin)
        {
            second.reset();
            target.clear();
        }
        return true;
    }

    if (check)
    {
        // As if the stages had run one by one: the first one's output is dropped and the second one runs
        // on the silence that replaces it.
        first.reset();
        target.clear();
    }
    else
    {
        for (int channel = 0; channel < target.getNumChannels(); ++channel)
            multiply (source.getReadPointer (channel), gain, target.getWritePointer (channel), numSamples);
        first.processBlock (target);
        resetIfInsane (first, target);
    }
    second.processBlock (target);
    resetIfInsane (second, target);
    return check.has_value();
}

// Filters hold memories of their recent inputs and outputs only, so with a sane input (the stage
// before was checked) a sane output proves sane memories, and a broken memory shows in the output at
// once. Stages with other memories report on them with stateSane.
template <typename Stage>
void SorvaneAudioProcessor::resetIfInsane (Stage& stage, juce::AudioBuffer<float>& output,
                                           bool stateSane) noexcept
{
    if (stateSane && SignalGuard::allSane (output, output.getNumChannels(), output.getNumSamples()))
        return;

    // The stage works again from the next block; this block's wet signal is dropped.
    stage.reset();
    output.clear();
}

void SorvaneAudioProcessor::fallAsleep() noexcept
{
    if (!wetPathSleep.fallAsleep())
        return;

    // What the stages still hold lies below -240 dBFS and keeps decaying in a render that never sleeps.
    // Cleared, a sleep of more than a few seconds ends exactly as that render would go on.
    reverb.clearSignal();
    inLoCutFilter.reset();
    inHiCutFilter.reset();
    eqLoCutFilter.reset();
    eqHiCutFilter.reset();
    air.reset();
    warmth.reset();
}

void SorvaneAudioProcessor::takeStageSettings (const EngineSettings& settings) noexcept
{
    inLoCutFilter.takeRequestedCutoff();
    inHiCutFilter.takeRequestedCutoff();
    eqLoCutFilter.takeRequestedCutoff();
    eqHiCutFilter.takeRequestedCutoff();
    focus.setStrength (settings.focusStrengthPercent);
    focus.setRecovery (settings.focusRecoveryMs);
    air.setAmount (settings.airPercent);
    warmth.setAmount (settings.warmthPercent);
}

bool SorvaneAudioProcessor::anyStageGliding() const noexcept
{
    return inLoCutFilter.isGliding() || inHiCutFilter.isGliding() || eqLoCutFilter.isGliding() ||
           eqHiCutFilter.isGliding() ||
           air.isGliding()
           // A disabled warmth stage is not run, and its glide waits for it.
           || (warmth.isEnabled() && warmth.isGliding());
}

template <bool silenceNonFinite>
void SorvaneAudioProcessor::mixIntoOutput (juce::AudioBuffer<float>& buffer, const EngineSettings& settings,
                                           int numChannels, int numSamples) noexcept
{
    const float wetShare = settings.wetShare;
    const float dryShare = settings.dryShare();
    const float outputGain = settings.outputGain;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* out = buffer.getWritePointer (channel);
        const auto* wet = reverbOut.getReadPointer (channel);
        for (int i = 0; i < numSamples; ++i)
        {
            const float mixed = (out[i] * dryShare + wet[i] * wetShare) * outputGain;
            if constexpr (silenceNonFinite)
                out[i] = std::isfinite (mixed) ? mixed : 0.0f;
            else
                out[i] = mixed;
        }
    }
}

double SorvaneAudioProcessor::getTailLengthSeconds() const { return tailLength.currentSeconds(); }
bool SorvaneAudioProcessor::acceptsMidi() const { return false; }
bool SorvaneAudioProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* SorvaneAudioProcessor::createEditor()
{
    return new SorvaneAudioProcessorEditor (*this, parameters);
}

bool SorvaneAudioProcessor::hasEditor() const { return true; }

int SorvaneAudioProcessor::getNumPrograms() { return 1; }
int SorvaneAudioProcessor::getCurrentProgram() { return 0; }
void SorvaneAudioProcessor::setCurrentProgram (int) {}
const juce::String SorvaneAudioProcessor::getProgramName (int) { return {}; }
void SorvaneAudioProcessor::changeProgramName (int, const juce::String&) {}

void SorvaneAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // copyState() flushes the parameter values into the tree under its lock before copying.
    if (auto xml = parameters.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void SorvaneAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Malformed blocks (too short, wrong magic, empty or unparsable text, text no saved document
    // has, a parameter value that is not a finite number) leave everything unchanged.
    constexpr int textOffset = 8;
    if (data == nullptr || sizeInBytes <= textOffset ||
        !SavedStateChecks::isSafeToParse (static_cast<const char*> (data) + textOffset,
                                          (size_t) (sizeInBytes - textOffset)))
        return;

    auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr)
        return;

    // The parameters are restored one by one. Recalling the hall preset when the saved hall is reached
    // would overwrite the saved values of the parameters restored before it, so recall is held off on
    // this thread until every saved value is in place.
    auto restored = juce::ValueTree::fromXml (*xml);
    if (!SavedStateChecks::valuesAreFinite (restored, parameters))
        return;

    stateRestorer.replaceState (restored);

    reverb.requestReapply();
}

bool SorvaneAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& input = layouts.getMainInputChannelSet();
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo() &&
           (input == juce::AudioChannelSet::stereo() || input == juce::AudioChannelSet::mono());
}

void SorvaneAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    // Any thread: everything below only stores into atomics the audio thread picks up.
    if (parameterID == ParamIDs::verbAlgo)
    {
        if (!stateRestorer.isRestoringOnThisThread())
            recallHallPreset ((int) newValue);
    }
    else if (parameterID == ParamIDs::inHiCut)
        inHiCutFilter.requestCutoff (newValue);
    else if (parameterID == ParamIDs::inLoCut)
        inLoCutFilter.requestCutoff (newValue);
    else if (parameterID == ParamIDs::eqHiCut)
        eqHiCutFilter.requestCutoff (newValue);
    else if (parameterID == ParamIDs::eqLoCut)
        eqLoCutFilter.requestCutoff (newValue);
}

void SorvaneAudioProcessor::recallHallPreset (int index)
{
    const auto* preset = sorv::writeHallPreset (parameters, index);
    if (preset == nullptr)
        return;

    // The core re-applies even when the preset's values equal the current ones.
    reverb.requestReapply();
    hallRecallEcho.request();

    const auto& slots = preset->values;
    inHiCutFilter.requestCutoff (slots[sorv::PresetSlot::inHiCut]);
    inLoCutFilter.requestCutoff (slots[sorv::PresetSlot::inLoCut]);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new SorvaneAudioProcessor(); }
