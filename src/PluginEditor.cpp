// The plug-in's editor: two pages, each a background picture under knobs, sliders and a hall selector.
#include "PluginEditor.h"

#include "BinaryData.h"
#include "gui/ValueText.h"
#include "parameters/ParameterIDs.h"
#include "presets/HallPresetNames.h"

#include <cmath>

namespace
{
// Window size in pixels. The design rectangles are given at twice this scale, and toWindow halves
// them.
constexpr int editorWidth = 800;
constexpr int editorHeight = 400;

// Halving with ties to even (16.5 -> 16, 353.5 -> 354) under the default rounding mode; roundToInt
// would round every tie up and move some controls by a pixel.
int halve (double designValue) { return (int) std::nearbyint (designValue * 0.5); }

// Each field is halved on its own, not derived from the opposite edge. Example: x 33 and width 11
// become 16 (16.5 ties to even) and 6 (5.5 ties to even).
juce::Rectangle<int> toWindow (const sorv::design::Rect& r)
{
    return { halve (r.x), halve (r.y), halve (r.width), halve (r.height) };
}

// The click area over the page link painted in the current page's picture.
juce::Rectangle<int> pageLinkBounds (int page)
{
    // Page 0 gets the advancedLink rectangle and every other value gets dashboardLink, matching
    // the rule pageImage uses to pick the picture.
    return toWindow (page != 0 ? sorv::design::dashboardLink : sorv::design::advancedLink);
}

// Page 0 uses the main picture; any other value uses the advanced picture.
juce::Image pageImage (int page)
{
    // The image cache keys on the data, so switching back and forth decodes each picture once.
    return page != 0
               ? juce::ImageCache::getFromMemory (BinaryData::AdvancedPage_png,
                                                  BinaryData::AdvancedPage_pngSize)
               : juce::ImageCache::getFromMemory (BinaryData::MainPage_png, BinaryData::MainPage_pngSize);
}
} // namespace

//==============================================================================
SorvaneAudioProcessorEditor::SorvaneAudioProcessorEditor (juce::AudioProcessor& p,
                                                          juce::AudioProcessorValueTreeState& vts)
    : juce::AudioProcessorEditor (p), valueTreeState (vts), pageNav ("pageNav")
{
    // This is the default while no page parameter is found. Otherwise initializeControls calls
    // setPage, which replaces it with the picture of the saved page.
    backgroundImage = pageImage (0);
    // Controls must be configured before setSize. The size change triggers resized(), which lays
    // out only after controlsReady has been set.
    initializeControls();
    setSize (editorWidth, editorHeight);
}

SorvaneAudioProcessorEditor::~SorvaneAudioProcessorEditor()
{
    // The look members are declared after the controls, so they are destroyed before them.
    // Clearing each control's reference first means no control still points at a destroyed look.
    verbAlgoBox.setLookAndFeel (nullptr);

    // This list holds all 20 sliders, including the decay knob whose look was switched to
    // largeKnobLook. The labels are given no look, so they need no detaching.
    for (auto* slider : slidersInCreationOrder())
        slider->setLookAndFeel (nullptr);
}

//==============================================================================
void SorvaneAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Black shows through wherever the picture is missing or transparent.
    g.fillAll (juce::Colours::black);

    // The picture is stretched to fill the editor with separate x and y scales. For example, a
    // 1600 x 800 picture in the 800 x 400 window is drawn at 0.5 on both axes. An invalid image
    // leaves only the black fill.
    if (backgroundImage.isValid())
        g.drawImageTransformed (
            backgroundImage,
            juce::AffineTransform::scale ((float) getWidth() / (float) backgroundImage.getWidth(),
                                          (float) getHeight() / (float) backgroundImage.getHeight()));
}

void SorvaneAudioProcessorEditor::resized()
{
    // Guards against resized() running before the members that layout() points at have been
    // configured.
    if (!controlsReady)
        return;

    // Controls of both pages are positioned every time, whichever page is visible. A page switch
    // therefore only toggles visibility.
    for (const auto& placement : layout())
        placement.component->setBounds (toWindow (placement.design));

    // The link area is the one part of the layout that depends on the current page, so it is
    // placed here rather than taken from layout().
    pageNav.setBounds (pageLinkBounds (currentPage));
}

