// The whole engine against reference renders: the processor prepared and driven block by block as a
// host drives it, with the references' parameter values, preset and automation.
#include "ParameterHelpers.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

namespace
{
// Reference renders and their manifest sit in an "engine-reference" folder under the test data
// directory that the build passes in as SORVANE_TEST_DATA_DIR.
juce::File engineReferenceDir()
{
    return juce::File (SORVANE_TEST_DATA_DIR).getChildFile ("engine-reference");
}

// Renders one manifest case the way a host would. It builds a fresh processor and applies the
// preset and the requested values. It then feeds the described input through processBlock in
// blocks of the case's size and applies automation at block starts. The result is a stereo buffer
// of exactly `frames` samples.
juce::AudioBuffer<float> renderCase (const juce::var& c)
{
    const double sampleRate = c["sampleRate"];
    const int blockSize = c["blockSize"];
    const int frames = c["frames"];
    const int inputChannels = c["input"]["inputChannels"];

    SorvaneAudioProcessor processor;
    // Only a one-channel input asks for a mono-in, stereo-out layout; any other count keeps the
    // processor's default layout.
    if (inputChannels == 1)
    {
        juce::AudioProcessor::BusesLayout mono;
        mono.inputBuses.add (juce::AudioChannelSet::mono());
        mono.outputBuses.add (juce::AudioChannelSet::stereo());
        EXPECT_TRUE (processor.setBusesLayout (mono));
    }

    // The preset goes in as the verbAlgo value before the requested values, so a requested
    // verbAlgo set afterwards wins.
    if (!c["preset"].isVoid())
        setPlain (processor, "verbAlgo", (float) (int) c["preset"]);
    for (const auto& property : c["requestedParams"].getDynamicObject()->getProperties())
        setPlain (processor, property.name.toString(), (float) property.value);

    // Every one of the 38 values must now be what the reference stored.
    for (const auto& property : c["params"].getDynamicObject()->getProperties())
        EXPECT_EQ (plain (processor, property.name.toString()), (float) property.value)
            << property.name.toString();

    processor.prepareToPlay (sampleRate, blockSize);

    const auto input =
        testsignals::fromDescription (c["input"]["description"].toString(), sampleRate, frames);
    juce::AudioBuffer<float> output (2, frames);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    const auto* automation = c["automation"].getArray();

    // Automation for a block lands before that block is processed. For example, with 1000 frames
    // and blocks of 256, blocks start at 0, 256, 512 and 768, and the last has n = 232.
    for (int start = 0, blockIndex = 0; start < frames; start += blockSize, ++blockIndex)
    {
        for (const auto& event : *automation)
            if ((int) event["block"] == blockIndex)
                setPlain (processor, event["param"].toString(), (float) event["value"]);

        const int n = juce::jmin (blockSize, frames - start);
        // Resizing with avoidReallocating set reuses the prepared storage for the short final
        // block.
        block.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input, ch < inputChannels ? ch : 0, start, n);
        if (inputChannels == 1)
            block.clear (1, 0, n); // the host hands nothing on the channel a mono input lacks
        processor.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, start, block, ch, 0, n);
    }
    return output;
}
} // namespace

TEST (EngineFidelity, MatchesEveryReferenceRender)
{
    const auto manifest = juce::JSON::parse (engineReferenceDir().getChildFile ("manifest.json"));
    const auto* cases = manifest["cases"].getArray();
    ASSERT_NE (cases, nullptr);
    // Exactly five cases are required, so a dropped or extra reference fails the test instead of
    // passing unnoticed.
    ASSERT_EQ (cases->size(), 5);

    for (const auto& c : *cases)
    {
        const auto name = c["name"].toString();
        const auto reference =
            testsignals::loadInterleaved (engineReferenceDir().getChildFile (c["file"].toString()), 2);
        const auto output = renderCase (c);
        const auto diff = testsignals::compare (output, reference);

        std::cout << "[ fidelity ] " << name << ": max |diff| " << diff.maxAbs << ", residual "
                  << diff.residualDb << " dB" << (diff.identical ? ", bit-identical" : "") << "\n";
        // Only the residual decides the result; maximum difference and bit-identity are printed
        // for information.
        EXPECT_LE (diff.residualDb, -100.0) << name;
    }
}
