// Settings applied while the reverb runs: unlike freeverb3, applying never clears the reverb, identical
// values change nothing at all, and neither setters nor processing touch the heap after preparation.
#include "AllocationCounter.h"
#include "ReverbCoreHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>

namespace fv3test
{
namespace
{
// Frame at which renderWithChange applies the second settings; 40000 is not a multiple of the
// 1024-frame host block, so the first range ends in a 64-frame block and the second restarts its
// blocks at 40000.
constexpr long kChangeAt = 40000;
// Width of the energy windows on either side of the change: 2048 frames, about 43 ms at 48 kHz.
constexpr long kWindow = 2048;

// Compares raw bytes rather than using ==, so +0 against -0 or differing NaN bits count as
// differences; the sizes are checked first so memcmp never reads past the shorter vector.
bool bitIdentical (const StereoSignal& a, const StereoSignal& b)
{
    return a.left.size() == b.left.size() && a.right.size() == b.right.size() &&
           std::memcmp (a.left.data(), b.left.data(), a.left.size() * sizeof (float)) == 0 &&
           std::memcmp (a.right.data(), b.right.data(), a.right.size() * sizeof (float)) == 0;
}

// Zero-filled output buffers of the input's lengths, which renderRange writes into in place.
StereoSignal silenceLike (const StereoSignal& s)
{
    return { std::vector<float> (s.left.size()), std::vector<float> (s.right.size()) };
}

// Renders input, applying `changed` at kChangeAt.
StereoSignal renderWithChange (float sampleRate, const CoreSettings& initial, const CoreSettings& changed,
                               const StereoSignal& input)
{
    // The reapply test compares this with render(), whose blocks stay on multiples of 1024, so a
    // match also needs output that does not depend on where the block boundaries fall.
    auto core = makeCore (sampleRate, initial);
    StereoSignal out = silenceLike (input);
    renderRange (*core, input, out, 0, kChangeAt);
    core->apply (changed);
    renderRange (*core, input, out, kChangeAt, input.frames());
    return out;
}

struct SettingsCase
{
    const char* name;
    float sampleRate;
    CoreSettings settings;
};
void PrintTo (const SettingsCase& c, std::ostream* os) { *os << c.name; }

CoreSettings widePreDelayed()
{
    CoreSettings s; // width < 1 makes the early cross-feed audible; pre-delay and wander fill their lines
    s.width = 0.5f;
    // 1014 samples at 44.1 kHz, whose stored (quantised) value re-derives to 1013 in freeverb3's sizing.
    s.preDelayMs = 23.0f;
    s.wander = 3.0f;
    s.roomScale = 0.5f;
    return s;
}

class Fv3Reapply : public testing::TestWithParam<SettingsCase>
{
};

TEST_P (Fv3Reapply, IdenticalSettingsMidRenderLeaveOutputBitIdentical)
{
    const SettingsCase& c = GetParam();
    // 0.5 s of noise is 24000 frames at 48 kHz (22050 at 44.1 kHz), so the reapply at frame 40000
    // lands in the decaying tail.
    const StereoSignal input = noiseBurst (7, 0.5f, c.sampleRate, 72000);
    auto plainCore = makeCore (c.sampleRate, c.settings);
    const StereoSignal plain = render (*plainCore, input);

    const StereoSignal reapplied = renderWithChange (c.sampleRate, c.settings, c.settings, input);

    EXPECT_TRUE (bitIdentical (reapplied, plain));
}

// The name generator and PrintTo both use the case name, so each instance's test name reads like
// Settings/Fv3Reapply.IdenticalSettingsMidRenderLeaveOutputBitIdentical/Defaults48k.
INSTANTIATE_TEST_SUITE_P (Settings, Fv3Reapply,
                          testing::Values (SettingsCase { "Defaults48k", 48000.0f, CoreSettings {} },
                                           SettingsCase { "WidePreDelayed44k1", 44100.0f, widePreDelayed() }),
                          [] (const testing::TestParamInfo<SettingsCase>& info)
                          { return std::string (info.param.name); });

double windowDb (const StereoSignal& s, long from, long to)
{
    return 10.0 * std::log10 (energy (s.left, from, to) + energy (s.right, from, to));
}

struct ChangeCase
{
    const char* name;
    void (*change) (CoreSettings&);
};
void PrintTo (const ChangeCase& c, std::ostream* os) { *os << c.name; }

class Fv3SettingChange : public testing::TestWithParam<ChangeCase>
{
};

// freeverb3 restarts its loop on every apply, which drops the tail by about 45 dB.
TEST_P (Fv3SettingChange, KeepsTheTailRunning)
{
    const float sampleRate = 48000.0f;
    // The input ends exactly where the after-window ends: 40000 + 2048 = 42048 frames.
    const StereoSignal input = noiseBurst (5, 0.5f, sampleRate, kChangeAt + kWindow);
    CoreSettings changed;
    // The changed settings start from the defaults and differ in the single field the case sets.
    GetParam().change (changed);

    const StereoSignal out = renderWithChange (sampleRate, CoreSettings {}, changed, input);

    const double beforeDb = windowDb (out, kChangeAt - kWindow, kChangeAt);
    const double afterDb = windowDb (out, kChangeAt, kChangeAt + kWindow);
    // The tail's energy just after the change must stay within 6 dB of the energy just before it,
    // so a loop cleared on apply fails by a wide margin.
    EXPECT_NEAR (afterDb, beforeDb, 6.0);
}

INSTANTIATE_TEST_SUITE_P (
    Changes, Fv3SettingChange,
    testing::Values (ChangeCase { "Decay2p5To5", [] (CoreSettings& s) { s.decaySeconds = 5.0f; } },
                     ChangeCase { "RoomScale0p8To0p6", [] (CoreSettings& s) { s.roomScale = 0.6f; } },
                     ChangeCase { "RoomScale0p8To1", [] (CoreSettings& s) { s.roomScale = 1.0f; } }),
    [] (const testing::TestParamInfo<ChangeCase>& info) { return std::string (info.param.name); });

class Fv3NoAllocation : public testing::TestWithParam<float>
{
};

TEST_P (Fv3NoAllocation, SettersAndProcessingNeverTouchTheHeapAfterPrepare)
{
    const float sampleRate = GetParam();
    // The core is built here rather than through makeCore, so that its first apply happens inside
    // the counted scope.
    auto core = std::make_unique<ReverbCore>();
    core->prepare (sampleRate);
    const StereoSignal input = noiseBurst (11, 0.05f, sampleRate, 9000);
    StereoSignal out = silenceLike (input);
    StereoSignal longCall = silenceLike (input);
    // Shortest and longest room, pre-delay and wander, applied back and forth, so apply has to
    // move between the smallest and largest line lengths without resizing anything.
    CoreSettings smallest;
    smallest.roomScale = 0.2f;
    smallest.preDelayMs = 0.0f;
    smallest.wander = 0.0f;
    CoreSettings largest;
    largest.roomScale = 1.0f;
    largest.preDelayMs = 250.0f;
    largest.wander = 5.0f;
    largest.decaySeconds = 20.0f;

    // The skip comes after the buffers above are allocated, and those allocations fall outside the
    // counter's scope.
    if (!ScopedAllocationCounter::isSupported())
        GTEST_SKIP() << "the sanitizer owns the allocator";

    ScopedAllocationCounter allocations;
    core->apply (CoreSettings {});
    renderRange (*core, input, out, 0, 2000);
    core->apply (smallest);
    renderRange (*core, input, out, 2000, 4000);
    core->apply (largest);
    renderRange (*core, input, out, 4000, 6000);
    core->apply (smallest);
    renderRange (*core, input, out, 6000, 9000);
    // Calls longer than any sub-block must not need bigger buffers either.
    core->processTail (input.left.data(), input.right.data(), longCall.left.data(), longCall.right.data(),
                       input.frames());
    EXPECT_EQ (allocations.getCount(), 0);
    // Only the output of the process calls is checked for finite samples; longCall is not.
    for (long i = 0; i < out.frames(); ++i)
        ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << "frame " << i;
}

// At 192 kHz, the 250 ms pre-delay is 48000 samples, against 11025 samples at 44.1 kHz.
INSTANTIATE_TEST_SUITE_P (Rates, Fv3NoAllocation, testing::Values (192000.0f, 44100.0f),
                          [] (const testing::TestParamInfo<float>& info)
                          { return std::to_string (static_cast<int> (info.param)) + "Hz"; });

} // namespace
} // namespace fv3test
