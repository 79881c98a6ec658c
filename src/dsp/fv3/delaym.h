// Modulated delay lines of the tail (freeverb3 `delaym` and `allpassm`): a delay of S samples whose read
// point swings by up to M samples either way, read through a first-order allpass interpolator. Storage
// holds S + M samples, and that storage length (not S) is what getsize() reports and the decay design uses.
#pragma once

#include "fv3/delay.h"

#include <cmath>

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

class modline : public linestore
{
public:
    // Sizes <= 0 are ignored; the excursion is limited to 0..size. The gain or feedback is kept.
    void setsize (long size, long excursion);
    long getsize() const { return length; }
    long getexcursion() const { return excursion; }
    float getlast() const { return last; }
    void mute();

    // Where reading and writing stand, for a bank that works several lines side by side. The bank takes
    // the cursor at the start of a block and puts the moved one back at its end.
    struct Cursor
    {
        float* data;
        long length, excursion, readIndex, writeIndex;
        float last;
    };
    Cursor cursor() { return { storage.data(), length, excursion, readIndex, writeIndex, last }; }
    void moveTo (const Cursor& moved)
    {
        readIndex = moved.readIndex;
        writeIndex = moved.writeIndex;
        last = moved.last;
    }
    bool stateWithin (float limit) const { return within (last, limit) && storedWithin (length, limit); }

protected:
    // Interpolated read at a tap (made again if it was made for another excursion); advances the read index.
    float read (const ModTap& shared)
    {
        const ModTap tap = shared.excursion == excursion ? shared : ModTap::at (shared.u, excursion);
        const float eta = tap.eta;
        long a = readIndex - tap.whole;
        if (a < 0)
            a += length;
        else if (a >= length) // only for S == M with the read offset at 0, where freeverb3 reads past the end
            a -= length;
        long b = a - 1;
        if (b < 0)
            b += length;
        last = flush (storage[b] + eta * (storage[a] - last));
        if (++readIndex >= length)
            readIndex = 0;
        return last;
    }

    void write (float v)
    {
        storage[writeIndex] = v;
        if (++writeIndex >= length)
            writeIndex = 0;
    }

private:
    void resetIndices();

    long size = 0;
    long excursion = 0;
    long length = 0;
    long writeIndex = 0;
    long readIndex = 0;
    float last = 0.0f;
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
