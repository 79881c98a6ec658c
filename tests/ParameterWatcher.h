// Test helper: what a host sees of one parameter, its change gestures and value changes.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Counts what the processor sends its listeners about the one parameter at the index it was given:
// value changes and gesture begins and ends. Other indices are ignored, and a test reads the
// public counters directly.
class ParameterWatcher : public juce::AudioProcessorListener
{
public:
    ParameterWatcher (juce::AudioProcessor& p, int index) : processor (p), watchedIndex (index)
    {
        // The watcher registers itself here and removes itself in the destructor, so it must not
        // outlive the processor it refers to.
        processor.addListener (this);
    }
    ~ParameterWatcher() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        if (index == watchedIndex)
            ++changes;
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        if (index == watchedIndex)
            ++gestureBegins;
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        if (index == watchedIndex)
            ++gestureEnds;
    }
    // Processor-wide changes are not counted.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    int changes = 0, gestureBegins = 0, gestureEnds = 0;

private:
    juce::AudioProcessor& processor;
    int watchedIndex;
};
