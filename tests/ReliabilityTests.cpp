// What broken input does to the plug-in: bad samples, unstable sample rates and corrupted saved state
// must never crash it, never make its output non-finite and never leave a stage dead.
#include "BlockRendering.h"
#include "ParameterHelpers.h"
#include "TestSignals.h"
#include "dsp/AirEQ.h"
#include "dsp/AnalogWarmth.h"
#include "dsp/CutEQ.h"
#include "dsp/FocusDucker.h"
#include "dsp/ReverbWrapper.h"
#include "dsp/SignalGuard.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

struct Processor
{
    SorvaneAudioProcessor processor;

    explicit Processor (double sampleRate = 48000.0, int blockSize = 512)
    {
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    // Every stage on: focus, air and warmth at full, half the dry signal.
    void allStagesOn()
    {
        setPlain (processor, "focusStrength", 100.0f);
        setPlain (processor, "colorAir", 100.0f);
        setPlain (processor, "colorWarmth", 100.0f);
        setPlain (processor, "mix", 50.0f);
    }

    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, int blockSize = 512)
    {
        return renderInBlocks (processor, input, blockSize);
    }
};

float peak (const juce::AudioBuffer<float>& buffer, int start, int numSamples)
{
    return buffer.getMagnitude (start, numSamples);
}

float rms (const juce::AudioBuffer<float>& buffer, int start, int numSamples)
{
    return std::max (buffer.getRMSLevel (0, start, numSamples), buffer.getRMSLevel (1, start, numSamples));
}

juce::AudioBuffer<float> withSamples (juce::AudioBuffer<float> signal, int start, int count, float value)
{
    for (int ch = 0; ch < signal.getNumChannels(); ++ch)
        for (int i = start; i < start + count; ++i)
            signal.setSample (ch, i, value);
    return signal;
}
} // namespace

// 64 bad samples inside noise, in the middle of block 19 of 512.
TEST (BadInput, NonFiniteSamplesCountAsSilenceOnBothPaths)
{
    const auto noise = testsignals::noise (3, 2, 48000, 48000);
    const auto silenced = withSamples (noise, 10000, 64, 0.0f);

    for (const float bad : { notANumber, inf, -inf })
    {
        SCOPED_TRACE (bad);
        Processor withBadSamples, withSilence;
        withBadSamples.allStagesOn();
        withSilence.allStagesOn();

        const auto output = withBadSamples.render (withSamples (noise, 10000, 64, bad));
        const auto expected = withSilence.render (silenced);
        EXPECT_TRUE (testsignals::compare (output, expected).identical);
    }
}

TEST (BadInput, HugeSamplesNeitherBreakTheOutputNorSilenceTheReverb)
{
    const auto noise = testsignals::noise (3, 2, 48000, 48000);
    constexpr int firstBlockAfter = 10240; // block 20, the first without the bad samples

    for (const float huge : { 1.0e30f, -1.0e30f, std::numeric_limits<float>::max() })
    {
        SCOPED_TRACE (huge);
        Processor glitched, clean;
        for (auto* p : { &glitched, &clean })
        {
            p->allStagesOn();
            setPlain (p->processor, "mix", 100.0f);
            setPlain (p->processor, "inputGain", 24.0f);
            setPlain (p->processor, "outputGain", 24.0f);
        }

        const auto output = glitched.render (withSamples (noise, 10000, 64, huge));
        const auto reference = clean.render (noise);

        EXPECT_TRUE (allFinite (output));
        // Sounding again within one block, and from then on at the level of a clean run.
        EXPECT_GT (rms (output, firstBlockAfter, 512), 0.25f * rms (reference, firstBlockAfter, 512));
        // Once the ducker, reset to unity gain, has settled again.
        for (int start = firstBlockAfter + 2048; start + 4096 <= 48000; start += 4096)
            EXPECT_NEAR (rms (output, start, 4096), rms (reference, start, 4096),
                         0.5f * rms (reference, start, 4096))
                << "at " << start;
    }
}

