// Decibel to linear gain, as every gain on the audio path (input, output, trims, thresholds) uses it.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// JUCE's conversion itself, so our gains match it to the bit: 10^(dB * 0.05) in single precision
// above -100 dB, silence at -100 dB and below.
inline float decibelsToGain (float gainDb) noexcept { return juce::Decibels::decibelsToGain (gainDb); }
