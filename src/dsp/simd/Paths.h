// The ways the lanes can run, and the one place that picks one. A path is a type that names the registers
// its code works with; code written once as a template over the path runs on each:
//   four    four floats (the modulation sources, the warmth stage's filter lanes)
//   eight   eight floats (the tail's loop channels)
//   pair    left and right side by side
//   widest  the widest float register, for loops over plain arrays
// The paths share their types; they differ in the instructions the code becomes and in the shortcuts taken:
//   portable  whatever the target offers, every anti-denormal step taken (the reference the others are
//             tested against)
//   sse2      x86-64: on a thread that flushes denormal results, recursions first run without their
//             anti-denormal steps, and a run is kept where a check of its results shows the same bits
//   avx2      as sse2, in AVX2 registers, with gathers, where the processor has AVX2
// Every path gives the same bits; tests force each one and compare.
//
// The binary itself targets plain x86-64: only functions marked SIMD_AVX2 use AVX2 instructions, and only
// the AVX2 path calls them, after the processor said it has them. A default-target function cannot inline
// a SIMD_AVX2 one, so the path's entry point is marked SIMD_AVX2_ENTRY: it inlines everything it calls, and
// the generic templates it runs become AVX2 code inside it only. Their own out-of-line copies stay plain
// x86-64, so no other path can pick up an AVX2 copy.
#pragma once

#include "simd/Registers.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define SIMD_HAS_AVX2 1
#include <immintrin.h>
#define SIMD_AVX2 __attribute__ ((target ("avx2")))
#define SIMD_AVX2_ENTRY __attribute__ ((target ("avx2"), flatten))
#endif

namespace simd
{

// Slower to faster.
enum class lanepath
{
    portable,
    sse2,
    avx2,
};

struct portablePath
{
    static constexpr lanepath id = lanepath::portable;
    using four = f32x4;
    using eight = twice<f32x4>;
    using pair = f32x2;
    using widest = f32x4;
};

#if defined(__SSE2__)
struct sse2Path : portablePath
{
    static constexpr lanepath id = lanepath::sse2;
};
#endif

#if defined(SIMD_HAS_AVX2)
inline bool processorHasAvx2()
{
    __builtin_cpu_init(); // may run before the constructors that would initialise it
    return __builtin_cpu_supports ("avx2");
}

// Eight lanes in one register.
struct avx2Path : sse2Path
{
    static constexpr lanepath id = lanepath::avx2;
    using eight = f32x8;
    using widest = f32x8;
};
#endif

// The fastest way this build and processor offer (asked once); every slower one can run too.
inline lanepath fastestLanePath()
{
#if defined(SIMD_HAS_AVX2)
    static const lanepath fastest = processorHasAvx2() ? lanepath::avx2 : lanepath::sse2;
    return fastest;
#elif defined(__SSE2__)
    return lanepath::sse2;
#else
    return lanepath::portable;
#endif
}
inline bool lanePathAvailable (lanepath path) { return path <= fastestLanePath(); }

namespace detail
{
#if defined(SIMD_HAS_AVX2)
template <typename F>
SIMD_AVX2_ENTRY void onAvx2 (F& f)
{
    f (avx2Path {});
}
#endif
} // namespace detail

// Calls f with the path type of `path` (a path this machine cannot run falls back to the next slower one).
template <typename F>
void withPath (lanepath path, F&& f)
{
#if defined(SIMD_HAS_AVX2)
    if (path == lanepath::avx2 && lanePathAvailable (path))
        return detail::onAvx2 (f);
#endif
#if defined(__SSE2__)
    if (path != lanepath::portable)
        return f (sse2Path {});
#endif
    f (portablePath {});
}

} // namespace simd
