// Filters of the fv3 engines run as the lanes of one value: a pair for a stage whose left and right
// channels run side by side, eight for the tail's loop channels. Each is made from its filter objects,
// taking their coefficients and memories, and hands the memories back when it goes, so nothing outside
// sees the difference. Each lane does exactly the float operations, in the same order, that the object's
// own process() does, so the bits are the same.
#pragma once

#include "fv3/filters.h"
#include "fv3/utils.h"

#include <array>
#include <cstddef>

namespace fv3
{

// The addresses of an array's objects, for making lanes of all of them.
template <typename T, std::size_t N>
std::array<T*, N> addressesOf (std::array<T, N>& objects)
{
    std::array<T*, N> addresses;
    for (std::size_t k = 0; k < N; ++k)
        addresses[k] = &objects[k];
    return addresses;
}

// Whether every lane holds a finite value.
template <typename Lanes>
bool lanesFinite (const Lanes& lanes)
{
    alignas (32) float values[Lanes::width];
    lanes.store (values);
    return allFinite (values, static_cast<long> (Lanes::width));
}

// Direct-form-I biquads (fv3::biquad), one per lane.
template <typename Lanes>
class biquadlanes
{
public:
    static constexpr std::size_t width = Lanes::width;
    using Filters = std::array<biquad*, width>;

    explicit biquadlanes (const Filters& filters) : objects (filters)
    {
        alignas (16) float c[9][width];
        for (std::size_t k = 0; k < width; ++k)
        {
            const biquad& f = *filters[k];
            const biquad::Memory m = f.memory();
            const float values[9] = { f.getb0(), f.getb1(), f.getb2(), f.geta1(), f.geta2(),
                                      m.x1,      m.x2,      m.y1,      m.y2 };
            for (std::size_t i = 0; i < 9; ++i)
                c[i][k] = values[i];
        }
        Lanes* const targets[9] = { &b0, &b1, &b2, &a1, &a2, &state.x1, &state.x2, &state.y1, &state.y2 };
        for (std::size_t i = 0; i < 9; ++i)
            *targets[i] = Lanes::load (c[i]);
    }

    ~biquadlanes()
    {
        alignas (16) float m[4][width];
        state.x1.store (m[0]);
        state.x2.store (m[1]);
        state.y1.store (m[2]);
        state.y2.store (m[3]);
        for (std::size_t k = 0; k < width; ++k)
            objects[k]->setMemory ({ m[0][k], m[1][k], m[2][k], m[3][k] });
    }

    biquadlanes (const biquadlanes&) = delete;
    biquadlanes& operator= (const biquadlanes&) = delete;

    // Without `flushes`, the step leaves out freeverb3's anti-denormal step (see denormalResultsFlushToZero).
    template <bool flushes = true>
    Lanes process (const Lanes& x)
    {
        return directFormOneStep<Lanes, flushes> (x, b0, b1, b2, a1, a2, state);
    }

    // The memories, to go back to them.
    using Memories = biquadmemory<Lanes>;
    Memories memories() const { return state; }
    void restore (const Memories& m) { state = m; }
    bool memoriesFinite() const
    {
        return lanesFinite (state.x1) && lanesFinite (state.x2) && lanesFinite (state.y1) &&
               lanesFinite (state.y2);
    }

private:
    Filters objects;
    Lanes b0, b1, b2, a1, a2;
    Memories state;
};

// First-order low/high-passes (fv3::iir_1st), one per lane.
template <typename Lanes>
class iir1stlanes
{
public:
    static constexpr std::size_t width = Lanes::width;
    using Filters = std::array<iir_1st*, width>;

    explicit iir1stlanes (const Filters& filters) : objects (filters)
    {
        alignas (16) float c[4][width];
        for (std::size_t k = 0; k < width; ++k)
        {
            c[0][k] = filters[k]->getb1();
            c[1][k] = filters[k]->getb2();
            c[2][k] = filters[k]->geta2();
            c[3][k] = filters[k]->memory();
        }
        b1 = Lanes::load (c[0]);
        b2 = Lanes::load (c[1]);
        a2 = Lanes::load (c[2]);
        state = Lanes::load (c[3]);
    }

    ~iir1stlanes()
    {
        alignas (16) float m[width];
        state.store (m);
        for (std::size_t k = 0; k < width; ++k)
            objects[k]->setMemory (m[k]);
    }

    iir1stlanes (const iir1stlanes&) = delete;
    iir1stlanes& operator= (const iir1stlanes&) = delete;

    // Without `flushes`, the step leaves out freeverb3's anti-denormal step (see denormalResultsFlushToZero).
    template <bool flushes = true>
    Lanes process (const Lanes& x)
    {
        Lanes y = x * b1 + state;
        if constexpr (flushes)
            y = flush (y);
        state = y * a2 + x * b2;
        if constexpr (flushes)
            state = flush (state);
        return y;
    }

    // The memory, to go back to it.
    Lanes memory() const { return state; }
    void restore (const Lanes& memory) { state = memory; }
    bool memoryFinite() const { return lanesFinite (state); }

private:
    Filters objects;
    Lanes b1, b2, a2, state;
};

} // namespace fv3
