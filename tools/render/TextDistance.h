// Closest-match suggestions for mistyped names ("did you mean ...?").
#pragma once

#include <juce_core/juce_core.h>

// Levenshtein distance, ignoring case.
int editDistance (const juce::String& a, const juce::String& b);

// The candidate nearest to `typed`, or an empty string when none is close enough to be a likely typo.
juce::String closestMatch (const juce::String& typed, const juce::StringArray& candidates);
