// Common base of the fv3 reverb engines (freeverb3 `revbase_f`): sample rate and room-size factor, the
// output mix gains, and the pre-delay lines. Every line is allocated at construction for rates up to
// kMaxPreparedRate (setSampleRate grows it for a higher rate); after that no setter and no
// processreplace() allocates, frees or throws. Re-running the sizing routine never clears a line: equal
// lengths leave it untouched, changed lengths keep each sample at its age. Only mute() clears.
#pragma once

#include "fv3/delay.h"
#include "fv3/statemap.h"

namespace fv3
{

class revbase_f
{
public:
    static constexpr float kMaxPreparedRate = 192000.0f;

    revbase_f();
    virtual ~revbase_f() = default;
    // The state maps point into the engine.
    revbase_f (const revbase_f&) = delete;
    revbase_f& operator= (const revbase_f&) = delete;

    // Ignored unless fs > 0. Re-runs the sizing routine; may allocate only for a rate above every earlier
    // one.
    void setSampleRate (float fs);
    float getSampleRate() const { return sampleRate; }
    // Ignored unless value > 0. Room sizes above 1 are capped at the lengths preallocated for 1.
    void setRSFactor (float value);
    float getTotalSampleRate() const { return sampleRate * 1.0f; }
    float getTotalFactorFs() const { return getTotalSampleRate() * rsFactor; }

    // The pre-delay is quantised to whole samples and the quantised value is stored back (freeverb3 quirk);
    // a sizing routine at a new rate re-derives the sample count from it.
    void setPreDelay (float ms);
    float getPreDelay() const { return preDelayMs; }
    // n >= 0 delays the wet signal, n < 0 the dry signal; |n| is capped at the preallocated length.
    void setInitialDelay (long n);
    long getInitialDelay() const { return initialDelay; }

    void setwidth (float value);
    void setwetr (float value);
    void setdryr (float value);
    float getdryr() const { return dry; }

    // How the stages that run several channels side by side do it; every available path gives the same
    // bits. The fastest by default.
    void setlanepath (lanepath path)
    {
        if (lanePathAvailable (path))
            lanes = path;
    }
    lanepath getlanepath() const { return lanes; }

    virtual void mute();
    // Clears every memory, including any that mute() keeps; the settings stay.
    virtual void clearState() { mute(); }
    // Clears every memory that carries the signal and leaves the modulation oscillators running: the
    // engine then goes on as if it had processed silence for a very long time. Engines without modulation
    // clear everything.
    virtual void clearSignal() { clearState(); }
    // True when every stored sample and filter memory is finite and no larger than limit in magnitude.
    // Broken input or a runaway filter shows here even where the output flushes it away.
    bool stateWithin (float limit) const { return signalWithin (limit) && modulationWithin (limit); }
    // The same for the memories that carry the signal, leaving out the modulation oscillators (which
    // keep swinging in silence): true for a small limit once the reverb has died away.
    bool signalWithin (float limit) const { return peakWithin (signalMemories.peak(), limit); }
    bool modulationWithin (float limit) const { return peakWithin (modulationMemories.peak(), limit); }
    // The same memories listed, for checks that look at a share of them at a time.
    const statemap& signalState() const { return signalMemories; }
    const statemap& modulationState() const { return modulationMemories; }
    virtual void processreplace (float* inL, float* inR, float* outL, float* outR, long n) = 0;

protected:
    // The sizing routine, run by setSampleRate and setRSFactor.
    virtual void setFsFactors();
    // Reserves every line for rates up to fs at room size 1. The only place lines get storage.
    virtual void allocateFor (float fs);
    // Lets a most-derived constructor reserve its lines once its members exist.
    void allocateForMaxPreparedRate();

    // Frequencies limited to 0..kHighestDesignFraction x Fs at the current rate. freeverb3 limits to Fs/2,
    // where its shelves and low-passes put a pole on (and in float just outside) the unit circle.
    float limFs2 (float fq) const;
    static constexpr float kHighestDesignFraction = 0.49f;
    // Second-order designs below this fraction of Fs round, in float, to poles on or outside the unit
    // circle (from about 6.7e-5 down); at 1e-4 they keep a margin. No setting reaches it up to 192 kHz.
    static constexpr float kLowestBiquadFraction = 1.0e-4f;

    // Longest pre-delay the lines are reserved for; 0 leaves the pre-delay lines without storage.
    float maxPreDelayMs = 0.0f;

    float wet1 = 0.0f, wet2 = 0.0f;
    delay dryDelayL, dryDelayR, wetDelayL, wetDelayR;
    // Every memory, listed by the constructors of the class that holds it.
    statemap signalMemories, modulationMemories;

private:
    void update_wet();

    // The path the engine's processing dispatches on; only setlanepath changes it.
    lanepath lanes = fastestLanePath();

    float sampleRate = 48000.0f;
    float allocatedRate = 0.0f;
    float rsFactor = 1.0f;
    float wet = 1.0f, dry = 1.0f, width = 1.0f;
    float preDelayMs = 0.0f;
    long initialDelay = 0;
    float preDelayRate = 0.0f; // rate at which initialDelay was derived
};

} // namespace fv3
