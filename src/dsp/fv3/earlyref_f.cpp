#include "fv3/earlyref_f.h"

#include "fv3/lanefilters.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <type_traits>

namespace fv3
{
namespace
{
struct Reflection
{
    float delaySeconds;
    float gain;
};

// freeverb3's default reflection pattern. Summed in this order; the delays are deliberately not sorted.
constexpr std::array<Reflection, 18> kPatternL { { { 0.0043f, 0.841f },
                                                   { 0.0215f, 0.504f },
                                                   { 0.0225f, 0.491f },
                                                   { 0.0268f, 0.379f },
                                                   { 0.0270f, 0.380f },
                                                   { 0.0298f, 0.346f },
                                                   { 0.0458f, 0.289f },
                                                   { 0.0485f, 0.272f },
                                                   { 0.0572f, 0.192f },
                                                   { 0.0587f, 0.193f },
                                                   { 0.0595f, 0.217f },
                                                   { 0.0612f, 0.181f },
                                                   { 0.0707f, 0.180f },
                                                   { 0.0708f, 0.181f },
                                                   { 0.0726f, 0.176f },
                                                   { 0.0741f, 0.142f },
                                                   { 0.0753f, 0.167f },
                                                   { 0.0797f, 0.134f } } };
constexpr std::array<Reflection, 18> kPatternR { { { 0.0053f, 0.842f },
                                                   { 0.0225f, 0.506f },
                                                   { 0.0235f, 0.489f },
                                                   { 0.0278f, 0.382f },
                                                   { 0.0290f, 0.300f },
                                                   { 0.0288f, 0.346f },
                                                   { 0.0468f, 0.290f },
                                                   { 0.0475f, 0.271f },
                                                   { 0.0582f, 0.193f },
                                                   { 0.0577f, 0.192f },
                                                   { 0.0575f, 0.217f },
                                                   { 0.0622f, 0.195f },
                                                   { 0.0697f, 0.192f },
                                                   { 0.0718f, 0.166f },
                                                   { 0.0736f, 0.186f },
                                                   { 0.0751f, 0.131f },
                                                   { 0.0763f, 0.168f },
                                                   { 0.0817f, 0.133f } } };

constexpr float kConstructorLRDelayMs = 0.3f;
// freeverb3 quirk: the sizing routine uses 0.2 ms, not the constructor's 0.3 ms.
constexpr float kSizingLRDelayMs = 0.2f;
// freeverb3 quirk: the output filters are designed once, for its default rate, whatever the running rate.
constexpr float kOutputFilterRate = 48000.0f;

long crossDelaySamples (float fs, float ms) { return static_cast<long> ((fs * ms) / 1000.0f); }

// Tap line length: the farthest tap (TF x delay, float) plus 10, truncated.
long tapLineLength (const std::array<Reflection, 18>& pattern, float totalFactor)
{
    float longest = 0.0f;
    for (const Reflection& reflection : pattern)
        longest = std::max (longest, totalFactor * reflection.delaySeconds);
    return static_cast<long> (longest + 10.0f);
}

// Taps sit at TF x delay in float and are read at the truncated position.
long placeTaps (const std::array<Reflection, 18>& pattern, float totalFactor, std::array<float, 18>& gains,
                std::array<long, 18>& indices)
{
    for (size_t j = 0; j < pattern.size(); ++j)
    {
        gains[j] = pattern[j].gain;
        indices[j] = static_cast<long> (totalFactor * pattern[j].delaySeconds);
    }
    return tapLineLength (pattern, totalFactor);
}

// The recursions after the delays, a chunk at a time: the cross-feed and diffusion allpasses and the output
// filters, left and right side by side as the lanes of a pair, each lane doing what one side's chain does.
// Made for each chunk: as locals their memories stay in registers, where a longer-lived object's would go
// through memory on every sample (a store through the float pointers could change it, for all the compiler
// knows).
template <typename Pair>
class OutputChain
{
public:
    struct Levels
    {
        float dry, wet1, wet2;
    };

