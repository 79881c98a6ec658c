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
// pairs one apart, then two apart (by shuffles within each group of four lanes), then four apart (between
// the halves). A butterfly adds the pair's first value to the second, negated where a difference is due
// (a - b is the same float operation as a + (-b)).
template <typename Eight>
Eight hadamard (const Eight& x)
{
    const auto signs = [] (float a, float b, float c, float d) { return Eight::of (a, b, c, d, a, b, c, d); };
    const Eight one =
        simd::shuffle<0, 0, 2, 2> (x) + (simd::shuffle<1, 1, 3, 3> (x) ^ signs (0.0f, -0.0f, 0.0f, -0.0f));
    const Eight two = simd::shuffle<0, 1, 0, 1> (one) +
                      (simd::shuffle<2, 3, 2, 3> (one) ^ signs (0.0f, 0.0f, -0.0f, -0.0f));
    const auto low = simd::lowHalf (two), high = simd::highHalf (two);
    return Eight::fromHalves (low + high, low - high);
}

template <typename Path>
class loopbank
{
public:
    using Lanes = typename Path::eight;
    using Channels = loopchannels;
    using Taps = looptaps;
    using Lines = looplines<Path>;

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
        typename Lines::Start diffusers, delays;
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
    std::array<allpassm, kLaneCount>& diffuserObjects;
    std::array<delaym, kLaneCount>& delayObjects;

    biquadlanes<Lanes> high, low;
    Lines diffuserLines, delayLines;
    Lanes diffuserFeedback, delayGain;
};

} // namespace fv3
