// Both engines run on every lane path this build and processor offer (the tail's eight loop channels, and
// the output stages of both, left and right as a pair); each path must give the same bits as the plain
// C++ one, at any block length, at sizes where lines limit their excursion, and with the pre-delay on the
// wet or on the dry side.
#include "ReverbCoreHarness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <string>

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
    long tailInitialDelay; // > 0 delays the tail's wet output, < 0 its dry signal
};
void PrintTo (const LaneCase& c, std::ostream* os) { *os << c.name; }

StereoSignal render (fv3::revbase_f& engine, const LaneCase& c, fv3::lanepath path, const StereoSignal& input)
{
    engine.setlanepath (path);
    StereoSignal out { std::vector<float> (input.left.size()), std::vector<float> (input.right.size()) };
    for (long start = 0; start < input.frames(); start += c.blockSize)
    {
        const long n = std::min (c.blockSize, input.frames() - start);
        engine.processreplace (const_cast<float*> (input.left.data() + start),
                               const_cast<float*> (input.right.data() + start), out.left.data() + start,
                               out.right.data() + start, n);
    }
    return out;
}

StereoSignal renderTail (const LaneCase& c, fv3::lanepath path, const StereoSignal& input)
{
    auto tail = std::make_unique<fv3::zrev2_f>();
    tail->setSampleRate (c.sampleRate);
    tail->setRSFactor (c.roomFactor);
    tail->setrt60 (3.0f);
    tail->setwander (3.0f);
    tail->setInitialDelay (c.tailInitialDelay);
    return render (*tail, c, path, input);
}

StereoSignal renderEarly (const LaneCase& c, fv3::lanepath path, const StereoSignal& input)
{
    auto early = std::make_unique<fv3::earlyref_f>();
    early->setSampleRate (c.sampleRate);
    early->setRSFactor (c.roomFactor);
    early->setwidth (0.7f);
    return render (*early, c, path, input);
}

void expectSameBits (const StereoSignal& expected, const StereoSignal& actual)
{
    EXPECT_EQ (0,
               std::memcmp (expected.left.data(), actual.left.data(), expected.left.size() * sizeof (float)));
    EXPECT_EQ (
        0, std::memcmp (expected.right.data(), actual.right.data(), expected.right.size() * sizeof (float)));
}

class Fv3LanePaths : public testing::TestWithParam<LaneCase>
{
};

TEST_P (Fv3LanePaths, EveryAvailablePathGivesThePortableBits)
{
    const LaneCase& c = GetParam();
    const StereoSignal input = noiseBurst (7, 0.05f, c.sampleRate, static_cast<long> (c.sampleRate * 0.5f));
    const StereoSignal portableTail = renderTail (c, fv3::lanepath::portable, input);
    const StereoSignal portableEarly = renderEarly (c, fv3::lanepath::portable, input);
    for (const auto path : { fv3::lanepath::sse2, fv3::lanepath::avx2 })
    {
        if (!fv3::lanePathAvailable (path))
            continue;
        {
            SCOPED_TRACE ("tail");
            expectSameBits (portableTail, renderTail (c, path, input));
        }
        {
            SCOPED_TRACE ("early reflections");
            expectSameBits (portableEarly, renderEarly (c, path, input));
        }
    }
}

// Block lengths around the engines' internal chunks of 64; the smallest room at 8 kHz makes lines whose
// excursion is limited by their size, which then make their own modulation taps.
INSTANTIATE_TEST_SUITE_P (Cases, Fv3LanePaths,
                          testing::Values (LaneCase { "defaults_48k_block512", 48000.0f, 1.0f, 512, 4 },
                                           LaneCase { "block1", 44100.0f, 0.6f, 1, 0 },
                                           LaneCase { "block63", 44100.0f, 0.6f, 63, 100 },
                                           LaneCase { "block65", 96000.0f, 1.0f, 65, -37 },
                                           LaneCase { "smallRoom_8k", 8000.0f, 0.01f, 100, 1 }),
                          [] (const auto& info) { return std::string (info.param.name); });
