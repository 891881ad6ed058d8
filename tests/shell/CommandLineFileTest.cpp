/*
 * Tests CommandLineFile, which turns a launch argument into a reel or zip file. resolve strips
 * quotes and file URLs, resolves relative names against a start folder and reports why it refuses
 * a path. isArchive and isDamagedArchive tell zip archives from pointer files by content,
 * findPointerReel maps a pointer to a library reel, and isDisposableCopy recognises copies in temp
 * or Inbox folders. Before each test the fixture fills a temporary folder with a pointer, a text
 * file named .zip, a wav and a folder named like a zip.
 */
#include "app/CommandLineFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
class CommandLineFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pointer = folder.getFile().getChildFile ("My Song.reel");
        pointer.replaceWithText ("Velmora Dravin 8 Session Pointer");
        archive = folder.getFile().getChildFile ("backup.zip");
        archive.replaceWithText ("not really a zip");
        folder.getFile().getChildFile ("take.wav").replaceWithText ("RIFF");
        // A directory with a .zip name, so a folder is refused even with an accepted extension.
        folder.getFile().getChildFile ("Reel Folder.zip").createDirectory();
    }

    TempDir folder{"dravin8-cmdline"};
    juce::File pointer, archive;
};
} // namespace

TEST_F (CommandLineFileTest, NamesOnlyReadableReelAndZipFilesAndSaysWhyNot)
{
    const auto base = folder.getFile();
    const auto path = pointer.getFullPathName();
    const auto url = "file://" + juce::URL::addEscapeChars (path, false).replace ("%2F", "/");

    // A pipe would block a reader for ever.
    const auto pipe = base.getChildFile ("Pipe.zip");
    // mkfifo makes a named pipe readable and writable by the owner only.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    const struct
    {
        juce::String text;
        juce::File expected;
        const char* problem;
    } cases[] = {
        {path, pointer, ""},
        {"\"" + path + "\"", pointer, ""},                 // quoted by the launcher
        {"\"\"" + path + "\"\"", pointer, ""},             // quoted twice
        {"  '" + path + "'  ", pointer, ""},               // single quotes and spaces
        {"My Song.reel", pointer, ""},                     // relative to the start folder
        {url, pointer, ""},                                // file:/// URL, the space percent-encoded
        {"backup.ZIP", {}, "it does not exist"},           // letter case counts: the file is "backup.zip"
        {"file://otherhost" + path, {}, "it is not a file on this computer"},
        {base.getChildFile ("take.wav").getFullPathName(), {}, "it is not a .reel or .zip file"},
        {base.getChildFile ("Reel Folder.zip").getFullPathName(), {}, "it is a folder, not a .reel or .zip file"},
        {base.getChildFile ("missing.reel").getFullPathName(), {}, "it does not exist"},
        {pipe.getFullPathName(), {}, "it is not a regular file"},
        {"", {}, ""},
        {"\"\"", {}, ""},
    };

    for (const auto& c : cases)
    {
        juce::String problem;
        // problem receives the reason for a refusal; an accepted path and an empty argument leave
        // it empty.
        EXPECT_EQ (CommandLineFile::resolve (c.text, base, &problem), c.expected) << c.text;
        EXPECT_EQ (problem, c.problem) << c.text;
    }

    // The problem pointer may be left out.
    EXPECT_EQ (CommandLineFile::resolve ("backup.zip", base), archive);
}

TEST_F (CommandLineFileTest, AFileNobodyMayReadIsRefusedWithTheSystemsReason)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser reads every file";

    // Mode 0 removes every permission bit, so opening for reading fails.
    ASSERT_EQ (::chmod (archive.getFullPathName().toRawUTF8(), 0), 0);

    juce::String problem;
    EXPECT_EQ (CommandLineFile::resolve (archive.getFullPathName(), folder.getFile(), &problem), juce::File());
    // The reason ends with the system's error text in parentheses.
    EXPECT_EQ (problem, "it cannot be read (Permission denied)");
}

