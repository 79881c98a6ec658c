// The tail's eight modulated loop lines as the loop bank reads and writes them: fv3::modline's read and
// write, with the same index arithmetic, on the read indices and interpolators of all eight as lanes. Where
// the path has AVX2, a read fetches all eight lines' sample pairs with two gathers and spreads the four tap
// rows over the lanes with one permute; SSE2 has neither, so elsewhere both go lane by lane.
//
// Writes are held back to the end of a chunk when no read of the chunk can reach them: a line's reads lag
// its writes by at least size minus excursion samples, so with that at least a chunk long every read sees
// what it would see sample by sample. Each line then stores the chunk's values a run at a time. Shorter
// lines (tiny rooms at low rates) write at once.
#pragma once

#include "fv3/delaym.h"
#include "simd/Paths.h"

#include <array>
#include <cstdint>

namespace fv3
{

constexpr std::size_t kLaneCount = 8;

// The lines' tap maps: which of a chunk's four tap rows each channel's line reads.
using loopchannels = std::array<std::size_t, kLaneCount>;
// The modulation taps of a chunk (u1, -u1, u2, -u2).
using looptaps = std::array<const TapRow*, 4>;

// Ring offsets of four lines, for the gathers.
using ringoffsets = simd::lanes<std::int64_t, 4>;

#if defined(SIMD_HAS_AVX2)
// The four rows' taps at step s, spread over the lanes by the tap map (rowOfLane).
SIMD_AVX2 inline void spreadRowsAvx2 (const looptaps& taps, long s, const simd::i32x8& rowOfLane,
                                      simd::i32x8& whole, simd::f32x8& eta)
{
    const simd::i32x4 rowWhole =
        simd::i32x4::of (taps[0]->whole[s], taps[1]->whole[s], taps[2]->whole[s], taps[3]->whole[s]);
    const simd::f32x4 rowEta =
        simd::f32x4::of (taps[0]->eta[s], taps[1]->eta[s], taps[2]->eta[s], taps[3]->eta[s]);
    const __m256i rows = (__m256i) rowOfLane.v;
    whole.v = (simd::i32x8::native) _mm256_permutevar8x32_epi32 (
        _mm256_castsi128_si256 ((__m128i) rowWhole.v), rows);
    eta.v = _mm256_permutevar8x32_ps (_mm256_castps128_ps256 (rowEta.v), rows);
}

// The gathers' shuffles leave 64-bit pieces in the order 0 2 1 3 of lanes; this puts them back.
SIMD_AVX2 inline __m256 inLaneOrder (__m256 x)
{
    return _mm256_castpd_ps (_mm256_permute4x64_pd (_mm256_castps_pd (x), _MM_SHUFFLE (3, 1, 2, 0)));
}

// Each line's sample pair (p[-1], p[0]), p = ring + at, as 64-bit elements gathered from the first line's
// ring (`first`; the others at their ring offsets from it).
SIMD_AVX2 inline void gatherPairsAvx2 (const float* first, const ringoffsets& ringLow,
                                       const ringoffsets& ringHigh, const simd::i32x8& at, simd::f32x8& older,
                                       simd::f32x8& newer)
{
    const __m256i before = (__m256i) (at - simd::i32x8::splat (1)).v;
    const __m256i lowIndex =
        _mm256_add_epi64 ((__m256i) ringLow.v, _mm256_cvtepi32_epi64 (_mm256_castsi256_si128 (before)));
    const __m256i highIndex =
        _mm256_add_epi64 ((__m256i) ringHigh.v, _mm256_cvtepi32_epi64 (_mm256_extracti128_si256 (before, 1)));
    const double* const base = reinterpret_cast<const double*> (first);
    const __m256 low = _mm256_castpd_ps (_mm256_i64gather_pd (base, lowIndex, sizeof (float)));
    const __m256 high = _mm256_castpd_ps (_mm256_i64gather_pd (base, highIndex, sizeof (float)));
    older.v = inLaneOrder (_mm256_shuffle_ps (low, high, _MM_SHUFFLE (2, 0, 2, 0)));
    newer.v = inLaneOrder (_mm256_shuffle_ps (low, high, _MM_SHUFFLE (3, 1, 3, 1)));
}
#endif

template <typename Path>
class looplines
{
public:
    using Lanes = typename Path::eight;
    using Indices = typename Lanes::integers;
    static constexpr long kLongestChunk = TapRow::kLength;
    static constexpr bool gathers = Path::id == simd::lanepath::avx2;

