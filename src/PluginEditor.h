// The plug-in's editor: two pages, each a background picture under knobs, sliders and a hall selector.
#pragma once

#include "gui/DesignLayout.h"
#include "gui/DotKnobLookAndFeel.h"
#include "gui/HorizontalSliderLookAndFeel.h"
#include "gui/LargeKnobLookAndFeel.h"
#include "gui/NameLabel.h"
#include "gui/TransparentButton.h"
#include "gui/WhiteComboLAF.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

// An editor whose controls are JUCE sliders, labels and a combo box bound to a parameter tree. The
// visible page is itself a host parameter.
class SorvaneAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    SorvaneAudioProcessorEditor (juce::AudioProcessor& p, juce::AudioProcessorValueTreeState& vts);
    ~SorvaneAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // 0 shows the main page, any other value the advanced page.
    void setPage (int page);

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    // One entry of the layout table, used both for sizing in resized() and for showing or hiding
    // in updatePageVisibility.
    struct Placement
    {
        // A non-owning pointer to one of this editor's member controls.
        juce::Component* component;
        // Rectangle in design coordinates, which toWindow halves into window pixels.
        sorv::design::Rect design;
        // True places the control on page 0; false places it on the advanced page.
        bool onMainPage;
    };

    void initializeControls();
    void updatePageVisibility();

    void configureControl (juce::Slider& slider, NameLabel& label,
                           std::unique_ptr<SliderAttachment>& attachment, const juce::String& id,
                           const juce::String& text, double minimum, double maximum, double step,
                           const juce::String& suffix, juce::Slider::SliderStyle style,
                           juce::LookAndFeel& look);
    void commitTypedValue (juce::Slider& slider, NameLabel& label, const juce::String& id,
                           const juce::String& text, double minimum, double maximum);

    std::array<Placement, 41> layout();
    std::array<juce::Slider*, 20> slidersInCreationOrder();

    // The tree belongs to the processor; the editor only holds this reference to it.
    juce::AudioProcessorValueTreeState& valueTreeState;
    // Replaced on every setPage call; paint() draws whatever is held here.
    juce::Image backgroundImage;

    juce::Slider focusStrengthSlider, focusRecoverySlider, preDelaySlider, decaySlider, diffusionSlider,
        colorAirSlider, colorWarmthSlider;
    // Declared after their sliders, so each attachment is destroyed before the slider it binds.
    std::unique_ptr<SliderAttachment> focusStrengthAttachment, focusRecoveryAttachment, preDelayAttachment,
        decayAttachment, diffusionAttachment, colorAirAttachment, colorWarmthAttachment;
    NameLabel focusStrengthLabel, focusRecoveryLabel, preDelayLabel, decayLabel, diffusionLabel,
        colorAirLabel, colorWarmthLabel;

    juce::Slider inputGainSlider, mixSlider, outputGainSlider;
    std::unique_ptr<SliderAttachment> inputGainAttachment, mixAttachment, outputGainAttachment;
    NameLabel inputGainLabel, mixLabel, outputGainLabel;

    // Its item IDs are 1-based, with one item per hall name.
    juce::ComboBox verbAlgoBox;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> verbAlgoAttachment;

    juce::Slider roomSizeSlider, widthSlider, dampingHiFreqSlider, dampingHiMultSlider, dampingLoFreqSlider,
        dampingLoMultSlider, modRateSlider, modDepthSlider, eqHiCutSlider, eqLoCutSlider;
    std::unique_ptr<SliderAttachment> roomSizeAttachment, widthAttachment, dampingHiFreqAttachment,
        dampingHiMultAttachment, dampingLoFreqAttachment, dampingLoMultAttachment, modRateAttachment,
        modDepthAttachment, eqHiCutAttachment, eqLoCutAttachment;
    NameLabel roomSizeLabel, widthLabel, dampingHiFreqLabel, dampingHiMultLabel, dampingLoFreqLabel,
        dampingLoMultLabel, modRateLabel, modDepthLabel, eqHiCutLabel, eqLoCutLabel;

    // Shared by every label. It must be set up before any configureControl call copies it into a
    // label.
    juce::Font labelFont;

    // The looks outlive nothing that uses them: the destructor detaches every control first.
    HorizontalSliderLookAndFeel horizontalSliderLook;
    DotKnobLookAndFeel dotKnobLook;
    LargeKnobLookAndFeel largeKnobLook;

    // A button over the page link painted in the background; its click flips the page parameter.
    TransparentButton pageNav;
    // Stays null if the page parameter is missing; onClick checks for that case before using it.
    std::unique_ptr<juce::ParameterAttachment> pageAttachment;
    // Holds the raw page value; 0 is the main page and any other value the advanced page.
    int currentPage = 0;

    // Declared after verbAlgoBox, so it is destroyed first; the destructor detaches the combo box
    // from it beforehand.
    WhiteComboLAF comboLook;
    bool controlsReady = false; // resized() lays out nothing until initializeControls() has run

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SorvaneAudioProcessorEditor)
};
