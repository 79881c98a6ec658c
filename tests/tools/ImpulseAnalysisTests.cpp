// The decay analysis behind --ir and --ir-report, on synthetic responses whose RT60 is known.
#include "ImpulseAnalysis.h"

#include <gtest/gtest.h>

namespace
{
// A direct share (a short filtered spike at 0), a gap, then stereo noise decaying by 60 dB in
// `rt60` seconds: what the engines give, with the answer built in.
juce::AudioBuffer<float> syntheticResponse (double sampleRate, double rt60, double seconds, int gapSamples)
{
    juce::Random random (42);
    juce::AudioBuffer<float> response (2, (int) (seconds * sampleRate));
    response.clear();
    const float spike[] { 0.01f, -0.03f, 0.05f, -0.04f, 0.02f, -0.01f };
    for (int channel = 0; channel < 2; ++channel)
    {
        for (int i = 0; i < (int) std::size (spike); ++i)
            response.setSample (channel, i, spike[i]);
        for (int i = gapSamples; i < response.getNumSamples(); ++i)
        {
            const double t = (i - gapSamples) / sampleRate;
            const double envelope = 0.01 * std::pow (10.0, -3.0 * t / rt60); // -60 dB at rt60
            response.setSample (channel, i, (float) (envelope * (random.nextFloat() * 2.0 - 1.0)));
        }
    }
    return response;
}
} // namespace

TEST (ImpulseAnalysis, RecoversTheRt60OfEveryBand)
{
    for (const double rt60 : { 0.6, 2.5, 7.0 })
    {
        SCOPED_TRACE (rt60);
        constexpr double rate = 48000.0;
        const auto response = syntheticResponse (rate, rt60, rt60 * 2.0, 150);
        EXPECT_GE (findDirectEnd (response, rate), 6);
        EXPECT_LE (findDirectEnd (response, rate), 150);

        const auto analysis = analyseImpulse (response, rate);
        ASSERT_EQ (analysis.bands.size(), 8u);
        EXPECT_EQ (analysis.bands[0].label, "Full band");
        EXPECT_EQ (analysis.bands[4].label, "1 kHz");
        for (const auto& band : analysis.bands)
        {
            ASSERT_TRUE (band.measured()) << band.label;
            // Noise gives each curve some ripple, and the narrow low octaves ring a little on their own.
            EXPECT_NEAR (band.rt60, rt60, rt60 * 0.08) << band.label;
            EXPECT_NEAR (band.curveDb.front(), 0.0f, 0.01f) << band.label;
        }
    }
}

TEST (ImpulseAnalysis, TheDirectShareDoesNotBendTheEstimate)
{
    // A direct share with nine tenths of the energy, as with the engines' own pass-through: included in
    // the curve it would swallow the -5 dB point.
    constexpr double rate = 48000.0;
    auto response = syntheticResponse (rate, 2.0, 4.0, 150);
    response.setSample (0, 2, 3.0f);
    response.setSample (1, 2, 3.0f);
    const auto analysis = analyseImpulse (response, rate);
    EXPECT_NEAR (analysis.band (1000.0)->rt60, 2.0, 0.1);
    EXPECT_NEAR (analysis.band (0.0)->rt60, 2.0, 0.1);
}

TEST (ImpulseAnalysis, OctavesBeyondTheSampleRateAreNotMeasured)
{
    // At 16 kHz the 8 kHz octave (to 11.3 kHz) lies above Nyquist; 4 kHz (to 5.7 kHz) does not.
    constexpr double rate = 16000.0;
    const auto analysis = analyseImpulse (syntheticResponse (rate, 1.0, 2.0, 50), rate);
    EXPECT_FALSE (analysis.band (8000.0)->measured());
    EXPECT_TRUE (analysis.band (8000.0)->curveDb.empty());
    EXPECT_NEAR (analysis.band (4000.0)->rt60, 1.0, 0.05);
}

TEST (ImpulseAnalysis, SilenceGivesNoEstimate)
{
    juce::AudioBuffer<float> silence (2, 48000);
    silence.clear();
    const auto analysis = analyseImpulse (silence, 48000.0);
    for (const auto& band : analysis.bands)
        EXPECT_FALSE (band.measured()) << band.label;
}
