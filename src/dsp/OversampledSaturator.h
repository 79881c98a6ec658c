// The warmth stage's inner loop: JUCE's 2x oversampling (juce::dsp::Oversampling with one
// filterHalfBandPolyphaseIIR stage), the saturation curve at the doubled rate, and the way back down,
// in one pass with the same float operations in the same order.
//
// JUCE runs each channel through a cascade of first-order allpasses on a direct and a delayed path, up
// and then down, with a libm tanh per oversampled sample between. Here the two channels of a pair and the
// two paths are the four lanes of one value: lanes 0 and 1 are the left and right direct paths, lanes 2
// and 3 the delayed ones. Going up they give the oversampled samples 2i and 2i + 1 of both channels,
// which is just the order the curve needs and the down filters take. The direct path has one stage more
// than the delayed path when the stage count is odd; that stage runs alone on lanes 0 and 1.
//
// Like JUCE, the filter memories between -1e-8 and 1e-8 (and NaN) snap to zero after each call.
#pragma once

#include "simd/Paths.h"
#include "simd/Tanh.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

class OversampledSaturator
{
public:
    // The curve's argument weights: mostly the driven sample, plus a little of its signed square.
    static constexpr float linearWeight = 0.85f, squareWeight = 0.15f;

    // JUCE 7.0.5 designs the way up with a direct path of four stages and a delayed path of three, and
    // the way down with three and three (a test holds these counts). The loop is unrolled for them.
    static constexpr size_t upRows = 4, downRows = 3;
    static constexpr bool upHasDirectOnlyStage = true, downHasDirectOnlyStage = false;
    // Samples taken through each pass of the loop at a time (even, so that the curves pair up).
    static constexpr int runLength = 32;

    // The filter designs of AnalogWarmth's oversampler: a transition width of 0.05 and -90 dB going up,
    // 0.06 and -75 dB going down.
    OversampledSaturator() : up (0.05f, -90.0f), down (0.06f, -75.0f) {}

    // Memories for numChannels channels, cleared; allocates.
    void prepare (int numChannels)
    {
        this->numChannels = std::max (1, numChannels);
        pairs.assign ((size_t) (this->numChannels + 1) / 2, PairMemory {});
    }

    void reset() noexcept { std::fill (pairs.begin(), pairs.end(), PairMemory {}); }

    int getNumChannels() const noexcept { return numChannels; }

    // The stage counts of a JUCE design with these settings: direct path, then delayed path.
    static std::pair<size_t, size_t> juceStageCounts (float transitionWidth, float stopbandDb)
    {
        const auto joined = joinedCoefficients (transitionWidth, stopbandDb);
        return { joined.size() - joined.size() / 2, joined.size() / 2 };
    }

    // numSamples samples of each channel in place. driveGains holds a drive gain for each oversampled
    // sample (2 numSamples of them), the same for every channel. Channels beyond the prepared count are
    // not touched. Every lane path gives the same bits; the fastest by default.
    void process (float* const* channels, int channelCount, int numSamples, const float* driveGains,
                  simd::lanepath path = simd::fastestLanePath()) noexcept
    {
        simd::withPath (path, [&] (auto p)
                        { processWith<decltype (p)> (channels, channelCount, numSamples, driveGains); });
    }

private:
    template <typename Path>
    void processWith (float* const* channels, int channelCount, int numSamples,
                      const float* driveGains) noexcept
    {
        using Lanes = typename Path::four;
        channelCount = std::min (channelCount, numChannels);
        for (int ch = 0; ch < channelCount; ch += 2)
            processPair<Path> (channels[ch], ch + 1 < channelCount ? channels[ch + 1] : nullptr, numSamples,
                               driveGains, pairs[(size_t) ch / 2]);

        // JUCE snaps every prepared channel's memories after each call, processed or not.
        for (auto& pair : pairs)
        {
            for (auto& row : pair.up)
                snapToZero (Lanes::loadAligned (row)).storeAligned (row);
            for (auto& row : pair.down)
                snapToZero (Lanes::loadAligned (row)).storeAligned (row);
        }
    }

    // JUCE's snapToZero.
    template <typename F>
    static F snapToZero (const F& x)
    {
        return x & (lessThan (x, F::splat (-1.0e-8f)) | greaterThan (x, F::splat (1.0e-8f)));
    }

    // driven >= 0 ? driven * driven : -(driven * driven)
    template <typename F>
    static F signedSquare (const F& x)
    {
        const F square = x * x;
        return select (atLeast (x, F::splat (0.0f)), square, square ^ F::splat (-0.0f));
    }

    // Two samples' curves through one eight-lane tanh (one register where the processor has AVX2).
    template <typename Path, typename F>
    static void tanhTwo (const F& a, const F& b, F& ta, F& tb)
    {
        const auto both = simd::tanh (Path::eight::fromHalves (a, b));
        ta = simd::lowHalf (both);
        tb = simd::highHalf (both);
    }

