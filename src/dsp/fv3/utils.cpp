#include "fv3/utils.h"

#include "fv3/lanes_avx2.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace fv3
{

namespace
{
// Each scan returns how far it got and raises `peak` to the largest magnitude it saw; four accumulators
// let the loads run ahead.
#if defined(__SSE2__)
// SSE2 has no 32-bit integer maximum; magnitudes are non-negative, so a signed compare orders them.
inline __m128i max4 (__m128i a, __m128i b)
{
    const __m128i greater = _mm_cmpgt_epi32 (a, b);
    return _mm_or_si128 (_mm_and_si128 (greater, a), _mm_andnot_si128 (greater, b));
}

long peakSse2 (const float* data, long n, magnitude& peak)
{
    const __m128i mask = _mm_set1_epi32 (0x7fffffff);
    __m128i largest[4] = { _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(),
                           _mm_setzero_si128() };
    long i = 0;
    for (; i + 16 <= n; i += 16)
        for (int k = 0; k < 4; ++k)
            largest[k] =
                max4 (largest[k], _mm_and_si128 (_mm_castps_si128 (_mm_loadu_ps (data + i + 4 * k)), mask));
    // The rest four at a time, the last four overlapping what came before: a maximum may see a value
    // twice.
    if (n >= 4)
    {
        for (; i + 4 <= n; i += 4)
            largest[0] = max4 (largest[0], _mm_and_si128 (_mm_castps_si128 (_mm_loadu_ps (data + i)), mask));
        largest[1] = max4 (largest[1], _mm_and_si128 (_mm_castps_si128 (_mm_loadu_ps (data + n - 4)), mask));
        i = n;
    }
    alignas (16) magnitude lanes[4];
    _mm_store_si128 (reinterpret_cast<__m128i*> (lanes),
                     max4 (max4 (largest[0], largest[1]), max4 (largest[2], largest[3])));
    for (const magnitude lane : lanes)
        peak = std::max (peak, lane);
    return i;
}
#endif

#if defined(FV3_HAS_AVX2_PATH)
FV3_AVX2 long peakAvx2 (const float* data, long n, magnitude& peak)
{
    const __m256i mask = _mm256_set1_epi32 (0x7fffffff);
    __m256i largest[4] = { _mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256(),
                           _mm256_setzero_si256() };
    long i = 0;
    for (; i + 32 <= n; i += 32)
        for (int k = 0; k < 4; ++k)
            largest[k] = _mm256_max_epi32 (
                largest[k],
                _mm256_and_si256 (_mm256_castps_si256 (_mm256_loadu_ps (data + i + 8 * k)), mask));
    // The rest eight at a time, the last eight overlapping what came before: a maximum may see a value
    // twice.
    if (n >= 8)
    {
        for (; i + 8 <= n; i += 8)
            largest[0] = _mm256_max_epi32 (
                largest[0], _mm256_and_si256 (_mm256_castps_si256 (_mm256_loadu_ps (data + i)), mask));
        largest[1] = _mm256_max_epi32 (
            largest[1], _mm256_and_si256 (_mm256_castps_si256 (_mm256_loadu_ps (data + n - 8)), mask));
        i = n;
    }
    const __m256i all = _mm256_max_epi32 (_mm256_max_epi32 (largest[0], largest[1]),
                                          _mm256_max_epi32 (largest[2], largest[3]));
    alignas (32) magnitude lanes[8];
    _mm256_store_si256 (reinterpret_cast<__m256i*> (lanes), all);
    for (const magnitude lane : lanes)
        peak = std::max (peak, lane);
    return i;
}
#endif
} // namespace

magnitude peakMagnitude (const float* data, long n) { return peakMagnitudeOn (fastestLanePath(), data, n); }

magnitude peakMagnitudeOn ([[maybe_unused]] lanepath path, const float* data, long n)
{
    magnitude peak = 0;
    long i = 0;
#if defined(FV3_HAS_AVX2_PATH)
    if (path == lanepath::avx2)
        i = peakAvx2 (data, n, peak);
#endif
#if defined(__SSE2__)
    if (path == lanepath::sse2)
        i = peakSse2 (data, n, peak);
#endif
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
