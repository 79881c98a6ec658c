// std::tanh of a float, four at a time, with the bits of the libm the plug-in is built for (glibc 2.36,
// Debian 12): fdlibm's tanhf, which calls fdlibm's expm1f, written out as SSE2 lanes. Every branch of the
// scalar code becomes a lane mask, and each lane does the float operations its branch does, in the same
// order, so a lane's result is the scalar call's result. The scalar code branches on the bits of its
// argument, never on float compares, so flush-to-zero and denormals-are-zero affect both alike.
//
// Only the part of expm1f that tanhf reaches is written out: arguments in [2, 44) and (-2, -2^-54].
// A test compares the lanes with std::tanh over every float, in both floating-point modes.
#pragma once

#include "fv3/utils.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace exactTanh
{
#if defined(__SSE2__)
namespace detail
{
inline __m128 splat (float v) noexcept { return _mm_set1_ps (v); }
inline __m128i splatInt (int v) noexcept { return _mm_set1_epi32 (v); }
inline __m128 asFloats (__m128i v) noexcept { return _mm_castsi128_ps (v); }
inline __m128i asInts (__m128 v) noexcept { return _mm_castps_si128 (v); }
using fv3::select4;
// 2^k as float bits, for the exponents expm1f builds.
inline __m128 powerOfTwo (__m128i k) noexcept
{
    return asFloats (_mm_slli_epi32 (_mm_add_epi32 (k, splatInt (0x7f)), 23));
}

// expm1f for arguments x in [2, 44) or (-2, -2^-54]; `negative` marks the lanes of the second range.
inline __m128 expm1ForTanh (__m128 x, __m128 negative) noexcept
{
    const __m128 one = splat (1.0f);
    const __m128 ln2Hi = splat (6.9313812256e-01f), ln2Lo = splat (9.0580006145e-06f);
    const __m128i hx = _mm_and_si128 (asInts (x), splatInt (0x7fffffff));

    // |x| <= ln2 / 2: no reduction (k = 0). Below 2^-25 the result is x itself.
    const __m128 unreduced = asFloats (_mm_cmplt_epi32 (hx, splatInt (0x3eb17219)));
    const __m128 tiny = asFloats (_mm_cmplt_epi32 (hx, splatInt (0x33000000)));
    // ln2 / 2 < |x| < 3 ln2 / 2 (only negative arguments get here): k = -1 with a split ln2.
    const __m128 nearOne = _mm_andnot_ps (unreduced, asFloats (_mm_cmplt_epi32 (hx, splatInt (0x3F851592))));

    // The general reduction: k = (int) (x / ln2 +- 0.5), truncated.
    const __m128 half = select4 (negative, splat (-0.5f), splat (0.5f));
    const __m128i kGeneral = _mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (splat (1.4426950216e+00f), x), half));
    const __m128 t = _mm_cvtepi32_ps (kGeneral);
    const __m128 hiGeneral = _mm_sub_ps (x, _mm_mul_ps (t, ln2Hi));
    const __m128 loGeneral = _mm_mul_ps (t, ln2Lo);

    const __m128 hi = select4 (nearOne, _mm_add_ps (x, ln2Hi), hiGeneral);
    const __m128 lo = select4 (nearOne, _mm_sub_ps (_mm_setzero_ps(), ln2Lo), loGeneral);
    const __m128i k = _mm_or_si128 (_mm_and_si128 (asInts (nearOne), splatInt (-1)),
                                    _mm_andnot_si128 (asInts (_mm_or_ps (nearOne, unreduced)), kGeneral));

    const __m128 reducedX = _mm_sub_ps (hi, lo);
    const __m128 c = _mm_sub_ps (_mm_sub_ps (hi, reducedX), lo);
    const __m128 r = select4 (unreduced, x, reducedX);

    // The polynomial in the primary range.
    const __m128 hfx = _mm_mul_ps (splat (0.5f), r);
    const __m128 hxs = _mm_mul_ps (r, hfx);
    __m128 poly = _mm_add_ps (splat (4.0082177293e-06f), _mm_mul_ps (hxs, splat (-2.0109921195e-07f)));
    poly = _mm_add_ps (splat (-7.9365076090e-05f), _mm_mul_ps (hxs, poly));
    poly = _mm_add_ps (splat (1.5873016091e-03f), _mm_mul_ps (hxs, poly));
    poly = _mm_add_ps (splat (-3.3333335072e-02f), _mm_mul_ps (hxs, poly));
    const __m128 r1 = _mm_add_ps (one, _mm_mul_ps (hxs, poly));
    const __m128 tt = _mm_sub_ps (splat (3.0f), _mm_mul_ps (r1, hfx));
    const __m128 e =
        _mm_mul_ps (hxs, _mm_div_ps (_mm_sub_ps (r1, tt), _mm_sub_ps (splat (6.0f), _mm_mul_ps (r, tt))));

    // k = 0.
    const __m128 atZero = select4 (tiny, x, _mm_sub_ps (r, _mm_sub_ps (_mm_mul_ps (r, e), hxs)));

    const __m128 twoPowK = powerOfTwo (k);
    const __m128 ek = _mm_sub_ps (_mm_sub_ps (_mm_mul_ps (r, _mm_sub_ps (e, c)), c), hxs);
    // k = -1.
    const __m128 atMinusOne = _mm_sub_ps (_mm_mul_ps (splat (0.5f), _mm_sub_ps (r, ek)), splat (0.5f));
    // k <= -2 or k > 56.
    const __m128 far = _mm_sub_ps (_mm_mul_ps (_mm_sub_ps (one, _mm_sub_ps (ek, r)), twoPowK), one);
    // 2 <= k < 23, with t = 1 - 2^-k (exact in float, so the same bits as fdlibm's integer form).
    const __m128 twoPowMinusK = powerOfTwo (_mm_sub_epi32 (_mm_setzero_si128(), k));
    const __m128 low = _mm_mul_ps (_mm_sub_ps (_mm_sub_ps (one, twoPowMinusK), _mm_sub_ps (ek, r)), twoPowK);
    // 23 <= k <= 56.
    const __m128 high = _mm_mul_ps (_mm_add_ps (_mm_sub_ps (r, _mm_add_ps (ek, twoPowMinusK)), one), twoPowK);

    const __m128 isFar =
        asFloats (_mm_or_si128 (_mm_cmplt_epi32 (k, splatInt (-1)), _mm_cmpgt_epi32 (k, splatInt (56))));
    const __m128 isHigh = asFloats (_mm_cmpgt_epi32 (k, splatInt (22)));
    const __m128 positiveK = select4 (isFar, far, select4 (isHigh, high, low));
    const __m128 reduced = select4 (asFloats (_mm_cmpeq_epi32 (k, splatInt (-1))), atMinusOne, positiveK);
    return select4 (unreduced, atZero, reduced);
}
} // namespace detail

