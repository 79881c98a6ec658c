// The reverb core without any framework: early reflections feeding a late tail, driven by a versioned
// settings block so that the engines are reconfigured once per change, never per block. The plug-in
// uses it through ReverbWrapper; the engines' own tests use it directly.
#pragma once

#include "dsp/ReverbParams.h"
#include "fv3/statemap.h"

#include <algorithm>
#include <atomic>
#include <cmath>

// The engine types are parameters so that tests can watch every call the core makes to them.
template <typename EarlyEngine, typename TailEngine>
class BasicReverbCore
{
public:
    static constexpr int maxSubBlock = 1024;
    // The health check finds a memory gone bad within this much audio, whatever the block length (a block
    // longer than this has all of them checked after it).
    static constexpr double stateCheckSeconds = 0.02;

    BasicReverbCore()
    {
        memories.append (earlyRef.signalState());
        memories.append (tail.signalState());
        memoryLength = memories.totalLength();
    }

    // Sets the rate of both engines and clears them; settings already applied stay in force.
    void prepare (double newSampleRate)
    {
        earlyRef.setSampleRate ((float) newSampleRate);
        tail.setSampleRate ((float) newSampleRate);
        checkPeriodSamples = std::max (1L, std::lround (stateCheckSeconds * newSampleRate));
        memoryLength = memories.totalLength();
        // Every memory: the early engine's mute() leaves its output filters holding the last sound,
        // which would kick the tail into a new hall. This also restarts the walk of the memories.
        reset();
    }

    // Any thread: the next publish() counts as a change even if no value changed.
    void requestReapply() noexcept { reapplyRequested.store (true, std::memory_order_release); }

    // Audio thread: publishes `settings` under a new version when they differ from what was last
    // published (or a re-apply was requested). Returns whether it published.
    bool publish (const ReverbParams& settings) noexcept
    {
        const bool forced = reapplyRequested.exchange (false, std::memory_order_acq_rel);
        ReverbParams candidate = settings;
        candidate.version = published.version;
        if (!forced && candidate.sameBytesAs (published))
            return false;

        candidate.version = ReverbParams::nextVersion (published.version);
        published = candidate;
        return true;
    }

    // The block as last published, version included.
    const ReverbParams& lastPublished() const noexcept { return published; }

    // Applies a newly published block, then writes early reflections plus tail. The caller keeps
    // denormals flushed around this.
    void processChannels (const float* inL, const float* inR, float* outL, float* outR, int numSamples)
    {
        applyIfPublished();

        for (int offset = 0; offset < numSamples; offset += maxSubBlock)
        {
            const int n = std::min (maxSubBlock, numSamples - offset);
            // freeverb3's signature takes non-const inputs; neither engine writes them.
            earlyRef.processreplace (const_cast<float*> (inL + offset), const_cast<float*> (inR + offset),
                                     earlyL, earlyR, n);

            for (int i = 0; i < n; ++i)
            {
                tailInL[i] = mixGains.earlySend * earlyL[i] + inL[offset + i];
                tailInR[i] = mixGains.earlySend * earlyR[i] + inR[offset + i];
            }

            tail.processreplace (tailInL, tailInR, lateL, lateR, n);

            for (int i = 0; i < n; ++i)
            {
                outL[offset + i] =
                    mixGains.early * earlyL[i] + mixGains.direct * inL[offset + i] + mixGains.late * lateL[i];
                outR[offset + i] =
                    mixGains.early * earlyR[i] + mixGains.direct * inR[offset + i] + mixGains.late * lateR[i];
            }
        }
    }

    // A block the caller skips because it knows the output is silence (silent input, a tail died away):
    // new settings still take effect and the tail's modulation keeps its phase, so that the next
    // processed block sounds as if this one had been processed too.
    void skipSilence (int numSamples)
    {
        applyIfPublished();
        tail.advanceModulation (numSamples);
    }

    // Clears what the engines hold of the signal; the tail's modulation runs on.
    void clearSignal()
    {
        earlyRef.clearSignal();
        tail.clearSignal();
    }

    // True when both engines hold only finite values no larger than limit in magnitude.
    bool stateWithin (float limit) const { return earlyRef.stateWithin (limit) && tail.stateWithin (limit); }

