// The reverb core without any framework: early reflections feeding a late tail, driven by a versioned
// settings block so that the engines are reconfigured once per change, never per block. The plug-in
// uses it through ReverbWrapper; the engines' own tests use it directly.
#pragma once

#include "dsp/ReverbParams.h"

#include <algorithm>
#include <atomic>

// The engine types are parameters so that tests can watch every call the core makes to them.
template <typename EarlyEngine, typename TailEngine>
class BasicReverbCore
{
public:
    static constexpr int maxSubBlock = 1024;

    // Sets the rate of both engines and clears them; settings already applied stay in force.
    void prepare (double newSampleRate)
    {
        sampleRate = newSampleRate;
        earlyRef.setSampleRate ((float) sampleRate);
        tail.setSampleRate ((float) sampleRate);
        earlyRef.mute();
        tail.mute();
    }

    // Any thread: the next publish() counts as a change even if no value changed.
    void requestReapply() noexcept { reapplyRequested.store (true, std::memory_order_release); }

    // Audio thread: gives `params` a new version when it differs from what was last published (or a
    // re-apply was requested) and records it in lastPushed. Returns whether it published.
    bool publish (ReverbParams& lastPushed) noexcept
    {
        const bool forced = reapplyRequested.exchange (false, std::memory_order_acq_rel);
        if (!forced && params.sameBytesAs (lastPushed))
            return false;

        params.version = ReverbParams::nextVersion (params.version);
        lastPushed = params;
        return true;
    }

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
                tailInL[i] = mixGains[0] * earlyL[i] + inL[offset + i];
                tailInR[i] = mixGains[0] * earlyR[i] + inR[offset + i];
            }

            tail.processreplace (tailInL, tailInR, lateL, lateR, n);

            for (int i = 0; i < n; ++i)
            {
                outL[offset + i] =
                    mixGains[2] * earlyL[i] + mixGains[1] * inL[offset + i] + mixGains[3] * lateL[i];
                outR[offset + i] =
                    mixGains[2] * earlyR[i] + mixGains[1] * inR[offset + i] + mixGains[3] * lateR[i];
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
    // The same for the memories that carry the signal (not the tail's modulation): true for a small
    // limit once the reverb has died away.
    bool signalWithin (float limit) const
    {
        return earlyRef.signalWithin (limit) && tail.signalWithin (limit);
    }

    // Clears both engines' memories (after broken input); the applied settings stay in force.
    void reset()
    {
        earlyRef.clearState();
        tail.clearState();
    }

    // Reconfigures the engines when a version not yet applied was published.
    void applyIfPublished()
    {
        if (params.version != applied.version)
            apply();
    }

    ReverbParams params;
    EarlyEngine earlyRef;
    TailEngine tail;
    float earlyL[maxSubBlock] {}, earlyR[maxSubBlock] {};
    float tailInL[maxSubBlock] {}, tailInR[maxSubBlock] {};
    float lateL[maxSubBlock] {}, lateR[maxSubBlock] {};
    float mixGains[4] { 1.0f, 0.0f, 1.0f, 1.0f }; // earlySend, directLevel, earlyLevel, lateLevel
    ReverbParams applied;
    double sampleRate = 48000.0;

private:
    void apply()
    {
        const float levels[4] { params.earlySend, params.directLevel, params.earlyLevel, params.lateLevel };
        for (int i = 0; i < 4; ++i)
            mixGains[i] = std::clamp (levels[i], 0.0f, 1.0f);

        earlyRef.setRSFactor (params.roomScale * 0.9f + 0.1f);
        tail.setRSFactor (params.roomScale * 0.79f + 0.01f);
        earlyRef.setwidth (params.width);
        tail.setwidth (params.width);
        tail.setPreDelay (std::max (params.preDelayMs, 0.1f));
        tail.setrt60 (std::clamp (params.decaySeconds, 0.1f, 20.0f));
        tail.setidiffusion1 (params.diffusion);
        tail.setapfeedback (params.diffusion);
        tail.setxover_low (params.dampLoHz);
        tail.setrt60_factor_low (params.dampLoMult);
        tail.setloopdamp (params.dampHiHz);
        tail.setrt60_factor_high (params.dampHiMult);
        tail.setspin (params.modRateHz);
        tail.setwander (params.wander);
        // The tail is never given a modulation depth of exactly zero.
        tail.setspinfactor (params.modDepth == 0.0f ? 0.001f : params.modDepth);

        applied = params;
    }

    std::atomic<bool> reapplyRequested { false };
};
