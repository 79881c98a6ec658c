// The controls a user touches: typed entry in the name labels, the live readout while dragging, and the
// hall selector, each checked against the parameter the host sees.
#include "EditorFixture.h"
#include "ParameterWatcher.h"
#include "parameters/ParameterIDs.h"
#include "presets/HallPresetNames.h"

namespace
{
struct TypedEntry
{
    const char* id;
    const char* name;
    const char* typed;
    float expected;
};

// Typed values are limited to the control's range, then to the parameter's.
const TypedEntry typedEntries[] {
    { ParamIDs::roomSize, "Space Size", "150", 100.0f },     // control allows 200, parameter stops at 100
    { ParamIDs::dampingHiMult, "Mult", "0.1", 0.2f },        // control allows 0, parameter starts at 0.2
    { ParamIDs::inputGain, "IN", "-3.5 dB", -3.5f },         // a typed unit is ignored
    { ParamIDs::decay, "Decay", "1.2.3", 1.2f },             // reading stops at the second point
    { ParamIDs::decay, "Decay", "long", 0.1f },              // no digits reads 0, limited to the minimum
    { ParamIDs::dampingHiFreq, "Freq", "", 1000.0f },        // an emptied field behaves the same
    { ParamIDs::preDelay, "PreDelay", "999 ms", 250.0f },    // above the range
    { ParamIDs::outputGain, "OUT", "-40", -24.0f },          // below the range
    { ParamIDs::modRate, "Rate", "1-2", 1.0f },              // a minus only counts in front
    { ParamIDs::focusRecovery, "Recovery", ".5e3", 10.0f },  // letters are dropped: ".53", then limited
    { ParamIDs::eqLoCut, "LoCut", "  315.25 Hz ", 315.25f }, // surrounding spaces and the unit go
};

bool isNumberText (const juce::String& text, const juce::String& suffix)
{
    const auto number = text.upToLastOccurrenceOf (suffix, false, false);
    return text.endsWith (suffix) && number.containsOnly ("-0123456789.") &&
           number.fromFirstOccurrenceOf (".", false, false).length() == 2;
}
} // namespace

class EditorControls : public EditorFixture
{
protected:
    juce::TextEditor& openField (const juce::String& id)
    {
        label (id).showEditor();
        auto* field = label (id).getCurrentTextEditor();
        if (field == nullptr)
            throw std::runtime_error ("the label did not open a text field");
        return *field;
    }

    // Types into the label's field and closes it with a key, as the user would.
    void typeAndPress (const juce::String& id, const juce::String& typed, int keyCode)
    {
        auto& field = openField (id);
        field.setText (typed, false);
        field.keyPressed (juce::KeyPress (keyCode));
        pumpMessages();
    }

    // What the framework does when the user clicks outside a label that is being edited.
    void clickElsewhere (const juce::String& id)
    {
        static_cast<juce::Component&> (label (id)).inputAttemptWhenModal();
    }

    // Drags a control on screen with the mouse, the way a user moves it.
    void dragVertically (juce::Component& control, float distance, const std::function<void()>& whileHeld)
    {
        auto* peer = editor->getPeer();
        const auto start = editor->getLocalArea (&control, control.getLocalBounds()).getCentre().toFloat();
        const auto send = [peer] (juce::Point<float> at, juce::ModifierKeys mods)
        {
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                    juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());
        };
        const juce::ModifierKeys held (juce::ModifierKeys::leftButtonModifier);

        send (start, {});
        send (start, held);
        for (int step = 1; step <= 10; ++step)
            send (start.translated (0.0f, distance * (float) step / 10.0f), held);
        whileHeld();
        send (start.translated (0.0f, distance), {});
    }
};

TEST_F (EditorControls, TypedValuesCommitAsOneGestureAndTheLabelShowsItsNameAgain)
{
    for (const auto& entry : typedEntries)
    {
        auto& p = parameter (entry.id);
        ParameterWatcher host (processor, p.getParameterIndex());

        typeAndPress (entry.id, entry.typed, juce::KeyPress::returnKey);

        const auto tolerance = 1.0e-4f * p.getNormalisableRange().getRange().getLength();
        EXPECT_NEAR (plainValue (entry.id), entry.expected, tolerance)
            << entry.id << " <- \"" << entry.typed << "\"";
        EXPECT_NEAR (slider (entry.id).getValue(), entry.expected, tolerance) << entry.id;
        EXPECT_EQ (host.gestureBegins, 1) << entry.id;
        EXPECT_EQ (host.gestureEnds, 1) << entry.id;
        EXPECT_EQ (label (entry.id).getText(), entry.name) << entry.id;
        EXPECT_FALSE (label (entry.id).isBeingEdited()) << entry.id;
    }
}

