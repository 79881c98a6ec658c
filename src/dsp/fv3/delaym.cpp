#include "fv3/delaym.h"

#include <algorithm>

namespace fv3
{

void modline::resetIndices()
{
    writeIndex = 0;
    // freeverb3 starts reading 2M ahead of the write index, which puts the unmodulated tap S samples back.
    // freeverb3 quirk: with S == M this start equals the length, and since its wrap resets to 0 rather
    // than subtracting the length, the read index then slips one sample behind for good. Kept unreduced.
    readIndex = 2 * excursion;
}

void modline::setsize (long newSize, long newExcursion)
{
    if (newSize <= 0)
        return;
    newExcursion = std::clamp (newExcursion, 0L, newSize);
    long newLength = newSize + newExcursion;
    if (newLength > capacity())
    {
        // Beyond the preallocated maximum (outside the plug-in's ranges): keep the excursion, cap the size.
        newLength = capacity();
        newExcursion = std::min (newExcursion, newLength / 2);
        newSize = newLength - newExcursion;
        if (newSize <= 0)
            return;
    }
    if (newSize == size && newExcursion == excursion)
        return;

    keepAgesOldestFirst (length, writeIndex, newLength);
    size = newSize;
    excursion = newExcursion;
    length = newLength;
    resetIndices();
    // Re-prime the interpolator with the sample the new, unmodulated read point saw last, so a length
    // change does not leave it ringing at Nyquist against a stale output.
    last = storage[excursion > 0 ? excursion - 1 : length - 1];
}

void modline::mute()
{
    std::fill (storage.begin(), storage.begin() + length, 0.0f);
    last = 0.0f;
    resetIndices();
}

} // namespace fv3
