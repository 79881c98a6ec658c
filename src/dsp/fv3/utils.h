// Small numeric helpers shared by the fv3 reverb engines: freeverb3's anti-denormal step, its delay-size
// rounding and its ratio-to-decibel conversion. Each one reproduces freeverb3's float/double use exactly,
// because the reverb network amplifies last-bit differences.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace fv3
{

// freeverb3's anti-denormal step: subnormals, infinities and NaNs all become +0; normal numbers and
// both zeros pass unchanged. Done on the bits with a mask, since it runs some 75 times per sample.
inline float flush (float v)
{
    std::uint32_t bits;
    std::memcpy (&bits, &v, sizeof bits);
    const std::uint32_t magnitude = bits & 0x7fffffffu;
    constexpr std::uint32_t smallestNormal = 0x00800000u, infinity = 0x7f800000u;
    const bool keep = magnitude - smallestNormal < infinity - smallestNormal || magnitude == 0u;
    bits &= 0u - static_cast<std::uint32_t> (keep);
    std::memcpy (&v, &bits, sizeof v);
    return v;
}

// Health checks of the engines' state: a value is within a limit when it is finite and no larger in
// magnitude. NaN fails the comparison, so it is never within.
inline bool within (float v, float limit) { return std::abs (v) <= limit; }
bool allWithin (const float* data, long n, float limit);

// trunc(def * factor) as a float product; never below 1.
long sizeFor (float def, float factor);

// sizeFor(), then the next "prime" upward by freeverb3's test (which counts 1 as prime).
long primeSizeFor (float def, float factor);

bool isPrime (long n);

// 20 log10(ratio) with float logarithms and a double factor and quotient, as freeverb3 computes it.
float ratioToDb (float ratio);

} // namespace fv3
