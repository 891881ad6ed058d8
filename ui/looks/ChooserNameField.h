#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The name field of a file chooser of the framework's own (the one used where the desktop has
    none). Such a chooser opens with the keys going to its window, so a name or path typed at once
    went nowhere; once told, it gives them to its name field, any proposed name selected, so typing
    replaces it. */
class ChooserNameField
{
public:
    /** Called right after the chooser with that title was launched with those browser flags: its
        name field takes the keyboard focus now and whenever the chooser's window gets it. In an
        open chooser, Return on a typed name or path opens at once what it names when that is a
        file the chooser takes or, in a chooser of folders only, a folder; anything else goes the
        framework's way (a typed folder is gone into). Nothing happens when no such chooser is open
        (a desktop chooser, or none). */
    static void takeKeys (const juce::String& chooserTitle, int browserFlags);

    /** The open chooser window with that title, or null. */
    static juce::FileChooserDialogBox* findChooser (const juce::String& chooserTitle);

    /** The chooser's field that takes a typed name or path, or null. It may be read-only: the
        chooser of several files lists the picked ones there and turns it editable at a key. */
    static juce::TextEditor* findNameField (juce::Component& chooser);
};