// The vector paths run their recursions without freeverb3's flush and fall back to the flushed steps
// where the flush would have changed a value; the portable path always flushes. Input that makes the
// flush matter (denormals, a NaN, infinities, overflowing values), at blocks around the chunks, must
// still give the portable bits.
TEST (Fv3LanePaths, InputThatTheFlushChangesGivesThePortableBits)
{
    using limits = std::numeric_limits<float>;
    constexpr float rate = 48000.0f;
    const struct
    {
        const char* name;
        float value;
    } hostile[] = { { "denormal", limits::denorm_min() * 3.0f },
                    { "smallest normal", -limits::min() },
                    { "NaN", limits::quiet_NaN() },
                    { "infinity", -limits::infinity() },
                    { "overflowing", limits::max() } };
    for (const auto& h : hostile)
        for (const long blockSize : { 1L, 64L, 100L })
        {
            SCOPED_TRACE (std::string (h.name) + ", blocks of " + std::to_string (blockSize));
            StereoSignal input = noiseBurst (3, 0.02f, rate, 9600);
            // Quiet input that decays into denormals, with the hostile samples in a burst of their own.
            for (long n = 0; n < input.frames(); ++n)
            {
                input.left[static_cast<size_t> (n)] *= 1.0e-36f;
                input.right[static_cast<size_t> (n)] *= 1.0e-36f;
            }
            for (long n = 3000; n < 3010; ++n)
                (n % 2 == 0 ? input.left : input.right)[static_cast<size_t> (n)] = h.value;
            const LaneCase c { h.name, rate, 0.5f, blockSize, 0 };
            const StereoSignal portableTail = renderTail (c, fv3::lanepath::portable, input);
            const StereoSignal portableEarly = renderEarly (c, fv3::lanepath::portable, input);
            for (const auto path : { fv3::lanepath::sse2, fv3::lanepath::avx2 })
            {
                if (!fv3::lanePathAvailable (path))
                    continue;
                expectSameBits (portableTail, renderTail (c, path, input));
                expectSameBits (portableEarly, renderEarly (c, path, input));
            }
        }
}

// A sleeping reverb only advances the tail's modulation. After it, the tail must sound exactly as one that
// processed the same stretch of silence: from a fresh start (the oscillators' first values are zeros,
// which the fast advance hands back to the exact one), across the oscillators' renormalisation and for
// lengths that are not whole stretches, on every lane path.
TEST (Fv3LanePaths, AdvancingTheModulationIsProcessingSilence)
{
    constexpr float rate = 48000.0f;
    const StereoSignal noise = noiseBurst (11, 0.05f, rate, 4800);
    for (const auto path : { fv3::lanepath::portable, fv3::lanepath::sse2, fv3::lanepath::avx2 })
    {
        if (!fv3::lanePathAvailable (path))
            continue;
        for (const long silence : { 1L, 63L, 4097L, 23456L })
        {
            auto advanced = std::make_unique<fv3::zrev2_f>();
            auto processed = std::make_unique<fv3::zrev2_f>();
            for (fv3::zrev2_f* tail : { advanced.get(), processed.get() })
            {
                tail->setSampleRate (rate);
                tail->setlanepath (path);
            }
            advanced->advanceModulation (silence);
            std::vector<float> zeros (static_cast<size_t> (silence)), sink (static_cast<size_t> (silence));
            processed->processreplace (zeros.data(), zeros.data(), sink.data(), sink.data(), silence);

            const LaneCase c { "after silence", rate, 1.0f, 512, 0 };
            const StereoSignal a = render (*advanced, c, path, noise);
            const StereoSignal b = render (*processed, c, path, noise);
            EXPECT_EQ (0, std::memcmp (a.left.data(), b.left.data(), a.left.size() * sizeof (float)))
                << silence;
            EXPECT_EQ (0, std::memcmp (a.right.data(), b.right.data(), a.right.size() * sizeof (float)))
                << silence;
        }
    }
}

} // namespace
} // namespace fv3test
