// The tail's eight loop channels worked side by side: one step runs the high and low decay shelves, the
// diffusers and the loop delays of all eight channels as the lanes of one value, doing per lane exactly
// what the channel objects do one channel at a time. The channel objects keep their design, sizing and
// state: a bank takes their state when it is made (at the start of a block) and hands it back when it
// goes (at the end), so nothing outside a block sees it.
#pragma once

#include "fv3/filters.h"
#include "fv3/lanefilters.h"
#include "fv3/looplines.h"
#include "simd/Paths.h"

namespace fv3
{

// The 8-point Hadamard transform in freeverb3's order, which the float rounding depends on: butterflies of
// pairs one apart, then two apart, then four apart. A butterfly adds the pair's first value to the second,
// negated where a difference is due (a - b is the same float operation as a + (-b)).
namespace hadamardDetail
{
template <int negate, typename R>
R signs()
{
    constexpr float s[4] = { (negate & 1) ? -0.0f : 0.0f, (negate & 2) ? -0.0f : 0.0f,
                             (negate & 4) ? -0.0f : 0.0f, (negate & 8) ? -0.0f : 0.0f };
    if constexpr (R::width == 4)
        return R::of (s[0], s[1], s[2], s[3]);
    else
        return R::of (s[0], s[1], s[2], s[3], s[0], s[1], s[2], s[3]);
}

// The butterflies one and two apart, within each group of four lanes.
template <typename R>
R nearButterflies (const R& x)
{
    const R one = simd::shuffle<0, 0, 2, 2> (x) + (simd::shuffle<1, 1, 3, 3> (x) ^ signs<0xa, R>());
    return simd::shuffle<0, 1, 0, 1> (one) + (simd::shuffle<2, 3, 2, 3> (one) ^ signs<0xc, R>());
}
} // namespace hadamardDetail

// Eight lanes in two registers: the groups are the registers.
template <typename R>
simd::twice<R> hadamard (const simd::twice<R>& x)
{
    const R lo = hadamardDetail::nearButterflies (x.lo), hi = hadamardDetail::nearButterflies (x.hi);
    return { lo + hi, lo - hi };
}

#if defined(SIMD_HAS_AVX2)
// Eight lanes in one register: the last round adds and subtracts the halves as two registers would and
// keeps the sums low and the differences high.
SIMD_AVX2 inline simd::f32x8 hadamard (const simd::f32x8& x)
{
    const __m256 two = hadamardDetail::nearButterflies (x).v;
    const __m256 low = _mm256_permute2f128_ps (two, two, 0x00);
    const __m256 high = _mm256_permute2f128_ps (two, two, 0x11);
    return { _mm256_blend_ps (_mm256_add_ps (low, high), _mm256_sub_ps (low, high), 0xf0) };
}
#endif

// The lines that go with the loop lanes: the gathering ones where the lanes are one AVX2 register.
template <typename Lanes>
struct linesFor
{
    using type = scalarlines<Lanes>;
};
#if defined(SIMD_HAS_AVX2)
template <>
struct linesFor<simd::f32x8>
{
    using type = avx2lines;
};
#endif

template <typename Path>
class loopbank
{
public:
    using Lanes = typename Path::eight;
    using Channels = loopchannels;
    using Taps = looptaps;

    loopbank (std::array<biquad, kLaneCount>& highShelves, std::array<biquad, kLaneCount>& lowShelves,
              std::array<allpassm, kLaneCount>& diffusers, std::array<delaym, kLaneCount>& delays,
              const Channels& diffuserTapMap, const Channels& delayTapMap)
        : diffuserObjects (diffusers), delayObjects (delays), high (addressesOf (highShelves)),
          low (addressesOf (lowShelves))
    {
        float feedback[kLaneCount], gain[kLaneCount];
        for (std::size_t k = 0; k < kLaneCount; ++k)
        {
            feedback[k] = diffusers[k].getfeedback();
            gain[k] = delays[k].getgain();
        }
        diffuserFeedback = Lanes::load (feedback);
        delayGain = Lanes::load (gain);
        diffuserLines.take (diffusers, diffuserTapMap);
        delayLines.take (delays, delayTapMap);
    }

