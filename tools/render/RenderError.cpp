// Error and warning lines on stderr, flattened to one line each so scripts can match them.
#include "RenderError.h"

#include <iostream>

namespace
{
juce::String oneLine (const juce::String& text) { return text.replaceCharacters ("\r\n", "  ").trim(); }
} // namespace

void reportError (const RenderError& error)
{
    std::cerr << "sorvane-render: error: " << oneLine (error.what()) << std::endl;
}

void reportWarning (const juce::String& message)
{
    std::cerr << "sorvane-render: warning: " << oneLine (message) << std::endl;
}
