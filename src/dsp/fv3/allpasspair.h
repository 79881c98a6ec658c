// The tail's input diffusers run allpass by allpass over a chunk, the left and right allpass of each
// stage side by side as the two lanes of a pair. Each allpass sees its own input samples in order, so
// every value is the one the sample-by-sample chain makes; what changes is that the indices and the
// interpolator's memory stay in registers for a whole chunk, and left and right share their arithmetic.
// The loop is bound by the interpolator's recursion, sample to sample; what shortens that recursion pays.
// (Running all stages at once as a wavefront, on eight AVX2 lanes with gathers, measured no faster: the
// gathers and the lane bookkeeping cost what the overlap saved. A stage object holding references to its
// taps was slower.)
#pragma once

#include "fv3/delaym.h"
#include "simd/Paths.h"

#include <algorithm>
#include <cmath>

namespace fv3
{

// Steps a left and a right allpassm side by side, the lanes of a pair, over m samples of `in` (left and
// right interleaved) into `out`, the way allpassm::process steps one: z = read, v = x + z g, write v,
// y = z - v g. Without `flushes`, freeverb3's anti-denormal step, which sits on the interpolator's recursion
// and there adds to the time of every sample, is left out: on a thread that flushes denormal results (see
// denormalResultsFlushToZero) it changes only values that are not finite, and any such read reaches the
// stage's output in its sample (through z, and through v, since g v is not finite either) or stays in the
// interpolator. Such a run is not kept: it returns false with the lines' indices and interpolators
// untouched, and the caller puts back what it wrote and runs the flushed steps.
template <typename Pair, bool flushes>
bool stepAllpassPair (allpassm& left, allpassm& right, const TapRow& tl, const TapRow& tr, const float* in,
                      float* out, long m)
{
    modline::Cursor l = left.cursor(), r = right.cursor();
    const Pair g = Pair::of (left.getfeedback(), right.getfeedback());
    Pair last = Pair::of (l.last, r.last);
    for (long s = 0; s < m; ++s)
    {
        const float* const pl = l.readPoint (tl.whole[s]);
        const float* const pr = r.readPoint (tr.whole[s]);
        const Pair read =
            Pair::of (pl[-1], pr[-1]) + Pair::of (tl.eta[s], tr.eta[s]) * (Pair::of (*pl, *pr) - last);
        last = flushes ? flush (read) : read;
        l.advanceRead();
        r.advanceRead();

        const Pair z = last;
        const Pair v = Pair::load (in + 2 * s) + z * g;
        l.write (simd::lane<0> (v));
        r.write (simd::lane<1> (v));
        (z - v * g).store (out + 2 * s);
    }
    if (!flushes && !(allFinite (out, 2 * m) && std::isfinite (simd::lane<0> (last)) &&
                      std::isfinite (simd::lane<1> (last))))
        return false;
    l.last = simd::lane<0> (last);
    r.last = simd::lane<1> (last);
    left.moveTo (l);
    right.moveTo (r);
    return true;
}

// One stage of the diffuser chain over m samples of `in` (left and right interleaved) into `out`, another
// buffer: a left and a right allpassm stepped as the lanes of a pair.
template <typename Path>
void runAllpassPair (allpassm& left, allpassm& right, const TapRow& leftTaps, const TapRow& rightTaps,
                     const float* in, float* out, long m)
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

    // The unflushed loop first, where what it overwrites in the lines can be put back: the samples that
    // its writes replace (m of them, all different where the line is that long).
    using Pair = typename Path::pair;
    if (mayRunUnflushed<Path>() && left.getsize() >= m && right.getsize() >= m)
    {
        float replacedLeft[TapRow::kLength], replacedRight[TapRow::kLength];
        left.copyAhead (replacedLeft, m);
        right.copyAhead (replacedRight, m);
        if (stepAllpassPair<Pair, false> (left, right, *tl, *tr, in, out, m))
            return;
        left.putBackAhead (replacedLeft, m);
        right.putBackAhead (replacedRight, m);
    }
    stepAllpassPair<Pair, true> (left, right, *tl, *tr, in, out, m);
}

} // namespace fv3
