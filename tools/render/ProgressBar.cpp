// Progress on stderr: "label [#####.....]  42%" for the input, then the tail seconds.
#include "ProgressBar.h"

#include <iostream>
#include <unistd.h>

bool ProgressBar::wanted (bool quiet, double inputSeconds)
{
    return !quiet && inputSeconds >= progressBarMinimumSeconds && isatty (STDERR_FILENO) != 0;
}

ProgressBar::ProgressBar (juce::String text) : label (std::move (text)) {}

ProgressBar::~ProgressBar()
{
    // The last state may have fallen between two redraws.
    if (drawn)
    {
        draw (lastInputDone, lastInputLength, lastTailSeconds);
        std::cerr << std::endl;
    }
}

void ProgressBar::update (juce::int64 inputDone, juce::int64 inputLength, double tailSeconds)
{
    lastInputDone = inputDone;
    lastInputLength = inputLength;
    lastTailSeconds = tailSeconds;

    // A terminal need not be redrawn more than a dozen times a second.
    const auto now = juce::Time::getMillisecondCounter();
    if (drawn && now - lastDraw < 80)
        return;
    lastDraw = now;
    draw (inputDone, inputLength, tailSeconds);
}

void ProgressBar::draw (juce::int64 inputDone, juce::int64 inputLength, double tailSeconds)
{
    constexpr int width = 40;
    const double fraction = inputLength > 0 ? (double) inputDone / (double) inputLength : 1.0;
    const int filled = juce::roundToInt (fraction * width);

    auto line = label + " [" + juce::String::repeatedString ("#", filled) +
                juce::String::repeatedString (".", width - filled) + "] " +
                juce::String (juce::roundToInt (fraction * 100.0)).paddedLeft (' ', 3) + "%";
    if (tailSeconds > 0.0)
        line << "  tail " << juce::String (tailSeconds, 1) << " s";

    if (line != lastLine)
    {
        std::cerr << "\r" << line << std::flush;
        lastLine = line;
    }
    drawn = true;
}
