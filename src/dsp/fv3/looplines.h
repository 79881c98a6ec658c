// The tail's eight modulated loop lines as the loop bank reads and writes them (fv3::modline's read and
// write, same index arithmetic), in two ways that differ in how they reach memory, not in what they compute:
// - scalarlines keeps eight cursors and reads and writes a lane at a time, on any lane type;
// - avx2lines (AVX2 only) keeps the read indices as the lanes of one register and fetches all eight lines'
//   sample pairs with two gathers; SSE2 has no gather, so this way has no narrower twin.
//
// avx2lines holds writes back to the end of a chunk when no read of the chunk can reach them: a line's reads
// lag its writes by at least size minus excursion samples, so with that at least a chunk long every read
// sees what it would see sample by sample. Each line then stores the chunk's values a run at a time.
// Shorter lines (tiny rooms at low rates) write at once.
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

// Whether every one of a bank's lines has this excursion (so reads at taps made for it).
inline bool allAt (const modline::Cursor (&cursors)[kLaneCount], long excursion)
{
    for (const modline::Cursor& c : cursors)
        if (c.excursion != excursion)
            return false;
    return true;
}

// Eight modulated lines (fv3::modline's read and write, same index arithmetic), read and written a lane
// at a time.
template <typename Lanes>
struct scalarlines
{
    modline::Cursor cursor[kLaneCount];
    loopchannels tapMap;
    Lanes last;

    template <typename Line>
    void take (std::array<Line, kLaneCount>& lines, const loopchannels& map)
    {
        tapMap = map;
        for (std::size_t k = 0; k < kLaneCount; ++k)
            cursor[k] = lines[k].cursor();
        last = simd::gathered<Lanes> ([&] (std::size_t k) { return cursor[k].last; });
    }

    template <typename Line>
    void giveBack (std::array<Line, kLaneCount>& lines)
    {
        const auto values = simd::scattered (last);
        for (std::size_t k = 0; k < kLaneCount; ++k)
        {
            cursor[k].last = values[k];
            lines[k].moveTo (cursor[k]);
        }
    }

    bool allAt (long excursion) const { return fv3::allAt (cursor, excursion); }

    template <bool ownTaps, bool flushes = true>
    Lanes read (const looptaps& taps, long s)
    {
        float newer[kLaneCount], older[kLaneCount], eta[kLaneCount];
#pragma GCC unroll 8
        for (std::size_t k = 0; k < kLaneCount; ++k)
        {
            modline::Cursor& c = cursor[k];
            const TapRow& row = *taps[tapMap[k]];
            long whole = row.whole[s];
            eta[k] = row.eta[s];
            if (ownTaps && row.excursion != c.excursion)
            {
                const ModTap own = ModTap::at (row.u[s], c.excursion);
                whole = own.whole;
                eta[k] = own.eta;
            }
            const float* const p = c.readPoint (whole);
            newer[k] = p[0];
            older[k] = p[-1];
            c.advanceRead();
        }
        last = gathered (older) + gathered (eta) * (gathered (newer) - last);
        if constexpr (flushes)
            last = flush (last);
        return last;
    }

    void write (const Lanes& lanes)
    {
        alignas (32) float values[kLaneCount];
        lanes.storeAligned (values);
#pragma GCC unroll 8
        for (std::size_t k = 0; k < kLaneCount; ++k)
            cursor[k].write (values[k]);
    }

    void finishChunk() {}
    // Its writes go to the lines at once, so a chunk cannot be run again.
    bool holdsWrites() const { return false; }
    struct Start
    {
    };
    Start start() const { return {}; }
    void restart (const Start&) {}

private:
    // Eight values worked out one by one: built in registers, since eight separate stores read back as one
    // wide load would wait for the stores to land.
    static Lanes gathered (const float (&p)[kLaneCount])
    {
        return Lanes::of (p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
    }
};

class avx2lines;

#if defined(SIMD_HAS_AVX2)

class avx2lines
{
public:
    static constexpr long kLongestChunk = TapRow::kLength;

