/*
 * Picks, once, the fastest lane path this build and processor can run, and answers whether a given
 * path can run.
 */
#include "simd/Paths.h"

namespace simd
{

lanepath fastestLanePath()
{
    // Kept in a static, so the processor is asked only on the first call.
    static const lanepath fastest = []
    {
#if defined(SIMD_HAS_AVX2)
        if (processorHasAvx2())
            return lanepath::avx2;
#endif
#if defined(__SSE2__)
        return lanepath::sse2;
#else
        return lanepath::portable;
#endif
    }();
    return fastest;
}

bool lanePathAvailable (lanepath path)
{
    switch (path)
    {
        case lanepath::portable:
            return true;
        case lanepath::sse2:
#if defined(__SSE2__)
            return true;
#else
            return false;
#endif
        case lanepath::avx2:
            // Where the processor has it, it is the fastest.
            return fastestLanePath() == lanepath::avx2;
    }
    return false;
}

} // namespace simd