TEST (BadInput, DryPathOverflowBecomesSilenceNotInfinity)
{
    Processor p;
    setPlain (p.processor, "mix", 0.0f);
    setPlain (p.processor, "inputGain", 24.0f);
    setPlain (p.processor, "outputGain", 24.0f);

    auto input = testsignals::noise (4, 2, 512, 512);
    input.setSample (0, 100, std::numeric_limits<float>::max());
    const auto output = p.render (input);

    EXPECT_TRUE (allFinite (output));
    EXPECT_EQ (output.getSample (0, 100), 0.0f);
    EXPECT_EQ (output.getSample (0, 101),
               input.getSample (0, 101) * decibelsToGain (24.0f) * decibelsToGain (24.0f));
}

// Each stage fed directly, past the processor's input guard: after a block that broke it, it reports
// the fault (in its output or its state), and once reset it works normally again.
TEST (BadInput, EveryStageReportsBrokenStateAndWorksAgainAfterReset)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    const auto noise = testsignals::noise (5, 2, blockSize, blockSize);

    struct StageCase
    {
        const char* name;
        // Processes one block in place; returns whether the stage's output and state stayed sane.
        std::function<bool (juce::AudioBuffer<float>&)> process;
        std::function<void()> reset;
        std::vector<float> badValues { notANumber, inf, std::numeric_limits<float>::max() };
    };

    CutEQ<float, false> cut;
    cut.prepare (rate, 2, blockSize);
    cut.setCutoffTarget (5000.0f);
    AirEQ<float> air;
    air.prepare (rate, 2);
    air.setAmount (100.0f);
    AnalogWarmth<float> warmth;
    warmth.prepare (rate, blockSize, 2);
    warmth.setAmount (100.0f);
    FocusDucker focus;
    focus.prepare ((float) rate, 2);
    focus.setStrength (50.0f);
    focus.setRecovery (150.0f);
    auto reverb = std::make_unique<ReverbWrapper>();
    reverb->prepare (rate);

    const auto saneOutput = [] (const juce::AudioBuffer<float>& b)
    { return SignalGuard::allSane (b, b.getNumChannels(), b.getNumSamples()); };

    const StageCase stages[] {
        { "cut filter",
          [&] (auto& b)
          {
              cut.processBlock (b);
              return saneOutput (b);
          },
          [&] { cut.reset(); } },
        { "air",
          [&] (auto& b)
          {
              air.process (b);
              return saneOutput (b);
          },
          [&] { air.reset(); } },
        // Huge finite input leaves warmth's output bounded by its curve; in the chain such input never
        // reaches it, since the stages before it are checked.
        { "warmth",
          [&] (auto& b)
          {
              warmth.process (b);
              return saneOutput (b);
          },
          [&] { warmth.reset(); },
          { notANumber, inf } },
        { "focus",
          [&] (auto& b)
          {
              focus.process (b, b);
              return focus.hasSaneState() && saneOutput (b);
          },
          [&] { focus.reset(); } },
        { "reverb",
          [&] (auto& b)
          {
              juce::AudioBuffer<float> out (2, b.getNumSamples());
              reverb->process (b, out, b.getNumSamples());
              b.makeCopyOf (out);
              return reverb->stateWithin (SignalGuard::runawayLevel) && saneOutput (b);
          },
          [&] { reverb->reset(); } },
    };

    for (const auto& stage : stages)
        for (const float bad : stage.badValues)
        {
            SCOPED_TRACE (juce::String (stage.name) + " fed " + juce::String (bad));
            auto block = withSamples (noise, 100, 64, bad);
            EXPECT_FALSE (stage.process (block));

            stage.reset();
            for (int i = 0; i < 4; ++i)
            {
                auto next = noise;
                EXPECT_TRUE (stage.process (next)) << "block " << i << " after the reset";
                EXPECT_GT (rms (next, 0, blockSize), 1.0e-3f);
            }
        }
}

