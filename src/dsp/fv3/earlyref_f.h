// Early reflections (freeverb3 `earlyref_f` with its default reflection pattern): 18 taps per side from
// the room-scaled pattern, a cross-feed path through a short delay and an allpass, a diffusion allpass and
// fixed output filters. The output carries 0.8 x the input (freeverb3's constructor dry level).
#pragma once

#include "fv3/delay.h"
#include "fv3/filters.h"
#include "fv3/revbase_f.h"

#include <array>

namespace fv3
{

class earlyref_f : public revbase_f
{
public:
    earlyref_f();

    void mute() override;
    // Also clears the output filters, which mute() leaves alone.
    void clearState() override;
    // Safe in place: each sample's inputs are read before its outputs are written.
    void processreplace (float* inL, float* inR, float* outL, float* outR, long n) override;

protected:
    void setFsFactors() override;
    void allocateFor (float fs) override;

private:
    static constexpr size_t kTaps = 18;
    static constexpr long kChunk = 64;

    // Templated on the lane path (simd/Paths.h).
    template <typename Path>
    void processWith (const float* inL, const float* inR, float* outL, float* outR, long n);
    template <typename Path>
    static void sumTaps (const float* history, const std::array<float, kTaps>& gains,
                         const std::array<long, kTaps>& indices, float* e, long m);
    template <typename Path>
    void mixOutput (const float* eL, const float* eR, const float* inL, const float* inR, float* outL,
                    float* outR, long m);

    void setLRDelay (float ms);
    void setLRCrossApFreq (float fc, float bw);
    void setDiffusionApFreq (float fc, float bw);
    void loadPresetReflection();
    void setoutputlpf (float fc);
    void setoutputhpf (float fc);

    std::array<float, kTaps> tapGainL {}, tapGainR {};
    std::array<long, kTaps> tapIndexL {}, tapIndexR {};
    delayline tapLineL, tapLineR;
    delay crossDelayL, crossDelayR; // into the left output from the right input, and vice versa
    biquad crossAllpassL, crossAllpassR, diffusionAllpassL, diffusionAllpassR;
    iir_1st outHpfL, outHpfR, outLpfL, outLpfR;

    float crossApFc = 750.0f, crossApBw = 4.0f;
    float diffusionApFc = 150.0f, diffusionApBw = 4.0f;
};

} // namespace fv3
