// The reverb core: settings publication and application, sub-blocks, and fidelity of the real core
// against reference renders of freeverb3.
#include "TestSignals.h"
#include "dsp/ReverbWrapper.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
// Stands in for either engine and records every call the core makes.
struct SpyEngine
{
    // Stores the last value passed to each setter, keyed by method name, so checks can read what
    // the core actually sent after its limiting.
    std::map<std::string, float> lastValue;
    // Counts setter calls only; setSampleRate writes lastValue directly and so is not counted.
    // applies() derives its result from this counter.
    int setterCalls = 0;
    // Holds the length of each processreplace call, in order, so the sub-block split can be
    // checked.
    std::vector<long> blockSizes;
    float output = 0.0f;    // every sample it writes
    float lastInput = 0.0f; // the left input's last sample
    fv3::statemap noMemories;

    void set (const char* name, float v)
    {
        lastValue[name] = v;
        ++setterCalls;
    }
    void setSampleRate (float v) { lastValue["setSampleRate"] = v; }
    void clearState() {}
    const fv3::statemap& signalState() const { return noMemories; }
    void mute() {}
    void setRSFactor (float v) { set ("setRSFactor", v); }
    void setwidth (float v) { set ("setwidth", v); }
    void setPreDelay (float v) { set ("setPreDelay", v); }
    void setrt60 (float v) { set ("setrt60", v); }
    void setidiffusion1 (float v) { set ("setidiffusion1", v); }
    void setapfeedback (float v) { set ("setapfeedback", v); }
    void setxover_low (float v) { set ("setxover_low", v); }
    void setrt60_factor_low (float v) { set ("setrt60_factor_low", v); }
    void setloopdamp (float v) { set ("setloopdamp", v); }
    void setrt60_factor_high (float v) { set ("setrt60_factor_high", v); }
    void setspin (float v) { set ("setspin", v); }
    void setwander (float v) { set ("setwander", v); }
    void setspinfactor (float v) { set ("setspinfactor", v); }
    void processreplace (float* inL, float*, float* outL, float* outR, long n)
    {
        // A zero-length call has no last sample to read, so lastInput keeps its old value, but the
        // size 0 is still recorded.
        if (n > 0)
            lastInput = inL[n - 1];
        std::fill (outL, outL + n, output);
        std::fill (outR, outR + n, output);
        blockSizes.push_back (n);
    }
};

// The core with its engines in view.
struct SpiedCore : BasicReverbWrapper<SpyEngine, SpyEngine>
{
    using BasicReverbCore::earlyRef;
    using BasicReverbCore::tail;
};

// The processor's side of publication, without a parameter tree: each block first publishes the
// settings, then processes, as processBlock does. The input is silent and the early engine writes
// ones, so the tail's input shows the send gain and the output the early level.
struct SpyCore
{
    SpiedCore core;
    ReverbParams settings;
    int publications = 0;
    // Both buffers hold 2048 samples, enough for the largest block size the sub-block test passes
    // to block().
    juce::AudioBuffer<float> in { 2, 2048 }, out { 2, 2048 };

    // The constructor sets the early engine's output to 1 before prepare, then forces a reapply
    // and runs one block so the first apply has already happened. forgetCalls then clears the
    // counters, so each case counts only what it does itself.
    SpyCore()
    {
        in.clear();
        core.earlyRef.output = 1.0f;
        core.prepare (48000.0);
        core.requestReapply();
        block(); // first apply, as after preparation
        forgetCalls();
    }

    void block (int numSamples = 64)
    {
        // publish reports whether it published anything, and only those blocks are counted.
        publications += core.publish (settings) ? 1 : 0;
        core.process (in, out, numSamples);
    }

    // Publishes changes without processing until `version` is reached, then applies it.
    void fastForwardTo (int version)
    {
        // Decay alternates between 2.6 and 2.5 so that every publish differs from the previous one
        // and takes a new version. The loop stops at version - 1. Decay is then set back to 2.5,
        // and the forced reapply makes the next block publish `version` itself.
        for (bool flip = false; core.lastPublished().version < version - 1; flip = !flip)
        {
            settings.decaySeconds = flip ? 2.5f : 2.6f;
            core.publish (settings);
        }
        settings.decaySeconds = 2.5f;
        core.requestReapply();
        block();
        forgetCalls();
    }

