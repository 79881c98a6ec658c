// The LV2 bundle as an LV2 host sees it: found by its URI through JUCE's LV2 hosting (lilv), with
// the plug-in's parameters as control ports, processing audio, with and without its editor open.
#include "PluginIdentity.h"
#include "parameters/ParameterSpecs.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
const juce::File builtLv2Bundle { SORVANE_LV2_BUNDLE_DIR };

// JUCE's LV2 hosting always scans ~/.lv2, and of two bundles with one URI lilv keeps the first it
// reads; an installed copy must not stand in for the one this build produced.
class WithEmptyHome
{
public:
    WithEmptyHome() : previous (std::getenv ("HOME"))
    {
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }
    ~WithEmptyHome()
    {
        setenv ("HOME", previous.toRawUTF8(), 1);
        home.deleteRecursively();
    }

private:
    juce::String previous;
    juce::File home { juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("sorvane-lv2-home", "") };
};

struct Lv2Plugin
{
    Lv2Plugin()
    {
        {
            WithEmptyHome emptyHome;
            format = std::make_unique<juce::LV2PluginFormat>();
        }
        uris = format->searchPathsForPlugins (
            juce::FileSearchPath (builtLv2Bundle.getParentDirectory().getFullPathName()), false, false);

        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, SORVANE_LV2_URI);
        if (found.isEmpty())
            throw std::runtime_error ("no LV2 plug-in with the URI " SORVANE_LV2_URI);
        description = *found.getFirst();

        juce::String error;
        instance = format->createInstanceFromDescription (description, 48000.0, 512, error);
        if (instance == nullptr)
            throw std::runtime_error ("could not instantiate: " + error.toStdString());
    }

    juce::AudioProcessorParameter* parameterNamed (const juce::String& name) const
    {
        for (auto* p : instance->getParameters())
            if (p->getName (100) == name)
                return p;
        return nullptr;
    }

    std::unique_ptr<juce::LV2PluginFormat> format;
    juce::StringArray uris;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

// Blocks of silence, with the message loop running between them, where the editor and JUCE's host
// exchange port values.
void processBlocksAndMessages (juce::AudioPluginInstance& plugin, int count)
{
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block (2, 512);
    for (int i = 0; i < count; ++i)
    {
        block.clear();
        plugin.processBlock (block, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (60);
    }
}
} // namespace

TEST (HostLv2, FoundByItsUriWithItsIdentity)
{
    ASSERT_TRUE (builtLv2Bundle.getChildFile ("manifest.ttl").existsAsFile())
        << builtLv2Bundle.getFullPathName();
    Lv2Plugin lv2;
    EXPECT_TRUE (lv2.uris.contains (SORVANE_LV2_URI)) << lv2.uris.joinIntoString (", ");

    expectSorvaneIdentity (lv2.description, "LV2");
}

TEST (HostLv2, ExposesTheParametersPlusTheEnabledPortAsBypass)
{
    Lv2Plugin lv2;
    const auto& params = lv2.instance->getParameters();

    // The 38 parameters as control ports, plus LV2's "enabled" control port, which JUCE's host turns
    // into its bypass parameter.
    juce::StringArray names;
    for (auto* p : params)
        names.add (p->getName (100));
    ASSERT_EQ (params.size(), sorv::numParameters + 1) << names.joinIntoString (", ");
    for (const auto& spec : sorv::parameterSpecs)
        EXPECT_TRUE (names.contains (spec.name)) << spec.name;

    auto* bypass = lv2.instance->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_TRUE (params.contains (bypass));
    EXPECT_EQ (bypass->getName (100), "Bypass");
    EXPECT_EQ (bypass->getValue(), 0.0f) << "enabled by default";

    // Defaults in the parameters' own units.
    EXPECT_EQ (lv2.parameterNamed ("Algorithm")->getCurrentValueAsText(), "Concert Hall L");
    EXPECT_FLOAT_EQ (lv2.parameterNamed ("Decay")->getCurrentValueAsText().getFloatValue(), 2.5f);
    EXPECT_FLOAT_EQ (lv2.parameterNamed ("Mix")->getCurrentValueAsText().getFloatValue(), 100.0f);
}

