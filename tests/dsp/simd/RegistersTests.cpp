// Every operation of the vector layer gives in each lane the bits of its scalar expression, for values at
// the edges (zeros, subnormals, the largest floats, infinities, NaNs, values beyond the integer range), on
// the pair and on each path's widest register (eight AVX2 lanes inside the AVX2 path's entry point).
#include "dsp/fv3/FloatingPointMode.h"
#include "dsp/fv3/LanePathsHere.h"
#include "dsp/simd/FloatBits.h"
#include "simd/Paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
std::vector<float> edgeValues()
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    return { 0.0f,      -0.0f,   1.0f,    -1.0f,    0.5f,      -7.5f,          123.75f,       1.0e-40f,
             -1.0e-40f, FLT_MIN, FLT_MAX, -FLT_MAX, 3.0e9f,    -2147483648.0f, 2147483520.0f, inf,
             -inf,      nan,     -nan,    1.0e-30f, 0.999999f, -0.999999f,     1.5e-38f,      44.0f };
}

float floatOf (std::uint32_t bits)
{
    float f;
    std::memcpy (&f, &bits, sizeof f);
    return f;
}
float maskOf (bool set) { return floatOf (set ? 0xffffffffu : 0u); }
std::int32_t intOf (float f) { return static_cast<std::int32_t> (bitsOf (f)); }
float floatOfInt (std::int64_t i) { return floatOf (static_cast<std::uint32_t> (i)); }

// One operation: its lanes, and the scalar expression each lane must match. `a` and `b` are the lanes of
// the two operands, k the lane.
struct Operation
{
    const char* name;
    bool arithmetic; // compared up to which NaN comes out
    float (*scalar) (const float* a, const float* b, std::size_t k);
};

// clang-format off
const Operation operations[] = {
    { "a + b", true, [] (const float* a, const float* b, std::size_t k) { return a[k] + b[k]; } },
    { "a - b", true, [] (const float* a, const float* b, std::size_t k) { return a[k] - b[k]; } },
    { "a * b", true, [] (const float* a, const float* b, std::size_t k) { return a[k] * b[k]; } },
    { "a / b", true, [] (const float* a, const float* b, std::size_t k) { return a[k] / b[k]; } },
    { "a & b", false, [] (const float* a, const float* b, std::size_t k) { return floatOf (bitsOf (a[k]) & bitsOf (b[k])); } },
    { "a | b", false, [] (const float* a, const float* b, std::size_t k) { return floatOf (bitsOf (a[k]) | bitsOf (b[k])); } },
    { "a ^ b", false, [] (const float* a, const float* b, std::size_t k) { return floatOf (bitsOf (a[k]) ^ bitsOf (b[k])); } },
    { "andNot", false, [] (const float* a, const float* b, std::size_t k) { return floatOf (~bitsOf (a[k]) & bitsOf (b[k])); } },
    { "lessThan", false, [] (const float* a, const float* b, std::size_t k) { return maskOf (a[k] < b[k]); } },
    { "greaterThan", false, [] (const float* a, const float* b, std::size_t k) { return maskOf (a[k] > b[k]); } },
    { "atLeast", false, [] (const float* a, const float* b, std::size_t k) { return maskOf (a[k] >= b[k]); } },
    // (A mask from comparing the very operands chosen between would let a compiler make a minimum of it.)
    { "select", false, [] (const float* a, const float* b, std::size_t k) { return b[k] < 0.5f ? a[k] : b[k]; } },
    { "sqrt", true, [] (const float* a, const float*, std::size_t k) { return std::sqrt (a[k]); } },
    { "flush", false, [] (const float* a, const float*, std::size_t k) { return std::isnormal (a[k]) || (bitsOf (a[k]) & 0x7fffffffu) == 0 ? a[k] : 0.0f; } },
    { "shuffle", false, [] (const float* a, const float*, std::size_t k) { return a[k ^ 1]; } },
    { "plusOneTimesInDouble", true, [] (const float* a, const float*, std::size_t k) { return static_cast<float> ((static_cast<double> (a[k]) + 1.0) * 56.0); } },
    { "truncate, toFloats", false, [] (const float* a, const float*, std::size_t k) { return static_cast<float> (std::fabs (a[k]) < 2147483648.0f ? static_cast<std::int32_t> (a[k]) : INT32_MIN); } },
    { "integer + -, shiftLeft", false, [] (const float* a, const float* b, std::size_t k) { return floatOf (((bitsOf (a[k]) + bitsOf (b[k])) << 3) - bitsOf (b[k])); } },
    { "integer & | andNot", false, [] (const float* a, const float* b, std::size_t k) { return floatOf ((bitsOf (a[k]) & bitsOf (b[k])) | (~bitsOf (a[k]) & 0x1234u)); } },
    { "integer compares", false, [] (const float* a, const float* b, std::size_t k) { return floatOfInt ((intOf (a[k]) < intOf (b[k]) ? 1 : 0) | (intOf (a[k]) > intOf (b[k]) ? 2 : 0) | (intOf (a[k]) == intOf (b[k]) ? 4 : 0)); } },
    { "maxOf", false, [] (const float* a, const float* b, std::size_t k) { return floatOfInt (std::max (intOf (a[k]), intOf (b[k]))); } },
    { "lane", false, [] (const float* a, const float*, std::size_t) { return a[1]; } },
};
// clang-format on