    void forgetCalls()
    {
        publications = 0;
        core.earlyRef.setterCalls = core.tail.setterCalls = 0;
        core.earlyRef.blockSizes.clear();
        core.tail.blockSizes.clear();
    }

    // The tail gets 13 setter calls per apply.
    int applies() const { return core.tail.setterCalls / 13; } // the tail gets 13 setters per apply
};

struct PublicationCase
{
    const char* description;
    std::function<void (SpyCore&)> run;
    int publications;
    int applies;
};
} // namespace

TEST (ReverbCore, PublishesAndAppliesOnlyOnChange)
{
    // Moving a value and back within one block publishes nothing, because the core only sees the
    // settings as they stand when the block starts. A reapply request publishes once even with
    // equal values, and the second block after it publishes nothing.
    const PublicationCase cases[] {
        { "unchanged parameters over many blocks",
          [] (SpyCore& s)
          {
              for (int i = 0; i < 50; ++i)
                  s.block();
          },
          0, 0 },
        { "re-apply request with equal values",
          [] (SpyCore& s)
          {
              s.core.requestReapply();
              s.block();
              s.block();
          },
          1, 1 },
        { "move and back within one block",
          [] (SpyCore& s)
          {
              s.settings.decaySeconds = 5.0f;
              s.settings.decaySeconds = 2.5f;
              s.block();
          },
          0, 0 },
        { "move and back across two blocks",
          [] (SpyCore& s)
          {
              s.settings.decaySeconds = 5.0f;
              s.block();
              s.settings.decaySeconds = 2.5f;
              s.block();
          },
          2, 2 },
        { "version wraps from 99998 to 1 and still applies",
          [] (SpyCore& s)
          {
              // The version becomes lastVersion - 1 here. Decay 3.0 then publishes lastVersion,
              // and decay 4.0 wraps to firstVersion. Both still count as applies, even though the
              // version number went down.
              s.fastForwardTo (ReverbParams::lastVersion - 1);
              s.settings.decaySeconds = 3.0f;
              s.block();
              EXPECT_EQ (s.core.lastPublished().version, ReverbParams::lastVersion);
              s.settings.decaySeconds = 4.0f;
              s.block();
              EXPECT_EQ (s.core.lastPublished().version, ReverbParams::firstVersion);
          },
          2, 2 },
    };

    for (const auto& c : cases)
    {
        // Each case starts from a fresh SpyCore, so counts from one case do not carry into the
        // next.
        SpyCore spy;
        c.run (spy);
        EXPECT_EQ (spy.publications, c.publications) << c.description;
        EXPECT_EQ (spy.applies(), c.applies) << c.description;
        // The early engine gets exactly 2 setter calls per apply.
        EXPECT_EQ (spy.core.earlyRef.setterCalls, 2 * c.applies) << c.description;
    }
}

TEST (ReverbCore, VersionsRunFromOneTo99998)
{
    // nextVersion never returns 0 for these inputs: 0 steps to 1, and the wrap after 99998 also
    // lands on 1.
    EXPECT_EQ (ReverbParams::nextVersion (0), 1);
    EXPECT_EQ (ReverbParams::nextVersion (41), 42);
    EXPECT_EQ (ReverbParams::nextVersion (99997), 99998);
    EXPECT_EQ (ReverbParams::nextVersion (99998), 1);
}

TEST (ReverbCore, ProcessesInSubBlocksOfAtMost1024)
{
    // 1500 samples split into 1024 + 476, and exact multiples give whole 1024-sample sub-blocks. A
    // 0-sample block calls neither engine. Both engines must see the same split.
    for (auto [numSamples, expected] :
         { std::pair { 1500, std::vector<long> { 1024, 476 } },
           std::pair { 1024, std::vector<long> { 1024 } },
           std::pair { 2048, std::vector<long> { 1024, 1024 } }, std::pair { 0, std::vector<long> {} } })
    {
        SpyCore spy;
        spy.block (numSamples);
        EXPECT_EQ (spy.core.earlyRef.blockSizes, expected) << numSamples;
        EXPECT_EQ (spy.core.tail.blockSizes, expected) << numSamples;
    }
}

