#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The keyboard focus a question or notice takes when it opens, kept so that the window gives it
    back when it closes: to the component that had it, or when that has gone to the window it was
    in (the main window passes it on to the editor), so that shortcuts work at once. Left to the
    window system, the focus goes wherever its window manager puts it, or nowhere without one, and
    the keys do nothing until the user clicks a window. */
class KeyboardFocusReturn
{
public:
    /** Notes where the focus is now, outside window (the window about to take it). */
    void noteFocusBefore (const juce::Component& window);

    /** Takes over what another window noted: one opened from that window's answer gives the
        focus back to where it was before the first. */
    void takeOver (const KeyboardFocusReturn& other);

    /** As window closes: when it holds the focus and no other modal window is left (the framework
        hands the focus to that one), gives the focus back. */
    void giveBack (const juce::Component& window) const;

    /** The component the focus goes back to, or null when it has gone. */
    juce::Component* getComponent() const noexcept { return component.get(); }

private:
    juce::WeakReference<juce::Component> component, topLevel;
};
