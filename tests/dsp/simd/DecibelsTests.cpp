// The focus stage's decibel conversions in lanes against libm, and its gain law in lanes against the
// scalar one: both must agree bit for bit.
#include "dsp/FocusDucker.h"
#include "dsp/fv3/FloatingPointMode.h"
#include "dsp/simd/FloatBits.h"
#include "simd/Decibels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace
{
float floatOf (std::uint32_t bits)
{
    float x;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}

#if defined(SIMD_HAS_AVX2)
SORVANE_FMA void log10Four (const float* in, float* out)
{
    _mm_storeu_ps (out, simd::decibels::log10Of (_mm_loadu_ps (in)));
}
SORVANE_FMA void exp10Four (const float* in, float* out)
{
    _mm_storeu_ps (out, simd::decibels::exp10Of (_mm_loadu_ps (in)));
}
#endif
} // namespace

// Every float the lanes take when SORVANE_DECIBELS_SWEEP_STRIDE is 1 (a few minutes a mode); a spread of
// them otherwise: log10 of every positive normal float, and 10^y for |y| <= 30.
TEST (ExactDecibels, LanesGiveLibmsBitsInBothFloatingPointModes)
{
#if defined(SIMD_HAS_AVX2)
    if (!simd::decibels::lanesAvailable())
        GTEST_SKIP() << "this processor lacks FMA or AVX2, so the focus stage keeps to libm";

    const char* strideText = std::getenv ("SORVANE_DECIBELS_SWEEP_STRIDE");
    const std::uint32_t stride =
        strideText != nullptr ? (std::uint32_t) std::max (1, std::atoi (strideText)) : 613;

    const struct
    {
        const char* name;
        std::uint32_t firstBits, lastBits;
        void (*lanes) (const float*, float*);
        float (*libm) (float);
    } sweeps[] {
        { "log10", bitsOf (std::numeric_limits<float>::min()), bitsOf (std::numeric_limits<float>::max()),
          &log10Four, [] (float x) { return std::log10 (x); } },
        { "10^y, y >= 0", 0u, bitsOf (30.0f), &exp10Four, [] (float y) { return std::pow (10.0f, y); } },
        { "10^y, y < 0", bitsOf (-0.0f), bitsOf (-30.0f), &exp10Four,
          [] (float y) { return std::pow (10.0f, y); } },
    };

    for (const auto& sweep : sweeps)
        for (const bool flushDenormals : { false, true })
        {
            SCOPED_TRACE (std::string (sweep.name) + (flushDenormals ? ", flushing" : ""));
            const FloatingPointMode mode (flushDenormals);
            std::uint64_t mismatches = 0;
            float in[4], out[4];
            for (std::uint64_t first = sweep.firstBits; first <= sweep.lastBits; first += 4ull * stride)
            {
                for (std::uint64_t k = 0; k < 4; ++k)
                    in[k] = floatOf (
                        (std::uint32_t) std::min<std::uint64_t> (first + k * stride, sweep.lastBits));
                sweep.lanes (in, out);
                for (int k = 0; k < 4; ++k)
                {
                    const volatile float x = in[k];
                    const float expected = sweep.libm (x);
                    if (bitsOf (out[k]) != bitsOf (expected) && ++mismatches <= 5)
                        ADD_FAILURE() << sweep.name << " of " << std::hexfloat << in[k] << " gave " << out[k]
                                      << ", libm " << expected;
                }
            }
            EXPECT_EQ (mismatches, 0u);
        }
#else
    GTEST_SKIP() << "no lanes on this architecture";
#endif
}

// The gain law four at a time gives the scalar bits, on levels below, at and above the threshold, and on
// those the lanes hand back to the scalar code (beyond the largest float, not a number).
TEST (FocusDucker, TargetGainsInLanesGiveTheScalarBits)
{
    if (!simd::decibels::lanesAvailable())
        GTEST_SKIP() << "this processor lacks FMA or AVX2, so the focus stage keeps to libm";

    constexpr float inf = std::numeric_limits<float>::infinity();
    const float levels[] {
        0.0f,    -0.5f,   1.0e-40f,       1.0e-6f, 0.001f,  0.01f,
        0.0316f, 0.1f,    0.25f,          0.5f,    0.7071f, 1.0f,
        2.0f,    1000.0f, 1.0e10f,        1.0e30f, 3.0e38f, std::numeric_limits<float>::max(),
        inf,     -inf,    std::nanf (""), 0.063f,  0.2f,    0.9f
    };
    constexpr int count = (int) (sizeof levels / sizeof levels[0]);

    for (const float strength : { 0.0f, 1.0f, 37.5f, 50.0f, 100.0f })
    {
        SCOPED_TRACE (strength);
        FocusDucker focus;
        focus.prepare (48000.0f, 2);
        focus.setStrength (strength);

        // Every start and length, so that lanes and leftovers both see each level.
        for (int start = 0; start < 4; ++start)
        {
            float gains[count];
            std::copy (levels, levels + count, gains);
            focus.targetGains (gains + start, count - start, true);
            for (int i = start; i < count; ++i)
            {
                const float expected = focus.targetGainFor (levels[i]);
                EXPECT_EQ (bitsOf (gains[i]), bitsOf (expected))
                    << "level " << levels[i] << ": " << gains[i] << " against " << expected;
            }
        }
    }
}
