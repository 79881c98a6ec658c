/*
 * Resends each listed parameter's current value to its listeners at 20 Hz, on the message thread,
 * but only when the pending flag was raised since the last tick; IDs the tree lacks are dropped.
 */
#include "HostParameterEcho.h"

HostParameterEcho::HostParameterEcho (juce::AudioProcessorValueTreeState& tree,
                                      const std::vector<const char*>& parameterIDs)
{
    for (auto* id : parameterIDs)
        if (auto* p = tree.getParameter (id))
            parameters.push_back (p);

    startTimerHz (20);
}

HostParameterEcho::~HostParameterEcho() { stopTimer(); }

void HostParameterEcho::timerCallback()
{
    if (!pending.exchange (false, std::memory_order_acq_rel))
        return;

    for (auto* p : parameters)
        p->sendValueChangedMessageToListeners (p->getValue());
}