TEST_F (EditorControls, TheFieldOpensWithTheValueSelected)
{
    auto& field = openField (ParamIDs::decay);
    EXPECT_EQ (field.getText(), "2.50 s");
    EXPECT_EQ (field.getHighlightedRegion(), juce::Range<int> (0, 6));

    field.insertTextAtCaret ("7");
    EXPECT_EQ (field.getText(), "7");
}

TEST_F (EditorControls, EscapeCancelsWithoutTouchingTheParameter)
{
    ParameterWatcher host (processor, parameter (ParamIDs::decay).getParameterIndex());

    typeAndPress (ParamIDs::decay, "12", juce::KeyPress::escapeKey);

    EXPECT_FLOAT_EQ (plainValue (ParamIDs::decay), 2.5f);
    EXPECT_DOUBLE_EQ (slider (ParamIDs::decay).getValue(), 2.5);
    EXPECT_EQ (host.gestureBegins, 0);
    EXPECT_EQ (host.changes, 0);
    EXPECT_EQ (label (ParamIDs::decay).getText(), "Decay");
    EXPECT_FALSE (label (ParamIDs::decay).isBeingEdited());

    // The next edit commits normally.
    typeAndPress (ParamIDs::decay, "12", juce::KeyPress::returnKey);
    EXPECT_FLOAT_EQ (plainValue (ParamIDs::decay), 12.0f);
}

TEST_F (EditorControls, ClickingElsewhereWhileEditingCommits)
{
    openField (ParamIDs::mix).setText ("42", false);
    clickElsewhere (ParamIDs::mix);

    EXPECT_FLOAT_EQ (plainValue (ParamIDs::mix), 42.0f);
    pumpMessages();
    EXPECT_EQ (label (ParamIDs::mix).getText(), "MIX");
}

TEST_F (EditorControls, ClosingTheEditorWithTheNameRestorePendingIsSafe)
{
    openField (ParamIDs::width).setText ("30", false);
    clickElsewhere (ParamIDs::width);
    ASSERT_EQ (label (ParamIDs::width).getText(), "30"); // the restore has not run yet

    editor.reset();
    pumpMessages();

    EXPECT_FLOAT_EQ (plainValue (ParamIDs::width), 30.0f);
}

TEST_F (EditorControls, DraggingShowsTheLiveValueAndReleasingShowsTheName)
{
    editor->addToDesktop (0);
    editor->setVisible (true);

    auto& decay = slider (ParamIDs::decay);
    juce::String shownWhileDragging;
    dragVertically (decay, -40.0f, [&] { shownWhileDragging = label (ParamIDs::decay).getText(); });

    EXPECT_GT (decay.getValue(), 2.5) << "the drag did not move the knob";
    EXPECT_TRUE (isNumberText (shownWhileDragging, " s")) << shownWhileDragging;
    EXPECT_NEAR (shownWhileDragging.getDoubleValue(), plainValue (ParamIDs::decay), 0.005);
    EXPECT_EQ (label (ParamIDs::decay).getText(), "Decay");

    editor->removeFromDesktop();
}

TEST_F (EditorControls, ChangesFromTheHostMoveControlsButLeaveLabelsAlone)
{
    parameter (ParamIDs::mix).setValueNotifyingHost (0.25f);
    EXPECT_DOUBLE_EQ (slider (ParamIDs::mix).getValue(), 25.0);
    EXPECT_EQ (label (ParamIDs::mix).getText(), "MIX");
}

TEST_F (EditorControls, HallSelectorListsTheHallsAndRecallsThePickedOne)
{
    auto& box = hallSelector();
    const auto& choices = dynamic_cast<juce::AudioParameterChoice&> (parameter (ParamIDs::verbAlgo)).choices;

    ASSERT_EQ (box.getNumItems(), sorv::numHallPresets);
    for (int i = 0; i < box.getNumItems(); ++i)
        EXPECT_EQ (box.getItemText (i), choices[i]) << "item " << i;
    EXPECT_EQ (box.getText(), "Concert Hall L");

    ParameterWatcher host (processor, parameter (ParamIDs::verbAlgo).getParameterIndex());
    box.setText ("Palace L", juce::sendNotificationSync);
    EXPECT_EQ (plainValue (ParamIDs::verbAlgo), 23.0f);
    EXPECT_EQ (host.gestureBegins, 1);
    EXPECT_EQ (host.gestureEnds, 1);

    auto& hall = parameter (ParamIDs::verbAlgo);
    hall.setValueNotifyingHost (hall.convertTo0to1 (7.0f));
    EXPECT_EQ (box.getText(), "Dirty Hall M");
}
