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
    return allFinite (simd::scattered (lanes).data(), static_cast<long> (Lanes::width));
}

// Direct-form-I biquads (fv3::biquad), one per lane.
template <typename Lanes>
class biquadlanes
{
public:
    static constexpr std::size_t width = Lanes::width;
    using Filters = std::array<biquad*, width>;

    explicit biquadlanes (const Filters& filters)
        : objects (filters), b0 (of (&biquad::getb0)), b1 (of (&biquad::getb1)), b2 (of (&biquad::getb2)),
          a1 (of (&biquad::geta1)),
          a2 (of (&biquad::geta2)), state { memoryOf (&biquad::Memory::x1), memoryOf (&biquad::Memory::x2),
                                            memoryOf (&biquad::Memory::y1), memoryOf (&biquad::Memory::y2) }
    {
    }

    ~biquadlanes()
    {
        const auto x1 = simd::scattered (state.x1), x2 = simd::scattered (state.x2);
        const auto y1 = simd::scattered (state.y1), y2 = simd::scattered (state.y2);
        for (std::size_t k = 0; k < width; ++k)
            objects[k]->setMemory ({ x1[k], x2[k], y1[k], y2[k] });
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
    Lanes of (float (biquad::*get)() const) const
    {
        return simd::gathered<Lanes> ([&] (std::size_t k) { return (objects[k]->*get)(); });
    }
    Lanes memoryOf (float biquad::Memory::*value) const
    {
        return simd::gathered<Lanes> ([&] (std::size_t k) { return objects[k]->memory().*value; });
    }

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

    explicit iir1stlanes (const Filters& filters)
        : objects (filters), b1 (of (&iir_1st::getb1)), b2 (of (&iir_1st::getb2)), a2 (of (&iir_1st::geta2)),
          state (of (&iir_1st::memory))
    {
    }

    ~iir1stlanes()
    {
        const auto m = simd::scattered (state);
        for (std::size_t k = 0; k < width; ++k)
            objects[k]->setMemory (m[k]);
    }

    iir1stlanes (const iir1stlanes&) = delete;
    iir1stlanes& operator= (const iir1stlanes&) = delete;

    // Without `flushes`, the step leaves out freeverb3's anti-denormal step (see denormalResultsFlushToZero).
    template <bool flushes = true>
    Lanes process (const Lanes& x)
    {
        return firstOrderStep<Lanes, flushes> (x, b1, b2, a2, state);
    }

    // The memory, to go back to it.
    Lanes memory() const { return state; }
    void restore (const Lanes& memory) { state = memory; }
    bool memoryFinite() const { return lanesFinite (state); }

private:
    Lanes of (float (iir_1st::*get)() const) const
    {
        return simd::gathered<Lanes> ([&] (std::size_t k) { return (objects[k]->*get)(); });
    }

    Filters objects;
    Lanes b1, b2, a2, state;
};

} // namespace fv3
