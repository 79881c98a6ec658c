// Lets the wet path sleep through silence, so that a reverb on a silent track costs next to nothing.
// Once the input, the reverb's output and the wet signal have stayed at or below silenceLevel for
// holdSeconds, and the caller has found every memory on the way through the reverb there too, silent
// blocks are skipped until a block with sound arrives. The tail's modulation keeps running meanwhile.
#pragma once

#include <cmath>

class WetPathSleep
{
public:
    // -240 dBFS. Silence has to be this far down, not merely below hearing: the recirculating loops turn any
    // difference between a render that sleeps and one that never does into rounding drift once sound
    // returns. Measured on a 1 s hall woken by noise at -46 dBFS: memories left at -144 dBFS drift to
    // -90 dB of the wake-up; at -240 dBFS, and cleared on falling asleep, the renders stay identical.
    // (A tail never reaches exact zero: with flush-to-zero it settles into a cycle near 1e-37.)
    static constexpr float silenceLevel = 1.0e-12f;
    // Memories off the loops (the focus envelopes and gain) only need to settle this close: 2^-24,
    // about -144 dBFS, half a step of 24-bit audio. Their difference does not recirculate.
    static constexpr float settledLevel = 1.0f / 16777216.0f;
    static constexpr double holdSeconds = 0.05;

    void prepare (double sampleRate) noexcept
    {
        holdSamples = static_cast<long> (std::ceil (holdSeconds * sampleRate));
        asleep = false;
        quietSamples = 0;
    }

    bool isAsleep() const noexcept { return asleep; }

    // After a block that was processed: whether input and wet output have now been quiet for the hold.
    bool quietLongEnough (bool blockQuiet, int numSamples) noexcept
    {
        asleep = false;
        quietSamples = blockQuiet ? quietSamples + numSamples : 0;
        return quietSamples >= holdSamples;
    }

    // Returns whether it fell asleep.
    bool fallAsleep() noexcept
    {
        asleep = allowed;
        return asleep;
    }

    // Before processing: lets tests and benchmarks compare against a render that never sleeps.
    void allow (bool shouldSleep) noexcept { allowed = shouldSleep; }

private:
    bool allowed = true;
    bool asleep = false;
    long quietSamples = 0;
    long holdSamples = 0;
};
