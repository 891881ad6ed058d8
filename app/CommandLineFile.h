#pragma once

#include <juce_core/juce_core.h>

/** How a command-line text (of this start or of a second one) becomes a reel file to open: the
    path of an existing ".reel" or ".zip" file, or a "file://" URL of one. */
struct CommandLineFile
{
    /** The file the text names, or an invalid file when it names no readable ".reel" or ".zip"
        file: one pair of enclosing quotes and surrounding white space removed (a pair still there
        after that too), a relative path taken from workingDirectory, a "file://" URL of a local
        file decoded. When the text names something that cannot be opened (missing, a folder,
        another kind of file, unreadable), problem receives why, as a clause that follows "could
        not be opened: "; it stays empty for an empty text. */
    static juce::File resolve (const juce::String& text, const juce::File& workingDirectory,
                               juce::String* problem = nullptr);

    /** The path a command-line text names, as resolve reads it, whether or not anything is there
        (for telling the user which file could not be opened). */
    static juce::File namedPath (const juce::String& text, const juce::File& workingDirectory);

    /** A ZIP archive with at least one entry, whatever its extension (backups of the library may
        carry ".reel"); a pointer file is not. */
    static bool isArchive (const juce::File& file);

    /** A file that is no readable archive but was meant as one: a ".zip", or a file that begins
        like a ZIP archive (a damaged backup, which may carry ".reel"). It is never a pointer. */
    static bool isDamagedArchive (const juce::File& file);

    /** The notice for a file that isDamagedArchive: its name and what is wrong with it. */
    static juce::String damagedArchiveMessage (const juce::File& file);

    /** The notice for a command-line file that resolve refused, with the problem it gave. */
    static juce::String cannotOpenMessage (const juce::File& file, const juce::String& problem);

    /** The library reel a pointer file stands for: the library's reel named after the file, else
        the reel folder the file lies in (its name); empty when neither holds a reel. */
    static juce::String findPointerReel (const juce::File& pointer, const juce::File& libraryRoot);

    /** Whether an archive that was imported may be deleted afterwards: only a received attachment
        or temporary copy, that is a file in the system's temp folder or under a folder named
        exactly "Inbox". */
    static bool isDisposableCopy (const juce::File& archive);
};