    modline::Cursor cursor[kLaneCount]; // read indices and `last` live in the lanes below meanwhile
    Lanes last;

    template <typename Line>
    void take (std::array<Line, kLaneCount>& lines, const loopchannels& map)
    {
        tapMap = map;
        holdWrites = true;
        for (std::size_t k = 0; k < kLaneCount; ++k)
        {
            cursor[k] = lines[k].cursor();
            holdWrites = holdWrites && cursor[k].length - 2 * cursor[k].excursion >= kLongestChunk;
        }
        readIndex = simd::gathered<Indices> ([&] (std::size_t k) { return cursor[k].readIndex; });
        length = simd::gathered<Indices> ([&] (std::size_t k) { return cursor[k].length; });
        last = simd::gathered<Lanes> ([&] (std::size_t k) { return cursor[k].last; });
        held = 0;
        if constexpr (gathers)
        {
            // In floats from the first line's ring (as addresses: the rings are separate arrays), a whole
            // number.
            const auto ringOffset = [&] (std::size_t k)
            {
                return (reinterpret_cast<std::intptr_t> (cursor[k].ring) -
                        reinterpret_cast<std::intptr_t> (cursor[0].ring)) /
                       static_cast<std::intptr_t> (sizeof (float));
            };
            rowOfLane = simd::gathered<Indices> ([&] (std::size_t k) { return map[k]; });
            ringLow = simd::gathered<ringoffsets> (ringOffset);
            ringHigh = simd::gathered<ringoffsets> ([&] (std::size_t k) { return ringOffset (k + 4); });
        }
    }

    template <typename Line>
    void giveBack (std::array<Line, kLaneCount>& lines)
    {
        const auto reads = simd::scattered (readIndex);
        const auto values = simd::scattered (last);
        for (std::size_t k = 0; k < kLaneCount; ++k)
        {
            cursor[k].readIndex = reads[k];
            cursor[k].last = values[k];
            lines[k].moveTo (cursor[k]);
        }
    }

    // Whether every line has this excursion (so reads at taps made for it).
    bool allAt (long excursion) const
    {
        for (const modline::Cursor& c : cursor)
            if (c.excursion != excursion)
                return false;
        return true;
    }

    template <bool ownTaps, bool flushes = true>
    Lanes read (const looptaps& taps, long s)
    {
        Indices whole;
        Lanes eta, older, newer;
        if (ownTaps)
            ownTapsAt (taps, s, whole, eta);
        else
            spreadRows (taps, s, whole, eta);
        fetch (readIndex - whole, older, newer);

        last = older + eta * (newer - last);
        if constexpr (flushes)
            last = flush (last);

        const Indices next = readIndex + Indices::splat (1);
        readIndex = next & greaterThan (length, next); // wraps to 0 at the length
        return last;
    }

    void write (const Lanes& lanes)
    {
        if (holdWrites)
        {
            lanes.storeAligned (heldValues[held++]);
            return;
        }
        const auto values = simd::scattered (lanes);
        for (std::size_t k = 0; k < kLaneCount; ++k)
            cursor[k].write (values[k]);
    }

    // A chunk whose writes are held can be run again from where its reads started.
    bool holdsWrites() const { return holdWrites; }
    struct Start
    {
        Indices readIndex;
        Lanes last;
    };
    Start start() const { return { readIndex, last }; }
    void restart (const Start& at)
    {
        readIndex = at.readIndex;
        last = at.last;
        held = 0;
    }

