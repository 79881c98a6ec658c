// A second-order filter that computes exactly what juce::dsp::IIR::Filter<float> computes for a
// second-order coefficient set (transposed direct form II, the same float operations in the same
// order), but in line and a block at a time: JUCE's processSample is an out-of-line call with an order
// check per sample. The coefficient set stays a JUCE one, so designs and tests keep using its methods.
#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

    // Whether process() would leave these samples and the memories exactly as they are: with b0 = 1, b1 = a1
    // and b2 = a2 (a shelf at 0 dB) and memories of +0, every x gives x + 0 = x and memories of b x - a x + 0
    // = +0, as long as x is +0 or a normal number whose products do not overflow. Judged on the bits, so that
    // it holds whether or not denormals are flushed.
    bool leavesUnchanged (const float* samples, int numSamples) const noexcept
    {
        const Set c (*coefficients);
        if (!(c.b0 == 1.0f && c.b1 == c.a1 && c.b2 == c.a2 && bitsOf (s1) == 0 && bitsOf (s2) == 0))
            return false;

        constexpr std::uint32_t smallestNormal = 0x00800000u;
        const float largest = std::numeric_limits<float>::max() /
                              (2.0f * std::max ({ 1.0f, std::abs (c.b1), std::abs (c.b2) }));
        const std::uint32_t normalRange = bitsOf (largest) - smallestNormal;
        std::uint32_t changed = 0;
        for (int i = 0; i < numSamples; ++i)
        {
            const std::uint32_t bits = bitsOf (samples[i]);
            const bool kept = bits == 0 || (bits & 0x7fffffffu) - smallestNormal <= normalRange;
            changed |= kept ? 0u : 1u;
        }
        return changed == 0;
    }

    // One sample, for a filter whose coefficients change from sample to sample.
    SampleType processSample (SampleType x) noexcept { return Set (*coefficients).step (x, s1, s2); }

    struct NothingBeside
    {
        void operator() (int) const noexcept {}
    };

    // Whether each filter of a cascade kept its output within a limit (finite and no larger in magnitude).
    struct CascadeCheck
    {
        bool firstWithin = true, secondWithin = true;
    };

    // Two filters in a row on a stereo pair: in[ch][i] * inputGain through first[ch], then through
    // second[ch], into out[ch][i] (which may be in[ch][i]). Gives exactly what scaling, first.process and
    // second.process one after the other give, unless the first filters' output leaves the limit: then the
    // output is undefined and the second filters keep the memories they had, so that a caller can drop the
    // first filters' output and run the second ones on what replaces it. With useLanes the four recursions
    // are the lanes of one SSE2 value, the second filter a sample behind the first, so that they overlap
    // instead of waiting for each other.
    //
    // `beside` (another stage's independent recursion, if any) is called as beside (i) once for each
    // sample i in order, inside the loop, so that the two recursions overlap.
    template <typename Beside = NothingBeside>
    static CascadeCheck processStereoCascade (TransposedBiquad* first, TransposedBiquad* second,
                                              const SampleType* const* in, SampleType* const* out,
                                              int numSamples, SampleType inputGain, SampleType limit,
                                              bool useLanes = true, Beside&& beside = {}) noexcept
    {
        const SampleType before[2][2] { { second[0].s1, second[0].s2 }, { second[1].s1, second[1].s2 } };
        const auto check =
            processStereoCascadeOn (first, second, in, out, numSamples, inputGain, limit, useLanes, beside);
        if (!check.firstWithin)
            for (int ch = 0; ch < 2; ++ch)
            {
                second[ch].s1 = before[ch][0];
                second[ch].s2 = before[ch][1];
            }
        return check;
    }

private:
    static std::uint32_t bitsOf (float v) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &v, sizeof bits);
        return bits;
    }

    template <typename Beside>
    static CascadeCheck processStereoCascadeOn (TransposedBiquad* first, TransposedBiquad* second,
                                                const SampleType* const* in, SampleType* const* out,
                                                int numSamples, SampleType inputGain, SampleType limit,
                                                bool useLanes, Beside& beside) noexcept
    {
        static_assert (std::is_same_v<SampleType, float>, "the lanes hold floats");
#if defined(__SSE2__)
        if (useLanes)
            return processStereoCascadeLanes (first, second, in, out, numSamples, inputGain, limit, beside);
#endif
        juce::ignoreUnused (useLanes);
        for (int i = 0; i < numSamples; ++i)
            beside (i);
        CascadeCheck check;
        for (int ch = 0; ch < 2; ++ch)
        {
            const Set c (*first[ch].coefficients), d (*second[ch].coefficients);
            for (int i = 0; i < numSamples; ++i)
            {
                const SampleType y = c.step (in[ch][i] * inputGain, first[ch].s1, first[ch].s2);
                check.firstWithin = (std::abs (y) <= limit) && check.firstWithin;
                out[ch][i] = d.step (y, second[ch].s1, second[ch].s2);
                check.secondWithin = (std::abs (out[ch][i]) <= limit) && check.secondWithin;
            }
        }
        return check;
    }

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

