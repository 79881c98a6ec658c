/*
 * Loads plug-ins through JUCE's hosting formats and drives them block by block, timing the work
 * with this thread's CPU clock. findVst3 and findLv2 each produce a Source. A Plugin builds an
 * instance from a Source, makes it stereo, prepares it, then applies and checks its settings.
 * playTogether then calls each instance's processNext in turn, which copies the next slice of a
 * looped input into that instance's own block. Loading, layout and settings problems all throw
 * Failure.
 */
#include "PeerPlugin.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace peer
{
namespace
{
// Counts only the calling thread's CPU time, so time spent descheduled and work on any other
// thread are left out.
double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}
} // namespace

Source findVst3 (juce::AudioPluginFormat& vst3, const juce::File& bundle)
{
    juce::OwnedArray<juce::PluginDescription> found;
    if (bundle.isDirectory())
        vst3.findAllTypesForFile (found, bundle.getFullPathName());
    // A path that is not a directory and a bundle with no plug-in both end here; when several
    // types are found, the first is used.
    if (found.isEmpty())
        throw Failure ("no VST3 plug-in in " + bundle.getFullPathName().toStdString() +
                       " (build the SorvaneReverb_VST3 target)");
    return { found.getFirst()->name + " (VST3)", &vst3, *found.getFirst() };
}

std::optional<Source> findLv2 (juce::LV2PluginFormat& lv2, const juce::String& uri)
{
    // JUCE looks in ~/.lv2, /usr/lib/lv2 and /usr/local/lib/lv2; LV2_PATH names other places, as it
    // does for other LV2 hosts.
    if (const auto* path = std::getenv ("LV2_PATH"))
        lv2.searchPathsForPlugins (juce::FileSearchPath (juce::String (path)), false, false);

    juce::OwnedArray<juce::PluginDescription> found;
    // For LV2 the identifier passed in is the plug-in's URI, not a file path.
    lv2.findAllTypesForFile (found, uri);
    if (found.isEmpty())
        return std::nullopt;
    return Source { found.getFirst()->name + " (LV2)", &lv2, *found.getFirst() };
}

Plugin::Plugin (const Source& source, double sampleRate, int blockSize, const std::vector<Setting>& settings)
    : rate (sampleRate), block (2, blockSize)
{
    juce::String error;
    instance = source.format->createInstanceFromDescription (source.description, rate, blockSize, error);
    if (instance == nullptr)
        throw Failure ("could not load " + source.label.toStdString() + ": " + error.toStdString());

    // Only an instance not already at two in and two out is asked for a stereo layout; one that
    // refuses cannot be fed the two-channel blocks.
    if (instance->getTotalNumInputChannels() != 2 || instance->getTotalNumOutputChannels() != 2)
    {
        juce::AudioProcessor::BusesLayout stereo;
        stereo.inputBuses.add (juce::AudioChannelSet::stereo());
        stereo.outputBuses.add (juce::AudioChannelSet::stereo());
        if (!instance->setBusesLayout (stereo))
            throw Failure (source.label.toStdString() + " does not take stereo in and out");
    }

    instance->setRateAndBufferSizeDetails (rate, blockSize);
    instance->prepareToPlay (rate, blockSize);

    for (const auto& setting : settings)
    {
        auto& p = parameter (setting.parameter);
        // getValueForText turns the text of the plain value into the normalized value, so a
        // setting is written in the units the plug-in displays, such as 40 for a size in metres.
        p.setValueNotifyingHost (p.getValueForText (juce::String (setting.value)));
    }

    // The values reach the plug-in with the blocks that follow; what it reports back arrives through
    // the message loop, as in a DAW.
    play (whiteNoise (rate), 1.0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    for (const auto& setting : settings)
    {
        const auto shown = parameter (setting.parameter).getCurrentValueAsText();
        // The tolerance is 1 % of the value but never below 0.01: 0.025 for 2.5, 0.4 for 40, and
        // 0.01 for 0.
        if (std::abs (shown.getFloatValue() - setting.value) >
            0.01f * std::max (1.0f, std::abs (setting.value)))
            throw Failure (source.label.toStdString() + ": " + setting.parameter + " shows " +
                           shown.toStdString() + " after being set to " +
                           juce::String (setting.value).toStdString());
    }
}

// Resources are released before the unique_ptr deletes the instance.
Plugin::~Plugin() { instance->releaseResources(); }

juce::AudioProcessorParameter& Plugin::parameter (const juce::String& idOrName) const
{
    for (auto* p : instance->getParameters())
    {
        // The display name, truncated at 100 characters, is tried first, then the ID where the
        // parameter exposes one; the first parameter that matches is returned.
        if (p->getName (100) == idOrName)
            return *p;
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
            if (hosted->getParameterID() == idOrName)
                return *p;
    }
    throw Failure ("no parameter " + idOrName.toStdString() + " in " + instance->getName().toStdString());
}

Played Plugin::play (const juce::AudioBuffer<float>& input, double seconds)
{
    // A single instance runs through the same loop and timing as a group.
    return playTogether ({ this }, input, seconds);
}

void Plugin::processNext (const juce::AudioBuffer<float>& input)
{
    const int n = blockSize();
    // Reading wraps to the start when the block would run past the end. With 48000 samples and
    // 512-sample blocks, the block at 47104 is the last that fits; the one at 47616 would end at
    // 48128, so reading restarts at 0 and the last 384 samples are never played.
    if (position + n > input.getNumSamples())
        position = 0;
    for (int channel = 0; channel < 2; ++channel)
        block.copyFrom (channel, 0, input, channel, position, n);
    position += n;

    instance->processBlock (block, midi);
    // Each block goes in with empty MIDI; clearing drops anything the plug-in wrote back, so the
    // next block also starts empty.
    midi.clear();
}

Played playTogether (const std::vector<Plugin*>& plugins, const juce::AudioBuffer<float>& input,
                     double seconds)
{
    const auto& first = *plugins.front();
    // The count is rounded up and taken from the first plug-in, so all must share its rate and
    // block size. For example, 20 s at 48 kHz in 512-sample blocks is exactly 1875 blocks, while 1
    // s gives 93.75 and so 94.
    const auto blocks = (int64_t) std::ceil (seconds * first.sampleRate() / first.blockSize());

    // Only the block loop is timed; loading and settling happen before this.
    const double start = threadCpuSeconds();
    for (int64_t b = 0; b < blocks; ++b)
        for (auto* plugin : plugins)
            plugin->processNext (input);

    // Each instance's audio counts: the factor is then one instance's, as if it ran alone at that cost.
    return { (double) plugins.size() * (double) blocks * first.blockSize() / first.sampleRate(),
             threadCpuSeconds() - start };
}

juce::AudioBuffer<float> whiteNoise (double sampleRate)
{
    // One second long: 48000 samples at 48 kHz, 96000 at 96 kHz. The fixed seed makes every call
    // return the same noise.
    juce::AudioBuffer<float> noise (2, juce::roundToInt (sampleRate));
    juce::Random random (1);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample (channel, i, random.nextFloat() - 0.5f);
    return noise;
}
} // namespace peer
