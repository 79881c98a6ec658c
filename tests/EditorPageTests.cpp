// Page switching: the page link, host automation of the page parameter, and reopening on the saved page.
#include "EditorFixture.h"
#include "ParameterWatcher.h"
#include "parameters/ParameterIDs.h"

#include <thread>

class EditorPages : public EditorFixture
{
protected:
    // Decides the page from one component on each page: the room size slider belongs only to the
    // advanced page and the hall selector only to the main one. Requiring one visible and the
    // other hidden rejects a mixed state.
    bool showsAdvancedPage()
    {
        return slider (ParamIDs::roomSize).isVisible() && !hallSelector().isVisible();
    }
    bool showsMainPage() { return hallSelector().isVisible() && !slider (ParamIDs::roomSize).isVisible(); }

    // The click is delivered through the message loop, so the messages are pumped before the page
    // or the parameter can be checked.
    void clickPageLink()
    {
        pageLink().triggerClick();
        pumpMessages();
    }
};

// The watcher counts host notifications for the page parameter. Each click must add exactly one
// gesture begin, one change and one gesture end, so the totals read 2 after the second click.
TEST_F (EditorPages, EachClickOnTheLinkIsOneGestureThatFlipsThePage)
{
    auto& page = parameter (ParamIDs::pageNum);
    ParameterWatcher host (processor, page.getParameterIndex());

    clickPageLink();
    EXPECT_EQ (plainValue (ParamIDs::pageNum), 1.0f);
    EXPECT_TRUE (showsAdvancedPage());
    EXPECT_EQ (host.gestureBegins, 1);
    EXPECT_EQ (host.changes, 1);
    EXPECT_EQ (host.gestureEnds, 1);

    clickPageLink();
    EXPECT_EQ (plainValue (ParamIDs::pageNum), 0.0f);
    EXPECT_TRUE (showsMainPage());
    EXPECT_EQ (host.gestureBegins, 2);
    EXPECT_EQ (host.changes, 2);
    EXPECT_EQ (host.gestureEnds, 2);
}

TEST_F (EditorPages, HostAutomationSwitchesThePageOnTheMessageThread)
{
    auto& page = parameter (ParamIDs::pageNum);

    // From the audio thread the switch waits for the message loop.
    std::thread automation ([&page] { page.setValueNotifyingHost (1.0f); });
    // The value is already set once the thread has joined, but the editor must stay on the main
    // page until pumpMessages delivers the queued switch.
    automation.join();
    EXPECT_TRUE (showsMainPage());
    pumpMessages();
    EXPECT_TRUE (showsAdvancedPage());

    // From the message thread it happens at once.
    page.setValueNotifyingHost (0.0f);
    EXPECT_TRUE (showsMainPage());
}

TEST_F (EditorPages, ReopensOnTheSavedAdvancedPage)
{
    // The editor is destroyed before the parameter changes, so the new editor can only learn the
    // page by reading the parameter when it opens.
    editor.reset();
    parameter (ParamIDs::pageNum).setValueNotifyingHost (1.0f);
    openEditor();

    EXPECT_TRUE (showsAdvancedPage());
    EXPECT_EQ (pageLink().getBounds(), juce::Rectangle<int> (10, 13, 144, 29));

    clickPageLink();
    EXPECT_TRUE (showsMainPage());
}