    // The health check of a processed block, at a cost in proportion to it: looks at the share of the
    // engines' memories that numSamples of audio call for, going on where the last check stopped, so that
    // each memory is looked at within stateCheckSeconds. False when a value lay beyond limit (the few
    // memories of the modulation are looked at whole every time).
    bool checkStateShare (int numSamples, float limit)
    {
        const fv3::magnitude peak = stateWalk.advance (memories, stateShareFor (numSamples));
        return fv3::peakWithin (peak, limit) && earlyRef.modulationWithin (limit) &&
               tail.modulationWithin (limit);
    }
    // The memories that the check walks through.
    const fv3::statemap& signalMemories() const { return memories; }
    // For a block whose signal was not quiet: the checks' passes that saw it tell nothing about silence.
    void noteSound() { stateWalk.taint(); }
    // Whether the last whole pass of the checks, over blocks none of which had sound, found every memory
    // that carries the signal within limit.
    bool signalWithinThroughLastPass (float limit) const
    {
        return fv3::peakWithin (stateWalk.lastPassPeak(), limit);
    }

    // Clears both engines' memories (after broken input); the applied settings stay in force.
    void reset()
    {
        earlyRef.clearState();
        tail.clearState();
        stateWalk.restart();
    }

    // Reconfigures the engines when a version not yet applied was published.
    void applyIfPublished()
    {
        if (published.version != appliedVersion)
            apply();
    }

protected:
    // The engines' own tests drive the tail directly, beside the core.
    EarlyEngine earlyRef;
    TailEngine tail;

private:
    // The room scale as each engine takes it.
    static constexpr float earlyRoomScale = 0.9f, earlyRoomOffset = 0.1f;
    static constexpr float tailRoomScale = 0.79f, tailRoomOffset = 0.01f;
    // The tail's pre-delay line needs at least this much.
    static constexpr float shortestPreDelayMs = 0.1f;
    static constexpr float shortestDecaySeconds = 0.1f, longestDecaySeconds = 20.0f;
    static constexpr float smallestModulationDepth = 0.001f;

    void apply()
    {
        const auto& params = published;
        mixGains = { std::clamp (params.earlySend, 0.0f, 1.0f), std::clamp (params.directLevel, 0.0f, 1.0f),
                     std::clamp (params.earlyLevel, 0.0f, 1.0f), std::clamp (params.lateLevel, 0.0f, 1.0f) };

        earlyRef.setRSFactor (params.roomScale * earlyRoomScale + earlyRoomOffset);
        tail.setRSFactor (params.roomScale * tailRoomScale + tailRoomOffset);
        earlyRef.setwidth (params.width);
        tail.setwidth (params.width);
        tail.setPreDelay (std::max (params.preDelayMs, shortestPreDelayMs));
        tail.setrt60 (std::clamp (params.decaySeconds, shortestDecaySeconds, longestDecaySeconds));
        tail.setidiffusion1 (params.diffusion);
        tail.setapfeedback (params.diffusion);
        tail.setxover_low (params.dampLoHz);
        tail.setrt60_factor_low (params.dampLoMult);
        tail.setloopdamp (params.dampHiHz);
        tail.setrt60_factor_high (params.dampHiMult);
        tail.setspin (params.modRateHz);
        tail.setwander (params.wander);
        // The tail is never given a modulation depth of exactly zero.
        tail.setspinfactor (params.modDepth == 0.0f ? smallestModulationDepth : params.modDepth);

        // The room size sets the lengths of the lines.
        memoryLength = memories.totalLength();
        appliedVersion = params.version;
    }

    // A pass of the check must end within the period less the block it ends in: then a value that went
    // bad just behind the walk is found within the period.
    long stateShareFor (int numSamples) const
    {
        const long untilFound = checkPeriodSamples - numSamples;
        if (untilFound <= numSamples)
            return memoryLength;
        return std::min (memoryLength, (memoryLength * numSamples + untilFound - 1) / untilFound);
    }

    // The mix gains, limited to 0..1 when applied.
    struct MixGains
    {
        float earlySend = 1.0f, direct = 0.0f, early = 1.0f, late = 1.0f;
    };

    float earlyL[maxSubBlock] {}, earlyR[maxSubBlock] {};
    float tailInL[maxSubBlock] {}, tailInR[maxSubBlock] {};
    float lateL[maxSubBlock] {}, lateR[maxSubBlock] {};
    MixGains mixGains;
    // The memories that carry the signal in both engines, and the health check's walk through them.
    fv3::statemap memories;
    fv3::statewalk stateWalk;
    long memoryLength = 0;
    long checkPeriodSamples = 960;
    ReverbParams published;
    std::int32_t appliedVersion = 0; // of the block the engines run on

    std::atomic<bool> reapplyRequested { false };
};
