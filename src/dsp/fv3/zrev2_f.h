// Late tail (freeverb3 `zrev2_f`): DC blockers and ten modulated input allpasses per side feed an
// eight-channel feedback delay network with per-channel high and low decay shelves, a Hadamard mix and
// modulated diffusers; the output runs through a "spin" comb, the output filters and the pre-delay.
// The output carries 1.0 x the input (freeverb3's constructor dry level).
#pragma once

#include "fv3/allpasspair.h"
#include "fv3/delay.h"
#include "fv3/lanefilters.h"
#include "fv3/loopbank.h"
#include "fv3/modulation.h"
#include "fv3/zrev_f.h"

namespace fv3
{

class zrev2_f : public zrev_f
{
public:
    zrev2_f();

    void mute() override;
    void clearSignal() override;
    // Safe in place, and for any block length: nothing is buffered between input and output.
    void processreplace (float* inL, float* inR, float* outL, float* outR, long n) override;
    // Runs only the modulation oscillators, as n samples of processing would: a caller that skips silent
    // blocks (whose output it knows to be silence) keeps the modulation in phase with a full render.
    void advanceModulation (long n);

    // Decay time in seconds; redesigns the loop gains and the sixteen decay shelves.
    void setrt60 (float seconds) override;
    // Same as setxover_high.
    void setloopdamp (float hz) override;
    void setrt60_factor_low (float factor);
    void setrt60_factor_high (float factor);
    void setxover_low (float hz);
    float getxover_low() const { return xoverLow; }
    void setxover_high (float hz);
    float getxover_high() const { return xoverHigh; }
    // Input allpass feedback; the allpasses get -value.
    void setidiffusion1 (float value);
    // Spin oscillator frequency in Hz; the oscillator keeps its phase.
    void setspin (float hz);
    float getspin() const { return spinFreq; }
    // Length of the spin combs in ms (freeverb3 calls it wander); 0 still leaves a 1-sample comb.
    void setwander (float ms);
    float getwander() const { return wander; }
    void setspinfactor (float value) { spinFactor = value; }

protected:
    void setFsFactors() override;
    void allocateFor (float fs) override;

private:
    static constexpr size_t kInputAllpasses = 10;

    static constexpr long kChunk = 64;
    static_assert (kChunk <= TapRow::kLength);

    // Each templated on the lane path (simd/Paths.h).
    template <typename Path>
    void processWith (const float* inL, const float* inR, float* outL, float* outR, long n);
    template <typename Path>
    modulationbank<Path> modulation();
    template <typename Path>
    void diffuseInput (const float* inL, const float* inR, const float* u1, const float* u2, float* l,
                       float* r, long m);
    template <typename Path>
    void runLoop (loopbank<Path>& loop, const float* l, const float* r, const float* u1, const float* u2,
                  float* wetL, float* wetR, long m);
    template <bool ownTaps, typename Path>
    void runLoopWith (loopbank<Path>& loop, const float* l, const float* r, const looptaps& taps, float* wetL,
                      float* wetR, long m);
    template <bool ownTaps, bool flushes, typename Path>
    void runLoopSteps (loopbank<Path>& loop, const float* l, const float* r, const looptaps& taps,
                       float* wetL, float* wetR, long m);
    // The loop's output taps, four steps at a time; returns where it stopped.
    template <typename Eight>
    static long tapOutputs (const float (*channels)[kChannels], float* wetL, float* wetR, long m);
    template <bool flushes, typename Pair>
    static void runOutputFilters (iir1stlanes<Pair>& hpf, iir1stlanes<Pair>& lpf, const float* inL,
                                  const float* inR, float* outL, float* outR, long m);
    template <typename Path>
    void mixOutput (const float* wetL, const float* wetR, const float* spin, const float* inL,
                    const float* inR, float* outL, float* outR, long m);
    void designShelves();
    long spinCombSize (float ms) const;

    std::array<biquad, kChannels> highShelf, lowShelf;
    std::array<allpassm, kInputAllpasses> inputAllpassL, inputAllpassR;
    lfo spinLfo;
    iir_1st spinSmoother;
    comb spinCombL, spinCombR;

    float rt60FactorLow = 0.0f, rt60FactorHigh = 0.0f;
    float xoverLow = 0.0f, xoverHigh = 0.0f;
    float spinFreq = 0.0f;
    float wander = 0.0f;
    float spinFactor = 0.0f;
};

} // namespace fv3
