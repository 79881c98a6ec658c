/*
 * Wraps the tree's replaceState and marks the calling thread for its duration. As the tree's
 * listener, it also adds children for parameters the incoming document lacks, each carrying that
 * parameter's current value.
 */
#include "state/StateRestorer.h"

StateRestorer::StateRestorer (juce::AudioProcessorValueTreeState& treeToWatch) : tree (treeToWatch)
{
    tree.state.addListener (this);
}

StateRestorer::~StateRestorer() { tree.state.removeListener (this); }

void StateRestorer::replaceState (const juce::ValueTree& restored)
{
    // This is set before the swap because the redirect callback runs synchronously inside it and
    // checks this value.
    threadRestoring.store (juce::Thread::getCurrentThreadId());
    tree.replaceState (restored);
    threadRestoring.store (nullptr);
}

bool StateRestorer::isRestoringOnThisThread() const noexcept
{
    return threadRestoring.load() == juce::Thread::getCurrentThreadId();
}

void StateRestorer::valueTreeRedirected (juce::ValueTree& newState)
{
    if (!isRestoringOnThisThread())
        return;

    // Each missing parameter gets a child holding its current value, appended in ascending ID order.
    juce::StringArray missing;
    for (auto* p : tree.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (!newState.getChildWithProperty ("id", ranged->getParameterID()).isValid())
                missing.add (ranged->getParameterID());
    // A case-sensitive ascending sort, so the order of appended children does not depend on the
    // processor's parameter order.
    missing.sort (false);

    for (const auto& id : missing)
        newState.appendChild (
            juce::ValueTree ("PARAM", { { "id", id }, { "value", tree.getRawParameterValue (id)->load() } }),
            nullptr);
}