    modline::Cursor cursor[kLaneCount]; // read indices and `last` live in the registers below meanwhile
    simd::f32x8 last;

    template <typename Line>
    SIMD_AVX2 void take (std::array<Line, kLaneCount>& lines, const loopchannels& map)
    {
        alignas (32) std::int64_t offsets[kLaneCount];
        tapMap = map;
        holdWrites = true;
        for (std::size_t k = 0; k < kLaneCount; ++k)
        {
            cursor[k] = lines[k].cursor();
            // In floats from the first line's ring (as addresses: the rings are separate arrays), a whole
            // number.
            offsets[k] = (reinterpret_cast<std::intptr_t> (cursor[k].ring) -
                          reinterpret_cast<std::intptr_t> (cursor[0].ring)) /
                         static_cast<std::intptr_t> (sizeof (float));
            holdWrites = holdWrites && cursor[k].length - 2 * cursor[k].excursion >= kLongestChunk;
        }
        const auto ofCursors = [&] (long modline::Cursor::*value) {
            return simd::gathered<simd::i32x8, std::int32_t> ([&] (std::size_t k)
                                                              { return cursor[k].*value; });
        };
        base = reinterpret_cast<const double*> (cursor[0].ring);
        rowOfLane = simd::gathered<simd::i32x8, std::int32_t> ([&] (std::size_t k) { return map[k]; });
        readIndex = ofCursors (&modline::Cursor::readIndex);
        length = ofCursors (&modline::Cursor::length);
        ringLow = _mm256_load_si256 (reinterpret_cast<const __m256i*> (offsets));
        ringHigh = _mm256_load_si256 (reinterpret_cast<const __m256i*> (offsets + 4));
        last = simd::gathered<simd::f32x8> ([&] (std::size_t k) { return cursor[k].last; });
        held = 0;
    }

    template <typename Line>
    SIMD_AVX2 void giveBack (std::array<Line, kLaneCount>& lines)
    {
        const auto reads = simd::scattered<simd::i32x8, std::int32_t> (readIndex);
        const auto values = simd::scattered (last);
        for (std::size_t k = 0; k < kLaneCount; ++k)
        {
            cursor[k].readIndex = reads[k];
            cursor[k].last = values[k];
            lines[k].moveTo (cursor[k]);
        }
    }

    bool allAt (long excursion) const { return fv3::allAt (cursor, excursion); }

    template <bool ownTaps, bool flushes = true>
    SIMD_AVX2 simd::f32x8 read (const looptaps& taps, long s)
    {
        simd::i32x8 whole;
        simd::f32x8 eta;
        if (ownTaps)
            ownTapsAt (taps, s, whole, eta);
        else
        {
            // The four rows' taps, spread over the lanes by the tap map.
            const simd::i32x4 rowWhole =
                simd::i32x4::of (taps[0]->whole[s], taps[1]->whole[s], taps[2]->whole[s], taps[3]->whole[s]);
            const simd::f32x4 rowEta =
                simd::f32x4::of (taps[0]->eta[s], taps[1]->eta[s], taps[2]->eta[s], taps[3]->eta[s]);
            whole.v = (simd::i32x8::native) _mm256_permutevar8x32_epi32 (
                _mm256_castsi128_si256 ((__m128i) rowWhole.v), (__m256i) rowOfLane.v);
            eta.v = _mm256_permutevar8x32_ps (_mm256_castps128_ps256 (rowEta.v), (__m256i) rowOfLane.v);
        }

        // Each lane's sample pair (p[-1], p[0]) as one 64-bit element, p = ring + readIndex - whole.
        const __m256i older = (__m256i) (readIndex - whole - simd::i32x8::splat (1)).v;
        const __m256i lowIndex =
            _mm256_add_epi64 (ringLow, _mm256_cvtepi32_epi64 (_mm256_castsi256_si128 (older)));
        const __m256i highIndex =
            _mm256_add_epi64 (ringHigh, _mm256_cvtepi32_epi64 (_mm256_extracti128_si256 (older, 1)));
        const __m256 low = _mm256_castpd_ps (_mm256_i64gather_pd (base, lowIndex, sizeof (float)));
        const __m256 high = _mm256_castpd_ps (_mm256_i64gather_pd (base, highIndex, sizeof (float)));
        const simd::f32x8 olderValues { inLaneOrder (
            _mm256_shuffle_ps (low, high, _MM_SHUFFLE (2, 0, 2, 0))) };
        const simd::f32x8 newerValues { inLaneOrder (
            _mm256_shuffle_ps (low, high, _MM_SHUFFLE (3, 1, 3, 1))) };

        last = olderValues + eta * (newerValues - last);
        if constexpr (flushes)
            last = flush (last);

        const simd::i32x8 next = readIndex + simd::i32x8::splat (1);
        readIndex = next & greaterThan (length, next); // wraps to 0 at the length
        return last;
    }

