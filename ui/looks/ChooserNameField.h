#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The name field of a save chooser of the framework's own (the one used where the desktop has
    none). Such a chooser opens with the keys going to its window, so a name typed at once went
    nowhere; once told, it gives them to its name field, the proposed name selected, so typing
    replaces it. */
class ChooserNameField
{
public:
    /** Called right after the chooser with that title was launched: its name field takes the
        keyboard focus now and whenever the chooser's window gets it. Nothing happens when no
        such chooser is open (a desktop chooser, or none). */
    static void takeKeys (const juce::String& chooserTitle);

    /** The open chooser window with that title, or null. */
    static juce::FileChooserDialogBox* findChooser (const juce::String& chooserTitle);

    /** The chooser's field that takes a typed name, or null. */
    static juce::TextEditor* findNameField (juce::Component& chooser);
};
