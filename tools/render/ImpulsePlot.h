// Draws an impulse response and its decay analysis as a picture: the waveform envelope on top, the
// energy decay curves per octave band below, with a legend giving each band's RT60.
#pragma once

#include "ImpulseAnalysis.h"

#include <juce_graphics/juce_graphics.h>

struct PlotCaption
{
    juce::String title;    // e.g. "Concert Hall L"
    juce::String subtitle; // the settings in force
};

inline constexpr int impulsePlotWidth = 1400, impulsePlotHeight = 970;

juce::Image drawImpulsePlot (const juce::AudioBuffer<float>& response, const ImpulseAnalysis& analysis,
                             const PlotCaption& caption);