// Four std::tanh calls.
inline __m128 tanh4 (__m128 x) noexcept
{
    using namespace detail;
    const __m128 one = splat (1.0f), two = splat (2.0f);
    const __m128i jx = asInts (x);
    const __m128i ix = _mm_and_si128 (jx, splatInt (0x7fffffff));
    const __m128 ax = asFloats (ix);
    const __m128 signBit = asFloats (_mm_andnot_si128 (ix, jx));

    // |x| >= 1 takes expm1 (2|x|), smaller values expm1 (-2|x|).
    const __m128 large = asFloats (_mm_cmpgt_epi32 (ix, splatInt (0x3f7fffff)));
    const __m128 t = expm1ForTanh (select4 (large, _mm_mul_ps (two, ax), _mm_mul_ps (splat (-2.0f), ax)),
                                   _mm_andnot_ps (large, asFloats (splatInt (-1))));
    const __m128 z = select4 (large, _mm_sub_ps (one, _mm_div_ps (two, _mm_add_ps (t, two))),
                              _mm_div_ps (_mm_xor_ps (t, splat (-0.0f)), _mm_add_ps (t, two)));

    // |x| >= 22 (finite): 1 - 1e-30, which rounds to 1.
    const __m128 saturated = asFloats (_mm_cmpgt_epi32 (ix, splatInt (0x41afffff)));
    const __m128 magnitude = select4 (saturated, _mm_sub_ps (one, splat (1.0e-30f)), z);
    const __m128 signedResult = _mm_xor_ps (magnitude, signBit);

    // Tiny, infinite and NaN arguments are rare; their lanes are worked out only when there are any.
    const __m128 small = asFloats (_mm_cmplt_epi32 (ix, splatInt (0x24000000)));
    const __m128 nonFinite = asFloats (_mm_cmpgt_epi32 (ix, splatInt (0x7f7fffff)));
    if (_mm_movemask_ps (_mm_or_ps (small, nonFinite)) == 0)
        return signedResult;

    // |x| < 2^-55: x (1 + x); zero: x.
    const __m128 zero = asFloats (_mm_cmpeq_epi32 (ix, _mm_setzero_si128()));
    const __m128 smallResult = select4 (zero, x, _mm_mul_ps (x, _mm_add_ps (one, x)));

    // Infinities and NaN: 1/x + 1 or 1/x - 1.
    const __m128 reciprocal = _mm_div_ps (one, x);
    const __m128 nonFiniteResult = select4 (asFloats (_mm_cmplt_epi32 (jx, _mm_setzero_si128())),
                                            _mm_sub_ps (reciprocal, one), _mm_add_ps (reciprocal, one));

    return select4 (nonFinite, nonFiniteResult, select4 (small, smallResult, signedResult));
}
#endif
} // namespace exactTanh
