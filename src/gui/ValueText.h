// How a control's value reads as text, and how typed text reads back as a number.
#pragma once

#include <juce_core/juce_core.h>

namespace sorv
{
// The value with exactly two decimals (halves rounded away from zero) and the suffix right after it.
juce::String formatValueText (double value, const juce::String& suffix);

// Keeps only digits, '.' and '-', then reads a number from the start: an optional leading minus,
// digits and at most one decimal point, stopping at the first character that does not fit. Typed
// units and stray characters are thus ignored ("-3.5 dB" reads -3.5, "1.2.3" reads 1.2); text with
// nothing readable gives 0.
double readTypedNumber (const juce::String& typed);
} // namespace sorv