    // JUCE's joined coefficient list: the direct path's stages, then the delayed path's after its pure
    // delay. JUCE then gives the first half, rounded up, to the direct path and the rest to the delayed.
    static std::vector<float> joinedCoefficients (float transitionWidth, float stopbandDb)
    {
        const auto structure =
            juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidth,
                                                                                            stopbandDb);
        std::vector<float> joined;
        for (int i = 0; i < structure.directPath.size(); ++i)
            joined.push_back (structure.directPath.getObjectPointer (i)->coefficients[0]);
        for (int i = 1; i < structure.delayedPath.size(); ++i)
            joined.push_back (structure.delayedPath.getObjectPointer (i)->coefficients[0]);
        return joined;
    }

    // Coefficient rows for the lanes: row n holds stage n of the direct path (lanes 0 and 1) and stage n
    // of the delayed path (lanes 2 and 3); a direct-only last row holds its coefficient in every lane.
    template <size_t rows, bool directOnlyLast>
    struct Design
    {
        Design (float transitionWidth, float stopbandDb)
        {
            const auto joined = joinedCoefficients (transitionWidth, stopbandDb);
            const size_t delayedStages = joined.size() / 2, directStages = joined.size() - delayedStages;
            jassert (directStages == rows && delayedStages == rows - (directOnlyLast ? 1 : 0));
            for (size_t n = 0; n < rows; ++n)
            {
                const float direct = n < directStages ? joined[n] : 0.0f;
                const float delayed = n < delayedStages ? joined[directStages + n] : direct;
                const float row[4] { direct, direct, delayed, delayed };
                std::copy (row, row + 4, coefficients[n]);
            }
        }

        alignas (16) float coefficients[rows][4] {};
    };

    struct PairMemory
    {
        alignas (16) float up[upRows][4] {};
        alignas (16) float down[downRows][4] {};
        float delayedLeft = 0.0f, delayedRight = 0.0f; // the delayed path's last output on the way down
    };

    // Runs `x` through the stages, out = a x + m and m = x - a out, keeping the memories in registers.
    template <typename Lanes, size_t rows, bool directOnlyLast>
    static Lanes cascade (const Lanes (&a)[rows], Lanes (&memory)[rows], Lanes x) noexcept
    {
        for (size_t n = 0; n < rows; ++n)
        {
            const Lanes out = a[n] * x + memory[n];
            memory[n] = x - a[n] * out;
            // The direct path's extra last stage: lanes 2 and 3 keep the delayed path's result.
            x = (directOnlyLast && n + 1 == rows) ? joinHalves (out, x) : out;
        }
        return x;
    }

    template <typename Path>
    void processPair (float* left, float* right, int numSamples, const float* driveGains,
                      PairMemory& memory) const noexcept
    {
        using Lanes = typename Path::four;
        Lanes upA[upRows], upM[upRows], downA[downRows], downM[downRows];
        for (size_t n = 0; n < upRows; ++n)
        {
            upA[n] = Lanes::loadAligned (up.coefficients[n]);
            upM[n] = Lanes::loadAligned (memory.up[n]);
        }
        for (size_t n = 0; n < downRows; ++n)
        {
            downA[n] = Lanes::loadAligned (down.coefficients[n]);
            downM[n] = Lanes::loadAligned (memory.down[n]);
        }

        const Lanes nearlyLinear = Lanes::splat (linearWeight), squared = Lanes::splat (squareWeight);
        float delayL = memory.delayedLeft, delayR = memory.delayedRight;
        // Up and driven: the argument of the curve's tanh for input sample i.
        const auto up = [&](int i) __attribute__ ((always_inline))
        {
            const float l = left[i], r = right != nullptr ? right[i] : 0.0f;
            const Lanes oversampled =
                cascade<Lanes, upRows, upHasDirectOnlyStage> (upA, upM, Lanes::of (l, r, l, r));
            const float d0 = driveGains[2 * i], d1 = driveGains[2 * i + 1];
            const Lanes driven = oversampled * Lanes::of (d0, d0, d1, d1);
            return nearlyLinear * driven + squared * signedSquare (driven);
        };
        const auto down = [&](int i, const Lanes& shaped) __attribute__ ((always_inline))
        {
            alignas (16) float back[4];
            cascade<Lanes, downRows, downHasDirectOnlyStage> (downA, downM, shaped).storeAligned (back);
            left[i] = (delayL + back[0]) * 0.5f;
            delayL = back[2];
            if (right != nullptr)
                right[i] = (delayR + back[1]) * 0.5f;
            delayR = back[3];
        };
        // A run of samples at a time, in passes: up, the curves, down. The two directions share no memory, so
        // the order in which they take turns changes no value: in passes the long tanh of one sample need not
        // hold up the filters' recursions, two samples' curves may share a wider tanh, and a run's way up
        // goes beside the last run's way down, so that the two recursions overlap.
        Lanes driven[runLength], shaped[runLength];
        int pending = 0, pendingStart = 0; // the last run's curves, still to go down
        for (int start = 0; start < numSamples; start += runLength)
        {
            const int n = std::min (runLength, numSamples - start);
            int k = 0;
            for (; k < std::min (n, pending); ++k)
            {
                driven[k] = up (start + k);
                down (pendingStart + k, shaped[k]);
            }
            for (; k < n; ++k)
                driven[k] = up (start + k);
            for (; k < pending; ++k)
                down (pendingStart + k, shaped[k]);

            for (k = 0; k + 1 < n; k += 2)
                tanhTwo<Path> (driven[k], driven[k + 1], shaped[k], shaped[k + 1]);
            if (k < n)
                shaped[k] = tanh (driven[k]);
            pending = n;
            pendingStart = start;
        }
        for (int k = 0; k < pending; ++k)
            down (pendingStart + k, shaped[k]);
        memory.delayedLeft = delayL;
        memory.delayedRight = delayR;

        for (size_t n = 0; n < upRows; ++n)
            upM[n].storeAligned (memory.up[n]);
        for (size_t n = 0; n < downRows; ++n)
            downM[n].storeAligned (memory.down[n]);
    }

    Design<upRows, upHasDirectOnlyStage> up;
    Design<downRows, downHasDirectOnlyStage> down;
    std::vector<PairMemory> pairs;
    int numChannels = 0;
};
