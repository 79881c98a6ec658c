// Second-order low-pass or high-pass per channel whose cutoff glides over 2 ms (one glide step per
// sample): the engine's cut filters.
#pragma once

#include "dsp/FilterDesignLimits.h"
#include "dsp/LinearSmoothedValue.h"
#include "dsp/TransposedBiquad.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

// isHighPass true removes lows (the low cuts), false removes highs (the high cuts).
//
// Threads: prepare, processBlock and setCutoffTarget belong to the audio thread. Any number of other
// threads hand a new cutoff over with requestCutoff, which only updates one atomic (lock-free); the
// audio thread takes the pending request at the start of its next processBlock (and at the end of
// prepare, so a request made before prepare starts the glide from the 20 kHz that prepare sets up).
//
// Real time: one coefficient set, created by the first prepare, is shared by every channel's
// filter and rewritten in place while the cutoff glides, so processing never allocates.
template <typename SampleType, bool isHighPass>
class CutEQ
{
public:
    using Filter = TransposedBiquad<SampleType>;
    using Coefficients = juce::dsp::IIR::Coefficients<SampleType>;

    static constexpr float minCutoffHz = 20.0f;
    static constexpr float maxCutoffHz = 20000.0f;
    // The coefficients are made for at most this fraction of the sample rate. From 40.82 kHz up this
    // never lowers a cutoff.
    static constexpr float maxCutoffPerSampleRate = highestDesignFrequencyPerSampleRate;

    CutEQ() = default;
    CutEQ (const CutEQ&) = delete;
    CutEQ& operator= (const CutEQ&) = delete;

    // The third argument (block size) is not needed: the filters work sample by sample.
    void prepare (double newSampleRate, int numChannels, int)
    {
        sampleRate = (float) newSampleRate;

        if (sharedCoefficients == nullptr)
            sharedCoefficients = new Coefficients (makeCoefficients (maxCutoffHz, sampleRate));

        filters.resize ((size_t) std::max (1, numChannels));

        cutoff.reset (newSampleRate);
        cutoff.setCurrentAndTarget (maxCutoffHz);
        lastCutoff = maxCutoffHz;
        updateCoefficients (maxCutoffHz);

        for (auto& filter : filters)
        {
            filter.coefficients = sharedCoefficients;
            filter.reset();
        }

        takeRequestedCutoff();
    }

    // Filters every channel in place. A buffer with more channels than were prepared is filtered on
    // the prepared ones only.
    void processBlock (juce::AudioBuffer<SampleType>& buffer) noexcept
    {
        const auto numChannels = std::min (buffer.getNumChannels(), (int) filters.size());
        const auto numSamples = buffer.getNumSamples();

        if (numChannels <= 0 || numSamples <= 0)
            return;

        takeRequestedCutoff();

        auto* const* channels = buffer.getArrayOfWritePointers();

        // While the cutoff glides, one glide step per sample position, shared by all channels.
        int i = 0;
        for (; i < numSamples && cutoff.isGliding(); ++i)
        {
            followCutoff (cutoff.next());
            for (int ch = 0; ch < numChannels; ++ch)
                channels[ch][i] = filters[(size_t) ch].processSample (channels[ch][i]);
        }
        if (i == numSamples)
            return;

        // Settled: the rest of the block runs on one coefficient set.
        followCutoff (cutoff.next());
        Filter::processChannels (filters.data(), channels, numChannels, i, numSamples - i);
    }

    // Clears every channel's filter memory (after broken input); the cutoff and its glide carry on.
    void reset() noexcept
    {
        for (auto& filter : filters)
            filter.reset();
    }

    // Audio thread only. Limits to 20 Hz ... 20 kHz and glides there from the value reached so far;
    // before the first prepare it jumps. A NaN names no frequency and is ignored.
    void setCutoffTarget (float hz) noexcept
    {
        if (std::isnan (hz))
            return;

        cutoff.setTarget (limitToAudioBand (hz));
    }

    // Audio thread: a pending request becomes the target now (processBlock does this at its start).
    void takeRequestedCutoff() noexcept
    {
        // Most blocks find nothing pending: a plain load then spares the locked exchange.
        if (std::isnan (requestedCutoffHz.load (std::memory_order_relaxed)))
            return;
        const float hz = requestedCutoffHz.exchange (noRequest, std::memory_order_acquire);

        if (!std::isnan (hz))
            setCutoffTarget (hz);
    }

    bool isGliding() const noexcept { return cutoff.isGliding(); }

    // For a caller that runs the filters itself while the cutoff is not gliding (filterInSeries): the
    // coefficients brought to the cutoff as processBlock would bring them, and the channels' filters.
    Filter* settledFilters() noexcept
    {
        jassert (!isGliding());
        followCutoff (cutoff.next());
        return filters.data();
    }
    int numPreparedChannels() const noexcept { return (int) filters.size(); }

    // Any thread. The audio thread applies the pending request with setCutoffTarget at the start of
    // its next block, and the requests made before then end as if each had been applied in turn:
    // - one equal, within the glide's rounding tolerance, to the pending one is dropped, as
    //   setCutoffTarget would ignore it right after that one (a preset recall sends its high cut twice,
    //   once through the parameter's range round trip and once as the record's own value);
    // - any other replaces the pending one, whose glide it would have restarted anyway;
    // - a NaN is dropped, so it never erases a pending request.
    void requestCutoff (float hz) noexcept
    {
        if (std::isnan (hz))
            return;

        // Compared and stored as setCutoffTarget limits it.
        const float limitedHz = limitToAudioBand (hz);
        float pendingHz = requestedCutoffHz.load (std::memory_order_relaxed);

        do
        {
            if (!std::isnan (pendingHz) && LinearSmoothedValue::isApproximatelyEqual (limitedHz, pendingHz))
                return;
        } while (!requestedCutoffHz.compare_exchange_weak (pendingHz, limitedHz, std::memory_order_release,
                                                           std::memory_order_relaxed));
    }