#if defined(__SSE2__)
    // Lanes: first left, first right, second left, second right.
    template <typename Beside>
    static CascadeCheck processStereoCascadeLanes (TransposedBiquad* first, TransposedBiquad* second,
                                                   const float* const* in, float* const* out, int numSamples,
                                                   float inputGain, float limit, Beside& beside) noexcept
    {
        if (numSamples <= 0)
            return {};

        const Set c0 (*first[0].coefficients), c1 (*first[1].coefficients), d0 (*second[0].coefficients),
            d1 (*second[1].coefficients);
        const __m128 b0 = _mm_setr_ps (c0.b0, c1.b0, d0.b0, d1.b0),
                     b1 = _mm_setr_ps (c0.b1, c1.b1, d0.b1, d1.b1),
                     b2 = _mm_setr_ps (c0.b2, c1.b2, d0.b2, d1.b2),
                     a1 = _mm_setr_ps (c0.a1, c1.a1, d0.a1, d1.a1),
                     a2 = _mm_setr_ps (c0.a2, c1.a2, d0.a2, d1.a2);
        __m128 m1 = _mm_setr_ps (first[0].s1, first[1].s1, second[0].s1, second[1].s1);
        __m128 m2 = _mm_setr_ps (first[0].s2, first[1].s2, second[0].s2, second[1].s2);
        const __m128 gain = _mm_set1_ps (inputGain), bound = _mm_set1_ps (limit);
        const __m128 magnitudeBits = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
        __m128 outside = _mm_setzero_ps();

        // The order of Set::step, on every lane.
        const auto step = [&] (__m128 x)
        {
            const __m128 y = _mm_add_ps (_mm_mul_ps (b0, x), m1);
            m1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (b1, x), _mm_mul_ps (a1, y)), m2);
            m2 = _mm_sub_ps (_mm_mul_ps (b2, x), _mm_mul_ps (a2, y));
            return y;
        };
        const auto scaledInput = [&] (int i)
        { return _mm_mul_ps (_mm_unpacklo_ps (_mm_load_ss (in[0] + i), _mm_load_ss (in[1] + i)), gain); };
        // Lanes 0 and 1 of `low`, lanes 2 and 3 of `high`.
        const auto join = [] (__m128 low, __m128 high)
        { return _mm_shuffle_ps (low, high, _MM_SHUFFLE (3, 2, 1, 0)); };
        const auto note = [&] (__m128 y, __m128 lanes) {
            outside =
                _mm_or_ps (outside, _mm_and_ps (lanes, _mm_cmpnle_ps (_mm_and_ps (y, magnitudeBits), bound)));
        };
        const __m128 all = _mm_castsi128_ps (_mm_set1_epi32 (-1));
        const __m128 firstLanes = _mm_castsi128_ps (_mm_setr_epi32 (-1, -1, 0, 0));

        // Sample 0 through the first filters only: the second ones keep their memories.
        __m128 keep1 = m1, keep2 = m2;
        __m128 y = step (scaledInput (0));
        beside (0);
        m1 = join (m1, keep1);
        m2 = join (m2, keep2);
        note (y, firstLanes);

        for (int i = 1; i < numSamples; ++i)
        {
            // The first filters take sample i, the second ones what the first gave for sample i - 1.
            y = step (_mm_movelh_ps (scaledInput (i), y));
            beside (i);
            note (y, all);
            _mm_store_ss (out[0] + i - 1, _mm_movehl_ps (y, y));
            _mm_store_ss (out[1] + i - 1, _mm_shuffle_ps (y, y, _MM_SHUFFLE (3, 3, 3, 3)));
        }

        // The last sample through the second filters only.
        keep1 = m1;
        keep2 = m2;
        y = step (_mm_movelh_ps (_mm_setzero_ps(), y));
        m1 = join (keep1, m1);
        m2 = join (keep2, m2);
        note (y, _mm_andnot_ps (firstLanes, all));
        _mm_store_ss (out[0] + numSamples - 1, _mm_movehl_ps (y, y));
        _mm_store_ss (out[1] + numSamples - 1, _mm_shuffle_ps (y, y, _MM_SHUFFLE (3, 3, 3, 3)));

        alignas (16) float memory1[4], memory2[4];
        _mm_store_ps (memory1, m1);
        _mm_store_ps (memory2, m2);
        first[0].s1 = memory1[0];
        first[1].s1 = memory1[1];
        second[0].s1 = memory1[2];
        second[1].s1 = memory1[3];
        first[0].s2 = memory2[0];
        first[1].s2 = memory2[1];
        second[0].s2 = memory2[2];
        second[1].s2 = memory2[3];

        const int outsideLanes = _mm_movemask_ps (outside);
        return { (outsideLanes & 3) == 0, (outsideLanes & 12) == 0 };
    }
#endif

    SampleType s1 {}, s2 {};
};
