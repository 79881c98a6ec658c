// The memories an engine keeps from one sample to the next, listed once, so that a health check can look
// at all of them at once or walk through them a share at a time. A memory is anything that says how many
// floats it holds now (stateLength) and the largest magnitude among a run of them (statePeak); a small
// one may answer for all of its floats whatever run it is asked for. stateValue(i) says where float i lies,
// for tests that break one. stateValue(i) says where float i lies,
// for tests that break one.
#pragma once

#include "fv3/utils.h"

#include <cstddef>
#include <vector>

namespace fv3
{

class statemap
{
public:
    // Only at construction: listing allocates. The memory must outlive the map.
    template <typename Memory>
    void add (const Memory& memory)
    {
        items.push_back ({ &memory,
                           [] (const void* m) { return static_cast<const Memory*> (m)->stateLength(); },
                           [] (const void* m, long from, long count)
                           { return static_cast<const Memory*> (m)->statePeak (from, count); },
                           [] (const void* m, long index) -> const float&
                           { return static_cast<const Memory*> (m)->stateValue (index); } });
    }
    void append (const statemap& other)
    {
        items.insert (items.end(), other.items.begin(), other.items.end());
    }

    std::size_t size() const { return items.size(); }
    long length (std::size_t item) const { return items[item].length (items[item].memory); }
    magnitude peak (std::size_t item, long from, long count) const
    {
        return items[item].peak (items[item].memory, from, count);
    }
    const float& value (std::size_t item, long index) const
    {
        return items[item].value (items[item].memory, index);
    }
    // Every float of every memory: the total, and the largest magnitude.
    long totalLength() const;
    magnitude peak() const;

private:
    struct item
    {
        const void* memory;
        long (*length) (const void*);
        magnitude (*peak) (const void*, long from, long count);
        const float& (*value) (const void*, long index);
    };
    std::vector<item> items;
};

// Walks a map's memories a share at a time, each call going on where the last one stopped and starting
// over after the last memory. It keeps the largest magnitude of each whole pass, so that a caller can
// learn whether a pass found everything quiet: a pass during which the caller called taint() (because
// the signal was not quiet then) counts for nothing.
class statewalk
{
public:
    // Looks at the next `count` floats; returns the largest magnitude among them.
    magnitude advance (const statemap& map, long count);
    // The largest magnitude of the last pass that ended untainted; above every magnitude if there is none.
    magnitude lastPassPeak() const { return lastPass; }
    void taint()
    {
        passClean = false;
        lastPass = noPass;
    }
    // Starts a pass from the first memory, forgetting the last one.
    void restart()
    {
        item = 0;
        offset = 0;
        passPeak = 0;
        passClean = true;
        lastPass = noPass;
    }

private:
    static constexpr magnitude noPass = 0xffffffffu;

    void endPass();

    std::size_t item = 0;
    long offset = 0;
    magnitude passPeak = 0;
    bool passClean = true;
    magnitude lastPass = noPass;
};

} // namespace fv3
