// A float's bits, for the tests that compare lanes with the library or with each other bit for bit.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

inline std::uint32_t bitsOf (float x)
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

// Bits, except that every NaN counts as one: which of two NaN operands an operation keeps depends on the
// operand order the compiler picks.
inline std::uint32_t bitsOrNaN (float x) { return std::isnan (x) ? 0x7fc00000u : bitsOf (x); }
