#include "fv3/delaym.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace fv3
{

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
