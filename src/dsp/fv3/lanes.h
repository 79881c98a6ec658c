// Eight floats worked on as one value, for the tail's eight loop channels. Each lane does exactly the
// float operation the scalar code does (no fused multiply-add, no reordering), so every way of running
// the lanes gives the same bits. `portable_lanes` is plain C++; `sse2_lanes` uses two SSE2 registers,
// which every x86-64 processor has; `avx2_lanes` (fv3/lanes_avx2.h) one AVX2 register, where the
// processor has it.
#pragma once

#include "fv3/utils.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fv3
{

constexpr std::size_t kLaneCount = 8;

// The ways the lanes can run on this build; a test forces each one and compares.
enum class lanepath
{
    portable,
    sse2,
    avx2, // the tail's loop channels; the stages that run pairs take the SSE2 ones
};

struct portable_lanes
{
    static constexpr std::size_t width = kLaneCount;
    float v[kLaneCount];

    static portable_lanes load (const float* p)
    {
        portable_lanes r;
        for (std::size_t k = 0; k < kLaneCount; ++k)
            r.v[k] = p[k];
        return r;
    }
    void store (float* p) const
    {
        for (std::size_t k = 0; k < kLaneCount; ++k)
            p[k] = v[k];
    }
    static portable_lanes of (float a, float b, float c, float d, float e, float f, float g, float h)
    {
        return { { a, b, c, d, e, f, g, h } };
    }
    // Eight values worked out one by one; kept in registers rather than stored and loaded again.
    static portable_lanes gather (const float (&p)[kLaneCount]) { return load (p); }

    template <typename Op>
    friend portable_lanes each (const portable_lanes& x, const portable_lanes& y, Op op)
    {
        portable_lanes r;
        for (std::size_t k = 0; k < kLaneCount; ++k)
            r.v[k] = op (x.v[k], y.v[k]);
        return r;
    }
    friend portable_lanes operator+ (const portable_lanes& x, const portable_lanes& y)
    {
        return each (x, y, [] (float a, float b) { return a + b; });
    }
    friend portable_lanes operator- (const portable_lanes& x, const portable_lanes& y)
    {
        return each (x, y, [] (float a, float b) { return a - b; });
    }
    friend portable_lanes operator* (const portable_lanes& x, const portable_lanes& y)
    {
        return each (x, y, [] (float a, float b) { return a * b; });
    }
    friend portable_lanes flush (const portable_lanes& x)
    {
        return each (x, x, [] (float a, float) { return fv3::flush (a); });
    }
    // The 8-point Hadamard transform as twelve butterflies in freeverb3's order (the order changes the
    // float rounding): pairs one apart, then two apart, then four apart.
    friend portable_lanes hadamard (const portable_lanes& in)
    {
        static constexpr std::size_t butterflies[12][2] = { { 0, 1 }, { 2, 3 }, { 4, 5 }, { 6, 7 },
                                                            { 0, 2 }, { 1, 3 }, { 4, 6 }, { 5, 7 },
                                                            { 0, 4 }, { 1, 5 }, { 2, 6 }, { 3, 7 } };
        portable_lanes x = in;
        for (const auto& [a, b] : butterflies)
        {
            const float sum = x.v[a] + x.v[b];
            const float difference = x.v[a] - x.v[b];
            x.v[a] = sum;
            x.v[b] = difference;
        }
        return x;
    }
};

#if defined(__SSE2__)
struct sse2_lanes
{
    static constexpr std::size_t width = kLaneCount;
    __m128 lo, hi; // lanes 0-3 and 4-7

    static sse2_lanes load (const float* p) { return { _mm_load_ps (p), _mm_load_ps (p + 4) }; }
    void store (float* p) const
    {
        _mm_store_ps (p, lo);
        _mm_store_ps (p + 4, hi);
    }
    static sse2_lanes of (float a, float b, float c, float d, float e, float f, float g, float h)
    {
        return { _mm_set_ps (d, c, b, a), _mm_set_ps (h, g, f, e) };
    }
    // Eight separate stores read back as one wide load would wait for the stores to land; built in
    // registers instead.
    static sse2_lanes gather (const float (&p)[kLaneCount])
    {
        return of (p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
    }

    friend sse2_lanes operator+ (const sse2_lanes& x, const sse2_lanes& y)
    {
        return { _mm_add_ps (x.lo, y.lo), _mm_add_ps (x.hi, y.hi) };
    }
    friend sse2_lanes operator- (const sse2_lanes& x, const sse2_lanes& y)
    {
        return { _mm_sub_ps (x.lo, y.lo), _mm_sub_ps (x.hi, y.hi) };
    }
    friend sse2_lanes operator* (const sse2_lanes& x, const sse2_lanes& y)
    {
        return { _mm_mul_ps (x.lo, y.lo), _mm_mul_ps (x.hi, y.hi) };
    }
    friend sse2_lanes flush (const sse2_lanes& x) { return { flush4 (x.lo), flush4 (x.hi) }; }

    // The portable butterflies as lane shuffles with the same adds: a - b is the same float operation as
    // a + (-b), so each round adds the pair's first value to the second, negated where a difference is due.
    friend sse2_lanes hadamard (const sse2_lanes& x)
    {
        const sse2_lanes one = { butterflies<_MM_SHUFFLE (2, 2, 0, 0), _MM_SHUFFLE (3, 3, 1, 1), 0xa> (x.lo),
                                 butterflies<_MM_SHUFFLE (2, 2, 0, 0), _MM_SHUFFLE (3, 3, 1, 1), 0xa> (
                                     x.hi) };
        const sse2_lanes two = {
            butterflies<_MM_SHUFFLE (1, 0, 1, 0), _MM_SHUFFLE (3, 2, 3, 2), 0xc> (one.lo),
            butterflies<_MM_SHUFFLE (1, 0, 1, 0), _MM_SHUFFLE (3, 2, 3, 2), 0xc> (one.hi)
        };
        return { _mm_add_ps (two.lo, two.hi), _mm_sub_ps (two.lo, two.hi) };
    }

private:
    // first[k] + (+/-)second[k], negated in the lanes whose bit is set in `negate`.
    template <int firstOrder, int secondOrder, int negate>
    static __m128 butterflies (__m128 x)
    {
        const __m128 first = _mm_shuffle_ps (x, x, firstOrder);
        const __m128 second = _mm_shuffle_ps (x, x, secondOrder);
        const __m128 signs =
            _mm_castsi128_ps (_mm_set_epi32 ((negate & 8) ? INT32_MIN : 0, (negate & 4) ? INT32_MIN : 0,
                                             (negate & 2) ? INT32_MIN : 0, (negate & 1) ? INT32_MIN : 0));
        return _mm_add_ps (first, _mm_xor_ps (second, signs));
    }
};
#endif

// Two floats worked on as one value: the left and right channels of a stage that runs both side by
// side. Same rule as the eight lanes: per lane exactly the scalar float operation.
struct portable_pair
{
    static constexpr std::size_t width = 2;
    float v[2];

    static portable_pair of (float a, float b) { return { { a, b } }; }
    static portable_pair load (const float* p) { return { { p[0], p[1] } }; }
    static portable_pair gather (const float* a, const float* b) { return { { *a, *b } }; }
    void store (float* p) const
    {
        p[0] = v[0];
        p[1] = v[1];
    }
    float first() const { return v[0]; }
    float second() const { return v[1]; }
    // The two lanes exchanged: what the other channel has.
    friend portable_pair swapped (const portable_pair& x) { return { { x.v[1], x.v[0] } }; }

    friend portable_pair operator+ (const portable_pair& x, const portable_pair& y)
    {
        return { { x.v[0] + y.v[0], x.v[1] + y.v[1] } };
    }
    friend portable_pair operator- (const portable_pair& x, const portable_pair& y)
    {
        return { { x.v[0] - y.v[0], x.v[1] - y.v[1] } };
    }
    friend portable_pair operator* (const portable_pair& x, const portable_pair& y)
    {
        return { { x.v[0] * y.v[0], x.v[1] * y.v[1] } };
    }
    friend portable_pair flush (const portable_pair& x)
    {
        return { { fv3::flush (x.v[0]), fv3::flush (x.v[1]) } };
    }
    // The bits in which the two differ (as floats), and whether any bit is set.
    friend portable_pair bitsApart (const portable_pair& x, const portable_pair& y)
    {
        return { { fromBits (bitsOf (x.v[0]) ^ bitsOf (y.v[0])),
                   fromBits (bitsOf (x.v[1]) ^ bitsOf (y.v[1])) } };
    }
    friend portable_pair operator| (const portable_pair& x, const portable_pair& y)
    {
        return { { fromBits (bitsOf (x.v[0]) | bitsOf (y.v[0])),
                   fromBits (bitsOf (x.v[1]) | bitsOf (y.v[1])) } };
    }
    bool anyBitSet() const { return (bitsOf (v[0]) | bitsOf (v[1])) != 0; }

private:
    static std::uint32_t bitsOf (float f)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &f, sizeof bits);
        return bits;
    }
    static float fromBits (std::uint32_t bits)
    {
        float f;
        std::memcpy (&f, &bits, sizeof f);
        return f;
    }
};

