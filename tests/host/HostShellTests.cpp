// The plug-in as a DAW sees it: the built bundle loaded through JUCE's VST3 hosting.
#include "HostedPlugin.h"
#include "PluginIdentity.h"
#include "Vst3EditController.h"

#include <gtest/gtest.h>

TEST (HostShell, FactoryReportsIdentity)
{
    HostedPlugin host;
    const auto& d = host.description();
    // The shared identity checks, plus the version, category, name and MIDI flags that only this
    // VST3 factory reports.
    expectSorvaneIdentity (d, "VST3");
    EXPECT_EQ (d.version, "1.6.0");
    EXPECT_EQ (d.category, "Fx");
    EXPECT_EQ (host.instance().getName(), "Sorvane Reverb Free Demo");
    EXPECT_FALSE (host.instance().acceptsMidi());
    EXPECT_FALSE (host.instance().producesMidi());
}

TEST (HostShell, ExposesParametersInOrderPlusBypass)
{
    // The plug-in's own 38 parameters in host order; JUCE's host appends its bypass after them,
    // which makes 39.
    const char* expectedNames[] {
        "Algorithm",
        "Focus Strength",
        "Focus Recovery",
        "Pre-Delay",
        "Decay",
        "Diffusion",
        "Air",
        "Warmth",
        "Space Size",
        "Space Width",
        "Damp Hi Freq",
        "Damp Hi Mult",
        "Damp Lo Freq",
        "Damp Lo Mult",
        "Mod Rate",
        "Mod Depth",
        "EQ Hi-Cut",
        "EQ Lo-Cut",
        "Input Gain",
        "Mix",
        "Output Gain",
        "_i_0001",
        "_i_0002",
        "_i_0003",
        "_i_0004",
        "_i_0005",
        "_i_0006",
        "_i_0007",
        "_i_0008",
        "_i_0009",
        "_i_0010",
        "_i_0011",
        "_i_0012",
        "_i_0013",
        "_i_0014",
        "_i_0015",
        "_i_0016",
        "_i_0017",
    };

    HostedPlugin host;
    const auto& params = host.instance().getParameters();
    ASSERT_EQ (params.size(), 39);
    for (int i = 0; i < 38; ++i)
    {
        EXPECT_EQ (params[i]->getName (100), expectedNames[i]) << "index " << i;
        // Each of the plug-in's parameters must be automatable; the bypass at index 38 is checked
        // on its own below.
        EXPECT_TRUE (params[i]->isAutomatable()) << expectedNames[i];
    }

    auto* bypass = host.instance().getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    // The bypass must be the last entry, after every plug-in parameter, and not one of them.
    EXPECT_EQ (bypass, params[38]);

    EXPECT_EQ (params[0]->getCurrentValueAsText(), "Concert Hall L");
    EXPECT_EQ (params[4]->getCurrentValueAsText().getFloatValue(), 2.5f);
}

// Hosts offer a parameter flagged kIsList as a list of its named steps; without the flag Ardour shows
// the hall selector as a bare 0-1 control.
TEST (HostShell, OnlyTheHallSelectorIsOfferedAsAList)
{
    HostedPlugin host;
    Vst3EditController controller (host);
    // The edit controller must see the same 39 parameters, the bypass included.
    ASSERT_EQ (controller->getParameterCount(), 39);

    for (Steinberg::int32 i = 0; i < controller->getParameterCount(); ++i)
    {
        Steinberg::Vst::ParameterInfo info {};
        ASSERT_EQ (controller->getParameterInfo (i, info), Steinberg::kResultOk);
        // VST3 titles are UTF-16 arrays, read through JUCE's UTF-16 pointer.
        const auto title =
            juce::String (juce::CharPointer_UTF16 ((const juce::CharPointer_UTF16::CharType*) info.title));
        const bool isList = (info.flags & Steinberg::Vst::ParameterInfo::kIsList) != 0;
        // Exactly one parameter may carry the flag, index 0, and the bypass must not.
        EXPECT_EQ (isList, i == 0) << title;
        if (i == 0)
        {
            EXPECT_EQ (title, "Algorithm");
            // 23 steps means 24 halls at normalised values 0, 1/23, ..., 1, so 1.0 asks for the
            // name of the last hall.
            EXPECT_EQ (info.stepCount, 23);
            Steinberg::Vst::String128 name {};
            ASSERT_EQ (controller->getParamStringByValue (info.id, 1.0, name), Steinberg::kResultOk);
            EXPECT_EQ (
                juce::String (juce::CharPointer_UTF16 ((const juce::CharPointer_UTF16::CharType*) name)),
                "Palace L");
        }
    }
}

TEST (HostShell, HostCanSetOnlyTheSupportedLayouts)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        const char* description;
        Set input, output;
        bool accepted;
    };
    // A disabled input is not listed: JUCE 7's VST3 host reports it as accepted whatever the
    // plug-in answers, so that rule is checked on the processor itself.
    const Case cases[] {
        { "stereo in, stereo out", Set::stereo(), Set::stereo(), true },
        { "mono in, stereo out", Set::mono(), Set::stereo(), true },
        { "stereo in, mono out", Set::stereo(), Set::mono(), false },
        { "stereo in, 5.1 out", Set::stereo(), Set::create5point1(), false },
    };

    HostedPlugin host;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        // The plug-in's answer is read back through the VST3 host for each layout in turn.
        EXPECT_EQ (host.instance().checkBusesLayoutSupported (layout), c.accepted) << c.description;
    }
}

TEST (HostShell, PreparesAndProcessesAStereoBlock)
{
    HostedPlugin host;
    host.prepare (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            buffer.setSample (ch, i, 0.25f * std::sin (0.05f * (float) i + (float) ch));

    host.process (buffer);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    host.instance().releaseResources();
}