// A memory of the reverb that goes bad, whether or not it shows in the output, is found by the health check
// within 20 ms of audio at any block length (a longer block has it found after that block), wherever it
// lies and wherever the check's walk stands; unless the bad value has left the memories by then.
TEST (BadInput, ReverbMemoryGoneBadIsFoundWithin20Milliseconds)
{
    constexpr double rate = 48000.0;
    constexpr int period = 960; // 20 ms
    const auto noise = testsignals::noise (6, 2, 4096, 4096);
    auto reverb = std::make_unique<ReverbWrapper>();
    reverb->prepare (rate);
    reverb->publish (ReverbParams {});
    const auto& memories = reverb->signalMemories();

    for (const int blockSize : { 1, 32, 100, 512, 1024 })
        for (std::size_t item = 0; item < memories.size(); ++item)
        {
            const long length = memories.length (item);
            if (length == 0) // a pre-delay line not in use
                continue;
            for (const long index : { 0L, length / 2, length - 1 })
                for (const float bad : { notANumber, 1.0e30f })
                {
                    SCOPED_TRACE ("blocks of " + juce::String (blockSize) + ", memory " +
                                  juce::String ((int) item) + " of length " + juce::String (length) +
                                  ", at " + juce::String (index) + ": " + juce::String (bad));
                    reverb->reset();
                    juce::AudioBuffer<float> out (2, blockSize);
                    int played = 0;
                    const auto playBlock = [&]
                    {
                        const juce::AudioBuffer<float> in (
                            const_cast<float* const*> (noise.getArrayOfReadPointers()), 2, (played % 3072),
                            blockSize);
                        reverb->process (in, out, blockSize);
                        played += blockSize;
                        return reverb->checkStateShare (blockSize, SignalGuard::runawayLevel);
                    };
                    // The walk stands somewhere else for each memory.
                    for (int i = 0; i < (int) (item * 37 % 29); ++i)
                        ASSERT_TRUE (playBlock());

                    const_cast<float&> (memories.value (item, index)) = bad;
                    const int brokenAt = played;
                    bool found = false;
                    while (!found && played - brokenAt < std::max (period, blockSize))
                        found = !playBlock();
                    if (!found)
                    {
                        EXPECT_TRUE (reverb->stateWithin (SignalGuard::runawayLevel))
                            << "still there and not found after " << played - brokenAt << " samples";
                    }
                }
        }
}

// An impulse with every stage on and every frequency setting at its minimum, then at its maximum: the
// output stays finite and bounded and dies away, at every rate a host may run.
TEST (SampleRates, EveryFrequencySettingIsStableAtEveryRate)
{
    const char* frequencyIDs[] { "dampingHiFreq", "dampingLoFreq", "modRate", "eqHiCut",
                                 "eqLoCut",       "inHiCut",       "inLoCut" };

    for (const double rate : { 8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0,
                               176400.0, 192000.0, 352800.0, 384000.0 })
        for (const bool atMaximum : { false, true })
        {
            SCOPED_TRACE (juce::String (rate) + (atMaximum ? " Hz, maxima" : " Hz, minima"));
            Processor p (rate, 512);
            p.allStagesOn();
            setPlain (p.processor, "mix", 100.0f);
            for (const auto* id : frequencyIDs)
                parameter (p.processor, id).setValueNotifyingHost (atMaximum ? 1.0f : 0.0f);

            const int quarterSecond = (int) (rate / 4.0);
            const auto output = p.render (testsignals::impulse (2, 16 * quarterSecond));

            ASSERT_TRUE (allFinite (output));
            EXPECT_LT (peak (output, 0, output.getNumSamples()), 4.0f);
            // A 2.5 s decay: the last quarter second lies far below the first.
            EXPECT_LT (rms (output, 15 * quarterSecond, quarterSecond),
                       0.01f * rms (output, 0, quarterSecond));
        }
}

namespace
{
juce::MemoryBlock stateWithText (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::String documentWithDecay (const juce::String& decayText)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS><PARAM id=\"mix\" value=\"40\"/><PARAM "
           "id=\"decay\" "
           "value=\"" +
           decayText + "\"/></PARAMETERS>";
}

std::vector<float> values (SorvaneAudioProcessor& processor)
{
    std::vector<float> result;
    for (auto* p : processor.getParameters())
        result.push_back (p->getValue());
    return result;
}
} // namespace

