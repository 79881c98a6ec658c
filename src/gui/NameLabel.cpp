// A control's name label whose text field tells its hide handler when the user cancelled with Escape.
#include "gui/NameLabel.h"

// juce::Label handles Escape by closing the field and then calling onEditorHide, exactly as for Return,
// and the text editor's own onEscapeKey never fires because the field is gone by then. Marking the
// call here is the one place that reliably tells the two apart.
void NameLabel::textEditorEscapeKeyPressed (juce::TextEditor& editor)
{
    const juce::ScopedValueSetter<bool> cancelling (cancellingEdit, true);
    juce::Label::textEditorEscapeKeyPressed (editor);
}