    // Read-only views for checks: the cutoff the glide has reached and the one it ends on (in Hz),
    // the glide steps (samples) left, and the coefficient set a channel's filter runs on.
    float currentCutoff() const noexcept { return cutoff.current; }
    float targetCutoff() const noexcept { return cutoff.target; }
    int glideStepsLeft() const noexcept { return cutoff.countdown; }
    const Coefficients& coefficients (int channel) const noexcept
    {
        jassert (channel >= 0 && (size_t) channel < filters.size());
        return *filters[(size_t) channel].coefficients;
    }

    // The biquad for a cutoff at a sample rate, as {b0, b1, b2, a0, a1, a2} with a0 = 1. The damping
    // constant is 1 / 0.7071 in single precision, not sqrt(2): it sets the filters' exact shape.
    static std::array<SampleType, 6> makeCoefficients (float cutoffHz, float sampleRateHz) noexcept
    {
        constexpr float pi = 3.14159274f;
        constexpr float damping = 1.4142271f;

        const float k = std::tan (cutoffHz * pi / sampleRateHz);

        if constexpr (isHighPass)
        {
            const float n = 1.0f / (1.0f + damping * k + k * k);
            return { n, -2.0f * n, n, 1.0f, 2.0f * (k * k - 1.0f) * n, (1.0f - damping * k + k * k) * n };
        }
        else
        {
            const float c = 1.0f / k;
            const float n = 1.0f / (1.0f + damping * c + c * c);
            return { n, 2.0f * n, n, 1.0f, 2.0f * (1.0f - c * c) * n, (1.0f - damping * c + c * c) * n };
        }
    }

private:
    static_assert (std::is_same_v<SampleType, float>, "the cut filters are single precision");
    static_assert (std::atomic<float>::is_always_lock_free);

    static float limitToAudioBand (float hz) noexcept
    {
        return hz < minCutoffHz ? minCutoffHz : std::min (hz, maxCutoffHz);
    }

    void followCutoff (float cutoffHz) noexcept
    {
        if (cutoffHz != lastCutoff)
        {
            lastCutoff = cutoffHz;
            updateCoefficients (cutoffHz);
        }
    }

    // Rewrites the shared set in place: the storage exists, so JUCE reassigns without allocating,
    // and the arithmetic (a multiply by 1 / a0) is that of building a new set.
    void updateCoefficients (float cutoffHz) noexcept
    {
        const float limitedHz = std::max (std::min (cutoffHz, maxCutoffPerSampleRate * sampleRate),
                                          lowestBiquadFrequencyPerSampleRate * sampleRate);
        *sharedCoefficients = makeCoefficients (limitedHz, sampleRate);
    }

    static constexpr float noRequest = std::numeric_limits<float>::quiet_NaN();

    float sampleRate = 44100.0f;
    float lastCutoff = 20000.0f; // cutoff the current coefficients were made for
    LinearSmoothedValue cutoff;  // the gliding cutoff in Hz, one step per sample
    std::vector<Filter> filters; // one per channel, all sharing one coefficient set
    typename Coefficients::Ptr sharedCoefficients;
    std::atomic<float> requestedCutoffHz { noRequest }; // limited to the audio band, or noRequest
};

// Two cut filters in a row over a stereo pair in one pass, which lets their recursions overlap: input
// times inputGain through `first`, then through `second`, into output (which may be input). Takes
// pending requests first. While either cutoff glides, or for other than two channels, it does nothing
// and returns nothing: the caller then runs the stages one by one. Otherwise the result is what scaling
// and the two processBlock calls give, except when the first filter's output leaves `limit`: then the
// output is undefined and the second filter keeps the memories it had, for the caller to redo it.
// `beside` runs inside the pass (see processStereoCascade), only when the pass runs.
template <bool firstIsHighPass, bool secondIsHighPass,
          typename Beside = typename TransposedBiquad<float>::NothingBeside>
std::optional<typename TransposedBiquad<float>::CascadeCheck>
filterInSeries (CutEQ<float, firstIsHighPass>& first, CutEQ<float, secondIsHighPass>& second,
                const juce::AudioBuffer<float>& input, float inputGain, juce::AudioBuffer<float>& output,
                float limit, bool useLanes = true, Beside&& beside = {}) noexcept
{
    first.takeRequestedCutoff();
    second.takeRequestedCutoff();
    const int numSamples = output.getNumSamples();
    if (first.isGliding() || second.isGliding() || input.getNumChannels() != 2 ||
        output.getNumChannels() != 2 || first.numPreparedChannels() < 2 || second.numPreparedChannels() < 2 ||
        input.getNumSamples() < numSamples)
        return std::nullopt;

    return TransposedBiquad<float>::processStereoCascade (
        first.settledFilters(), second.settledFilters(), input.getArrayOfReadPointers(),
        output.getArrayOfWritePointers(), numSamples, inputGain, limit, useLanes, beside);
}
