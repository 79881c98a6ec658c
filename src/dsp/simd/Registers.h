// The plug-in's vector layer: float and integer lanes, and one set of operations on them. Every type here
// offers the same operations under the same names, so a template written once runs on each of them:
//   floats<N>, ints<N>  plain C++, one scalar expression per lane (the reference, and builds without SSE2)
//   f32x4, i32x4        one SSE2 register, which every x86-64 processor has
//   f32x8, i32x8        one AVX2 register (RegistersAvx2.h), only where the processor has it
//   twice<R>            two registers worked on as one value of twice the lanes
// Each lane does exactly the IEEE operation its scalar expression does (no fused multiply-add, no
// reordering), so every type gives the same bits. A mask is a float value whose lanes are all ones or all
// zeros, as the SSE compares make them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace simd
{

// ---- plain C++ --------------------------------------------------------------------------------------

template <typename T, std::size_t N>
struct plain
{
    static constexpr std::size_t width = N;
    static constexpr bool portable = true;
    using integers = plain<std::int32_t, N>;
    T v[N];

    static plain splat (T a)
    {
        plain r;
        std::fill (r.v, r.v + N, a);
        return r;
    }
    // The given values in the first lanes, zeros in the rest.
    template <typename... Values>
    static plain of (Values... values)
    {
        static_assert (sizeof...(values) <= N);
        return { { static_cast<T> (values)... } };
    }
    static plain load (const T* p)
    {
        plain r;
        std::copy (p, p + N, r.v);
        return r;
    }
    static plain loadAligned (const T* p) { return load (p); }
    void store (T* p) const { std::copy (v, v + N, p); }
    void storeAligned (T* p) const { store (p); }
    // A pair's two values from anywhere.
    static plain gather (const T* a, const T* b) { return of (*a, *b); }
};
template <std::size_t N>
using floats = plain<float, N>;
template <std::size_t N>
using ints = plain<std::int32_t, N>;

namespace detail
{
inline std::uint32_t bitsOf (float f)
{
    std::uint32_t bits;
    std::memcpy (&bits, &f, sizeof bits);
    return bits;
}
inline float floatOf (std::uint32_t bits)
{
    float f;
    std::memcpy (&f, &bits, sizeof f);
    return f;
}
inline float maskOf (bool set) { return floatOf (set ? 0xffffffffu : 0u); }
inline std::int32_t intMaskOf (bool set) { return set ? -1 : 0; }

// Lane k of the result is op (x.v[k]), or op (x.v[k], y.v[k]).
template <typename R, typename T, std::size_t N, typename Op>
R map (const plain<T, N>& x, Op op)
{
    R r;
    for (std::size_t k = 0; k < N; ++k)
        r.v[k] = op (x.v[k]);
    return r;
}
template <typename R, typename T, std::size_t N, typename Op>
R zip (const plain<T, N>& x, const plain<T, N>& y, Op op)
{
    R r;
    for (std::size_t k = 0; k < N; ++k)
        r.v[k] = op (x.v[k], y.v[k]);
    return r;
}
template <std::size_t N, typename Op>
floats<N> zipBits (const floats<N>& x, const floats<N>& y, Op op)
{
    return zip<floats<N>> (x, y, [&] (float a, float b) { return floatOf (op (bitsOf (a), bitsOf (b))); });
}
using u32 = std::uint32_t;
using i32 = std::int32_t;
} // namespace detail

// clang-format off
template <std::size_t N> floats<N> operator+ (const floats<N>& x, const floats<N>& y) { return detail::zip<floats<N>> (x, y, [] (float a, float b) { return a + b; }); }
template <std::size_t N> floats<N> operator- (const floats<N>& x, const floats<N>& y) { return detail::zip<floats<N>> (x, y, [] (float a, float b) { return a - b; }); }
template <std::size_t N> floats<N> operator* (const floats<N>& x, const floats<N>& y) { return detail::zip<floats<N>> (x, y, [] (float a, float b) { return a * b; }); }
template <std::size_t N> floats<N> operator/ (const floats<N>& x, const floats<N>& y) { return detail::zip<floats<N>> (x, y, [] (float a, float b) { return a / b; }); }
template <std::size_t N> floats<N> operator& (const floats<N>& x, const floats<N>& y) { return detail::zipBits (x, y, [] (detail::u32 a, detail::u32 b) { return a & b; }); }
template <std::size_t N> floats<N> operator| (const floats<N>& x, const floats<N>& y) { return detail::zipBits (x, y, [] (detail::u32 a, detail::u32 b) { return a | b; }); }
template <std::size_t N> floats<N> operator^ (const floats<N>& x, const floats<N>& y) { return detail::zipBits (x, y, [] (detail::u32 a, detail::u32 b) { return a ^ b; }); }
// ~mask & x
template <std::size_t N> floats<N> andNot (const floats<N>& mask, const floats<N>& x) { return detail::zipBits (mask, x, [] (detail::u32 a, detail::u32 b) { return ~a & b; }); }
template <std::size_t N> floats<N> lessThan (const floats<N>& x, const floats<N>& y) { return detail::zip<floats<N>> (x, y, [] (float a, float b) { return detail::maskOf (a < b); }); }
template <std::size_t N> floats<N> greaterThan (const floats<N>& x, const floats<N>& y) { return detail::zip<floats<N>> (x, y, [] (float a, float b) { return detail::maskOf (a > b); }); }
template <std::size_t N> floats<N> atLeast (const floats<N>& x, const floats<N>& y) { return detail::zip<floats<N>> (x, y, [] (float a, float b) { return detail::maskOf (a >= b); }); }
template <std::size_t N> floats<N> sqrt (const floats<N>& x) { return detail::map<floats<N>> (x, [] (float a) { return std::sqrt (a); }); }
// The standard library's tanh in every lane.
template <std::size_t N> floats<N> tanh (const floats<N>& x) { return detail::map<floats<N>> (x, [] (float a) { return std::tanh (a); }); }
// Per lane, float ((double (u) + 1) * range): a product formed in double and rounded once.
template <std::size_t N> floats<N> plusOneTimesInDouble (const floats<N>& u, double range) { return detail::map<floats<N>> (u, [=] (float a) { return static_cast<float> ((static_cast<double> (a) + 1.0) * range); }); }
// On the bits, as the registers do: a compiler may turn a choice between floats into a minimum or maximum,
// which with denormals-are-zero gives a zero for a subnormal.
template <std::size_t N> floats<N> select (const floats<N>& mask, const floats<N>& whenSet, const floats<N>& otherwise) { return (mask & whenSet) | andNot (mask, otherwise); }
template <std::size_t N> bool anySet (const floats<N>& mask) { return std::any_of (mask.v, mask.v + N, [] (float m) { return (detail::bitsOf (m) >> 31) != 0; }); }
template <std::size_t N> bool anyBitSet (const floats<N>& x) { return std::any_of (x.v, x.v + N, [] (float f) { return detail::bitsOf (f) != 0; }); }
template <std::size_t k, std::size_t N> float lane (const floats<N>& x) { return x.v[k]; }

template <std::size_t N> ints<N> operator+ (const ints<N>& x, const ints<N>& y) { return detail::zip<ints<N>> (x, y, [] (detail::i32 a, detail::i32 b) { return static_cast<detail::i32> (static_cast<detail::u32> (a) + static_cast<detail::u32> (b)); }); }
template <std::size_t N> ints<N> operator- (const ints<N>& x, const ints<N>& y) { return detail::zip<ints<N>> (x, y, [] (detail::i32 a, detail::i32 b) { return static_cast<detail::i32> (static_cast<detail::u32> (a) - static_cast<detail::u32> (b)); }); }
template <std::size_t N> ints<N> operator& (const ints<N>& x, const ints<N>& y) { return detail::zip<ints<N>> (x, y, [] (detail::i32 a, detail::i32 b) { return a & b; }); }
template <std::size_t N> ints<N> operator| (const ints<N>& x, const ints<N>& y) { return detail::zip<ints<N>> (x, y, [] (detail::i32 a, detail::i32 b) { return a | b; }); }
template <std::size_t N> ints<N> andNot (const ints<N>& mask, const ints<N>& x) { return detail::zip<ints<N>> (mask, x, [] (detail::i32 a, detail::i32 b) { return ~a & b; }); }
template <std::size_t N> ints<N> lessThan (const ints<N>& x, const ints<N>& y) { return detail::zip<ints<N>> (x, y, [] (detail::i32 a, detail::i32 b) { return detail::intMaskOf (a < b); }); }
template <std::size_t N> ints<N> greaterThan (const ints<N>& x, const ints<N>& y) { return detail::zip<ints<N>> (x, y, [] (detail::i32 a, detail::i32 b) { return detail::intMaskOf (a > b); }); }
template <std::size_t N> ints<N> equalTo (const ints<N>& x, const ints<N>& y) { return detail::zip<ints<N>> (x, y, [] (detail::i32 a, detail::i32 b) { return detail::intMaskOf (a == b); }); }
template <std::size_t N> ints<N> maxOf (const ints<N>& x, const ints<N>& y) { return detail::zip<ints<N>> (x, y, [] (detail::i32 a, detail::i32 b) { return std::max (a, b); }); }
template <int bits, std::size_t N> ints<N> shiftLeft (const ints<N>& x) { return detail::map<ints<N>> (x, [] (detail::i32 a) { return static_cast<detail::i32> (static_cast<detail::u32> (a) << bits); }); }
template <std::size_t N> ints<N> asInts (const floats<N>& x) { return detail::map<ints<N>> (x, [] (float a) { return static_cast<detail::i32> (detail::bitsOf (a)); }); }
template <std::size_t N> floats<N> asFloats (const ints<N>& x) { return detail::map<floats<N>> (x, [] (detail::i32 a) { return detail::floatOf (static_cast<detail::u32> (a)); }); }
// Towards zero, as the SSE conversion: out of range and NaN give INT32_MIN.
template <std::size_t N> ints<N> truncate (const floats<N>& x) { return detail::map<ints<N>> (x, [] (float a) { return std::fabs (a) < 2147483648.0f ? static_cast<detail::i32> (a) : INT32_MIN; }); }
template <std::size_t N> floats<N> toFloats (const ints<N>& x) { return detail::map<floats<N>> (x, [] (detail::i32 a) { return static_cast<float> (a); }); }
// clang-format on

// Within each group of four lanes (or the two of a pair), lane k takes the group's lane order[k].
template <int a, int b, int c, int d, std::size_t N>
floats<N> shuffle (const floats<N>& x)
{
    constexpr int order[4] = { a, b, c, d };
    floats<N> r;
    for (std::size_t k = 0; k < N; ++k)
        r.v[k] = x.v[k / 4 * 4 + static_cast<std::size_t> (order[k % 4])];
    return r;
}
// Lanes 0 and 1 of `low`, 2 and 3 of `high`.
inline floats<4> joinHalves (const floats<4>& low, const floats<4>& high)
{
    return floats<4>::of (low.v[0], low.v[1], high.v[2], high.v[3]);
}
inline void transpose (floats<4>& a, floats<4>& b, floats<4>& c, floats<4>& d)
{
    floats<4>* const rows[4] = { &a, &b, &c, &d };
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = i + 1; j < 4; ++j)
            std::swap (rows[i]->v[j], rows[j]->v[i]);
}
// freeverb3's anti-denormal step: normals and both zeros pass; subnormals, infinities and NaNs become +0.
inline float flushOnBits (float v)
{
    const std::uint32_t bits = detail::bitsOf (v), magnitude = bits & 0x7fffffffu;
    constexpr std::uint32_t smallestNormal = 0x00800000u, infinity = 0x7f800000u;
    const bool keep = magnitude - smallestNormal < infinity - smallestNormal || magnitude == 0u;
    return detail::floatOf (bits & (0u - static_cast<std::uint32_t> (keep)));
}
template <std::size_t N>
floats<N> flush (const floats<N>& x)
{
    return detail::map<floats<N>> (x, flushOnBits);
}