//==============================================================================
void SorvaneAudioProcessorEditor::setPage (int page)
{
    // setPage stores the raw value. Only its comparison with 0 matters, in updatePageVisibility,
    // pageLinkBounds and pageImage.
    currentPage = page;
    // Moving the click area together with the picture keeps it over the link that the new picture
    // paints.
    pageNav.setBounds (pageLinkBounds (page));
    updatePageVisibility();
    backgroundImage = pageImage (page);
    // The controls repaint themselves when shown or hidden, but the background comes from this
    // component's paint(), so it needs its own repaint.
    repaint();
}

void SorvaneAudioProcessorEditor::updatePageVisibility()
{
    // Any nonzero page counts as the advanced page, so the placements flagged false are shown for
    // it.
    const bool mainPage = currentPage == 0;

    // The layout lists the main page's group first.
    for (const auto& placement : layout())
        placement.component->setVisible (placement.onMainPage == mainPage);
}

//==============================================================================
void SorvaneAudioProcessorEditor::initializeControls()
{
    // The embedded font is tried first. If no typeface can be made from it, labelFont keeps its
    // default font, and the height and kerning below still apply.
    if (auto typeface = juce::Typeface::createSystemTypefaceFor (BinaryData::DMSansRegular_ttf,
                                                                 (size_t) BinaryData::DMSansRegular_ttfSize))
        labelFont = juce::Font (typeface);

    labelFont.setHeight (18.0f);
    labelFont.setExtraKerningFactor (0.1f);

    // Rotary knobs drag vertically and take the dot look. Their step is passed per control.
    auto configureKnob = [this] (juce::Slider& slider, NameLabel& label,
                                 std::unique_ptr<SliderAttachment>& attachment, const juce::String& id,
                                 const juce::String& text, double minimum, double maximum, double step,
                                 const juce::String& suffix)
    {
        configureControl (slider, label, attachment, id, text, minimum, maximum, step, suffix,
                          juce::Slider::RotaryVerticalDrag, dotKnobLook);
    };

    // Linear sliders always use a step of 0.01 and the horizontal look.
    auto configureLinearSlider = [this] (juce::Slider& slider, NameLabel& label,
                                         std::unique_ptr<SliderAttachment>& attachment,
                                         const juce::String& id, const juce::String& text, double minimum,
                                         double maximum, const juce::String& suffix)
    {
        configureControl (slider, label, attachment, id, text, minimum, maximum, 0.01, suffix,
                          juce::Slider::LinearHorizontal, horizontalSliderLook);
    };

    using namespace ParamIDs;

    // Typed values are limited to these ranges before the parameter limits them again: room size
    // accepts up to 200 and the damping multipliers down to 0, which the parameters then clamp.
    configureKnob (focusStrengthSlider, focusStrengthLabel, focusStrengthAttachment, focusStrength,
                   "Strength", 0, 100, 0.01, " %");
    configureKnob (focusRecoverySlider, focusRecoveryLabel, focusRecoveryAttachment, focusRecovery,
                   "Recovery", 10, 1200, 1, " ms");
    configureKnob (preDelaySlider, preDelayLabel, preDelayAttachment, preDelay, "PreDelay", 0, 250, 0.1,
                   " ms");
    configureKnob (decaySlider, decayLabel, decayAttachment, decay, "Decay", 0.1, 20, 0.01, " s");
    // This must come after configureControl, which has just set dotKnobLook. The destructor clears
    // this look through slidersInCreationOrder like the others.
    decaySlider.setLookAndFeel (&largeKnobLook);
    configureKnob (diffusionSlider, diffusionLabel, diffusionAttachment, diffusion, "Diffuse", 0, 100, 0.01,
                   " %");
    configureKnob (colorAirSlider, colorAirLabel, colorAirAttachment, colorAir, "Air", 0, 100, 0.01, " %");
    configureKnob (colorWarmthSlider, colorWarmthLabel, colorWarmthAttachment, colorWarmth, "Warmth", 0, 100,
                   0.01, " %");

    configureKnob (roomSizeSlider, roomSizeLabel, roomSizeAttachment, roomSize, "Space Size", 0, 200, 0.1,
                   " %");
    configureKnob (widthSlider, widthLabel, widthAttachment, width, "Space Width", 0, 100, 0.1, " %");
    configureKnob (dampingHiFreqSlider, dampingHiFreqLabel, dampingHiFreqAttachment, dampingHiFreq, "Freq",
                   1000, 20000, 1, " Hz");
    configureKnob (dampingHiMultSlider, dampingHiMultLabel, dampingHiMultAttachment, dampingHiMult, "Mult", 0,
                   1, 0.01, " x");
    configureKnob (dampingLoFreqSlider, dampingLoFreqLabel, dampingLoFreqAttachment, dampingLoFreq, "Freq",
                   20, 1000, 1, " Hz");
    configureKnob (dampingLoMultSlider, dampingLoMultLabel, dampingLoMultAttachment, dampingLoMult, "Mult", 0,
                   1, 0.01, " x");
    configureKnob (modRateSlider, modRateLabel, modRateAttachment, modRate, "Rate", 0.02, 10, 0.01, " Hz");
    configureKnob (modDepthSlider, modDepthLabel, modDepthAttachment, modDepth, "Depth", 0, 100, 0.01, " %");
    configureKnob (eqHiCutSlider, eqHiCutLabel, eqHiCutAttachment, eqHiCut, "HiCut", 1000, 20000, 1, " Hz");
    configureKnob (eqLoCutSlider, eqLoCutLabel, eqLoCutAttachment, eqLoCut, "LoCut", 20, 1000, 1, " Hz");

    // Input and output gain share the range -24 to 24 dB. Their narrow labels are the reason for
    // the minimum horizontal scale set in configureControl.
    configureLinearSlider (inputGainSlider, inputGainLabel, inputGainAttachment, inputGain, "IN", -24, 24,
                           " dB");
    configureLinearSlider (mixSlider, mixLabel, mixAttachment, mix, "MIX", 0, 100, " %");
    configureLinearSlider (outputGainSlider, outputGainLabel, outputGainAttachment, outputGain, "OUT", -24,
                           24, " dB");

    // Built from the same fixed table as the parameter's choices, so item i is always hall i.
    int itemId = 1;
    // Item IDs start at 1 because a ComboBox treats ID 0 as no selection. The first name gets ID
    // 1, the second ID 2, and so on.
    for (const auto* name : sorv::hallPresetNameTable)
        verbAlgoBox.addItem (name, itemId++);

    // The combo box gets no label; the selected hall name itself is shown in its centre.
    verbAlgoBox.setJustificationType (juce::Justification::centred);
    verbAlgoBox.setLookAndFeel (&comboLook);
    addAndMakeVisible (verbAlgoBox);
    // The attachment is made after the items are added, so its initial selection of the
    // parameter's choice finds an item to select.
    verbAlgoAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
        valueTreeState, verbAlgo, verbAlgoBox);

    // pageNav is not in layout(); pageLinkBounds alone positions it.
    addAndMakeVisible (pageNav);
    pageNav.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Kept on top so clicks over the link reach the button and not a control placed beneath it.
    pageNav.setAlwaysOnTop (true);

    // The page is the host parameter, so it is saved with the project and can be automated. Changes
    // from other threads reach setPage later, on the message thread.
    auto* pageParameter = valueTreeState.getParameter (pageNum);
    // In release builds a missing page parameter is tolerated: the editor stays on page 0 and the
    // link click does nothing.
    jassert (pageParameter != nullptr);

    if (pageParameter != nullptr)
    {
        // The callback receives the parameter's value in its own range. No undo manager is given.
        pageAttachment = std::make_unique<juce::ParameterAttachment> (
            *pageParameter, [this] (float newPage) { setPage ((int) newPage); }, nullptr);

        // The attachment reports only later changes, so the page saved in the parameter is shown
        // at once here.
        setPage ((int) pageParameter->getValue());
    }

    // The raw parameter pointer is captured so the click handler can read the current page without
    // going through the attachment.
    pageNav.onClick = [this, pageParameter]
    {
        if (pageParameter == nullptr)
            return;

        // One complete gesture, so the host records the page switch as automation.
        const auto otherPage = (int) std::lround (pageParameter->getValue()) ^ 1;
        // The page is not set here directly. The new value comes back through the attachment's
        // callback into setPage.
        pageAttachment->setValueAsCompleteGesture ((float) otherPage);
    };

    // Set last, so that the setSize call in the constructor lays out fully configured controls.
    controlsReady = true;
}

