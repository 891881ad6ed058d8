#pragma once

#include "app/KeyboardFocusReturn.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The program's modal message box: a framework alert window that stays on top of every other
    window (insert windows and plug-in editors are on top themselves) and centres itself again,
    keeping its size, when the main display's user area changes while it is open. A dialog with
    text fields opens with the caret in the first one, its text selected. Closed, it gives the
    keyboard focus back to where it was when it opened (KeyboardFocusReturn).

    Callers create it with new, add their buttons (Return on result 1, Escape on result 0), combo
    boxes or text editors, store the message again in the component property "bodyText" (the
    looks draw the body from it), enter the modal state with a callback and delete it on
    dismissal. */
class SafeAlertWindow : public juce::AlertWindow, private juce::Timer
{
public:
    SafeAlertWindow (const juce::String& title, const juce::String& message, juce::MessageBoxIconType iconType);

    /** Gives the keyboard focus back, when it still holds it and no other modal window is left. */
    ~SafeAlertWindow() override;

    /** One check of the main display: when its user area differs from the last one seen, a
        visible window is centred again with its size kept. Null (no main display) does nothing.
        The timer calls it with the framework's main display every 300 ms, and asks for the keys
        again when the window came up without them. */
    void checkMainDisplay (const juce::Displays::Display* mainDisplay);

    /** The component property holding the message the looks draw as the window's body. */
    static constexpr const char* bodyTextProperty = "bodyText";

    /** The main display's user area at the last check; empty when there was no main display. */
    juce::Rectangle<int> getLastUserArea() const noexcept { return lastUserArea; }

    /** The keyboard focus that comes to the window goes to its first text field when it has
        one, so what the user types lands there; else to the framework's choice (its buttons). */
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

    /** Return and Escape answer as the buttons that take them, whatever modifiers seem held: the
        program may believe one held whose release went elsewhere (Alt, after the window manager
        took Alt+F4), and the framework would then answer Escape with result 0, which in some
        questions is not Cancel ("Don't Save" in the quit question). */
    bool keyPressed (const juce::KeyPress& key) override;

    /** Closed from outside (the window manager's close): the answer of its Escape button when it
        has one, never the framework's result 0. */
    void userTriedToCloseWindow() override;

    /** Shown, notes where the keyboard focus is before the window takes it (noteFocusBefore). */
    void visibilityChanged() override;

    /** Notes in focusReturn where the keyboard focus is before window takes it. A window opened
        from a question's answer takes over where that question's focus came from: the question
        closes while the window is up and can give it back to nobody. */
    static void noteFocusBefore (const juce::Component& window, KeyboardFocusReturn& focusReturn);

private:
    void timerCallback() override;
    /** Asks the window system for the keys again while this is the question to answer and
        another window of the program holds them. */
    void keepTheKeys();
    /** The button that takes this key alone, or null. */
    juce::Button* findButtonFor (int keyCode) const;

    juce::Rectangle<int> lastUserArea;
    KeyboardFocusReturn focusReturn;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SafeAlertWindow)
};