// ---- SSE2 -------------------------------------------------------------------------------------------

#if defined(__SSE2__)
// N = 4, or a pair (N = 2) in the low half of the register, whose high half holds zeros.
template <std::size_t N>
struct sse2ints;

template <std::size_t N>
struct sse2floats
{
    static_assert (N == 2 || N == 4);
    static constexpr std::size_t width = N;
    static constexpr bool portable = false;
    using integers = sse2ints<N>;
    __m128 v;

    static sse2floats splat (float a)
    {
        if constexpr (N == 4)
            return { _mm_set1_ps (a) };
        else
            return of (a, a);
    }
    static sse2floats of (float a, float b, float c, float d)
    {
        static_assert (N == 4);
        return { _mm_setr_ps (a, b, c, d) };
    }
    static sse2floats of (float a, float b) { return { _mm_setr_ps (a, b, 0.0f, 0.0f) }; }
    static sse2floats load (const float* p)
    {
        if constexpr (N == 4)
            return { _mm_loadu_ps (p) };
        else // two adjacent floats (__m64 may alias them)
            return { _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (p)) };
    }
    static sse2floats loadAligned (const float* p)
    {
        if constexpr (N == 4)
            return { _mm_load_ps (p) };
        else
            return load (p);
    }
    void store (float* p) const
    {
        if constexpr (N == 4)
            _mm_storeu_ps (p, v);
        else
            _mm_storel_pi (reinterpret_cast<__m64*> (p), v);
    }
    void storeAligned (float* p) const
    {
        if constexpr (N == 4)
            _mm_store_ps (p, v);
        else
            store (p);
    }
    // A pair's two floats from anywhere; each load clears the rest of its register, so no extra step does.
    static sse2floats gather (const float* a, const float* b)
    {
        static_assert (N == 2);
        return { _mm_unpacklo_ps (_mm_load_ss (a), _mm_load_ss (b)) };
    }
};

