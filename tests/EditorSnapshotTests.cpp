// Renders both pages of the editor, controls and all, into PNG files in the build tree for a person to
// look at, and checks that each page shows its own picture.
#include "EditorFixture.h"
#include "gui/ValueText.h"

namespace
{
void writePng (const juce::Image& image, const juce::String& name)
{
    const juce::File folder (SORVANE_SCREENSHOT_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

float brightness (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getBrightness(); }

// The longest text a drag can show in this slider's label: its value at whichever end prints wider.
juce::String widestReadout (const juce::Slider& slider)
{
    const auto atMinimum = sorv::formatValueText (slider.getMinimum(), slider.getTextValueSuffix());
    const auto atMaximum = sorv::formatValueText (slider.getMaximum(), slider.getTextValueSuffix());
    return atMinimum.length() > atMaximum.length() ? atMinimum : atMaximum;
}
} // namespace

class EditorSnapshots : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();

        // The framework's splash covers the bottom right corner during the first seconds after the
        // first editor opens; the snapshots are for checking the layout beneath it.
        for (auto* child : editor->getChildren())
            if (dynamic_cast<juce::JUCESplashScreen*> (child) != nullptr)
                child->setVisible (false);
    }
};

TEST_F (EditorSnapshots, EachPageShowsItsPictureUnderItsControls)
{
    const auto main = editor->createComponentSnapshot (editor->getLocalBounds());
    editor->setPage (1);
    const auto advanced = editor->createComponentSnapshot (editor->getLocalBounds());
    writePng (main, "main-page.png");
    writePng (advanced, "advanced-page.png");

    ASSERT_EQ (main.getBounds(), juce::Rectangle<int> (0, 0, 800, 400));
    ASSERT_EQ (advanced.getBounds(), juce::Rectangle<int> (0, 0, 800, 400));

    // The left panel's white outline on both pages.
    EXPECT_GT (brightness (main, 68, 200), 0.8f);
    EXPECT_GT (brightness (advanced, 68, 200), 0.8f);

    // "Advanced" is painted at the top right of the main page only.
    const auto linkArea = juce::Rectangle<int> (663, 18, 125, 20);
    auto brightestIn = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        float most = 0.0f;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                most = juce::jmax (most, brightness (image, x, y));
        return most;
    };
    EXPECT_GT (brightestIn (main, linkArea), 0.9f);
    EXPECT_LT (brightestIn (advanced, linkArea), 0.5f);
}

TEST_F (EditorSnapshots, EveryLiveReadoutFitsItsLabel)
{
    // Every label showing the widest value a drag can show: nothing may be cut short with an ellipsis.
    for (auto* child : editor->getChildren())
    {
        auto* slider = dynamic_cast<juce::Slider*> (child);
        if (slider == nullptr)
            continue;

        auto& nameLabel = label (slider->getName());
        const auto readout = widestReadout (*slider);
        nameLabel.setText (readout, juce::dontSendNotification);

        juce::GlyphArrangement glyphs;
        const auto textArea = nameLabel.getBorderSize().subtractedFrom (nameLabel.getLocalBounds()).toFloat();
        glyphs.addFittedText (nameLabel.getFont(), readout, textArea.getX(), textArea.getY(),
                              textArea.getWidth(), textArea.getHeight(), nameLabel.getJustificationType(), 1,
                              nameLabel.getMinimumHorizontalScale());

        juce::String shown;
        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
            shown << juce::String::charToString (glyphs.getGlyph (i).getCharacter());
        EXPECT_EQ (shown, readout) << slider->getName();
    }

    writePng (editor->createComponentSnapshot (editor->getLocalBounds()), "main-page-readouts.png");
    editor->setPage (1);
    writePng (editor->createComponentSnapshot (editor->getLocalBounds()), "advanced-page-readouts.png");
}