#if defined(__SSE2__)
// The pair in the low half of an SSE2 register; the high half holds zeros.
struct sse2_pair
{
    static constexpr std::size_t width = 2;
    __m128 x;

    static sse2_pair of (float a, float b) { return { _mm_setr_ps (a, b, 0.0f, 0.0f) }; }
    // Two adjacent floats (__m64 may alias them).
    static sse2_pair load (const float* p)
    {
        return { _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (p)) };
    }
    void store (float* p) const { _mm_storel_pi (reinterpret_cast<__m64*> (p), x); }
    // Two floats from anywhere; each load clears the rest of its register, so no extra step does.
    static sse2_pair gather (const float* a, const float* b)
    {
        return { _mm_unpacklo_ps (_mm_load_ss (a), _mm_load_ss (b)) };
    }
    float first() const { return _mm_cvtss_f32 (x); }
    float second() const { return _mm_cvtss_f32 (_mm_shuffle_ps (x, x, _MM_SHUFFLE (1, 1, 1, 1))); }
    friend sse2_pair swapped (const sse2_pair& a)
    {
        return { _mm_shuffle_ps (a.x, a.x, _MM_SHUFFLE (3, 2, 0, 1)) };
    }

    friend sse2_pair operator+ (const sse2_pair& a, const sse2_pair& b) { return { _mm_add_ps (a.x, b.x) }; }
    friend sse2_pair operator- (const sse2_pair& a, const sse2_pair& b) { return { _mm_sub_ps (a.x, b.x) }; }
    friend sse2_pair operator* (const sse2_pair& a, const sse2_pair& b) { return { _mm_mul_ps (a.x, b.x) }; }
    friend sse2_pair flush (const sse2_pair& a) { return { flush4 (a.x) }; }
    friend sse2_pair bitsApart (const sse2_pair& a, const sse2_pair& b) { return { _mm_xor_ps (a.x, b.x) }; }
    friend sse2_pair operator| (const sse2_pair& a, const sse2_pair& b) { return { _mm_or_ps (a.x, b.x) }; }
    bool anyBitSet() const
    {
        return _mm_movemask_epi8 (_mm_cmpeq_epi32 (_mm_castps_si128 (x), _mm_setzero_si128())) != 0xffff;
    }
};
#endif

// The pair type that goes with a lane type: one dispatch picks both.
template <typename Lanes>
struct pair_of
{
    using type = portable_pair;
};
#if defined(__SSE2__)
template <>
struct pair_of<sse2_lanes>
{
    using type = sse2_pair;
};
#endif

// The lane type that a path's stages other than the loop bank use (the same one, except on a path that
// only widens the loop bank).
template <typename Lanes>
struct plain_lanes_of
{
    using type = Lanes;
};

// Whether a lane type is the AVX2 one, for the stages that only widen some loops on that path.
template <typename Lanes>
inline constexpr bool isAvx2 = false;

// The fastest way this build and processor offer.
lanepath fastestLanePath();
bool lanePathAvailable (lanepath path);

} // namespace fv3
