// The tail's three modulation sources stepped together: the two loop oscillators (u1, u2) and the spin
// oscillator, each followed by its smoothing low-pass. A bank takes the oscillators' and smoothers' state
// when it is made and hands it back when it goes, like the loop bank. It runs the three as lanes of one
// four-lane value, doing per lane exactly the float operations of fv3::lfo and fv3::iir_1st in the same
// order, so it gives the bits of calling the objects one by one.
#pragma once

#include "fv3/filters.h"
#include "fv3/lfo.h"
#include "fv3/utils.h"

#include <algorithm>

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

template <typename Path>
class modulationbank
{
public:
    using F = typename Path::four;
    using I = typename F::integers;

    modulationbank (const modsource& first, const modsource& second, const modsource& spinSource)
        : sources { first, second, spinSource }
    {
        // The fourth lane idles on a still oscillator with a silent smoother.
        const lfo::State phases[4] = { sources[0].oscillator.state(),
                                       sources[1].oscillator.state(),
                                       sources[2].oscillator.state(),
                                       { 1.0f, 0.0f, 1.0f, 0.0f, 0 } };
        const auto ofPhases = [&] (float lfo::State::*value)
        { return simd::gathered<F> ([&] (std::size_t k) { return phases[k].*value; }); };
        const auto ofSmoothers = [&] (float (iir_1st::*get)() const) {
            return simd::gathered<F> ([&] (std::size_t k)
                                      { return k < 3 ? (sources[k].smoother.*get)() : 0.0f; });
        };
        re = ofPhases (&lfo::State::re);
        im = ofPhases (&lfo::State::im);
        stepRe = ofPhases (&lfo::State::stepRe);
        stepIm = ofPhases (&lfo::State::stepIm);
        counter = simd::gathered<I> ([&] (std::size_t k) { return phases[k].counter; });
        factor = simd::gathered<F> ([&] (std::size_t k) { return k < 3 ? sources[k].factor : 0.0f; });
        b1 = ofSmoothers (&iir_1st::getb1);
        b2 = ofSmoothers (&iir_1st::getb2);
        a2 = ofSmoothers (&iir_1st::geta2);
        memory = ofSmoothers (&iir_1st::memory);
    }

    ~modulationbank()
    {
        const auto r = simd::scattered (re), i = simd::scattered (im), m = simd::scattered (memory);
        const auto c = simd::scattered (counter);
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

    // On a thread that flushes denormal results (see denormalResultsFlushToZero) the steps run first without
    // the flushes, which lengthen each step's chain of dependent operations. There a flush changes only
    // values that are not finite, and any such value stays in the state: the phase's recursion keeps an
    // infinity or a NaN (as a NaN), and so does the smoother's, into which every output goes (times a2,
    // and infinity times zero is a NaN). So a run that leaves the state as the flushes would gives the bits
    // of the flushed one; any other runs again, flushed.
    void run (const modoutputs& out, long n)
    {
        if (mayRunUnflushed<Path>())
        {
            const F startRe = re, startIm = im, startMemory = memory;
            const I startCounter = counter;
            runSteps<false> (out, 0, n);
            if (!stateFlushWouldChange())
                return;
            re = startRe;
            im = startIm;
            memory = startMemory;
            counter = startCounter;
        }
        runSteps<true> (out, 0, n);
    }

private:
    // Steps s to s + n - 1, their values written where out says.
    template <bool flushed>
    void runSteps (const modoutputs& out, long s, long n)
    {
        // Each part of the state as a local of its own, so that it stays in its register through the steps.
        F re_ = re, im_ = im, memory_ = memory;
        I counter_ = counter;
        const auto next = [&] { return step<flushed> (re_, im_, memory_, counter_); };
        const long end = s + n;
        if (out.u1 == nullptr)
            for (; s < end; ++s)
                next();
        else
        {
            // Four steps at a time, turned from one value per step into one value per source.
            for (; s + 4 <= end; s += 4)
            {
                F y0 = next(), y1 = next(), y2 = next(), y3 = next();
                simd::transpose (y0, y1, y2, y3);
                y0.store (out.u1 + s);
                y1.store (out.u2 + s);
                y2.store (out.spin + s);
            }
            for (; s < end; ++s)
            {
                const F y = next();
                out.u1[s] = simd::lane<0> (y);
                out.u2[s] = simd::lane<1> (y);
                out.spin[s] = simd::lane<2> (y);
            }
        }
        re = re_;
        im = im_;
        memory = memory_;
        counter = counter_;
    }

    bool stateFlushWouldChange() const
    {
        return anyBitSet ((flush (re) ^ re) | (flush (im) ^ im) | (flush (memory) ^ memory));
    }

    // fv3::lfo::process, then fv3::iir_1st::process of the factored output, in every lane (without the
    // flushes where flushed is false), on the state passed in.
    template <bool flushed>
    F step (F& phaseRe, F& phaseIm, F& smoothed, I& count) const
    {
        const auto flushIf = [] (const F& v)
        {
            if constexpr (flushed)
                return flush (v);
            return v;
        };
        const F out = phaseIm;
        const F nextRe = flushIf (phaseRe * stepRe - phaseIm * stepIm);
        const F nextIm = flushIf (phaseRe * stepIm + phaseIm * stepRe);
        phaseRe = nextRe;
        phaseIm = nextIm;
        const I due = greaterThan (count, I::splat (static_cast<std::int32_t> (lfo::kRenormaliseAfter)));
        if (anySet (asFloats (due)))
        {
            const F magnitude = flush (sqrt (phaseRe * phaseRe + phaseIm * phaseIm));
            phaseRe = select (asFloats (due), phaseRe / magnitude, phaseRe);
            phaseIm = select (asFloats (due), phaseIm / magnitude, phaseIm);
        }
        // count = due ? 0 : count + 1
        count = andNot (due, count + I::splat (1));

        // out < -1 ? -1 : (out > 1 ? 1 : out)
        const F one = F::splat (1.0f), minusOne = F::splat (-1.0f);
        F clamped = select (greaterThan (out, one), one, out);
        clamped = select (lessThan (out, minusOne), minusOne, clamped);

        return firstOrderStep<F, flushed> (clamped * factor, b1, b2, a2, smoothed);
    }

    modsource sources[3];
    F re, im, stepRe, stepIm, factor, b1, b2, a2, memory;
    I counter;
};

} // namespace fv3
