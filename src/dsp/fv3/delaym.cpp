#include "fv3/delaym.h"

#include "fv3/lanes_avx2.h"

#include <algorithm>
#include <climits>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fv3
{

#if defined(FV3_HAS_AVX2_PATH)
// Eight samples at a time, with the operations of the four-sample loop below; returns how far it got.
FV3_AVX2 long TapRow::makeWide (const float* modulation, bool negated, long m)
{
    const __m256 sign = _mm256_castsi256_ps (_mm256_set1_epi32 (negated ? INT32_MIN : 0));
    const __m256d one = _mm256_set1_pd (1.0), range = _mm256_set1_pd (static_cast<double> (excursion));
    long s = 0;
    for (; s + 8 <= m; s += 8)
    {
        const __m256 value = _mm256_xor_ps (_mm256_loadu_ps (modulation + s), sign);
        const __m256d low =
            _mm256_mul_pd (_mm256_add_pd (_mm256_cvtps_pd (_mm256_castps256_ps128 (value)), one), range);
        const __m256d high =
            _mm256_mul_pd (_mm256_add_pd (_mm256_cvtps_pd (_mm256_extractf128_ps (value, 1)), one), range);
        const __m256 offset = _mm256_set_m128 (_mm256_cvtpd_ps (high), _mm256_cvtpd_ps (low));
        __m256i truncated = _mm256_cvttps_epi32 (offset);
        __m256 floor = _mm256_cvtepi32_ps (truncated);
        const __m256 roundedUp = _mm256_cmp_ps (floor, offset, _CMP_GT_OQ);
        floor = _mm256_sub_ps (floor, _mm256_and_ps (roundedUp, _mm256_set1_ps (1.0f)));
        truncated = _mm256_add_epi32 (truncated, _mm256_castps_si256 (roundedUp));
        _mm256_storeu_ps (u + s, value);
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (whole + s), truncated);
        _mm256_storeu_ps (eta + s, _mm256_sub_ps (_mm256_set1_ps (1.0f), _mm256_sub_ps (offset, floor)));
    }
    return s;
}
#else
long TapRow::makeWide (const float*, bool, long) { return 0; }
#endif

void TapRow::make (const float* modulation, bool negated, long newExcursion, long m, bool wide)
{
    excursion = newExcursion;
    long s = wide ? makeWide (modulation, negated, m) : 0;
#if defined(__SSE2__)
    // Four samples at a time, with ModTap::at's operations: the offset in double, rounded to float, its
    // floor (truncation, then one down where that rounded up) and the weight.
    const __m128 sign = _mm_castsi128_ps (_mm_set1_epi32 (negated ? INT32_MIN : 0));
    const __m128d one = _mm_set1_pd (1.0), range = _mm_set1_pd (static_cast<double> (excursion));
    for (; s + 4 <= m; s += 4)
    {
        const __m128 value = _mm_xor_ps (_mm_loadu_ps (modulation + s), sign);
        const __m128d low = _mm_mul_pd (_mm_add_pd (_mm_cvtps_pd (value), one), range);
        const __m128d high =
            _mm_mul_pd (_mm_add_pd (_mm_cvtps_pd (_mm_movehl_ps (value, value)), one), range);
        const __m128 offset = _mm_movelh_ps (_mm_cvtpd_ps (low), _mm_cvtpd_ps (high));
        __m128i truncated = _mm_cvttps_epi32 (offset);
        __m128 floor = _mm_cvtepi32_ps (truncated);
        const __m128 roundedUp = _mm_cmpgt_ps (floor, offset);
        floor = _mm_sub_ps (floor, _mm_and_ps (roundedUp, _mm_set1_ps (1.0f)));
        truncated = _mm_add_epi32 (truncated, _mm_castps_si128 (roundedUp));
        _mm_storeu_ps (u + s, value);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (whole + s), truncated);
        _mm_storeu_ps (eta + s, _mm_sub_ps (_mm_set1_ps (1.0f), _mm_sub_ps (offset, floor)));
    }
#endif
    for (; s < m; ++s)
        set (s, ModTap::at (negated ? -modulation[s] : modulation[s], excursion));
}

void TapRow::remake (const TapRow& other, long newExcursion, long m)
{
    excursion = newExcursion;
    for (long s = 0; s < m; ++s)
        set (s, ModTap::at (other.u[s], excursion));
}

void modline::reserve (long length, long maxExcursion)
{
    if (maxExcursion < 0)
        maxExcursion = length / 2;
    const long newFront = std::max (front, 2 * maxExcursion + 1);
    const long ringCapacity = std::max (capacity() - front - 1, length);
    linestore::reserve (newFront + ringCapacity + 1);
    if (newFront != front)
    {
        // The ring moves back to make room for longer copies in front of it.
        float* const data = storage.data();
        std::memmove (data + newFront, data + front, static_cast<size_t> (line.length + 1) * sizeof (float));
        front = newFront;
    }
    line.ring = storage.data() + front;
    refreshCopies();
}

void modline::resetIndices()
{
    line.writeIndex = 0;
    // freeverb3 starts reading 2M ahead of the write index, which puts the unmodulated tap S samples back.
    // freeverb3 quirk: with S == M this start equals the length, and since its wrap resets to 0 rather
    // than subtracting the length, the read index then slips one sample behind for good. Kept unreduced.
    line.readIndex = 2 * line.excursion;
}

void modline::refreshCopies()
{
    if (line.length <= 0)
        return;
    for (long k = 1; k <= copiesInFront(); ++k)
        line.ring[-k] = line.ring[((line.length - k) % line.length + line.length) % line.length];
    line.ring[line.length] = line.ring[0];
    line.mirrorFrom = line.length - copiesInFront();
}

void modline::setsize (long newSize, long newExcursion)
{
    if (newSize <= 0)
        return;
    newExcursion = std::clamp (newExcursion, 0L, newSize);
    long newLength = newSize + newExcursion;
    const long ringCapacity = capacity() - front - 1;
    if (newLength > ringCapacity || 2 * newExcursion + 1 > front)
    {
        // Beyond the preallocated maximum (outside the plug-in's ranges): keep the excursion, cap the size.
        newLength = std::min (newLength, ringCapacity);
        newExcursion = std::min ({ newExcursion, newLength / 2, (front - 1) / 2 });
        newSize = newLength - newExcursion;
        if (newSize <= 0)
            return;
    }
    if (newSize == size && newExcursion == line.excursion)
        return;

    keepAgesOldestFirst (line.ring, line.length, line.writeIndex, newLength);
    size = newSize;
    line.excursion = newExcursion;
    line.length = newLength;
    resetIndices();
    refreshCopies();
    // Re-prime the interpolator with the sample the new, unmodulated read point saw last, so a length
    // change does not leave it ringing at Nyquist against a stale output.
    line.last = line.ring[line.excursion > 0 ? line.excursion - 1 : line.length - 1];
}

void modline::mute()
{
    std::fill (line.ring - copiesInFront(), line.ring + line.length + 1, 0.0f);
    line.last = 0.0f;
    resetIndices();
}

} // namespace fv3
