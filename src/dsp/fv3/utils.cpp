#include "fv3/utils.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace fv3
{

namespace
{
// Raises `peak` to the largest magnitude among the first floats of data, a register of F at a time, and
// returns how far it got. Four accumulators let the loads run ahead; the rest goes a register at a time, the
// last one overlapping what came before (a maximum may see a value twice).
template <typename F>
long peakIn (const float* data, long n, magnitude& peak)
{
    using I = typename F::integers;
    constexpr long width = static_cast<long> (F::width);
    const I mask = I::splat (0x7fffffff);
    const auto magnitudesAt = [&] (long i) { return asInts (F::load (data + i)) & mask; };
    I largest[4] = { I::splat (0), I::splat (0), I::splat (0), I::splat (0) };
    long i = 0;
    for (; i + 4 * width <= n; i += 4 * width)
        for (long k = 0; k < 4; ++k)
            largest[k] = maxOf (largest[k], magnitudesAt (i + width * k));
    if (n >= width)
    {
        for (; i + width <= n; i += width)
            largest[0] = maxOf (largest[0], magnitudesAt (i));
        largest[1] = maxOf (largest[1], magnitudesAt (n - width));
        i = n;
    }
    std::int32_t lanes[width];
    maxOf (maxOf (largest[0], largest[1]), maxOf (largest[2], largest[3])).store (lanes);
    for (const std::int32_t lane : lanes)
        peak = std::max (peak, static_cast<magnitude> (lane));
    return i;
}
} // namespace

magnitude peakMagnitude (const float* data, long n) { return peakMagnitudeOn (fastestLanePath(), data, n); }

magnitude peakMagnitudeOn (lanepath path, const float* data, long n)
{
    magnitude peak = 0;
    long i = 0;
    simd::withPath (path, [&] (auto p) { i = peakIn<typename decltype (p)::widest> (data, n, peak); });
    for (; i < n; ++i)
        peak = std::max (peak, magnitudeOf (data[i]));
    return peak;
}

bool allWithin (const float* data, long n, float limit)
{
    return allWithinOn (fastestLanePath(), data, n, limit);
}

bool allWithinOn (lanepath path, const float* data, long n, float limit)
{
    // For a normal, finite limit, comparing the largest magnitude's bits with the limit's is the same
    // as comparing every value. Denormals, which flush-to-zero mode compares as zero, lie below every
    // normal limit either way.
    if (limit >= std::numeric_limits<float>::min() && limit <= std::numeric_limits<float>::max())
        return peakWithin (peakMagnitudeOn (path, data, n), limit);

    // Other limits value by value; accumulated without an early exit so that the loop vectorises.
    int outside = 0;
    for (long i = 0; i < n; ++i)
        outside |= within (data[i], limit) ? 0 : 1;
    return outside == 0;
}

long sizeFor (float def, float factor)
{
    const float product = def * factor;
    const long size = static_cast<long> (product);
    return size <= 0 ? 1 : size;
}

bool isPrime (long n)
{
    if (n == 2)
        return true;
    if (n % 2 == 0)
        return false;
    // freeverb3 quirk: the divisor search stops below trunc(sqrt(n)) + 1, so 1 passes as prime.
    const long limit = static_cast<long> (std::sqrt (static_cast<double> (n))) + 1;
    for (long i = 3; i < limit; i += 2)
        if (n % i == 0)
            return false;
    return true;
}

long primeSizeFor (float def, float factor)
{
    long size = sizeFor (def, factor);
    while (!isPrime (size))
        ++size;
    return size;
}

float ratioToDb (float ratio)
{
    const float lnRatio = std::log (ratio);
    const float lnTen = std::log (10.0f);
    return static_cast<float> (20.0 * static_cast<double> (lnRatio) / static_cast<double> (lnTen));
}

} // namespace fv3
