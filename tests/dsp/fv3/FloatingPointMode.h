// Sets or clears flush-to-zero and denormals-are-zero for a scope, restoring the previous mode after it:
// the plug-in processes with both set, and tests check results in both modes.
#pragma once

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

class FloatingPointMode
{
public:
    explicit FloatingPointMode (bool flushDenormals)
    {
#if defined(__SSE__)
        saved = _mm_getcsr();
        _mm_setcsr ((saved & ~flushBits) | (flushDenormals ? flushBits : 0u));
#else
        (void) flushDenormals;
#endif
    }
    ~FloatingPointMode()
    {
#if defined(__SSE__)
        _mm_setcsr (saved);
#endif
    }
    FloatingPointMode (const FloatingPointMode&) = delete;
    FloatingPointMode& operator= (const FloatingPointMode&) = delete;

private:
    static constexpr unsigned flushBits = 0x8040u; // flush-to-zero | denormals-are-zero
    unsigned saved = 0;
};
