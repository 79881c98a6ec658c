// Modulated delay lines of the tail (freeverb3 `delaym` and `allpassm`): a delay of S samples whose read
// point swings by up to M samples either way, read through a first-order allpass interpolator. Storage
// holds S + M samples, and that storage length (not S) is what getsize() reports and the decay design uses.
#pragma once

#include "fv3/delay.h"
#include "simd/Registers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace fv3
{

// Where a modulated read lands for modulation u in -1..1 on a line of a given excursion. The tail makes
// one per modulation signal and excursion per sample and hands it to every line that shares them.
struct ModTap
{
    float u = 0.0f;
    long excursion = 0;
    long whole = 0;   // whole samples of read offset
    float eta = 1.0f; // interpolation weight

    static ModTap at (float u, long excursion)
    {
        // freeverb3 forms the read offset in double; a float product changes the modulation's last bits.
        const float offset =
            static_cast<float> ((static_cast<double> (u) + 1.0) * static_cast<double> (excursion));
        const float whole = std::floor (offset);
        return { u, excursion, static_cast<long> (whole), 1.0f - (offset - whole) };
    }
};

// Where the reads of a chunk land for one modulation signal at one excursion: ModTap for every sample.
struct TapRow
{
    static constexpr long kLength = 64;

    long excursion = 0;
    float u[kLength];
    std::int32_t whole[kLength];
    float eta[kLength];

    // The taps of u (or of -u, freeverb3's opposite swing) for the first m samples, a register of F at a
    // time with ModTap::at's operations: the offset in double, rounded to float, its floor (truncation,
    // then one down where that rounded up) and the weight.
    template <typename F>
    void make (const float* modulation, bool negated, long newExcursion, long m)
    {
        using I = typename F::integers;
        constexpr long width = static_cast<long> (F::width);
        excursion = newExcursion;
        const F sign = asFloats (I::splat (negated ? INT32_MIN : 0)), one = F::splat (1.0f);
        long s = 0;
        for (; s + width <= m; s += width)
        {
            const F value = F::load (modulation + s) ^ sign;
            const F offset = plusOneTimesInDouble (value, static_cast<double> (excursion));
            I truncated = truncate (offset);
            F floor = toFloats (truncated);
            const F roundedUp = greaterThan (floor, offset);
            floor = floor - (roundedUp & one);
            truncated = truncated + asInts (roundedUp);
            value.store (u + s);
            truncated.store (whole + s);
            (one - (offset - floor)).store (eta + s);
        }
        for (; s < m; ++s)
            set (s, ModTap::at (negated ? -modulation[s] : modulation[s], excursion));
    }
    // The same modulation for another excursion (a line too short for the shared one).
    void remake (const TapRow& other, long newExcursion, long m);

private:
    void set (long s, const ModTap& tap)
    {
        u[s] = tap.u;
        whole[s] = static_cast<std::int32_t> (tap.whole);
        eta[s] = tap.eta;
    }
};

// The taps of a chunk for the tail's four modulation values, u1, -u1, u2 and -u2, at one excursion.
struct ModulationTaps
{
    TapRow plusU1, minusU1, plusU2, minusU2;

    template <typename F>
    void make (const float* u1, const float* u2, long excursion, long m)
    {
        plusU1.make<F> (u1, false, excursion, m);
        minusU1.make<F> (u1, true, excursion, m);
        plusU2.make<F> (u2, false, excursion, m);
        minusU2.make<F> (u2, true, excursion, m);
    }
};

class modline : public linestore
{
public:
    // Room for lines of up to `length` samples (size plus excursion) whose excursion is at most
    // maxExcursion (by default the most a line of that length can have). The only allocating call.
    void reserve (long length, long maxExcursion = -1);
    // Sizes <= 0 are ignored; the excursion is limited to 0..size. The gain or feedback is kept.
    void setsize (long size, long excursion);
    long getsize() const { return line.length; }
    // The n samples that the next n writes replace, oldest first (n at most getsize()), and putting them
    // back as they were (the indices are not moved by either).
    void copyAhead (float* to, long n) const
    {
        const long run = std::min (n, line.length - line.writeIndex);
        std::copy (line.ring + line.writeIndex, line.ring + line.writeIndex + run, to);
        std::copy (line.ring, line.ring + (n - run), to + run);
    }
    void putBackAhead (const float* from, long n)
    {
        Cursor writer = line;
        writer.writeEvery (from, 1, n);
    }
    long getexcursion() const { return line.excursion; }
    void mute();

    // Where reading and writing stand. Sample j of the ring lies at ring[j]; in front of the ring lie
    // copies of its last 2M + 1 samples (ring[-1] is sample length - 1, and so on), so that a read,
    // which lands between 2M samples behind the read index and the read index itself, never wraps.
    // A bank that works several lines side by side takes the cursor at the start of a block and puts
    // the moved one back at its end.
    struct Cursor
    {
        float* ring = nullptr;
        long length = 0, excursion = 0, readIndex = 0, writeIndex = 0;
        long mirrorFrom = 0; // writes from this index on also go to their copies
        float last = 0.0f;

        // The sample a read at a whole offset interpolates from; the one before it is its partner.
        // freeverb3 quirk: with S == M the first read after a reset may land on ring[length], which
        // holds sample 0 until then.
        const float* readPoint (long whole) const { return ring + (readIndex - whole); }
        void advanceRead()
        {
            if (++readIndex >= length)
                readIndex = 0;
        }
        void write (float v)
        {
            ring[writeIndex] = v;
            if (writeIndex >= mirrorFrom)
                writeCopies (writeIndex, v);
            if (++writeIndex >= length)
                writeIndex = 0;
        }
        // What n calls of write() do, with values spaced `stride` floats apart; a run at a time between
        // the wraps. Needs a line of at least one sample.
        void writeEvery (const float* values, long stride, long n)
        {
            for (long done = 0; done < n;)
            {
                const long run = std::min (n - done, length - writeIndex);
                const float* const from = values + done * stride;
                float* const to = ring + writeIndex;
                if (stride == 1)
                    std::copy (from, from + run, to);
                else
                    for (long j = 0; j < run; ++j)
                        to[j] = from[j * stride];
                for (long j = std::max (0L, mirrorFrom - writeIndex); j < run; ++j)
                    writeCopies (writeIndex + j, from[j * stride]);
                writeIndex += run;
                if (writeIndex >= length)
                    writeIndex = 0;
                done += run;
            }
        }

    private:
        void writeCopies (long index, float v)
        {
            ring[index - length] = v;
            // With S == M the copies are one longer than the ring: the last sample has two.
            if (index - 2 * length >= -(2 * excursion + 1))
                ring[index - 2 * length] = v;
        }
    };
    Cursor cursor() const { return line; }
    void moveTo (const Cursor& moved)
    {
        line.readIndex = moved.readIndex;
        line.writeIndex = moved.writeIndex;
        line.last = moved.last;
    }
    // The memory as a state map lists it: the interpolator's memory, then the ring's samples where they
    // lie (the copies in front of the ring repeat them).
    long stateLength() const { return line.length + 1; }
    magnitude statePeak (long from, long count) const
    {
        const magnitude last = from == 0 ? magnitudeOf (line.last) : 0;
        const long first = std::max (0L, from - 1), end = from + count - 1;
        return std::max (last, peakMagnitude (line.ring + first, end - first));
    }
    const float& stateValue (long index) const { return index == 0 ? line.last : line.ring[index - 1]; }

protected:
    // Interpolated read at a tap (made again if it was made for another excursion); advances the read index.
    float read (const ModTap& shared)
    {
        const ModTap tap =
            shared.excursion == line.excursion ? shared : ModTap::at (shared.u, line.excursion);
        const float* const p = line.readPoint (tap.whole);
        line.last = flush (p[-1] + tap.eta * (p[0] - line.last));
        line.advanceRead();
        return line.last;
    }

    void write (float v) { line.write (v); }

private:
    void resetIndices();
    void refreshCopies();
    long copiesInFront() const { return 2 * line.excursion + 1; }

    long size = 0;
    long front = 0; // storage before the ring, room for the copies of the largest excursion
    Cursor line;
};

// Loop delay: stores gain * input, returns the interpolated output.
class delaym : public modline
{
public:
    void setgain (float g) { gain = g; }
    float getgain() const { return gain; }

    float process (float x, float u) { return process (x, ModTap::at (u, getexcursion())); }
    float process (float x, const ModTap& tap)
    {
        const float y = read (tap);
        write (gain * x);
        return y;
    }

private:
    float gain = 0.0f;
};

// Schroeder allpass around the modulated line: v = x + g * z, y = z - g * v.
class allpassm : public modline
{
public:
    void setfeedback (float g) { feedback = g; }
    float getfeedback() const { return feedback; }

    float process (float x, float u) { return process (x, ModTap::at (u, getexcursion())); }
    float process (float x, const ModTap& tap)
    {
        const float z = read (tap);
        const float v = x + z * feedback;
        write (v);
        return z - v * feedback;
    }

private:
    float feedback = 0.0f;
};

} // namespace fv3
