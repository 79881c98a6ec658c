/*
 * Loads the VST3 bundle this build produced through JUCE's VST3 format and wraps the single
 * instance made from it. The constructor throws rather than leave that instance null, so every
 * other member method can use it directly. Tests call prepare before process. process hands the
 * plug-in an emptied MIDI buffer each time, and restoreState runs the message loop so that
 * restored values reach the host-side parameters.
 */
#include "HostedPlugin.h"

#include <stdexcept>

juce::File HostedPlugin::builtBundle()
{
    // The binary sits in <bundle>.vst3/Contents/<arch>-linux.
    return juce::File (SORVANE_VST3_BINARY_DIR).getParentDirectory().getParentDirectory();
}

HostedPlugin::HostedPlugin (double sampleRate, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    // Fills found with one description per plug-in class in the bundle; only the first is
    // instantiated.
    format.findAllTypesForFile (found, builtBundle().getFullPathName());
    if (found.isEmpty())
        throw std::runtime_error ("no plug-in found in " + builtBundle().getFullPathName().toStdString());

    desc = *found.getFirst();
    juce::String error;
    plugin = format.createInstanceFromDescription (desc, sampleRate, blockSize, error);
    if (plugin == nullptr)
        throw std::runtime_error ("could not instantiate: " + error.toStdString());
}

Steinberg::Vst::IComponent& HostedPlugin::component()
{
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { found = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* found = nullptr;
    } visitor;

    // The visitor is how JUCE exposes the wrapped IComponent; found stays null when the instance
    // is not a VST3 client.
    plugin->getExtensions (visitor);
    if (visitor.found == nullptr)
        throw std::runtime_error ("the hosted plug-in has no VST3 component");
    return *visitor.found;
}

juce::AudioProcessorParameter* HostedPlugin::parameterNamed (const juce::String& name) const
{
    for (auto* p : plugin->getParameters())
        if (p->getName (100) == name)
            return p;
    return nullptr;
}

void HostedPlugin::prepare (double sampleRate, int blockSize)
{
    plugin->setRateAndBufferSizeDetails (sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);
}

void HostedPlugin::process (juce::AudioBuffer<float>& buffer)
{
    // Cleared on every call so that no events from an earlier block, or any the plug-in wrote into
    // it, reach the next block.
    midi.clear();
    plugin->processBlock (buffer, midi);
}

void HostedPlugin::pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

juce::MemoryBlock HostedPlugin::saveState()
{
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    return state;
}

void HostedPlugin::restoreState (const juce::MemoryBlock& state)
{
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    pumpMessages();
}