// Wires one slider to its name label and its parameter. The label shows the name at rest, the
// value while dragged, and a typed value field when clicked.
void SorvaneAudioProcessorEditor::configureControl (juce::Slider& slider, NameLabel& label,
                                                    std::unique_ptr<SliderAttachment>& attachment,
                                                    const juce::String& id, const juce::String& text,
                                                    double minimum, double maximum, double step,
                                                    const juce::String& suffix,
                                                    juce::Slider::SliderStyle style, juce::LookAndFeel& look)
{
    slider.setLookAndFeel (&look);
    slider.setSliderStyle (style);
    // The slider has no text box of its own; the label underneath takes over showing and entering
    // the value.
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRange (minimum, maximum, step);
    // The slider's name is set to the parameter ID rather than the display text.
    slider.setName (id);
    slider.setTextValueSuffix (suffix);
    // The value popup is off because the label already shows the value during a drag.
    slider.setPopupDisplayEnabled (false, false, nullptr);
    addAndMakeVisible (slider);

    label.setFont (labelFont);
    label.setJustificationType (juce::Justification::centred);
    // A single or double click opens the editor. Losing focus keeps the typed text rather than
    // discarding it, so that path commits too.
    label.setEditable (true, true, false);
    // Squeeze rather than cut short: the narrow labels under the linear sliders must show "-24.00 dB".
    label.setMinimumHorizontalScale (0.5f);
    // dontSendNotification keeps the label's own listeners quiet, both here and at every later
    // swap between name and value.
    label.setText (text, juce::dontSendNotification);
    addAndMakeVisible (label);

    // Only the user's own drag shows the value; automation, presets and restores leave the name.
    slider.onValueChange = [&slider, &label]
    {
        // The mouse check tells the user's drag apart from changes made by code or by the
        // attachment.
        if (slider.isMouseButtonDown())
            label.setText (sorv::formatValueText (slider.getValue(), slider.getTextValueSuffix()),
                           juce::dontSendNotification);
    };

    // The name comes back when the drag ends, whatever value the slider stopped at.
    slider.onDragEnd = [&label, text] { label.setText (text, juce::dontSendNotification); };

    label.onEditorShow = [&slider, &label]
    {
        // The text editor can be absent, in which case the field is left as it is.
        if (auto* field = label.getCurrentTextEditor())
        {
            // The field opens with the current value, all selected, so typing replaces it
            // outright.
            field->setText (sorv::formatValueText (slider.getValue(), slider.getTextValueSuffix()), false);
            field->selectAll();
        }
    };

    // The range bounds are captured by value and passed on, so a typed value is clamped to the
    // same limits the slider was given.
    label.onEditorHide = [this, &slider, &label, id, text, minimum, maximum]
    {
        // Escape cancels: the parameter keeps its value and the label its name.
        if (!label.isCancellingEdit())
            commitTypedValue (slider, label, id, text, minimum, maximum);
    };

    // The attachment is created last, after the range, suffix and handlers are in place.
    attachment = std::make_unique<SliderAttachment> (valueTreeState, id, slider);
}

