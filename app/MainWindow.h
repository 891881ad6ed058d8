#pragma once

#include "app/MinimisedWindowWatch.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TavrelDelayAudioProcessor;

/** The program's one document window. Its content is the processor's editor; the other
    top-level windows follow it when it is minimised, and its close button is the quit request. */
class MainWindow : public juce::DocumentWindow, private juce::Timer
{
public:
    /** Black, with all three title-bar buttons and the native title bar, resizable down to what
        the editor's constrainer allows (plus the menu bar, once there is one); the editor as
        owned content; filling the main display's user area (fitToWorkArea); visible. */
    MainWindow (const juce::String& title, TavrelDelayAudioProcessor& processor);

    void closeButtonPressed() override;
    /** The window hears no keys itself: focus that lands on it (shown, activated with nothing in
        it focused) goes on to the editor, whose keys are the transport keys and shortcuts. */
    void focusGained (FocusChangeType cause) override;
    void minimisationStateChanged (bool isNowMinimised) override;
    void resized() override;

    /** Fills the main display's user area with the whole window, the window manager's frame
        (title bar, borders) included. The frame's size is known only once the window manager
        has framed the shown window, so until then the window fills the area itself and is fitted
        again as soon as the frame is known. */
    void fitToWorkArea();

    /** The main display's user area (the screen without panels and task bars). */
    static juce::Rectangle<int> getMainUserArea();

    /** Keeps the windows the user minimised from taking this window's clicks. */
    MinimisedWindowWatch minimisedWindows{*this};

private:
    void timerCallback() override;
    /** The window manager's frame around the window, when it has told it (empty otherwise). */
    juce::BorderSize<int> getKnownFrame() const;
    /** The editor's size limits, widened by the menu bar and anything else around the content. */
    void applyContentLimits();

    int framePollsLeft = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
