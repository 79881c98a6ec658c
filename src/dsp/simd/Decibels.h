// JUCE's decibel conversions, std::log10 and std::pow (10.0f, y) of floats, four at a time, with the bits of
// the libm the plug-in is built for (glibc 2.36, Debian 12). That libm takes its FMA builds of logf and powf
// on processors with FMA and AVX2; these lanes are those builds written out (the optimized-routines logf and
// powf that glibc carries, with fused multiply-adds exactly where its FMA build has them, and fdlibm's log10f
// around logf), so they are offered only on such processors. Elsewhere the callers keep to libm.
//
// Each lane does the double operations of the scalar code in the same order. The tables and coefficients are
// glibc's (GNU C Library 2.36, LGPL-2.1 or later; its logf and powf come from Arm's optimized-routines). A
// test compares the lanes with libm over a spread of floats (or every one), in both floating-point modes.
//
// fdlibm's notice, which its derived code keeps: "Copyright (C) 1993 by Sun Microsystems, Inc. All rights
// reserved. Developed at SunPro, a Sun Microsystems, Inc. business. Permission to use, copy, modify, and
// distribute this software is freely granted, provided that this notice is preserved."
#pragma once

#include "simd/Paths.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(SIMD_HAS_AVX2)
#define SORVANE_FMA __attribute__ ((target ("avx2,fma")))

namespace simd::decibels
{
// Whether this processor has what the lanes need, which is also when libm uses the builds they follow.
inline bool lanesAvailable()
{
    static const bool available = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    }();
    return available;
}

