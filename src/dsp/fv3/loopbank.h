// The tail's eight loop channels worked side by side: one step runs the high and low decay shelves, the
// diffusers and the loop delays of all eight channels as the lanes of one value, doing per lane exactly
// what the channel objects do one channel at a time. The channel objects keep their design, sizing and
// state: a bank takes their state when it is made (at the start of a block) and hands it back when it
// goes (at the end), so nothing outside a block sees it.
#pragma once

#include "fv3/delaym.h"
#include "fv3/filters.h"
#include "fv3/lanes.h"

#include <array>

namespace fv3
{

template <typename Lanes>
class loopbank
{
public:
    using Channels = std::array<std::size_t, kLaneCount>;
    // The modulation taps of one sample; each channel's line reads the one its map names.
    using Taps = std::array<ModTap, 4>;

    loopbank (std::array<biquad, kLaneCount>& highShelves, std::array<biquad, kLaneCount>& lowShelves,
              std::array<allpassm, kLaneCount>& diffusers, std::array<delaym, kLaneCount>& delays,
              const Channels& diffuserTapMap, const Channels& delayTapMap)
        : highObjects (highShelves), lowObjects (lowShelves), diffuserObjects (diffusers),
          delayObjects (delays), diffuserTaps (diffuserTapMap), delayTaps (delayTapMap)
    {
        high.take (highShelves);
        low.take (lowShelves);
        for (std::size_t k = 0; k < kLaneCount; ++k)
        {
            diffuserFeedback[k] = diffusers[k].getfeedback();
            delayGain[k] = delays[k].getgain();
        }
        diffuserLines.take (diffusers);
        delayLines.take (delays);
    }

    ~loopbank()
    {
        high.giveBack (highObjects);
        low.giveBack (lowObjects);
        diffuserLines.giveBack (diffuserObjects);
        delayLines.giveBack (delayObjects);
    }

    loopbank (const loopbank&) = delete;
    loopbank& operator= (const loopbank&) = delete;

    // Each channel's loop input is its delay's last output plus its signed share of the input
    // (+l, +l, -l, -l, +r, +r, -r, -r); out receives the channels after the diffusers and the Hadamard
    // mix, which is also what the loop delays store (times their gains).
    void step (float l, float r, const Taps& taps, float (&out)[kLaneCount])
    {
        const Lanes in = Lanes::load (delayLines.last) + Lanes::of (l, l, -l, -l, r, r, -r, -r);
        const Lanes shelved = low.process (high.process (in));

        // Diffusers (freeverb3 allpassm): z = read, v = x + z g, y = z - v g.
        const Lanes feedback = Lanes::load (diffuserFeedback);
        const Lanes z = diffuserLines.read (taps, diffuserTaps);
        const Lanes v = shelved + z * feedback;
        alignas (16) float written[kLaneCount];
        v.store (written);
        diffuserLines.write (written);
        (z - v * feedback).store (out);

        hadamard (out);

        delayLines.read (taps, delayTaps);
        for (std::size_t k = 0; k < kLaneCount; ++k)
            written[k] = delayGain[k] * out[k];
        delayLines.write (written);
    }

private:
    // 8-point Hadamard as twelve butterflies in freeverb3's order (the order changes the float rounding).
    static void hadamard (float (&x)[kLaneCount])
    {
        static constexpr std::size_t butterflies[12][2] = { { 0, 1 }, { 2, 3 }, { 4, 5 }, { 6, 7 },
                                                            { 0, 2 }, { 1, 3 }, { 4, 6 }, { 5, 7 },
                                                            { 0, 4 }, { 1, 5 }, { 2, 6 }, { 3, 7 } };
        for (const auto& [a, b] : butterflies)
        {
            const float sum = x[a] + x[b];
            const float difference = x[a] - x[b];
            x[a] = sum;
            x[b] = difference;
        }
    }

    // Eight biquads, stepped as fv3::biquad steps one.
    struct Biquads
    {
        Lanes b0, b1, b2, a1, a2;
        Lanes x1, x2, y1, y2;

