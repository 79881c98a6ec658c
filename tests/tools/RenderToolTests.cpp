// sorvane-render end to end: the built tool run on generated files, loading the built VST3 bundle.
#include "RenderToolRunner.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace
{
// -6 dB as a linear gain, about 0.501.
const float minus6dB = std::pow (10.0f, -6.0f / 20.0f);
// -90 dB as a linear level, about 3.16e-5.
const float minus90dB = std::pow (10.0f, -90.0f / 20.0f);

// The largest absolute sample in the range, over all channels.
float peakOver (const juce::AudioBuffer<float>& b, int start, int length)
{
    float peak = 0.0f;
    for (int channel = 0; channel < b.getNumChannels(); ++channel)
        peak = std::max (peak, b.getMagnitude (channel, start, length));
    return peak;
}

// A missing 1000 line gives 0.0, so comparisons fail with a readable message instead of throwing
// from at().
double rt60At1k (const ToolRun& run)
{
    const auto report = parseRt60Report (run.out);
    const auto found = report.find ("1000");
    return found == report.end() ? 0.0 : found->second;
}
} // namespace

//==============================================================================
// With the mix at 0 the plug-in passes its input through the input and output gains only, so the
// output is exactly known: this shows the --set values arrived and the file was read and written right.
struct PassThroughCase
{
    // Becomes the instantiation's name through the lambda at the end of INSTANTIATE_TEST_SUITE_P.
    const char* name;
    // Decides which writer writeAudioFile uses for the input.
    const char* extension;
    int channels;
    double sampleRate;
    int inputBits;
    // When true, --float is added and 32-bit float output is expected; otherwise 24-bit integer
    // output.
    bool floatOutput;
};

// The fixture is empty and exists only so TEST_P can take a PassThroughCase.
class RenderPassThrough : public ::testing::TestWithParam<PassThroughCase>
{
};

TEST_P (RenderPassThrough, MixZeroGivesTheInputTimesTheGains)
{
    const auto& c = GetParam();
    ScratchFolder scratch;
    // The output is always a WAV, whatever the input format.
    const auto input = scratch.file (juce::String ("in") + c.extension), output = scratch.file ("out.wav");
    writeAudioFile (input, testSignal (c.channels, (int) (0.25 * c.sampleRate)), c.sampleRate, c.inputBits);
    // The expected values come from the file as read back, so 16-bit rounding of the input does
    // not count as error.
    const auto written = readAudioFile (input); // as quantised in the file
    ASSERT_TRUE (written);

    // Input gain -6 dB and output gain 0 make the expected output the input times minus6dB. --tail
    // 0 keeps the output exactly as long as the input.
    juce::StringArray args { input.getFullPathName(),
                             output.getFullPathName(),
                             "--set",
                             "mix=0",
                             "--set",
                             "inputGain=-6",
                             "--set",
                             "outputGain=0",
                             "--tail",
                             "0" };
    if (c.floatOutput)
        args.add ("--float");
    const auto run = runRenderTool (args);
    ASSERT_EQ (run.exitStatus, 0) << run.err;
    EXPECT_EQ (run.err, "") << "no progress bar or warning when stderr is not a terminal";

    const auto result = readAudioFile (output);
    ASSERT_TRUE (result);
    EXPECT_EQ (result->sampleRate, c.sampleRate);
    // Without --float the tool writes 24-bit integer samples.
    EXPECT_EQ (result->bitsPerSample, c.floatOutput ? 32 : 24);
    EXPECT_EQ (result->floatingPoint, c.floatOutput);
    // Mono inputs still give stereo output.
    ASSERT_EQ (result->samples.getNumChannels(), 2);
    ASSERT_EQ (result->samples.getNumSamples(), written->samples.getNumSamples());

    // 24-bit output rounds to 2^-24; float output is exact up to the float multiply.
    const float tolerance = c.floatOutput ? 1.0e-6f : 2.0e-7f;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < result->samples.getNumSamples(); ++i)
        {
            // Behind a mono input the plug-in's second dry channel is silent.
            const float expected =
                channel < c.channels ? written->samples.getSample (channel, i) * minus6dB : 0.0f;
            // ASSERT stops at the first mismatch rather than reporting every sample.
            ASSERT_NEAR (result->samples.getSample (channel, i), expected, tolerance)
                << "channel " << channel << ", sample " << i;
        }
}