TEST_F (CommandLineFileTest, OnlyRealArchivesCountAsArchives)
{
    EXPECT_FALSE (CommandLineFile::isArchive (pointer));
    // Text content is not an archive, whatever the extension.
    EXPECT_FALSE (CommandLineFile::isArchive (archive));

    // A ".zip" that is no archive is a damaged backup, never a pointer; a pointer is not damaged.
    EXPECT_TRUE (CommandLineFile::isDamagedArchive (archive));
    EXPECT_FALSE (CommandLineFile::isDamagedArchive (pointer));

    // A backup archive may carry ".reel".
    const auto zipped = folder.getFile().getChildFile ("Backup.reel");
    juce::ZipFile::Builder builder;
    // The single entry is written at compression level 9.
    builder.addEntry (new juce::MemoryInputStream ("<REEL/>", 7, false), 9, "settings.xml", juce::Time::getCurrentTime());
    {
        // The stream is scoped so that it is flushed and closed before the file is read.
        juce::FileOutputStream out (zipped);
        ASSERT_TRUE (builder.writeToStream (out, nullptr));
    }
    EXPECT_TRUE (CommandLineFile::isArchive (zipped));

    // The same backup cut short keeps its first entries but not the directory at its end.
    juce::MemoryBlock whole;
    ASSERT_TRUE (zipped.loadFileAsData (whole));
    const auto cut = folder.getFile().getChildFile ("Cut.reel");
    // Dropping the last 30 bytes removes the end of the zip, where the directory lies, while the
    // first entry stays.
    ASSERT_TRUE (cut.replaceWithData (whole.getData(), whole.getSize() - 30));
    EXPECT_FALSE (CommandLineFile::isArchive (cut));
    EXPECT_TRUE (CommandLineFile::isDamagedArchive (cut));
}

TEST_F (CommandLineFileTest, PointerFindsTheLibraryReelByFileNameThenByItsFolder)
{
    const auto library = folder.getFile().getChildFile ("Library");
    // A library reel here is a folder holding settings.xml.
    const auto makeReel = [] (const juce::File& reelFolder)
    {
        reelFolder.createDirectory();
        reelFolder.getChildFile ("settings.xml").replaceWithText ("<PARAMETERS/>");
    };

    makeReel (library.getChildFile ("My Song"));
    // The pointer's file name, My Song, matches a reel folder.
    EXPECT_EQ (CommandLineFile::findPointerReel (pointer, library), "My Song");

    // Renamed by the user: the folder it lies in names the reel.
    const auto renamedFolder = library.getChildFile ("Renamed");
    makeReel (renamedFolder);
    const auto oldPointer = renamedFolder.getChildFile ("Old Name.reel");
    oldPointer.replaceWithText ("pointer");
    EXPECT_EQ (CommandLineFile::findPointerReel (oldPointer, library), "Renamed");

    // Copied alone to the desktop: nothing to open.
    const auto desktopPointer = folder.getFile().getChildFile ("Desktop").getChildFile ("Lost.reel");
    // create() also makes the missing Desktop folder, leaving an empty pointer with no reel beside
    // it.
    desktopPointer.create();
    EXPECT_EQ (CommandLineFile::findPointerReel (desktopPointer, library), "");
}

TEST (CommandLineFileDisposal, OnlyTempFolderAndInboxCopiesGo)
{
    // Copies count as disposable only under the system temp folder or inside a folder named
    // exactly Inbox.
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    const struct
    {
        juce::File file;
        bool disposable;
    } cases[] = {
        {temp.getChildFile ("mail-attachment/Song.zip"), true},
        {home.getChildFile ("Mail/Inbox/Song.zip"), true},
        {home.getChildFile ("Mail/Inbox/2024/Song.zip"), true},
        {home.getChildFile ("Music/Song.zip"), false},
        {home.getChildFile ("Music/tmp/Song.zip"), false},          // "tmp" inside a name is no temp folder
        {home.getChildFile ("Music/Attempts/Song.zip"), false},     // nor is "tmp" inside a word
        {home.getChildFile ("Music/inbox/Song.zip"), false},        // only a folder named exactly "Inbox"
        {home.getChildFile ("Music/Inbox Archive/Song.zip"), false},
        {home.getChildFile ("Music/Song Inbox.zip"), false},
    };

    for (const auto& c : cases)
        EXPECT_EQ (CommandLineFile::isDisposableCopy (c.file), c.disposable) << c.file.getFullPathName();
}