    SIMD_AVX2 void write (const simd::f32x8& lanes)
    {
        if (holdWrites)
        {
            lanes.store (heldValues[held++]);
            return;
        }
        alignas (32) float values[kLaneCount];
        lanes.store (values);
        for (std::size_t k = 0; k < kLaneCount; ++k)
            cursor[k].write (values[k]);
    }

    // A chunk whose writes are held can be run again from where its reads started.
    bool holdsWrites() const { return holdWrites; }
    struct Start
    {
        simd::i32x8 readIndex;
        simd::f32x8 last;
    };
    SIMD_AVX2 Start start() const { return { readIndex, last }; }
    SIMD_AVX2 void restart (const Start& at)
    {
        readIndex = at.readIndex;
        last = at.last;
        held = 0;
    }

    SIMD_AVX2 void finishChunk()
    {
        if (held == 0)
            return;
        // Each line's values in a row, eight steps at a time; the rows past `held` up to the next eight are
        // zeroed for that (their columns are not written). Zeroing only those, not all the rows when the
        // bank is made, keeps a short block's fixed cost small.
        const long rounded = (held + 7) / 8 * 8;
        for (long row = held; row < rounded; ++row)
            _mm256_store_ps (heldValues[row], _mm256_setzero_ps());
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
    SIMD_AVX2 static void transposeEight (const float (*rows)[kLaneCount],
                                          float (&columns)[kLaneCount][kLongestChunk], long first)
    {
        simd::f32x8 r[8];
        for (std::size_t i = 0; i < 8; ++i)
            r[i] = simd::f32x8::loadAligned (rows[i]);
        simd::transpose (r[0], r[1], r[2], r[3]);
        simd::transpose (r[4], r[5], r[6], r[7]);
        for (std::size_t k = 0; k < 4; ++k)
        {
            simd::f32x8::fromHalves (lowHalf (r[k]), lowHalf (r[k + 4])).storeAligned (columns[k] + first);
            simd::f32x8::fromHalves (highHalf (r[k]), highHalf (r[k + 4]))
                .storeAligned (columns[k + 4] + first);
        }
    }

    // The gathers' shuffles leave 64-bit pieces in the order 0 2 1 3 of lanes; this puts them back.
    SIMD_AVX2 static __m256 inLaneOrder (__m256 x)
    {
        return _mm256_castpd_ps (_mm256_permute4x64_pd (_mm256_castps_pd (x), _MM_SHUFFLE (3, 1, 2, 0)));
    }

    // A line limited by its size makes its own taps for its own excursion.
    SIMD_AVX2 void ownTapsAt (const looptaps& taps, long s, simd::i32x8& whole, simd::f32x8& eta) const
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
        whole = simd::i32x8::loadAligned (wholes);
        eta = simd::f32x8::loadAligned (etas);
    }

    loopchannels tapMap {};
    simd::i32x8 rowOfLane, readIndex, length;
    __m256i ringLow, ringHigh;
    const double* base = nullptr;
    bool holdWrites = false;
    long held = 0;
    alignas (32) float heldValues[kLongestChunk][kLaneCount]; // rows up to a multiple of eight are read
};

#endif

} // namespace fv3
