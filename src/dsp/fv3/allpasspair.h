// The tail's input diffusers run allpass by allpass over a chunk, the left and right allpass of each
// stage side by side as the two lanes of a pair. Each allpass sees its own input samples in order, so
// every value is the one the sample-by-sample chain makes; what changes is that the indices and the
// interpolator's memory stay in registers for a whole chunk, and left and right share their arithmetic.
// (Running several stages at once as a wavefront measured no faster: the loop is bound by its instruction
// count, not by the interpolators' recursions. A stage object holding references to its taps was slower.)
#pragma once

#include "fv3/delaym.h"
#include "fv3/lanes.h"

namespace fv3
{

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

    modline::Cursor l = left.cursor(), r = right.cursor();
    const Pair g = Pair::of (left.getfeedback(), right.getfeedback());
    Pair last = Pair::of (l.last, r.last);
    for (long s = 0; s < m; ++s)
    {
        const float* const pl = l.readPoint (tl->whole[s]);
        const float* const pr = r.readPoint (tr->whole[s]);
        last = flush (Pair::gather (pl - 1, pr - 1) +
                      Pair::gather (tl->eta + s, tr->eta + s) * (Pair::gather (pl, pr) - last));
        l.advanceRead();
        r.advanceRead();

        const Pair z = last;
        const Pair v = Pair::load (lr + 2 * s) + z * g;
        l.write (v.first());
        r.write (v.second());
        (z - v * g).store (lr + 2 * s);
    }
    l.last = last.first();
    r.last = last.second();
    left.moveTo (l);
    right.moveTo (r);
}

} // namespace fv3
