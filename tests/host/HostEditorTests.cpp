// The plug-in's editor as a DAW opens it: through the built bundle's VST3 view.
#include "HostedPlugin.h"

#include <gtest/gtest.h>
#include <juce_gui_extra/juce_gui_extra.h>

namespace
{
// The host window embeds the plug-in's own X11 window in this child.
juce::Component* embeddedView (juce::Component& window)
{
    for (auto* child : window.getChildren())
        if (dynamic_cast<juce::XEmbedComponent*> (child) != nullptr)
            return child;
    return nullptr;
}
} // namespace

TEST (HostEditor, OpensAtItsFixedSizeAndRefusesToBeResized)
{
    HostedPlugin host;
    std::unique_ptr<juce::AudioProcessorEditor> window (host.instance().createEditorIfNeeded());
    ASSERT_NE (window, nullptr);

    // The host window takes the size the plug-in's view reports.
    EXPECT_EQ (window->getWidth(), 800);
    EXPECT_EQ (window->getHeight(), 400);

    // On screen, a host resize asks the view whether it can resize. A fixed view keeps its
    // 800 x 400 and the host's frame around it stays whatever the host made it.
    window->addToDesktop (0);
    window->setVisible (true);
    window->setSize (1000, 600);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    auto* view = embeddedView (*window);
    ASSERT_NE (view, nullptr);
    EXPECT_EQ (view->getBounds(), juce::Rectangle<int> (0, 0, 800, 400));

    window.reset();
}