namespace detail
{
// logf's table: 1/c and log(c) for sixteen subintervals of [0x3f330000, 2 * 0x3f330000), and log1p's
// polynomial; powf's log2 takes the same 1/c with log2(c).
struct LogEntry
{
    double invc, logc;
};
alignas (32) inline constexpr LogEntry logTable[16] = {
    { 0x1.661ec79f8f3bep+0, -0x1.57bf7808caadep-2 }, { 0x1.571ed4aaf883dp+0, -0x1.2bef0a7c06ddbp-2 },
    { 0x1.49539f0f010bp+0, -0x1.01eae7f513a67p-2 },  { 0x1.3c995b0b80385p+0, -0x1.b31d8a68224e9p-3 },
    { 0x1.30d190c8864a5p+0, -0x1.6574f0ac07758p-3 }, { 0x1.25e227b0b8eap+0, -0x1.1aa2bc79c81p-3 },
    { 0x1.1bb4a4a1a343fp+0, -0x1.a4e76ce8c0e5ep-4 }, { 0x1.12358f08ae5bap+0, -0x1.1973c5a611cccp-4 },
    { 0x1.0953f419900a7p+0, -0x1.252f438e10c1ep-5 }, { 0x1p+0, 0x0p+0 },
    { 0x1.e608cfd9a47acp-1, 0x1.aa5aa5df25984p-5 },  { 0x1.ca4b31f026aap-1, 0x1.c5e53aa362eb4p-4 },
    { 0x1.b2036576afce6p-1, 0x1.526e57720db08p-3 },  { 0x1.9c2d163a1aa2dp-1, 0x1.bc2860d22477p-3 },
    { 0x1.886e6037841edp-1, 0x1.1058bc8a07ee1p-2 },  { 0x1.767dcf5534862p-1, 0x1.4043057b6ee09p-2 },
};
inline constexpr double ln2 = 0x1.62e42fefa39efp-1;
inline constexpr double logPoly[3] = { -0x1.00ea348b88334p-2, 0x1.5575b0be00b6ap-2, -0x1.ffffef20a4123p-2 };

// powf's log2 of its base: the entry of 10.0f's subinterval (the 14th of sixteen) and the polynomial.
inline constexpr std::uint32_t tenBits = 0x41200000u;
static_assert (((tenBits - 0x3f330000u) >> 19) % 16 == 13);
inline constexpr LogEntry log2EntryOfTen = { 0x1.9c2d163a1aa2dp-1, 0x1.40645f0c6651cp-2 };
inline constexpr double log2Poly[5] = { 0x1.27616c9496e0bp-2, -0x1.71969a075c67ap-2, 0x1.ec70a6ca7baddp-2,
                                        -0x1.7154748bef6c8p-1, 0x1.71547652ab82bp0 };

// exp2's table, tab[i] = bits of 2^(i/32) less i << 47, its shift and its polynomial.
alignas (32) inline constexpr std::uint64_t exp2Table[32] = {
    0x3ff0000000000000, 0x3fefd9b0d3158574, 0x3fefb5586cf9890f, 0x3fef9301d0125b51, 0x3fef72b83c7d517b,
    0x3fef54873168b9aa, 0x3fef387a6e756238, 0x3fef1e9df51fdee1, 0x3fef06fe0a31b715, 0x3feef1a7373aa9cb,
    0x3feedea64c123422, 0x3feece086061892d, 0x3feebfdad5362a27, 0x3feeb42b569d4f82, 0x3feeab07dd485429,
    0x3feea47eb03a5585, 0x3feea09e667f3bcd, 0x3fee9f75e8ec5f74, 0x3feea11473eb0187, 0x3feea589994cce13,
    0x3feeace5422aa0db, 0x3feeb737b0cdc5e5, 0x3feec49182a3f090, 0x3feed503b23e255d, 0x3feee89f995ad3ad,
    0x3feeff76f2fb5e47, 0x3fef199bdd85529c, 0x3fef3720dcef9069, 0x3fef5818dcfba487, 0x3fef7c97337b9b5f,
    0x3fefa4afa2a490da, 0x3fefd0765b6e4540,
};
inline constexpr double exp2Shift = 0x1.8p+52 / 32;
inline constexpr double exp2Poly[3] = { 0x1.c6af84b912394p-5, 0x1.ebfce50fac4f3p-3, 0x1.62e42ff0c52d6p-1 };

// powf's log2 (10.0f) as its FMA build works it out (its x is fixed here, so this is a constant). Plain
// code: std::fma rounds once on any processor.
inline double log2OfTen()
{
    const std::uint32_t ix = tenBits;
    const std::uint32_t top = (ix - 0x3f330000u) & 0xff800000u;
    const std::uint32_t iz = ix - top;
    const int k = static_cast<std::int32_t> (top) >> 23;
    float zf;
    std::memcpy (&zf, &iz, sizeof zf);
    const double z = zf;

    const double r = std::fma (z, log2EntryOfTen.invc, -1.0);
    const double y0 = log2EntryOfTen.logc + static_cast<double> (k);
    const double r2 = r * r;
    const double y = std::fma (log2Poly[0], r, log2Poly[1]);
    const double p = std::fma (log2Poly[2], r, log2Poly[3]);
    const double r4 = r2 * r2;
    const double q = std::fma (p, r2, std::fma (log2Poly[4], r, y0));
    return std::fma (y, r4, q);
}

// Four entries of a table of doubles, one at each index. (Plain loads: gathers are slow on processors that
// guard them against data sampling.)
SORVANE_FMA inline __m256d fourOf (const double* table, __m128i index)
{
    alignas (16) std::int32_t at[4];
    _mm_store_si128 (reinterpret_cast<__m128i*> (at), index);
    return _mm256_set_pd (table[at[3]], table[at[2]], table[at[1]], table[at[0]]);
}
SORVANE_FMA inline __m256i fourOf (const std::uint64_t* table, __m128i index)
{
    alignas (16) std::int32_t at[4];
    _mm_store_si128 (reinterpret_cast<__m128i*> (at), index);
    return _mm256_set_epi64x ((long long) table[at[3]], (long long) table[at[2]], (long long) table[at[1]],
                              (long long) table[at[0]]);
}

inline const double log2Ten = log2OfTen();

// logf of four floats in [0.5, 2) (where log10f calls it), as doubles before the rounding to float.
SORVANE_FMA inline __m128 logOfMantissas (__m128i ix)
{
    const __m128i tmp = _mm_sub_epi32 (ix, _mm_set1_epi32 (0x3f330000));
    const __m128i i = _mm_and_si128 (_mm_srli_epi32 (tmp, 19), _mm_set1_epi32 (15));
    const __m128i k = _mm_srai_epi32 (tmp, 23);
    const __m128i iz =
        _mm_sub_epi32 (ix, _mm_and_si128 (tmp, _mm_set1_epi32 (static_cast<int> (0xff800000u))));
    const auto* table = reinterpret_cast<const double*> (logTable);
    const __m128i entry = _mm_slli_epi32 (i, 1);
    const __m256d invc = fourOf (table, entry);
    const __m256d logc = fourOf (table + 1, entry);
    const __m256d z = _mm256_cvtps_pd (_mm_castsi128_ps (iz));

    const __m256d r = _mm256_fmadd_pd (z, invc, _mm256_set1_pd (-1.0));
    const __m256d y0 = _mm256_fmadd_pd (_mm256_cvtepi32_pd (k), _mm256_set1_pd (ln2), logc);
    __m256d y = _mm256_fmadd_pd (r, _mm256_set1_pd (logPoly[1]), _mm256_set1_pd (logPoly[2]));
    const __m256d r2 = _mm256_mul_pd (r, r);
    const __m256d rPlusY0 = _mm256_add_pd (r, y0);
    y = _mm256_fmadd_pd (r2, _mm256_set1_pd (logPoly[0]), y);
    return _mm256_cvtpd_ps (_mm256_fmadd_pd (r2, y, rPlusY0));
}
} // namespace detail

