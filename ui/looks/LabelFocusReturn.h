#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Where the keyboard focus goes when an editable label's editor closes. The framework deletes
    the editor with the focus in it and leaves the focus nowhere, so the keys of the window (the
    transport keys, the shortcuts, musical typing) do nothing until something is clicked. */
class LabelFocusReturn
{
public:
    /** Sets label's onEditorHide: when its editor closes while it holds the keyboard focus
        (Return, Escape, a click elsewhere in the window), the nearest enclosing component that
        takes keys gets the focus. An editor closed because another window took the focus leaves
        the focus there. */
    static void attach (juce::Label& label);

    /** The nearest parent of component that wants the keyboard focus, or null. */
    static juce::Component* findKeyTaker (juce::Component& component);
};
