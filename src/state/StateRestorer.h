// Replaces the parameter tree's state with a restored document. Parameters the document lacks (an older
// version saved it, or it was edited) keep their values; the tree alone would reset them to their
// defaults. While it runs, the processor can tell a restore from a user's change on the same thread.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

class StateRestorer : private juce::ValueTree::Listener
{
public:
    explicit StateRestorer (juce::AudioProcessorValueTreeState& tree);
    ~StateRestorer() override;

    void replaceState (const juce::ValueTree& restored);

    // Any thread: whether this thread is inside replaceState.
    bool isRestoringOnThisThread() const noexcept;

private:
    // Called inside the tree's replaceState, under the lock the tree holds while it swaps documents, so
    // that no flush or copy of the state runs between reading the current values and taking them over.
    // JUCE calls a tree's listeners newest first: this runs before the tree connects its parameters to
    // the new document.
    void valueTreeRedirected (juce::ValueTree& newState) override;

    juce::AudioProcessorValueTreeState& tree;
    std::atomic<juce::Thread::ThreadID> threadRestoring { nullptr };
};