template <std::size_t N>
struct sse2ints
{
    static constexpr std::size_t width = N;
    __m128i v;

    static sse2ints splat (std::int32_t a) { return { _mm_set1_epi32 (a) }; }
    static sse2ints load (const std::int32_t* p)
    {
        static_assert (N == 4);
        return { _mm_loadu_si128 (reinterpret_cast<const __m128i*> (p)) };
    }
    void store (std::int32_t* p) const
    {
        static_assert (N == 4);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (p), v);
    }
};

using f32x4 = sse2floats<4>;
using i32x4 = sse2ints<4>;
using f32x2 = sse2floats<2>;

// clang-format off
template <std::size_t N> sse2floats<N> operator+ (const sse2floats<N>& x, const sse2floats<N>& y) { return { _mm_add_ps (x.v, y.v) }; }
template <std::size_t N> sse2floats<N> operator- (const sse2floats<N>& x, const sse2floats<N>& y) { return { _mm_sub_ps (x.v, y.v) }; }
template <std::size_t N> sse2floats<N> operator* (const sse2floats<N>& x, const sse2floats<N>& y) { return { _mm_mul_ps (x.v, y.v) }; }
template <std::size_t N> sse2floats<N> operator/ (const sse2floats<N>& x, const sse2floats<N>& y) { return { _mm_div_ps (x.v, y.v) }; }
template <std::size_t N> sse2floats<N> operator& (const sse2floats<N>& x, const sse2floats<N>& y) { return { _mm_and_ps (x.v, y.v) }; }
template <std::size_t N> sse2floats<N> operator| (const sse2floats<N>& x, const sse2floats<N>& y) { return { _mm_or_ps (x.v, y.v) }; }
template <std::size_t N> sse2floats<N> operator^ (const sse2floats<N>& x, const sse2floats<N>& y) { return { _mm_xor_ps (x.v, y.v) }; }
template <std::size_t N> sse2floats<N> andNot (const sse2floats<N>& mask, const sse2floats<N>& x) { return { _mm_andnot_ps (mask.v, x.v) }; }
template <std::size_t N> sse2floats<N> lessThan (const sse2floats<N>& x, const sse2floats<N>& y) { return { _mm_cmplt_ps (x.v, y.v) }; }
template <std::size_t N> sse2floats<N> greaterThan (const sse2floats<N>& x, const sse2floats<N>& y) { return { _mm_cmpgt_ps (x.v, y.v) }; }
template <std::size_t N> sse2floats<N> atLeast (const sse2floats<N>& x, const sse2floats<N>& y) { return { _mm_cmpge_ps (x.v, y.v) }; }
template <std::size_t N> sse2floats<N> sqrt (const sse2floats<N>& x) { return { _mm_sqrt_ps (x.v) }; }
template <std::size_t N> bool anySet (const sse2floats<N>& mask) { return _mm_movemask_ps (mask.v) != 0; }
template <std::size_t N> bool anyBitSet (const sse2floats<N>& x) { return _mm_movemask_epi8 (_mm_cmpeq_epi32 (_mm_castps_si128 (x.v), _mm_setzero_si128())) != 0xffff; }

