// A second-order filter that computes exactly what juce::dsp::IIR::Filter<float> computes for a
// second-order coefficient set (transposed direct form II, the same float operations in the same
// order), but in line and a block at a time: JUCE's processSample is an out-of-line call with an order
// check per sample. The coefficient set stays a JUCE one, so designs and tests keep using its methods.
#pragma once

#include <juce_dsp/juce_dsp.h>

template <typename SampleType>
class TransposedBiquad
{
public:
    using Coefficients = juce::dsp::IIR::Coefficients<SampleType>;

    typename Coefficients::Ptr coefficients;

    void reset() noexcept { s1 = s2 = SampleType(); }

    // One channel in place.
    void process (SampleType* samples, int numSamples) noexcept
    {
        const Set c (*coefficients);
        SampleType a = s1, b = s2;
        for (int i = 0; i < numSamples; ++i)
            samples[i] = c.step (samples[i], a, b);
        s1 = a;
        s2 = b;
    }

    // Two channels in place, interleaved so that their recursions overlap.
    static void processPair (TransposedBiquad& first, SampleType* firstSamples, TransposedBiquad& second,
                             SampleType* secondSamples, int numSamples) noexcept
    {
        const Set c (*first.coefficients), d (*second.coefficients);
        SampleType a1 = first.s1, a2 = first.s2, b1 = second.s1, b2 = second.s2;
        for (int i = 0; i < numSamples; ++i)
        {
            firstSamples[i] = c.step (firstSamples[i], a1, a2);
            secondSamples[i] = d.step (secondSamples[i], b1, b2);
        }
        first.s1 = a1;
        first.s2 = a2;
        second.s1 = b1;
        second.s2 = b2;
    }

    // numSamples samples from `start` of each channel, in place, each through its own filter; two channels
    // at a time.
    static void processChannels (TransposedBiquad* filters, SampleType* const* channels, int numChannels,
                                 int start, int numSamples) noexcept
    {
        int ch = 0;
        for (; ch + 1 < numChannels; ch += 2)
            processPair (filters[ch], channels[ch] + start, filters[ch + 1], channels[ch + 1] + start,
                         numSamples);
        if (ch < numChannels)
            filters[ch].process (channels[ch] + start, numSamples);
    }

    // One sample, for a filter whose coefficients change from sample to sample.
    SampleType processSample (SampleType x) noexcept { return Set (*coefficients).step (x, s1, s2); }

private:
    // b0, b1, b2, a1, a2 as JUCE stores them (a0 divided out).
    struct Set
    {
        explicit Set (const Coefficients& set) noexcept
        {
            const auto* raw = set.getRawCoefficients();
            b0 = raw[0];
            b1 = raw[1];
            b2 = raw[2];
            a1 = raw[3];
            a2 = raw[4];
        }

        // Filter::processSample with order 2: out = b0 x + s1; s1 = (b1 x - a1 out) + s2; s2 = b2 x - a2 out.
        SampleType step (SampleType x, SampleType& state1, SampleType& state2) const noexcept
        {
            const SampleType out = (b0 * x) + state1;
            state1 = (b1 * x) - (a1 * out) + state2;
            state2 = (b2 * x) - (a2 * out);
            return out;
        }

        SampleType b0, b1, b2, a1, a2;
    };

    SampleType s1 {}, s2 {};
};
