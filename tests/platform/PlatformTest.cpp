/*
 * Tests the platform layer: where the per-user folder, the music folder and the reel library lie,
 * scoped overrides of those folders, and replacement of whole files that keeps the old file when a
 * write fails. ScopedEnvironment and FreshHome set HOME and the desktop folder variables for the
 * length of a scope, so folder lookup runs as on a fresh account inside a temporary home. The file
 * tests cap the writable size with FileSizeLimit. They then check that every writer fails, keeps
 * the old content and leaves no other file behind.
 */
#include "engine/GlobalMidiMap.h"
#include "instruments/InstrumentPresets.h"
#include "platform/Platform.h"
#include "storage/FirstRun.h"
#include "storage/GlobalSettingsFile.h"
#include "storage/ReelLibrary.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"
#include "ui/looks/ThemeFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace
{
/** Sets (or, with no value, removes) an environment variable while it lives. */
class ScopedEnvironment
{
public:
    // Records the old value before changing anything. std::optional tells an unset variable from
    // one set to an empty string.
    ScopedEnvironment (const char* nameToSet, std::optional<juce::String> value) : name (nameToSet)
    {
        if (const char* old = std::getenv (name))
            previous = juce::String (old);

        // The third argument, 1, overwrites an existing value.
        if (value)
            ::setenv (name, value->toRawUTF8(), 1);
        else
            ::unsetenv (name);
    }

    // Puts back exactly what was there, or removes the variable. Scopes that nest therefore unwind
    // correctly when they are destroyed in reverse order.
    ~ScopedEnvironment()
    {
        if (previous)
            ::setenv (name, previous->toRawUTF8(), 1);
        else
            ::unsetenv (name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; every caller passes a string
    // literal.
    const char* name;
    std::optional<juce::String> previous;
};

/** A home folder of its own, with no desktop settings naming folders, and the program's per-user
    folder in it; the library is found as on a fresh account. */
struct FreshHome
{
    // Declared first, so its path exists when HOME is set from it. It is destroyed last, after the
    // variables have been restored.
    TempDir home;
    ScopedEnvironment homeVariable{"HOME", home.getFile().getFullPathName()};
    // Unset, so the .config folder inside the new home is the one the library tests expect to be
    // consulted.
    ScopedEnvironment configVariable{"XDG_CONFIG_HOME", std::nullopt};
    ScopedEnvironment musicVariable{"XDG_MUSIC_DIR", std::nullopt};
    // The program's own music-folder override variable is removed as well, so it cannot decide the
    // outcome.
    ScopedEnvironment overrideVariable{"DRAVIN8_MUSIC_FOLDER", std::nullopt};
    // The per-user folder lies inside the fresh home, where library_path.txt is later looked for.
    // The empty music folder falls back to the real lookup, which here works from the fake HOME.
    Platform::ScopedFolderOverride folders{home / "user", {}};
};
} // namespace

TEST (PlatformFolders, DefaultPerUserFolderIsVelmoraDravin8InApplicationData)
{
    // The test main overrides the folders; an empty override falls back to the real locations.
    const Platform::ScopedFolderOverride none ({}, {});
    const auto folder = Platform::getUserDataFolder();

    EXPECT_EQ (folder.getFileName(), "Dravin 8");
    EXPECT_EQ (folder.getParentDirectory().getFileName(), "Velmora");
    // Two fixed folder levels directly under JUCE's userApplicationDataDirectory.
    EXPECT_EQ (folder.getParentDirectory().getParentDirectory(),
               juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory));
}

TEST (PlatformFolders, MusicFolderIsTheOneTheDesktopNames)
{
    const TempDir temp;
    const auto home = temp / "home";
    const auto config = home.getChildFile (".config");
    ASSERT_TRUE (config.createDirectory());

    const struct
    {
        // Per the cases below: $HOME and ${HOME} are expanded, absolute paths are kept, the bare
        // home folder and relative paths fall back to ~/Music, and the environment value counts
        // only when the file names nothing. A named folder in the file beats the environment, and
        // the last of several entries wins.
        const char* userDirs; // null: no such file
        const char* environment;
        juce::File expected;
    } cases[] = {
        {nullptr, "", home.getChildFile ("Music")},
        {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_MUSIC_DIR=\"$HOME/Musik\"\n", "", home.getChildFile ("Musik")},
        {"# written by xdg-user-dirs-update\nXDG_MUSIC_DIR=\"/srv/audio\"\n", "", juce::File ("/srv/audio")},
        {"XDG_MUSIC_DIR=\"${HOME}/Audio\"\n", "", home.getChildFile ("Audio")},
        {"XDG_MUSIC_DIR=\"$HOME/\"\n", "", home.getChildFile ("Music")}, // the home folder: none set
        {"XDG_MUSIC_DIR=\"Music\"\n", "", home.getChildFile ("Music")},   // not absolute: ignored
        {nullptr, "/data/music", juce::File ("/data/music")},
        {"XDG_MUSIC_DIR=\"$HOME/Musique\"\n", "/data/music", home.getChildFile ("Musique")}, // the file wins
        {"XDG_MUSIC_DIR=\"$HOME/Old\"\nXDG_MUSIC_DIR=\"$HOME/New\"\n", "", home.getChildFile ("New")},
    };

    for (const auto& c : cases)
    {
        const auto userDirsFile = config.getChildFile ("user-dirs.dirs");
        // Deleted before each case, so an earlier case's file never leaks into a case without one.
        userDirsFile.deleteFile();
        if (c.userDirs != nullptr)
        {
            ASSERT_TRUE (userDirsFile.replaceWithText (c.userDirs));
        }

        // The failure message names the file contents and the environment of the case.
        EXPECT_EQ (Platform::findMusicFolder (home, config, c.environment), c.expected)
            << (c.userDirs != nullptr ? c.userDirs : "(no file)") << " / " << c.environment;
    }
}

TEST (PlatformFolders, LibraryLiesInTheMusicFolderEvenWhenThatDoesNotExistYet)
{
    // A fresh account: no Music folder in the home folder, perhaps a localised one named.
    const struct
    {
        const char* userDirs;
        const char* musicFolder;
    } cases[] = {
        {nullptr, "Music"},
        {"XDG_MUSIC_DIR=\"$HOME/Musik\"\n", "Musik"},
    };

    for (const auto& c : cases)
    {
        const FreshHome fresh;
        const auto& home = fresh.home;

        if (c.userDirs != nullptr)
        {
            ASSERT_TRUE ((home / ".config").createDirectory());
            ASSERT_TRUE ((home / ".config/user-dirs.dirs").replaceWithText (c.userDirs));
        }

        // Building a ReelLibrary resolves the root and, as the check below requires, creates it
        // when it is missing.
        const ReelLibrary library;
        const auto expected = (home / c.musicFolder).getChildFile ("Velmora/Dravin 8/Reels");
        EXPECT_EQ (library.getLibraryRoot(), expected);
        EXPECT_TRUE (expected.isDirectory());
    }
}

TEST (PlatformFolders, AnEarlierBuildsLibraryInHomeMusicStaysInUseWhenTheNamedMusicFolderIsMissing)
{
    // Earlier builds took ~/Music when "user-dirs.dirs" named a music folder that did not exist;
    // a later one may already have made the named folder with a library holding only the demo.
    const struct
    {
        const char* what;
        bool namedFolderHasNewLibrary;
    } cases[] = {
        {"the named folder is still missing", false},
        {"the named folder holds a library with the first start's demo reel only", true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const FreshHome fresh;
        const auto& home = fresh.home;

        ASSERT_TRUE ((home / ".config").createDirectory());
        ASSERT_TRUE ((home / ".config/user-dirs.dirs").replaceWithText ("XDG_MUSIC_DIR=\"$HOME/Musik\"\n"));
        // A reel folder with a settings file, so the library under ~/Music counts as one in use.
        const auto reels = home / "Music/Velmora/Dravin 8/Reels";
        ASSERT_TRUE (reels.getChildFile ("Song").createDirectory());
        ASSERT_TRUE (reels.getChildFile ("Song/settings.xml").create());

        const auto newLibrary = home / "Musik/Velmora/Dravin 8/Reels";
        if (c.namedFolderHasNewLibrary)
        {
            // The second case holds only the demo reel with its installed marker. The old library
            // must still win, and this folder is left as it was.
            ASSERT_TRUE (newLibrary.getChildFile (FirstRun::demoReelName).createDirectory());
            ASSERT_TRUE (
                newLibrary.getChildFile (FirstRun::demoReelName).getChildFile (FirstRun::installedMarkerFile).create());
        }

        {
            const ReelLibrary library;
            EXPECT_EQ (library.getLibraryRoot().getFullPathName(), reels.getFullPathName());
            // In the first case, no library may be created in the named folder.
            EXPECT_EQ (newLibrary.exists(), c.namedFolderHasNewLibrary) << "no new library made";
        }

        // Remembered, so it stays the library whatever the music folder holds later.
        EXPECT_EQ ((home / "user/library_path.txt").loadFileAsString(), reels.getFullPathName());
        // Even with a real reel in the named folder, a new ReelLibrary keeps the recorded path.
        ASSERT_TRUE (newLibrary.getChildFile ("Take").createDirectory());
        EXPECT_EQ (ReelLibrary().getLibraryRoot().getFullPathName(), reels.getFullPathName());
    }
}

TEST (PlatformFolders, OverridesNestAndRestore)
{
    const TempDir temp;
    const auto outerUser = Platform::getUserDataFolder();
    {
        // Nested inside the test main's override; leaving the block must restore the outer
        // folders.
        const Platform::ScopedFolderOverride inner (temp / "user", temp / "music");
        EXPECT_EQ (Platform::getUserDataFolder(), temp / "user");
        EXPECT_EQ (Platform::getDefaultMusicFolder(), temp / "music");
    }
    EXPECT_EQ (Platform::getUserDataFolder(), outerUser);
}

TEST (PlatformFolders, TestsNeverSeeTheRealHomeFolder)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // Relies on the test main's override keeping every test off the real home folder.
    EXPECT_FALSE (Platform::getUserDataFolder().isAChildOf (home));
    EXPECT_FALSE (Platform::getDefaultMusicFolder().isAChildOf (home));
    EXPECT_TRUE (Platform::getEarlierLibraryParents().isEmpty());
}

TEST (PlatformReplaceFile, ReplacesTheTargetInOneStep)
{
    const TempDir temp;
    const auto target = temp / "track_1.wav";
    const auto fresh = temp / "track_1.wav.tmp";
    ASSERT_TRUE (target.replaceWithText ("old take"));
    ASSERT_TRUE (fresh.replaceWithText ("new take"));

    // Moves fresh over target; the source no longer exists afterwards.
    ASSERT_TRUE (Platform::replaceFile (fresh, target));
    EXPECT_EQ (target.loadFileAsString(), "new take");
    EXPECT_FALSE (fresh.exists());
}

TEST (PlatformReplaceFile, CreatesTargetThatDidNotExist)
{
    const TempDir temp;
    ASSERT_TRUE ((temp / "a").replaceWithText ("x"));
    EXPECT_TRUE (Platform::replaceFile (temp / "a", temp / "b"));
    EXPECT_EQ ((temp / "b").loadFileAsString(), "x");
}

TEST (PlatformReplaceFile, FailureLeavesBothFilesAlone)
{
    const TempDir temp;
    const auto target = temp / "settings.xml";
    ASSERT_TRUE (target.replaceWithText ("keep me"));

    // Missing source.
    EXPECT_FALSE (Platform::replaceFile (temp / "missing", target));
    EXPECT_EQ (target.loadFileAsString(), "keep me");

    // Target is a folder.
    const auto folder = temp / "folder";
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE ((temp / "src").replaceWithText ("data"));
    // A folder as the target fails, and both the folder and the source survive.
    EXPECT_FALSE (Platform::replaceFile (temp / "src", folder));
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ ((temp / "src").loadFileAsString(), "data");
}

TEST (PlatformReplaceFile, AWholeFileWriterOnAFullDiskKeepsTheOldFileAndSaysSo)
{
    // Every writer of a whole file: what it writes is larger than the disk has room for.
    const auto longText = juce::String::repeatedString ("a setting ", 100);
    juce::XmlElement document ("DOCUMENT");
    document.setAttribute ("text", longText);

    const struct
    {
        const char* name;
        std::function<bool (const juce::File&)> write;
    } writers[] = {
        {"text", [&] (const juce::File& f) { return Platform::replaceFileWithText (f, longText); }},
        {"data", [&] (const juce::File& f) { return Platform::replaceFileWithData (f, longText.toRawUTF8(), 1000); }},
        {"XML", [&] (const juce::File& f) { return Platform::replaceFileWithXml (f, document); }},
        {"global settings", [] (const juce::File& f) { return GlobalSettingsFile::writeSwitches (f, {{"newSwitch", true}}); }},
        {"MIDI map",
         [&] (const juce::File& f)
         {
             GlobalMidiMap::Bindings bindings;
             // Twenty bindings make the MIDI map file larger than the limit.
             for (int key = 0; key < 20; ++key)
                 bindings.insert ({key, "MASTER_VOL"});
             return GlobalMidiMap::writeFile (bindings, f);
         }},
        {"theme", [&] (const juce::File& f) { return ThemeFile::write (document, f, false); }},
        {"instrument preset",
         [&] (const juce::File& f)
         {
             // The root is three levels above f. For temp/Presets/Tests/kept.xml that is temp, so
             // saving "kept" writes to this very target.
             const InstrumentPresets presets ("Tests", f.getParentDirectory().getParentDirectory().getParentDirectory());
             return presets.save (f.getFileNameWithoutExtension(), document).wasOk();
         }},
    };

    for (const auto& writer : writers)
    {
        SCOPED_TRACE (writer.name);
        const TempDir temp;
        const auto target = temp.getFile().getChildFile ("Presets/Tests/kept.xml");
        // Written before the limit is set; it is larger than 100 bytes too.
        const auto old = "<SETTINGS earlier=\"" + longText + "\"/>";
        ASSERT_TRUE (target.getParentDirectory().createDirectory());
        ASSERT_TRUE (Platform::replaceFileWithText (target, old));

        bool wrote = true;
        {
            // Scoped, so the limit is lifted before the checks and before the second write.
            const FileSizeLimit disk (100);
            ASSERT_TRUE (disk.isSet());
            wrote = writer.write (target);
        }

        EXPECT_FALSE (wrote);
        EXPECT_EQ (target.loadFileAsString(), old);
        // Exactly one entry, the target itself, so no temporary file remains.
        EXPECT_EQ (target.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1)
            << "nothing is left beside it";

        // With room, the same writer writes its file whole.
        EXPECT_TRUE (writer.write (target));
        // Differs from the old content, showing that the writer replaced the file once it had
        // room.
        EXPECT_NE (target.loadFileAsString(), old);
    }
}
