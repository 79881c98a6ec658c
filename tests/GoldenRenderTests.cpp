// Golden renders: a table of settings (every hall, every engine parameter at both ends of its range,
// three sample rates, block sizes from 1 to 4096, automation) whose outputs must stay the same to the
// bit while the engine's code is reworked for speed. Each output is kept as a 64-bit hash of its
// samples' bits in tests/data/golden/hashes.txt.
//
// To record the table again (only when the sound is meant to change), run
//     SORVANE_RECORD_GOLDEN=1 build/sorvane_tests --gtest_filter='GoldenRenders.*'
#include "ParameterHelpers.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>

namespace
{
struct GoldenCase
{
    juce::String name;
    double sampleRate = 48000.0;
    int blockSize = 512;
    int hall = -1;                                       // recalled first when not -1
    std::vector<std::pair<const char*, float>> settings; // normalised values, after the hall
    bool automate = false; // random jumps of every parameter between blocks, the hall included
};

// Half a second: 100 ms of noise, then its tail.
constexpr double renderSeconds = 0.5;

std::uint64_t hashOf (const juce::AudioBuffer<float>& buffer)
{
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            std::uint32_t bits;
            const float sample = buffer.getSample (ch, i);
            std::memcpy (&bits, &sample, sizeof bits);
            for (int byte = 0; byte < 4; ++byte)
                hash = (hash ^ ((bits >> (8 * byte)) & 0xffu)) * 1099511628211ull;
        }
    return hash;
}

juce::AudioBuffer<float> render (const GoldenCase& c)
{
    SorvaneAudioProcessor processor;
    // A fresh instance already shows hall 2 without having recalled it: step away first.
    if (c.hall >= 0)
    {
        setPlain (processor, "verbAlgo", (float) ((c.hall + 1) % 24));
        setPlain (processor, "verbAlgo", (float) c.hall);
    }
    for (const auto& [id, normalised] : c.settings)
        parameter (processor, id).setValueNotifyingHost (normalised);

    processor.setRateAndBufferSizeDetails (c.sampleRate, c.blockSize);
    processor.prepareToPlay (c.sampleRate, c.blockSize);

    const int frames = (int) (renderSeconds * c.sampleRate);
    auto output = testsignals::noise (11, 2, frames, frames / 5);
    juce::Random random (12);
    juce::MidiBuffer midi;
    auto& parameters = processor.getParameters();

    for (int start = 0; start < frames; start += c.blockSize)
    {
        if (c.automate && random.nextInt (4) == 0)
            for (int n = 1 + random.nextInt (3); n > 0; --n)
                parameters[random.nextInt (parameters.size())]->setValueNotifyingHost (random.nextFloat());

        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start,
                                        juce::jmin (c.blockSize, frames - start));
        processor.processBlock (block, midi);
    }
    return output;
}

std::vector<GoldenCase> goldenCases()
{
    std::vector<GoldenCase> cases;

    for (int hall = 0; hall < 24; ++hall)
        cases.push_back ({ "hall" + juce::String (hall), 48000.0, 512, hall, {}, false });

    const std::vector<std::pair<const char*, float>> allStagesOn { { "focusStrength", 1.0f },
                                                                   { "colorAir", 1.0f },
                                                                   { "colorWarmth", 1.0f } };

    // Every parameter the engine reads at both ends of its range, with every stage on (the parameter
    // itself set last).
    for (const auto* id : { "focusStrength", "focusRecovery", "preDelay",      "decay",     "diffusion",
                            "colorAir",      "colorWarmth",   "roomSize",      "width",     "dampingHiFreq",
                            "dampingHiMult", "dampingLoFreq", "dampingLoMult", "modRate",   "modDepth",
                            "eqHiCut",       "eqLoCut",       "inputGain",     "mix",       "outputGain",
                            "inHiCut",       "inLoCut",       "wanderHz",      "earlySend", "earlyLvl" })
        for (const float end : { 0.0f, 1.0f })
        {
            auto settings = allStagesOn;
            settings.emplace_back (id, end);
            cases.push_back (
                { juce::String (id) + (end == 0.0f ? "Min" : "Max"), 48000.0, 512, -1, settings, false });
        }

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const int blockSize : { 1, 7, 64, 333, 512, 1024, 4096 })
            cases.push_back (
                { "allStagesOn_" + juce::String ((int) rate) + "_block" + juce::String (blockSize), rate,
                  blockSize, -1, allStagesOn, false });

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const int blockSize : { 32, 256, 2048 })
            cases.push_back (
                { "automation_" + juce::String ((int) rate) + "_block" + juce::String (blockSize), rate,
                  blockSize, 6, allStagesOn, true });
    return cases;
}

juce::File hashFile() { return juce::File (SORVANE_TEST_DATA_DIR).getChildFile ("golden/hashes.txt"); }

std::map<juce::String, juce::String> readHashes()
{
    std::map<juce::String, juce::String> hashes;
    juce::StringArray lines;
    hashFile().readLines (lines);
    for (const auto& line : lines)
        if (line.isNotEmpty() && !line.startsWith ("#"))
            hashes[line.upToFirstOccurrenceOf (" ", false, false)] =
                line.fromFirstOccurrenceOf (" ", false, false);
    return hashes;
}
} // namespace

TEST (GoldenRenders, EveryCaseMatchesItsRecordedHashToTheBit)
{
    const auto cases = goldenCases();

    if (juce::SystemStats::getEnvironmentVariable ("SORVANE_RECORD_GOLDEN", {}).isNotEmpty())
    {
        juce::String text (
            "# name, then FNV-1a 64 of the output's sample bits; see tests/GoldenRenderTests.cpp\n");
        for (const auto& c : cases)
            text << c.name << " " << juce::String::toHexString ((juce::int64) hashOf (render (c))) << "\n";
        ASSERT_TRUE (hashFile().replaceWithText (text));
        GTEST_SKIP() << "recorded " << cases.size() << " golden hashes";
    }

    const auto recorded = readHashes();
    ASSERT_EQ (recorded.size(), cases.size())
        << "the table and " << hashFile().getFullPathName() << " disagree";
    for (const auto& c : cases)
    {
        const auto output = render (c);
        EXPECT_EQ (juce::String::toHexString ((juce::int64) hashOf (output)), recorded.at (c.name)) << c.name;
    }
}
