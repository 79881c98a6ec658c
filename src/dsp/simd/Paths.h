// The ways the lanes can run, and the one place that picks one. A path is a type that names the registers
// its code works with; code written once as a template over the path runs on each:
//   four    four floats (the modulation sources, the warmth stage's filter lanes)
//   eight   eight floats (the tail's loop channels)
//   pair    left and right side by side (in SSE2, the low half of a register whose high half holds zeros)
//   widest  the widest float register, for loops over plain arrays
// Every path gives the same bits; tests force each one and compare.
#pragma once

#include "simd/RegistersAvx2.h"

namespace simd
{

enum class lanepath
{
    portable,
    sse2,
    avx2,
};

struct portablePath
{
    static constexpr lanepath id = lanepath::portable;
    using four = floats<4>;
    using eight = twice<floats<4>>;
    using pair = floats<2>;
    using widest = floats<4>;
};

#if defined(__SSE2__)
struct sse2Path
{
    static constexpr lanepath id = lanepath::sse2;
    using four = f32x4;
    using eight = twice<f32x4>;
    using pair = f32x2;
    using widest = f32x4;
};
#endif

#if defined(SIMD_HAS_AVX2)
// Only eight-lane work runs wider: the pairs and the four-lane work stay in SSE2 registers (the
// instructions are the AVX encodings of the same operations).
struct avx2Path : sse2Path
{
    static constexpr lanepath id = lanepath::avx2;
    using eight = f32x8;
    using widest = f32x8;
};
#endif

// The fastest way this build and processor offer (asked once), and whether a path can run here.
inline lanepath fastestLanePath()
{
    static const lanepath fastest = []
    {
#if defined(SIMD_HAS_AVX2)
        if (processorHasAvx2())
            return lanepath::avx2;
#endif
#if defined(__SSE2__)
        return lanepath::sse2;
#else
        return lanepath::portable;
#endif
    }();
    return fastest;
}

inline bool lanePathAvailable (lanepath path)
{
    switch (path)
    {
        case lanepath::portable:
            return true;
        case lanepath::sse2:
#if defined(__SSE2__)
            return true;
#else
            return false;
#endif
        case lanepath::avx2:
            // Where the processor has it, it is the fastest.
            return fastestLanePath() == lanepath::avx2;
    }
    return false;
}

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
