#include "fv3/utils.h"

#include "fv3/lanes_avx2.h"

#include <cstring>
#include <limits>

namespace fv3
{

namespace
{
// For a normal, finite limit, |v| <= limit is the same as comparing the magnitude's bits with the limit's
// as integers: non-negative floats order like their bits, and infinities and NaNs lie above every finite
// value. Denormals, which flush-to-zero mode compares as zero, lie below every normal limit either way.
// Each scan returns how far it got and ors a nonzero value into `outside` if anything lay beyond; four
// accumulators let the loads run ahead.
#if defined(__SSE2__)
long scanSse2 (const float* data, long n, std::int32_t limitBits, int& outside)
{
    const __m128i magnitude = _mm_set1_epi32 (0x7fffffff), bound = _mm_set1_epi32 (limitBits);
    __m128i beyond[4] = { _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(),
                          _mm_setzero_si128() };
    long i = 0;
    for (; i + 16 <= n; i += 16)
        for (int k = 0; k < 4; ++k)
            beyond[k] = _mm_or_si128 (
                beyond[k],
                _mm_cmpgt_epi32 (
                    _mm_and_si128 (_mm_castps_si128 (_mm_loadu_ps (data + i + 4 * k)), magnitude), bound));
    outside |= _mm_movemask_epi8 (
        _mm_or_si128 (_mm_or_si128 (beyond[0], beyond[1]), _mm_or_si128 (beyond[2], beyond[3])));
    return i;
}
#endif

#if defined(FV3_HAS_AVX2_PATH)
FV3_AVX2 long scanAvx2 (const float* data, long n, std::int32_t limitBits, int& outside)
{
    const __m256i magnitude = _mm256_set1_epi32 (0x7fffffff), bound = _mm256_set1_epi32 (limitBits);
    __m256i beyond[4] = { _mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256(),
                          _mm256_setzero_si256() };
    long i = 0;
    for (; i + 32 <= n; i += 32)
        for (int k = 0; k < 4; ++k)
            beyond[k] = _mm256_or_si256 (
                beyond[k],
                _mm256_cmpgt_epi32 (
                    _mm256_and_si256 (_mm256_castps_si256 (_mm256_loadu_ps (data + i + 8 * k)), magnitude),
                    bound));
    outside |= _mm256_movemask_epi8 (
        _mm256_or_si256 (_mm256_or_si256 (beyond[0], beyond[1]), _mm256_or_si256 (beyond[2], beyond[3])));
    return i;
}
#endif
} // namespace

bool allWithin (const float* data, long n, float limit)
{
    return allWithinOn (fastestLanePath(), data, n, limit);
}

bool allWithinOn ([[maybe_unused]] lanepath path, const float* data, long n, float limit)
{
    long i = 0;
    int outside = 0;
    if (limit >= std::numeric_limits<float>::min() && limit <= std::numeric_limits<float>::max())
    {
        std::int32_t limitBits;
        std::memcpy (&limitBits, &limit, sizeof limitBits);
#if defined(FV3_HAS_AVX2_PATH)
        if (path == lanepath::avx2)
            i = scanAvx2 (data, n, limitBits, outside);
#endif
#if defined(__SSE2__)
        if (path == lanepath::sse2)
            i = scanSse2 (data, n, limitBits, outside);
#endif
    }
    // The rest, and other limits. Accumulated without an early exit so that the loop vectorises: the whole
    // state is scanned every block.
    for (; i < n; ++i)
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