TEST (ReverbCore, LimitsSettingsOnTheWayIn)
{
    struct Case
    {
        const char* description;
        std::function<void (ReverbParams&)> change;
        std::function<void (const SpyCore&)> check;
    };
    // Each case changes one field of the default settings and runs one block, which publishes and
    // applies them. It then checks what reached the spies.
    const Case cases[] {
        { "send and level above 1 act as 1",
          [] (ReverbParams& p)
          {
              p.earlySend = 1.5f;
              p.earlyLevel = 2.0f;
          },
          [] (const SpyCore& s)
          {
              // The input is silent and the early engine writes ones, so with the send capped at 1
              // the tail receives 1. Sample 63 is the last one of the 64-sample block, and there
              // the output is the capped early level times 1.
              EXPECT_EQ (s.core.tail.lastInput, 1.0f);
              EXPECT_EQ (s.out.getSample (0, 63), 1.0f);
          } },
        { "negative send acts as 0", [] (ReverbParams& p) { p.earlySend = -0.5f; },
          [] (const SpyCore& s) { EXPECT_EQ (s.core.tail.lastInput, 0.0f); } },
        { "early level below 0 acts as 0", [] (ReverbParams& p) { p.earlyLevel = -1.0f; },
          [] (const SpyCore& s) { EXPECT_EQ (s.out.getSample (1, 63), 0.0f); } },
        { "pre-delay 0 gives 0.1 ms", [] (ReverbParams& p) { p.preDelayMs = 0.0f; },
          [] (const SpyCore& s) { EXPECT_EQ (s.core.tail.lastValue.at ("setPreDelay"), 0.1f); } },
        { "modulation depth 0 gives 0.001", [] (ReverbParams& p) { p.modDepth = 0.0f; },
          [] (const SpyCore& s) { EXPECT_EQ (s.core.tail.lastValue.at ("setspinfactor"), 0.001f); } },
        { "decay limited to 20 s", [] (ReverbParams& p) { p.decaySeconds = 25.0f; },
          [] (const SpyCore& s) { EXPECT_EQ (s.core.tail.lastValue.at ("setrt60"), 20.0f); } },
        { "room scale maps to both engines", [] (ReverbParams& p) { p.roomScale = 1.0f; },
          [] (const SpyCore& s)
          {
              // A room scale of 1 reaches the early engine as 0.9 × 1 + 0.1 and the tail as 0.79 ×
              // 1 + 0.01. The expected values are written in the same float arithmetic so the
              // exact comparison holds.
              EXPECT_EQ (s.core.earlyRef.lastValue.at ("setRSFactor"), 1.0f * 0.9f + 0.1f);
              EXPECT_EQ (s.core.tail.lastValue.at ("setRSFactor"), 1.0f * 0.79f + 0.01f);
          } },
        { "diffusion feeds both allpass settings", [] (ReverbParams& p) { p.diffusion = 0.3f; },
          [] (const SpyCore& s)
          {
              EXPECT_EQ (s.core.tail.lastValue.at ("setidiffusion1"), 0.3f);
              EXPECT_EQ (s.core.tail.lastValue.at ("setapfeedback"), 0.3f);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        SpyCore spy;
        c.change (spy.settings);
        spy.block();
        c.check (spy);
    }
}

//==============================================================================
namespace
{
// The reference renders sit in fv3-reference under the test data directory, which is given as a
// build-time definition.
juce::File fv3ReferenceDir() { return juce::File (SORVANE_TEST_DATA_DIR).getChildFile ("fv3-reference"); }

ReverbParams paramsFromManifest (const juce::var& fields)
{
    ReverbParams p;
    // juce::var holds JSON numbers as doubles, so each field is read as a double and then narrowed
    // to float.
    const auto get = [&] (const char* name) { return (float) (double) fields[name]; };
    p.earlySend = get ("earlySend");
    p.directLevel = get ("directLevel");
    p.earlyLevel = get ("earlyLevel");
    p.lateLevel = get ("lateLevel");
    p.roomScale = get ("roomScale");
    p.width = get ("width");
    p.preDelayMs = get ("preDelayMs");
    p.diffusion = get ("diffusion");
    p.decaySeconds = get ("decaySeconds");
    p.dampLoHz = get ("dampLoHz");
    p.dampLoMult = get ("dampLoMult");
    p.dampHiHz = get ("dampHiHz");
    p.dampHiMult = get ("dampHiMult");
    p.modRateHz = get ("modRateHz");
    p.modDepth = get ("modDepth");
    p.wander = get ("wander");
    return p;
}

// Renders through the real core the way the references were made: prepare, publish once, then
// consecutive calls of `blockSize`, with an optional hook before each call.
juce::AudioBuffer<float> renderCore (ReverbWrapper& core, const ReverbParams& settings, double sampleRate,
                                     const juce::AudioBuffer<float>& input, int blockSize,
                                     const std::function<void (int, ReverbParams&)>& beforeBlock = {})
{
    // The settings are copied so beforeBlock can change them block by block without touching the
    // caller's copy.
    auto current = settings;
    core.prepare (sampleRate);
    core.requestReapply();
    // This publishes once after prepare and the forced reapply, before any audio. Each block below
    // publishes again, which matters only when beforeBlock has changed something.
    core.publish (current);

    juce::AudioBuffer<float> output (2, input.getNumSamples());
    juce::AudioBuffer<float> in (2, blockSize), out (2, blockSize);
    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        // The last block may be shorter than the others: 48000 frames at 512 give 93 full blocks
        // and a final one of 384.
        const int n = juce::jmin (blockSize, input.getNumSamples() - start);
        if (beforeBlock)
            beforeBlock (start, current);
        core.publish (current);
        for (int ch = 0; ch < 2; ++ch)
            in.copyFrom (ch, 0, input, ch, start, n);
        core.process (in, out, n);
        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, start, out, ch, 0, n);
    }
    return output;
}
} // namespace

