/*
 * Sets the phasor's per-call rotation angle to 2*pi*freq/fs, and resets the phase to angle zero
 * with the renormalisation count cleared.
 */
#include "fv3/lfo.h"

#include <cmath>

namespace fv3
{

void lfo::setFreq (float freq, float fs)
{
    const float phase = freq / fs;
    const float theta = static_cast<float> (2.0 * 3.14159265358979323846 * static_cast<double> (phase));
    stepRe = std::cos (theta);
    stepIm = std::sin (theta);
}

void lfo::mute()
{
    re = 1.0f;
    im = 0.0f;
    counter = 0;
}

} // namespace fv3
