#include "fv3/utils.h"

#include <cstring>
#include <limits>

namespace fv3
{

bool allWithin (const float* data, long n, float limit)
{
    long i = 0;
    int outside = 0;
#if defined(__SSE2__)
    // For a normal, finite limit, |v| <= limit is the same as comparing the magnitude's bits with the
    // limit's as integers: non-negative floats order like their bits, and infinities and NaNs lie above
    // every finite value. Denormals, which flush-to-zero mode compares as zero, lie below every normal
    // limit either way. Four accumulators let the loads run ahead.
    if (limit >= std::numeric_limits<float>::min() && limit <= std::numeric_limits<float>::max())
    {
        std::int32_t limitBits;
        std::memcpy (&limitBits, &limit, sizeof limitBits);
        const __m128i magnitude = _mm_set1_epi32 (0x7fffffff), bound = _mm_set1_epi32 (limitBits);
        const auto beyond = [&] (const float* p)
        { return _mm_cmpgt_epi32 (_mm_and_si128 (_mm_castps_si128 (_mm_loadu_ps (p)), magnitude), bound); };
        __m128i a = _mm_setzero_si128(), b = a, c = a, d = a;
        for (; i + 16 <= n; i += 16)
        {
            a = _mm_or_si128 (a, beyond (data + i));
            b = _mm_or_si128 (b, beyond (data + i + 4));
            c = _mm_or_si128 (c, beyond (data + i + 8));
            d = _mm_or_si128 (d, beyond (data + i + 12));
        }
        outside = _mm_movemask_epi8 (_mm_or_si128 (_mm_or_si128 (a, b), _mm_or_si128 (c, d)));
    }
#endif
    // Accumulated without an early exit so that the loop vectorises: the whole state is scanned every block.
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
