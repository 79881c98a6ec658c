// Modulated delay lines of the tail (freeverb3 `delaym` and `allpassm`): a delay of S samples whose read
// point swings by up to M samples either way, read through a first-order allpass interpolator. Storage
// holds S + M samples, and that storage length (not S) is what getsize() reports and the decay design uses.
#pragma once

#include "fv3/delay.h"

#include <cmath>

namespace fv3
{

class modline : public linestore
{
public:
    // Sizes <= 0 are ignored; the excursion is limited to 0..size. The gain or feedback is kept.
    void setsize (long size, long excursion);
    long getsize() const { return length; }
    long getexcursion() const { return excursion; }
    float getlast() const { return last; }
    void mute();
    bool stateWithin (float limit) const { return within (last, limit) && storedWithin (length, limit); }

protected:
    // Interpolated read for modulation u in -1..1; advances the read index.
    float read (float u)
    {
        // freeverb3 forms the read offset in double; a float product changes the modulation's last bits.
        const float offset =
            static_cast<float> ((static_cast<double> (u) + 1.0) * static_cast<double> (excursion));
        const float whole = std::floor (offset);
        const float eta = 1.0f - (offset - whole);
        long a = readIndex - static_cast<long> (whole);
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

    float process (float x, float u)
    {
        const float y = read (u);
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

    float process (float x, float u)
    {
        const float z = read (u);
        const float v = x + z * feedback;
        write (v);
        return z - v * feedback;
    }

private:
    float feedback = 0.0f;
};

} // namespace fv3
