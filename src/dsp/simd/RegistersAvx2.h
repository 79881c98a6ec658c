// The vector layer's eight-lane AVX2 registers, with Registers.h's operations. The binary itself targets
// plain x86-64: only functions marked SIMD_AVX2 use these instructions, and only the AVX2 path calls them,
// after the processor said it has them.
//
// A default-target function cannot inline a SIMD_AVX2 one, so the path's entry point is marked
// SIMD_AVX2_ENTRY: it inlines everything it calls, and the generic templates it runs become AVX2 code inside
// it only. Their own out-of-line copies stay plain x86-64, so no other path can pick up an AVX2 copy.
// Values are passed by reference: plain x86-64 code passes 32-byte vectors differently.
#pragma once

#include "simd/Registers.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// This is defined only for x86-64 GCC or Clang builds, so code that uses the eight-lane types or
// the AVX2 path must check SIMD_HAS_AVX2 first.
#define SIMD_HAS_AVX2 1
#include <immintrin.h>

// The target attribute lets one function use AVX2 instructions while the rest of the binary keeps
// the default x86-64 target.
#define SIMD_AVX2 __attribute__ ((target ("avx2")))
#define SIMD_AVX2_ENTRY __attribute__ ((target ("avx2"), flatten))

namespace simd
{

// Call this before the first SIMD_AVX2 function. On a processor without AVX2 it returns false, and
// none of those functions may run there.
inline bool processorHasAvx2()
{
    __builtin_cpu_init(); // may run before the constructors that would initialise it
    return __builtin_cpu_supports ("avx2");
}

struct i32x8;

// Generic templates such as the tanh lanes use `integers` to find the matching integer register,
// for asInts, shiftLeft and the integer compares.
struct f32x8
{
    static constexpr std::size_t width = 8;
    static constexpr bool portable = false;
    using integers = i32x8;
    __m256 v;

    SIMD_AVX2 static f32x8 splat (float a) { return { _mm256_set1_ps (a) }; }
    SIMD_AVX2 static f32x8 of (float a, float b, float c, float d, float e, float f, float g, float h)
    {
        return { _mm256_setr_ps (a, b, c, d, e, f, g, h) };
    }
    SIMD_AVX2 static f32x8 load (const float* p) { return { _mm256_loadu_ps (p) }; }
    // _mm256_load_ps needs a 32-byte-aligned pointer and faults otherwise. load has no alignment
    // rule.
    SIMD_AVX2 static f32x8 loadAligned (const float* p) { return { _mm256_load_ps (p) }; }
    SIMD_AVX2 void store (float* p) const { _mm256_storeu_ps (p, v); }
    SIMD_AVX2 void storeAligned (float* p) const { _mm256_store_ps (p, v); }
};

struct i32x8
{
    static constexpr std::size_t width = 8;
    __m256i v;

    SIMD_AVX2 static i32x8 splat (std::int32_t a) { return { _mm256_set1_epi32 (a) }; }
    SIMD_AVX2 static i32x8 load (const std::int32_t* p)
    {
        // The cast is only there for the intrinsic's pointer type. loadu_si256, like loadu_ps,
        // accepts any alignment.
        return { _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (p)) };
    }
    SIMD_AVX2 void store (std::int32_t* p) const { _mm256_storeu_si256 (reinterpret_cast<__m256i*> (p), v); }
};

