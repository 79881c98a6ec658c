// Fixed-capacity delay lines of the fv3 engines. Storage is allocated once, at the line's maximum length
// (reserve); setsize() only changes the logical length inside it, so resizing never allocates and never
// throws. A changed length keeps every stored sample at its age: growing adds silence beyond the oldest
// sample, shrinking drops the oldest samples. A resize to the current length changes nothing.
#pragma once

#include "fv3/utils.h"

#include <algorithm>
#include <vector>

namespace fv3
{

class linestore
{
public:
    // The only allocating call. Grows the storage (keeping content and indices); never shrinks it.
    void reserve (long capacity);
    long capacity() const { return static_cast<long> (storage.size()); }

protected:
    // Reorders a ring holding oldLen samples, oldest at index oldest, into newLen samples oldest first:
    // the samples keep their age, missing ages become 0 and ages beyond newLen are dropped.
    void keepAgesOldestFirst (long oldLen, long oldest, long newLen)
    {
        keepAgesOldestFirst (storage.data(), oldLen, oldest, newLen);
    }
    static void keepAgesOldestFirst (float* data, long oldLen, long oldest, long newLen);
    long limitToCapacity (long length) const { return length < capacity() ? length : capacity(); }
    // Only the first `length` samples are ever read; the rest is zeroed before a line grows into it.
    magnitude storedPeak (long from, long count) const
    {
        return peakMagnitude (storage.data() + from, count);
    }

    std::vector<float> storage;
};

// A ring of `size` samples, read and written at `index`: what a plain delay and a comb share. A state map
// lists its memory as the ring's samples where they lie.
class ringstore : public linestore
{
public:
    long getsize() const { return size; }
    void mute();
    long stateLength() const { return size; }
    magnitude statePeak (long from, long count) const { return storedPeak (from, count); }
    const float& stateValue (long at) const { return storage[(size_t) at]; }

protected:
    // Sizes <= 0 are ignored (freeverb3 never goes back to none), sizes beyond the capacity are capped.
    // Returns the samples kept, oldest first, when the size changed, and 0 when it did not.
    long resizeKeepingAges (long n);

    long size = 0;
    long index = 0;
};

// Plain delay (freeverb3 `delay`): exactly N samples, N = 0 passes through.
class delay : public ringstore
{
public:
    // freeverb3 ignores sizes <= 0, so a line never goes back to pass-through.
    void setsize (long n) { resizeKeepingAges (n); }

    float process (float x)
    {
        if (size == 0)
            return x;
        const float y = storage[index];
        storage[index] = x;
        if (++index >= size)
            index = 0;
        return y;
    }

    // m samples, as m calls of process() make them, a run of memory at a time; `out` may be `in`.
    void process (const float* in, float* out, long m)
    {
        if (size == 0)
        {
            if (out != in)
                std::copy (in, in + m, out);
            return;
        }
        for (long k = 0; k < m;)
        {
            const long run = std::min (m - k, size - index);
            float* const stored = storage.data() + index;
            for (long j = 0; j < run; ++j)
            {
                const float y = stored[j];
                stored[j] = in[k + j];
                out[k + j] = y;
            }
            k += run;
            index += run;
            if (index >= size)
                index = 0;
        }
    }
};

// Tap line (freeverb3 `delayline`): tap k reads the input of k samples ago, tap 0 the sample just pushed.
// The samples lie oldest first in a buffer longer than the longest line by kAppendRoom, so that the
// history of a whole block is one run of memory that never wraps: new samples go after the newest, and
// only when the buffer is full are the newest `size` samples moved back to its start (for the longest
// line, some four copies per sample; for shorter ones, fewer).
class delayline : public linestore
{
public:
    static constexpr long kAppendRoom = 4096;

    // Room for lines of up to `length` samples, and kAppendRoom more to append into.
    void reserve (long length) { linestore::reserve (length + kAppendRoom); }
    void setsize (long n);
    long getsize() const { return size; }
    void mute();
    // The memory as a state map lists it: the line's samples oldest first. Between two looks a sample
    // moves towards the start (it ages) while a walk through the line moves towards the end, so the walk
    // meets every sample that stays in the line.
    long stateLength() const { return size; }
    magnitude statePeak (long from, long count) const { return peakMagnitude (oldest() + from, count); }
    const float& stateValue (long index) const { return oldest()[index]; }

    void push (float x)
    {
        makeRoomFor (1);
        storage[end++] = x;
    }

    // k from 0 to getsize() - 1.
    float tap (long k) const { return storage[end - 1 - k]; }

    // The most samples append() takes at once.
    long longestAppend() const { return capacity() - size; }
    // Pushes n <= longestAppend() samples. Returns where they now lie: for the returned p, p[s] is x[s],
    // and p[s - k] the input k samples before it, for k from 0 to getsize() - 1.
    const float* append (const float* x, long n)
    {
        makeRoomFor (n);
        float* const p = storage.data() + end;
        std::copy (x, x + n, p);
        end += n;
        return p;
    }

private:
    const float* oldest() const { return storage.data() + end - size; }
    void makeRoomFor (long n)
    {
        if (end + n > capacity())
            rewind();
    }
    void rewind();

    long size = 0;
    long end = 0; // one past the newest sample; never below size
};

// Feed-forward comb (freeverb3 `comb`, as the spin comb uses it): y[n] = x[n] + g[n] * x[n - N].
class comb : public ringstore
{
public:
    void setsize (long n);

    float process (float x, float gain)
    {
        const float y = storage[index] * gain + x;
        storage[index] = x;
        if (++index >= size)
            index = 0;
        return flush (y);
    }
};

} // namespace fv3
