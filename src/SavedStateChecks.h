// Checks a saved state must pass before it replaces the parameters: a host may hand over any bytes.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace SavedStateChecks
{
// The parameter documents nest two levels deep. A document nested far deeper cannot be ours, and
// JUCE's parser would recurse once per level, so a hostile one could exhaust the stack.
inline constexpr int maxNestingDepth = 32;

// Whether the text up to its first 0 byte (or the end) opens fewer than maxNestingDepth elements at
// once. Counts tags only: comments, CDATA, declarations and quoted attribute values are skipped.
bool nestingIsShallow (const char* text, size_t numBytes);

// Whether every parameter's child holds a value that reads as a finite number, as the tree reads it.
// Text that is not a number reads as 0 and passes; "nan", "inf" or an overflowing number does not.
bool valuesAreFinite (const juce::ValueTree& document, juce::AudioProcessorValueTreeState& tree);
} // namespace SavedStateChecks
