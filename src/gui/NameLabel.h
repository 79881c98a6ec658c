// A control's name label whose text field tells its hide handler when the user cancelled with Escape.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class NameLabel : public juce::Label
{
public:
    // True only while onEditorHide runs because Escape closed the text field. Return and a loss of
    // focus close it through other paths, so they read false.
    bool isCancellingEdit() const noexcept { return cancellingEdit; }

protected:
    void textEditorEscapeKeyPressed (juce::TextEditor& editor) override;

private:
    bool cancellingEdit = false;
};
