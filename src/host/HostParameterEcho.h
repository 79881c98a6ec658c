// Repeats value notifications of a set of parameters to the host from the message thread.
//
// A plug-in format wrapper may hold back notifications of parameters that the plug-in changes while
// it is itself being told about a host change (JUCE 7's VST3 wrapper does), so a hall recall started
// by the host would leave the host showing stale values. The echo re-sends the current values later,
// from the message thread, where the wrapper passes them on.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

class HostParameterEcho : private juce::Timer
{
public:
    template <typename IDs>
    HostParameterEcho (juce::AudioProcessorValueTreeState& tree, const IDs& parameterIDs)
    {
        for (const char* id : parameterIDs)
            if (auto* p = tree.getParameter (id))
                parameters.push_back (p);

        startTimerHz (20);
    }

    ~HostParameterEcho() override;

    // Any thread, lock-free: the notifications follow at the next timer tick.
    void request() noexcept { pending.store (true, std::memory_order_release); }

private:
    void timerCallback() override;

    std::vector<juce::RangedAudioParameter*> parameters;
    std::atomic<bool> pending { false };
};