TEST (ReverbCoreFidelity, MatchesEveryReferenceRender)
{
    const auto manifest = juce::JSON::parse (fv3ReferenceDir().getChildFile ("manifest.json"));
    const auto* cases = manifest["cases"].getArray();
    ASSERT_NE (cases, nullptr);
    // Exactly six reference cases are expected, so a manifest that has lost or gained a case fails
    // here rather than passing quietly.
    ASSERT_EQ (cases->size(), 6);

    for (const auto& c : *cases)
    {
        const auto name = c["name"].toString();
        const double sampleRate = c["sampleRate"];
        const int frames = c["frames"];
        const auto input =
            testsignals::fromDescription (c["input"]["description"].toString(), sampleRate, frames);
        const auto reference =
            testsignals::loadInterleaved (fv3ReferenceDir().getChildFile (c["file"].toString()), 2);
        ASSERT_EQ (reference.getNumSamples(), frames) << name;

        auto core = std::make_unique<ReverbWrapper>();
        const auto output =
            renderCore (*core, paramsFromManifest (c["reverbParams"]), sampleRate, input, c["blockSize"]);
        const auto diff = testsignals::compare (output, reference);

        std::cout << "[ fidelity ] " << name << ": max |diff| " << diff.maxAbs << ", residual "
                  << diff.residualDb << " dB" << (diff.identical ? ", bit-identical" : "") << "\n";
        // Each render must stay within 1e-6 of the reference at every sample and have a residual
        // at or below -120 dB. The printed line reports how close each case came.
        EXPECT_LE (diff.maxAbs, 1.0e-6) << name;
        EXPECT_LE (diff.residualDb, -120.0) << name;
    }
}

TEST (ReverbCoreFidelity, ReapplyingEqualSettingsMidStreamChangesNothing)
{
    const auto input = testsignals::fromDescription ("burst:3:0.5", 48000.0, 48000);
    ReverbParams settings;
    settings.preDelayMs = 20.0f;

    auto plain = std::make_unique<ReverbWrapper>();
    const auto expected = renderCore (*plain, settings, 48000.0, input, 512);

    auto reapplied = std::make_unique<ReverbWrapper>();
    auto* core = reapplied.get();
    const auto actual = renderCore (*core, settings, 48000.0, input, 512,
                                    [core] (int start, ReverbParams&)
                                    {
                                        // With 512-sample blocks, these starts are block 40 and
                                        // block 60. Both renders must come out bit-identical, so
                                        // applying unchanged settings mid-stream must leave the
                                        // signal untouched.
                                        if (start == 20480 || start == 30720)
                                            core->requestReapply();
                                    });

    EXPECT_TRUE (testsignals::compare (actual, expected).identical);
}