// The operations of `operations`, in its order, on registers of type F.
template <typename F>
F applyOperation (std::size_t index, const F& a, const F& b)
{
    using I = typename F::integers;
    const auto fromInts = [] (const I& x) { return asFloats (x); };
    const I x = asInts (a), y = asInts (b);
    switch (index)
    {
        case 0:
            return a + b;
        case 1:
            return a - b;
        case 2:
            return a * b;
        case 3:
            return a / b;
        case 4:
            return a & b;
        case 5:
            return a | b;
        case 6:
            return a ^ b;
        case 7:
            return andNot (a, b);
        case 8:
            return lessThan (a, b);
        case 9:
            return greaterThan (a, b);
        case 10:
            return atLeast (a, b);
        case 11:
            return select (lessThan (b, F::splat (0.5f)), a, b);
        case 12:
            return sqrt (a);
        case 13:
            return flush (a);
        case 14:
            return simd::shuffle<1, 0, 3, 2> (a);
        case 15:
            return plusOneTimesInDouble (a, 56.0);
        case 16:
            return toFloats (truncate (a));
        case 17:
            return fromInts (simd::shiftLeft<3> (x + y) - y);
        case 18:
            return fromInts ((x & y) | andNot (x, I::splat (0x1234)));
        case 19:
            return fromInts ((lessThan (x, y) & I::splat (1)) | (greaterThan (x, y) & I::splat (2)) |
                             (equalTo (x, y) & I::splat (4)));
        case 20:
            return fromInts (maxOf (x, y));
        default:
            return F::splat (simd::lane<1> (a));
    }
}

// Every operation on every pair of edge values, and the reductions with each edge value in each lane;
// returns the first difference from the scalar expressions, or nothing.
template <typename F>
std::string firstDifference()
{
    constexpr std::size_t width = F::width;
    const std::vector<float> values = edgeValues();
    for (std::size_t index = 0; index < std::size (operations); ++index)
    {
        const Operation& op = operations[index];
        for (std::size_t i = 0; i < values.size(); ++i)
            for (std::size_t j = 0; j < values.size(); j += width)
            {
                // Lane k of a is edge value i (its neighbour in the shuffle and `lane` takes other values),
                // lane k of b edge value j + k.
                float a[width], b[width], got[width];
                for (std::size_t k = 0; k < width; ++k)
                {
                    a[k] = k % 2 == 0 ? values[i] : values[(i + k) % values.size()];
                    b[k] = values[(j + k) % values.size()];
                }
                applyOperation (index, F::load (a), F::load (b)).store (got);
                for (std::size_t k = 0; k < width; ++k)
                {
                    const float expected = op.scalar (a, b, k);
                    const bool same = op.arithmetic ? bitsOrNaN (expected) == bitsOrNaN (got[k])
                                                    : bitsOf (expected) == bitsOf (got[k]);
                    if (!same)
                        return std::string (op.name) + " of " + std::to_string (a[k]) + " and " +
                               std::to_string (b[k]) + " in lane " + std::to_string (k) + ": bits " +
                               std::to_string (bitsOf (got[k])) + ", expected " +
                               std::to_string (bitsOf (expected));
                }
            }
    }
    for (const float v : values)
        for (std::size_t k = 0; k < width; ++k)
        {
            float lanes[width];
            std::fill (lanes, lanes + width, 1.0f);
            lanes[k] = v;
            const F x = F::load (lanes);
            if (anySet (lessThan (x, F::splat (0.0f))) != (v < 0.0f))
                return "anySet, " + std::to_string (v) + " in lane " + std::to_string (k);
            if (anyBitSet (x ^ F::splat (1.0f)) != (bitsOf (v) != bitsOf (1.0f)))
                return "anyBitSet, " + std::to_string (v) + " in lane " + std::to_string (k);
        }
    return {};
}

// In both floating-point modes.
TEST (VectorLayer, EveryOperationGivesItsScalarExpressionsBitsInEveryLane)
{
    for (const bool flushDenormals : { false, true })
    {
        SCOPED_TRACE (flushDenormals ? "flushing denormals" : "keeping denormals");
        const FloatingPointMode mode (flushDenormals);
        EXPECT_EQ (firstDifference<simd::f32x2>(), "") << "pair";
        for (const auto path : { simd::lanepath::portable, simd::lanepath::sse2, simd::lanepath::avx2 })
            if (simd::lanePathAvailable (path))
                simd::withPath (path,
                                [&] (auto p) {
                                    EXPECT_EQ (firstDifference<typename decltype (p)::widest>(), "")
                                        << "path " << static_cast<int> (path);
                                });
    }
    fv3test::skipIfSomeLanePathIsMissing();
}
} // namespace
