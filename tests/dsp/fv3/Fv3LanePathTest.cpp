// Both engines run on every lane path this build and processor offer (the tail's eight loop channels, and
// the output stages of both, left and right as a pair); each path must give the same bits as the portable
// one, which takes every anti-denormal step, at any block length, at sizes where lines limit their excursion,
// and with the pre-delay on the wet or on the dry side.
#include "FloatingPointMode.h"
#include "LanePathsHere.h"
#include "ReverbCoreHarness.h"
#include "fv3/modulation.h"

#include <gtest/gtest.h>

#include <cfloat>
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

// A memory of the engine gone bad from a given sample on: its item in the engine's state map, where in
// it, and the value.
struct Poison
{
    long atSample = -1;
    std::size_t item = 0;
    long index = 0;
    float value = 0.0f;
};

StereoSignal render (fv3::revbase_f& engine, const LaneCase& c, fv3::lanepath path, const StereoSignal& input,
                     const Poison& poison = {})
{
    engine.setlanepath (path);
    StereoSignal out { std::vector<float> (input.left.size()), std::vector<float> (input.right.size()) };
    for (long start = 0; start < input.frames(); start += c.blockSize)
    {
        if (start == poison.atSample)
            const_cast<float&> (engine.signalState().value (poison.item, poison.index)) = poison.value;
        const long n = std::min (c.blockSize, input.frames() - start);
        engine.processreplace (const_cast<float*> (input.left.data() + start),
                               const_cast<float*> (input.right.data() + start), out.left.data() + start,
                               out.right.data() + start, n);
    }
    return out;
}

std::unique_ptr<fv3::revbase_f> makeTail (const LaneCase& c)
{
    auto tail = std::make_unique<fv3::zrev2_f>();
    tail->setSampleRate (c.sampleRate);
    tail->setRSFactor (c.roomFactor);
    tail->setrt60 (3.0f);
    tail->setwander (3.0f);
    tail->setInitialDelay (c.tailInitialDelay);
    return tail;
}

std::unique_ptr<fv3::revbase_f> makeEarly (const LaneCase& c)
{
    auto early = std::make_unique<fv3::earlyref_f>();
    early->setSampleRate (c.sampleRate);
    early->setRSFactor (c.roomFactor);
    early->setwidth (0.7f);
    return early;
}

StereoSignal renderTail (const LaneCase& c, fv3::lanepath path, const StereoSignal& input,
                         const Poison& poison = {})
{
    return render (*makeTail (c), c, path, input, poison);
}