TEST (HostLv2, ProcessesAudioAndTakesParameterChanges)
{
    Lv2Plugin lv2;
    auto& plugin = *lv2.instance;
    plugin.prepareToPlay (48000.0, 512);
    juce::MidiBuffer midi;

    // An impulse: the engines answer on both channels for longer than a block.
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    block.setSample (0, 0, 1.0f);
    block.setSample (1, 0, 1.0f);
    plugin.processBlock (block, midi);
    float tail = 0.0f;
    for (int i = 0; i < 8; ++i)
    {
        block.clear();
        plugin.processBlock (block, midi);
        for (int channel = 0; channel < 2; ++channel)
            for (int s = 0; s < 512; ++s)
                ASSERT_TRUE (std::isfinite (block.getSample (channel, s)));
        tail = std::max ({ tail, block.getMagnitude (0, 0, 512), block.getMagnitude (1, 0, 512) });
    }
    EXPECT_GT (tail, 1.0e-5f);

    // Mix 0 and input gain -6 dB through the control ports: the input comes back at half level.
    lv2.parameterNamed ("Mix")->setValueNotifyingHost (0.0f);
    lv2.parameterNamed ("Input Gain")->setValueNotifyingHost (18.0f / 48.0f);
    juce::AudioBuffer<float> settle (2, 512);
    settle.clear();
    plugin.processBlock (settle, midi); // the ports are read at the start of this block

    juce::Random random (3);
    juce::AudioBuffer<float> input (2, 512);
    for (int channel = 0; channel < 2; ++channel)
        for (int s = 0; s < 512; ++s)
            input.setSample (channel, s, random.nextFloat() - 0.5f);
    juce::AudioBuffer<float> output (input);
    plugin.processBlock (output, midi);
    const float gain = std::pow (10.0f, -6.0f / 20.0f);
    for (int channel = 0; channel < 2; ++channel)
        for (int s = 0; s < 512; ++s)
            ASSERT_NEAR (output.getSample (channel, s), input.getSample (channel, s) * gain, 1.0e-6f)
                << channel << ", " << s;

    plugin.releaseResources();
}

// A hall chosen from the host's own control recalls the hall in the sound (the LV2 host tests on lilv
// compare it with the VST3), but an input port cannot be written by the plug-in: without the editor,
// the host's other controls keep their values until they are moved.
TEST (HostLv2, AHallChosenFromTheHostLeavesTheHostsOtherControlsAsTheyWere)
{
    Lv2Plugin lv2;
    auto& plugin = *lv2.instance;
    plugin.prepareToPlay (48000.0, 512);

    auto* hall = lv2.parameterNamed ("Algorithm");
    hall->setValueNotifyingHost (hall->getValueForText ("Cathedral L"));
    processBlocksAndMessages (plugin, 4);
    EXPECT_EQ (hall->getCurrentValueAsText(), "Cathedral L");
    EXPECT_FLOAT_EQ (lv2.parameterNamed ("Decay")->getCurrentValueAsText().getFloatValue(), 2.5f);
    plugin.releaseResources();
}

// With the plug-in's editor open, what the plug-in changes itself (a hall recall, a restore) is written
// to the host's controls, and what the host changes reaches the plug-in.
TEST (HostLv2, WithTheEditorOpenTheHostsControlsFollowThePlugIn)
{
    Lv2Plugin lv2;
    auto& plugin = *lv2.instance;
    plugin.prepareToPlay (48000.0, 512);
    juce::MemoryBlock defaults;
    plugin.getStateInformation (defaults);

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    processBlocksAndMessages (plugin, 2);

    // The host chooses a hall; the plug-in recalls it and the editor writes the recalled values back.
    auto* hall = lv2.parameterNamed ("Algorithm");
    hall->setValueNotifyingHost (hall->getValueForText ("Cathedral L"));
    processBlocksAndMessages (plugin, 6);
    EXPECT_FLOAT_EQ (lv2.parameterNamed ("Decay")->getCurrentValueAsText().getFloatValue(), 6.8f);
    EXPECT_FLOAT_EQ (lv2.parameterNamed ("Space Size")->getCurrentValueAsText().getFloatValue(), 100.0f);

    // A host change is applied and stays: the editor does not echo it back with another value.
    auto* mix = lv2.parameterNamed ("Mix");
    mix->setValueNotifyingHost (0.25f);
    processBlocksAndMessages (plugin, 6);
    EXPECT_FLOAT_EQ (mix->getValue(), 0.25f);

    // A restore: the host's controls show the restored values.
    plugin.setStateInformation (defaults.getData(), (int) defaults.getSize());
    processBlocksAndMessages (plugin, 6);
    EXPECT_EQ (hall->getCurrentValueAsText(), "Concert Hall L");
    EXPECT_FLOAT_EQ (lv2.parameterNamed ("Decay")->getCurrentValueAsText().getFloatValue(), 2.5f);
    EXPECT_FLOAT_EQ (mix->getValue(), 1.0f);

    editor.reset();
    plugin.releaseResources();
}
