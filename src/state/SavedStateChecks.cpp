/*
 * Screens host-supplied state in two stages: isSafeToParse scans the raw bytes before any XML
 * parsing, and valuesAreFinite inspects the parsed document's parameter children before they are
 * applied. The byte scan makes two passes over the same truncated length. The first is a flat pass
 * for non-ASCII bytes and late "<?". The second is a structural pass that uses the helpers above
 * it to step over comments, CDATA, declarations and quoted values while tracking how many elements
 * are open.
 */
#include "state/SavedStateChecks.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace SavedStateChecks
{
namespace
{
// Index just past the first occurrence of `terminator` at or after `from`, or numBytes.
size_t skipPast (const char* text, size_t numBytes, size_t from, const char* terminator)
{
    const size_t length = std::strlen (terminator);
    for (size_t i = from; i + length <= numBytes; ++i)
        if (std::memcmp (text + i, terminator, length) == 0)
            return i + length;
    // When the terminator is absent, the rest of the text is consumed and the caller's scan ends.
    return numBytes;
}

bool startsWith (const char* text, size_t numBytes, size_t at, const char* prefix)
{
    const size_t length = std::strlen (prefix);
    return at + length <= numBytes && std::memcmp (text + at, prefix, length) == 0;
}

// Index just past the '>' closing the tag that starts at `from`, skipping quoted values; sets
// selfClosing when the tag ends with "/>".
size_t skipTag (const char* text, size_t numBytes, size_t from, bool& selfClosing)
{
    char quote = 0;
    for (size_t i = from; i < numBytes; ++i)
    {
        const char c = text[i];
        // A quote opened with one mark closes only on the same mark, so a '>' inside "a>b" does
        // not end the tag; an unclosed quote runs to the end of the text.
        if (quote != 0)
            quote = c == quote ? 0 : quote;
        else if (c == '"' || c == '\'')
            quote = c;
        else if (c == '>')
        {
            // For "<a/>" the scan starts at 'a', and the byte before '>' is '/', so selfClosing is
            // true.
            selfClosing = i > from && text[i - 1] == '/';
            return i + 1;
        }
    }
    selfClosing = false;
    return numBytes;
}
} // namespace

bool isSafeToParse (const char* text, size_t numBytes)
{
    // Both passes ignore everything from the first 0 byte on.
    if (const void* end = std::memchr (text, 0, numBytes))
        numBytes = (size_t) (static_cast<const char*> (end) - text);

    // Byte by byte, whatever quotes or tags the parser may see: no "<?" once an element has started.
    bool elementStarted = false;
    for (size_t i = 0; i < numBytes; ++i)
    {
        if ((unsigned char) text[i] >= 0x80)
            return false;
        if (text[i] == '<' && i + 1 < numBytes)
        {
            // For "<?xml?><A><?p?>", elementStarted turns true at "<A", so the later "<?" is
            // rejected; "<!--" or "<!DOCTYPE" alone does not start an element, and a final lone
            // '<' is never examined.
            if (text[i + 1] == '?' && elementStarted)
                return false;
            elementStarted = elementStarted || (text[i + 1] != '?' && text[i + 1] != '!');
        }
    }

    int depth = 0;
    bool insideElement = false;
    size_t i = 0;
    while (i < numBytes)
    {
        if (text[i] != '<')
        {
            ++i;
            continue;
        }

        // Comments and CDATA are tested before the general "<!" case, since both also start with
        // "<!".
        if (startsWith (text, numBytes, i, "<!--"))
            i = skipPast (text, numBytes, i + 4, "-->");
        else if (startsWith (text, numBytes, i, "<![CDATA["))
            i = skipPast (text, numBytes, i + 9, "]]>");
        else if (startsWith (text, numBytes, i, "<?"))
        {
            if (insideElement)
                return false;
            i = skipPast (text, numBytes, i + 2, "?>");
        }
        else if (startsWith (text, numBytes, i, "<!") || startsWith (text, numBytes, i, "</"))
        {
            // Declarations leave depth unchanged; closing tags lower it, so sibling elements do
            // not accumulate.
            depth -= text[i + 1] == '/' ? 1 : 0;
            i = skipPast (text, numBytes, i + 2, ">");
        }
        else
        {
            bool selfClosing = false;
            insideElement = true;
            i = skipTag (text, numBytes, i + 1, selfClosing);
            // Self-closing tags never raise depth. With maxNestingDepth 32, the 32nd element open
            // at once brings depth to 32 and fails, so 31 levels pass.
            if (!selfClosing && ++depth >= maxNestingDepth)
                return false;
        }
    }
    return true;
}

bool valuesAreFinite (const juce::ValueTree& document, juce::AudioProcessorValueTreeState& tree)
{
    for (const auto& child : document)
    {
        // Children whose id names no parameter of this tree, or that carry no value, are not
        // checked.
        if (tree.getParameter (child.getProperty ("id").toString()) == nullptr ||
            !child.hasProperty ("value"))
            continue;

        const auto text = child.getProperty ("value").toString();
        const auto exponent = text.indexOfAnyOf ("eE");
        // Only the digits right after the first 'e' or 'E' and any signs are counted: "1e-0005"
        // has four and fails, while "1e400" has three and goes on to the range test below.
        if (exponent >= 0 && text.substring (exponent + 1)
                                     .trimCharactersAtStart ("+-")
                                     .initialSectionContainingOnly ("0123456789")
                                     .length() > 3)
            return false;

        // The tree reads the value as a float, so a number beyond the float range counts as infinite.
        const double value = text.getDoubleValue();
        // The test is written as a negated <=, so NaN, which compares false, fails too. 3.5e38
        // exceeds the float maximum of about 3.4e38 and fails.
        if (!(std::abs (value) <= (double) std::numeric_limits<float>::max()))
            return false;
    }
    return true;
}
} // namespace SavedStateChecks