template <std::size_t N> sse2ints<N> operator+ (const sse2ints<N>& x, const sse2ints<N>& y) { return { _mm_add_epi32 (x.v, y.v) }; }
template <std::size_t N> sse2ints<N> operator- (const sse2ints<N>& x, const sse2ints<N>& y) { return { _mm_sub_epi32 (x.v, y.v) }; }
template <std::size_t N> sse2ints<N> operator& (const sse2ints<N>& x, const sse2ints<N>& y) { return { _mm_and_si128 (x.v, y.v) }; }
template <std::size_t N> sse2ints<N> operator| (const sse2ints<N>& x, const sse2ints<N>& y) { return { _mm_or_si128 (x.v, y.v) }; }
template <std::size_t N> sse2ints<N> andNot (const sse2ints<N>& mask, const sse2ints<N>& x) { return { _mm_andnot_si128 (mask.v, x.v) }; }
template <std::size_t N> sse2ints<N> lessThan (const sse2ints<N>& x, const sse2ints<N>& y) { return { _mm_cmplt_epi32 (x.v, y.v) }; }
template <std::size_t N> sse2ints<N> greaterThan (const sse2ints<N>& x, const sse2ints<N>& y) { return { _mm_cmpgt_epi32 (x.v, y.v) }; }
template <std::size_t N> sse2ints<N> equalTo (const sse2ints<N>& x, const sse2ints<N>& y) { return { _mm_cmpeq_epi32 (x.v, y.v) }; }
template <int bits, std::size_t N> sse2ints<N> shiftLeft (const sse2ints<N>& x) { return { _mm_slli_epi32 (x.v, bits) }; }
template <std::size_t N> sse2ints<N> asInts (const sse2floats<N>& x) { return { _mm_castps_si128 (x.v) }; }
template <std::size_t N> sse2floats<N> asFloats (const sse2ints<N>& x) { return { _mm_castsi128_ps (x.v) }; }
template <std::size_t N> sse2ints<N> truncate (const sse2floats<N>& x) { return { _mm_cvttps_epi32 (x.v) }; }
template <std::size_t N> sse2floats<N> toFloats (const sse2ints<N>& x) { return { _mm_cvtepi32_ps (x.v) }; }
// clang-format on

