/*
 * Each timer tick re-sends the current value of every parameter found at construction, once, if
 * any request arrived since the last tick.
 */
#include "host/HostParameterEcho.h"

HostParameterEcho::~HostParameterEcho() { stopTimer(); }

void HostParameterEcho::timerCallback()
{
    // Clearing the flag as it is read folds any number of requests between two ticks into one
    // round of notifications.
    if (!pending.exchange (false, std::memory_order_acq_rel))
        return;

    for (auto* p : parameters)
        p->sendValueChangedMessageToListeners (p->getValue());
}
