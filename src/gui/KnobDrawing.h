// Geometry and drawing steps shared by the two rotary knob looks.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace sorv::knob
{
// The knobs' violet body.
inline const juce::Colour bodyColour { 0xff4b0387u };

// A white mark and transparent arcs: against the body, the mark alone shows the value.
void setKnobColours (juce::LookAndFeel& look);

// JUCE's V4 look with the knob colours, drawing a violet body, the arcs, the mark and a white ring. Each
// rotary look decides the sizes.
class KnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    KnobLookAndFeel() { setKnobColours (*this); }

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) final;

protected:
    struct Shape
    {
        float arcRadius, lineWidth;
        float markDistance, markDiameter; // from the centre, along the value's angle
        float ringThickness;
    };

    // The sizes for a knob whose arc area is areaSize across, in a slider `width` wide.
    virtual Shape shapeFor (float areaSize, int width) const = 0;
};

// The knob body sits one pixel inside the slider so its 1-pixel ring is not clipped.
juce::Rectangle<float> bodyBounds (int width, int height);

// The area the arcs and the mark are laid out in: the slider's bounds less a 10-pixel margin.
juce::Rectangle<float> arcArea (int x, int y, int width, int height);

float angleForPosition (float sliderPos, float rotaryStartAngle, float rotaryEndAngle);

// A point at `distance` from `centre` in the direction `angle` (radians, clockwise from 12 o'clock).
juce::Point<float> pointAt (juce::Point<float> centre, float distance, float angle);

void strokeArc (juce::Graphics& g, juce::Point<float> centre, float radius, float fromAngle, float toAngle,
                float lineWidth, juce::Colour colour);

// The background arc always, the value arc only while the slider (and its parents) are enabled.
void drawArcs (juce::Graphics& g, juce::Slider& slider, juce::Point<float> centre, float arcRadius,
               float lineWidth, float rotaryStartAngle, float rotaryEndAngle, float toAngle);

void fillDisc (juce::Graphics& g, juce::Point<float> centre, float diameter, juce::Colour colour);
} // namespace sorv::knob