// Turns the label's text into a parameter change. The value is clamped to the control's range,
// sent to the host as one gesture, and the label's name is restored afterwards.
void SorvaneAudioProcessorEditor::commitTypedValue (juce::Slider& slider, NameLabel& label,
                                                    const juce::String& id, const juce::String& text,
                                                    double minimum, double maximum)
{
    // Return and a loss of focus have already copied the typed text into the label.
    const auto value =
        juce::jlimit ((float) minimum, (float) maximum, (float) sorv::readTypedNumber (label.getText()));

    // If no parameter has this ID, only the slider is moved.
    if (auto* parameter = valueTreeState.getParameter (id))
    {
        // The begin/set/end sequence makes the typed value a single undoable, recordable gesture
        // for the host.
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        parameter->endChangeGesture();
    }

    // dontSendNotification keeps onValueChange quiet, so the label is not overwritten with the
    // value.
    slider.setValue (value, juce::dontSendNotification);

    // The label copies the typed text in after this handler returns, so the name goes back one
    // message-loop turn later; the editor may be gone by then.
    juce::MessageManager::callAsync (
        [safeLabel = juce::Component::SafePointer<juce::Label> (&label), text]
        {
            // The SafePointer is null once the label has been deleted, so a destroyed editor is
            // never touched.
            if (safeLabel != nullptr)
                safeLabel->setText (text, juce::dontSendNotification);
        });
}