TEST (ReverbCoreFidelity, ChangingDecayMidStreamKeepsTheTail)
{
    const auto input = testsignals::fromDescription ("burst:3:0.5", 48000.0, 48000);
    auto reverb = std::make_unique<ReverbWrapper>();
    const int changeAt = 30720;
    // Decay rises from its default to 5 s at sample 30720, partway through the burst's ring-out.
    const auto output = renderCore (*reverb, ReverbParams {}, 48000.0, input, 512,
                                    [] (int start, ReverbParams& current)
                                    {
                                        if (start == changeAt)
                                            current.decaySeconds = 5.0f;
                                    });

    // Compares the left channel's RMS over the 2048 samples on each side of the change. The level
    // after must be more than half the level before.
    const auto rmsBefore = output.getRMSLevel (0, changeAt - 2048, 2048);
    const auto rmsAfter = output.getRMSLevel (0, changeAt, 2048);
    EXPECT_GT (rmsAfter, rmsBefore * 0.5f); // a cleared tail would fall by tens of dB
}

// The health check's walk also tells when the reverb has fallen silent: only a whole pass over blocks
// without sound counts, so a memory it passed before the sound stopped cannot slip through.
TEST (ReverbCore, MemoriesCountAsSilentOnlyAfterAWholePassWithoutSound)
{
    constexpr int blockSize = 64;
    // silence is the level below which memories count as quiet. runaway is the bound passed to
    // each health check step.
    constexpr float silence = 1.0e-12f, runaway = 1.0e8f;
    auto core = std::make_unique<ReverbWrapper>();
    core->prepare (48000.0);
    core->publish (ReverbParams {});
    const auto noise = testsignals::noise (3, 2, blockSize, blockSize);
    juce::AudioBuffer<float> quiet (2, blockSize), out (2, blockSize);
    quiet.clear();

    // Blocks until the walk reports silence; -1 if it has not after 100 ms.
    const auto blocksUntilSilent = [&]
    {
        // 75 blocks of 64 samples at 48 kHz come to 4800 samples, the 100 ms limit.
        for (int block = 1; block <= 75; ++block)
        {
            core->process (quiet, out, blockSize);
            // Every processed block advances the health check by one share, and each share must
            // report true.
            EXPECT_TRUE (core->checkStateShare (blockSize, runaway));
            if (core->signalWithinThroughLastPass (silence))
                return block;
        }
        return -1;
    };

    // 20 blocks of noise, each marked with noteSound, leave the memories ringing and the pass
    // marked as having seen sound.
    for (int block = 0; block < 20; ++block)
    {
        core->process (noise, out, blockSize);
        EXPECT_TRUE (core->checkStateShare (blockSize, runaway));
        core->noteSound();
    }
    EXPECT_FALSE (core->signalWithinThroughLastPass (silence));
    // Silent input, but the hall still rings in the memories.
    EXPECT_EQ (blocksUntilSilent(), -1);

    // Cleared, the memories are silent. The pass going on saw them ringing, so the walk says so after the
    // next whole pass: a pass takes 20 ms less a block, 14 blocks.
    core->clearSignal();
    const int first = blocksUntilSilent();
    // The bounds run from just under one pass of 14 blocks to two passes, 28 blocks. That allows
    // for the clear landing anywhere within the pass going on.
    EXPECT_GE (first, 13);
    EXPECT_LE (first, 28);
    // A block with sound taints the pass it falls in: silence again only after the next whole pass.
    core->noteSound();
    EXPECT_FALSE (core->signalWithinThroughLastPass (silence));
    const int again = blocksUntilSilent();
    EXPECT_GE (again, 13);
    EXPECT_LE (again, 28);
}
