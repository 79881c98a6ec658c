// The eight loop lanes in one AVX2 register, for processors that have it. The binary itself targets plain
// x86-64: only functions marked FV3_AVX2 use these instructions, and only the AVX2 lane path calls them,
// after the processor said it has them. Each lane does exactly the float operation of the other paths.
//
// A default-target function cannot inline a FV3_AVX2 one, so the path's entry point is marked
// FV3_AVX2_ENTRY: it inlines everything it calls, and the generic templates it runs become AVX2 code inside
// it only. Their own out-of-line copies stay plain x86-64, so no other path can pick up an AVX2 copy.
#pragma once

#include "fv3/lanes.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define FV3_HAS_AVX2_PATH 1
#include <immintrin.h>

#define FV3_AVX2 __attribute__ ((target ("avx2")))
#define FV3_AVX2_ENTRY __attribute__ ((target ("avx2"), flatten))

namespace fv3
{

inline bool processorHasAvx2()
{
    __builtin_cpu_init(); // may run before the constructors that would initialise it
    return __builtin_cpu_supports ("avx2");
}

// freeverb3's anti-denormal step on eight floats, as flush4.
FV3_AVX2 inline __m256 flush8 (__m256 x)
{
    const __m256i bits = _mm256_castps_si256 (x);
    const __m256i magnitude = _mm256_and_si256 (bits, _mm256_set1_epi32 (0x7fffffff));
    const __m256i normal = _mm256_and_si256 (_mm256_cmpgt_epi32 (magnitude, _mm256_set1_epi32 (0x007fffff)),
                                             _mm256_cmpgt_epi32 (_mm256_set1_epi32 (0x7f800000), magnitude));
    const __m256i zero = _mm256_cmpeq_epi32 (magnitude, _mm256_setzero_si256());
    return _mm256_castsi256_ps (_mm256_and_si256 (bits, _mm256_or_si256 (normal, zero)));
}

struct avx2_lanes
{
    static constexpr std::size_t width = kLaneCount;
    __m256 v;

    FV3_AVX2 static avx2_lanes load (const float* p) { return { _mm256_loadu_ps (p) }; }
    FV3_AVX2 void store (float* p) const { _mm256_storeu_ps (p, v); }
    FV3_AVX2 static avx2_lanes of (float a, float b, float c, float d, float e, float f, float g, float h)
    {
        return { _mm256_setr_ps (a, b, c, d, e, f, g, h) };
    }
    FV3_AVX2 static avx2_lanes gather (const float (&p)[kLaneCount])
    {
        return of (p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
    }

    FV3_AVX2 friend avx2_lanes operator+ (const avx2_lanes& x, const avx2_lanes& y)
    {
        return { _mm256_add_ps (x.v, y.v) };
    }
    FV3_AVX2 friend avx2_lanes operator- (const avx2_lanes& x, const avx2_lanes& y)
    {
        return { _mm256_sub_ps (x.v, y.v) };
    }
    FV3_AVX2 friend avx2_lanes operator* (const avx2_lanes& x, const avx2_lanes& y)
    {
        return { _mm256_mul_ps (x.v, y.v) };
    }
    FV3_AVX2 friend avx2_lanes flush (const avx2_lanes& x) { return { flush8 (x.v) }; }

    // sse2_lanes' butterflies, both halves at once; the last round adds and subtracts the halves as the
    // SSE2 lanes do and keeps the sums low and the differences high.
    FV3_AVX2 friend avx2_lanes hadamard (const avx2_lanes& x)
    {
        const __m256 one = butterflies<_MM_SHUFFLE (2, 2, 0, 0), _MM_SHUFFLE (3, 3, 1, 1), 0xa> (x.v);
        const __m256 two = butterflies<_MM_SHUFFLE (1, 0, 1, 0), _MM_SHUFFLE (3, 2, 3, 2), 0xc> (one);
        const __m256 low = _mm256_permute2f128_ps (two, two, 0x00);
        const __m256 high = _mm256_permute2f128_ps (two, two, 0x11);
        return { _mm256_blend_ps (_mm256_add_ps (low, high), _mm256_sub_ps (low, high), 0xf0) };
    }

private:
    template <int firstOrder, int secondOrder, int negate>
    FV3_AVX2 static __m256 butterflies (__m256 x)
    {
        const __m256 first = _mm256_shuffle_ps (x, x, firstOrder);
        const __m256 second = _mm256_shuffle_ps (x, x, secondOrder);
        const __m128i half = _mm_set_epi32 ((negate & 8) ? INT32_MIN : 0, (negate & 4) ? INT32_MIN : 0,
                                            (negate & 2) ? INT32_MIN : 0, (negate & 1) ? INT32_MIN : 0);
        const __m256 signs = _mm256_castsi256_ps (_mm256_set_m128i (half, half));
        return _mm256_add_ps (first, _mm256_xor_ps (second, signs));
    }
};

// Only the loop bank runs wider on this path: the modulation and the stages that run left and right side
// by side stay on SSE2.
template <>
struct plain_lanes_of<avx2_lanes>
{
    using type = sse2_lanes;
};
template <>
struct pair_of<avx2_lanes>
{
    using type = sse2_pair;
};
template <>
inline constexpr bool isAvx2<avx2_lanes> = true;

} // namespace fv3

#endif
