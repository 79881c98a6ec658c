// The editor's window, the place of every control on it, and which page's controls are visible.
#include "EditorFixture.h"
#include "parameters/ParameterIDs.h"

namespace
{
// Picks which fixture lookup component() uses for an entry. describe() indexes its name table by
// this enum's integer value, so a new enumerator needs a matching name there and a case in
// component().
enum class Kind
{
    control,
    label,
    hallSelector
};

// One expected component: the parameter it belongs to, what it is, which page it belongs to, and
// its bounds in window pixels. In the table, each pair of id and kind occurs once.
struct Placement
{
    const char* id;
    Kind kind;
    // True for the main page, false for the advanced page. expectPageShown requires the entry to
    // be visible exactly when this equals the page under test.
    bool mainPage;
    juce::Rectangle<int> bounds;
};

// Window pixels. Design sizes of 33 and positions like 707 halve to ties, which go to the even
// neighbour: labels are 16 high, the linear sliders sit at y 354.
const Placement placements[] {
    { ParamIDs::focusStrength, Kind::control, true, { 100, 147, 53, 53 } },
    { ParamIDs::focusRecovery, Kind::control, true, { 100, 241, 53, 53 } },
    { ParamIDs::preDelay, Kind::control, true, { 251, 241, 53, 53 } },
    { ParamIDs::decay, Kind::control, true, { 328, 149, 145, 145 } },
    { ParamIDs::diffusion, Kind::control, true, { 495, 241, 53, 53 } },
    { ParamIDs::colorAir, Kind::control, true, { 646, 147, 53, 53 } },
    { ParamIDs::colorWarmth, Kind::control, true, { 646, 241, 53, 53 } },
    { ParamIDs::focusStrength, Kind::label, true, { 77, 206, 100, 16 } },
    { ParamIDs::focusRecovery, Kind::label, true, { 77, 300, 100, 16 } },
    { ParamIDs::preDelay, Kind::label, true, { 228, 300, 100, 16 } },
    { ParamIDs::decay, Kind::label, true, { 350, 300, 100, 16 } },
    { ParamIDs::diffusion, Kind::label, true, { 472, 300, 100, 16 } },
    { ParamIDs::colorAir, Kind::label, true, { 623, 206, 100, 16 } },
    { ParamIDs::colorWarmth, Kind::label, true, { 623, 300, 100, 16 } },
    { ParamIDs::inputGain, Kind::control, true, { 95, 354, 145, 15 } },
    { ParamIDs::mix, Kind::control, true, { 326, 354, 145, 15 } },
    { ParamIDs::outputGain, Kind::control, true, { 558, 354, 145, 15 } },
    { ParamIDs::inputGain, Kind::label, true, { 139, 373, 59, 16 } },
    { ParamIDs::mix, Kind::label, true, { 371, 373, 59, 16 } },
    { ParamIDs::outputGain, Kind::label, true, { 602, 373, 59, 16 } },
    { ParamIDs::verbAlgo, Kind::hallSelector, true, { 275, 94, 250, 40 } },
    { ParamIDs::roomSize, Kind::control, false, { 101, 134, 53, 53 } },
    { ParamIDs::width, Kind::control, false, { 101, 241, 53, 53 } },
    { ParamIDs::dampingHiFreq, Kind::control, false, { 237, 134, 53, 53 } },
    { ParamIDs::dampingHiMult, Kind::control, false, { 237, 241, 53, 53 } },
    { ParamIDs::dampingLoFreq, Kind::control, false, { 373, 134, 53, 53 } },
    { ParamIDs::dampingLoMult, Kind::control, false, { 373, 241, 53, 53 } },
    { ParamIDs::modRate, Kind::control, false, { 510, 134, 53, 53 } },
    { ParamIDs::modDepth, Kind::control, false, { 510, 241, 53, 53 } },
    { ParamIDs::eqHiCut, Kind::control, false, { 646, 134, 53, 53 } },
    { ParamIDs::eqLoCut, Kind::control, false, { 646, 241, 53, 53 } },
    { ParamIDs::roomSize, Kind::label, false, { 78, 193, 100, 16 } },
    { ParamIDs::width, Kind::label, false, { 78, 300, 100, 16 } },
    { ParamIDs::dampingHiFreq, Kind::label, false, { 214, 193, 100, 16 } },
    { ParamIDs::dampingHiMult, Kind::label, false, { 214, 300, 100, 16 } },
    { ParamIDs::dampingLoFreq, Kind::label, false, { 350, 193, 100, 16 } },
    { ParamIDs::dampingLoMult, Kind::label, false, { 350, 300, 100, 16 } },
    { ParamIDs::modRate, Kind::label, false, { 486, 193, 100, 16 } },
    { ParamIDs::modDepth, Kind::label, false, { 486, 300, 100, 16 } },
    { ParamIDs::eqHiCut, Kind::label, false, { 622, 193, 100, 16 } },
    { ParamIDs::eqLoCut, Kind::label, false, { 622, 300, 100, 16 } },
};

// Where the single page link must sit while the main page is shown, near the top right of the
// 800-wide window (655 + 136 = 791).
const juce::Rectangle<int> mainPageLink { 655, 13, 136, 29 };
// Where the same link must sit on the advanced page, at the top left. EditorPages checks this too
// after reopening.
const juce::Rectangle<int> advancedPageLink { 10, 13, 144, 29 };

// Builds the text that follows a failed expectation: the entry's id, a space, then its kind's
// name.
std::string describe (const Placement& p)
{
    // Indexed by the enum's value, so this order must follow Kind's declaration order.
    const char* kinds[] { "control", "label", "hall selector" };
    return std::string (p.id) + " " + kinds[(int) p.kind];
}
} // namespace

