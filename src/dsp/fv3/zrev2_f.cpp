#include "fv3/zrev2_f.h"

#include <algorithm>
#include <cmath>

namespace fv3
{
namespace
{
// Input allpass lengths in samples at 34125 Hz, scaled by TF / 34125.
constexpr std::array<float, 10> kInputAllpassL{ 617, 535, 434, 347, 218, 162, 144, 122, 109, 74 };
constexpr std::array<float, 10> kInputAllpassR{ 603, 547, 416, 364, 236, 162, 140, 131, 111, 79 };
constexpr float kInputAllpassRate = 34125.0f;
// freeverb3 writes the excursion as 32 / 3 in integer arithmetic.
constexpr float kInputExcursion = static_cast<float> (32 / 3);
// 8-point Hadamard as twelve butterflies, in freeverb3's order (the order changes the float rounding).
constexpr size_t kHadamardButterflies[12][2] = { { 0, 1 }, { 2, 3 }, { 4, 5 }, { 6, 7 }, { 0, 2 }, { 1, 3 },
                                                 { 4, 6 }, { 5, 7 }, { 0, 4 }, { 1, 5 }, { 2, 6 }, { 3, 7 } };
// freeverb3's constructor wander. It is longer than the plug-in's range (up to 5 ms), so the spin combs
// are reserved for it; longer settings are capped.
constexpr float kDefaultWanderMs = 22.0f;

long inputExcursion (float fs) { return primeSizeFor (kInputExcursion, fs / kInputAllpassRate); }
} // namespace

zrev2_f::zrev2_f()
{
    allocateForMaxPreparedRate();
    setrt60 (2.0f);
    setrt60_factor_low (1.3f);
    setrt60_factor_high (0.3f);
    setxover_low (500.0f);
    setxover_high (3600.0f);
    setidiffusion1 (0.78f);
    setwander (kDefaultWanderMs);
    setspin (2.4f);
    setspinfactor (0.3f);
    // Unlike freeverb3, size the network for the default rate now, so processing before
    // setSampleRate is safe. setSampleRate re-sizes, and its results do not depend on this.
    setFsFactors();
}

void zrev2_f::allocateFor (float fs)
{
    zrev_f::allocateFor (fs);
    const long excursion = inputExcursion (fs);
    for (size_t i = 0; i < kInputAllpasses; ++i)
    {
        inputAllpassL[i].reserve (primeSizeFor (kInputAllpassL[i], fs / kInputAllpassRate) + excursion);
        inputAllpassR[i].reserve (primeSizeFor (kInputAllpassR[i], fs / kInputAllpassRate) + excursion);
    }
    const long spinCapacity =
        primeSizeFor (kDefaultWanderMs, static_cast<float> (static_cast<double> (fs) * 0.001));
    spinCombL.reserve (spinCapacity);
    spinCombR.reserve (spinCapacity);
}

void zrev2_f::setFsFactors()
{
    zrev_f::setFsFactors();
    const float allpassFactor = getTotalFactorFs() / kInputAllpassRate;
    const long excursion = inputExcursion (getTotalSampleRate());
    for (size_t i = 0; i < kInputAllpasses; ++i)
    {
        inputAllpassL[i].setsize (primeSizeFor (kInputAllpassL[i], allpassFactor), excursion);
        inputAllpassR[i].setsize (primeSizeFor (kInputAllpassR[i], allpassFactor), excursion);
    }
    // Stored values are limited again at the new rate; a value limited at a lower rate stays limited.
    setxover_low (xoverLow);
    setxover_high (xoverHigh);
    setwander (wander);
    setspin (spinFreq);
}

void zrev2_f::setrt60 (float seconds)
{
    zrev_f::setrt60 (seconds);
    designShelves();
}

void zrev2_f::designShelves()
{
    const LoopDecay decay = loopDecay();
    const float fs = getTotalSampleRate();
    const float lowest = fs * kLowestBiquadFraction;
    for (size_t k = 0; k < kChannels; ++k)
    {
        const float e = decay.exponent[k];
        const float lowDb = ratioToDb (std::pow (10.0f, (e / rt60FactorLow) * (1.0f - rt60FactorLow)));
        const float highDb = ratioToDb (std::pow (10.0f, (e / rt60FactorHigh) * (1.0f - rt60FactorHigh)));
        lowShelf[k].setLSF_RBJ (std::max (xoverLow, lowest), lowDb, 1.0f, fs);
        highShelf[k].setHSF_RBJ (std::max (xoverHigh, lowest), highDb, 1.0f, fs);
    }
}

void zrev2_f::setloopdamp (float hz) { setxover_high (hz); }

void zrev2_f::setrt60_factor_low (float factor)
{
    rt60FactorLow = factor;
    designShelves();
}

void zrev2_f::setrt60_factor_high (float factor)
{
    rt60FactorHigh = factor;
    designShelves();
}

void zrev2_f::setxover_low (float hz)
{
    xoverLow = limFs2 (hz);
    designShelves();
}

void zrev2_f::setxover_high (float hz)
{
    xoverHigh = limFs2 (hz);
    zrev_f::setloopdamp (xoverHigh);
    designShelves();
}

void zrev2_f::setidiffusion1 (float value)
{
    idiffusion1 = value;
    for (size_t i = 0; i < kInputAllpasses; ++i)
    {
        inputAllpassL[i].setfeedback (-value);
        inputAllpassR[i].setfeedback (-value);
    }
}

void zrev2_f::setspin (float hz)
{
    spinFreq = limFs2 (hz);
    spinLfo.setFreq (spinFreq, getTotalSampleRate());
    spinSmoother.setLPF_BW (spinFreq, getTotalSampleRate());
}

long zrev2_f::spinCombSize (float ms) const
{
    return primeSizeFor (ms, static_cast<float> (static_cast<double> (getTotalSampleRate()) * 0.001));
}

void zrev2_f::setwander (float ms)
{
    wander = std::max (ms, 0.0f);
    spinCombL.setsize (spinCombSize (wander));
    spinCombR.setsize (spinCombSize (wander));
}

bool zrev2_f::stateWithin (float limit) const
{
    bool ok = zrev_f::stateWithin (limit);
    for (size_t k = 0; k < kChannels; ++k)
        ok = ok && highShelf[k].stateWithin (limit) && lowShelf[k].stateWithin (limit);
    for (size_t i = 0; i < kInputAllpasses; ++i)
        ok = ok && inputAllpassL[i].stateWithin (limit) && inputAllpassR[i].stateWithin (limit);
    return ok && spinSmoother.stateWithin (limit) && spinCombL.stateWithin (limit) &&
           spinCombR.stateWithin (limit);
}

void zrev2_f::mute()
{
    zrev_f::mute();
    for (size_t k = 0; k < kChannels; ++k)
    {
        highShelf[k].mute();
        lowShelf[k].mute();
    }
    for (size_t i = 0; i < kInputAllpasses; ++i)
    {
        inputAllpassL[i].mute();
        inputAllpassR[i].mute();
    }
    spinLfo.mute();
    spinSmoother.mute();
    spinCombL.mute();
    spinCombR.mute();
}

void zrev2_f::processreplace (float* inL, float* inR, float* outL, float* outR, long n)
{
    const float lfoFactor = getlfofactor();
    const float dry = getdryr();
    // The input allpasses share one excursion and the loop lines another (a line whose excursion was
    // limited by its size makes its own taps), so each modulation value's taps are made once per sample.
    const long inputExcursion = inputAllpassL[0].getexcursion();
    const long loopExcursion = loopDelay[0].getexcursion();
    for (long s = 0; s < n; ++s)
    {
        const float xL = inL[s];
        const float xR = inR[s];

        const float u1 = lfo1Smoother.process (lfo1.process() * lfoFactor);
        const float u2 = lfo2Smoother.process (lfo2.process() * lfoFactor);
        const float v1 = -u1;
        const float v2 = -u2;

        const ModTap inU1 = ModTap::at (u1, inputExcursion), inV1 = ModTap::at (v1, inputExcursion);
        const ModTap inU2 = ModTap::at (u2, inputExcursion), inV2 = ModTap::at (v2, inputExcursion);

        float l = dcCutL.process (xL);
        float r = dcCutR.process (xR);
        // Alternating modulation: left -u1, +u1, ...; right +u2, -u2, ...
        for (size_t i = 0; i < kInputAllpasses; i += 2)
        {
            l = inputAllpassL[i].process (l, inV1);
            r = inputAllpassR[i].process (r, inU2);
            l = inputAllpassL[i + 1].process (l, inU1);
            r = inputAllpassR[i + 1].process (r, inV2);
        }

        const ModTap loopU1 = ModTap::at (u1, loopExcursion), loopV1 = ModTap::at (v1, loopExcursion);
        const ModTap loopU2 = ModTap::at (u2, loopExcursion), loopV2 = ModTap::at (v2, loopExcursion);

        const float loopIn[kChannels] = {
            loopDelay[0].getlast() + l, loopDelay[1].getlast() + l, loopDelay[2].getlast() - l,
            loopDelay[3].getlast() - l, loopDelay[4].getlast() + r, loopDelay[5].getlast() + r,
            loopDelay[6].getlast() - r, loopDelay[7].getlast() - r,
        };
        const ModTap* const diffuserMod[kChannels] = { &loopU1, &loopV1, &loopU1, &loopV1,
                                                       &loopV2, &loopU2, &loopV2, &loopU2 };
        float x[kChannels];
        for (size_t k = 0; k < kChannels; ++k)
            x[k] = loopDiffuser[k].process (lowShelf[k].process (highShelf[k].process (loopIn[k])),
                                            *diffuserMod[k]);

        for (const auto& [a, b] : kHadamardButterflies)
        {
            const float sum = x[a] + x[b];
            const float difference = x[a] - x[b];
            x[a] = sum;
            x[b] = difference;
        }

        const ModTap* const delayMod[kChannels] = { &loopU2, &loopU1, &loopV2, &loopV1,
                                                    &loopV1, &loopU2, &loopV1, &loopU2 };
        for (size_t k = 0; k < kChannels; ++k)
            loopDelay[k].process (x[k], *delayMod[k]);

        // freeverb3 scales the output taps by a double 0.2; 0.2f changes the last bits.
        float oL = static_cast<float> (0.2 * static_cast<double> (((x[0] - x[1]) + x[2]) - x[3]));
        float oR = static_cast<float> (0.2 * static_cast<double> (((x[4] + x[5]) - x[6]) - x[7]));

        const float spin = spinSmoother.process (spinLfo.process() * spinFactor);
        oL = spinCombL.process (oL, spin);
        oR = spinCombR.process (oR, -spin);

        float fL = wetDelayL.process (outLpfL.process (outHpfL.process (oL)));
        float fR = wetDelayR.process (outLpfR.process (outHpfR.process (oR)));

        outL[s] = flush ((fL * wet1 + fR * wet2) + dryDelayL.process (xL) * dry);
        outR[s] = flush ((fR * wet1 + fL * wet2) + dryDelayR.process (xR) * dry);
    }
}

} // namespace fv3
