// Levenshtein distance over lower-cased text, and the nearest-candidate choice built on it.
#include "TextDistance.h"

#include <algorithm>
#include <vector>

int editDistance (const juce::String& a, const juce::String& b)
{
    const auto x = a.toLowerCase(), y = b.toLowerCase();
    const int n = x.length(), m = y.length();

    std::vector<int> previous ((size_t) m + 1), current ((size_t) m + 1);
    for (int j = 0; j <= m; ++j)
        previous[(size_t) j] = j;

    for (int i = 1; i <= n; ++i)
    {
        current[0] = i;
        for (int j = 1; j <= m; ++j)
        {
            const int substitution = previous[(size_t) j - 1] + (x[i - 1] == y[j - 1] ? 0 : 1);
            current[(size_t) j] =
                std::min ({ previous[(size_t) j] + 1, current[(size_t) j - 1] + 1, substitution });
        }
        std::swap (previous, current);
    }
    return previous[(size_t) m];
}

juce::String closestMatch (const juce::String& typed, const juce::StringArray& candidates)
{
    juce::String best;
    int bestDistance = std::numeric_limits<int>::max();
    for (const auto& candidate : candidates)
    {
        const int distance = editDistance (typed, candidate);
        if (distance < bestDistance)
        {
            best = candidate;
            bestDistance = distance;
        }
    }

    // Beyond about half the name the "suggestion" would be a guess, not a typo fix.
    const int tolerated = std::max (2, best.length() / 2);
    return bestDistance <= tolerated ? best : juce::String();
}
