#include "fv3/zrev2_f.h"

#include "fv3/loopbank.h"

#include <algorithm>
#include <cmath>

namespace fv3
{
namespace
{
// Input allpass lengths in samples at 34125 Hz, scaled by TF / 34125.
constexpr std::array<float, 10> kInputAllpassL { 617, 535, 434, 347, 218, 162, 144, 122, 109, 74 };
constexpr std::array<float, 10> kInputAllpassR { 603, 547, 416, 364, 236, 162, 140, 131, 111, 79 };
constexpr float kInputAllpassRate = 34125.0f;
// freeverb3 writes the excursion as 32 / 3 in integer arithmetic.
constexpr float kInputExcursion = static_cast<float> (32 / 3);
// The loop taps of a sample are u1, -u1, u2, -u2; the diffusers and the loop delays of the eight channels
// take them in these orders.
constexpr std::array<size_t, 8> kDiffuserModulation { 0, 1, 0, 1, 3, 2, 3, 2 };
constexpr std::array<size_t, 8> kDelayModulation { 2, 0, 3, 1, 1, 2, 1, 2 };
// freeverb3's constructor wander. It is longer than the plug-in's range (up to 5 ms), so the spin combs
// are reserved for it; longer settings are capped.
constexpr float kDefaultWanderMs = 22.0f;

long inputExcursion (float fs) { return primeSizeFor (kInputExcursion, fs / kInputAllpassRate); }
} // namespace

zrev2_f::zrev2_f()
{
    for (size_t k = 0; k < kChannels; ++k)
    {
        signalMemories.add (highShelf[k]);
        signalMemories.add (lowShelf[k]);
    }
    for (size_t i = 0; i < kInputAllpasses; ++i)
    {
        signalMemories.add (inputAllpassL[i]);
        signalMemories.add (inputAllpassR[i]);
    }
    signalMemories.add (spinCombL);
    signalMemories.add (spinCombR);
    modulationMemories.add (spinSmoother);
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
        inputAllpassL[i].reserve (primeSizeFor (kInputAllpassL[i], fs / kInputAllpassRate) + excursion,
                                  excursion);
        inputAllpassR[i].reserve (primeSizeFor (kInputAllpassR[i], fs / kInputAllpassRate) + excursion,
                                  excursion);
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

void zrev2_f::mute()
{
    zrev_f::mute(); // clears the signal too
    spinLfo.mute();
    spinSmoother.mute();
}

void zrev2_f::clearSignal()
{
    zrev_f::clearSignal();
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
    spinCombL.mute();
    spinCombR.mute();
}

void zrev2_f::processreplace (float* inL, float* inR, float* outL, float* outR, long n)
{
    simd::withPath (getlanepath(),
                    [&] (auto path) { processWith<decltype (path)> (inL, inR, outL, outR, n); });
}

void zrev2_f::advanceModulation (long n)
{
    simd::withPath (getlanepath(),
                    [&] (auto path) {
                        modulation<decltype (path)>().run ({ nullptr, nullptr, nullptr }, n);
                    });
}

template <typename Path>
modulationbank<Path> zrev2_f::modulation()
{
    const float lfoFactor = getlfofactor();
    return { { lfo1, lfo1Smoother, lfoFactor },
             { lfo2, lfo2Smoother, lfoFactor },
             { spinLfo, spinSmoother, spinFactor } };
}

// The block runs in chunks, each stage over the whole chunk before the next: the modulation, the input
// diffusion, the loop network and the output. The stages meet only through their outputs, so every value
// is computed exactly as sample by sample, while the processor can overlap the work of many samples.
template <typename Path>
void zrev2_f::processWith (const float* inL, const float* inR, float* outL, float* outR, long n)
{
    auto modulator = modulation<Path>();
    loopbank<Path> loop (highShelf, lowShelf, loopDiffuser, loopDelay, kDiffuserModulation, kDelayModulation);
    for (long start = 0; start < n; start += kChunk)
    {
        const long m = std::min (kChunk, n - start);
        float u1[kChunk], u2[kChunk], spin[kChunk], l[kChunk], r[kChunk], wetL[kChunk], wetR[kChunk];
        modulator.run ({ u1, u2, spin }, m);
        diffuseInput<Path> (inL + start, inR + start, u1, u2, l, r, m);
        runLoop (loop, l, r, u1, u2, wetL, wetR, m);
        mixOutput<Path> (wetL, wetR, spin, inL + start, inR + start, outL + start, outR + start, m);
    }
}

template <typename Path>
void zrev2_f::diffuseInput (const float* inL, const float* inR, const float* u1, const float* u2, float* l,
                            float* r, long m)
{
    // Each stage reads one buffer and writes the other.
    float lr[2][2 * kChunk];
    for (long s = 0; s < m; ++s)
    {
        lr[0][2 * s] = dcCutL.process (inL[s]);
        lr[0][2 * s + 1] = dcCutR.process (inR[s]);
    }

    // The input allpasses share one excursion, so each modulation value's taps are made once per chunk.
    ModulationTaps taps;
    taps.make<typename Path::widest> (u1, u2, inputAllpassL[0].getexcursion(), m);

    // Alternating modulation: left -u1, +u1, ...; right +u2, -u2, ...
    static_assert (kInputAllpasses % 2 == 0);
    for (size_t i = 0; i < kInputAllpasses; i += 2)
    {
        runAllpassPair<Path> (inputAllpassL[i], inputAllpassR[i], taps.minusU1, taps.plusU2, lr[0], lr[1], m);
        runAllpassPair<Path> (inputAllpassL[i + 1], inputAllpassR[i + 1], taps.plusU1, taps.minusU2, lr[1],
                              lr[0], m);
    }

    for (long s = 0; s < m; ++s)
    {
        l[s] = lr[0][2 * s];
        r[s] = lr[0][2 * s + 1];
    }
}

template <typename Path>
void zrev2_f::runLoop (loopbank<Path>& loop, const float* l, const float* r, const float* u1, const float* u2,
                       float* wetL, float* wetR, long m)
{
    // The loop lines share one excursion (a line whose excursion was limited by its size makes its own taps).
    const long excursion = loopDelay[0].getexcursion();
    ModulationTaps rows;
    rows.make<typename Path::widest> (u1, u2, excursion, m);
    const looptaps taps = { &rows.plusU1, &rows.minusU1, &rows.plusU2, &rows.minusU2 };
    if (loop.allAt (excursion))
        runLoopWith<false> (loop, l, r, taps, wetL, wetR, m);
    else
        runLoopWith<true> (loop, l, r, taps, wetL, wetR, m);
}

template <bool ownTaps, typename Path>
void zrev2_f::runLoopWith (loopbank<Path>& loop, const float* l, const float* r, const looptaps& taps,
                           float* wetL, float* wetR, long m)
{
    // Where the lines can run a chunk again, it first runs without the anti-denormal steps where that gives
    // the same bits.
    if (mayRunUnflushed<Path>() && loop.canRunAgain())
    {
        const auto start = loop.startOfChunk();
        runLoopSteps<ownTaps, false> (loop, l, r, taps, wetL, wetR, m);
        if (allFinite (wetL, m) && allFinite (wetR, m) && loop.memoriesFinite())
        {
            loop.finishChunk();
            return;
        }
        loop.runAgainFrom (start);
    }
    runLoopSteps<ownTaps, true> (loop, l, r, taps, wetL, wetR, m);
    loop.finishChunk();
}

template <bool ownTaps, bool flushes, typename Path>
void zrev2_f::runLoopSteps (loopbank<Path>& loop, const float* l, const float* r, const looptaps& taps,
                            float* wetL, float* wetR, long m)
{
    alignas (32) float channels[kChunk][kChannels];
    for (long s = 0; s < m; ++s)
        loop.template step<ownTaps, flushes> (l[s], r[s], taps, s, channels[s]);
    for (long s = tapOutputs<typename Path::eight> (channels, wetL, wetR, m); s < m; ++s)
    {
        const float* const x = channels[s];
        // freeverb3 scales the output taps by a double 0.2; 0.2f changes the last bits.
        wetL[s] = static_cast<float> (0.2 * static_cast<double> (((x[0] - x[1]) + x[2]) - x[3]));
        wetR[s] = static_cast<float> (0.2 * static_cast<double> (((x[4] + x[5]) - x[6]) - x[7]));
    }
}

// The output taps of four steps at a time, with the scalar taps' operations: the four steps' channels turned
// into one value per channel pair (0 and 4, 1 and 5, ...), left in the low half and right in the high.
template <typename Eight>
long zrev2_f::tapOutputs (const float (*channels)[kChannels], float* wetL, float* wetR, long m)
{
    // Left x0 - x1 + x2 - x3, right x4 + x5 - x6 - x7: each half takes its own operations.
    using Half = decltype (simd::lowHalf (Eight {}));
    const Eight right = Eight::fromHalves (Half::splat (0.0f), asFloats (Half::integers::splat (-1)));
    long s = 0;
    for (; s + 4 <= m; s += 4)
    {
        Eight c0 = Eight::loadAligned (channels[s]), c1 = Eight::loadAligned (channels[s + 1]);
        Eight c2 = Eight::loadAligned (channels[s + 2]), c3 = Eight::loadAligned (channels[s + 3]);
        simd::transpose (c0, c1, c2, c3);
        const Eight first = select (right, c0 + c1, c0 - c1);
        const Eight sums = select (right, first - c2, first + c2) - c3;
        // freeverb3 scales the output taps by a double 0.2; 0.2f changes the last bits.
        simd::timesInDouble (simd::lowHalf (sums), 0.2).store (wetL + s);
        simd::timesInDouble (simd::highHalf (sums), 0.2).store (wetR + s);
    }
    return s;
}

// The output filters and the mix run left and right side by side, each lane doing what one side's chain
// does; the wet mix takes the other side from the swapped pair. The filter pairs are made for each chunk:
// as locals their memories stay in registers, where a longer-lived object's would go through memory on
// every sample (a store through the float pointers could change it, for all the compiler knows). The
// pre-delay lines hold no recursion, so they run between the filters and the mix, a run of samples at a
// time. The spin combs stay one per side: only their samples move, and as pairs they measured no faster.
template <typename Path>
void zrev2_f::mixOutput (const float* wetL, const float* wetR, const float* spin, const float* inL,
                         const float* inR, float* outL, float* outR, long m)
{
    using Pair = typename Path::pair;
    // Read before writing: the output may be the input.
    float driedL[kChunk], driedR[kChunk], spunL[kChunk], spunR[kChunk], filteredL[kChunk], filteredR[kChunk];
    dryDelayL.process (inL, driedL, m);
    dryDelayR.process (inR, driedR, m);

    for (long s = 0; s < m; ++s)
    {
        spunL[s] = spinCombL.process (wetL[s], spin[s]);
        spunR[s] = spinCombR.process (wetR[s], -spin[s]);
    }
    iir1stlanes<Pair> hpf ({ &outHpfL, &outHpfR }), lpf ({ &outLpfL, &outLpfR });
    // Where that gives the same bits, the filters first run without their anti-denormal steps: a value
    // that was not finite would reach the filtered samples or stay in a memory.
    bool filtered = false;
    if (mayRunUnflushed<Path>())
    {
        const Pair hpfMemory = hpf.memory(), lpfMemory = lpf.memory();
        runOutputFilters<false> (hpf, lpf, spunL, spunR, filteredL, filteredR, m);
        filtered =
            allFinite (filteredL, m) && allFinite (filteredR, m) && hpf.memoryFinite() && lpf.memoryFinite();
        if (!filtered)
        {
            hpf.restore (hpfMemory);
            lpf.restore (lpfMemory);
        }
    }
    if (!filtered)
        runOutputFilters<true> (hpf, lpf, spunL, spunR, filteredL, filteredR, m);
    wetDelayL.process (filteredL, filteredL, m);
    wetDelayR.process (filteredR, filteredR, m);

    const Pair dry = Pair::of (getdryr(), getdryr());
    const Pair w1 = Pair::of (wet1, wet1), w2 = Pair::of (wet2, wet2);
    for (long s = 0; s < m; ++s)
    {
        const Pair f = Pair::of (filteredL[s], filteredR[s]);
        const Pair dried = Pair::of (driedL[s], driedR[s]) * dry;
        const Pair out = flush ((f * w1 + simd::shuffle<1, 0, 3, 2> (f) * w2) + dried);
        outL[s] = simd::lane<0> (out);
        outR[s] = simd::lane<1> (out);
    }
}

// In line in each caller: the filters' memories stay in registers, and the compiler sees which samples the
// caller filled.
template <bool flushes, typename Pair>
__attribute__ ((always_inline)) inline void
zrev2_f::runOutputFilters (iir1stlanes<Pair>& hpf, iir1stlanes<Pair>& lpf, const float* inL, const float* inR,
                           float* outL, float* outR, long m)
{
    for (long s = 0; s < m; ++s)
    {
        const Pair h =
            lpf.template process<flushes> (hpf.template process<flushes> (Pair::of (inL[s], inR[s])));
        outL[s] = simd::lane<0> (h);
        outR[s] = simd::lane<1> (h);
    }
}

} // namespace fv3
