// sorvane-artwork: draws the editor's two page pictures and writes them as PNG files.
#include "AdvancedPageArtwork.h"
#include "MainPageArtwork.h"

#include <iostream>

namespace
{
// Deleting first matters because a FileOutputStream on an existing file writes from its end, which
// would leave the old bytes in front; returns false if the file cannot be opened or encoding
// fails.
bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}
} // namespace

int main (int argc, char* argv[])
{
    // Exits with 2 on a wrong argument count and with 1 on a write failure.
    if (argc != 2)
    {
        std::cerr << "usage: sorvane-artwork <output folder>\n";
        return 2;
    }

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    folder.createDirectory();

    const std::pair<const char*, juce::Image> pictures[] {
        { "MainPage.png", artwork::drawMainPage() },
        { "AdvancedPage.png", artwork::drawAdvancedPage() },
    };

    // Stops at the first failed write, so any file written before it stays in place.
    for (const auto& [name, image] : pictures)
    {
        const auto file = folder.getChildFile (name);

        if (!writePng (image, file))
        {
            std::cerr << "could not write " << file.getFullPathName() << "\n";
            return 1;
        }

        std::cout << file.getFullPathName() << ": " << file.getSize() << " bytes\n";
    }

    return 0;
}
