// What the processor answers a host before any audio runs: bus rules, programs, identity.
#include "PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
using Set = juce::AudioChannelSet;

// One layout to try, with a single input bus and a single output bus, and whether the processor
// should accept that pair.
struct LayoutCase
{
    const char* description;
    Set input;
    Set output;
    bool accepted;
};
} // namespace

TEST (ProcessorShell, AcceptsStereoOutputFromMonoOrStereoInputOnly)
{
    // Only a stereo output is accepted, fed by either a mono or a stereo input. A mono output, a
    // 5.1 output or a disabled input is refused.
    const LayoutCase cases[] {
        { "stereo in, stereo out", Set::stereo(), Set::stereo(), true },
        { "mono in, stereo out", Set::mono(), Set::stereo(), true },
        { "stereo in, mono out", Set::stereo(), Set::mono(), false },
        { "input disabled, stereo out", Set::disabled(), Set::stereo(), false },
        { "stereo in, 5.1 out", Set::stereo(), Set::create5point1(), false },
    };

    SorvaneAudioProcessor processor;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        // checkBusesLayoutSupported only asks and applies nothing, so the same instance serves
        // every case.
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted) << c.description;
    }

    // A refused layout leaves the current one in place.
    juce::AudioProcessor::BusesLayout refused;
    refused.inputBuses.add (Set::stereo());
    refused.outputBuses.add (Set::mono());
    EXPECT_FALSE (processor.setBusesLayout (refused));
    // The default stereo output, with its two channels, is still in place after the mono output
    // was refused.
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
}

TEST (ProcessorShell, DefaultBusesAreNamedStereoPairs)
{
    SorvaneAudioProcessor processor;
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabledByDefault());
    EXPECT_EQ (processor.getBus (true, 0)->getDefaultLayout(), Set::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getDefaultLayout(), Set::stereo());
}

TEST (ProcessorShell, OneUnnamedProgramThatCannotChange)
{
    SorvaneAudioProcessor processor;
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getProgramName (0), "");
    // Index 7 lies past the single program, yet it still answers with an empty name instead of
    // failing.
    EXPECT_EQ (processor.getProgramName (7), "");
    processor.setCurrentProgram (3);
    // Selecting program 3 has no effect, and program 0 stays current.
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    processor.changeProgramName (0, "renamed");
    // The rename is dropped, and the name stays empty.
    EXPECT_EQ (processor.getProgramName (0), "");
}

TEST (ProcessorShell, Identity)
{
    SorvaneAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Sorvane Reverb Free Demo");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    // The default 2.5 s decay takes 3.75 s to fall 90 dB, and the diffusers ring a little longer.
    EXPECT_GT (processor.getTailLengthSeconds(), 3.75);
    EXPECT_LT (processor.getTailLengthSeconds(), 5.0);
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    // A null bypass parameter means none of the processor's parameters is offered to the host as
    // its bypass.
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
}