//==============================================================================
std::array<SorvaneAudioProcessorEditor::Placement, 41> SorvaneAudioProcessorEditor::layout()
{
    using namespace sorv;
    // Named flags for the third field of each Placement.
    constexpr bool mainPage = true, advancedPage = false;

    // There are 21 main-page entries followed by 20 advanced-page entries. The 41 in the return
    // type must match exactly: extra entries fail to compile, and missing ones would leave null
    // component pointers that resized() and updatePageVisibility dereference.
    return { {
        { &focusStrengthSlider, design::focusStrengthKnob, mainPage },
        { &focusRecoverySlider, design::focusRecoveryKnob, mainPage },
        { &preDelaySlider, design::preDelayKnob, mainPage },
        { &decaySlider, design::decayKnob, mainPage },
        { &diffusionSlider, design::diffusionKnob, mainPage },
        { &colorAirSlider, design::colorAirKnob, mainPage },
        { &colorWarmthSlider, design::colorWarmthKnob, mainPage },
        { &focusStrengthLabel, design::focusStrengthLabel, mainPage },
        { &focusRecoveryLabel, design::focusRecoveryLabel, mainPage },
        { &preDelayLabel, design::preDelayLabel, mainPage },
        { &decayLabel, design::decayLabel, mainPage },
        { &diffusionLabel, design::diffusionLabel, mainPage },
        { &colorAirLabel, design::colorAirLabel, mainPage },
        { &colorWarmthLabel, design::colorWarmthLabel, mainPage },
        { &inputGainSlider, design::inputGainSlider, mainPage },
        { &mixSlider, design::mixSlider, mainPage },
        { &outputGainSlider, design::outputGainSlider, mainPage },
        { &inputGainLabel, design::inputGainLabel, mainPage },
        { &mixLabel, design::mixLabel, mainPage },
        { &outputGainLabel, design::outputGainLabel, mainPage },
        { &verbAlgoBox, design::hallSelector, mainPage },
        { &roomSizeSlider, design::roomSizeKnob, advancedPage },
        { &widthSlider, design::widthKnob, advancedPage },
        { &dampingHiFreqSlider, design::dampingHiFreqKnob, advancedPage },
        { &dampingHiMultSlider, design::dampingHiMultKnob, advancedPage },
        { &dampingLoFreqSlider, design::dampingLoFreqKnob, advancedPage },
        { &dampingLoMultSlider, design::dampingLoMultKnob, advancedPage },
        { &modRateSlider, design::modRateKnob, advancedPage },
        { &modDepthSlider, design::modDepthKnob, advancedPage },
        { &eqHiCutSlider, design::eqHiCutKnob, advancedPage },
        { &eqLoCutSlider, design::eqLoCutKnob, advancedPage },
        { &roomSizeLabel, design::roomSizeLabel, advancedPage },
        { &widthLabel, design::widthLabel, advancedPage },
        { &dampingHiFreqLabel, design::dampingHiFreqLabel, advancedPage },
        { &dampingHiMultLabel, design::dampingHiMultLabel, advancedPage },
        { &dampingLoFreqLabel, design::dampingLoFreqLabel, advancedPage },
        { &dampingLoMultLabel, design::dampingLoMultLabel, advancedPage },
        { &modRateLabel, design::modRateLabel, advancedPage },
        { &modDepthLabel, design::modDepthLabel, advancedPage },
        { &eqHiCutLabel, design::eqHiCutLabel, advancedPage },
        { &eqLoCutLabel, design::eqLoCutLabel, advancedPage },
    } };
}

std::array<juce::Slider*, 20> SorvaneAudioProcessorEditor::slidersInCreationOrder()
{
    // The order matches the configureKnob and configureLinearSlider calls: 7 main knobs, 10
    // advanced knobs, then the 3 linear sliders. The hall selector is detached separately in the
    // destructor.
    return { &focusStrengthSlider, &focusRecoverySlider, &preDelaySlider,      &decaySlider,
             &diffusionSlider,     &colorAirSlider,      &colorWarmthSlider,   &roomSizeSlider,
             &widthSlider,         &dampingHiFreqSlider, &dampingHiMultSlider, &dampingLoFreqSlider,
             &dampingLoMultSlider, &modRateSlider,       &modDepthSlider,      &eqHiCutSlider,
             &eqLoCutSlider,       &inputGainSlider,     &mixSlider,           &outputGainSlider };
}
