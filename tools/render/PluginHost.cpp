// Loading and driving the VST3 bundle through juce::VST3PluginFormat.
#include "PluginHost.h"

#include "RenderError.h"

#include <cmath>

namespace
{
// The bundle's first plug-in description must report exactly this name, or loading is refused.
constexpr const char* productName = "Sorvane Reverb Free Demo";

// The plug-in's echo of a hall recall to the host runs on a 20 Hz timer; a few ticks are enough.
constexpr int settleMilliseconds = 200;

juce::String bundleName() { return juce::String (productName) + ".vst3"; }
} // namespace

// The three candidates, in the order locateBundle tries them.
juce::Array<juce::File> PluginHost::defaultBundleLocations()
{
    const auto toolFolder =
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    return { toolFolder.getChildFile (SORVANE_BUILT_VST3_RELATIVE_PATH),
             juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                 .getChildFile (".vst3")
                 .getChildFile (bundleName()),
             // Installed from the package: <prefix>/bin beside <prefix>/lib/vst3.
             toolFolder.getSiblingFile ("lib").getChildFile ("vst3").getChildFile (bundleName()) };
}

// An explicit path only has to exist. A default location counts only if it is a directory, and the
// first one found wins. On failure, the error lists every path tried.
juce::File PluginHost::locateBundle (const std::optional<juce::File>& chosen)
{
    if (chosen)
    {
        if (!chosen->exists())
            throw RenderError ("no plug-in found at " + chosen->getFullPathName());
        return *chosen;
    }

    juce::StringArray looked;
    for (const auto& candidate : defaultBundleLocations())
    {
        if (candidate.isDirectory())
            return candidate;
        looked.add (candidate.getFullPathName());
    }
    throw RenderError ("no plug-in found; looked in " + looked.joinIntoString (", ") +
                       " (build it, install it, or pass --plugin PATH)");
}

// Only the first description found in the bundle is used.
PluginHost::PluginHost (const juce::File& bundle) : bundleFile (bundle)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());
    if (found.isEmpty())
        throw RenderError ("no plug-in found in " + bundle.getFullPathName() +
                           " (not a loadable VST3 bundle)");

    const auto& description = *found.getFirst();
    if (description.name != productName)
        throw RenderError (bundle.getFullPathName() + " holds \"" + description.name + "\", not " +
                           productName);

    juce::String error;
    // These rate and block size are only for creating the instance; prepare sets the real ones
    // before any processing.
    plugin = format.createInstanceFromDescription (description, 48000.0, 512, error);
    if (plugin == nullptr)
        throw RenderError ("could not load " + bundle.getFullPathName() + ": " + error);

    // Every plug-in parameter, in layout order, then the bypass VST3 adds.
    const auto& parameters = plugin->getParameters();
    // The host may expose more parameters than the table, such as VST3's bypass. Only the first
    // numParameters are compared, by name and in order.
    bool layoutMatches = parameters.size() >= sorv::numParameters;
    for (int i = 0; layoutMatches && i < sorv::numParameters; ++i)
        layoutMatches = parameters[i]->getName (100) == sorv::parameterSpecs[i].name;
    if (!layoutMatches)
        throw RenderError (bundle.getFullPathName() +
                           " has a different parameter layout from the one this sorvane-render knows; "
                           "use the tool from the same build as the plug-in");

    // Rendering is offline, so the plug-in is told it need not keep up with real time.
    plugin->setNonRealtime (true);
}

PluginHost::~PluginHost()
{
    if (plugin != nullptr)
        plugin->releaseResources();
}

// canonicalChannelSet turns 1 into mono and 2 into stereo; the output is always stereo.
void PluginHost::setInputChannels (int numInputChannels)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (numInputChannels));
    layout.outputBuses.add (juce::AudioChannelSet::stereo());

    // Releasing resources first means the layout is changed while the plug-in is not prepared.
    plugin->releaseResources();
    if (!plugin->setBusesLayout (layout))
        throw RenderError (juce::String ("the plug-in does not accept ") +
                           (numInputChannels == 1 ? "mono" : juce::String (numInputChannels) + "-channel") +
                           " input");
}