class EditorLayout : public EditorFixture
{
protected:
    // Maps an entry to the live component: controls through the fixture's slider lookup by id,
    // labels through its label lookup, and the one hall selector whatever the id.
    juce::Component& component (const Placement& p)
    {
        switch (p.kind)
        {
            case Kind::control:
                return slider (p.id);
            case Kind::label:
                return label (p.id);
            case Kind::hallSelector:
                return hallSelector();
        }
        // Reached only if p.kind holds a value outside the enum. The throw gives the function a
        // way out on every path.
        throw std::logic_error ("unknown kind");
    }

    // Checks the whole visible state of one page. Every entry of that page must be shown and every
    // entry of the other page hidden. The page link must be visible, at that page's bounds, and
    // must be what the editor finds at the link's centre.
    void expectPageShown (bool mainPage)
    {
        for (const auto& p : placements)
            EXPECT_EQ (component (p).isVisible(), p.mainPage == mainPage) << describe (p);

        // The link is visible, in place, and nothing covers it.
        const auto link = mainPage ? mainPageLink : advancedPageLink;
        EXPECT_TRUE (pageLink().isVisible());
        EXPECT_EQ (pageLink().getBounds(), link);
        // getComponentAt finds the topmost child under the point. A sibling drawn over the link's
        // centre would therefore fail this even when the link's own bounds are right.
        EXPECT_EQ (editor->getComponentAt (link.getCentre()), &pageLink());
    }
};

// The placements are absolute pixels, so they hold only while the window keeps this fixed 800 by
// 400 size.
TEST_F (EditorLayout, FixedWindowThatCannotBeResized)
{
    EXPECT_EQ (editor->getWidth(), 800);
    EXPECT_EQ (editor->getHeight(), 400);
    EXPECT_FALSE (editor->isResizable());
}

// Bounds are compared with each page shown, hidden entries included. Switching pages must only
// change visibility and must never move anything.
TEST_F (EditorLayout, EveryControlSitsAtItsPlaceOnBothPages)
{
    for (int page : { 0, 1 })
    {
        editor->setPage (page);
        for (const auto& p : placements)
            EXPECT_EQ (component (p).getBounds(), p.bounds) << describe (p) << " on page " << page;
    }
}

// A freshly opened editor must show the main page before any setPage call.
TEST_F (EditorLayout, OpensOnTheMainPage) { expectPageShown (true); }

// Every value other than 0 must give the advanced page, including negative values and values
// beyond 1. Each pass returns to 0, so every value is tried starting from the main page.
TEST_F (EditorLayout, AnyNonZeroPageShowsTheAdvancedPage)
{
    for (int page : { 1, 2, -1 })
    {
        editor->setPage (page);
        expectPageShown (false);
        editor->setPage (0);
        expectPageShown (true);
    }
}

// Only label entries are checked. Each must use the embedded typeface at height 18 with an extra
// kerning factor of 0.1.
TEST_F (EditorLayout, LabelsUseTheEmbeddedFont)
{
    for (const auto& p : placements)
    {
        if (p.kind != Kind::label)
            continue;
        const auto font = label (p.id).getFont();
        EXPECT_EQ (font.getTypefaceName(), "DM Sans") << describe (p);
        EXPECT_FLOAT_EQ (font.getHeight(), 18.0f) << describe (p);
        EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.1f) << describe (p);
    }
}