TEST (CorruptedState, NonFiniteValuesMakeTheWholeStateMalformed)
{
    for (const auto* text :
         { "nan", "NaN", "inf", "-inf", "Infinity", "1e39", "-1e300", "1e3900000000", "1e-0004" })
    {
        SCOPED_TRACE (text);
        Processor p;
        const auto before = values (p.processor);
        const auto block = stateWithText (documentWithDecay (text));
        p.processor.setStateInformation (block.getData(), (int) block.getSize());

        EXPECT_EQ (values (p.processor), before);
        EXPECT_TRUE (allFinite (p.render (testsignals::noise (6, 2, 4096, 4096))));
    }

    // Finite values, in range or not, and text that is no number at all, are still taken as before.
    Processor p;
    const auto block = stateWithText (documentWithDecay ("1e30"));
    p.processor.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (plain (p.processor, "decay"), 20.0f);
    EXPECT_EQ (plain (p.processor, "mix"), 40.0f);
}

TEST (CorruptedState, DeeplyNestedDocumentsAreIgnoredWithoutRecursingIntoThem)
{
    const auto nested = [] (int depth, const juce::String& open, const juce::String& close)
    {
        return "<?xml version=\"1.0\"?> <PARAMETERS><PARAM id=\"mix\" value=\"40\"/>" +
               juce::String::repeatedString (open, depth) + juce::String::repeatedString (close, depth) +
               "</PARAMETERS>";
    };

    struct Case
    {
        const char* name;
        juce::String document;
        bool accepted;
    };
    const Case cases[] {
        { "shallow extra children", nested (3, "<a>", "</a>"), true },
        { "deep", nested (200000, "<a>", "</a>"), false },
        { "deep, unterminated", nested (200000, "<a>", ""), false },
        { "deep behind quoted '/>'", nested (200000, "<a x=\"/>\">", "</a>"), false },
        // JUCE's parser loops forever on a processing instruction inside an element, and reads past the
        // end of text holding invalid UTF-8.
        { "processing instruction inside", "<PARAMETERS><PARAM id=\"mix\" value=\"40\"/><?p?>x</PARAMETERS>",
          false },
        { "processing instruction behind unbalanced quotes",
          "<PARAMETERS><PARAM id=\"mix\" value=\"40\"/><P id=\"a\"b\" v=\"<?p?>x\"/></PARAMETERS>", false },
        { "non-ASCII in a closing tag",
          juce::String ("<PARAMETERS><PARAM id=\"mix\" value=\"40\"/></PARAMETERS") +
              juce::String::charToString (0xff) + ">",
          false },
        { "deep inside a comment",
          "<?xml version=\"1.0\"?> <PARAMETERS><PARAM id=\"mix\" value=\"40\"/><!--" +
              juce::String::repeatedString ("<a>", 200000) + "--></PARAMETERS>",
          true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Processor p;
        const auto block = stateWithText (c.document);
        p.processor.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (plain (p.processor, "mix"), c.accepted ? 40.0f : 100.0f);
    }
}

// Rates no host should announce still must not crash, hang or leave the engine broken for the next
// preparation at a real rate.
TEST (SampleRates, NonsenseRatesLeaveTheNextPreparationWorking)
{
    for (const double rate : { 0.0, -44100.0, (double) notANumber, 1.0, 100.0 })
    {
        SCOPED_TRACE (rate);
        Processor p (rate, 512);
        p.allStagesOn();
        // Without a usable rate the audio passes through untouched.
        EXPECT_EQ (p.processor.isEngineReady(), rate > 0.0);
        EXPECT_TRUE (allFinite (p.render (testsignals::noise (7, 2, 2048, 2048))));

        p.processor.prepareToPlay (48000.0, 512);
        const auto output = p.render (testsignals::noise (7, 2, 4096, 4096));
        EXPECT_TRUE (allFinite (output));
        EXPECT_GT (rms (output, 2048, 2048), 1.0e-3f);
    }
}
