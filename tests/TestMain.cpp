// Test entry point: JUCE's message manager and GUI subsystems must exist before parameter trees,
// hosted plug-ins or editors are created.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

namespace
{
// Tests that put windows on screen run on a bare virtual display with no window manager, so the
// WM_* atoms JUCE looks up without creating are missing, and outside a standalone app JUCE leaves X
// errors fatal. Creating them first makes such windows work. The connection stays open for the whole
// run: an X server that loses its last client resets and forgets its atoms.
class WindowManagerAtoms
{
public:
    WindowManagerAtoms() : display (XOpenDisplay (nullptr))
    {
        if (display != nullptr)
            for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                "WM_CHANGE_STATE", "WM_STATE" })
                XInternAtom (display, name, False);
    }

    ~WindowManagerAtoms()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

private:
    Display* display;
};
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    WindowManagerAtoms atoms;
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
