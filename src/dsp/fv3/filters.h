// Filters of the fv3 engines: first-order low/high-pass (freeverb3 `iir_1st`), direct-form-I biquad with
// RBJ allpass and shelf designs (`biquad`) and the input DC blocker (`dccut`). Designs only set
// coefficients and never touch the filter memories; the float/double split of each design is freeverb3's.
#pragma once

#include "fv3/utils.h"

#include <algorithm>

namespace fv3
{

// One step of a first-order filter, on a float or on lanes of floats: the one place its order of
// operations is written, shared by iir_1st and the banks that run several side by side.
template <typename T, bool flushes = true>
T firstOrderStep (const T& x, const T& b1, const T& b2, const T& a2, T& memory)
{
    T y = x * b1 + memory;
    if constexpr (flushes)
        y = flush (y);
    memory = y * a2 + x * b2;
    if constexpr (flushes)
        memory = flush (memory);
    return y;
}

class iir_1st
{
public:
    void setLPF_BW (float fc, float fs);
    void setHPF_BW (float fc, float fs);
    float getb1() const { return b1; }
    float getb2() const { return b2; }
    float geta2() const { return a2; }
    void mute() { state = 0.0f; }
    // The memory as a state map lists it (small memories answer for all of it at once).
    long stateLength() const { return 1; }
    magnitude statePeak (long, long) const { return magnitudeOf (state); }
    const float& stateValue (long) const { return state; }
    // The one memory, for a bank that runs several filters side by side.
    float memory() const { return state; }
    void setMemory (float m) { state = m; }

    float process (float x) { return firstOrderStep (x, b1, b2, a2, state); }

private:
    float b1 = 0.0f, b2 = 0.0f, a2 = 0.0f;
    float state = 0.0f;
};

// A direct-form-I biquad's memory: its last two inputs and outputs, as floats or as lanes of floats.
template <typename T>
struct biquadmemory
{
    T x1, x2, y1, y2;
};

// One step of a direct-form-I biquad, on a float or on lanes of floats: the one place its order of
// operations is written, shared by biquad and the tail's loop bank.
template <typename T, bool flushes = true>
T directFormOneStep (const T& x, const T& b0, const T& b1, const T& b2, const T& a1, const T& a2,
                     biquadmemory<T>& m)
{
    T acc = x * b0;
    acc = acc + (b1 * m.x1 + b2 * m.x2);
    acc = acc - (a1 * m.y1 + a2 * m.y2);
    if constexpr (flushes)
        acc = flush (acc);
    m.x2 = m.x1;
    m.x1 = x;
    m.y2 = m.y1;
    m.y1 = acc;
    return acc;
}

class biquad
{
public:
    // RBJ allpass, bandwidth in octaves.
    void setAPF_RBJ (float fc, float bw, float fs);
    void setLSF_RBJ (float fc, float gainDb, float slope, float fs);
    void setHSF_RBJ (float fc, float gainDb, float slope, float fs);

    float getb0() const { return b0; }
    float getb1() const { return b1; }
    float getb2() const { return b2; }
    float geta1() const { return a1; }
    float geta2() const { return a2; }
    void mute() { state = { 0.0f, 0.0f, 0.0f, 0.0f }; }
    long stateLength() const { return 4; }
    magnitude statePeak (long, long) const
    {
        return std::max (std::max (magnitudeOf (state.x1), magnitudeOf (state.x2)),
                         std::max (magnitudeOf (state.y1), magnitudeOf (state.y2)));
    }
    const float& stateValue (long index) const
    {
        const float* const values[] { &state.x1, &state.x2, &state.y1, &state.y2 };
        return *values[index];
    }

    // The last two inputs and outputs, for a bank that runs several biquads side by side.
    using Memory = biquadmemory<float>;
    Memory memory() const { return state; }
    void setMemory (const Memory& m) { state = m; }

    float process (float x) { return directFormOneStep (x, b0, b1, b2, a1, a2, state); }

private:
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    Memory state { 0.0f, 0.0f, 0.0f, 0.0f };
};

class dccut
{
public:
    void setCutOnFreq (float fc, float fs);
    float getgain() const { return gain; }
    void mute() { previousInput = previousOutput = 0.0f; }
    long stateLength() const { return 2; }
    magnitude statePeak (long, long) const
    {
        return std::max (magnitudeOf (previousInput), magnitudeOf (previousOutput));
    }
    const float& stateValue (long index) const { return index == 0 ? previousInput : previousOutput; }

    float process (float x)
    {
        float y = x - previousInput;
        previousInput = x;
        y = y + gain * previousOutput;
        previousOutput = y; // kept unflushed, as freeverb3 does
        return flush (y);
    }

private:
    float gain = 0.0f;
    float previousInput = 0.0f, previousOutput = 0.0f;
};

} // namespace fv3
