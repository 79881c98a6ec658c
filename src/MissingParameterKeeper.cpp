/*
 * Wraps the tree's replaceState so that, during that call only, the redirect listener appends a
 * PARAM child for each parameter the restored document lacks, holding its live value.
 */
#include "MissingParameterKeeper.h"

MissingParameterKeeper::MissingParameterKeeper (juce::AudioProcessorValueTreeState& treeToWatch)
    : tree (treeToWatch)
{
    tree.state.addListener (this);
}

MissingParameterKeeper::~MissingParameterKeeper() { tree.state.removeListener (this); }

void MissingParameterKeeper::replaceState (const juce::ValueTree& restored)
{
    threadReplacing.store (juce::Thread::getCurrentThreadId());
    tree.replaceState (restored);
    threadReplacing.store (nullptr);
}

void MissingParameterKeeper::valueTreeRedirected (juce::ValueTree& newState)
{
    // A redirect begun outside replaceState, or on another thread, does not match the stored ID
    // and changes nothing.
    if (threadReplacing.load() != juce::Thread::getCurrentThreadId())
        return;

    // Each missing parameter gets a child holding its current value, appended in ascending ID order.
    juce::StringArray missing;
    for (auto* p : tree.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (!newState.getChildWithProperty ("id", ranged->getParameterID()).isValid())
                missing.add (ranged->getParameterID());
    // Case-sensitive ascending sort, so the appended order does not follow the processor's
    // parameter order.
    missing.sort (false);

    for (const auto& id : missing)
        newState.appendChild (
            juce::ValueTree ("PARAM", { { "id", id }, { "value", tree.getRawParameterValue (id)->load() } }),
            nullptr);
}
