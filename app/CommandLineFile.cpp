/*
 * Turns a command-line text into a reel or backup file to open, and supplies the checks and
 * notices around it. unquotedPath strips quoting, namedPath finds where the text points, and
 * resolve then refuses the file step by step, giving the first reason as a clause. isArchive,
 * isDamagedArchive and findPointerReel sort what resolve returns into a backup, a broken backup or
 * a pointer to a library reel, and isDisposableCopy decides whether an imported archive may be
 * deleted.
 */
#include "app/CommandLineFile.h"

#include "platform/Platform.h"
#include "storage/StorageIds.h"

namespace
{
// For example, a doubly quoted a.reel loses its outer pair of quotes to unquoted and the inner
// pair below, leaving a.reel.
juce::String unquotedPath (const juce::String& text)
{
    auto path = text.trim().unquoted().trim();

    // Some launchers quote twice.
    if (path.length() >= 2 && path.startsWithChar ('"') && path.endsWithChar ('"'))
        path = path.substring (1, path.length() - 1);

    return path;
}

bool isLocalFileUrl (const juce::String& path)
{
    // Only "file:///path" or "file://localhost/path".
    return path.startsWith ("file:///") || path.startsWithIgnoreCase ("file://localhost/");
}
} // namespace

juce::File CommandLineFile::namedPath (const juce::String& text, const juce::File& workingDirectory)
{
    const auto path = unquotedPath (text);

    if (path.isEmpty())
        return {};

    auto file = workingDirectory.getChildFile (path);

    if (! file.exists() && path.startsWith ("file://") && isLocalFileUrl (path))
        file = juce::URL (path).getLocalFile();

    return file;
}

juce::File CommandLineFile::resolve (const juce::String& text, const juce::File& workingDirectory,
                                     juce::String* problem)
{
    const auto refuse = [problem] (const juce::String& why)
    {
        if (problem != nullptr)
            *problem = why;

        return juce::File();
    };

    const auto path = unquotedPath (text);

    // An empty text is not a refusal, so problem is left untouched.
    if (path.isEmpty())
        return {};

    const auto file = namedPath (text, workingDirectory);

    if (! file.exists())
        return refuse (path.startsWith ("file://") && ! isLocalFileUrl (path) ? "it is not a file on this computer"
                                                                              : "it does not exist");

    if (file.isDirectory())
        return refuse ("it is a folder, not a .reel or .zip file");

    if (! file.hasFileExtension (StorageIds::pointerExtension) && ! file.hasFileExtension (".zip"))
        return refuse ("it is not a .reel or .zip file");

    // A pipe or a device would block the reader for ever.
    if (! Platform::isRegularFile (file))
        return refuse ("it is not a regular file");

    if (juce::FileInputStream stream (file); stream.failedToOpen())
        return refuse ("it cannot be read (" + stream.getStatus().getErrorMessage() + ")");

    return file;
}

bool CommandLineFile::isArchive (const juce::File& file)
{
    juce::ZipFile zip (file);
    return zip.getNumEntries() > 0;
}

bool CommandLineFile::isDamagedArchive (const juce::File& file)
{
    // A .zip counts without its bytes being read; any other file must begin with 'P', 'K', then n
    // and n + 1, for example 3 and 4.
    if (file.hasFileExtension (".zip"))
        return true;

    // Local file header, end of an empty archive, or a split archive's marker.
    char start[4] = {};
    juce::FileInputStream stream (file);
    return stream.openedOk() && stream.read (start, 4) == 4 && start[0] == 'P' && start[1] == 'K'
           && (start[2] == 3 || start[2] == 5 || start[2] == 7) && start[3] == start[2] + 1;
}

juce::String CommandLineFile::damagedArchiveMessage (const juce::File& file)
{
    return "\"" + file.getFileName() + "\" is not a readable reel backup: it is damaged or incomplete, or it is "
           "not a ZIP archive at all.\n\n" + file.getFullPathName();
}

juce::String CommandLineFile::cannotOpenMessage (const juce::File& file, const juce::String& problem)
{
    return "\"" + file.getFileName() + "\" could not be opened: " + problem + ".\n\n" + file.getFullPathName();
}

juce::String CommandLineFile::findPointerReel (const juce::File& pointer, const juce::File& libraryRoot)
{
    const auto holdsReel = [] (const juce::File& folder)
    { return folder.getChildFile (StorageIds::settingsFile).existsAsFile(); };

    const auto name = pointer.getFileNameWithoutExtension();
    // The library's reel named after the pointer wins over the reel folder the pointer lies in.
    if (name.isNotEmpty() && libraryRoot != juce::File() && holdsReel (libraryRoot.getChildFile (name)))
        return name;

    const auto folder = pointer.getParentDirectory();
    if (holdsReel (folder))
        return folder.getFileName();

    return {};
}

bool CommandLineFile::isDisposableCopy (const juce::File& archive)
{
    if (archive.isAChildOf (juce::File::getSpecialLocation (juce::File::tempDirectory)))
        return true;

    // Any ancestor folder named exactly Inbox counts, at any depth, up to but not including the
    // root.
    for (auto folder = archive.getParentDirectory(); ! folder.isRoot(); folder = folder.getParentDirectory())
        if (folder.getFileName() == "Inbox")
            return true;

    return false;
}
