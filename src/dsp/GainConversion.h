// Decibel to linear gain, as every gain on the audio path (input, output, trims, thresholds) uses it.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <limits>

// JUCE's conversion itself, so our gains match it to the bit: 10^(dB * 0.05) in single precision
// above -100 dB, silence at -100 dB and below.
inline float decibelsToGain (float gainDb) noexcept { return juce::Decibels::decibelsToGain (gainDb); }

// decibelsToGain for a setting taken every block: converts only when the setting changed, so that a
// block's fixed cost stays small.
class DecibelsToGainOnChange
{
public:
    float operator() (float gainDb) noexcept
    {
        // NaN on the first call, and for a NaN setting, never equals: then it converts.
        if (!(gainDb == lastDb))
        {
            lastDb = gainDb;
            lastGain = decibelsToGain (gainDb);
        }
        return lastGain;
    }

private:
    float lastDb = std::numeric_limits<float>::quiet_NaN();
    float lastGain = 1.0f;
};
