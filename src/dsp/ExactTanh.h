// std::tanh of a float, four or eight at a time, with the bits of the libm the plug-in is built for (glibc
// 2.36, Debian 12): fdlibm's tanhf, which calls fdlibm's expm1f, written out as SSE2 or AVX2 lanes. Every
// branch of the scalar code becomes a lane mask, and each lane does the float operations its branch does, in
// the same order, so a lane's result is the scalar call's result. The scalar code branches on the bits of its
// argument, never on float compares, so flush-to-zero and denormals-are-zero affect both alike.
//
// Only the part of expm1f that tanhf reaches is written out: arguments in [2, 44) and (-2, -2^-54].
// A test compares the lanes with std::tanh over every float, in both floating-point modes.
//
// fdlibm's notice, which its derived code keeps: "Copyright (C) 1993 by Sun Microsystems, Inc. All rights
// reserved. Developed at SunPro, a Sun Microsystems, Inc. business. Permission to use, copy, modify, and
// distribute this software is freely granted, provided that this notice is preserved."
#pragma once

#include "fv3/lanes_avx2.h"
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
// The operations the lanes use, for four lanes in SSE2 registers...
struct Sse2Ops
{
    using F = __m128;
    using I = __m128i;
    static F splat (float v) noexcept { return _mm_set1_ps (v); }
    static I splatInt (int v) noexcept { return _mm_set1_epi32 (v); }
    static F asFloats (I v) noexcept { return _mm_castsi128_ps (v); }
    static I asInts (F v) noexcept { return _mm_castps_si128 (v); }
    static F zero() noexcept { return _mm_setzero_ps(); }
    static I zeroInt() noexcept { return _mm_setzero_si128(); }
    static F add (F a, F b) noexcept { return _mm_add_ps (a, b); }
    static F sub (F a, F b) noexcept { return _mm_sub_ps (a, b); }
    static F mul (F a, F b) noexcept { return _mm_mul_ps (a, b); }
    static F div (F a, F b) noexcept { return _mm_div_ps (a, b); }
    static F orF (F a, F b) noexcept { return _mm_or_ps (a, b); }
    static F xorF (F a, F b) noexcept { return _mm_xor_ps (a, b); }
    static F andNotF (F a, F b) noexcept { return _mm_andnot_ps (a, b); }
    static I andI (I a, I b) noexcept { return _mm_and_si128 (a, b); }
    static I orI (I a, I b) noexcept { return _mm_or_si128 (a, b); }
    static I andNotI (I a, I b) noexcept { return _mm_andnot_si128 (a, b); }
    static I addI (I a, I b) noexcept { return _mm_add_epi32 (a, b); }
    static I subI (I a, I b) noexcept { return _mm_sub_epi32 (a, b); }
    static I less (I a, I b) noexcept { return _mm_cmplt_epi32 (a, b); }
    static I greater (I a, I b) noexcept { return _mm_cmpgt_epi32 (a, b); }
    static I equal (I a, I b) noexcept { return _mm_cmpeq_epi32 (a, b); }
    static I truncate (F v) noexcept { return _mm_cvttps_epi32 (v); }
    static F toFloat (I v) noexcept { return _mm_cvtepi32_ps (v); }
    static I shiftIntoExponent (I v) noexcept { return _mm_slli_epi32 (v, 23); }
    static bool anySet (F mask) noexcept { return _mm_movemask_ps (mask) != 0; }
    static F select (F mask, F whenSet, F otherwise) noexcept
    {
        return fv3::select4 (mask, whenSet, otherwise);
    }
};

