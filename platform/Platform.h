#pragma once

#include <juce_core/juce_core.h>

// The few operating-system services the studio needs beyond what JUCE offers portably:
// where the per-user files and the default library live, and a file move that replaces
// its target in one step.
namespace Platform
{
/** The per-user folder: "Velmora/Dravin 8" in the user's application-data folder
    (~/.config on Linux). Not created here. */
juce::File getUserDataFolder();

/** The user's music folder, the default place for the reel library: the desktop's music
    folder (findMusicFolder with the real home and configuration folders), which need not exist
    yet. DRAVIN8_MUSIC_FOLDER overrides it. */
juce::File getDefaultMusicFolder();

/** The folders an earlier build took for the library's parent instead of the music folder the
    desktop names, most likely first: ~/Music (the framework's answer while the named folder did
    not exist), then, for want of a music folder, the documents folder and home. None when
    DRAVIN8_MUSIC_FOLDER or a test chose the music folder. */
juce::Array<juce::File> getEarlierLibraryParents();

/** The music folder as the desktop names it (what `xdg-user-dir MUSIC` prints): XDG_MUSIC_DIR
    from "user-dirs.dirs" in configFolder, else from environmentValue; home/"Music" when neither
    names an absolute folder, or when it is the home folder itself (the desktop's way of saying
    there is no music folder). The folder is not looked at: a missing one is still the answer. */
juce::File findMusicFolder (const juce::File& home, const juce::File& configFolder,
                            const juce::String& environmentValue);

/** Renames source over target in one step: target is either the old file or the complete
    new one, never missing or partial. Both must be on the same file system (callers write
    the new file beside the target). Returns false, leaving both untouched, on failure. */
bool replaceFile (const juce::File& source, const juce::File& target);

/** Writes the bytes into a new file beside target and renames it over target (replaceFile):
    target is either the old file or the whole new one. False, leaving target as it was and
    nothing beside it, when any byte did not reach the disk. A disk that fills takes part of a
    write without an error (the framework's text and XML writers then replace the target with
    the part), so the new file's size is checked before it replaces anything. */
bool replaceFileWithData (const juce::File& target, const void* data, size_t numBytes);

/** The same with the text's UTF-8 bytes, as they are. */
bool replaceFileWithText (const juce::File& target, const juce::String& text);

/** The same with the document as the framework writes it to a file. */
bool replaceFileWithXml (const juce::File& target, const juce::XmlElement& xml,
                         const juce::XmlElement::TextFormat& format = {});

/** True for a plain file: not a folder, device, pipe or socket (a path in a damaged reel or
    state naming "/dev/stdin" or a pipe would otherwise block the reader for ever). Links are
    followed. */
bool isRegularFile (const juce::File& file);

/** The file's last modification in nanoseconds since 1970, 0 when it cannot be read.
    File::getLastModificationTime only has whole seconds here, too coarse to order two saves
    made in the same second. */
juce::int64 getModificationTimeNanoseconds (const juce::File& file);

/** Points the per-user folder and the music folder somewhere else while it lives, so that
    tests never touch the real home folder. The environment variables DRAVIN8_USER_FOLDER and
    DRAVIN8_MUSIC_FOLDER do the same for a whole process (used when the program runs under
    tests). Overrides nest; the innermost wins. */
class ScopedFolderOverride
{
public:
    ScopedFolderOverride (const juce::File& userDataFolder, const juce::File& musicFolder);
    ~ScopedFolderOverride();

private:
    juce::File previousUserData, previousMusic;

    JUCE_DECLARE_NON_COPYABLE (ScopedFolderOverride)
};
} // namespace Platform