// SSE2 has no 32-bit integer maximum; a signed compare and a select make it.
template <std::size_t N>
sse2ints<N> maxOf (const sse2ints<N>& x, const sse2ints<N>& y)
{
    const __m128i greater = _mm_cmpgt_epi32 (x.v, y.v);
    return { _mm_or_si128 (_mm_and_si128 (greater, x.v), _mm_andnot_si128 (greater, y.v)) };
}
template <std::size_t N>
sse2floats<N> select (const sse2floats<N>& mask, const sse2floats<N>& whenSet, const sse2floats<N>& otherwise)
{
    return { _mm_or_ps (_mm_and_ps (mask.v, whenSet.v), _mm_andnot_ps (mask.v, otherwise.v)) };
}
template <std::size_t k, std::size_t N>
float lane (const sse2floats<N>& x)
{
    if constexpr (k == 0)
        return _mm_cvtss_f32 (x.v);
    else
        return _mm_cvtss_f32 (_mm_shuffle_ps (x.v, x.v, _MM_SHUFFLE (k, k, k, k)));
}
template <int a, int b, int c, int d, std::size_t N>
sse2floats<N> shuffle (const sse2floats<N>& x)
{
    return { _mm_shuffle_ps (x.v, x.v, _MM_SHUFFLE (d, c, b, a)) };
}
inline f32x4 joinHalves (const f32x4& low, const f32x4& high)
{
    return { _mm_shuffle_ps (low.v, high.v, _MM_SHUFFLE (3, 2, 1, 0)) };
}
inline void transpose (f32x4& a, f32x4& b, f32x4& c, f32x4& d) { _MM_TRANSPOSE4_PS (a.v, b.v, c.v, d.v); }
// Keeps the compiler from moving the values' computations across this point.
inline void fence (f32x4& a, f32x4& b, f32x4& c) { asm volatile("" : "+x"(a.v), "+x"(b.v), "+x"(c.v)); }
// The anti-denormal step on the bits. Magnitudes are non-negative as signed integers, so signed compares
// order them.
template <std::size_t N>
sse2floats<N> flush (const sse2floats<N>& x)
{
    const __m128i bits = _mm_castps_si128 (x.v);
    const __m128i magnitude = _mm_and_si128 (bits, _mm_set1_epi32 (0x7fffffff));
    const __m128i normal = _mm_and_si128 (_mm_cmpgt_epi32 (magnitude, _mm_set1_epi32 (0x007fffff)),
                                          _mm_cmplt_epi32 (magnitude, _mm_set1_epi32 (0x7f800000)));
    const __m128i zero = _mm_cmpeq_epi32 (magnitude, _mm_setzero_si128());
    return { _mm_castsi128_ps (_mm_and_si128 (bits, _mm_or_si128 (normal, zero))) };
}
inline f32x4 plusOneTimesInDouble (const f32x4& u, double range)
{
    const __m128d one = _mm_set1_pd (1.0), scale = _mm_set1_pd (range);
    const __m128d low = _mm_mul_pd (_mm_add_pd (_mm_cvtps_pd (u.v), one), scale);
    const __m128d high = _mm_mul_pd (_mm_add_pd (_mm_cvtps_pd (_mm_movehl_ps (u.v, u.v)), one), scale);
    return { _mm_movelh_ps (_mm_cvtpd_ps (low), _mm_cvtpd_ps (high)) };
}
#endif