#if defined(FV3_HAS_AVX2_PATH)
// ...and for eight lanes in AVX2 registers, wrapped: plain x86-64 code may pass these values (if GCC
// should not inline a call), and AVX vectors as such pass differently there. The templates below take
// them by reference for the same reason.
struct Avx2Ops
{
    struct F
    {
        __m256 v;
    };
    struct I
    {
        __m256i v;
    };
    FV3_AVX2 static F splat (float v) noexcept { return { _mm256_set1_ps (v) }; }
    FV3_AVX2 static I splatInt (int v) noexcept { return { _mm256_set1_epi32 (v) }; }
    FV3_AVX2 static F asFloats (I a) noexcept { return { _mm256_castsi256_ps (a.v) }; }
    FV3_AVX2 static I asInts (F a) noexcept { return { _mm256_castps_si256 (a.v) }; }
    FV3_AVX2 static F zero() noexcept { return { _mm256_setzero_ps() }; }
    FV3_AVX2 static I zeroInt() noexcept { return { _mm256_setzero_si256() }; }
    FV3_AVX2 static F add (F a, F b) noexcept { return { _mm256_add_ps (a.v, b.v) }; }
    FV3_AVX2 static F sub (F a, F b) noexcept { return { _mm256_sub_ps (a.v, b.v) }; }
    FV3_AVX2 static F mul (F a, F b) noexcept { return { _mm256_mul_ps (a.v, b.v) }; }
    FV3_AVX2 static F div (F a, F b) noexcept { return { _mm256_div_ps (a.v, b.v) }; }
    FV3_AVX2 static F orF (F a, F b) noexcept { return { _mm256_or_ps (a.v, b.v) }; }
    FV3_AVX2 static F xorF (F a, F b) noexcept { return { _mm256_xor_ps (a.v, b.v) }; }
    FV3_AVX2 static F andNotF (F a, F b) noexcept { return { _mm256_andnot_ps (a.v, b.v) }; }
    FV3_AVX2 static I andI (I a, I b) noexcept { return { _mm256_and_si256 (a.v, b.v) }; }
    FV3_AVX2 static I orI (I a, I b) noexcept { return { _mm256_or_si256 (a.v, b.v) }; }
    FV3_AVX2 static I andNotI (I a, I b) noexcept { return { _mm256_andnot_si256 (a.v, b.v) }; }
    FV3_AVX2 static I addI (I a, I b) noexcept { return { _mm256_add_epi32 (a.v, b.v) }; }
    FV3_AVX2 static I subI (I a, I b) noexcept { return { _mm256_sub_epi32 (a.v, b.v) }; }
    FV3_AVX2 static I less (I a, I b) noexcept { return { _mm256_cmpgt_epi32 (b.v, a.v) }; }
    FV3_AVX2 static I greater (I a, I b) noexcept { return { _mm256_cmpgt_epi32 (a.v, b.v) }; }
    FV3_AVX2 static I equal (I a, I b) noexcept { return { _mm256_cmpeq_epi32 (a.v, b.v) }; }
    FV3_AVX2 static I truncate (F a) noexcept { return { _mm256_cvttps_epi32 (a.v) }; }
    FV3_AVX2 static F toFloat (I a) noexcept { return { _mm256_cvtepi32_ps (a.v) }; }
    FV3_AVX2 static I shiftIntoExponent (I a) noexcept { return { _mm256_slli_epi32 (a.v, 23) }; }
    FV3_AVX2 static bool anySet (F mask) noexcept { return _mm256_movemask_ps (mask.v) != 0; }
    FV3_AVX2 static F select (F mask, F whenSet, F otherwise) noexcept
    {
        return { _mm256_blendv_ps (otherwise.v, whenSet.v, mask.v) };
    }
};
#endif

// 2^k as float bits, for the exponents expm1f builds.
template <typename V>
typename V::F powerOfTwo (const typename V::I& k) noexcept
{
    return V::asFloats (V::shiftIntoExponent (V::addI (k, V::splatInt (0x7f))));
}

// expm1f for arguments x in [2, 44) or (-2, -2^-54]; `negative` marks the lanes of the second range.
template <typename V>
typename V::F expm1ForTanh (const typename V::F& x, const typename V::F& negative) noexcept
{
    using F = typename V::F;
    using I = typename V::I;
    const F one = V::splat (1.0f);
    const F ln2Hi = V::splat (6.9313812256e-01f), ln2Lo = V::splat (9.0580006145e-06f);
    const I hx = V::andI (V::asInts (x), V::splatInt (0x7fffffff));

    // |x| <= ln2 / 2: no reduction (k = 0). Below 2^-25 the result is x itself.
    const F unreduced = V::asFloats (V::less (hx, V::splatInt (0x3eb17219)));
    const F tiny = V::asFloats (V::less (hx, V::splatInt (0x33000000)));
    // ln2 / 2 < |x| < 3 ln2 / 2 (only negative arguments get here): k = -1 with a split ln2.
    const F nearOne = V::andNotF (unreduced, V::asFloats (V::less (hx, V::splatInt (0x3F851592))));

    // The general reduction: k = (int) (x / ln2 +- 0.5), truncated.
    const F half = V::select (negative, V::splat (-0.5f), V::splat (0.5f));
    const I kGeneral = V::truncate (V::add (V::mul (V::splat (1.4426950216e+00f), x), half));
    const F t = V::toFloat (kGeneral);
    const F hiGeneral = V::sub (x, V::mul (t, ln2Hi));
    const F loGeneral = V::mul (t, ln2Lo);

    const F hi = V::select (nearOne, V::add (x, ln2Hi), hiGeneral);
    const F lo = V::select (nearOne, V::sub (V::zero(), ln2Lo), loGeneral);
    const I k = V::orI (V::andI (V::asInts (nearOne), V::splatInt (-1)),
                        V::andNotI (V::asInts (V::orF (nearOne, unreduced)), kGeneral));

    const F reducedX = V::sub (hi, lo);
    const F c = V::sub (V::sub (hi, reducedX), lo);
    const F r = V::select (unreduced, x, reducedX);

    // The polynomial in the primary range.
    const F hfx = V::mul (V::splat (0.5f), r);
    const F hxs = V::mul (r, hfx);
    F poly = V::add (V::splat (4.0082177293e-06f), V::mul (hxs, V::splat (-2.0109921195e-07f)));
    poly = V::add (V::splat (-7.9365076090e-05f), V::mul (hxs, poly));
    poly = V::add (V::splat (1.5873016091e-03f), V::mul (hxs, poly));
    poly = V::add (V::splat (-3.3333335072e-02f), V::mul (hxs, poly));
    const F r1 = V::add (one, V::mul (hxs, poly));
    const F tt = V::sub (V::splat (3.0f), V::mul (r1, hfx));
    const F e = V::mul (hxs, V::div (V::sub (r1, tt), V::sub (V::splat (6.0f), V::mul (r, tt))));

    // k = 0.
    const F atZero = V::select (tiny, x, V::sub (r, V::sub (V::mul (r, e), hxs)));

    const F twoPowK = powerOfTwo<V> (k);
    const F ek = V::sub (V::sub (V::mul (r, V::sub (e, c)), c), hxs);
    // k = -1.
    const F atMinusOne = V::sub (V::mul (V::splat (0.5f), V::sub (r, ek)), V::splat (0.5f));
    // k <= -2 or k > 56.
    const F far = V::sub (V::mul (V::sub (one, V::sub (ek, r)), twoPowK), one);
    // 2 <= k < 23, with t = 1 - 2^-k (exact in float, so the same bits as fdlibm's integer form).
    const F twoPowMinusK = powerOfTwo<V> (V::subI (V::zeroInt(), k));
    const F low = V::mul (V::sub (V::sub (one, twoPowMinusK), V::sub (ek, r)), twoPowK);
    // 23 <= k <= 56.
    const F high = V::mul (V::add (V::sub (r, V::add (ek, twoPowMinusK)), one), twoPowK);

    const F isFar = V::asFloats (V::orI (V::less (k, V::splatInt (-1)), V::greater (k, V::splatInt (56))));
    const F isHigh = V::asFloats (V::greater (k, V::splatInt (22)));
    const F positiveK = V::select (isFar, far, V::select (isHigh, high, low));
    const F reduced = V::select (V::asFloats (V::equal (k, V::splatInt (-1))), atMinusOne, positiveK);
    return V::select (unreduced, atZero, reduced);
}

