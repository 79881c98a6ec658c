// The tanh lanes against libm's tanhf, bit for bit, in both floating-point modes.
#include "dsp/fv3/FloatingPointMode.h"
#include "dsp/simd/FloatBits.h"
#include "simd/Paths.h"
#include "simd/Tanh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
#if defined(SIMD_HAS_AVX2)
SIMD_AVX2_ENTRY void tanhEight (const float* in, float* out)
{
    simd::tanh (simd::f32x8::load (in)).store (out);
}
#endif

// Eight tanh lanes of each width this build and processor have: [0] four at a time, [1] eight.
std::vector<void (*) (const float*, float*)> tanhWidths()
{
    std::vector<void (*) (const float*, float*)> widths {
        [] (const float* in, float* out)
        {
            simd::tanh (simd::f32x4::load (in)).store (out);
            simd::tanh (simd::f32x4::load (in + 4)).store (out + 4);
        }
    };
#if defined(SIMD_HAS_AVX2)
    if (simd::lanePathAvailable (simd::lanepath::avx2))
        widths.push_back (&tanhEight);
#endif
    return widths;
}
} // namespace

// Every float when SORVANE_TANH_SWEEP_STRIDE is 1 (a few minutes a mode and width); a spread of them
// otherwise.
TEST (TanhLanes, GiveLibmsBitsInBothFloatingPointModes)
{
    const char* strideText = std::getenv ("SORVANE_TANH_SWEEP_STRIDE");
    const std::uint64_t stride = strideText != nullptr ? std::max (1, std::atoi (strideText)) : 613;

    for (const auto lanes : tanhWidths())
        for (const bool flushDenormals : { false, true })
        {
            const FloatingPointMode mode (flushDenormals);
            std::uint64_t mismatches = 0;
            float in[8], out[8];
            for (std::uint64_t first = 0; first <= 0xffffffffull; first += 8 * stride)
            {
                for (std::uint64_t k = 0; k < 8; ++k)
                {
                    const auto bits = static_cast<std::uint32_t> (
                        std::min<std::uint64_t> (first + k * stride, 0xffffffffull));
                    std::memcpy (&in[k], &bits, sizeof bits);
                }
                lanes (in, out);
                for (int k = 0; k < 8; ++k)
                {
                    const volatile float x = in[k];
                    if (bitsOf (out[k]) != bitsOf (std::tanh ((float) x)) && ++mismatches <= 5)
                        ADD_FAILURE()
                            << "tanh (" << std::hexfloat << in[k] << ") gave " << out[k] << ", libm "
                            << std::tanh ((float) x) << (flushDenormals ? " (flushing)" : "");
                }
            }
            EXPECT_EQ (mismatches, 0u);
        }
}