    void finishChunk()
    {
        if (held == 0)
            return;
        // Each line's values in a row, eight steps at a time; the rows past `held` up to the next eight are
        // zeroed for that (their columns are not written). Zeroing only those, not all the rows when the
        // bank is made, keeps a short block's fixed cost small.
        const long rounded = (held + 7) / 8 * 8;
        for (long row = held; row < rounded; ++row)
            Lanes::splat (0.0f).storeAligned (heldValues[row]);
        alignas (32) float columns[kLaneCount][kLongestChunk];
        for (long first = 0; first < held; first += 8)
            transposeEight (heldValues + first, columns, first);
        for (std::size_t k = 0; k < kLaneCount; ++k)
            cursor[k].writeEvery (columns[k], 1, held);
        held = 0;
    }

private:
    // Rows first to first + 7 of `rows` (eight lanes each) into columns[k][first..first + 7]: each half of
    // the rows turned as a 4 x 4 block, and the blocks' halves put together.
    static void transposeEight (const float (*rows)[kLaneCount], float (&columns)[kLaneCount][kLongestChunk],
                                long first)
    {
        Lanes r[8];
        for (std::size_t i = 0; i < 8; ++i)
            r[i] = Lanes::loadAligned (rows[i]);
        simd::transpose (r[0], r[1], r[2], r[3]);
        simd::transpose (r[4], r[5], r[6], r[7]);
        for (std::size_t k = 0; k < 4; ++k)
        {
            Lanes::fromHalves (lowHalf (r[k]), lowHalf (r[k + 4])).storeAligned (columns[k] + first);
            Lanes::fromHalves (highHalf (r[k]), highHalf (r[k + 4])).storeAligned (columns[k + 4] + first);
        }
    }

    // The four rows' taps, spread over the lanes by the tap map.
    void spreadRows (const looptaps& taps, long s, Indices& whole, Lanes& eta) const
    {
#if defined(SIMD_HAS_AVX2)
        if constexpr (gathers)
            return spreadRowsAvx2 (taps, s, rowOfLane, whole, eta);
#endif
        // Built in registers: eight separate stores read back as one wide load would wait for the stores.
        const auto row = [&] (std::size_t k) -> const TapRow& { return *taps[tapMap[k]]; };
        whole = Indices::of (row (0).whole[s], row (1).whole[s], row (2).whole[s], row (3).whole[s],
                             row (4).whole[s], row (5).whole[s], row (6).whole[s], row (7).whole[s]);
        eta = Lanes::of (row (0).eta[s], row (1).eta[s], row (2).eta[s], row (3).eta[s], row (4).eta[s],
                         row (5).eta[s], row (6).eta[s], row (7).eta[s]);
    }

    // A line limited by its size makes its own taps for its own excursion.
    void ownTapsAt (const looptaps& taps, long s, Indices& whole, Lanes& eta) const
    {
        alignas (32) std::int32_t wholes[kLaneCount];
        alignas (32) float etas[kLaneCount];
        for (std::size_t k = 0; k < kLaneCount; ++k)
        {
            const TapRow& row = *taps[tapMap[k]];
            ModTap tap { row.u[s], row.excursion, row.whole[s], row.eta[s] };
            if (row.excursion != cursor[k].excursion)
                tap = ModTap::at (row.u[s], cursor[k].excursion);
            wholes[k] = static_cast<std::int32_t> (tap.whole);
            etas[k] = tap.eta;
        }
        whole = Indices::loadAligned (wholes);
        eta = Lanes::loadAligned (etas);
    }

    // Each line's sample pair (p[-1], p[0]), p = ring + at.
    void fetch (const Indices& at, Lanes& older, Lanes& newer) const
    {
#if defined(SIMD_HAS_AVX2)
        if constexpr (gathers)
            return gatherPairsAvx2 (cursor[0].ring, ringLow, ringHigh, at, older, newer);
#endif
        const auto offsets = simd::scattered (at);
        const auto p = [&] (std::size_t k) { return cursor[k].ring + offsets[k]; };
        older = Lanes::of (p (0)[-1], p (1)[-1], p (2)[-1], p (3)[-1], p (4)[-1], p (5)[-1], p (6)[-1],
                           p (7)[-1]);
        newer = Lanes::of (*p (0), *p (1), *p (2), *p (3), *p (4), *p (5), *p (6), *p (7));
    }

    loopchannels tapMap {};
    Indices readIndex, length, rowOfLane;
    ringoffsets ringLow, ringHigh;
    bool holdWrites = false;
    long held = 0;
    alignas (32) float heldValues[kLongestChunk][kLaneCount]; // rows up to a multiple of eight are read
};

} // namespace fv3