// std::tanh of each lane.
template <typename V>
typename V::F tanhLanes (const typename V::F& x) noexcept
{
    using F = typename V::F;
    using I = typename V::I;
    const F one = V::splat (1.0f), two = V::splat (2.0f);
    const I jx = V::asInts (x);
    const I ix = V::andI (jx, V::splatInt (0x7fffffff));
    const F ax = V::asFloats (ix);
    const F signBit = V::asFloats (V::andNotI (ix, jx));

    // |x| >= 1 takes expm1 (2|x|), smaller values expm1 (-2|x|).
    const F large = V::asFloats (V::greater (ix, V::splatInt (0x3f7fffff)));
    const F t = expm1ForTanh<V> (V::select (large, V::mul (two, ax), V::mul (V::splat (-2.0f), ax)),
                                 V::andNotF (large, V::asFloats (V::splatInt (-1))));
    // 1 - 2 / (t + 2) or -t / (t + 2): one division, of the numerator each lane needs.
    const F quotient = V::div (V::select (large, two, V::xorF (t, V::splat (-0.0f))), V::add (t, two));
    const F z = V::select (large, V::sub (one, quotient), quotient);

    // |x| >= 22 (finite): 1 - 1e-30, which rounds to 1.
    const F saturated = V::asFloats (V::greater (ix, V::splatInt (0x41afffff)));
    const F magnitude = V::select (saturated, V::sub (one, V::splat (1.0e-30f)), z);
    const F signedResult = V::xorF (magnitude, signBit);

    // Tiny, infinite and NaN arguments are rare; their lanes are worked out only when there are any.
    const F small = V::asFloats (V::less (ix, V::splatInt (0x24000000)));
    const F nonFinite = V::asFloats (V::greater (ix, V::splatInt (0x7f7fffff)));
    if (!V::anySet (V::orF (small, nonFinite)))
        return signedResult;

    // |x| < 2^-55: x (1 + x); zero: x.
    const F zero = V::asFloats (V::equal (ix, V::zeroInt()));
    const F smallResult = V::select (zero, x, V::mul (x, V::add (one, x)));

    // Infinities and NaN: 1/x + 1 or 1/x - 1.
    const F reciprocal = V::div (one, x);
    const F nonFiniteResult = V::select (V::asFloats (V::less (jx, V::zeroInt())), V::sub (reciprocal, one),
                                         V::add (reciprocal, one));

    return V::select (nonFinite, nonFiniteResult, V::select (small, smallResult, signedResult));
}
} // namespace detail

// Four std::tanh calls.
inline __m128 tanh4 (__m128 x) noexcept { return detail::tanhLanes<detail::Sse2Ops> (x); }

#if defined(FV3_HAS_AVX2_PATH)
// Eight std::tanh calls; only where the processor has AVX2.
FV3_AVX2_ENTRY inline __m256 tanh8 (__m256 x) noexcept
{
    return detail::tanhLanes<detail::Avx2Ops> ({ x }).v;
}
// The same on two sets of four.
FV3_AVX2 inline void tanh8 (__m128 a, __m128 b, __m128& ta, __m128& tb) noexcept
{
    const __m256 both = tanh8 (_mm256_set_m128 (b, a));
    ta = _mm256_castps256_ps128 (both);
    tb = _mm256_extractf128_ps (both, 1);
}
#endif
#endif
} // namespace exactTanh