    OutputChain (biquad& crossL, biquad& crossR, biquad& diffusionL, biquad& diffusionR, iir_1st& hpfL,
                 iir_1st& hpfR, iir_1st& lpfL, iir_1st& lpfR)
        : crossAllpass ({ &crossL, &crossR }), diffusionAllpass ({ &diffusionL, &diffusionR }),
          hpf ({ &hpfL, &hpfR }), lpf ({ &lpfL, &lpfR })
    {
    }

    // Without `flushes`, the steps leave out freeverb3's anti-denormal step (see denormalResultsFlushToZero).
    template <bool flushes>
    void run (const Levels& levels, const float* driedL, const float* driedR, const float* wetL,
              const float* wetR, const float* crossL, const float* crossR, float* outL, float* outR, long m)
    {
        const Pair dry = Pair::of (levels.dry, levels.dry);
        const Pair w1 = Pair::of (levels.wet1, levels.wet1), w2 = Pair::of (levels.wet2, levels.wet2);
        for (long k = 0; k < m; ++k)
        {
            const Pair dried = Pair::of (driedL[k], driedR[k]) * dry;
            const Pair wet = Pair::of (wetL[k], wetR[k]);
            const Pair c = crossAllpass.template process<flushes> (Pair::of (crossL[k], crossR[k]));
            const Pair s = diffusionAllpass.template process<flushes> (w1 * wet + w2 * c);
            const Pair out = dried + lpf.template process<flushes> (hpf.template process<flushes> (s));
            outL[k] = simd::lane<0> (out);
            outR[k] = simd::lane<1> (out);
        }
    }

    struct Memories
    {
        typename biquadlanes<Pair>::Memories cross, diffusion;
        Pair hpf, lpf;
    };
    Memories memories() const
    {
        return { crossAllpass.memories(), diffusionAllpass.memories(), hpf.memory(), lpf.memory() };
    }
    void restore (const Memories& m)
    {
        crossAllpass.restore (m.cross);
        diffusionAllpass.restore (m.diffusion);
        hpf.restore (m.hpf);
        lpf.restore (m.lpf);
    }

