// The custom looks, rendered into images: where the knob marks and the slider thumb land, and the
// invisible page link.
#include "gui/DotKnobLookAndFeel.h"
#include "gui/HorizontalSliderLookAndFeel.h"
#include "gui/LargeKnobLookAndFeel.h"
#include "gui/TransparentButton.h"

#include <gtest/gtest.h>

namespace
{
constexpr float rotaryStart = juce::MathConstants<float>::pi * 1.2f;
constexpr float rotaryEnd = juce::MathConstants<float>::pi * 2.8f;

// Centre of the white ink within `radius` of `near`: each pixel weighs by its green channel, which the
// violet knob body (FF4B0387) barely has; that little is discounted so the body adds no weight.
juce::Point<float> whiteCentroid (const juce::Image& image, juce::Point<float> near, float radius)
{
    double sumX = 0, sumY = 0, sumWeight = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const juce::Point<float> centre ((float) x + 0.5f, (float) y + 0.5f);
            if (centre.getDistanceFrom (near) > radius)
                continue;
            const auto weight = juce::jmax (0.0f, image.getPixelAt (x, y).getFloatGreen() - 0.02f);
            sumX += weight * centre.x;
            sumY += weight * centre.y;
            sumWeight += weight;
        }
    if (sumWeight == 0)
        return { -1.0f, -1.0f };
    return { (float) (sumX / sumWeight), (float) (sumY / sumWeight) };
}

juce::Image renderKnob (juce::LookAndFeel& look, int size, float position, bool enabled)
{
    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&look);
    slider.setEnabled (enabled);

    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    look.drawRotarySlider (g, 0, 0, size, size, position, rotaryStart, rotaryEnd, slider);
    slider.setLookAndFeel (nullptr);
    return image;
}

struct MarkCase
{
    const char* description;
    bool large;
    float position;
    bool enabled;
    juce::Point<float> expected;
};

// Small knob: a 10.6-wide dot 14.2 from the centre of 53 x 53. Large knob: a 16-wide thumb 52.818
// from the centre of 145 x 145. The lowest value points down-left, the highest down-right.
const MarkCase markCases[] {
    { "small knob at its minimum", false, 0.0f, true, { 18.15f, 37.99f } },
    { "small knob at its maximum", false, 1.0f, true, { 34.85f, 37.99f } },
    { "small knob half way", false, 0.5f, true, { 26.5f, 12.3f } },
    { "small knob disabled, at its minimum", false, 0.0f, false, { 18.15f, 37.99f } },
    { "large knob at its minimum", true, 0.0f, true, { 41.45f, 115.23f } },
    { "large knob at its maximum", true, 1.0f, true, { 103.55f, 115.23f } },
    { "large knob half way", true, 0.5f, true, { 72.5f, 19.68f } },
};
} // namespace

TEST (KnobLooks, MarkSitsWhereTheValuePoints)
{
    DotKnobLookAndFeel dot;
    LargeKnobLookAndFeel large;

    for (const auto& c : markCases)
    {
        const auto size = c.large ? 145 : 53;
        const auto image =
            renderKnob (c.large ? static_cast<juce::LookAndFeel&> (large) : dot, size, c.position, c.enabled);

        // Wide enough for the whole mark, clear of the white ring at the body's edge.
        const auto found = whiteCentroid (image, c.expected, c.large ? 10.0f : 8.5f);
        EXPECT_NEAR (found.x, c.expected.x, 0.6f) << c.description;
        EXPECT_NEAR (found.y, c.expected.y, 0.6f) << c.description;
    }
}

TEST (KnobLooks, BodyIsVioletInsideAWhiteRing)
{
    DotKnobLookAndFeel dot;
    const auto image = renderKnob (dot, 53, 0.0f, true);

    EXPECT_EQ (image.getPixelAt (26, 40), juce::Colour (0xff4b0387)); // inside the body, away from the mark
    EXPECT_GT (image.getPixelAt (26, 1).getFloatGreen(), 0.3f);       // the ring at the top edge
    EXPECT_TRUE (image.getPixelAt (0, 0).isTransparent());            // the corner stays clear
}

TEST (SliderLook, ThumbAndValueTrackFollowTheValue)
{
    HorizontalSliderLookAndFeel look;
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&look);
    slider.setRange (0.0, 100.0);
    slider.setValue (50.0);
    slider.setBounds (0, 0, 145, 15);

    juce::Image image (juce::Image::ARGB, 145, 15, true);
    juce::Graphics g (image);
    slider.paintEntireComponent (g, false);
    slider.setLookAndFeel (nullptr);

    // The track runs from 15 to 130, so the middle value puts the thumb at 72.5.
    const auto thumb = whiteCentroid (image, { 72.5f, 7.5f }, 7.0f);
    EXPECT_NEAR (thumb.x, 72.5f, 0.3f);
    EXPECT_NEAR (thumb.y, 7.5f, 0.3f);
    EXPECT_EQ (image.getPixelAt (30, 7), juce::Colours::white);       // value track, left of the thumb
    EXPECT_EQ (image.getPixelAt (115, 7), juce::Colour (0xff8a8a8a)); // background track, right of it
    EXPECT_TRUE (image.getPixelAt (40, 2).isTransparent());           // the track is 2 pixels thin
}

TEST (PageLinkButton, PaintsNothingInAnyState)
{
    TransparentButton button ("link");
    button.setBounds (0, 0, 40, 20);

    for (auto state : { juce::Button::buttonNormal, juce::Button::buttonOver, juce::Button::buttonDown })
    {
        button.setState (state);
        juce::Image image (juce::Image::ARGB, 40, 20, true);
        juce::Graphics g (image);
        button.paintEntireComponent (g, false);

        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_TRUE (image.getPixelAt (x, y).isTransparent()) << "state " << (int) state;
    }
}
