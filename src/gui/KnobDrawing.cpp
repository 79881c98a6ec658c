// Geometry and drawing steps shared by the two rotary knob looks.
#include "gui/KnobDrawing.h"

namespace sorv::knob
{
// The arcs are still stroked in drawArcs, but with zero alpha (the top byte of 0x00ffffff) nothing
// shows. The white thumb colour is what fillDisc uses for the dot.
void setKnobColours (juce::LookAndFeel& look)
{
    // The background picture draws the knobs' tracks: JUCE's own outline and fill stay invisible.
    const juce::Colour invisible (0x00ffffffu);
    look.setColour (juce::Slider::thumbColourId, juce::Colours::white);
    look.setColour (juce::Slider::rotarySliderOutlineColourId, invisible);
    look.setColour (juce::Slider::rotarySliderFillColourId, invisible);
}

// Drawing runs body, arcs, dot and then ring, so the white ring covers the body's edge. Each look
// sets its own sizes through shapeFor.
void KnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                        float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                        juce::Slider& slider)
{
    const auto body = bodyBounds (width, height);
    g.setColour (bodyColour);
    g.fillEllipse (body);

    const auto area = arcArea (x, y, width, height);
    const auto centre = area.getCentre();
    // shapeFor receives the smaller side of the reduced area, so a non-square knob still gets a
    // circular arc that fits.
    const auto shape = shapeFor (juce::jmin (area.getWidth(), area.getHeight()), width);
    const auto toAngle = angleForPosition (sliderPos, rotaryStartAngle, rotaryEndAngle);

    drawArcs (g, slider, centre, shape.arcRadius, shape.lineWidth, rotaryStartAngle, rotaryEndAngle, toAngle);
    fillDisc (g, pointAt (centre, shape.markDistance, toAngle), shape.markDiameter,
              slider.findColour (juce::Slider::thumbColourId));

    g.setColour (juce::Colours::white);
    g.drawEllipse (body, shape.ringThickness);
}

// The body is inset by one unit on each side. drawEllipse strokes across the edge, so a ring up to
// two units thick stays inside the component.
juce::Rectangle<float> bodyBounds (int width, int height)
{
    return { 1.0f, 1.0f, (float) width - 2.0f, (float) height - 2.0f };
}

juce::Rectangle<float> arcArea (int x, int y, int width, int height)
{
    // The area is reduced by 10 on every side, so a 60-wide knob leaves a 40-wide square for the
    // arc.
    return juce::Rectangle<int> (x, y, width, height).toFloat().reduced (10.0f);
}

// sliderPos runs from 0 to 1 here. With angles of -2.4 and 2.4, a position of 0.5 gives angle 0.
float angleForPosition (float sliderPos, float rotaryStartAngle, float rotaryEndAngle)
{
    return rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
}

juce::Point<float> pointAt (juce::Point<float> centre, float distance, float angle)
{
    // The angles count clockwise from twelve o'clock, as addCentredArc uses them, while cos and
    // sin count from three o'clock with y pointing down. Shifting by a quarter turn aligns the
    // two: angle 0 gives the point straight above the centre.
    const auto screenAngle = angle - juce::MathConstants<float>::halfPi;
    return { centre.x + distance * std::cos (screenAngle), centre.y + distance * std::sin (screenAngle) };
}

void strokeArc (juce::Graphics& g, juce::Point<float> centre, float radius, float fromAngle, float toAngle,
                float lineWidth, juce::Colour colour)
{
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, fromAngle, toAngle, true);
    g.setColour (colour);
    g.strokePath (
        arc, juce::PathStrokeType (lineWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void drawArcs (juce::Graphics& g, juce::Slider& slider, juce::Point<float> centre, float arcRadius,
               float lineWidth, float rotaryStartAngle, float rotaryEndAngle, float toAngle)
{
    // The whole sweep is drawn in the outline colour, then the part up to the value in the fill
    // colour on top. A disabled slider shows only the outline.
    strokeArc (g, centre, arcRadius, rotaryStartAngle, rotaryEndAngle, lineWidth,
               slider.findColour (juce::Slider::rotarySliderOutlineColourId));

    if (slider.isEnabled())
        strokeArc (g, centre, arcRadius, rotaryStartAngle, toAngle, lineWidth,
                   slider.findColour (juce::Slider::rotarySliderFillColourId));
}

void fillDisc (juce::Graphics& g, juce::Point<float> centre, float diameter, juce::Colour colour)
{
    g.setColour (colour);
    // The disc is a square of the given diameter centred on the point, so the dot's centre lands
    // exactly where pointAt placed it.
    g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre));
}
} // namespace sorv::knob
