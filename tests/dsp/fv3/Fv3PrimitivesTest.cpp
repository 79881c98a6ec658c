// Building blocks of the fv3 engines: filter designs and size rounding against values freeverb3 itself
// produces (their float/double split decides the last bits), and the content-keeping resize of the lines.
#include "fv3/delay.h"
#include "fv3/delaym.h"
#include "fv3/filters.h"
#include "fv3/utils.h"
#include "simd/Paths.h"

#include "FloatingPointMode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <vector>

namespace fv3
{
namespace
{
struct DesignCase
{
    const char* name;
    std::vector<float> (*design)();
    std::vector<float> expected; // as freeverb3 computes them, 9 significant digits
};
void PrintTo (const DesignCase& c, std::ostream* os) { *os << c.name; }

std::vector<float> coefficients (const iir_1st& f) { return { f.getb1(), f.getb2(), f.geta2() }; }
std::vector<float> coefficients (const biquad& f)
{
    return { f.getb0(), f.getb1(), f.getb2(), f.geta1(), f.geta2() };
}

// Gain of a decay shelf for a loop of the given storage length, as the tail's decay design derives it.
float shelfGainDb (float loopLength, float rt60, float fs, float factor)
{
    const float e = (-3.0f * loopLength) / (rt60 * fs);
    return ratioToDb (std::pow (10.0f, (e / factor) * (1.0f - factor)));
}

const DesignCase kDesigns[] = {
    { "TailOutputLowpass10kAt48k",
      []
      {
          iir_1st f;
          f.setLPF_BW (10000.0f, 48000.0f);
          return coefficients (f);
      },
      { 0.434173733f, 0.434173733f, 0.131652519f } },
    { "OutputHighpass4HzAt48k",
      []
      {
          iir_1st f;
          f.setHPF_BW (4.0f, 48000.0f);
          return coefficients (f);
      },
      { 0.999738276f, -0.999738276f, 0.999476552f } },
    { "EarlyOutputLowpass20kAt48k",
      []
      {
          iir_1st f;
          f.setLPF_BW (20000.0f, 48000.0f);
          return coefficients (f);
      },
      { 0.788675129f, 0.788675129f, -0.577350259f } },
    { "Lfo1Smoother0p9HzAt48k",
      []
      {
          iir_1st f;
          f.setLPF_BW (0.9f, 48000.0f);
          return coefficients (f);
      },
      { 5.89013944e-05f, 5.89013944e-05f, 0.999882221f } },
    { "SpinSmoother0p3HzAt48k",
      []
      {
          iir_1st f;
          f.setLPF_BW (0.3f, 48000.0f);
          return coefficients (f);
      },
      { 1.963457e-05f, 1.963457e-05f, 0.999960721f } },
    { "CrossAllpass750HzAt48k",
      []
      {
          biquad f;
          f.setAPF_RBJ (750.0f, 4.0f, 48000.0f);
          return coefficients (f);
      },
      { 0.688836932f, -1.68070471f, 1.0f, -1.68070471f, 0.688836932f } },
    { "DiffusionAllpass150HzAt48k",
      []
      {
          biquad f;
          f.setAPF_RBJ (150.0f, 4.0f, 48000.0f);
          return coefficients (f);
      },
      { 0.928980947f, -1.92860913f, 1.0f, -1.92860913f, 0.928980947f } },
    { "LowShelfFactorHalfAt48k",
      []
      {
          biquad f;
          f.setLSF_RBJ (200.0f, shelfGainDb (4818.0f, 2.5f, 48000.0f, 0.5f), 1.0f, 48000.0f);
          return coefficients (f);
      },
      { 0.997434378f, -1.96041656f, 0.963567197f, -1.9603231f, 0.961095095f } },
    { "HighShelfFactorHalfAt48k",
      []
      {
          biquad f;
          f.setHSF_RBJ (6000.0f, shelfGainDb (4818.0f, 2.5f, 48000.0f, 0.5f), 1.0f, 48000.0f);
          return coefficients (f);
      },
      { 0.815449953f, -0.717536092f, 0.254361987f, -1.00317514f, 0.355450988f } },
    // At 0 dB the shelf is not exactly transparent; b0 is one ulp below 1.
    { "HighShelfFactorOneAt44k1",
      []
      {
          biquad f;
          f.setHSF_RBJ (6000.0f, 0.0f, 1.0f, 44100.0f);
          return coefficients (f);
      },
      { 0.99999994f, -0.855989516f, 0.304210335f, -0.855989516f, 0.304210335f } },
    { "DcBlocker2p5HzAt48k",
      []
      {
          dccut f;
          f.setCutOnFreq (2.5f, 48000.0f);
          return std::vector<float> { f.getgain() };
      },
      { 0.999433339f } },
};

class Fv3Design : public testing::TestWithParam<DesignCase>
{
};

TEST_P (Fv3Design, MatchesFreeverb3CoefficientsExactly)
{
    EXPECT_EQ (GetParam().design(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P (Filters, Fv3Design, testing::ValuesIn (kDesigns),
                          [] (const testing::TestParamInfo<DesignCase>& info)
                          { return std::string (info.param.name); });

TEST (Fv3Sizes, RoundLikeFreeverb3)
{
    struct Row
    {
        const char* what;
        float def, factor;
        long expected;
    };
    const Row rows[] = {
        { "loop delay 0 at TF 30816", 0.153129f - 0.020346f, 30816.0f, 4139 - 48 },
        { "loop diffuser 0 at TF 30816", 0.020346f, 30816.0f, 679 - 48 },
        { "input allpass L0 at TF 30816", 617.0f, 30816.0f / 34125.0f, 574 - 17 },
        { "input excursion at 48 kHz", 10.0f, 48000.0f / 34125.0f, 17 },
        { "input excursion at 44.1 kHz", 10.0f, 44100.0f / 34125.0f, 13 },
        { "spin comb 0.15 ms at 48 kHz", 0.15f, 48.0f, 7 },
        { "spin comb 22 ms at 48 kHz", 22.0f, 48.0f, 1061 },
        { "25 and 27 are composite", 24.0f, 1.0f, 29 },
        { "49 is composite", 48.0f, 1.0f, 53 },
        { "wander 0 still gives one sample (1 counts as prime)", 0.0f, 48.0f, 1 },
    };
    for (const Row& row : rows)
        EXPECT_EQ (primeSizeFor (row.def, row.factor), row.expected) << row.what;
    EXPECT_EQ (sizeFor (0.001f, 44100.0f), 44) << "loop excursion is not rounded to a prime";
}

std::vector<float> drain (delay& line, int n)
{
    std::vector<float> out;
    for (int i = 0; i < n; ++i)
        out.push_back (line.process (0.0f));
    return out;
}

// A changed length keeps every sample at its age: growing delays the held samples by the extra length,
// shrinking drops the oldest. Equal lengths change nothing.
TEST (Fv3Resize, PlainDelayKeepsSamplesAtTheirAge)
{
    struct Row
    {
        long newSize;
        std::vector<float> expected;
    };
    const Row rows[] = {
        { 5, { 0, 0, 3, 4, 5 } },
        { 2, { 4, 5 } },
        { 3, { 3, 4, 5 } },
    };
    for (const Row& row : rows)
    {
        delay line;
        line.reserve (8);
        line.setsize (3);
        for (float x : { 1.0f, 2.0f, 3.0f, 4.0f, 5.0f }) // wraps, so the oldest sample is mid-buffer
            line.process (x);
        line.setsize (row.newSize);
        EXPECT_EQ (drain (line, static_cast<int> (row.newSize)), row.expected)
            << "resize 3 -> " << row.newSize;
    }
}

TEST (Fv3Resize, TapLineKeepsNewestSamples)
{
    delayline line;
    line.reserve (8);
    line.setsize (4);
    for (float x : { 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f })
        line.push (x);

    line.setsize (6);
    std::vector<float> taps;
    for (long k = 0; k < 6; ++k)
        taps.push_back (line.tap (k));
    EXPECT_EQ (taps, (std::vector<float> { 6, 5, 4, 3, 0, 0 }));

    // Round the ring and past its start: every tap still reads its own age.
    for (float x : { 7.0f, 8.0f, 9.0f, 10.0f, 11.0f, 12.0f, 13.0f })
        line.push (x);
    taps.clear();
    for (long k = 0; k < 6; ++k)
        taps.push_back (line.tap (k));
    EXPECT_EQ (taps, (std::vector<float> { 13, 12, 11, 10, 9, 8 }));

    line.setsize (2);
    EXPECT_EQ (line.tap (0), 13.0f);
    EXPECT_EQ (line.tap (1), 12.0f);
}

// A block appended at once sees the same history as the same samples pushed one by one, also when the
// buffer runs full and the newest samples move back to its start.
TEST (Fv3Resize, TapLineBlocksSeeTheHistoryOfSinglePushes)
{
    delayline single, blocks;
    for (delayline* line : { &single, &blocks })
    {
        line->reserve (8);
        line->setsize (5);
    }
    // Values stay exact as floats; the run is long enough to fill the buffer several times.
    float next = 1.0f;
    const long blockLengths[] = { 3, 1, 11, 7, 64, 2, 9, 63 };
    for (long b = 0; next < 4.0f * static_cast<float> (blocks.longestAppend() + 5); ++b)
    {
        const long blockLength = blockLengths[b % 8];
        ASSERT_LE (blockLength, blocks.longestAppend());
        std::vector<float> x (static_cast<size_t> (blockLength));
        for (float& v : x)
            v = next++;
        const float* p = blocks.append (x.data(), blockLength);
        for (long s = 0; s < blockLength; ++s)
        {
            single.push (x[static_cast<size_t> (s)]);
            for (long k = 0; k < 5; ++k)
                ASSERT_EQ (p[s - k], single.tap (k)) << "sample " << p[s] << ", tap " << k;
        }
    }
    for (long k = 0; k < 5; ++k)
        EXPECT_EQ (blocks.tap (k), single.tap (k));
}

std::uint32_t bitsOfSample (float v)
{
    std::uint32_t bits;
    std::memcpy (&bits, &v, sizeof bits);
    return bits;
}

// freeverb3's modulated line as it stands: a ring of S + M samples, the read index 2M ahead of the write
// index (unreduced when S == M), every index wrapped on its own.
class ReferenceModLine
{
public:
    ReferenceModLine (long size, long excursion)
        : excursion (excursion), data (static_cast<size_t> (size + excursion)), readIndex (2 * excursion)
    {
    }

    float process (float x, float u)
    {
        const long length = static_cast<long> (data.size());
        const float offset =
            static_cast<float> ((static_cast<double> (u) + 1.0) * static_cast<double> (excursion));
        const float whole = std::floor (offset);
        const float eta = 1.0f - (offset - whole);
        long a = readIndex - static_cast<long> (whole);
        if (a < 0)
            a += length;
        else if (a >= length)
            a -= length;
        const long b = a == 0 ? length - 1 : a - 1;
        last = flush (data[static_cast<size_t> (b)] + eta * (data[static_cast<size_t> (a)] - last));
        if (++readIndex >= length)
            readIndex = 0;
        data[static_cast<size_t> (writeIndex)] = x;
        if (++writeIndex >= length)
            writeIndex = 0;
        return last;
    }

private:
    long excursion;
    std::vector<float> data;
    long readIndex, writeIndex = 0;
    float last = 0.0f;
};

// The line keeps copies of its ring's ends so that no read wraps; every read must still land where
// freeverb3's wrapped indices land, at the full swing too, also for S == M and after a mute.
TEST (Fv3ModulatedLine, ReadsWhereTheWrappedRingReads)
{
    for (const auto& [size, excursion] :
         { std::pair { 5L, 2L }, { 3L, 3L }, { 1L, 1L }, { 7L, 0L }, { 4L, 1L }, { 40L, 11L } })
    {
        delaym line;
        line.reserve (size + excursion, excursion);
        line.setgain (1.0f);
        line.setsize (size, excursion);
        ReferenceModLine reference (size, excursion);
        const long length = size + excursion;
        for (int round = 0; round < 2; ++round)
        {
            for (long n = 0; n < 6 * length + 5; ++n)
            {
                // Full swings both ways, the centre and values in between.
                const float swings[] = { 1.0f, -1.0f, 0.0f, 0.3f, -0.77f, 0.999f, 0.5f };
                const float u = swings[static_cast<size_t> (n * 3 % 7)];
                const float x = static_cast<float> (n + 1) * 0.25f;
                ASSERT_EQ (bitsOfSample (line.process (x, u)), bitsOfSample (reference.process (x, u)))
                    << "S " << size << ", M " << excursion << ", sample " << n << ", round " << round;
            }
            line.mute();
            reference = ReferenceModLine (size, excursion);
        }
    }
}

// A chunk's taps, made a register at a time on every lane path, are ModTap's own, sample by sample,
// for both swings, at full swing and next to whole offsets, for any chunk length.
TEST (Fv3ModulatedLine, TapRowsAreModTapsSampleBySample)
{
    std::vector<float> u;
    for (const float v : { 1.0f, -1.0f, 0.0f, 0.5f, -0.5f, 0.999999f, -0.999999f, 1.0e-30f, -0.0f })
        u.push_back (v);
    for (int k = 0; k < 40; ++k)
        u.push_back (std::sin (0.37f * static_cast<float> (k)));
    const long m = static_cast<long> (std::min<size_t> (u.size(), TapRow::kLength));
    for (const long excursion : { 0L, 1L, 3L, 10L, 56L })
        for (const bool negated : { false, true })
            for (const long length : { m, m - 3, 1L })
                for (const auto path : { lanepath::portable, lanepath::sse2, lanepath::avx2 })
                {
                    if (!lanePathAvailable (path))
                        continue;
                    SCOPED_TRACE ("path " + std::to_string (static_cast<int> (path)));
                    TapRow row;
                    simd::withPath (
                        path, [&] (auto p)
                        { row.make<typename decltype (p)::widest> (u.data(), negated, excursion, length); });
                    for (long s = 0; s < length; ++s)
                    {
                        const ModTap tap = ModTap::at (
                            negated ? -u[static_cast<size_t> (s)] : u[static_cast<size_t> (s)], excursion);
                        ASSERT_EQ (bitsOfSample (row.u[s]), bitsOfSample (tap.u)) << s;
                        ASSERT_EQ (row.whole[s], tap.whole) << s;
                        ASSERT_EQ (bitsOfSample (row.eta[s]), bitsOfSample (tap.eta))
                            << "u " << tap.u << ", excursion " << excursion;
                    }
                }
}

class Fv3ModulatedResize : public testing::Test
{
protected:
    // Unmodulated delay of 5 samples with a 2-sample excursion, fed 1, 2, ..., 20.
    void SetUp() override
    {
        line.reserve (16);
        line.setgain (1.0f);
        line.setsize (5, 2);
        for (int n = 1; n <= 20; ++n)
            ASSERT_EQ (line.process (static_cast<float> (n), 0.0f), n > 5 ? n - 5.0f : 0.0f);
    }

    std::vector<float> continueRamp (int count)
    {
        std::vector<float> out;
        for (int n = 21; n < 21 + count; ++n)
            out.push_back (line.process (static_cast<float> (n), 0.0f));
        return out;
    }

    delaym line;
};

// The interpolator is re-primed from the kept samples, so the new delay starts cleanly instead of
// ringing at Nyquist against the old output.
TEST_F (Fv3ModulatedResize, GrowingContinuesWithTheHeldSamples)
{
    line.setsize (8, 2); // held ages 1..7; age 8 at the next sample was not held
    EXPECT_EQ (continueRamp (4), (std::vector<float> { 0, 14, 15, 16 }));
}

TEST_F (Fv3ModulatedResize, ShrinkingContinuesAtTheShorterDelay)
{
    line.setsize (3, 2);
    EXPECT_EQ (continueRamp (3), (std::vector<float> { 18, 19, 20 }));
}

TEST_F (Fv3ModulatedResize, SameLengthChangesNothing)
{
    line.setsize (5, 2);
    EXPECT_EQ (continueRamp (3), (std::vector<float> { 16, 17, 18 }));
}

} // namespace
} // namespace fv3

namespace fv3
{
namespace
{
std::uint32_t bitsOf (float v)
{
    std::uint32_t bits;
    std::memcpy (&bits, &v, sizeof bits);
    return bits;
}
} // namespace

// The flush against freeverb3's definition, bit for bit, the signs of zero included.
TEST (Fv3Flush, KeepsNormalsAndZerosAndClearsEverythingElse)
{
    using limits = std::numeric_limits<float>;
    for (const float v :
         { 0.0f, -0.0f, limits::denorm_min(), -limits::denorm_min(), limits::min() * 0.5f, limits::min(),
           -limits::min(), 1.0f, -3.5f, limits::max(), -limits::max(), limits::infinity(),
           -limits::infinity(), limits::quiet_NaN(), -limits::quiet_NaN() })
    {
        const float expected = (std::isnormal (v) || v == 0.0f) ? v : 0.0f;
        EXPECT_EQ (bitsOf (flush (v)), bitsOf (expected)) << v;
    }
}
// The state check's fast scan against the plain definition, for every kind of value at every place of
// the scan (the unrolled body and the rest), with denormals kept and flushed, on every lane path.
TEST (Fv3StateCheck, ScanAgreesWithTheDefinitionForEveryKindOfValueAndLimit)
{
    using limits = std::numeric_limits<float>;
    const float limitsToTry[] {
        1.0e6f,        1.0e-12f,           limits::min(),       0.0f, limits::denorm_min(),
        limits::max(), limits::infinity(), limits::quiet_NaN(), -1.0f
    };
    for (const bool flushDenormals : { false, true })
    {
        const FloatingPointMode mode (flushDenormals);
        for (const float limit : limitsToTry)
        {
            const float values[] { 0.0f,
                                   -0.0f,
                                   limits::denorm_min(),
                                   -limits::min(),
                                   limit,
                                   -limit,
                                   std::nextafter (limit, limits::infinity()),
                                   limits::max(),
                                   limits::infinity(),
                                   -limits::infinity(),
                                   limits::quiet_NaN(),
                                   -limits::quiet_NaN() };
            // Lengths around the vector loops' steps and their overlapping last loads.
            for (const float v : values)
                for (const long length : { 3L, 5L, 9L, 35L, 47L })
                    for (const long at : { 0L, 2L, 4L, 7L, 8L, 15L, 16L, 31L, 32L, 34L, 40L, 46L })
                    {
                        if (at >= length)
                            continue;
                        std::vector<float> data ((size_t) length, 0.0f);
                        data[(size_t) at] = v;
                        bool expected = true;
                        for (const float x : data)
                            expected = expected && within (x, limit);
                        EXPECT_EQ (allWithin (data.data(), (long) data.size(), limit), expected)
                            << v << " at " << at << " of " << length << ", limit " << limit
                            << (flushDenormals ? " (flushing)" : "");
                        for (const auto path : { lanepath::portable, lanepath::sse2, lanepath::avx2 })
                            if (lanePathAvailable (path))
                            {
                                EXPECT_EQ (allWithinOn (path, data.data(), (long) data.size(), limit),
                                           expected)
                                    << v << " at " << at << " of " << length << ", limit " << limit
                                    << ", path " << (int) path;
                            }
                    }
        }
    }
}

// A plain delay run a block at a time gives what sample-by-sample calls give, for lines shorter and
// longer than the block, in place or not.
TEST (Fv3Delay, BlocksGiveWhatSingleSamplesGive)
{
    for (const long size : { 0L, 1L, 5L, 64L, 300L })
        for (const bool inPlace : { false, true })
        {
            delay single, blocks;
            single.reserve (300);
            blocks.reserve (300);
            single.setsize (size);
            blocks.setsize (size);
            long next = 0;
            for (const long m : { 3L, 64L, 1L, 130L, 64L })
            {
                std::vector<float> in ((size_t) m), out ((size_t) m);
                for (auto& x : in)
                    x = static_cast<float> (++next) * 0.25f;
                std::vector<float> expected ((size_t) m);
                for (long k = 0; k < m; ++k)
                    expected[(size_t) k] = single.process (in[(size_t) k]);
                float* const target = inPlace ? in.data() : out.data();
                blocks.process (in.data(), target, m);
                for (long k = 0; k < m; ++k)
                    ASSERT_EQ (target[k], expected[(size_t) k]) << "size " << size << ", sample " << k;
            }
        }
}

} // namespace fv3
