// The LV2 bundle as an LV2 host sees it: found by its URI through JUCE's LV2 hosting (lilv), with
// the plug-in's parameters, processing audio.
#include "ParameterSpecs.h"
#include "PluginIdentity.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <utility>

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

// The values the plug-in reports to the host. JUCE's LV2 host hands every patch:Set on the plug-in's
// output to the hosted parameter, which tells its listeners; nothing else in a block does. LV2's
// "enabled" port, the host's bypass, is the host's own control port and is left out.
class ReportedValues : private juce::AudioProcessorListener
{
public:
    explicit ReportedValues (juce::AudioPluginInstance& p) : plugin (p) { plugin.addListener (this); }
    ~ReportedValues() override { plugin.removeListener (this); }

    // Parameter index to the last value reported since the previous call.
    std::map<int, float> take() { return std::exchange (reports, {}); }

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        if (index != plugin.getBypassParameter()->getParameterIndex())
            reports[index] = value;
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioPluginInstance& plugin;
    std::map<int, float> reports;
};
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

    // The 38 parameters as LV2 patch parameters, plus LV2's "enabled" control port, which JUCE's host
    // turns into its bypass parameter. LV2 parameters carry no index: the host's order is its own.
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

    // Mix 0 and input gain -6 dB through LV2's parameter messages: the input comes back at half level.
    lv2.parameterNamed ("Mix")->setValueNotifyingHost (0.0f);
    lv2.parameterNamed ("Input Gain")->setValueNotifyingHost (18.0f / 48.0f);
    juce::AudioBuffer<float> settle (2, 512);
    settle.clear();
    plugin.processBlock (settle, midi); // the messages arrive with this block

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

TEST (HostLv2, ChoosingAHallFromTheHostRecallsItsSettings)
{
    Lv2Plugin lv2;
    auto& plugin = *lv2.instance;
    plugin.prepareToPlay (48000.0, 512);
    juce::MidiBuffer midi;

    // The host offers the halls at their indices; "Cathedral L" is item 20.
    auto* hall = lv2.parameterNamed ("Algorithm");
    hall->setValueNotifyingHost (hall->getValueForText ("Cathedral L"));
    EXPECT_EQ (hall->getCurrentValueAsText(), "Cathedral L");

    // The choice reaches the plug-in with the next block; the recalled values come back to the host
    // through LV2's output messages and the message loop.
    juce::AudioBuffer<float> block (2, 512);
    for (int i = 0; i < 4; ++i)
    {
        block.clear();
        plugin.processBlock (block, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (60);
    }
    EXPECT_FLOAT_EQ (lv2.parameterNamed ("Decay")->getCurrentValueAsText().getFloatValue(), 6.8f);
    EXPECT_FLOAT_EQ (lv2.parameterNamed ("Space Size")->getCurrentValueAsText().getFloatValue(), 100.0f);
    plugin.releaseResources();
}

// Answers to a host's patch:Get are not tested here: JUCE's LV2 host writes only its own patch:Set
// messages to the plug-in's input and offers no way to send another message.
TEST (HostLv2, ReportsItsValuesToTheHostWhenFreshAndAfterARestore)
{
    Lv2Plugin lv2;
    auto& plugin = *lv2.instance;
    ReportedValues reported (plugin);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block (2, 512);
    const auto processBlock = [&]
    {
        block.clear();
        plugin.processBlock (block, midi);
    };
    // Every parameter but the bypass, each at its default.
    const auto expectEveryValueAtItsDefault = [&] (const std::map<int, float>& values)
    {
        EXPECT_EQ (values.size(), (size_t) sorv::numParameters);
        for (auto* p : plugin.getParameters())
            if (p != plugin.getBypassParameter())
            {
                const auto it = values.find (p->getParameterIndex());
                ASSERT_TRUE (it != values.end()) << p->getName (100) << " not reported";
                EXPECT_FLOAT_EQ (it->second, p->getDefaultValue()) << p->getName (100);
            }
    };

    // A host knows a patch parameter's value only from the plug-in's messages, so a fresh instance
    // reports every value with its first block. (JUCE's host makes the instance again here and gives
    // it the old one's state.)
    plugin.prepareToPlay (48000.0, 512);
    reported.take();
    processBlock();
    expectEveryValueAtItsDefault (reported.take());

    for (int i = 0; i < 3; ++i)
        processBlock();
    EXPECT_TRUE (reported.take().empty()) << "idle blocks report nothing";

    // A restore reports every value, also the ones it leaves as they were. Mix is moved away first:
    // the host keeps showing the moved value until the plug-in reports the restored one.
    const auto defaults = [&]
    {
        juce::MemoryBlock state;
        plugin.getStateInformation (state);
        return state;
    }();
    auto* mix = lv2.parameterNamed ("Mix");
    mix->setValueNotifyingHost (0.0f);
    processBlock();
    reported.take();

    plugin.setStateInformation (defaults.getData(), (int) defaults.getSize());
    EXPECT_EQ (mix->getValue(), 0.0f);
    processBlock();
    expectEveryValueAtItsDefault (reported.take());
    EXPECT_FLOAT_EQ (mix->getValue(), mix->getDefaultValue());

    processBlock();
    EXPECT_TRUE (reported.take().empty());
    plugin.releaseResources();
}
