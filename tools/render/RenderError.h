// The failures sorvane-render reports: one line a user can act on, and the exit status to leave with.
#pragma once

#include <juce_core/juce_core.h>

#include <stdexcept>

class RenderError : public std::runtime_error
{
public:
    // Bad command lines exit with 2, every other failure with 1.
    enum class Kind
    {
        usage,
        failure
    };

    explicit RenderError (const juce::String& message, Kind k = Kind::failure)
        : std::runtime_error (message.toStdString()), kind (k)
    {
    }

    int exitStatus() const noexcept { return kind == Kind::usage ? 2 : 1; }

private:
    Kind kind;
};

// Writes "sorvane-render: error: <message>" as a single line on stderr.
void reportError (const RenderError& error);

// Writes "sorvane-render: warning: <message>" on stderr.
void reportWarning (const juce::String& message);
