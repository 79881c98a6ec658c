// Every operation of the vector layer gives, on each path's registers, the bits of the plain lanes (one
// scalar expression per lane), for values at the edges: zeros, subnormals, the largest floats,
// infinities, NaNs and values beyond the integer range.
#include "dsp/fv3/FloatingPointMode.h"
#include "dsp/fv3/LanePathsHere.h"
#include "dsp/simd/FloatBits.h"
#include "simd/Paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Each operation on every pair of edge values, lane by lane: the results of one operation are one row.
struct Results
{
    std::vector<std::string> names;
    std::vector<std::vector<float>> rows;
    std::vector<bool> arithmetic; // compared up to the NaN kept
    std::vector<std::string> reductionFailures;
};

std::vector<float> edgeValues()
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    return { 0.0f,      -0.0f,   1.0f,    -1.0f,    0.5f,      -7.5f,          123.75f,       1.0e-40f,
             -1.0e-40f, FLT_MIN, FLT_MAX, -FLT_MAX, 3.0e9f,    -2147483648.0f, 2147483520.0f, inf,
             -inf,      nan,     -nan,    1.0e-30f, 0.999999f, -0.999999f,     1.5e-38f,      44.0f };
}

template <typename Path>
Results runAll()
{
    using F = typename Path::widest;
    using I = typename F::integers;
    constexpr std::size_t width = F::width;
    const std::vector<float> values = edgeValues();
    std::vector<float> as, bs;
    for (const float a : values)
        for (const float b : values)
        {
            as.push_back (a);
            bs.push_back (b);
        }
    while (as.size() % 8 != 0)
    {
        as.push_back (1.0f);
        bs.push_back (2.0f);
    }

    Results r;
    const auto add = [&] (const char* name, bool arithmetic, auto op)
    {
        std::vector<float> row (as.size());
        for (std::size_t i = 0; i < as.size(); i += width)
            op (F::load (as.data() + i), F::load (bs.data() + i)).store (row.data() + i);
        r.names.push_back (name);
        r.rows.push_back (row);
        r.arithmetic.push_back (arithmetic);
    };
    const auto integerResult = [] (const I& x)
    {
        std::int32_t lanes[width];
        x.store (lanes);
        float f[width];
        std::memcpy (f, lanes, sizeof f);
        return F::load (f);
    };

    add ("a + b", true, [] (const F& a, const F& b) { return a + b; });
    add ("a - b", true, [] (const F& a, const F& b) { return a - b; });
    add ("a * b", true, [] (const F& a, const F& b) { return a * b; });
    add ("a / b", true, [] (const F& a, const F& b) { return a / b; });
    add ("a & b", false, [] (const F& a, const F& b) { return a & b; });
    add ("a | b", false, [] (const F& a, const F& b) { return a | b; });
    add ("a ^ b", false, [] (const F& a, const F& b) { return a ^ b; });
    add ("andNot", false, [] (const F& a, const F& b) { return andNot (a, b); });
    add ("lessThan", false, [] (const F& a, const F& b) { return lessThan (a, b); });
    add ("greaterThan", false, [] (const F& a, const F& b) { return greaterThan (a, b); });
    add ("atLeast", false, [] (const F& a, const F& b) { return atLeast (a, b); });
    // (A mask from comparing the very operands chosen between would let a compiler make a minimum of it.)
    add ("select", false,
         [] (const F& a, const F& b) { return select (lessThan (b, F::splat (0.5f)), a, b); });
    add ("sqrt", true, [] (const F& a, const F&) { return sqrt (a); });
    add ("flush", false, [] (const F& a, const F&) { return flush (a); });
    add ("shuffle", false, [] (const F& a, const F&) { return simd::shuffle<1, 0, 3, 2> (a); });
    add ("plusOneTimesInDouble", true, [] (const F& a, const F&) { return plusOneTimesInDouble (a, 56.0); });
    add ("truncate, toFloats", false, [] (const F& a, const F&) { return toFloats (truncate (a)); });
    add ("integer + -, shiftLeft", false,
         [&] (const F& a, const F& b)
         { return integerResult (simd::shiftLeft<3> (asInts (a) + asInts (b)) - asInts (b)); });
    add ("integer & | andNot", false,
         [&] (const F& a, const F& b)
         { return integerResult ((asInts (a) & asInts (b)) | andNot (asInts (a), I::splat (0x1234))); });
    add ("integer compares", false,
         [&] (const F& a, const F& b)
         {
             const I x = asInts (a), y = asInts (b);
             return integerResult ((lessThan (x, y) & I::splat (1)) | (greaterThan (x, y) & I::splat (2)) |
                                   (equalTo (x, y) & I::splat (4)));
         });
    add ("maxOf", false,
         [&] (const F& a, const F& b) { return integerResult (maxOf (asInts (a), asInts (b))); });
    add ("lane", false, [] (const F& a, const F&) { return F::splat (simd::lane<1> (a)); });

    // The reductions over a register, each edge value in each lane among ones.
    for (const float v : values)
        for (std::size_t k = 0; k < width; ++k)
        {
            float lanes[width];
            std::fill (lanes, lanes + width, 1.0f);
            lanes[k] = v;
            const F x = F::load (lanes);
            if (anySet (lessThan (x, F::splat (0.0f))) != (v < 0.0f))
                r.reductionFailures.push_back ("anySet, " + std::to_string (v) + " in lane " +
                                               std::to_string (k));
            if (anyBitSet (x ^ F::splat (1.0f)) != (bitsOf (v) != bitsOf (1.0f)))
                r.reductionFailures.push_back ("anyBitSet, " + std::to_string (v) + " in lane " +
                                               std::to_string (k));
        }
    return r;
}

void compareEveryPathWithThePlainLanes();

// In both floating-point modes.
TEST (VectorLayer, EveryPathsOperationsGiveThePlainLanesBits)
{
    for (const bool flushDenormals : { false, true })
    {
        SCOPED_TRACE (flushDenormals ? "flushing denormals" : "keeping denormals");
        const FloatingPointMode mode (flushDenormals);
        compareEveryPathWithThePlainLanes();
    }
    fv3test::skipIfSomeLanePathIsMissing();
}

void compareEveryPathWithThePlainLanes()
{
    const Results plain = runAll<simd::portablePath>();
    EXPECT_TRUE (plain.reductionFailures.empty()) << plain.reductionFailures.front();
    for (const auto path : { simd::lanepath::sse2, simd::lanepath::avx2 })
    {
        if (!simd::lanePathAvailable (path))
            continue;
        Results results;
        simd::withPath (path, [&] (auto p) { results = runAll<decltype (p)>(); });
        EXPECT_TRUE (results.reductionFailures.empty())
            << results.reductionFailures.front() << " on path " << static_cast<int> (path);
        ASSERT_EQ (results.rows.size(), plain.rows.size());
        const std::vector<float> values = edgeValues();
        for (std::size_t op = 0; op < plain.rows.size(); ++op)
            for (std::size_t i = 0; i < values.size() * values.size(); ++i)
            {
                const float expected = plain.rows[op][i], got = results.rows[op][i];
                const bool same = plain.arithmetic[op] ? bitsOrNaN (expected) == bitsOrNaN (got)
                                                       : bitsOf (expected) == bitsOf (got);
                ASSERT_TRUE (same) << plain.names[op] << " on path " << static_cast<int> (path) << " of "
                                   << values[i / values.size()] << " and " << values[i % values.size()]
                                   << std::hex << ": bits " << bitsOf (got) << ", plain lanes "
                                   << bitsOf (expected);
            }
    }
}
} // namespace
