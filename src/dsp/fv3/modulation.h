// The tail's three modulation sources stepped together: the two loop oscillators (u1, u2) and the spin
// oscillator, each followed by its smoothing low-pass. A bank takes the oscillators' and smoothers' state
// when it is made and hands it back when it goes, like the loop bank. The plain bank calls the objects
// one by one; the SSE2 bank runs the three as lanes of one register, doing per lane exactly the float
// operations of fv3::lfo and fv3::iir_1st in the same order, so both give the same bits.
#pragma once

#include "fv3/filters.h"
#include "fv3/lanes.h"
#include "fv3/lfo.h"
#include "fv3/utils.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fv3
{

// One modulation source: an oscillator, its smoother and the factor between them.
struct modsource
{
    lfo& oscillator;
    iir_1st& smoother;
    float factor;

    float process() { return smoother.process (oscillator.process() * factor); }
};

// Where a run of n steps leaves its values; a null pointer discards that source's values.
struct modoutputs
{
    float* u1;
    float* u2;
    float* spin;
};

template <typename Lanes>
class modulationbank
{
public:
    modulationbank (const modsource& first, const modsource& second, const modsource& spinSource)
        : u1 (first), u2 (second), spin (spinSource)
    {
    }

    void run (const modoutputs& out, long n)
    {
        for (long s = 0; s < n; ++s)
        {
            const float a = u1.process();
            const float b = u2.process();
            const float c = spin.process();
            if (out.u1 != nullptr)
            {
                out.u1[s] = a;
                out.u2[s] = b;
                out.spin[s] = c;
            }
        }
    }

private:
    modsource u1, u2, spin;
};

#if defined(__SSE2__)
template <>
class modulationbank<sse2_lanes>
{
public:
    modulationbank (const modsource& first, const modsource& second, const modsource& spinSource)
        : sources { first, second, spinSource }
    {
        alignas (16) float values[9][4] {};
        alignas (16) int counters[4] {};
        for (std::size_t k = 0; k < 4; ++k)
        {
            // The fourth lane idles on a still oscillator with a silent smoother.
            const lfo::State st =
                k < 3 ? sources[k].oscillator.state() : lfo::State { 1.0f, 0.0f, 1.0f, 0.0f, 0 };
            const iir_1st* f = k < 3 ? &sources[k].smoother : nullptr;
            const float lane[9] = { st.re,
                                    st.im,
                                    st.stepRe,
                                    st.stepIm,
                                    k < 3 ? sources[k].factor : 0.0f,
                                    f != nullptr ? f->getb1() : 0.0f,
                                    f != nullptr ? f->getb2() : 0.0f,
                                    f != nullptr ? f->geta2() : 0.0f,
                                    f != nullptr ? f->memory() : 0.0f };
            for (std::size_t i = 0; i < 9; ++i)
                values[i][k] = lane[i];
            counters[k] = static_cast<int> (st.counter);
        }
        __m128* const targets[9] = { &re, &im, &stepRe, &stepIm, &factor, &b1, &b2, &a2, &memory };
        for (std::size_t i = 0; i < 9; ++i)
            *targets[i] = _mm_load_ps (values[i]);
        counter = _mm_load_si128 (reinterpret_cast<const __m128i*> (counters));
    }

    ~modulationbank()
    {
        alignas (16) float r[4], i[4], m[4];
        alignas (16) int c[4];
        _mm_store_ps (r, re);
        _mm_store_ps (i, im);
        _mm_store_ps (m, memory);
        _mm_store_si128 (reinterpret_cast<__m128i*> (c), counter);
        for (std::size_t k = 0; k < 3; ++k)
        {
            lfo::State st = sources[k].oscillator.state();
            st.re = r[k];
            st.im = i[k];
            st.counter = c[k];
            sources[k].oscillator.setPhase (st);
            sources[k].smoother.setMemory (m[k]);
        }
    }

    modulationbank (const modulationbank&) = delete;
    modulationbank& operator= (const modulationbank&) = delete;

    // The steps run first without the flushes, which lengthen each step's chain of dependent operations.
    // A flush changes only subnormal, infinite and NaN values, so a stretch that meets none gives the same
    // bits either way, and the processor's sticky status flags tell whether one arose: a tiny result
    // raises underflow, an exact subnormal result raises the subnormal-operand flag when the next
    // operation reads it, and infinities and NaNs arise by overflow, division by zero or an invalid
    // operation. What no flag reports, a value that came in infinite or NaN (it stays so without the
    // flushes) or a subnormal left by the last step, shows in the state after the stretch. A stretch with
    // any of them runs again from where it began, with the flushes. Where subnormal operands read as zeros
    // but subnormal results are kept (a mode no host should leave on), an exact subnormal result raises
    // nothing, so every step is flushed.
    void run (const modoutputs& out, long n)
    {
        const unsigned int startStatus = _mm_getcsr();
        if ((startStatus & (mxcsr::denormalsAreZero | mxcsr::flushToZero)) == mxcsr::denormalsAreZero)
        {
            runSteps<true> (out, 0, n);
            return;
        }

        constexpr long stretch = 512;
        unsigned int raised = 0;
        for (long s = 0; s < n; s += stretch)
        {
            const long steps = std::min (stretch, n - s);
            const __m128 startRe = re, startIm = im, startMemory = memory;
            const __m128i startCounter = counter;
            _mm_setcsr (startStatus & ~mxcsr::exceptionFlags);
            // The barriers keep every step between the clearing and the reading of the flags.
            asm volatile("" : "+x"(re), "+x"(im), "+x"(memory));
            runSteps<false> (out, s, steps);
            asm volatile("" : "+x"(re), "+x"(im), "+x"(memory));
            const unsigned int status = _mm_getcsr();
            raised |= status & mxcsr::exceptionFlags;
            if ((status & mxcsr::exceptionFlags & ~mxcsr::inexactFlag) == 0 && !stateFlushWouldChange())
                continue;

            re = startRe;
            im = startIm;
            memory = startMemory;
            counter = startCounter;
            _mm_setcsr (startStatus | raised);
            runSteps<true> (out, s, steps);
        }
        // The caller's flags, with those the steps raised.
        _mm_setcsr (startStatus | raised);
    }

private:
    // Steps s to s + n - 1, their values written where out says.
    template <bool flushed>
    void runSteps (const modoutputs& out, long s, long n)
    {
        const long end = s + n;
        if (out.u1 == nullptr)
        {
            for (; s < end; ++s)
                step<flushed>();
            return;
        }
        // Four steps at a time, turned from one register per step into one register per source.
        for (; s + 4 <= end; s += 4)
        {
            __m128 y0 = step<flushed>(), y1 = step<flushed>(), y2 = step<flushed>(), y3 = step<flushed>();
            _MM_TRANSPOSE4_PS (y0, y1, y2, y3);
            _mm_storeu_ps (out.u1 + s, y0);
            _mm_storeu_ps (out.u2 + s, y1);
            _mm_storeu_ps (out.spin + s, y2);
        }
        for (; s < end; ++s)
        {
            alignas (16) float y[4];
            _mm_store_ps (y, step<flushed>());
            out.u1[s] = y[0];
            out.u2[s] = y[1];
            out.spin[s] = y[2];
        }
    }

    bool stateFlushWouldChange() const
    {
        const auto changes = [] (__m128 v)
        { return _mm_xor_si128 (_mm_castps_si128 (v), _mm_castps_si128 (flush4 (v))); };
        return _mm_movemask_epi8 (
                   _mm_or_si128 (changes (re), _mm_or_si128 (changes (im), changes (memory)))) != 0;
    }

    // fv3::lfo::process, then fv3::iir_1st::process of the factored output, in every lane (without the
    // flushes where flushed is false).
    template <bool flushed = true>
    __m128 step()
    {
        const auto flushIf = [] (__m128 v)
        {
            if constexpr (flushed)
                return flush4 (v);
            return v;
        };
        const __m128 out = im;
        const __m128 nextRe = flushIf (_mm_sub_ps (_mm_mul_ps (re, stepRe), _mm_mul_ps (im, stepIm)));
        const __m128 nextIm = flushIf (_mm_add_ps (_mm_mul_ps (re, stepIm), _mm_mul_ps (im, stepRe)));
        re = nextRe;
        im = nextIm;
        const __m128i due =
            _mm_cmpgt_epi32 (counter, _mm_set1_epi32 (static_cast<int> (lfo::kRenormaliseAfter)));
        if (_mm_movemask_epi8 (due) != 0)
            renormalise (_mm_castsi128_ps (due));
        // counter = due ? 0 : counter + 1
        counter = _mm_andnot_si128 (due, _mm_add_epi32 (counter, _mm_set1_epi32 (1)));

        // out < -1 ? -1 : (out > 1 ? 1 : out)
        const __m128 one = _mm_set1_ps (1.0f), minusOne = _mm_set1_ps (-1.0f);
        __m128 clamped = select4 (_mm_cmpgt_ps (out, one), one, out);
        clamped = select4 (_mm_cmplt_ps (out, minusOne), minusOne, clamped);

        const __m128 x = _mm_mul_ps (clamped, factor);
        const __m128 y = flushIf (_mm_add_ps (_mm_mul_ps (x, b1), memory));
        memory = flushIf (_mm_add_ps (_mm_mul_ps (y, a2), _mm_mul_ps (x, b2)));
        return y;
    }

    void renormalise (__m128 due)
    {
        const __m128 magnitude = flush4 (_mm_sqrt_ps (_mm_add_ps (_mm_mul_ps (re, re), _mm_mul_ps (im, im))));
        re = select4 (due, _mm_div_ps (re, magnitude), re);
        im = select4 (due, _mm_div_ps (im, magnitude), im);
    }

    modsource sources[3];
    __m128 re, im, stepRe, stepIm, factor, b1, b2, a2, memory;
    __m128i counter;
};
#endif

} // namespace fv3
