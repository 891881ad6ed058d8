#include <gtest/gtest.h>

// The framework's X declarations: no other header of its user interface may come before, and
// the test framework must come before X's macros.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/XEventQueueWatch.h"
#include "tests/shell/ShellTestSupport.h"

namespace
{
constexpr int xKeyPress = 2; // X's KeyPress, a name the framework's own class takes

struct KeyTaker : public juce::Component
{
    KeyTaker()
    {
        setWantsKeyboardFocus (true);
        setSize (200, 100);
    }

    bool keyPressed (const juce::KeyPress& key) override
    {
        pressed.add (key);
        return true;
    }

    juce::Array<juce::KeyPress> pressed;
};

/** Escape sent to the window by the server and read into the X library's queue by a round trip,
    as the framework's own round trips read events: nothing is left on the connection. The
    number of events then waiting in the queue. */
int escapeWaitingInTheQueue (juce::Component& window)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    auto* x = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;

    XEvent event {};
    event.xkey.type = xKeyPress;
    event.xkey.display = display;
    event.xkey.window = (::Window) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle();
    event.xkey.root = x->xDefaultRootWindow (display);
    event.xkey.time = CurrentTime;
    event.xkey.same_screen = True;
    event.xkey.keycode = x->xKeysymToKeycode (display, XK_Escape);

    x->xSendEvent (display, event.xkey.window, False, KeyPressMask, &event);
    x->xSync (display, False);
    return x->xEventsQueued (display, QueuedAlready);
}
} // namespace

TEST (XEventQueueWatch, AKeyLeftInTheQueueByARoundTripReachesTheWindow)
{
    DRAVIN8_SKIP_WITHOUT_DISPLAY();

    KeyTaker window;
    window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    window.setVisible (true);
    window.grabKeyboardFocus();
    ShellTest::runMessages (200);
    ASSERT_TRUE (ShellTest::hasNativeWindow (window));

    // Before any watch: the window is idle, so nothing else comes on the connection to wake the
    // framework, and the key would wait for as long as that lasts.
    ASSERT_GT (escapeWaitingInTheQueue (window), 0);

    const XEventQueueWatch watch;
    ASSERT_TRUE (ShellTest::runMessagesUntil ([&] { return ! window.pressed.isEmpty(); }));
    EXPECT_TRUE (window.pressed.getFirst().isKeyCode (juce::KeyPress::escapeKey));

    // Nothing waiting: the watch finds nothing to hand over.
    ShellTest::runMessages (100);
    EXPECT_FALSE (XEventQueueWatch::handleWaitingEvents());
}
