// std::tanh of a float, four or eight at a time, with the bits of the libm the plug-in is built for (glibc
// 2.36, Debian 12): fdlibm's tanhf, which calls fdlibm's expm1f, written out once over the vector layer's
// registers. Every branch of the scalar code becomes a lane mask, and each lane does the float operations its
// branch does, in the same order, so a lane's result is the scalar call's result. The scalar code branches on
// the bits of its argument, never on float compares, so flush-to-zero and denormals-are-zero affect both
// alike.
//
// Only the part of expm1f that tanhf reaches is written out: arguments in [2, 44) and (-2, -2^-54].
// A test compares the lanes with std::tanh over every float, in both floating-point modes.
//
// fdlibm's notice, which its derived code keeps: "Copyright (C) 1993 by Sun Microsystems, Inc. All rights
// reserved. Developed at SunPro, a Sun Microsystems, Inc. business. Permission to use, copy, modify, and
// distribute this software is freely granted, provided that this notice is preserved."
#pragma once

#include "simd/Registers.h"

namespace simd
{
namespace tanhDetail
{
// 2^k as float bits, for the exponents expm1f builds.
template <typename F>
F powerOfTwo (const typename F::integers& k) noexcept
{
    using I = typename F::integers;
    return asFloats (shiftLeft<23> (k + I::splat (0x7f)));
}

// expm1f for arguments x in [2, 44) or (-2, -2^-54]; `negative` marks the lanes of the second range.
template <typename F>
F expm1ForTanh (const F& x, const F& negative) noexcept
{
    using I = typename F::integers;
    const F one = F::splat (1.0f);
    const F ln2Hi = F::splat (6.9313812256e-01f), ln2Lo = F::splat (9.0580006145e-06f);
    const I hx = asInts (x) & I::splat (0x7fffffff);

    // |x| <= ln2 / 2: no reduction (k = 0).
    const F unreduced = asFloats (lessThan (hx, I::splat (0x3eb17219)));
    // ln2 / 2 < |x| < 3 ln2 / 2 (only negative arguments get here): k = -1 with a split ln2.
    const F nearOne = andNot (unreduced, asFloats (lessThan (hx, I::splat (0x3F851592))));

    // The general reduction: k = (int) (x / ln2 +- 0.5), truncated.
    const F half = F::splat (0.5f) ^ (negative & F::splat (-0.0f)); // -0.5 where negative
    const I kGeneral = truncate (F::splat (1.4426950216e+00f) * x + half);
    const I k = asInts (nearOne) | andNot (asInts (nearOne | unreduced), kGeneral);
    // With k set to -1 or 0 for the two special reductions, the general hi = x - k ln2Hi and lo = k ln2Lo
    // are exactly what those compute: x + ln2Hi and -ln2Lo, or x and 0. (A tiny x, which a
    // denormals-are-zero mode makes 0 here, gives x itself below.) No selects, which cost more.
    const F t = toFloats (k);
    const F hi = x - t * ln2Hi;
    const F lo = t * ln2Lo;
    const F r = hi - lo;
    const F c = (hi - r) - lo;

    // The polynomial in the primary range.
    const F hfx = F::splat (0.5f) * r;
    const F hxs = r * hfx;
    F poly = F::splat (4.0082177293e-06f) + hxs * F::splat (-2.0109921195e-07f);
    poly = F::splat (-7.9365076090e-05f) + hxs * poly;
    poly = F::splat (1.5873016091e-03f) + hxs * poly;
    poly = F::splat (-3.3333335072e-02f) + hxs * poly;
    const F r1 = one + hxs * poly;
    const F tt = F::splat (3.0f) - r1 * hfx;
    const F e = hxs * ((r1 - tt) / (F::splat (6.0f) - r * tt));

    const F twoPowK = powerOfTwo<F> (k);
    const F ek = (r * (e - c) - c) - hxs;
    // k = -1.
    const F atMinusOne = F::splat (0.5f) * (r - ek) - F::splat (0.5f);
    // k <= -2 or k > 56.
    const F far = (one - (ek - r)) * twoPowK - one;
    // 2 <= k < 23, with t = 1 - 2^-k (exact in float, so the same bits as fdlibm's integer form). k = 0
    // too: fdlibm's x - (x e - hxs) is r - ek there (c is 0), and (0 - (ek - r)) 1 is the same float. Below
    // 2^-25, where fdlibm returns x itself, that rounds to x, since hxs is under half of x's last place.
    const F twoPowMinusK = powerOfTwo<F> (I::splat (0) - k);
    const F low = ((one - twoPowMinusK) - (ek - r)) * twoPowK;
    // 23 <= k <= 56.
    const F high = ((r - (ek + twoPowMinusK)) + one) * twoPowK;

    const F isFar = asFloats (lessThan (k, I::splat (-1)) | greaterThan (k, I::splat (56)));
    const F isHigh = asFloats (greaterThan (k, I::splat (22)));
    const F positiveK = select (isFar, far, select (isHigh, high, low));
    return select (asFloats (equalTo (k, I::splat (-1))), atMinusOne, positiveK);
}

// std::tanh of each lane.
template <typename F>
F tanhLanes (const F& x) noexcept
{
    using I = typename F::integers;
    const F one = F::splat (1.0f), two = F::splat (2.0f);
    const I jx = asInts (x);
    const I ix = jx & I::splat (0x7fffffff);
    const F ax = asFloats (ix);
    const F signBit = asFloats (andNot (ix, jx));

    // |x| >= 1 takes expm1 (2|x|), smaller values expm1 (-2|x|): the sign flipped, which is exact.
    const F large = asFloats (greaterThan (ix, I::splat (0x3f7fffff)));
    const F negative = andNot (large, asFloats (I::splat (-1)));
    const F t = expm1ForTanh<F> ((two * ax) ^ (negative & F::splat (-0.0f)), negative);
    // 1 - 2 / (t + 2) or -t / (t + 2): one division, of the numerator each lane needs.
    const F quotient = select (large, two, t ^ F::splat (-0.0f)) / (t + two);
    const F z = select (large, one - quotient, quotient);

    // |x| >= 22 (finite): 1 - 1e-30, which rounds to 1.
    const F saturated = asFloats (greaterThan (ix, I::splat (0x41afffff)));
    const F magnitude = select (saturated, one - F::splat (1.0e-30f), z);
    const F signedResult = magnitude ^ signBit;

    // Tiny, infinite and NaN arguments are rare; their lanes are worked out only when there are any.
    const F small = asFloats (lessThan (ix, I::splat (0x24000000)));
    const F nonFinite = asFloats (greaterThan (ix, I::splat (0x7f7fffff)));
    if (!anySet (small | nonFinite))
        return signedResult;

    // |x| < 2^-55: x (1 + x); zero: x.
    const F zero = asFloats (equalTo (ix, I::splat (0)));
    const F smallResult = select (zero, x, x * (one + x));

    // Infinities and NaN: 1/x + 1 or 1/x - 1.
    const F reciprocal = one / x;
    const F nonFiniteResult =
        select (asFloats (lessThan (jx, I::splat (0))), reciprocal - one, reciprocal + one);

    return select (nonFinite, nonFiniteResult, select (small, smallResult, signedResult));
}

} // namespace tanhDetail

template <std::size_t N>
lanes<float, N> tanh (const lanes<float, N>& x) noexcept
{
    return tanhDetail::tanhLanes (x);
}
template <typename R>
twice<R> tanh (const twice<R>& x) noexcept
{
    return { tanh (x.lo), tanh (x.hi) };
}
} // namespace simd
