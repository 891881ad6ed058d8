/*
 * Finds the folders used for user data and music, and writes files by replacing them whole. Each
 * folder lookup tries, in order, a process-wide override set by ScopedFolderOverride under a
 * shared lock, then an environment variable holding an absolute path, then a platform default. The
 * music default comes from the XDG user-dirs settings through findMusicFolder. The replace
 * functions write to a hidden temporary file beside the target and rename it over the target, so
 * readers see the old file or the new one. Two stat-based helpers check for a regular file and
 * read modification time in nanoseconds.
 */
#include "platform/Platform.h"

#include <cstdio>
#include <cstring>

#include <sys/stat.h>

namespace Platform
{
namespace
{
    // Function-local statics are built on first use; this one lock guards both override folders.
    juce::CriticalSection& overrideLock()
    {
        static juce::CriticalSection lock;
        return lock;
    }

    juce::File& userDataOverride()
    {
        static juce::File folder;
        return folder;
    }

    juce::File& musicOverride()
    {
        static juce::File folder;
        return folder;
    }

    juce::File folderFromEnvironment (const char* name)
    {
        auto value = juce::SystemStats::getEnvironmentVariable (name, {});
        // Empty or relative values give a default File, which every caller treats as unset.
        return juce::File::isAbsolutePath (value) ? juce::File (value) : juce::File();
    }
} // namespace

juce::File getUserDataFolder()
{
    {
        const juce::ScopedLock sl (overrideLock());
        if (userDataOverride() != juce::File())
            return userDataOverride();
    }

    if (auto fromEnvironment = folderFromEnvironment ("DRAVIN8_USER_FOLDER"); fromEnvironment != juce::File())
        return fromEnvironment;

    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Velmora")
        .getChildFile ("Dravin 8");
}

juce::File getDefaultMusicFolder()
{
    {
        const juce::ScopedLock sl (overrideLock());
        if (musicOverride() != juce::File())
            return musicOverride();
    }

    if (auto fromEnvironment = folderFromEnvironment ("DRAVIN8_MUSIC_FOLDER"); fromEnvironment != juce::File())
        return fromEnvironment;

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto configHome = folderFromEnvironment ("XDG_CONFIG_HOME");

    // XDG_CONFIG_HOME is used only when it is absolute; otherwise the folder is ~/.config.
    return findMusicFolder (home, configHome != juce::File() ? configHome : home.getChildFile (".config"),
                            juce::SystemStats::getEnvironmentVariable ("XDG_MUSIC_DIR", {}));
}

juce::Array<juce::File> getEarlierLibraryParents()
{
    {
        const juce::ScopedLock sl (overrideLock());
        // When the music folder is set explicitly, by override or environment, there are no
        // earlier places to search.
        if (musicOverride() != juce::File())
            return {};
    }

    if (folderFromEnvironment ("DRAVIN8_MUSIC_FOLDER") != juce::File())
        return {};

    // The framework answered ~/Music for a music folder that the desktop names but that does not
    // exist, so an earlier build's library may lie there while the named folder is the one now.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    return {home.getChildFile ("Music"), juce::File::getSpecialLocation (juce::File::userDocumentsDirectory), home};
}

juce::File findMusicFolder (const juce::File& home, const juce::File& configFolder, const juce::String& environmentValue)
{
    // The values are shell words: "$HOME/Music" or "/absolute/path", quoted or not.
    const auto toFolder = [&home] (juce::String value)
    {
        // With home /home/a, the value "$HOME/Music" in quotes becomes /home/a/Music.
        value = value.trim().unquoted();

        for (auto* variable : {"${HOME}", "$HOME"})
            if (value.startsWith (variable))
                value = home.getFullPathName() + value.substring ((int)std::strlen (variable));

        return juce::File::isAbsolutePath (value) ? juce::File (value) : juce::File();
    };

    juce::File named = toFolder (environmentValue);

    // The file wins over the environment, as when xdg-user-dir sources it; its last line wins.
    juce::StringArray lines;
    // A missing file adds no lines, so the environment value stands.
    configFolder.getChildFile ("user-dirs.dirs").readLines (lines);

    for (const auto& line : lines)
    {
        const auto trimmed = line.trimStart();
        // Only lines that start with the key after leading spaces count, so lines commented out
        // with # are skipped.
        if (trimmed.startsWith ("XDG_MUSIC_DIR="))
            named = toFolder (trimmed.fromFirstOccurrenceOf ("=", false, false));
    }

    // An unset name, or one naming home itself, falls back to ~/Music.
    if (named == juce::File() || named == home)
        return home.getChildFile ("Music");

    return named;
}

bool isRegularFile (const juce::File& file)
{
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file counts. An empty path returns false
    // without calling stat.
    return file.getFullPathName().isNotEmpty() && ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 &&
           S_ISREG (info.st_mode);
}

bool replaceFile (const juce::File& source, const juce::File& target)
{
    if (! source.existsAsFile() || target.isDirectory())
        return false;

    // rename(2) swaps the directory entry atomically; juce::File::moveFileTo deletes the
    // target first, which would leave a window with no file at all.
    return std::rename (source.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
}

bool replaceFileWithData (const juce::File& target, const void* data, size_t numBytes)
{
    if (target.isDirectory())
        return false;

    // Hidden, so that a listing of the folder meanwhile never shows the half-written file.
    const juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream out (temporary.getFile());

        if (out.failedToOpen())
            return false;

        // Zero bytes skip the write and leave an empty file.
        const auto wrote = numBytes == 0 || out.write (data, numBytes);
        out.flush(); // also syncs the file to the disk

        if (! wrote || out.getStatus().failed())
            return false;
    }

    // The size check catches a short write. The temporary file is removed when it goes out of
    // scope, unless the rename has already moved it onto the target.
    return temporary.getFile().getSize() == (juce::int64)numBytes && replaceFile (temporary.getFile(), target);
}

bool replaceFileWithText (const juce::File& target, const juce::String& text)
{
    return replaceFileWithData (target, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

bool replaceFileWithXml (const juce::File& target, const juce::XmlElement& xml,
                         const juce::XmlElement::TextFormat& format)
{
    return replaceFileWithText (target, xml.toString (format));
}

// The previous values are saved, so nested overrides restore in reverse order as they are
// destroyed.
ScopedFolderOverride::ScopedFolderOverride (const juce::File& userDataFolder, const juce::File& musicFolder)
{
    const juce::ScopedLock sl (overrideLock());
    previousUserData = userDataOverride();
    previousMusic = musicOverride();
    userDataOverride() = userDataFolder;
    musicOverride() = musicFolder;
}

ScopedFolderOverride::~ScopedFolderOverride()
{
    const juce::ScopedLock sl (overrideLock());
    userDataOverride() = previousUserData;
    musicOverride() = previousMusic;
}

juce::int64 getModificationTimeNanoseconds (const juce::File& file)
{
    struct stat info
    {
    };

    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return 0;

    // A time of 2 s and 5 ns gives 2000000005. A failed stat gives 0.
    return (juce::int64)info.st_mtim.tv_sec * 1000000000 + (juce::int64)info.st_mtim.tv_nsec;
}
} // namespace Platform
