// Base of the late-tail engine (freeverb3 `zrev_f`): the eight-channel feedback delay network's loop
// delays and loop diffusers, the two modulation oscillators, the input DC blockers and the output filters.
// Only zrev2_f's processing is used, so this class has no processing of its own.
#pragma once

#include "fv3/delaym.h"
#include "fv3/filters.h"
#include "fv3/lfo.h"
#include "fv3/revbase_f.h"

#include <array>

namespace fv3
{

class zrev_f : public revbase_f
{
public:
    zrev_f();

    void mute() override;
    void clearSignal() override;

    // Decay time in seconds; recomputes the loop gains.
    virtual void setrt60 (float seconds);
    // Loop diffuser feedback, alternating in sign over the eight channels.
    void setapfeedback (float value);
    virtual void setloopdamp (float hz);
    float getloopdamp() const { return loopdamp; }
    void setoutputlpf (float hz);
    void setoutputhpf (float hz);
    void setdccutfreq (float hz);
    void setlfo1freq (float hz);
    void setlfo2freq (float hz);
    void setlfofactor (float value) { lfofactor = value; }
    float getlfofactor() const { return lfofactor; }

protected:
    static constexpr size_t kChannels = 8;

    void setFsFactors() override;
    void allocateFor (float fs) override;

    // Decay-time exponent of loop channel k: -3 x (loop storage) / (rt60 x Fs), as freeverb3 rounds it.
    struct LoopDecay
    {
        float baseGain;
        std::array<float, kChannels> exponent;
    };
    LoopDecay loopDecay() const;

    std::array<delaym, kChannels> loopDelay;
    std::array<allpassm, kChannels> loopDiffuser;
    lfo lfo1, lfo2;
    iir_1st lfo1Smoother, lfo2Smoother;
    dccut dcCutL, dcCutR;
    iir_1st outHpfL, outHpfR, outLpfL, outLpfR;

private:
    float rt60 = 0.0f;
    float loopdamp = 0.0f;
    float outputlpf = 0.0f, outputhpf = 0.0f;
    float dccutfreq = 0.0f;
    float lfo1freq = 0.0f, lfo2freq = 0.0f;
    float lfofactor = 0.0f;
};

} // namespace fv3