    bool memoriesFinite() const
    {
        return crossAllpass.memoriesFinite() && diffusionAllpass.memoriesFinite() && hpf.memoryFinite() &&
               lpf.memoryFinite();
    }

private:
    biquadlanes<Pair> crossAllpass, diffusionAllpass;
    iir1stlanes<Pair> hpf, lpf;
};
} // namespace

earlyref_f::earlyref_f()
{
    signalMemories.add (tapLineL);
    signalMemories.add (tapLineR);
    signalMemories.add (crossDelayL);
    signalMemories.add (crossDelayR);
    for (const biquad* filter : { &crossAllpassL, &crossAllpassR, &diffusionAllpassL, &diffusionAllpassR })
        signalMemories.add (*filter);
    for (const iir_1st* filter : { &outHpfL, &outHpfR, &outLpfL, &outLpfR })
        signalMemories.add (*filter);
    allocateForMaxPreparedRate();
    setdryr (0.8f);
    setwetr (0.5f);
    setwidth (0.2f);
    setLRDelay (kConstructorLRDelayMs);
    setLRCrossApFreq (crossApFc, crossApBw);
    setDiffusionApFreq (diffusionApFc, diffusionApBw);
    loadPresetReflection();
    setoutputlpf (20000.0f);
    setoutputhpf (4.0f);
    mute();
}

void earlyref_f::allocateFor (float fs)
{
    revbase_f::allocateFor (fs);
    tapLineL.reserve (tapLineLength (kPatternL, fs));
    tapLineR.reserve (tapLineLength (kPatternR, fs));
    // The constructor's 0.3 ms at any rate >= 48 kHz also covers the sizing routine's 0.2 ms.
    const long crossCapacity = crossDelaySamples (fs, kConstructorLRDelayMs);
    crossDelayL.reserve (crossCapacity);
    crossDelayR.reserve (crossCapacity);
}

void earlyref_f::setFsFactors()
{
    revbase_f::setFsFactors();
    setLRDelay (kSizingLRDelayMs);
    setLRCrossApFreq (crossApFc, crossApBw);
    setDiffusionApFreq (diffusionApFc, diffusionApBw);
    // freeverb3 mutes here; keeping the reflections lets settings change without cutting the sound.
    loadPresetReflection();
}

void earlyref_f::setLRDelay (float ms)
{
    const long samples = crossDelaySamples (getTotalSampleRate(), ms);
    crossDelayL.setsize (samples);
    crossDelayR.setsize (samples);
}

void earlyref_f::setLRCrossApFreq (float fc, float bw)
{
    crossApFc = fc;
    crossApBw = bw;
    crossAllpassL.setAPF_RBJ (limFs2 (fc), bw, getTotalSampleRate());
    crossAllpassR.setAPF_RBJ (limFs2 (fc), bw, getTotalSampleRate());
}

void earlyref_f::setDiffusionApFreq (float fc, float bw)
{
    diffusionApFc = fc;
    diffusionApBw = bw;
    diffusionAllpassL.setAPF_RBJ (limFs2 (fc), bw, getTotalSampleRate());
    diffusionAllpassR.setAPF_RBJ (limFs2 (fc), bw, getTotalSampleRate());
}

void earlyref_f::loadPresetReflection()
{
    const float totalFactor = getTotalFactorFs();
    tapLineL.setsize (placeTaps (kPatternL, totalFactor, tapGainL, tapIndexL));
    tapLineR.setsize (placeTaps (kPatternR, totalFactor, tapGainR, tapIndexR));
}

void earlyref_f::setoutputlpf (float fc)
{
    const float limited = std::min (fc, kOutputFilterRate / 2.0f);
    outLpfL.setLPF_BW (limited, kOutputFilterRate);
    outLpfR.setLPF_BW (limited, kOutputFilterRate);
}

void earlyref_f::setoutputhpf (float fc)
{
    const float limited = std::min (fc, kOutputFilterRate / 2.0f);
    outHpfL.setHPF_BW (limited, kOutputFilterRate);
    outHpfR.setHPF_BW (limited, kOutputFilterRate);
}

void earlyref_f::mute()
{
    revbase_f::mute();
    tapLineL.mute();
    tapLineR.mute();
    crossDelayL.mute();
    crossDelayR.mute();
    crossAllpassL.mute();
    crossAllpassR.mute();
    diffusionAllpassL.mute();
    diffusionAllpassR.mute();
    // freeverb3 quirk: the output filters keep their memories.
}

void earlyref_f::clearState()
{
    mute();
    outHpfL.mute();
    outHpfR.mute();
    outLpfL.mute();
    outLpfR.mute();
}

void earlyref_f::processreplace (float* inL, float* inR, float* outL, float* outR, long n)
{
    simd::withPath (getlanepath(),
                    [&] (auto path) { processWith<decltype (path)> (inL, inR, outL, outR, n); });
}

template <typename Path>
void earlyref_f::processWith (const float* inL, const float* inR, float* outL, float* outR, long n)
{
    const long chunk = std::min ({ kChunk, tapLineL.longestAppend(), tapLineR.longestAppend() });
    for (long start = 0; start < n; start += chunk)
    {
        const long m = std::min (chunk, n - start);
        float eL[kChunk], eR[kChunk];
        sumTaps<Path> (tapLineL.append (inL + start, m), tapGainL, tapIndexL, eL, m);
        sumTaps<Path> (tapLineR.append (inR + start, m), tapGainR, tapIndexR, eR, m);
        mixOutput<Path> (eL, eR, inL + start, inR + start, outL + start, outR + start, m);
    }
}

// Tap by tap over a run of samples: each sample still adds its taps in pattern order, from 0, so every sum
// is the one a sample-by-sample loop makes, while the run's sums stay in registers until all taps are in.
// Runs of four registers (each run waits on its chain of additions, so longer runs pay); returns where the
// whole runs stopped.
template <typename F>
static long sumTapRuns (const float* history, const float* gains, const long* indices, std::size_t taps,
                        float* e, long start, long m)
{
    constexpr long width = static_cast<long> (F::width), run = 4 * width;
    for (; start + run <= m; start += run)
    {
        const F zero = F::splat (0.0f);
        F sums[4] = { zero, zero, zero, zero };
        for (std::size_t j = 0; j < taps; ++j)
        {
            const F gain = F::splat (gains[j]);
            const float* const tap = history - indices[j] + start;
            for (long k = 0; k < 4; ++k)
                sums[k] = sums[k] + gain * F::load (tap + width * k);
        }
        for (long k = 0; k < 4; ++k)
            sums[k].store (e + start + width * k);
    }
    return start;
}

// Runs in the path's widest registers, then in four-lane ones, then sample by sample.
template <typename Path>
void earlyref_f::sumTaps (const float* history, const std::array<float, kTaps>& gains,
                          const std::array<long, kTaps>& indices, float* e, long m)
{
    long start = sumTapRuns<typename Path::widest> (history, gains.data(), indices.data(), kTaps, e, 0, m);
    if constexpr (!std::is_same_v<typename Path::widest, typename Path::four>)
        start = sumTapRuns<typename Path::four> (history, gains.data(), indices.data(), kTaps, e, start, m);
    std::fill (e + start, e + m, 0.0f);
    for (size_t j = 0; j < kTaps; ++j)
    {
        const float gain = gains[j];
        const float* const tap = history - indices[j];
        for (long s = start; s < m; ++s)
            e[s] = e[s] + gain * tap[s];
    }
}

// The cross terms read the other side's input and reflections, which are known before the filters run,
// and so are the short delays' outputs: the delays run first, a run of samples at a time, and the loop of
// OutputChain keeps only the recursions.
template <typename Path>
void earlyref_f::mixOutput (const float* eL, const float* eR, const float* inL, const float* inR, float* outL,
                            float* outR, long m)
{
    using Pair = typename Path::pair;
    // Read before writing: the output may be the input.
    float driedL[kChunk], driedR[kChunk], wetL[kChunk], wetR[kChunk], crossL[kChunk], crossR[kChunk];
    dryDelayL.process (inL, driedL, m);
    dryDelayR.process (inR, driedR, m);
    wetDelayL.process (eL, wetL, m);
    wetDelayR.process (eR, wetR, m);
    for (long k = 0; k < m; ++k)
    {
        crossL[k] = inR[k] + wetR[k];
        crossR[k] = inL[k] + wetL[k];
    }
    crossDelayL.process (crossL, crossL, m);
    crossDelayR.process (crossR, crossR, m);

    OutputChain<Pair> chain (crossAllpassL, crossAllpassR, diffusionAllpassL, diffusionAllpassR, outHpfL,
                             outHpfR, outLpfL, outLpfR);
    const typename OutputChain<Pair>::Levels levels { getdryr(), wet1, wet2 };
    // Where that gives the same bits, the recursions first run without their anti-denormal steps: a value
    // that was not finite would reach the output (every filter passes its input on, and no gain makes it
    // finite) or stay in a memory.
    if (mayRunUnflushed<Path>())
    {
        const auto before = chain.memories();
        chain.template run<false> (levels, driedL, driedR, wetL, wetR, crossL, crossR, outL, outR, m);
        if (allFinite (outL, m) && allFinite (outR, m) && chain.memoriesFinite())
            return;
        chain.restore (before);
    }
    chain.template run<true> (levels, driedL, driedR, wetL, wetR, crossL, crossR, outL, outR, m);
}

} // namespace fv3