// std::log10 of four positive normal floats (other lanes give no meaningful value): fdlibm's log10f, in
// float, around logf of the mantissa.
SORVANE_FMA inline __m128 log10Of (__m128 x)
{
    const __m128i hx = _mm_castps_si128 (x);
    const __m128i k = _mm_sub_epi32 (_mm_srli_epi32 (hx, 23), _mm_set1_epi32 (127));
    const __m128i i = _mm_srli_epi32 (k, 31);
    const __m128 y = _mm_cvtepi32_ps (_mm_add_epi32 (k, i));
    const __m128i mantissa = _mm_or_si128 (_mm_and_si128 (hx, _mm_set1_epi32 (0x007fffff)),
                                           _mm_slli_epi32 (_mm_sub_epi32 (_mm_set1_epi32 (0x7f), i), 23));
    const __m128 logOfMantissa = detail::logOfMantissas (mantissa);

    const __m128 z = _mm_add_ps (_mm_mul_ps (logOfMantissa, _mm_set1_ps (4.3429449201e-01f)),
                                 _mm_mul_ps (y, _mm_set1_ps (7.9034151668e-07f)));
    return _mm_add_ps (z, _mm_mul_ps (y, _mm_set1_ps (3.0102920532e-01f)));
}

// std::pow (10.0f, y) of four floats with |y| <= 30 (other lanes give no meaningful value): powf's exp2 of
// y log2 (10).
SORVANE_FMA inline __m128 exp10Of (__m128 y)
{
    const __m256d ylogx = _mm256_mul_pd (_mm256_cvtps_pd (y), _mm256_set1_pd (detail::log2Ten));

    const __m256d shift = _mm256_set1_pd (detail::exp2Shift);
    const __m256d shifted = _mm256_add_pd (ylogx, shift);
    const __m256i ki = _mm256_castpd_si256 (shifted);
    const __m256d r = _mm256_sub_pd (ylogx, _mm256_sub_pd (shifted, shift));
    // The low halves of the entries' 64-bit lanes, as four 32-bit indices.
    const __m256i low = _mm256_permutevar8x32_epi32 (_mm256_and_si256 (ki, _mm256_set1_epi64x (31)),
                                                     _mm256_setr_epi32 (0, 2, 4, 6, 0, 2, 4, 6));
    __m256i t = detail::fourOf (detail::exp2Table, _mm256_castsi256_si128 (low));
    t = _mm256_add_epi64 (t, _mm256_slli_epi64 (ki, 47));
    const __m256d s = _mm256_castsi256_pd (t);

    const __m256d z =
        _mm256_fmadd_pd (r, _mm256_set1_pd (detail::exp2Poly[0]), _mm256_set1_pd (detail::exp2Poly[1]));
    const __m256d r2 = _mm256_mul_pd (r, r);
    __m256d result = _mm256_fmadd_pd (r, _mm256_set1_pd (detail::exp2Poly[2]), _mm256_set1_pd (1.0));
    result = _mm256_fmadd_pd (z, r2, result);
    return _mm256_cvtpd_ps (_mm256_mul_pd (result, s));
}
} // namespace simd::decibels
#endif
