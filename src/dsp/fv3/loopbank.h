// The tail's eight loop channels worked side by side: one step runs the high and low decay shelves, the
// diffusers and the loop delays of all eight channels as the lanes of one value, doing per lane exactly
// what the channel objects do one channel at a time. The channel objects keep their design, sizing and
// state: a bank takes their state when it is made (at the start of a block) and hands it back when it
// goes (at the end), so nothing outside a block sees it.
#pragma once

#include "fv3/delaym.h"
#include "fv3/filters.h"
#include "fv3/lanefilters.h"
#include "fv3/lanes.h"

#include <array>

namespace fv3
{

// The lines' tap maps: which of a chunk's four tap rows each channel's line reads.
using loopchannels = std::array<std::size_t, kLaneCount>;
// The modulation taps of a chunk (u1, -u1, u2, -u2).
using looptaps = std::array<const TapRow*, 4>;

// Whether every one of a bank's lines has this excursion (so reads at taps made for it).
inline bool allAt (const modline::Cursor (&cursors)[kLaneCount], long excursion)
{
    for (const modline::Cursor& c : cursors)
        if (c.excursion != excursion)
            return false;
    return true;
}

// Eight modulated lines (fv3::modline's read and write, same index arithmetic), read and written a lane
// at a time.
template <typename Lanes>
struct scalarlines
{
    modline::Cursor cursor[kLaneCount];
    loopchannels tapMap;
    Lanes last;

    template <typename Line>
    void take (std::array<Line, kLaneCount>& lines, const loopchannels& map)
    {
        tapMap = map;
        float values[kLaneCount];
        for (std::size_t k = 0; k < kLaneCount; ++k)
        {
            cursor[k] = lines[k].cursor();
            values[k] = cursor[k].last;
        }
        last = Lanes::gather (values);
    }

    template <typename Line>
    void giveBack (std::array<Line, kLaneCount>& lines)
    {
        alignas (16) float values[kLaneCount];
        last.store (values);
        for (std::size_t k = 0; k < kLaneCount; ++k)
        {
            cursor[k].last = values[k];
            lines[k].moveTo (cursor[k]);
        }
    }

    bool allAt (long excursion) const { return fv3::allAt (cursor, excursion); }

    template <bool ownTaps, bool flushes = true>
    Lanes read (const looptaps& taps, long s)
    {
        float newer[kLaneCount], older[kLaneCount], eta[kLaneCount];
#pragma GCC unroll 8
        for (std::size_t k = 0; k < kLaneCount; ++k)
        {
            modline::Cursor& c = cursor[k];
            const TapRow& row = *taps[tapMap[k]];
            long whole = row.whole[s];
            eta[k] = row.eta[s];
            if (ownTaps && row.excursion != c.excursion)
            {
                const ModTap own = ModTap::at (row.u[s], c.excursion);
                whole = own.whole;
                eta[k] = own.eta;
            }
            const float* const p = c.readPoint (whole);
            newer[k] = p[0];
            older[k] = p[-1];
            c.advanceRead();
        }
        last = Lanes::gather (older) + Lanes::gather (eta) * (Lanes::gather (newer) - last);
        if constexpr (flushes)
            last = flush (last);
        return last;
    }

    void write (const Lanes& lanes)
    {
        alignas (16) float values[kLaneCount];
        lanes.store (values);
#pragma GCC unroll 8
        for (std::size_t k = 0; k < kLaneCount; ++k)
            cursor[k].write (values[k]);
    }

    void finishChunk() {}
    // Its writes go to the lines at once, so a chunk cannot be run again.
    bool holdsWrites() const { return false; }
    struct Start
    {
    };
    Start start() const { return {}; }
    void restart (const Start&) {}
};

// The lines a lane type works with; a lane type with a faster way to reach memory brings its own.
template <typename Lanes>
struct lines_for
{
    using type = scalarlines<Lanes>;
};

template <typename Lanes>
class loopbank
{
public:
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
        diffuserFeedback = Lanes::gather (feedback);
        delayGain = Lanes::gather (gain);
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
        mixed.store (out);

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
        typename lines_for<Lanes>::type::Start diffusers, delays;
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
    using Lines = typename lines_for<Lanes>::type;

    std::array<allpassm, kLaneCount>& diffuserObjects;
    std::array<delaym, kLaneCount>& delayObjects;

    biquadlanes<Lanes> high, low;
    Lines diffuserLines, delayLines;
    Lanes diffuserFeedback, delayGain;
};

} // namespace fv3
