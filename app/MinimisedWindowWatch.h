#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Keeps a secondary window that the user minimised from taking the main window's clicks. The
    framework (on Linux) still counts a minimised window as lying over whatever was under it, so
    a click there reached nothing: "+ Load Instrument" under a minimised instrument window did
    nothing until that window was closed. A minimised window is marked hidden to the framework
    for as long as it stays minimised (the window system keeps it iconified, ready to be restored)
    and is shown again once the window system restores it. */
class MinimisedWindowWatch : private juce::Timer
{
public:
    /** Watches every top-level window but mainWindow, four times a second. */
    explicit MinimisedWindowWatch (juce::Component& mainWindow);
    ~MinimisedWindowWatch() override;

    /** One look at every other top-level window. */
    void check();

    /** Whether the window system shows the window minimised (tests put their own here). */
    std::function<bool (juce::Component& window)> isMinimised;

    /** Set on a window while it is hidden because it is minimised. */
    static constexpr const char* hiddenWhileMinimisedProperty = "hiddenWhileMinimised";

    static bool isHiddenWhileMinimised (juce::Component& window);

private:
    void timerCallback() override;

    juce::Component& mainWindow;

    JUCE_DECLARE_NON_COPYABLE (MinimisedWindowWatch)
};
