// A value that glides to each new target in equal steps: cutoffs, the air shelf gain, the warmth drive.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

// Our own smoother rather than juce::LinearSmoothedValue: JUCE 7's compares a new target exactly,
// while this one ignores a target that differs from the current one only by float rounding. Its
// user decides how often to call next() (per sample, per oversampled sample or per block).
struct LinearSmoothedValue
{
    float current = 0.0f;  // value reached so far
    float target = 0.0f;   // value the glide ends on
    int countdown = 0;     // steps left in the glide
    float step = 0.0f;     // increment per step
    int stepsToTarget = 0; // glide length in steps; 0 takes every new target at once

    // The glide length in steps: this many seconds' worth of samples at the rate reset() is given.
    static constexpr double glideSeconds = 0.002;

    // Sets a glide length of as many steps as 2 ms has samples at this rate (from the double-precision
    // rate, as every sample count is) and settles on the target. It lasts 2 ms only for a user that
    // steps once per sample (the cut filters); the warmth drive steps twice per sample (1 ms), the air
    // shelf once per block (96 blocks at 48 kHz).
    void reset (double sampleRateHz) noexcept
    {
        stepsToTarget = (int) std::floor (glideSeconds * sampleRateHz);
        current = target;
        countdown = 0;
    }

    void setCurrentAndTarget (float value) noexcept
    {
        current = target = value;
        countdown = 0;
    }

    void setTarget (float value) noexcept
    {
        if (isApproximatelyEqual (value, target))
            return;

        if (stepsToTarget <= 0)
        {
            setCurrentAndTarget (value);
            return;
        }

        target = value;
        countdown = stepsToTarget;
        step = (value - current) / (float) countdown;
    }

    // One step of the glide; the last step lands exactly on the target.
    float next() noexcept
    {
        if (countdown <= 0)
            return target;

        --countdown;
        current = countdown == 0 ? target : current + step;
        return current;
    }

    bool isGliding() const noexcept { return countdown > 0; }

    // Equal within the smallest normal float, or within one float epsilon relative to the larger
    // magnitude; values that are not finite must match exactly.
    static bool isApproximatelyEqual (float a, float b) noexcept
    {
        if (!(std::isfinite (a) && std::isfinite (b)))
            return a == b;

        const float difference = std::abs (a - b);
        return difference <= std::numeric_limits<float>::min() ||
               difference <= std::max (std::abs (a), std::abs (b)) * std::numeric_limits<float>::epsilon();
    }
};