// ---- two registers as one ---------------------------------------------------------------------------

template <typename R>
struct twice
{
    static constexpr std::size_t width = 2 * R::width;
    static constexpr bool portable = R::portable;
    R lo, hi;

    static twice load (const float* p) { return { R::load (p), R::load (p + R::width) }; }
    static twice loadAligned (const float* p)
    {
        return { R::loadAligned (p), R::loadAligned (p + R::width) };
    }
    void store (float* p) const
    {
        lo.store (p);
        hi.store (p + R::width);
    }
    void storeAligned (float* p) const
    {
        lo.storeAligned (p);
        hi.storeAligned (p + R::width);
    }
    static twice of (float a, float b, float c, float d, float e, float f, float g, float h)
    {
        static_assert (R::width == 4);
        return { R::of (a, b, c, d), R::of (e, f, g, h) };
    }
};

// clang-format off
template <typename R> twice<R> operator+ (const twice<R>& x, const twice<R>& y) { return { x.lo + y.lo, x.hi + y.hi }; }
template <typename R> twice<R> operator- (const twice<R>& x, const twice<R>& y) { return { x.lo - y.lo, x.hi - y.hi }; }
template <typename R> twice<R> operator* (const twice<R>& x, const twice<R>& y) { return { x.lo * y.lo, x.hi * y.hi }; }
template <typename R> twice<R> flush (const twice<R>& x) { return { flush (x.lo), flush (x.hi) }; }
// clang-format on

} // namespace simd
