// Sine oscillator of the tail's modulation (freeverb3 `lfo`): a rotating phasor, renormalised every
// 10002 calls. Only mute() resets the phase; frequency changes keep it.
#pragma once

#include "fv3/utils.h"

namespace fv3
{

class lfo
{
public:
    void setFreq (float freq, float fs);
    void mute();

    // Phase, step and renormalisation count, for a bank that steps several oscillators side by side.
    struct State
    {
        float re, im, stepRe, stepIm;
        long counter;
    };
    State state() const { return { re, im, stepRe, stepIm, counter }; }
    void setPhase (const State& s)
    {
        re = s.re;
        im = s.im;
        counter = s.counter;
    }
    static constexpr long kRenormaliseAfter = 10000;

    float process()
    {
        const float out = im;
        // Separate products and sums: a fused multiply-add here drifts the phase audibly over a tail.
        const float nr = flush (re * stepRe - im * stepIm);
        const float ni = flush (re * stepIm + im * stepRe);
        re = nr;
        im = ni;
        if (counter > kRenormaliseAfter)
        {
            counter = 0;
            const float magnitude = flush (std::sqrt (re * re + im * im));
            re = re / magnitude;
            im = im / magnitude;
        }
        else
        {
            ++counter;
        }
        return out < -1.0f ? -1.0f : (out > 1.0f ? 1.0f : out);
    }

private:
    float re = 1.0f, im = 0.0f;
    float stepRe = 1.0f, stepIm = 0.0f;
    long counter = 0;
};

} // namespace fv3
