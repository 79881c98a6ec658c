// Golden renders: a table of settings (every hall, every engine parameter at both ends of its range,
// three sample rates, block sizes from 1 to 4096, automation) whose outputs must stay the same to the
// bit while the engine's code is reworked for speed. Each output is kept as a 64-bit hash of its
// samples' bits in tests/data/golden/hashes.txt, and as one hash per channel and stretch of 256 frames in
// segments.txt, so that a failure can say where the output first differs; the failing output itself is
// written to golden-failures/ in the working folder (the build folder under ctest), as 32-bit floats,
// channel after channel, for a closer look.
//
// To record the table again (only when the sound is meant to change), run
//     SORVANE_RECORD_GOLDEN=1 build/sorvane_tests --gtest_filter='GoldenRenders.*'
#include "ParameterHelpers.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <set>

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

// FNV-1a 64 of the bits of frames [start, end) of channels [firstChannel, endChannel), channel after channel.
std::uint64_t hashOf (const juce::AudioBuffer<float>& buffer, int firstChannel, int endChannel, int start,
                      int end)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (int ch = firstChannel; ch < endChannel; ++ch)
        for (int i = start; i < end; ++i)
        {
            std::uint32_t bits;
            const float sample = buffer.getSample (ch, i);
            std::memcpy (&bits, &sample, sizeof bits);
            for (int byte = 0; byte < 4; ++byte)
                hash = (hash ^ ((bits >> (8 * byte)) & 0xffu)) * 1099511628211ull;
        }
    return hash;
}

juce::String hashText (std::uint64_t hash) { return juce::String::toHexString ((juce::int64) hash); }

juce::String wholeHash (const juce::AudioBuffer<float>& buffer)
{
    return hashText (hashOf (buffer, 0, buffer.getNumChannels(), 0, buffer.getNumSamples()));
}

constexpr int segmentFrames = 256;

// One hash per channel and segment, channel after channel.
juce::StringArray segmentHashes (const juce::AudioBuffer<float>& buffer)
{
    juce::StringArray hashes;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int start = 0; start < buffer.getNumSamples(); start += segmentFrames)
            hashes.add (hashText (hashOf (buffer, ch, ch + 1, start,
                                          juce::jmin (start + segmentFrames, buffer.getNumSamples()))));
    return hashes;
}

// Where the output first differs from the recorded segments, and where the output was written.
juce::String describeDifference (const juce::String& name, const juce::AudioBuffer<float>& output,
                                 const juce::StringArray& recordedSegments)
{
    juce::String where =
        recordedSegments.isEmpty()
            ? "differs (segments.txt has no line for it to say where)"
            : "differs from its recorded hash but matches every recorded segment (hashes.txt and "
              "segments.txt disagree: record the table again)";
    const auto segments = segmentHashes (output);
    const int perChannel = (output.getNumSamples() + segmentFrames - 1) / segmentFrames;
    for (int k = 0; k < segments.size() && !recordedSegments.isEmpty(); ++k)
        if (k >= recordedSegments.size() || segments[k] != recordedSegments[k])
        {
            const int start = (k % perChannel) * segmentFrames;
            where = "first differs in channel " + juce::String (k / perChannel) + ", frames " +
                    juce::String (start) + " to " +
                    juce::String (juce::jmin (start + segmentFrames, output.getNumSamples()) - 1);
            break;
        }

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile ("golden-failures");
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".f32");
    file.deleteFile();
    if (auto stream = file.createOutputStream())
        for (int ch = 0; ch < output.getNumChannels(); ++ch)
            stream->write (output.getReadPointer (ch), sizeof (float) * (size_t) output.getNumSamples());
    return name + ": the output " + where + "; it is written to " + file.getFullPathName();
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

juce::File goldenFile (const char* name)
{
    return juce::File (SORVANE_TEST_DATA_DIR).getChildFile ("golden").getChildFile (name);
}

// Each line: a case's name, then its value (the rest of the line); lines starting with # are comments.
std::map<juce::String, juce::String> readTable (const juce::File& file)
{
    std::map<juce::String, juce::String> table;
    juce::StringArray lines;
    file.readLines (lines);
    for (const auto& line : lines)
        if (line.isNotEmpty() && !line.startsWith ("#"))
            table[line.upToFirstOccurrenceOf (" ", false, false)] =
                line.fromFirstOccurrenceOf (" ", false, false);
    return table;
}
} // namespace

TEST (GoldenRenders, EveryCaseMatchesItsRecordedHashToTheBit)
{
    const auto cases = goldenCases();

    if (juce::SystemStats::getEnvironmentVariable ("SORVANE_RECORD_GOLDEN", {}).isNotEmpty())
    {
        juce::String hashes (
            "# name, then FNV-1a 64 of the output's sample bits; see tests/GoldenRenderTests.cpp\n");
        juce::String segments (
            "# name, then FNV-1a 64 of each channel's stretches of 256 frames, channel after "
            "channel; see tests/GoldenRenderTests.cpp\n");
        for (const auto& c : cases)
        {
            const auto output = render (c);
            hashes << c.name << " " << wholeHash (output) << "\n";
            segments << c.name << " " << segmentHashes (output).joinIntoString (" ") << "\n";
        }
        ASSERT_TRUE (goldenFile ("hashes.txt").replaceWithText (hashes));
        ASSERT_TRUE (goldenFile ("segments.txt").replaceWithText (segments));
        GTEST_SKIP() << "recorded " << cases.size() << " golden hashes";
    }

    const auto recorded = readTable (goldenFile ("hashes.txt"));
    const auto recordedSegments = readTable (goldenFile ("segments.txt"));
    std::set<juce::String> names;
    for (const auto& c : cases)
    {
        names.insert (c.name);
        const auto hash = recorded.find (c.name);
        if (hash == recorded.end())
        {
            ADD_FAILURE() << c.name << " has no recorded hash in "
                          << goldenFile ("hashes.txt").getFullPathName()
                          << " (a new or renamed case: record the table again)";
            continue;
        }
        const auto output = render (c);
        if (wholeHash (output) != hash->second)
        {
            const auto segments = recordedSegments.find (c.name);
            ADD_FAILURE() << describeDifference (
                c.name, output,
                segments == recordedSegments.end()
                    ? juce::StringArray()
                    : juce::StringArray::fromTokens (segments->second, " ", {}));
        }
    }
    for (const auto& [name, hash] : recorded)
        if (names.count (name) == 0)
            ADD_FAILURE() << name << " is recorded but no longer in the table (a removed or renamed case)";
}
