// How a control's value reads as text, and how typed text reads back as a number.
#include "gui/ValueText.h"

#include <cmath>

namespace sorv
{
juce::String formatValueText (double value, const juce::String& suffix)
{
    // Whole hundredths first, so a tie like 0.125 rounds away from zero rather than the way the
    // C library's "%.2f" would round it.
    const auto hundredths = std::llround (value * 100.0);
    const auto magnitude = std::llabs (hundredths);
    const auto fraction = juce::String ((int) (magnitude % 100)).paddedLeft ('0', 2);

    return (hundredths < 0 ? "-" : "") + juce::String ((juce::int64) (magnitude / 100)) + "." + fraction +
           suffix;
}

double readTypedNumber (const juce::String& typed)
{
    const auto kept = typed.retainCharacters ("0123456789.-");

    juce::String number;
    bool seenPoint = false;

    for (int i = 0; i < kept.length(); ++i)
    {
        const auto c = kept[i];

        if (c == '-' && i == 0)
            number << c;
        else if (c == '.' && !seenPoint)
        {
            seenPoint = true;
            number << c;
        }
        else if (juce::CharacterFunctions::isDigit (c))
            number << c;
        else
            break;
    }

    return number.getDoubleValue();
}
} // namespace sorv
