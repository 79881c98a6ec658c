// Small numeric helpers shared by the fv3 reverb engines: freeverb3's anti-denormal step, its delay-size
// rounding and its ratio-to-decibel conversion. Each one reproduces freeverb3's float/double use exactly,
// because the reverb network amplifies last-bit differences.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "simd/Paths.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fv3
{

using simd::fastestLanePath;
using simd::lanepath;
using simd::lanePathAvailable;

// freeverb3's anti-denormal step, some 75 times per sample and often inside a filter's recursion:
// subnormals, infinities and NaNs all become +0; normal numbers and both zeros pass unchanged. On the bits,
// without a branch, and without moving the value out of the float registers and back.
inline float flush (float v) { return simd::flush (v); }

#if defined(__SSE2__)
// The denormal modes' bits in the SSE control and status register (MXCSR).
namespace mxcsr
{
constexpr unsigned int denormalsAreZero = 0x0040, flushToZero = 0x8000;
} // namespace mxcsr
#endif

// Whether this thread's arithmetic flushes denormal results to zero (the plug-in's audio thread does).
// There every result is a normal number, a zero or not finite, so freeverb3's anti-denormal step changes
// only values that are not finite: a recursion may then run without it, and a run that met no value that
// was not finite gives the bits of a run with it.
inline bool denormalResultsFlushToZero()
{
#if defined(__SSE2__)
    return (_mm_getcsr() & mxcsr::flushToZero) != 0;
#else
    return false;
#endif
}

// Whether a path's recursions may first run without freeverb3's anti-denormal step, keeping a run that met
// no value that was not finite: on a thread that flushes denormal results, on every path but the portable
// one, which takes every step as the reference the others are tested against.
template <typename Path>
bool mayRunUnflushed()
{
    return Path::id != simd::lanepath::portable && denormalResultsFlushToZero();
}

// Whether n values are all finite. For the few values of a chunk, in line: a loop that vectorises costs
// less than the call that allWithin makes to pick its widest path.
inline bool allFinite (const float* values, long n)
{
    int notFinite = 0;
    for (long k = 0; k < n; ++k)
        notFinite |= std::abs (values[k]) <= std::numeric_limits<float>::max() ? 0 : 1;
    return notFinite == 0;
}

// Health checks of the engines' state: a value is within a limit when it is finite and no larger in
// magnitude. NaN fails the comparison, so it is never within.
inline bool within (float v, float limit) { return std::abs (v) <= limit; }
bool allWithin (const float* data, long n, float limit);
// The same scan on a given lane path (the test compares them); allWithin takes the fastest.
bool allWithinOn (lanepath path, const float* data, long n, float limit);

// A value's magnitude as the bits of a float: non-negative floats order like their bits, infinity lies
// above every finite value and NaN above infinity. 0 for no values at all.
using magnitude = std::uint32_t;
inline magnitude magnitudeOf (float v)
{
    std::uint32_t bits;
    std::memcpy (&bits, &v, sizeof bits);
    return bits & 0x7fffffffu;
}
// Whether the largest magnitude of some values is within limit, as within() is for each of them.
inline bool peakWithin (magnitude peak, float limit)
{
    if (peak > 0x7f800000u) // NaN
        return false;
    float v;
    std::memcpy (&v, &peak, sizeof v);
    return v <= limit;
}
// The largest magnitude among n floats, on the fastest path or a given one.
magnitude peakMagnitude (const float* data, long n);
magnitude peakMagnitudeOn (lanepath path, const float* data, long n);

// trunc(def * factor) as a float product; never below 1.
long sizeFor (float def, float factor);

// sizeFor(), then the next "prime" upward by freeverb3's test (which counts 1 as prime).
long primeSizeFor (float def, float factor);

bool isPrime (long n);

// 20 log10(ratio) with float logarithms and a double factor and quotient, as freeverb3 computes it.
float ratioToDb (float ratio);

} // namespace fv3
