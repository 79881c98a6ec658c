// An invisible button: a click area over a link that is part of the background picture.
#include "gui/TransparentButton.h"

TransparentButton::TransparentButton (const juce::String& name) : juce::Button (name) {}

TransparentButton::~TransparentButton() = default;

// The picture under the button already shows the link, in every state.
void TransparentButton::paintButton (juce::Graphics&, bool, bool) {}
