#include "fv3/statemap.h"

#include <algorithm>

namespace fv3
{

long statemap::totalLength() const
{
    long total = 0;
    for (std::size_t i = 0; i < items.size(); ++i)
        total += length (i);
    return total;
}

magnitude statemap::peak() const
{
    magnitude largest = 0;
    for (std::size_t i = 0; i < items.size(); ++i)
        largest = std::max (largest, peak (i, 0, length (i)));
    return largest;
}

magnitude statewalk::advance (const statemap& map, long count)
{
    magnitude largest = 0;
    // Two ends of a pass in one call: the share covers more than the map (or the map holds nothing).
    int passesEnded = 0;
    while (count > 0 && map.size() > 0 && passesEnded < 2)
    {
        // A memory may have shrunk since the walk stopped inside it.
        const long length = map.length (item);
        const long n = std::min (count, std::max (0L, length - offset));
        if (n > 0)
        {
            const magnitude peak = map.peak (item, offset, n);
            largest = std::max (largest, peak);
            passPeak = std::max (passPeak, peak);
            offset += n;
            count -= n;
        }
        if (offset >= length)
        {
            offset = 0;
            if (++item == map.size())
            {
                item = 0;
                endPass();
                ++passesEnded;
            }
        }
    }
    return largest;
}

void statewalk::endPass()
{
    lastPass = passClean ? passPeak : noPass;
    passPeak = 0;
    passClean = true;
}

} // namespace fv3