        void take (const std::array<biquad, kLaneCount>& filters)
        {
            alignas (16) float c[9][kLaneCount];
            for (std::size_t k = 0; k < kLaneCount; ++k)
            {
                const biquad& f = filters[k];
                const biquad::Memory m = f.memory();
                const float values[9] = { f.getb0(), f.getb1(), f.getb2(), f.geta1(), f.geta2(),
                                          m.x1,      m.x2,      m.y1,      m.y2 };
                for (std::size_t i = 0; i < 9; ++i)
                    c[i][k] = values[i];
            }
            Lanes* const targets[9] = { &b0, &b1, &b2, &a1, &a2, &x1, &x2, &y1, &y2 };
            for (std::size_t i = 0; i < 9; ++i)
                *targets[i] = Lanes::load (c[i]);
        }

        void giveBack (std::array<biquad, kLaneCount>& filters) const
        {
            alignas (16) float m[4][kLaneCount];
            x1.store (m[0]);
            x2.store (m[1]);
            y1.store (m[2]);
            y2.store (m[3]);
            for (std::size_t k = 0; k < kLaneCount; ++k)
                filters[k].setMemory ({ m[0][k], m[1][k], m[2][k], m[3][k] });
        }

        Lanes process (const Lanes& x) { return directFormOneStep (x, b0, b1, b2, a1, a2, x1, x2, y1, y2); }
    };

    // Eight modulated lines (fv3::modline's read and write, same index arithmetic).
    struct Lines
    {
        modline::Cursor cursor[kLaneCount];
        alignas (16) float last[kLaneCount];

        template <typename Line>
        void take (std::array<Line, kLaneCount>& lines)
        {
            for (std::size_t k = 0; k < kLaneCount; ++k)
            {
                cursor[k] = lines[k].cursor();
                last[k] = cursor[k].last;
            }
        }

        template <typename Line>
        void giveBack (std::array<Line, kLaneCount>& lines)
        {
            for (std::size_t k = 0; k < kLaneCount; ++k)
            {
                cursor[k].last = last[k];
                lines[k].moveTo (cursor[k]);
            }
        }

        Lanes read (const Taps& taps, const Channels& tapMap)
        {
            alignas (16) float newer[kLaneCount], older[kLaneCount], eta[kLaneCount];
            for (std::size_t k = 0; k < kLaneCount; ++k)
            {
                modline::Cursor& c = cursor[k];
                const ModTap& shared = taps[tapMap[k]];
                const ModTap tap =
                    shared.excursion == c.excursion ? shared : ModTap::at (shared.u, c.excursion);
                long a = c.readIndex - tap.whole;
                if (a < 0)
                    a += c.length;
                else if (a >= c.length)
                    a -= c.length;
                long b = a - 1;
                if (b < 0)
                    b += c.length;
                newer[k] = c.data[a];
                older[k] = c.data[b];
                eta[k] = tap.eta;
                if (++c.readIndex >= c.length)
                    c.readIndex = 0;
            }
            const Lanes out =
                flush (Lanes::load (older) + Lanes::load (eta) * (Lanes::load (newer) - Lanes::load (last)));
            out.store (last);
            return out;
        }

        void write (const float (&values)[kLaneCount])
        {
            for (std::size_t k = 0; k < kLaneCount; ++k)
            {
                modline::Cursor& c = cursor[k];
                c.data[c.writeIndex] = values[k];
                if (++c.writeIndex >= c.length)
                    c.writeIndex = 0;
            }
        }
    };

    std::array<biquad, kLaneCount>& highObjects;
    std::array<biquad, kLaneCount>& lowObjects;
    std::array<allpassm, kLaneCount>& diffuserObjects;
    std::array<delaym, kLaneCount>& delayObjects;
    const Channels diffuserTaps, delayTaps;

    Biquads high, low;
    Lines diffuserLines, delayLines;
    alignas (16) float diffuserFeedback[kLaneCount];
    alignas (16) float delayGain[kLaneCount];
};

} // namespace fv3
