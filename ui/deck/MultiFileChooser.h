#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A file dialog that opens several files at once and, like every file dialog, also takes a path
    typed into its "file:" field.

    The desktop's dialogs (zenity, kdialog) do both. JUCE's own dialog, which stands in where the
    desktop has none, makes its name field read-only as soon as several files may be chosen (the
    field then lists the files picked). Here that dialog runs a browser whose field turns editable
    at the first key typed into it and back into the list of picked files at the next pick. */
class MultiFileChooser
{
public:
    using Callback = std::function<void (const juce::Array<juce::File>&)>;

    /** Opens the dialog; chosen runs with the existing files picked, or none when cancelled. */
    static void launch (const juce::String& title, const juce::File& start, const juce::String& patterns,
                        Callback chosen);
};
