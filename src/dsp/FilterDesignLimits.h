// The highest frequency any stage designs a filter for, as a fraction of the sample rate.
#pragma once

// At half the sample rate the bilinear designs put a pole on the unit circle (in float, just outside
// it), and above it the formulas describe no filter at all. At 0.49 the poles stay well inside, and
// from 44.1 kHz up no setting reaches the limit (20 kHz, the highest, is below 21.6 kHz).
inline constexpr float highestDesignFrequencyPerSampleRate = 0.49f;

// Second-order designs below this fraction of the sample rate round, in float, to poles on or outside
// the unit circle (from about 6.7e-5 down); at 1e-4 they keep a margin. Up to 192 kHz no setting
// reaches it (20 Hz, the lowest, is above 19.2 Hz).
inline constexpr float lowestBiquadFrequencyPerSampleRate = 1.0e-4f;
