// Restoring a saved document that lacks some parameters (an older version saved it, or it was edited)
// must leave those parameters as they are; the tree would reset them to their defaults.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

class MissingParameterKeeper : private juce::ValueTree::Listener
{
public:
    explicit MissingParameterKeeper (juce::AudioProcessorValueTreeState& tree);
    ~MissingParameterKeeper() override;

    // Replaces the tree's state with `restored`, keeping the current values of the parameters it lacks.
    void replaceState (const juce::ValueTree& restored);

private:
    // Called inside the tree's replaceState, under the lock the tree holds while it swaps documents, so
    // that no flush or copy of the state runs between reading the current values and taking them over.
    // JUCE calls a tree's listeners newest first: this runs before the tree connects its parameters to
    // the new document.
    void valueTreeRedirected (juce::ValueTree& newState) override;

    juce::AudioProcessorValueTreeState& tree;
    std::atomic<juce::Thread::ThreadID> threadReplacing { nullptr };
};