StereoSignal renderEarly (const LaneCase& c, fv3::lanepath path, const StereoSignal& input,
                          const Poison& poison = {})
{
    return render (*makeEarly (c), c, path, input, poison);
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

// Every comparison in this file leaves out the paths this machine cannot run; this says which.
TEST (Fv3LanePathsHere, EveryPathRunsOnThisMachine) { skipIfSomeLanePathIsMissing(); }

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
// The vector paths run recursions without freeverb3's anti-denormal step where they can prove it changes
// nothing, and otherwise run them again with it; the portable path always flushes. Input that makes the
// flush matter (denormals, a NaN, infinities, overflowing values), at blocks around the chunks, with and
// without denormal results flushing to zero (the plug-in's audio thread flushes them), must still give
// the portable bits.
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
                    { "overflowing", limits::max() },
                    { "overflowing later", 2.0e37f } };
    for (const bool flushing : { false, true })
        for (const auto& h : hostile)
            for (const long blockSize : { 1L, 64L, 100L })
            {
                const FloatingPointMode mode (flushing);
                SCOPED_TRACE (std::string (h.name) + ", blocks of " + std::to_string (blockSize) +
                              (flushing ? ", denormals flushed" : ""));
                StereoSignal input = noiseBurst (3, 0.02f, rate, 9600);
                // Quiet input that decays into denormals, with the hostile samples in a burst of their own.
                for (long n = 0; n < input.frames(); ++n)
                {
                    input.left[static_cast<size_t> (n)] *= 1.0e-36f;
                    input.right[static_cast<size_t> (n)] *= 1.0e-36f;
                }
                // Alternating signs, so that the filters' memories swing and finite values can overflow.
                for (long n = 3000; n < 3010; ++n)
                    (n % 2 == 0 ? input.left : input.right)[static_cast<size_t> (n)] =
                        n % 4 < 2 ? h.value : -h.value;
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

// A memory gone bad (a NaN, an infinity) reaches the recursions from inside, where input cannot: the
// vector paths must then run again with the anti-denormal steps and give the portable bits, whichever
// memory it is, with and without denormal results flushing to zero.
TEST (Fv3LanePaths, AMemoryGoneBadGivesThePortableBits)
{
    constexpr float rate = 48000.0f;
    const StereoSignal input = noiseBurst (9, 0.02f, rate, 3200);
    const LaneCase c { "poisoned", rate, 0.5f, 64, 0 };
    using Render = StereoSignal (*) (const LaneCase&, fv3::lanepath, const StereoSignal&, const Poison&);
    // Engines of each kind as the renders make them, for their memories' sizes.
    const std::unique_ptr<fv3::revbase_f> tail = makeTail (c), early = makeEarly (c);
    const struct
    {
        const char* name;
        Render render;
        const fv3::statemap& memories;
    } engines[] = { { "tail", renderTail, tail->signalState() },
                    { "early reflections", renderEarly, early->signalState() } };
    for (const bool flushing : { false, true })
        for (const auto& engine : engines)
            for (std::size_t item = 0; item < engine.memories.size(); ++item)
            {
                if (engine.memories.length (item) == 0) // a delay set to no delay
                    continue;
                const FloatingPointMode mode (flushing);
                const float bad = item % 2 == 0 ? std::numeric_limits<float>::quiet_NaN()
                                                : -std::numeric_limits<float>::infinity();
                const Poison poison { 1280, item, engine.memories.length (item) / 2, bad };
                SCOPED_TRACE (std::string (engine.name) + ", memory " + std::to_string (item) +
                              (flushing ? ", denormals flushed" : ""));
                const StereoSignal portable = engine.render (c, fv3::lanepath::portable, input, poison);
                for (const auto path : { fv3::lanepath::sse2, fv3::lanepath::avx2 })
                    if (fv3::lanePathAvailable (path))
                        expectSameBits (portable, engine.render (c, path, input, poison));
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

#if defined(__SSE2__)
// The SSE2 bank steps its sources without the flushes where it can prove they change nothing. From states
// at the edges (values that decay into subnormals, by the last step of a stretch too, or that come in
// subnormal, infinite or NaN, or overflow; the renormalisation inside a stretch), in every combination of
// the processor's denormal modes, with and without its values asked for, it must give the values and leave
// the exact state of the objects stepped one by one.
TEST (Fv3LanePaths, ModulationStepsWithoutFlushesGiveTheFlushedBits)
{
    struct EdgeCase
    {
        const char* name;
        float frequency, re, im, memory, factor;
        long counter;
        std::vector<long> lengths;
    };
    std::vector<long> eachUpTo40 (40);
    for (std::size_t k = 0; k < eachUpTo40.size(); ++k)
        eachUpTo40[k] = static_cast<long> (k) + 1;
    const float inf = std::numeric_limits<float>::infinity();
    const EdgeCase cases[] = {
        { "a fresh start", 0.7f, 1.0f, 0.0f, 0.0f, 0.5f, 0, { 1, 511, 512, 513, 2000 } },
        { "decaying into subnormals", 0.7f, 1.0f, 0.0f, FLT_MIN * 1.002f, 0.0f, 0, eachUpTo40 },
        { "decaying into negative subnormals", 0.7f, 1.0f, 0.0f, -FLT_MIN * 1.002f, 0.0f, 0, { 5, 600 } },
        { "a tiny phase crossing zero", 100.0f, 1.0e-36f, 0.0f, 0.25f, 0.5f, 0, { 100, 512, 1000 } },
        { "a tiny phase dying away", 2400.0f, -1.5e-38f, 0.0f, 0.25f, 0.5f, 0, eachUpTo40 },
        { "a subnormal memory", 0.7f, 0.6f, 0.8f, 1.0e-40f, 0.5f, 0, { 1, 700 } },
        { "a NaN memory", 0.7f, 0.6f, 0.8f, std::numeric_limits<float>::quiet_NaN(), 0.5f, 0, { 1, 700 } },
        { "an infinite phase", 0.7f, inf, 0.5f, 0.25f, 0.5f, 0, { 1, 700 } },
        { "an overflowing phase", 0.7f, 3.0e38f, 3.0e38f, 0.25f, 0.5f, 0, { 3, 700 } },
        { "renormalising", 0.7f, 0.6f, 0.8f, 0.1f, 0.5f, fv3::lfo::kRenormaliseAfter - 300, { 600, 11000 } },
    };
    constexpr unsigned int ftz = fv3::mxcsr::flushToZero, daz = fv3::mxcsr::denormalsAreZero;
    for (const unsigned int mode : { 0u, ftz | daz, ftz, daz })
        for (const auto& c : cases)
            for (const long n : c.lengths)
                for (const bool withValues : { false, true })
                {
                    SCOPED_TRACE (std::string (c.name) + ", " + std::to_string (n) +
                                  " steps, denormal mode " + std::to_string (mode) +
                                  (withValues ? ", values asked for" : ""));
                    fv3::lfo oscillators[2][3];
                    fv3::iir_1st smoothers[2][3];
                    for (auto* bankSources : { &oscillators[0], &oscillators[1] })
                        for (std::size_t k = 0; k < 3; ++k)
                        {
                            fv3::lfo& o = (*bankSources)[k];
                            o.setFreq (c.frequency * (1.0f + 0.1f * static_cast<float> (k)), 48000.0f);
                            o.setPhase ({ c.re, c.im, 0.0f, 0.0f, c.counter });
                        }
                    for (auto* bankSmoothers : { &smoothers[0], &smoothers[1] })
                        for (std::size_t k = 0; k < 3; ++k)
                        {
                            (*bankSmoothers)[k].setLPF_BW (0.7f * (1.0f + static_cast<float> (k)), 48000.0f);
                            (*bankSmoothers)[k].setMemory (k == 1 ? -c.memory : c.memory);
                        }
                    const auto sources = [&] (std::size_t b, std::size_t k) {
                        return fv3::modsource { oscillators[b][k], smoothers[b][k], c.factor };
                    };

                    std::vector<float> values[2][3];
                    fv3::modoutputs outputs[2] = { { nullptr, nullptr, nullptr },
                                                   { nullptr, nullptr, nullptr } };
                    if (withValues)
                        for (std::size_t b = 0; b < 2; ++b)
                        {
                            for (auto& v : values[b])
                                v.assign (static_cast<std::size_t> (n), -1.0f);
                            outputs[b] = { values[b][0].data(), values[b][1].data(), values[b][2].data() };
                        }

                    const unsigned int saved = _mm_getcsr();
                    _mm_setcsr ((saved & ~(ftz | daz)) | mode);
                    // The reference: the objects themselves, step by step.
                    for (long s = 0; s < n; ++s)
                        for (std::size_t k = 0; k < 3; ++k)
                        {
                            const float value = sources (0, k).process();
                            if (withValues)
                                values[0][k][static_cast<std::size_t> (s)] = value;
                        }
                    fv3::modulationbank<simd::sse2Path> (sources (1, 0), sources (1, 1), sources (1, 2))
                        .run (outputs[1], n);
                    _mm_setcsr (saved);

                    for (std::size_t k = 0; k < 3; ++k)
                    {
                        const fv3::lfo::State plain = oscillators[0][k].state(),
                                              lanes = oscillators[1][k].state();
                        const float plainValues[] = { plain.re, plain.im, smoothers[0][k].memory() };
                        const float laneValues[] = { lanes.re, lanes.im, smoothers[1][k].memory() };
                        EXPECT_EQ (0, std::memcmp (plainValues, laneValues, sizeof (plainValues)))
                            << "source " << k;
                        EXPECT_EQ (plain.counter, lanes.counter) << "source " << k;
                        EXPECT_EQ (values[0][k].size(), values[1][k].size());
                        if (withValues)
                        {
                            EXPECT_EQ (0, std::memcmp (values[0][k].data(), values[1][k].data(),
                                                       values[0][k].size() * sizeof (float)))
                                << "values of source " << k;
                        }
                    }
                }
}
#endif

} // namespace
} // namespace fv3test
