// The lane-path comparisons run every path this build and processor offer and leave out the others; a
// test that calls this shows the ones left out as a skipped test, with the reason, instead of passing
// without a word.
#pragma once

#include "simd/Paths.h"

#include <gtest/gtest.h>

#include <string>

namespace fv3test
{
inline void skipIfSomeLanePathIsMissing()
{
    std::string missing;
    if (!simd::lanePathAvailable (simd::lanepath::sse2))
        missing += "SSE2 (not an x86-64 build)";
    if (!simd::lanePathAvailable (simd::lanepath::avx2))
        missing += std::string (missing.empty() ? "" : " and ") +
                   "AVX2 (this processor lacks it, or the build has no AVX2 path)";
    if (!missing.empty())
        GTEST_SKIP() << "the lane-path comparisons left out " << missing
                     << "; they compared the paths that remain";
}
} // namespace fv3test
