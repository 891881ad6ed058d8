#include "app/XEventQueueWatch.h"

#if JUCE_LINUX || JUCE_BSD
 // The framework's own X declarations; they must come before any other of its user interface
 // headers in this file.
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
 #include <juce_gui_basics/juce_gui_basics.h>
 #include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

XEventQueueWatch::XEventQueueWatch()
{
    startTimer (intervalMs);
}

XEventQueueWatch::~XEventQueueWatch()
{
    stopTimer();
}

bool XEventQueueWatch::handleWaitingEvents()
{
#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return false;

    auto* x = juce::X11Symbols::getInstance();
    int waiting = 0;
    {
        // Only what the library holds already: reading the connection here would take events
        // off it as the framework's round trips do.
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        waiting = x->xEventsQueued (display, QueuedAlready);
    }

    if (waiting <= 0)
        return false;

    // The framework's own handler for the connection, as if it had bytes to read.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x->xConnectionNumber (display));
    return true;
#else
    return false;
#endif
}

void XEventQueueWatch::timerCallback()
{
    handleWaitingEvents();
}