void PluginHost::applySettings (std::optional<int> hallIndex, const std::vector<ParameterSetting>& settings)
{
    // The hall is assumed to be parameter 0, with a minimum of 0. Its displayed index is read back
    // as normalised value × maximum; for example, with a maximum of 7, a value of 3/7 gives hall
    // 3.
    const auto& hallSpec = sorv::parameterSpecs[0];
    if (hallIndex)
    {
        // Choosing the hall the plug-in already shows changes nothing, so nothing would be recalled
        // (a fresh instance shows Concert Hall L but holds the default settings). Step off it first,
        // as a user in a host would.
        const auto shownHall = juce::roundToInt (plugin->getParameters()[0]->getValue() * hallSpec.maximum);
        if (shownHall == *hallIndex)
        {
            // Steps to the next hall, wrapping around. With a maximum of 7, hall 7 steps to (7 +
            // 1) % 8 = 0.
            setFromHost (0, ParameterMap::normalised (
                                hallSpec, (float) ((*hallIndex + 1) % ((int) hallSpec.maximum + 1))));
            pumpMessages (settleMilliseconds);
        }

        setFromHost (0, ParameterMap::normalised (hallSpec, (float) *hallIndex));
        // The plug-in writes the hall's eighteen settings itself; let that finish before overriding.
        pumpMessages (settleMilliseconds);
    }

    // Settings are sent in command-line order, so a later setting for the same ID overrides an
    // earlier one.
    for (const auto& setting : settings)
        setFromHost (setting.hostIndex, setting.normalisedValue);
    pumpMessages (settleMilliseconds);

    // Remembered so that verifySettings can check them again after rendering.
    appliedHall = hallIndex;
    appliedSettings = settings;
    verifySettings();
}

void PluginHost::verifySettings()
{
    const auto values = processorValues();
    auto check = [&values] (const juce::String& id, float expected, float tolerance)
    {
        const auto found = values.find (id);
        if (found == values.end() || std::abs (found->second - expected) > tolerance)
            throw RenderError (
                "the plug-in did not take " + id + "=" + juce::String (expected) + " (it holds " +
                (found == values.end() ? juce::String ("no value") : juce::String (found->second)) + ")");
    };

    // The hall is an exact index, so no tolerance is allowed.
    if (appliedHall)
        check (sorv::parameterSpecs[0].id, (float) *appliedHall, 0.0f);
    for (const auto& setting : appliedSettings)
    {
        // For example, a range of 0 to 10 allows a difference of 0.0001.
        const auto& spec = sorv::parameterSpecs[setting.hostIndex];
        // A normalised float round trip costs a few units in the last place of the range.
        check (setting.id, setting.plainValue, (spec.maximum - spec.minimum) * 1.0e-5f);
    }
}

// Unwraps two binary XML layers, the host's state and then the processor's own state inside
// IComponent. If any layer is missing or undecodable, the result is an empty map, and
// verifySettings then reports "no value".
std::map<juce::String, float> PluginHost::processorValues()
{
    // The host's state holds the processor's own state (IComponent), which is the plug-in's saved
    // parameter tree behind JUCE's binary header.
    juce::MemoryBlock hostState;
    plugin->getStateInformation (hostState);

    std::map<juce::String, float> values;
    const auto hostXml =
        juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    const auto* component = hostXml != nullptr ? hostXml->getChildByName ("IComponent") : nullptr;
    if (component == nullptr)
        return values;

    juce::MemoryBlock processorState;
    if (!processorState.fromBase64Encoding (component->getAllSubText().trim()))
        return values;

    // Each PARAM element contributes its id and value attributes.
    if (const auto tree =
            juce::AudioProcessor::getXmlFromBinary (processorState.getData(), (int) processorState.getSize()))
        for (const auto* param : tree->getChildWithTagNameIterator ("PARAM"))
            values[param->getStringAttribute ("id")] = (float) param->getDoubleAttribute ("value");
    return values;
}

// Releasing before preparing gives each render a fresh engine, the way a host's stop and start
// would.
void PluginHost::prepare (double sampleRate, int blockSize)
{
    plugin->releaseResources();
    plugin->setRateAndBufferSizeDetails (sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);
}

void PluginHost::process (juce::AudioBuffer<float>& buffer)
{
    // The MIDI buffer is emptied before each block, so no events are carried from one block to the
    // next.
    midi.clear();
    plugin->processBlock (buffer, midi);
}

int PluginHost::latencySamples() const { return plugin->getLatencySamples(); }

// Blocks while the message loop runs for the given time, so that the plug-in's timers and
// asynchronous callbacks can execute. This needs the message manager created in main.
void PluginHost::pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Wrapping the change in a gesture makes it look like a user edit in a host.
void PluginHost::setFromHost (int index, float normalisedValue)
{
    auto* parameter = plugin->getParameters()[index];
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (normalisedValue);
    parameter->endChangeGesture();
}
