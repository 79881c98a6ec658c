// The plug-in's vector layer: lanes of floats or 32-bit integers, and one set of operations on them, written
// once over the compiler's vector types (GCC's and clang's vector_size). The compiler turns each operation
// into the instructions of the code it sits in: SSE2 registers in plain x86-64 code, AVX2 registers inside
// the AVX2 path's entry point (Paths.h), or scalar or other vector code elsewhere.
//   f32x2, f32x4, f32x8   two (a left and right pair), four or eight floats
//   i32x4, i32x8          four or eight 32-bit integers
//   twice<R>              two registers worked on as one value of twice the lanes: eight lanes in plain
//                         x86-64 code, where a vector wider than the registers would live in memory
// Each lane does exactly the IEEE operation its scalar expression does (no fused multiply-add, no
// reordering), so every width and every instruction set gives the same bits. A mask is a value whose lanes
// are all ones or all zeros, as the compares make them. Values go by reference: plain x86-64 code passes
// 32-byte vectors differently from AVX2 code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace simd
{

template <typename T, std::size_t N>
struct lanes;
namespace detail
{
template <std::size_t first, typename T, std::size_t N, std::size_t... k>
lanes<T, sizeof...(k)> pick (const lanes<T, N>& x, const lanes<T, N>& y, std::index_sequence<k...>);
}

template <typename T, std::size_t N>
struct lanes
{
    static_assert ((N & (N - 1)) == 0);
    static constexpr std::size_t width = N;
    typedef T native __attribute__ ((vector_size (N * sizeof (T))));
    // The same, as views of memory (of other types' too, as the intrinsics' loads and stores are).
    typedef T aligned __attribute__ ((vector_size (N * sizeof (T)), may_alias));
    typedef T unaligned __attribute__ ((vector_size (N * sizeof (T)), may_alias, aligned (sizeof (T))));
    using scalar = T;
    using integers = lanes<std::int32_t, N>;
    native v;

    static lanes splat (T a) { return splat (a, std::make_index_sequence<N>()); }
    // The given values in the first lanes, zeros in the rest.
    template <typename... Values>
    static lanes of (Values... values)
    {
        static_assert (sizeof...(values) <= N);
        return { native { static_cast<T> (values)... } };
    }
    static lanes load (const T* p) { return { *reinterpret_cast<const unaligned*> (p) }; }
    static lanes loadAligned (const T* p) { return { *reinterpret_cast<const aligned*> (p) }; }
    // Two registers as the low and high halves of one of twice the lanes.
    static lanes fromHalves (const lanes<T, N / 2>& low, const lanes<T, N / 2>& high)
    {
        return detail::pick<0> (low, high, std::make_index_sequence<N>());
    }
    void store (T* p) const { *reinterpret_cast<unaligned*> (p) = v; }
    void storeAligned (T* p) const { *reinterpret_cast<aligned*> (p) = v; }

private:
    template <std::size_t... k>
    static lanes splat (T a, std::index_sequence<k...>)
    {
        return { native { (static_cast<void> (k), a)... } };
    }
};

using f32x2 = lanes<float, 2>;
using f32x4 = lanes<float, 4>;
using f32x8 = lanes<float, 8>;
using i32x4 = lanes<std::int32_t, 4>;
using i32x8 = lanes<std::int32_t, 8>;

namespace detail
{
template <std::size_t N>
using signedBits = typename lanes<std::int32_t, N>::native;
template <std::size_t N>
using unsignedBits = typename lanes<std::uint32_t, N>::native;

// The lanes' bits, and lanes of T from bits (vector casts keep the bits). Vectors travel inside the lane
// types: a function returning a bare 32-byte vector would return it differently in AVX2 code.
template <typename T, std::size_t N>
lanes<std::uint32_t, N> bits (const lanes<T, N>& x)
{
    return { (unsignedBits<N>) x.v };
}
template <typename T, std::size_t N, typename Bits>
lanes<T, N> fromBits (const Bits& b)
{
    return { (typename lanes<T, N>::native) b };
}
} // namespace detail

// clang-format off
template <std::size_t N> lanes<float, N> operator+ (const lanes<float, N>& x, const lanes<float, N>& y) { return { x.v + y.v }; }
template <std::size_t N> lanes<float, N> operator- (const lanes<float, N>& x, const lanes<float, N>& y) { return { x.v - y.v }; }
template <std::size_t N> lanes<float, N> operator* (const lanes<float, N>& x, const lanes<float, N>& y) { return { x.v * y.v }; }
template <std::size_t N> lanes<float, N> operator/ (const lanes<float, N>& x, const lanes<float, N>& y) { return { x.v / y.v }; }
// Integer lanes wrap around, as the registers do.
template <std::size_t N> lanes<std::int32_t, N> operator+ (const lanes<std::int32_t, N>& x, const lanes<std::int32_t, N>& y) { return detail::fromBits<std::int32_t, N> (detail::bits (x).v + detail::bits (y).v); }
template <std::size_t N> lanes<std::int32_t, N> operator- (const lanes<std::int32_t, N>& x, const lanes<std::int32_t, N>& y) { return detail::fromBits<std::int32_t, N> (detail::bits (x).v - detail::bits (y).v); }
template <int count, std::size_t N> lanes<std::int32_t, N> shiftLeft (const lanes<std::int32_t, N>& x) { return detail::fromBits<std::int32_t, N> (detail::bits (x).v << count); }

template <typename T, std::size_t N> lanes<T, N> operator& (const lanes<T, N>& x, const lanes<T, N>& y) { return detail::fromBits<T, N> (detail::bits (x).v & detail::bits (y).v); }
template <typename T, std::size_t N> lanes<T, N> operator| (const lanes<T, N>& x, const lanes<T, N>& y) { return detail::fromBits<T, N> (detail::bits (x).v | detail::bits (y).v); }
template <typename T, std::size_t N> lanes<T, N> operator^ (const lanes<T, N>& x, const lanes<T, N>& y) { return detail::fromBits<T, N> (detail::bits (x).v ^ detail::bits (y).v); }
// ~mask & x
template <typename T, std::size_t N> lanes<T, N> andNot (const lanes<T, N>& mask, const lanes<T, N>& x) { return detail::fromBits<T, N> (~detail::bits (mask).v & detail::bits (x).v); }
// By the mask's sign bit, as the AVX blend does: each lane gets whenSet's or otherwise's bits.
template <typename T, std::size_t N> lanes<T, N> select (const lanes<T, N>& mask, const lanes<T, N>& whenSet, const lanes<T, N>& otherwise) { return { (detail::signedBits<N>) mask.v < 0 ? whenSet.v : otherwise.v }; }
template <typename T, std::size_t N> lanes<T, N> lessThan (const lanes<T, N>& x, const lanes<T, N>& y) { return detail::fromBits<T, N> (x.v < y.v); }
template <typename T, std::size_t N> lanes<T, N> greaterThan (const lanes<T, N>& x, const lanes<T, N>& y) { return detail::fromBits<T, N> (x.v > y.v); }
template <typename T, std::size_t N> lanes<T, N> atLeast (const lanes<T, N>& x, const lanes<T, N>& y) { return detail::fromBits<T, N> (x.v >= y.v); }
template <typename T, std::size_t N> lanes<T, N> equalTo (const lanes<T, N>& x, const lanes<T, N>& y) { return detail::fromBits<T, N> (x.v == y.v); }
template <std::size_t N> lanes<std::int32_t, N> maxOf (const lanes<std::int32_t, N>& x, const lanes<std::int32_t, N>& y) { return { x.v > y.v ? x.v : y.v }; }

template <std::size_t N> lanes<std::int32_t, N> asInts (const lanes<float, N>& x) { return detail::fromBits<std::int32_t, N> (x.v); }
template <std::size_t N> lanes<float, N> asFloats (const lanes<std::int32_t, N>& x) { return detail::fromBits<float, N> (x.v); }
// Towards zero. On x86, out of range and NaN give INT32_MIN, as the instruction does.
template <std::size_t N> lanes<std::int32_t, N> truncate (const lanes<float, N>& x) { return { __builtin_convertvector (x.v, detail::signedBits<N>) }; }
template <std::size_t N> lanes<float, N> toFloats (const lanes<std::int32_t, N>& x) { return { __builtin_convertvector (x.v, typename lanes<float, N>::native) }; }
template <std::size_t k, typename T, std::size_t N> T lane (const lanes<T, N>& x) { return x.v[k]; }
// clang-format on

namespace detail
{
template <bool plusOne, std::size_t N>
lanes<float, N> throughDoubles (const lanes<float, N>& x, double factor)
{
    typedef double doubles __attribute__ ((vector_size (N * sizeof (double))));
    doubles d = __builtin_convertvector(x.v, doubles);
    if constexpr (plusOne)
        d = d + 1.0;
    return { __builtin_convertvector(d * factor, typename lanes<float, N>::native) };
}
} // namespace detail

// Per lane, float (double (x) * factor) or float ((double (x) + 1) * factor): formed in double and rounded
// once. A register's halves go through doubles as wide as it, which the code that holds it has.
template <bool plusOne, std::size_t N>
lanes<float, N> inDouble (const lanes<float, N>& x, double factor)
{
    if constexpr (N == 2)
        return detail::throughDoubles<plusOne> (x, factor);
    else
        return lanes<float, N>::fromHalves (detail::throughDoubles<plusOne> (lowHalf (x), factor),
                                            detail::throughDoubles<plusOne> (highHalf (x), factor));
}
template <std::size_t N>
lanes<float, N> timesInDouble (const lanes<float, N>& x, double factor)
{
    return inDouble<false> (x, factor);
}
template <std::size_t N>
lanes<float, N> plusOneTimesInDouble (const lanes<float, N>& x, double factor)
{
    return inDouble<true> (x, factor);
}

namespace detail
{
template <int a, int b, int c, int d, typename T, std::size_t N, std::size_t... k>
lanes<T, N> shuffle (const lanes<T, N>& x, std::index_sequence<k...>)
{
    constexpr int order[4] = { a, b, c, d };
    return { __builtin_shufflevector (x.v, x.v, static_cast<int> (k / 4 * 4) + order[k % 4]...) };
}
// Lanes first + k of x and y side by side (y's lanes numbered after x's).
template <std::size_t first, typename T, std::size_t N, std::size_t... k>
lanes<T, sizeof...(k)> pick (const lanes<T, N>& x, const lanes<T, N>& y, std::index_sequence<k...>)
{
    return { __builtin_shufflevector (x.v, y.v, (first + k)...) };
}
// The two rounds of a 4 x 4 transpose within each group of four lanes: lane j of a group takes, from the
// group's lanes of x and y (y's numbered after x's), the lanes that unpacking the low or high pairs
// (round 0) or joining the low or high halves (round 1) gives.
template <int round, bool high, std::size_t N>
constexpr int transposed (std::size_t k)
{
    const auto group = static_cast<int> (k / 4 * 4), j = static_cast<int> (k % 4), n = static_cast<int> (N);
    return group + (high ? 2 : 0) + (round == 0 ? j / 2 + j % 2 * n : j % 2 + j / 2 * n);
}
template <int round, bool high, typename T, std::size_t N, std::size_t... k>
lanes<T, N> transposeRound (const lanes<T, N>& x, const lanes<T, N>& y, std::index_sequence<k...>)
{
    return { __builtin_shufflevector (x.v, y.v, transposed<round, high, N> (k)...) };
}
} // namespace detail

// Within each group of four lanes (or the two of a pair), lane k takes the group's lane order[k].
template <int a, int b, int c, int d, typename T, std::size_t N>
lanes<T, N> shuffle (const lanes<T, N>& x)
{
    return detail::shuffle<a, b, c, d> (x, std::make_index_sequence<N>());
}
// The low and high halves of a register.
template <typename T, std::size_t N>
lanes<T, N / 2> lowHalf (const lanes<T, N>& x)
{
    return detail::pick<0> (x, x, std::make_index_sequence<N / 2>());
}
template <typename T, std::size_t N>
lanes<T, N / 2> highHalf (const lanes<T, N>& x)
{
    return detail::pick<N / 2> (x, x, std::make_index_sequence<N / 2>());
}

// Lanes 0 and 1 of `low`, 2 and 3 of `high`.
inline f32x4 joinHalves (const f32x4& low, const f32x4& high)
{
    return { __builtin_shufflevector (low.v, high.v, 0, 1, 6, 7) };
}
// Within each group of four lanes, rows a, b, c, d become the columns.
template <typename T, std::size_t N>
void transpose (lanes<T, N>& a, lanes<T, N>& b, lanes<T, N>& c, lanes<T, N>& d)
{
    constexpr auto k = std::make_index_sequence<N>();
    const lanes<T, N> t0 = detail::transposeRound<0, false> (a, b, k),
                      t1 = detail::transposeRound<0, true> (a, b, k);
    const lanes<T, N> t2 = detail::transposeRound<0, false> (c, d, k),
                      t3 = detail::transposeRound<0, true> (c, d, k);
    a = detail::transposeRound<1, false> (t0, t2, k);
    b = detail::transposeRound<1, true> (t0, t2, k);
    c = detail::transposeRound<1, false> (t1, t3, k);
    d = detail::transposeRound<1, true> (t1, t3, k);
}

// Whether any lane has its sign bit set (as a mask's set lanes do), or with `anyBit` any bit at all. Eight
// lanes fold into four, which SSE2 tests in one instruction.
template <bool anyBit, typename T, std::size_t N>
bool anyLane (const lanes<T, N>& x)
{
    if constexpr (N > 4)
        return anyLane<anyBit> (lowHalf (x) | highHalf (x));
#if defined(__SSE2__)
    else if constexpr (N == 4 && anyBit)
        return _mm_movemask_epi8 (_mm_cmpeq_epi32 ((__m128i) x.v, _mm_setzero_si128())) != 0xffff;
    else if constexpr (N == 4)
        return _mm_movemask_ps ((__m128) x.v) != 0;
#endif
    else
        for (std::size_t k = 0; k < N; ++k)
            if ((anyBit ? detail::bits (x).v[k] : detail::bits (x).v[k] >> 31) != 0)
                return true;
    return false;
}
template <typename T, std::size_t N>
bool anySet (const lanes<T, N>& mask)
{
    return anyLane<false> (mask);
}
template <typename T, std::size_t N>
bool anyBitSet (const lanes<T, N>& x)
{
    return anyLane<true> (x);
}

template <std::size_t N>
lanes<float, N> sqrt (const lanes<float, N>& x)
{
#if defined(__SSE2__)
    if constexpr (N == 4)
        return { (f32x4::native) _mm_sqrt_ps ((__m128) x.v) };
#endif
    lanes<float, N> r = x;
    for (std::size_t k = 0; k < N; ++k)
        r.v[k] = __builtin_sqrtf (x.v[k]);
    return r;
}

// freeverb3's anti-denormal step on the bits: normals and both zeros pass; subnormals, infinities and NaNs
// become +0. Magnitudes are non-negative as signed integers, so signed compares order them.
template <std::size_t N>
lanes<float, N> flush (const lanes<float, N>& x)
{
    const detail::signedBits<N> bits = (detail::signedBits<N>) x.v, magnitude = bits & 0x7fffffff;
    const detail::signedBits<N> keep =
        ((magnitude > 0x007fffff) & (magnitude < 0x7f800000)) | (magnitude == 0);
    return detail::fromBits<float, N> (bits & keep);
}
inline float flush (float v) { return lane<0> (flush (f32x4::of (v))); }

// ---- two registers as one ---------------------------------------------------------------------------

template <typename R>
struct twice
{
    static constexpr std::size_t width = 2 * R::width;
    using scalar = typename R::scalar;
    using integers = twice<typename R::integers>;
    R lo, hi;

    static twice splat (scalar a) { return { R::splat (a), R::splat (a) }; }
    static twice of (scalar a, scalar b, scalar c, scalar d, scalar e, scalar f, scalar g, scalar h)
    {
        return { R::of (a, b, c, d), R::of (e, f, g, h) };
    }
    static twice load (const scalar* p) { return { R::load (p), R::load (p + R::width) }; }
    static twice loadAligned (const scalar* p)
    {
        return { R::loadAligned (p), R::loadAligned (p + R::width) };
    }
    static twice fromHalves (const R& low, const R& high) { return { low, high }; }
    void store (scalar* p) const
    {
        lo.store (p);
        hi.store (p + R::width);
    }
    void storeAligned (scalar* p) const
    {
        lo.storeAligned (p);
        hi.storeAligned (p + R::width);
    }
};

// clang-format off
template <typename R> twice<R> operator+ (const twice<R>& x, const twice<R>& y) { return { x.lo + y.lo, x.hi + y.hi }; }
template <typename R> twice<R> operator- (const twice<R>& x, const twice<R>& y) { return { x.lo - y.lo, x.hi - y.hi }; }
template <typename R> twice<R> operator* (const twice<R>& x, const twice<R>& y) { return { x.lo * y.lo, x.hi * y.hi }; }
template <typename R> twice<R> operator& (const twice<R>& x, const twice<R>& y) { return { x.lo & y.lo, x.hi & y.hi }; }
template <typename R> twice<R> operator^ (const twice<R>& x, const twice<R>& y) { return { x.lo ^ y.lo, x.hi ^ y.hi }; }
template <typename R> twice<R> greaterThan (const twice<R>& x, const twice<R>& y) { return { greaterThan (x.lo, y.lo), greaterThan (x.hi, y.hi) }; }
template <typename R> twice<R> flush (const twice<R>& x) { return { flush (x.lo), flush (x.hi) }; }
template <typename R> twice<R> select (const twice<R>& mask, const twice<R>& whenSet, const twice<R>& otherwise) { return { select (mask.lo, whenSet.lo, otherwise.lo), select (mask.hi, whenSet.hi, otherwise.hi) }; }
template <int a, int b, int c, int d, typename R> twice<R> shuffle (const twice<R>& x) { return { shuffle<a, b, c, d> (x.lo), shuffle<a, b, c, d> (x.hi) }; }
template <typename R> void transpose (twice<R>& a, twice<R>& b, twice<R>& c, twice<R>& d) { transpose (a.lo, b.lo, c.lo, d.lo); transpose (a.hi, b.hi, c.hi, d.hi); }
template <typename R> R lowHalf (const twice<R>& x) { return x.lo; }
template <typename R> R highHalf (const twice<R>& x) { return x.hi; }
// clang-format on

// ---- lanes for objects --------------------------------------------------------------------------

namespace detail
{
template <typename>
constexpr bool isTwice = false;
template <typename R>
constexpr bool isTwice<twice<R>> = true;

template <typename Lanes, typename Value, std::size_t... k>
Lanes gathered (Value& value, std::index_sequence<k...>)
{
    using T = typename Lanes::scalar;
    return { typename Lanes::native { static_cast<T> (value (k))... } };
}
} // namespace detail

// Lanes whose lane k is value (k), and lanes as an array: for taking the state of the objects whose work
// the lanes do, and handing it back. One register is built in registers: separate stores read back as one
// wide load wait for the stores (measured: a per cent of the reverb at 16-sample blocks). Two registers go
// through memory: built lane by lane, they made the SSE2 path's tail slower.
template <typename Lanes, typename Value>
Lanes gathered (Value value)
{
    if constexpr (detail::isTwice<Lanes>)
    {
        alignas (32) typename Lanes::scalar lanes[Lanes::width];
        for (std::size_t k = 0; k < Lanes::width; ++k)
            lanes[k] = static_cast<typename Lanes::scalar> (value (k));
        return Lanes::loadAligned (lanes);
    }
    else
        return detail::gathered<Lanes> (value, std::make_index_sequence<Lanes::width>());
}
template <typename Lanes>
std::array<typename Lanes::scalar, Lanes::width> scattered (const Lanes& x)
{
    std::array<typename Lanes::scalar, Lanes::width> lanes;
    x.store (lanes.data());
    return lanes;
}

} // namespace simd
