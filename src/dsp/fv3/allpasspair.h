// The tail's input diffusers run allpass by allpass over a chunk, the left and right allpass of each
// stage side by side as the two lanes of a pair. Each allpass sees its own input samples in order, so
// every value is the one the sample-by-sample chain makes; what changes is that the indices and the
// interpolator's memory stay in registers for a whole chunk, and left and right share their arithmetic.
// (Running several stages at once as a wavefront measured slower: the loop is bound by its instruction
// count, not by the interpolators' recursions. So did a stage object holding references to its taps.)
#pragma once

#include "fv3/delaym.h"
#include "fv3/lanes.h"

namespace fv3
{

// Where the reads of a chunk land for one modulation signal at one excursion.
struct TapRow
{
    static constexpr long kLength = 64;

    long excursion = 0;
    float u[kLength];
    long whole[kLength];
    float eta[kLength];

    // The taps of u (or of -u, freeverb3's opposite swing) for the first m samples.
    void make (const float* modulation, bool negated, long newExcursion, long m)
    {
        excursion = newExcursion;
        for (long s = 0; s < m; ++s)
            set (s, ModTap::at (negated ? -modulation[s] : modulation[s], excursion));
    }

    // The same modulation for another excursion (a line too short for the shared one).
    void remake (const TapRow& other, long newExcursion, long m)
    {
        excursion = newExcursion;
        for (long s = 0; s < m; ++s)
            set (s, ModTap::at (other.u[s], excursion));
    }

private:
    void set (long s, const ModTap& tap)
    {
        u[s] = tap.u;
        whole[s] = tap.whole;
        eta[s] = tap.eta;
    }
};

// modline's read and write, for one line of a pair.
struct PairLine
{
    modline::Cursor c;

    // The two read points of modline::read, with its wrap rules.
    void readPoints (long whole, long& newer, long& older) const
    {
        long a = c.readIndex - whole;
        if (a < 0)
            a += c.length;
        else if (a >= c.length)
            a -= c.length;
        long b = a - 1;
        if (b < 0)
            b += c.length;
        newer = a;
        older = b;
    }

    void advanceRead()
    {
        if (++c.readIndex >= c.length)
            c.readIndex = 0;
    }

    void write (float v)
    {
        c.data[c.writeIndex] = v;
        if (++c.writeIndex >= c.length)
            c.writeIndex = 0;
    }
};

// One stage of the diffuser chain over m samples of lr (left and right interleaved), in place: a left and
// a right allpassm stepped as the lanes of a pair, the way allpassm::process steps one: z = read,
// v = x + z g, write v, y = z - v g.
template <typename Pair>
void runAllpassPair (allpassm& left, allpassm& right, const TapRow& leftTaps, const TapRow& rightTaps,
                     float* lr, long m)
{
    // A line too short for the shared excursion makes its own taps.
    TapRow ownLeft, ownRight;
    const TapRow* tl = &leftTaps;
    if (left.getexcursion() != leftTaps.excursion)
    {
        ownLeft.remake (leftTaps, left.getexcursion(), m);
        tl = &ownLeft;
    }
    const TapRow* tr = &rightTaps;
    if (right.getexcursion() != rightTaps.excursion)
    {
        ownRight.remake (rightTaps, right.getexcursion(), m);
        tr = &ownRight;
    }

    PairLine l { left.cursor() }, r { right.cursor() };
    const Pair g = Pair::of (left.getfeedback(), right.getfeedback());
    Pair last = Pair::of (l.c.last, r.c.last);
    for (long s = 0; s < m; ++s)
    {
        long al, bl, ar, br;
        l.readPoints (tl->whole[s], al, bl);
        r.readPoints (tr->whole[s], ar, br);
        const Pair newer = Pair::of (l.c.data[al], r.c.data[ar]);
        const Pair older = Pair::of (l.c.data[bl], r.c.data[br]);
        last = flush (older + Pair::of (tl->eta[s], tr->eta[s]) * (newer - last));
        l.advanceRead();
        r.advanceRead();

        const Pair z = last;
        const Pair v = Pair::load (lr + 2 * s) + z * g;
        l.write (v.first());
        r.write (v.second());
        (z - v * g).store (lr + 2 * s);
    }
    l.c.last = last.first();
    r.c.last = last.second();
    left.moveTo (l.c);
    right.moveTo (r.c);
}

} // namespace fv3
