// Checks a saved state must pass before it replaces the parameters: a host may hand over any bytes.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace SavedStateChecks
{
// The parameter documents nest two levels deep. A document nested far deeper cannot be ours, and
// JUCE's parser would recurse once per level, so a hostile one could exhaust the stack.
inline constexpr int maxNestingDepth = 32;

// Whether JUCE's XML parser can safely be given the text up to its first 0 byte (or the end). Our
// documents are plain ASCII with a declaration at the start, nested two levels deep. JUCE 7.0.5's parser
// reads past the end of text holding invalid UTF-8, loops forever on a processing instruction inside an
// element, and recurses once per level; so the text must be ASCII, hold no "<?" after its first
// element starts, and open fewer than maxNestingDepth elements at once (comments, CDATA, declarations
// and quoted attribute values are skipped when counting).
bool isSafeToParse (const char* text, size_t numBytes);

// Whether every parameter's child holds a value that reads as a finite number, as the tree reads it.
// Text that is not a number reads as 0 and passes; "nan", "inf" or an overflowing number does not,
// nor does an exponent of more than three digits (JUCE's number reader overflows on long ones).
bool valuesAreFinite (const juce::ValueTree& document, juce::AudioProcessorValueTreeState& tree);
} // namespace SavedStateChecks