// clang-format off
SIMD_AVX2 inline f32x8 operator+ (const f32x8& x, const f32x8& y) { return { _mm256_add_ps (x.v, y.v) }; }
SIMD_AVX2 inline f32x8 operator- (const f32x8& x, const f32x8& y) { return { _mm256_sub_ps (x.v, y.v) }; }
SIMD_AVX2 inline f32x8 operator* (const f32x8& x, const f32x8& y) { return { _mm256_mul_ps (x.v, y.v) }; }
SIMD_AVX2 inline f32x8 operator/ (const f32x8& x, const f32x8& y) { return { _mm256_div_ps (x.v, y.v) }; }
SIMD_AVX2 inline f32x8 operator& (const f32x8& x, const f32x8& y) { return { _mm256_and_ps (x.v, y.v) }; }
SIMD_AVX2 inline f32x8 operator| (const f32x8& x, const f32x8& y) { return { _mm256_or_ps (x.v, y.v) }; }
SIMD_AVX2 inline f32x8 operator^ (const f32x8& x, const f32x8& y) { return { _mm256_xor_ps (x.v, y.v) }; }
// The first operand is the one inverted: the result is (~mask) & x, not mask & ~x.
SIMD_AVX2 inline f32x8 andNot (const f32x8& mask, const f32x8& x) { return { _mm256_andnot_ps (mask.v, x.v) }; }
// The ordered compares give all-zero lanes when either side is NaN. Every compare gives lanes of
// all ones or all zeros, ready for &, andNot and select.
SIMD_AVX2 inline f32x8 lessThan (const f32x8& x, const f32x8& y) { return { _mm256_cmp_ps (x.v, y.v, _CMP_LT_OS) }; }
SIMD_AVX2 inline f32x8 greaterThan (const f32x8& x, const f32x8& y) { return { _mm256_cmp_ps (x.v, y.v, _CMP_GT_OS) }; }
SIMD_AVX2 inline f32x8 atLeast (const f32x8& x, const f32x8& y) { return { _mm256_cmp_ps (x.v, y.v, _CMP_GE_OS) }; }
SIMD_AVX2 inline f32x8 sqrt (const f32x8& x) { return { _mm256_sqrt_ps (x.v) }; }

SIMD_AVX2 inline i32x8 operator+ (const i32x8& x, const i32x8& y) { return { _mm256_add_epi32 (x.v, y.v) }; }
SIMD_AVX2 inline i32x8 operator- (const i32x8& x, const i32x8& y) { return { _mm256_sub_epi32 (x.v, y.v) }; }
SIMD_AVX2 inline i32x8 operator& (const i32x8& x, const i32x8& y) { return { _mm256_and_si256 (x.v, y.v) }; }
SIMD_AVX2 inline i32x8 operator| (const i32x8& x, const i32x8& y) { return { _mm256_or_si256 (x.v, y.v) }; }
SIMD_AVX2 inline i32x8 andNot (const i32x8& mask, const i32x8& x) { return { _mm256_andnot_si256 (mask.v, x.v) }; }
// AVX2 has a signed 32-bit greater-than but no less-than, so x < y is computed as y > x.
SIMD_AVX2 inline i32x8 lessThan (const i32x8& x, const i32x8& y) { return { _mm256_cmpgt_epi32 (y.v, x.v) }; }
SIMD_AVX2 inline i32x8 greaterThan (const i32x8& x, const i32x8& y) { return { _mm256_cmpgt_epi32 (x.v, y.v) }; }
SIMD_AVX2 inline i32x8 equalTo (const i32x8& x, const i32x8& y) { return { _mm256_cmpeq_epi32 (x.v, y.v) }; }
SIMD_AVX2 inline i32x8 maxOf (const i32x8& x, const i32x8& y) { return { _mm256_max_epi32 (x.v, y.v) }; }
// `bits` is a compile-time count. A count of 32 or more clears the lane.
template <int bits> SIMD_AVX2 i32x8 shiftLeft (const i32x8& x) { return { _mm256_slli_epi32 (x.v, bits) }; }
// asInts and asFloats keep the bits and convert nothing; truncate and toFloats convert values.
SIMD_AVX2 inline i32x8 asInts (const f32x8& x) { return { _mm256_castps_si256 (x.v) }; }
SIMD_AVX2 inline f32x8 asFloats (const i32x8& x) { return { _mm256_castsi256_ps (x.v) }; }
// This rounds toward zero, so -1.7 gives -1. NaN or out-of-range lanes give 0x80000000.
SIMD_AVX2 inline i32x8 truncate (const f32x8& x) { return { _mm256_cvttps_epi32 (x.v) }; }
SIMD_AVX2 inline f32x8 toFloats (const i32x8& x) { return { _mm256_cvtepi32_ps (x.v) }; }
// Only each lane's sign bit counts, which is enough for compare masks.
SIMD_AVX2 inline bool anySet (const f32x8& mask) { return _mm256_movemask_ps (mask.v) != 0; }
// blendv takes its second operand where the mask lane's sign bit is set, so whenSet goes second.
SIMD_AVX2 inline f32x8 select (const f32x8& mask, const f32x8& whenSet, const f32x8& otherwise) { return { _mm256_blendv_ps (otherwise.v, whenSet.v, mask.v) }; }
// _MM_SHUFFLE lists lanes from highest to lowest, hence (d, c, b, a). The pattern applies within
// each 128-bit half: shuffle<1, 0, 3, 2> swaps neighbouring pairs in lanes 0-3 and again in lanes
// 4-7.
template <int a, int b, int c, int d> SIMD_AVX2 f32x8 shuffle (const f32x8& x) { return { _mm256_shuffle_ps (x.v, x.v, _MM_SHUFFLE (d, c, b, a)) }; }
// clang-format on

