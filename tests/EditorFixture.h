// Test fixture: the plug-in's editor on a fresh processor, with its controls found the way a user sees
// them (sliders by parameter ID, each name label right after its slider, the selector, the page link).
#pragma once

#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

class EditorFixture : public ::testing::Test
{
protected:
    void SetUp() override { openEditor(); }
    void TearDown() override { editor.reset(); }

    // Shown, as a host shows it, so hit-testing works; not put on screen.
    void openEditor()
    {
        editor = std::make_unique<SorvaneAudioProcessorEditor> (processor, processor.parameters);
        editor->setVisible (true);
    }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        return *processor.parameters.getParameter (id);
    }
    float plainValue (const juce::String& id)
    {
        return processor.parameters.getRawParameterValue (id)->load();
    }

    juce::Slider& slider (const juce::String& id) { return *dynamic_cast<juce::Slider*> (childNamed (id)); }

    // Sliders are added just before their labels, so the label is the next child.
    juce::Label& label (const juce::String& id)
    {
        const auto index = editor->getIndexOfChildComponent (childNamed (id));
        return *dynamic_cast<juce::Label*> (editor->getChildComponent (index + 1));
    }

    juce::ComboBox& hallSelector()
    {
        for (auto* child : editor->getChildren())
            if (auto* box = dynamic_cast<juce::ComboBox*> (child))
                return *box;
        throw std::runtime_error ("no hall selector");
    }

    juce::Button& pageLink() { return *dynamic_cast<juce::Button*> (childNamed ("pageNav")); }

    static void pumpMessages (int milliseconds = 50)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    SorvaneAudioProcessor processor;
    std::unique_ptr<SorvaneAudioProcessorEditor> editor;

private:
    juce::Component* childNamed (const juce::String& name)
    {
        for (auto* child : editor->getChildren())
            if (child->getName() == name)
                return child;
        throw std::runtime_error ("no child named " + name.toStdString());
    }
};
