// Where every control sits, on the 1600 x 800 grid of the background pictures. The editor halves
// these for its 800 x 400 window; the artwork tool draws the pictures around the same places.
#pragma once

namespace sorv::design
{
// These are design units: x and y are the top-left corner, and the editor's window uses half of
// each value.
struct Rect
{
    double x, y, width, height;

    // For the decay knob this gives 655 + 289.9 / 2 = 799.95 and 443.25. That is almost the middle
    // of the 1600-wide grid, like the hall selector's 550 + 250 = 800.
    constexpr double centreX() const { return x + width * 0.5; }
    constexpr double centreY() const { return y + height * 0.5; }
};

// Main page
inline constexpr Rect focusStrengthKnob { 200.8, 294.5, 106.8, 106.8 };
// Each small knob is 106.8 square. Its label is 200 wide with its centre within about 0.3 of the
// knob's centre: 200.8 + 53.4 = 254.2 against 154.1 + 100 = 254.1. A bottom-row label starts 11
// units below its knob, 599.2 against 481.4 + 106.8 = 588.2.
inline constexpr Rect focusRecoveryKnob { 200.8, 481.4, 106.8, 106.8 };
inline constexpr Rect preDelayKnob { 502.4, 481.4, 106.8, 106.8 };
inline constexpr Rect decayKnob { 655, 298.3, 289.9, 289.9 };
inline constexpr Rect diffusionKnob { 990.8, 481.4, 106.8, 106.8 };
inline constexpr Rect colorAirKnob { 1291.8, 294.5, 106.8, 106.8 };
inline constexpr Rect colorWarmthKnob { 1291.8, 481.4, 106.8, 106.8 };
inline constexpr Rect focusStrengthLabel { 154.1, 412.2, 200, 33 };
inline constexpr Rect focusRecoveryLabel { 154.1, 599.2, 200, 33 };
inline constexpr Rect preDelayLabel { 455.8, 599.2, 200, 33 };
inline constexpr Rect decayLabel { 700, 599.2, 200, 33 };
inline constexpr Rect diffusionLabel { 944.2, 599.2, 200, 33 };
inline constexpr Rect colorAirLabel { 1245.2, 412.2, 200, 33 };
inline constexpr Rect colorWarmthLabel { 1245.2, 599.2, 200, 33 };
// All three sliders sit on one row, 290 by 30. Each value label is centred about two units from
// its slider's centre: 334.4 against 336.65 for input gain.
inline constexpr Rect inputGainSlider { 189.4, 707, 290, 30 };
inline constexpr Rect mixSlider { 652.7, 707, 290, 30 };
inline constexpr Rect outputGainSlider { 1116.1, 707, 290, 30 };
inline constexpr Rect inputGainLabel { 277.9, 745.4, 117.5, 33 };
inline constexpr Rect mixLabel { 741.2, 745.4, 117.5, 33 };
inline constexpr Rect outputGainLabel { 1204.6, 745.4, 117.5, 33 };
inline constexpr Rect hallSelector { 550, 187.8, 500, 80 };
// This ends 18 units from the right edge, 1310 + 272 = 1582, and mirrors dashboardLink in the
// opposite corner.
inline constexpr Rect advancedLink { 1310, 26, 272, 58 }; // click area over "Advanced"

// Advanced page
inline constexpr Rect roomSizeKnob { 201.4, 267.8, 106.8, 106.8 };
// The advanced page uses two rows of knobs, at y 267.8 and 481.4, in five columns. The label
// centres again match the knob centres: 201.4 + 53.4 = 254.8 against 255.1.
inline constexpr Rect widthKnob { 201.4, 481.4, 106.8, 106.8 };
inline constexpr Rect dampingHiFreqKnob { 473.8, 267.8, 106.8, 106.8 };
inline constexpr Rect dampingHiMultKnob { 473.8, 481.4, 106.8, 106.8 };
inline constexpr Rect dampingLoFreqKnob { 746.6, 267.8, 106.8, 106.8 };
inline constexpr Rect dampingLoMultKnob { 746.6, 481.4, 106.8, 106.8 };
inline constexpr Rect modRateKnob { 1019.2, 267.8, 106.8, 106.8 };
inline constexpr Rect modDepthKnob { 1019.2, 481.4, 106.8, 106.8 };
inline constexpr Rect eqHiCutKnob { 1291.8, 267.8, 106.8, 106.8 };
inline constexpr Rect eqLoCutKnob { 1291.8, 481.4, 106.8, 106.8 };
inline constexpr Rect roomSizeLabel { 155.1, 385.8, 200, 33 };
inline constexpr Rect widthLabel { 155.1, 599.2, 200, 33 };
inline constexpr Rect dampingHiFreqLabel { 427.6, 385.8, 200, 33 };
inline constexpr Rect dampingHiMultLabel { 427.6, 599.2, 200, 33 };
inline constexpr Rect dampingLoFreqLabel { 700, 385.8, 200, 33 };
inline constexpr Rect dampingLoMultLabel { 700, 599.2, 200, 33 };
inline constexpr Rect modRateLabel { 972.4, 385.8, 200, 33 };
inline constexpr Rect modDepthLabel { 972.4, 599.2, 200, 33 };
inline constexpr Rect eqHiCutLabel { 1244.9, 385.8, 200, 33 };
inline constexpr Rect eqLoCutLabel { 1244.9, 599.2, 200, 33 };
inline constexpr Rect dashboardLink { 20, 26, 288, 58 }; // click area over "Dashboard"
} // namespace sorv::design
