// The tail's loop channels run on every lane path this build and processor offer; each path must give the
// same bits as the plain C++ one, at any block length and at sizes where lines limit their excursion.
#include "ReverbCoreHarness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>

namespace fv3test
{
namespace
{
struct LaneCase
{
    const char* name;
    float sampleRate;
    float roomFactor;
    long blockSize;
};
void PrintTo (const LaneCase& c, std::ostream* os) { *os << c.name; }

StereoSignal renderTail (const LaneCase& c, fv3::lanepath path, const StereoSignal& input)
{
    auto tail = std::make_unique<fv3::zrev2_f>();
    tail->setSampleRate (c.sampleRate);
    tail->setRSFactor (c.roomFactor);
    tail->setrt60 (3.0f);
    tail->setwander (3.0f);
    tail->setlanepath (path);
    StereoSignal out { std::vector<float> (input.left.size()), std::vector<float> (input.right.size()) };
    for (long start = 0; start < input.frames(); start += c.blockSize)
    {
        const long n = std::min (c.blockSize, input.frames() - start);
        tail->processreplace (const_cast<float*> (input.left.data() + start),
                              const_cast<float*> (input.right.data() + start), out.left.data() + start,
                              out.right.data() + start, n);
    }
    return out;
}

class Fv3LanePaths : public testing::TestWithParam<LaneCase>
{
};

TEST_P (Fv3LanePaths, EveryAvailablePathGivesThePortableBits)
{
    const LaneCase& c = GetParam();
    const StereoSignal input = noiseBurst (7, 0.05f, c.sampleRate, static_cast<long> (c.sampleRate * 0.5f));
    const StereoSignal portable = renderTail (c, fv3::lanepath::portable, input);
    for (const auto path : { fv3::lanepath::sse2 })
    {
        if (!fv3::lanePathAvailable (path))
            continue;
        const StereoSignal other = renderTail (c, path, input);
        EXPECT_EQ (
            0, std::memcmp (portable.left.data(), other.left.data(), portable.left.size() * sizeof (float)));
        EXPECT_EQ (0, std::memcmp (portable.right.data(), other.right.data(),
                                   portable.right.size() * sizeof (float)));
    }
}

// Block lengths around the engine's internal chunk of 64; the smallest room at 8 kHz makes lines whose
// excursion is limited by their size, which then make their own modulation taps.
INSTANTIATE_TEST_SUITE_P (Cases, Fv3LanePaths,
                          testing::Values (LaneCase { "defaults_48k_block512", 48000.0f, 1.0f, 512 },
                                           LaneCase { "block1", 44100.0f, 0.6f, 1 },
                                           LaneCase { "block63", 44100.0f, 0.6f, 63 },
                                           LaneCase { "block65", 96000.0f, 1.0f, 65 },
                                           LaneCase { "smallRoom_8k", 8000.0f, 0.01f, 100 }),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace
} // namespace fv3test