    // The shelves hand their memories back as they go.
    ~loopbank()
    {
        diffuserLines.giveBack (diffuserObjects);
        delayLines.giveBack (delayObjects);
    }

    // Whether every line reads taps made for this excursion.
    bool allAt (long excursion) const
    {
        return diffuserLines.allAt (excursion) && delayLines.allAt (excursion);
    }

    loopbank (const loopbank&) = delete;
    loopbank& operator= (const loopbank&) = delete;

    // Each channel's loop input is its delay's last output plus its signed share of the input
    // (+l, +l, -l, -l, +r, +r, -r, -r); out receives the channels after the diffusers and the Hadamard
    // mix, which is also what the loop delays store (times their gains).
    // ownTaps: some line's excursion differs from its row's (a line limited by its size), so every line
    // checks and makes its own taps where needed.
    // Without `flushes`, the recursions leave out freeverb3's anti-denormal step; see startOfChunk.
    template <bool ownTaps, bool flushes = true>
    void step (float l, float r, const Taps& taps, long s, float (&out)[kLaneCount])
    {
        const Lanes in = delayLines.last + Lanes::of (l, l, -l, -l, r, r, -r, -r);
        const Lanes shelved = low.template process<flushes> (high.template process<flushes> (in));

        // Diffusers (freeverb3 allpassm): z = read, v = x + z g, y = z - v g.
        const Lanes z = diffuserLines.template read<ownTaps, flushes> (taps, s);
        const Lanes v = shelved + z * diffuserFeedback;
        diffuserLines.write (v);
        const Lanes mixed = hadamard (z - v * diffuserFeedback);
        mixed.storeAligned (out);

        delayLines.template read<ownTaps, flushes> (taps, s);
        delayLines.write (delayGain * mixed);
    }

    // Where the lines hold their writes to the end of a chunk, a chunk can be run again from its start:
    // the state at the start is the shelves' memories and the lines' read indices and interpolators. A
    // chunk run without the anti-denormal steps on a thread that flushes denormal results (see
    // denormalResultsFlushToZero) gives the flushed bits unless some value in it was not finite; every
    // such value reaches the chunk's outputs in its step, or is still in a memory at its end.
    bool canRunAgain() const { return diffuserLines.holdsWrites() && delayLines.holdsWrites(); }
    struct Start
    {
        typename biquadlanes<Lanes>::Memories high, low;
        typename linesFor<Lanes>::type::Start diffusers, delays;
    };
    Start startOfChunk() const
    {
        return { high.memories(), low.memories(), diffuserLines.start(), delayLines.start() };
    }
    void runAgainFrom (const Start& start)
    {
        high.restore (start.high);
        low.restore (start.low);
        diffuserLines.restart (start.diffusers);
        delayLines.restart (start.delays);
    }
    // Whether the memories a chunk leaves (the shelves', the interpolators') are all finite.
    bool memoriesFinite() const
    {
        return high.memoriesFinite() && low.memoriesFinite() && lanesFinite (diffuserLines.last) &&
               lanesFinite (delayLines.last);
    }

    // After the last step of a chunk: lines that hold their writes back store them.
    void finishChunk()
    {
        diffuserLines.finishChunk();
        delayLines.finishChunk();
    }

private:
    using Lines = typename linesFor<Lanes>::type;

    std::array<allpassm, kLaneCount>& diffuserObjects;
    std::array<delaym, kLaneCount>& delayObjects;

    biquadlanes<Lanes> high, low;
    Lines diffuserLines, delayLines;
    Lanes diffuserFeedback, delayGain;
};

} // namespace fv3