INSTANTIATE_TEST_SUITE_P (
    FormatsRatesAndChannels, RenderPassThrough,
    ::testing::Values (PassThroughCase { "StereoWavFloat48k", ".wav", 2, 48000.0, 32, true },
                       PassThroughCase { "MonoAiff16bit44k1", ".aif", 1, 44100.0, 16, true },
                       PassThroughCase { "StereoFlac24bit96k", ".flac", 2, 96000.0, 24, true },
                       PassThroughCase { "MonoFlac16bit48kTo24bit", ".flac", 1, 48000.0, 16, false },
                       PassThroughCase { "StereoWav24bit44k1To24bit", ".wav", 2, 44100.0, 24, false }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST (RenderSettings, PresetComesFirstAndSetValuesOverrideIt)
{
    ScratchFolder scratch;
    // With no input or output files, each run renders only the impulse response. It writes its
    // wave to its own file and prints the report to stdout.
    auto impulse = [&scratch] (const juce::String& name, juce::StringArray settings)
    {
        settings.addArray ({ "--ir-report", "--ir-wav", scratch.file (name).getFullPathName() });
        return runRenderTool (settings);
    };

    const auto cathedral = impulse ("cathedral.wav", { "--preset", "Cathedral L" });
    const auto overridden = impulse ("overridden.wav", { "--preset", "Cathedral L", "--set", "decay=1" });
    // The preset comes after --set and in lower case. Equal reports below show that --set wins
    // wherever it stands and that preset names match regardless of case.
    const auto reversed = impulse ("reversed.wav", { "--set", "decay=1", "--preset", "cathedral l" });
    const auto decayOnly = impulse ("decay-only.wav", { "--set", "decay=1" });
    for (const auto* run : { &cathedral, &overridden, &reversed, &decayOnly })
        ASSERT_EQ (run->exitStatus, 0) << run->err;

    // Cathedral L's own decay is 6.8 s; the later --set shortens it, wherever it stands on the line.
    EXPECT_GT (rt60At1k (cathedral), 5.0);
    // The 1 s override must at least halve the preset's measured RT60 at 1 kHz.
    EXPECT_LT (rt60At1k (overridden), 0.5 * rt60At1k (cathedral));
    // Whole reports are compared as text, so every band must agree.
    EXPECT_EQ (overridden.out, reversed.out);

    // The rest of Cathedral L still holds under the override: the response is not the default hall's.
    const auto withPreset = readAudioFile (scratch.file ("overridden.wav"));
    const auto withoutPreset = readAudioFile (scratch.file ("decay-only.wav"));
    ASSERT_TRUE (withPreset && withoutPreset);
    // The two responses may differ in length, so only their overlap is compared.
    const int common = std::min (withPreset->samples.getNumSamples(), withoutPreset->samples.getNumSamples());
    juce::AudioBuffer<float> difference (2, common);
    for (int channel = 0; channel < 2; ++channel)
    {
        difference.copyFrom (channel, 0, withPreset->samples, channel, 0, common);
        // difference = withPreset - withoutPreset, channel by channel.
        difference.addFrom (channel, 0, withoutPreset->samples, channel, 0, common, -1.0f);
    }
    // A peak difference above 1e-3 shows that the preset's other settings survived the decay
    // override.
    EXPECT_GT (peakOver (difference, 0, common), 1.0e-3f);
}

TEST (RenderSettings, TheHallAFreshInstanceShowsIsStillRecalled)
{
    // A fresh instance shows Concert Hall L with the default 2.5 s decay; the preset's own is 4 s.
    ScratchFolder scratch;
    const auto run = runRenderTool ({ "--preset", "Concert Hall L", "--ir-report", "--ir-wav",
                                      scratch.file ("hall.wav").getFullPathName() });
    ASSERT_EQ (run.exitStatus, 0) << run.err;
    // The 0.8 s tolerance leaves room for measurement ripple around the preset's 4 s.
    EXPECT_NEAR (rt60At1k (run), 4.0, 0.8);
}

TEST (RenderSettings, ParametersAreListedInTheUnitsTheyAreSetIn)
{
    const auto run = runRenderTool ({ "--list-parameters" });
    ASSERT_EQ (run.exitStatus, 0) << run.err;
    const auto lines = juce::StringArray::fromLines (run.out);
    // Returns the text after the first space on the line whose first word is the ID, or an empty
    // string, which then fails the comparison.
    const auto lineFor = [&lines] (const juce::String& id)
    {
        for (const auto& line : lines)
            if (line.upToFirstOccurrenceOf (" ", false, false) == id)
                return line.fromFirstOccurrenceOf (" ", false, false).trim();
        return juce::String();
    };

    // wanderHz keeps its old ID, but the tail reads its value as an excursion in milliseconds.
    EXPECT_EQ (lineFor ("wanderHz"), "0 to 5 ms, default 0.15 ms");
    EXPECT_EQ (lineFor ("decay"), "0.1 to 20 s, default 2.5 s");
    EXPECT_EQ (lineFor ("inputGain"), "-24 to 24 dB, default 0 dB");
    EXPECT_EQ (lineFor ("earlySend"), "0 to 2, default 1");
}

//==============================================================================
TEST (RenderTail, AutomaticTailRunsUntilTheOutputStaysBelowMinus90dB)
{
    ScratchFolder scratch;
    constexpr double rate = 48000.0;
    // Half a second of mono bursts at 48 kHz, 24000 samples.
    const int inputLength = (int) (0.5 * rate);
    writeAudioFile (scratch.file ("in.wav"), testSignal (1, inputLength), rate, 24);

    // No --tail, so the tool decides the length itself.
    const auto run = runRenderTool (
        { scratch.file ("in.wav").getFullPathName(), scratch.file ("out.wav").getFullPathName(), "--float" });
    ASSERT_EQ (run.exitStatus, 0) << run.err;
    const auto result = readAudioFile (scratch.file ("out.wav"));
    ASSERT_TRUE (result);
    const auto& out = result->samples;
    const int length = out.getNumSamples();

    // A 2.5 s hall from a signal that stops: seconds of tail, not the 30 s cap.
    EXPECT_GT (length, inputLength + (int) (1.0 * rate));
    EXPECT_LT (length, inputLength + (int) (10.0 * rate));
    // The mono input's reverb answers on both channels.
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_GT (out.getMagnitude (channel, inputLength, (int) (0.3 * rate)), 1.0e-3f) << channel;
    // It ends in silence, not in mid-tail.
    const int last = (int) (0.2 * rate);
    // The last 0.2 s, 9600 samples, must all stay under minus90dB.
    EXPECT_LT (peakOver (out, length - last, last), minus90dB);
}

TEST (RenderTail, FixedTailGivesExactlyThatLength)
{
    // Tail and block size stay strings because they are passed to the tool as typed.
    struct Case
    {
        const char* tail;
        const char* block;
        double rate;
        double tailSeconds;
    };
    // Zero tail with 100-sample blocks, 1.5 s (66150 samples at 44.1 kHz) with 4096-sample blocks,
    // and 0.01 s (960 samples at 96 kHz) with one-sample blocks.
    for (const auto& c : { Case { "0", "100", 48000.0, 0.0 }, Case { "1.5", "4096", 44100.0, 1.5 },
                           Case { "0.01", "1", 96000.0, 0.01 } })
    {
        ScratchFolder scratch;
        // For example, 14417 samples at 48 kHz, which is not a multiple of 100. The last block
        // must come out partial and the length still be exact.
        const int inputLength = (int) (0.3 * c.rate) + 17; // not a whole number of blocks
        writeAudioFile (scratch.file ("in.wav"), testSignal (2, inputLength), c.rate, 24);
        const auto run = runRenderTool ({ scratch.file ("in.wav").getFullPathName(),
                                          scratch.file ("out.wav").getFullPathName(), "--tail", c.tail,
                                          "--block", c.block });
        ASSERT_EQ (run.exitStatus, 0) << run.err;
        const auto result = readAudioFile (scratch.file ("out.wav"));
        ASSERT_TRUE (result);
        // lround removes floating error: 1.5 * 44100 gives exactly 66150 extra samples.
        EXPECT_EQ (result->samples.getNumSamples(), inputLength + (int) std::lround (c.tailSeconds * c.rate))
            << "--tail " << c.tail << " --block " << c.block;
    }
}

//==============================================================================
TEST (RenderProgress, ShownOnATerminalForLongFilesOnly)
{
    ScratchFolder scratch;
    // Quiet enough that the reverb does not clip the 24-bit output (which would add a warning).
    writeAudioFile (scratch.file ("long.wav"), testSignal (2, 6 * 48000, 0.1f), 48000.0, 24);
    const juce::StringArray args { scratch.file ("long.wav").getFullPathName(),
                                   scratch.file ("out.wav").getFullPathName(), "--tail", "0" };

    // On the pseudo-terminal the progress bar is merged into out, so it is checked there.
    const auto onTerminal = runRenderToolInTerminal (args);
    ASSERT_EQ (onTerminal.exitStatus, 0) << onTerminal.out;
    // The bar starts with the input's file name.
    EXPECT_TRUE (onTerminal.out.contains ("long.wav [####")) << onTerminal.out;
    EXPECT_TRUE (onTerminal.out.contains ("100%")) << onTerminal.out;

    auto quiet = args;
    quiet.add ("--quiet");
    const auto quietOnTerminal = runRenderToolInTerminal (quiet);
    ASSERT_EQ (quietOnTerminal.exitStatus, 0) << quietOnTerminal.out;
    // --quiet must leave nothing at all on the terminal.
    EXPECT_EQ (quietOnTerminal.out.trim(), "");

    // The same arguments, with stderr going to a file, must print no progress.
    const auto intoAFile = runRenderTool (args);
    ASSERT_EQ (intoAFile.exitStatus, 0) << intoAFile.err;
    EXPECT_EQ (intoAFile.err, "");
}

//==============================================================================
// Every failure a user can act on: one line on stderr, a non-zero exit, and the folder exactly as it
// was (the earlier out.wav untouched, no temporary file left).
TEST (RenderErrors, EachFailureSaysWhatToDoAndLeavesNoOutput)
{
    ScratchFolder scratch;
    const auto in = scratch.file ("in.wav").getFullPathName(),
               out = scratch.file ("out.wav").getFullPathName();
    // A valid input, quiet enough not to clip, used by every case that fails on something else.
    writeAudioFile (scratch.file ("in.wav"), testSignal (2, 9600, 0.1f), 48000.0, 24);
    writeAudioFile (scratch.file ("three.wav"), testSignal (3, 9600), 48000.0, 24);
    // A .wav name holding text, for the format check.
    scratch.file ("text.wav").replaceWithText ("not audio at all");
    // A directory with an audio name, used both as input and as --plugin.
    scratch.file ("folder.wav").createDirectory();
    // Known contents that each failure must leave untouched.
    scratch.file ("out.wav").replaceWithText ("an earlier render");
    // Taken after setup, so any file a failing run adds or removes shows up as a difference.
    const auto before = scratch.fileNames();

    // In these cases, status 1 goes with files, plug-ins and writing, and 2 with options and their
    // values. Each string in messageParts must appear in stderr.
    struct Case
    {
        const char* what;
        juce::StringArray args;
        int status;
        juce::StringArray messageParts;
    };
    const Case cases[] {
        { "missing input",
          { scratch.file ("missing.wav").getFullPathName(), out },
          1,
          { "input not found", "missing.wav" } },
        { "folder as input",
          { scratch.file ("folder.wav").getFullPathName(), out },
          1,
          { "cannot read input", "folder" } },
        { "not audio",
          { scratch.file ("text.wav").getFullPathName(), out },
          1,
          { "unsupported audio format", "WAV, AIFF or FLAC" } },
        { "three channels",
          { scratch.file ("three.wav").getFullPathName(), out },
          1,
          { "3 channels", "mono or stereo" } },
        { "unknown preset",
          { in, out, "--preset", "Cathedral XL" },
          2,
          { "unknown preset \"Cathedral XL\"", "Concert Hall S", "Cathedral L", "Palace L" } },
        { "unknown parameter",
          { in, out, "--set", "decai=2" },
          2,
          { "unknown parameter \"decai\"", "did you mean decay?" } },
        { "unknown parameter, other case",
          { in, out, "--set", "PREDELAY=20" },
          2,
          { "did you mean preDelay?" } },
        { "value above range",
          { in, out, "--set", "decay=25" },
          2,
          { "decay=25 is out of range", "0.1 to 20 s" } },
        { "value below range", { in, out, "--set", "inputGain=-30" }, 2, { "-24 to 24 dB" } },
        { "fractional whole number",
          { in, out, "--set", "algorithm=1.5" },
          2,
          { "whole numbers from 0 to 2" } },
        { "not a number", { in, out, "--set", "mix=loud" }, 2, { "mix takes a number", "\"loud\"" } },
        { "malformed --set", { in, out, "--set", "decay" }, 2, { "--set takes ID=VALUE" } },
        { "bad block size",
          { in, out, "--block", "0" },
          2,
          { "--block takes a whole number", "1 to 16384" } },
        { "bad tail", { in, out, "--tail", "forever" }, 2, { "--tail takes auto or a number of seconds" } },
        { "output not WAV", { in, scratch.file ("out.mp3").getFullPathName() }, 2, { "ending in .wav" } },
        { "unknown option",
          { in, out, "--tial", "2" },
          2,
          { "unknown option --tial", "did you mean --tail?" } },
        { "no plug-in there",
          { in, out, "--plugin", scratch.file ("nowhere.vst3").getFullPathName() },
          1,
          { "no plug-in found at", "nowhere.vst3" } },
        { "not a plug-in",
          { in, out, "--plugin", scratch.file ("folder.wav").getFullPathName() },
          1,
          { "no plug-in found in", "folder.wav" } },
        // Fails after the audio was rendered into its temporary file: that file must go as well.
        { "picture into a missing folder",
          { in, out, "--ir", scratch.file ("nowhere/ir.png").getFullPathName() },
          1,
          { "cannot write", "does not exist" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto run = runRenderTool (c.args);
        EXPECT_EQ (run.exitStatus, c.status) << run.err;
        // Every message starts with the same prefix.
        EXPECT_TRUE (run.err.startsWith ("sorvane-render: error: ")) << run.err;
        // After trailing whitespace is trimmed, no newline may remain, so the message is a single
        // line.
        EXPECT_EQ (run.err.trimEnd().indexOfChar ('\n'), -1) << "one line: " << run.err;
        for (const auto& part : c.messageParts)
            EXPECT_TRUE (run.err.contains (part)) << "expected \"" << part << "\" in: " << run.err;
        EXPECT_EQ (run.out, "");
        // The same names as before: no temporary file and no out.mp3 or other output appears.
        EXPECT_EQ (scratch.fileNames(), before);
        EXPECT_EQ (scratch.file ("out.wav").loadFileAsString(), "an earlier render");
    }
}

TEST (RenderErrors, WithoutAPluginTheMessageSaysWhereItLooked)
{
    // A copy of the tool away from the build tree, with a home that has no ~/.vst3.
    ScratchFolder scratch;
    // The copy sits in scratch/bin, away from the build tree, so no plug-in lies next to it.
    const auto tool = scratch.file ("bin/sorvane-render");
    ASSERT_TRUE (tool.getParentDirectory().createDirectory());
    ASSERT_TRUE (juce::File (SORVANE_RENDER_TOOL).copyFileTo (tool));
    ASSERT_TRUE (tool.setExecutePermission (true));
    // An empty home, so ~/.vst3 cannot supply the plug-in.
    ASSERT_TRUE (scratch.file ("home").createDirectory());
    writeAudioFile (scratch.file ("in.wav"), testSignal (2, 4800), 48000.0, 24);

    // HOME is overridden for this run only, through the environment prefix.
    const auto run = runRenderTool (
        { scratch.file ("in.wav").getFullPathName(), scratch.file ("out.wav").getFullPathName() },
        { "HOME=" + scratch.file ("home").getFullPathName() }, tool);
    EXPECT_EQ (run.exitStatus, 1);
    // Three places are expected in the message: SorvaneReverb_artefacts next to the tool, ~/.vst3
    // under the overridden home, and lib/vst3 beside the tool's folder.
    EXPECT_TRUE (run.err.contains ("no plug-in found; looked in " + scratch.file ("bin").getFullPathName() +
                                   "/SorvaneReverb_artefacts/"))
        << run.err;
    EXPECT_TRUE (
        run.err.contains (scratch.file ("home/.vst3/Sorvane Reverb Free Demo.vst3").getFullPathName()))
        << run.err;
    EXPECT_TRUE (run.err.contains (scratch.file ("lib/vst3/Sorvane Reverb Free Demo.vst3").getFullPathName()))
        << run.err;
    EXPECT_TRUE (run.err.contains ("--plugin PATH")) << run.err;
    // Failing before rendering must not create the output.
    EXPECT_FALSE (scratch.file ("out.wav").exists());
}

//==============================================================================
TEST (RenderImpulse, PictureWaveAndReportForTheDefaultHall)
{
    ScratchFolder scratch;
    // No input file: the tool renders only the impulse picture, wave and report.
    const auto run = runRenderTool ({ "--ir", scratch.file ("ir.png").getFullPathName(), "--ir-wav",
                                      scratch.file ("ir.wav").getFullPathName(), "--ir-report" });
    ASSERT_EQ (run.exitStatus, 0) << run.err;

    const auto picture = juce::ImageFileFormat::loadFrom (scratch.file ("ir.png"));
    ASSERT_TRUE (picture.isValid());
    EXPECT_EQ (picture.getWidth(), 1400);
    EXPECT_EQ (picture.getHeight(), 970);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (scratch.file ("ir.png").loadFileAsData (bytes));
    // The file must start with the standard eight-byte PNG signature.
    EXPECT_EQ (juce::MemoryBlock (bytes.getData(), 8), juce::MemoryBlock ("\x89PNG\r\n\x1a\n", 8));

    const auto response = readAudioFile (scratch.file ("ir.wav"));
    ASSERT_TRUE (response);
    // With no input to follow, the response is 48 kHz float.
    EXPECT_EQ (response->sampleRate, 48000.0);
    EXPECT_TRUE (response->floatingPoint);
    EXPECT_EQ (response->samples.getNumChannels(), 2);
    // Longer than the default 2.5 s decay.
    EXPECT_GT (response->samples.getNumSamples(), (int) (2.5 * 48000.0));

    const auto report = parseRt60Report (run.out);
    // Each of the eight bands must appear exactly once, with a plausible value.
    for (const char* band : { "full", "125", "250", "500", "1000", "2000", "4000", "8000" })
    {
        ASSERT_EQ (report.count (band), 1u) << band << " in:\n" << run.out;
        EXPECT_GT (report.at (band), 0.3) << band;
        EXPECT_LT (report.at (band), 10.0) << band;
    }
    // The default decay is 2.5 s.
    EXPECT_NEAR (report.at ("1000"), 2.5, 0.5);
}

TEST (RenderImpulse, FollowsTheInputsSampleRate)
{
    ScratchFolder scratch;
    // A tenth of a second of mono 16-bit input at 44.1 kHz.
    writeAudioFile (scratch.file ("in.wav"), testSignal (1, 4410), 44100.0, 16);
    const auto run = runRenderTool ({ scratch.file ("in.wav").getFullPathName(),
                                      scratch.file ("out.wav").getFullPathName(), "--ir-wav",
                                      scratch.file ("ir.wav").getFullPathName(), "--ir-report" });
    ASSERT_EQ (run.exitStatus, 0) << run.err;
    const auto response = readAudioFile (scratch.file ("ir.wav"));
    ASSERT_TRUE (response);
    // With an input present, the impulse response takes the input's sample rate.
    EXPECT_EQ (response->sampleRate, 44100.0);
    EXPECT_NEAR (rt60At1k (run), 2.5, 0.5);
}