SIMD_AVX2 inline bool anyBitSet (const f32x8& x)
{
    const __m256i bits = _mm256_castps_si256 (x.v);
    // testz returns 1 only when every bit is zero. Any set bit in any lane counts here, a -0.0
    // sign bit included, unlike anySet, which reads sign bits only.
    return _mm256_testz_si256 (bits, bits) == 0;
}
// k must be 0 to 7. Lanes 0-3 come from the low half and 4-7 from the extracted high half. For k =
// 6 the code takes the high half and moves its lane 2 into position 0.
template <std::size_t k>
SIMD_AVX2 float lane (const f32x8& x)
{
    const __m128 half = k < 4 ? _mm256_castps256_ps128 (x.v) : _mm256_extractf128_ps (x.v, 1);
    return _mm_cvtss_f32 (_mm_shuffle_ps (half, half, _MM_SHUFFLE (k % 4, k % 4, k % 4, k % 4)));
}

// Two four-lane registers as the low and high halves of one, and back.
SIMD_AVX2 inline f32x8 join (const f32x4& low, const f32x4& high)
{
    // _mm256_set_m128 takes the high half first.
    return { _mm256_set_m128 (high.v, low.v) };
}
SIMD_AVX2 inline f32x4 lowHalf (const f32x8& x) { return { _mm256_castps256_ps128 (x.v) }; }
SIMD_AVX2 inline f32x4 highHalf (const f32x8& x) { return { _mm256_extractf128_ps (x.v, 1) }; }

// Lanes stay only when they are exactly zero (either sign) or normal. Denormals, infinities and
// NaN become +0.0, because all their bits are cleared. For example, 1e-40f gives 0.
SIMD_AVX2 inline f32x8 flush (const f32x8& x)
{
    const __m256i bits = _mm256_castps_si256 (x.v);
    // With the sign cleared, each magnitude is non-negative as an int, so the signed compares
    // order them as floats.
    const __m256i magnitude = _mm256_and_si256 (bits, _mm256_set1_epi32 (0x7fffffff));
    const __m256i normal = _mm256_and_si256 (_mm256_cmpgt_epi32 (magnitude, _mm256_set1_epi32 (0x007fffff)),
                                             _mm256_cmpgt_epi32 (_mm256_set1_epi32 (0x7f800000), magnitude));
    const __m256i zero = _mm256_cmpeq_epi32 (magnitude, _mm256_setzero_si256());
    return { _mm256_castsi256_ps (_mm256_and_si256 (bits, _mm256_or_si256 (normal, zero))) };
}
// Lane i becomes (u[i] + 1) * range. The add and multiply run in double on each four-lane half,
// and the result is rounded to float only at the end. For u = 0.5 and range = 100 the lane is 150.
SIMD_AVX2 inline f32x8 plusOneTimesInDouble (const f32x8& u, double range)
{
    const __m256d one = _mm256_set1_pd (1.0), scale = _mm256_set1_pd (range);
    const __m256d low =
        _mm256_mul_pd (_mm256_add_pd (_mm256_cvtps_pd (_mm256_castps256_ps128 (u.v)), one), scale);
    const __m256d high =
        _mm256_mul_pd (_mm256_add_pd (_mm256_cvtps_pd (_mm256_extractf128_ps (u.v, 1)), one), scale);
    return { _mm256_set_m128 (_mm256_cvtpd_ps (high), _mm256_cvtpd_ps (low)) };
}

} // namespace simd

#endif
