/*
 * Resizes, mutes and rewinds the fv3 lines inside storage that reserve allocated. Every resize
 * keeps samples at their age: rings are reordered oldest first from index 0, and the tap line
 * keeps its newest samples at the end.
 */
#include "fv3/delay.h"

#include <algorithm>
#include <cstring>

namespace fv3
{

void linestore::reserve (long capacity)
{
    if (capacity > this->capacity())
        storage.resize (static_cast<size_t> (capacity), 0.0f);
}

void linestore::keepAgesOldestFirst (float* data, long oldLen, long oldest, long newLen)
{
    if (oldLen > 0)
        std::rotate (data, data + oldest, data + oldLen);
    // Example: ring [c a b] with oldest 1 rotates to [a b c]; growing to 5 gives [0 0 a b c], and
    // shrinking to 2 keeps [b c].
    if (newLen >= oldLen)
    {
        std::copy_backward (data, data + oldLen, data + newLen);
        std::fill (data, data + (newLen - oldLen), 0.0f);
    }
    else
    {
        std::copy (data + (oldLen - newLen), data + oldLen, data);
    }
}

long ringstore::resizeKeepingAges (long n)
{
    n = limitToCapacity (n);
    // Returning 0 tells comb::setsize there is nothing to flush.
    if (n <= 0 || n == size)
        return 0;
    keepAgesOldestFirst (size, index, n);
    size = n;
    index = 0;
    return n;
}

void ringstore::mute()
{
    std::fill (storage.begin(), storage.begin() + size, 0.0f);
    index = 0;
}

void delayline::setsize (long n)
{
    // The cap keeps at least kAppendRoom samples free for push and append before a rewind is
    // needed.
    n = std::min (n, capacity() - kAppendRoom);
    if (n <= 0 || n == size)
        return;
    // The newest samples keep their ages; ages beyond the old length read as silence.
    float* const data = storage.data();
    const long kept = std::min (n, size);
    std::memmove (data + (n - kept), data + (end - kept), static_cast<size_t> (kept) * sizeof (float));
    std::fill (data, data + (n - kept), 0.0f);
    size = n;
    end = n;
}

void delayline::mute()
{
    std::fill (storage.begin(), storage.begin() + size, 0.0f);
    end = size;
}

void delayline::rewind()
{
    float* const data = storage.data();
    // The source and destination ranges may overlap, so memmove is needed here.
    std::memmove (data, data + (end - size), static_cast<size_t> (size) * sizeof (float));
    end = size;
}

void comb::setsize (long n)
{
    // freeverb3 flushes every sample it carries over.
    const long kept = resizeKeepingAges (n);
    std::transform (storage.begin(), storage.begin() + kept, storage.begin(), flush);
}

} // namespace fv3
