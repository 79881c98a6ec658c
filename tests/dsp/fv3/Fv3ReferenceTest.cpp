// Renders the reverb core through the fv3 engines and compares with freeverb3's own renders
// (tests/data/fv3-reference). The goal is bit-identical output; the pass bound leaves room only for a
// different maths library's last bits.
#include "ReverbCoreHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>

namespace fv3test
{
namespace
{
// The name is also the stem of the reference file, with ".f32" added.
struct ReferenceCase
{
    const char* name;
    float sampleRate;
    long frames;
    bool noiseInput; // burst:3:0.5 instead of an impulse
    CoreSettings settings;
};
void PrintTo (const ReferenceCase& c, std::ostream* os) { *os << c.name; }

CoreSettings with (void (*change) (CoreSettings&))
{
    CoreSettings s;
    change (s);
    return s;
}

// The room-size expressions map a 0–100 scale through x * 0.008 + 0.2, so 0 gives 0.2 and 100
// gives 1.0.
const ReferenceCase kCases[] = {
    { "core_initial_impulse", 48000.0f, 144000, false, CoreSettings {} },
    { "core_initial_burst", 48000.0f, 144000, true, CoreSettings {} },
    { "core_roomsize0", 48000.0f, 144000, false,
      with ([] (CoreSettings& s) { s.roomScale = 0.0f * 0.008f + 0.2f; }) },
    { "core_roomsize100", 48000.0f, 144000, false,
      with ([] (CoreSettings& s) { s.roomScale = 100.0f * 0.008f + 0.2f; }) },
    { "core_decay20_diffusion1", 48000.0f, 144000, false,
      with (
          [] (CoreSettings& s)
          {
              s.diffusion = 1.0f;
              s.decaySeconds = 20.0f;
          }) },
    { "core_44k1_predelay40_moddepth0", 44100.0f, 132300, false,
      with (
          [] (CoreSettings& s)
          {
              s.preDelayMs = 40.0f;
              s.modDepth = 0.0f;
          }) },
};

// A single Comparison collects both channels, so the maximum, the energies and the bit flag cover
// the whole stereo render.
struct Comparison
{
    double maxAbsDiff = 0.0;
    double residualEnergy = 0.0;
    double referenceEnergy = 0.0;
    bool bitIdentical = true;

    void add (const std::vector<float>& actual, const std::vector<float>& expected)
    {
        // The loop runs to the reference's length; the actual signal has the same length because
        // render sizes it like the input, which has c.frames frames, and that length is asserted
        // to match the reference first.
        for (size_t i = 0; i < expected.size(); ++i)
        {
            // The difference is taken in double, where subtracting two floats is exact.
            const double diff = static_cast<double> (actual[i]) - expected[i];
            maxAbsDiff = std::max (maxAbsDiff, std::fabs (diff));
            residualEnergy += diff * diff;
            referenceEnergy += static_cast<double> (expected[i]) * expected[i];
            // Bits are compared rather than values, so a +0 against -0 mismatch clears the flag
            // even though its diff is 0.
            bitIdentical = bitIdentical && std::memcmp (&actual[i], &expected[i], sizeof (float)) == 0;
        }
    }

    // A bit-identical render gives log10(0), which is negative infinity and still meets the -120
    // dB bound.
    double residualDb() const { return 10.0 * std::log10 (residualEnergy / referenceEnergy); }
};

class Fv3Reference : public testing::TestWithParam<ReferenceCase>
{
};

TEST_P (Fv3Reference, MatchesFreeverb3Render)
{
    const ReferenceCase& c = GetParam();
    const StereoSignal expected = loadReference (std::string (c.name) + ".f32");
    // ASSERT rather than EXPECT, so a short file stops the test before the comparison indexes past
    // its end.
    ASSERT_EQ (expected.frames(), c.frames) << "reference file length";

    const StereoSignal input =
        c.noiseInput ? noiseBurst (3, 0.5f, c.sampleRate, c.frames) : impulse (c.frames);
    auto core = makeCore (c.sampleRate, c.settings);
    const StereoSignal actual = render (*core, input);

    Comparison cmp;
    cmp.add (actual.left, expected.left);
    cmp.add (actual.right, expected.right);
    std::printf ("[ fv3 ref  ] %-32s max |diff| %.3g, residual %.1f dB, bit-identical: %s\n", c.name,
                 cmp.maxAbsDiff, cmp.residualDb(), cmp.bitIdentical ? "yes" : "no");
    RecordProperty ("maxAbsDiff", std::to_string (cmp.maxAbsDiff));
    RecordProperty ("bitIdentical", cmp.bitIdentical ? "yes" : "no");

    if (!c.noiseInput)
    {
        // Checked only for impulse cases, where frame 0 holds the dry paths alone and must equal
        // 2.6 exactly.
        EXPECT_EQ (actual.left[0], 2.6f) << "early dry 0.8 plus tail dry 1.8 at the impulse";
    }
    EXPECT_LE (cmp.maxAbsDiff, 1e-6);
    EXPECT_LE (cmp.residualDb(), -120.0);
}

INSTANTIATE_TEST_SUITE_P (Renders, Fv3Reference, testing::ValuesIn (kCases),
                          [] (const testing::TestParamInfo<ReferenceCase>& info)
                          { return std::string (info.param.name); });

} // namespace
} // namespace fv3test
