/*
 * Tests how ReelLibrary backs up a reel folder into a zip archive, imports archives back under a
 * free name, renames reels and duplicates them, as well as ReelArchiveWriter's size limits and
 * ReelArchiveReader unpacking from memory. ArchiveTest gives each test a library whose root lies
 * in the temporary folder, plus an "outside" folder beside it where archives go. Archives come
 * either from zipReel over a reel written on disk or from ZipBytes, which can craft broken or
 * hostile entries. RenameTest adds a reader for the shelf layout file to check each reel's slot.
 * Each failure path is checked by comparing the tree, or the root's child names, before and after.
 */
#include "storage/ReelArchiveReader.h"
#include "storage/ReelArchiveWriter.h"
#include "storage/ReelLibrary.h"
#include "tests/storage/StorageTestSupport.h"
#include "tests/storage/ZipBytes.h"
#include "tests/support/FileSizeLimit.h"

namespace
{
class ArchiveTest : public LibraryTest
{
protected:
    // Members initialise in declaration order: root reads the library made on this line, so these
    // two must keep their order.
    std::unique_ptr<ReelLibrary> library = makeLibrary();
    juce::File root = library->libraryRoot;
    // A sibling of the library root, so archives written here never land inside a reel, and
    // imports can be checked for anything written outside the root.
    juce::File outside = temp / "outside";

    void SetUp() override { outside.createDirectory(); }

    // The same seed gives the same bytes, so trees written this way compare equal across copies.
    static void writeRandomBytes (const juce::File& file, size_t count, juce::int64 seed)
    {
        juce::Random random (seed);
        juce::MemoryBlock bytes (count);

        for (size_t i = 0; i < count; ++i)
            bytes[i] = (char)random.nextInt (256);

        file.replaceWithData (bytes.getData(), bytes.getSize());
    }

    // A reel with files in its own folder and in two slot folders, one of them hidden.
    juce::File writeFullReel (const juce::String& name)
    {
        const auto folder = writeReel (root, name);
        writeRandomBytes (folder.getChildFile ("track_1.wav"), 300000, 42);
        folder.getChildFile ("automation.xml").replaceWithText ("<AUTOMATION/>");
        // An empty file still gets an entry, unlike the empty folder below.
        folder.getChildFile ("defects.gz").create();
        folder.getChildFile (".hidden").replaceWithText ("kept too");
        folder.getChildFile ("Recovery").createDirectory();
        folder.getChildFile ("Recovery").getChildFile ("settings.xml").replaceWithText ("<PARAMETERS/>");
        // Different seeds and sizes make each track's bytes distinct, so a file swapped with
        // another would fail the tree comparison.
        writeRandomBytes (folder.getChildFile ("Recovery").getChildFile ("track_1.wav"), 1000, 5);
        folder.getChildFile ("State_1_Auto").createDirectory();
        writeRandomBytes (folder.getChildFile ("State_1_Auto").getChildFile ("track_1.wav"), 5000, 7);
        folder.getChildFile ("Bounces").createDirectory(); // empty: not kept
        return folder;
    }

    // Names come in the order the archive stores them, so comparing against a list also checks the
    // order zipReel writes in.
    static juce::StringArray entryNames (const juce::File& archive)
    {
        juce::ZipFile zip (archive);
        juce::StringArray names;

        for (int i = 0; i < zip.getNumEntries(); ++i)
            names.add (zip.getEntry (i)->filename);

        return names;
    }

    // Everything under the temporary folder, so a test can show that nothing escaped.
    juce::StringArray everythingNamed (const juce::String& fileName) const
    {
        juce::StringArray found;

        // Recursive from the temporary folder, so it covers both the library root and the outside
        // folder.
        for (const auto& f : temp.getFile().findChildFiles (juce::File::findFilesAndDirectories, true, fileName))
            found.add (f.getFullPathName());

        return found;
    }

    // Import accepts this as a reel: the "no settings file" case shows settings.xml is required,
    // while a four-byte track is accepted here.
    static ZipBytes minimalReel()
    {
        ZipBytes zip;
        zip.add ("settings.xml", "<PARAMETERS numTracks=\"8\"/>");
        zip.add ("track_1.wav", "RIFF");
        return zip;
    }
};

TEST_F (ArchiveTest, BackupHoldsEveryFileUnderRelativeNames)
{
    writeFullReel ("Song");
    const auto archive = outside.getChildFile ("Song.reel");
    std::atomic<double> progress{0.0};

    ASSERT_TRUE (library->zipReel ("Song", archive, &progress).wasOk());

    EXPECT_EQ (progress.load(), 1.0);
    // The list is in byte order of relative paths ('.' before capitals before lowercase), with the
    // pointer file included and the empty Bounces folder absent.
    EXPECT_EQ (entryNames (archive), juce::StringArray ({".hidden", "Recovery/settings.xml", "Recovery/track_1.wav",
                                                         "Song.reel", "State_1_Auto/track_1.wav", "automation.xml",
                                                         "defects.gz", "settings.xml", "track_1.wav"}));

    juce::ZipFile zip (archive);
    const auto* settings = zip.getEntry ("settings.xml");
    ASSERT_NE (settings, nullptr);
    const auto stored = root.getChildFile ("Song").getChildFile ("settings.xml").getLastModificationTime();
    EXPECT_LE (std::abs ((settings->fileTime - stored).inSeconds()), 2.0) << "DOS times have 2-second steps";
    // Only the archive remains, so whatever file the writer used while writing has been removed or
    // renamed.
    EXPECT_EQ (outside.findChildFiles (juce::File::findFiles, false, "*").size(), 1) << "no temporary file left";
}

TEST_F (ArchiveTest, BackupUnpacksToAnIdenticalReel)
{
    const auto original = writeFullReel ("Song");
    const auto archive = outside.getChildFile ("Song.reel");
    ASSERT_TRUE (library->zipReel ("Song", archive).wasOk());

    const auto otherLibrary = temp / "other library";
    otherLibrary.createDirectory();
    // Switching the root to an empty folder leaves no "Song" to clash with, so the import keeps
    // the archive's name.
    ASSERT_TRUE (library->setLibraryFolder (otherLibrary));

    juce::String reason;
    ASSERT_EQ (library->importReelArchive (archive, &reason), "Song") << reason;

    const auto copy = otherLibrary.getChildFile ("Song");
    EXPECT_EQ (readTree (copy), readTree (original));
    EXPECT_FALSE (copy.getChildFile ("Bounces").exists()) << "empty folders get no entries";

    const auto originalTime = original.getChildFile ("track_1.wav").getLastModificationTime();
    const auto copyTime = copy.getChildFile ("track_1.wav").getLastModificationTime();
    EXPECT_LE (std::abs ((copyTime - originalTime).inSeconds()), 2.0) << "files keep their stored times";
}

TEST_F (ArchiveTest, BackupReplacesAnOlderArchiveCompletely)
{
    writeFullReel ("Song");
    const auto archive = outside.getChildFile ("Song.reel");
    // Random bytes are no zip, so the nine entries checked below can only come from the new
    // backup.
    writeRandomBytes (archive, 500000, 3);

    ASSERT_TRUE (library->zipReel ("Song", archive).wasOk());
    EXPECT_EQ (entryNames (archive).size(), 9);
    // The original "Song" still exists in this library, so the import takes the first free suffix.
    EXPECT_EQ (library->importReelArchive (archive), "Song (2)");
}

TEST_F (ArchiveTest, EmptyReelGivesAnArchiveWithoutEntriesThatIsNoReel)
{
    root.getChildFile ("Empty").createDirectory();
    const auto archive = outside.getChildFile ("Empty.reel");
    std::atomic<double> progress{0.0};

    ASSERT_TRUE (library->zipReel ("Empty", archive, &progress).wasOk());
    EXPECT_EQ (progress.load(), 1.0);
    // 22 bytes is a lone ZIP end-of-central-directory record with no comment: an archive with no
    // entries.
    EXPECT_EQ (archive.getSize(), 22);
    EXPECT_EQ (entryNames (archive).size(), 0);

    const auto before = childNames (root);
    // An archive without settings.xml is not a reel, so the import returns an empty name and adds
    // nothing to the root.
    EXPECT_EQ (library->importReelArchive (archive), "");
    EXPECT_EQ (childNames (root), before);
}

TEST_F (ArchiveTest, BackupOfAMissingOrUnsafeNameWritesNothing)
{
    writeReel (root, "Song");

    // A missing reel, an empty name, parent references, a path that leaves the root, and "~",
    // which JUCE's path handling reads as the home folder.
    for (auto name : {"Nothing Here", "", "..", "../Reels", "Song/..", "~"})
    {
        SCOPED_TRACE (name);
        const auto archive = outside.getChildFile ("out.reel");
        std::atomic<double> progress{0.25};

        const auto result = library->zipReel (name, archive, &progress);
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().isNotEmpty());
        EXPECT_FALSE (archive.exists());
        // Progress stays at its starting value, so each refusal comes before any progress is
        // written.
        EXPECT_EQ (progress.load(), 0.25);
    }

    // Writing the archive inside the folder being archived is refused.
    EXPECT_TRUE (library->zipReel ("Song", root.getChildFile ("Song").getChildFile ("self.reel")).failed())
        << "not into the reel's own folder";
    EXPECT_TRUE (library->zipReel ("Song", (temp / "no such folder").getChildFile ("out.reel")).failed());
}

TEST_F (ArchiveTest, CancelledBackupLeavesNoPartialArchiveAndKeepsTheOldOne)
{
    writeFullReel ("Song");

    // The cancel function answers true from call allowedPolls + 1 on; with 0 the very first poll
    // cancels.
    for (int allowedPolls : {0, 1, 3, 6})
    {
        SCOPED_TRACE (allowedPolls);
        int polls = 0;
        const auto cancel = [&] { return polls++ >= allowedPolls; };

        const auto fresh = outside.getChildFile ("fresh.reel");
        EXPECT_TRUE (library->zipReel ("Song", fresh, nullptr, cancel).failed());
        EXPECT_FALSE (fresh.exists());

        const auto older = outside.getChildFile ("older.reel");
        older.replaceWithText ("the previous backup");
        // Reset so the second backup is cancelled at the same point as the first.
        polls = 0;
        EXPECT_TRUE (library->zipReel ("Song", older, nullptr, cancel).failed());
        // A cancelled backup leaves an existing archive of the same name exactly as it was.
        EXPECT_EQ (older.loadFileAsString(), "the previous backup");

        EXPECT_EQ (childNames (outside), juce::StringArray ({"older.reel"})) << "no temporary file left";
        older.deleteFile();
    }
}

TEST_F (ArchiveTest, AFullDiskFailsTheBackupItsImportAndADuplicateAndLeavesNothingHalfWritten)
{
    // Every file is smaller than the streams' buffers, which write their last bytes only as
    // they close: one track of 5000 bytes, the rest smaller.
    const auto reel = writeReel (root, "Song");
    writeRandomBytes (reel.getChildFile ("track_1.wav"), 5000, 42);
    const auto archive = outside.getChildFile ("Song.reel");
    ASSERT_TRUE (library->zipReel ("Song", archive).wasOk());
    const auto archiveBytes = archive.getSize();
    const auto tree = readTree (root);
    // Just under the 5000-byte track, so copying that track fails while every smaller file fits.
    constexpr juce::int64 lessThanTheTrack = 4990;

    // The backup: the disk takes all but the archive's last bytes.
    const auto again = outside.getChildFile ("Again.reel");
    juce::Result backup = juce::Result::ok();
    {
        // Each limit holds only inside its braces, so the setup and the checks write freely. Ten
        // bytes short means only the closing write fails, which the backup must still report.
        const FileSizeLimit disk (archiveBytes - 10);
        ASSERT_TRUE (disk.isSet());
        backup = library->zipReel ("Song", again);
    }
    EXPECT_TRUE (backup.failed());
    EXPECT_FALSE (again.exists());

    // Its import: the track does not fit.
    const auto otherLibrary = temp / "other library";
    ASSERT_TRUE (otherLibrary.createDirectory());
    ASSERT_TRUE (library->setLibraryFolder (otherLibrary));
    juce::String imported, reason;
    {
        const FileSizeLimit disk (lessThanTheTrack);
        imported = library->importReelArchive (archive, &reason);
    }
    EXPECT_TRUE (imported.isEmpty()) << imported;
    // The failed import leaves the new library root empty, with no partly unpacked reel.
    EXPECT_EQ (otherLibrary.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    // A duplicate.
    ASSERT_TRUE (library->setLibraryFolder (root));
    juce::Result duplicate = juce::Result::ok();
    {
        const FileSizeLimit disk (lessThanTheTrack);
        // The duplicate fails on the same track; the readTree comparison below shows nothing of
        // the partial copy remains.
        duplicate = library->duplicateReel (root.getChildFile ("Song"), "Song Copy");
    }
    EXPECT_TRUE (duplicate.failed());
    EXPECT_EQ (readTree (root), tree);
}

TEST_F (ArchiveTest, ArchivesTheFormatCannotHoldAreRefusedUpFront)
{
    // Items with no source file, only a name and a size: checkLimits judges the list alone, before
    // anything is read.
    const auto items = [] (int count, juce::int64 size)
    {
        juce::Array<ReelArchiveWriter::Item> list;

        for (int i = 0; i < count; ++i)
            list.add ({{}, "track_" + juce::String (i + 1) + ".wav", size});

        return list;
    };

    // 2^32 bytes, the most a ZIP32 size or offset field can count.
    const auto fourGiB = (juce::int64)1 << 32;

    // maxEntries itself passes and one more fails, so the entry bound is inclusive.
    EXPECT_TRUE (ReelArchiveWriter::checkLimits (items (ReelArchiveWriter::maxEntries, 10)).wasOk());
    EXPECT_TRUE (ReelArchiveWriter::checkLimits (items (ReelArchiveWriter::maxEntries + 1, 10)).failed());
    EXPECT_TRUE (ReelArchiveWriter::checkLimits (items (1, fourGiB)).failed()) << "one file of 4 GiB";
    // Two files of 2 GiB each fail too, so the limit applies to the archive's total, not only to
    // each file.
    EXPECT_TRUE (ReelArchiveWriter::checkLimits (items (2, fourGiB / 2)).failed()) << "two files adding up to 4 GiB";
    // 24 × 345600104 is about 8.29e9 bytes, above 2^32, while the 8 tracks below total about
    // 2.76e9 and pass.
    EXPECT_TRUE (ReelArchiveWriter::checkLimits (items (24, 345600104)).failed())
        << "24 tracks of 60 minutes at 48 kHz";
    EXPECT_TRUE (ReelArchiveWriter::checkLimits (items (8, 345600104)).wasOk()) << "8 tracks of 60 minutes at 48 kHz";
    // A single file 8 MiB under 2^32 passes, so the limit lies between that size and 2^32.
    EXPECT_TRUE (ReelArchiveWriter::checkLimits (items (1, fourGiB - 1024 * 1024 * 8)).wasOk());

    const auto refusal = ReelArchiveWriter::checkLimits (items (24, 345600104));
    EXPECT_TRUE (refusal.getErrorMessage().contains ("4 GB")) << refusal.getErrorMessage();
}

TEST_F (ArchiveTest, ImportNamesTheReelAfterTheArchive)
{
    writeReel (root, "Song");
    writeReel (root, "Song (2)");

    struct Case
    {
        const char* archiveName;
        const char* reelName;
    };

    // The cases run in order and each adds a reel: after "Song (3)" exists, "song.zip" clashes
    // without regard to case with Song, Song (2) and Song (3) and gets "(4)". Only the last
    // extension is dropped, "Untitled" and "Take (Recovered)" get a suffix even when free,
    // trailing dots and a leading tilde are removed, and a name without an extension stays as it
    // is.
    const Case cases[] = {
        {"Song.reel", "Song (3)"},
        {"mix.final.zip", "mix.final"},
        {"song.zip", "song (4)"},
        {"Untitled.zip", "Untitled (2)"},
        {"Take (Recovered).reel", "Take (Recovered) (2)"},
        {"Backup", "Backup"},
        {"Trailing..zip", "Trailing"},
        {"~home.zip", "home"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.archiveName);
        // Joined by hand: getChildFile would read "~home.zip" as a home folder.
        const juce::File archive (outside.getFullPathName() + "/" + c.archiveName);
        // Each case writes its own archive file, so no case's bytes carry into the next.
        minimalReel().writeTo (archive);

        EXPECT_EQ (library->importReelArchive (archive), c.reelName);
        EXPECT_TRUE (root.getChildFile (c.reelName).getChildFile ("settings.xml").existsAsFile());
    }
}

TEST_F (ArchiveTest, ImportRenamesTheArchivedPointerFile)
{
    writeFullReel ("Song");
    const auto archive = outside.getChildFile ("Song.reel");
    ASSERT_TRUE (library->zipReel ("Song", archive).wasOk());

    ASSERT_EQ (library->importReelArchive (archive), "Song (2)");
    const auto copy = root.getChildFile ("Song (2)");
    // The pointer file inside the reel is renamed to match the new folder name.
    EXPECT_TRUE (copy.getChildFile ("Song (2).reel").existsAsFile());
    EXPECT_FALSE (copy.getChildFile ("Song.reel").exists());
}

TEST_F (ArchiveTest, ImportAcceptsWindowsNamesAndAnEnclosingFolder)
{
    ZipBytes windows;
    windows.add ("settings.xml", "<PARAMETERS/>");
    // Backslashes in entry names become folder separators.
    windows.add ("Recovery\\settings.xml", "<PARAMETERS/>");
    windows.add ("State_2\\track_1.wav", "RIFF");
    windows.writeTo (outside.getChildFile ("Windows.reel"));

    ASSERT_EQ (library->importReelArchive (outside.getChildFile ("Windows.reel")), "Windows");
    EXPECT_TRUE (root.getChildFile ("Windows/Recovery/settings.xml").existsAsFile());
    EXPECT_TRUE (root.getChildFile ("Windows/State_2/track_1.wav").existsAsFile());

    // A single folder enclosing every entry, with its own directory entry, is stripped: the reel
    // is named after the archive, not after that folder.
    ZipBytes zippedByHand;
    zippedByHand.add ("Old Name/", "");
    zippedByHand.add ("Old Name/settings.xml", "<PARAMETERS/>");
    zippedByHand.add ("Old Name/Recovery/track_1.wav", "RIFF");
    zippedByHand.writeTo (outside.getChildFile ("Folder.zip"));

    ASSERT_EQ (library->importReelArchive (outside.getChildFile ("Folder.zip")), "Folder");
    EXPECT_TRUE (root.getChildFile ("Folder/settings.xml").existsAsFile());
    EXPECT_TRUE (root.getChildFile ("Folder/Recovery/track_1.wav").existsAsFile());
    EXPECT_FALSE (root.getChildFile ("Folder/Old Name").exists());

    ZipBytes tilde = minimalReel();
    // An entry under "~" becomes a literal folder named "~" inside the reel, not the home folder.
    tilde.add ("~/dravin8-import-probe.txt", "stays inside");
    tilde.writeTo (outside.getChildFile ("Tilde.zip"));

    ASSERT_EQ (library->importReelArchive (outside.getChildFile ("Tilde.zip")), "Tilde");
    // Joined by hand so "~" is not read as the home folder, while the next line reads it that way
    // to check that the home folder got nothing.
    EXPECT_TRUE (juce::File (root.getFullPathName() + "/Tilde/~/dravin8-import-probe.txt").existsAsFile());
    EXPECT_FALSE (juce::File ("~/dravin8-import-probe.txt").exists());
}

TEST_F (ArchiveTest, HostileOrBrokenArchivesAreRefusedAndLeaveNothingBehind)
{
    writeReel (root, "Song");

    struct Case
    {
        const char* what;
        std::function<void (ZipBytes&)> addEntries;
    };

    const Case cases[] = {
        {"parent folder", [] (ZipBytes& z) { z.add ("../evil.txt", "x"); }},
        {"parent folder, Windows style", [] (ZipBytes& z) { z.add ("..\\evil.txt", "x"); }},
        {"parent folder further in", [] (ZipBytes& z) { z.add ("Recovery/../../evil.txt", "x"); }},
        {"absolute path", [this] (ZipBytes& z) { z.add (outside.getChildFile ("evil.txt").getFullPathName(), "x"); }},
        {"drive path", [] (ZipBytes& z) { z.add ("C:\\evil.txt", "x"); }},
        {"control character", [] (ZipBytes& z) { z.add ("evil\ntxt", "x"); }},
        {"symbolic link", [this] (ZipBytes& z) { z.addSymbolicLink ("evil.txt", outside.getFullPathName()); }},
        {"symbolic link to a folder", [] (ZipBytes& z) { z.addSymbolicLink ("Recovery", "/"); }},
        {"more data than declared", [] (ZipBytes& z) { z.addWithDeclaredSize ("track_2.wav", "0123456789", 4); }},
        {"less data than declared", [] (ZipBytes& z) { z.addWithDeclaredSize ("track_2.wav", "0123", 10); }},
        {"declared sizes past the cap",
         [] (ZipBytes& z)
         {
             // Sixty entries each declaring 0xffffffff bytes, about 257 GB in all, while each
             // holds one byte: the refusal must rest on the declared sizes.
             for (int i = 0; i < 60; ++i)
                 z.addWithDeclaredSize ("bomb_" + juce::String (i), "x", 0xffffffffLL);
         }},
        {"no settings file", [] (ZipBytes& z) { z.add ("settings.xml/", ""); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ZipBytes zip;

        // This case starts without minimalReel, so the only "settings.xml" is a folder entry, and
        // the archive holds no settings file.
        if (juce::String (c.what) != "no settings file")
            zip = minimalReel();
        else
            zip.add ("track_1.wav", "RIFF");

        c.addEntries (zip);
        const auto archive = outside.getChildFile ("Hostile.zip");
        zip.writeTo (archive);

        const auto before = childNames (root);
        juce::String reason;

        // Each refusal returns an empty name with a reason, and the root's listing stays as it
        // was.
        EXPECT_EQ (library->importReelArchive (archive, &reason), "");
        EXPECT_TRUE (reason.isNotEmpty());
        EXPECT_EQ (childNames (root), before);
        // The search spans the whole temporary folder, so a file written through a link, an
        // absolute path or "..", anywhere in it, would be found.
        EXPECT_TRUE (everythingNamed ("evil.txt").isEmpty()) << everythingNamed ("evil.txt").joinIntoString (", ");
    }
}

TEST_F (ArchiveTest, ImportOfWhatIsNoArchiveCreatesNothing)
{
    const auto pointer = writeReel (root, "Song").getChildFile ("Song.reel");
    const auto before = childNames (root);

    // The reel's pointer file, a folder, a missing file and a default File with an empty path.
    for (const auto& source : {pointer, outside, outside.getChildFile ("missing.zip"), juce::File()})
    {
        SCOPED_TRACE (source.getFullPathName());
        juce::String reason;
        EXPECT_EQ (library->importReelArchive (source, &reason), "");
        EXPECT_TRUE (reason.isNotEmpty());
        EXPECT_EQ (childNames (root), before);
    }
}

TEST_F (ArchiveTest, CancelledImportLeavesNothingBehind)
{
    writeFullReel ("Song");
    const auto archive = outside.getChildFile ("Song.reel");
    ASSERT_TRUE (library->zipReel ("Song", archive).wasOk());

    const auto before = childNames (root);
    int polls = 0;
    // Cancels on the fourth poll, partway through unpacking; the partly built reel must be
    // removed.
    EXPECT_EQ (library->importReelArchive (archive, nullptr, nullptr, [&] { return ++polls > 3; }), "");
    EXPECT_EQ (childNames (root), before);
}

class RenameTest : public ArchiveTest
{
protected:
    // The name is taken from StorageIds; the root listing checked below shows it as
    // shelf_layout.xml.
    juce::File layoutFile = root.getChildFile (StorageIds::shelfLayoutFile);

    // Maps each reel name in the layout to its slot; a missing or unreadable file gives an empty
    // map.
    std::map<juce::String, int> layoutSlots() const
    {
        std::map<juce::String, int> slots;

        if (auto xml = juce::parseXML (layoutFile))
            for (auto* e : xml->getChildIterator())
                slots[e->getStringAttribute ("name")] = e->getIntAttribute ("slot");

        return slots;
    }
};

TEST_F (RenameTest, RenameMovesFolderPointerAndSlot)
{
    // The three ages give loadShelf an order with Song in the middle, at slot 1, which the rename
    // must keep.
    setAge (writeReel (root, "First"), 10);
    setAge (writeFullReel ("Song"), 20);
    setAge (writeReel (root, "Last"), 30);
    library->loadShelf();
    ASSERT_EQ (layoutSlots()["Song"], 1);

    ASSERT_TRUE (library->renameReel ("Song", "Song 2").wasOk());

    const auto renamed = root.getChildFile ("Song 2");
    EXPECT_FALSE (root.getChildFile ("Song").exists());
    EXPECT_TRUE (renamed.getChildFile ("Song 2.reel").existsAsFile());
    EXPECT_FALSE (renamed.getChildFile ("Song.reel").exists());
    EXPECT_TRUE (renamed.getChildFile ("Recovery/track_1.wav").existsAsFile()) << "the rest is untouched";
    EXPECT_EQ (layoutSlots(), (std::map<juce::String, int>{{"First", 0}, {"Song 2", 1}, {"Last", 2}}));
}

TEST_F (RenameTest, ReelWithoutASlotGetsTheLowestFreeOne)
{
    setAge (writeReel (root, "A"), 10);
    setAge (writeReel (root, "B"), 20);
    // A hand-written layout listing only B at slot 0, so A has no slot before the rename.
    layoutFile.replaceWithText ("<LAYOUT><REEL name=\"B\" slot=\"0\"/></LAYOUT>");

    // The renamed reel takes slot 1, the lowest one B does not hold.
    ASSERT_TRUE (library->renameReel ("A", "Alpha").wasOk());
    EXPECT_EQ (layoutSlots(), (std::map<juce::String, int>{{"Alpha", 1}, {"B", 0}}));
}

TEST_F (RenameTest, ChangingOnlyTheLetterCaseIsAllowed)
{
    writeReel (root, "song");
    library->loadShelf();

    ASSERT_TRUE (library->renameReel ("song", "Song").wasOk());
    // The folder is listed with its new capital after a rename that changes only the letter case.
    EXPECT_EQ (childNames (root), juce::StringArray ({"Song", "shelf_layout.xml"}));
    EXPECT_TRUE (root.getChildFile ("Song").getChildFile ("Song.reel").existsAsFile());
    EXPECT_EQ (layoutSlots(), (std::map<juce::String, int>{{"Song", 0}}));
}

TEST_F (RenameTest, RefusedNamesChangeNothing)
{
    writeReel (root, "Song");
    writeReel (root, "Other");
    root.getChildFile ("notes.txt").replaceWithText ("a file");
    library->loadShelf();

    // An empty name, existing reels in any case, an existing file, separators, names the library
    // keeps for itself, a trailing dot and a leading tilde.
    const juce::String refused[] = {
        "", "Other", "OTHER", "notes.txt", "../Song", "a/b", "a\\b", "Untitled", "Take (Recovered)", "Song.", "~Song"};

    for (const auto& name : refused)
    {
        SCOPED_TRACE (name);
        const auto tree = readTree (root);
        const auto result = library->renameReel ("Song", name);

        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().isNotEmpty());
        EXPECT_EQ (readTree (root), tree);
    }

    const auto tree = readTree (root);
    // Renaming to the same name succeeds and touches nothing.
    EXPECT_TRUE (library->renameReel ("Song", "Song").wasOk()) << "unchanged: nothing to do";
    EXPECT_TRUE (library->renameReel ("Missing", "Found").failed());
    EXPECT_TRUE (library->renameReel ("..", "Escaped").failed());
    EXPECT_EQ (readTree (root), tree);
    EXPECT_TRUE (everythingNamed ("Escaped").isEmpty());
}

TEST_F (RenameTest, DuplicateCopiesEveryFileAndNamesThePointerAfterTheCopy)
{
    const auto source = writeFullReel ("Song");
    // 3 << 20 is 3 MiB, enough for the copy to go in several pieces and poll between them.
    writeRandomBytes (source.getChildFile ("track_2.wav"), 3u << 20, 9); // several pieces
    outside.getChildFile ("private.txt").replaceWithText ("not part of the tape");
    // link.txt in the source points to a file in the outside folder; the copy must not include it.
    ASSERT_TRUE (outside.getChildFile ("private.txt").createSymbolicLink (source.getChildFile ("link.txt"), true));
    std::atomic<double> progress{0.0};

    ASSERT_TRUE (library->duplicateReel (source, "Song Copy", &progress).wasOk());

    auto expected = readTree (source);
    // readTree lists the link in the source, so it is removed from the expected copy, and the
    // pointer file is expected under the copy's name.
    expected.erase ("link.txt"); // links are not copied
    expected["Song Copy.reel"] = expected["Song.reel"];
    expected.erase ("Song.reel");
    EXPECT_EQ (readTree (root.getChildFile ("Song Copy")), expected);
    EXPECT_FALSE (root.getChildFile ("Song Copy/link.txt").exists());
    EXPECT_EQ (progress.load(), 1.0);
}

TEST_F (RenameTest, ARefusedOrCancelledDuplicateLeavesNothing)
{
    const auto source = writeFullReel ("Song");
    writeRandomBytes (source.getChildFile ("track_2.wav"), 3u << 20, 9);
    writeReel (root, "Other");
    const auto tree = readTree (root);

    // Duplicate names are refused by the same rules as rename.
    for (const juce::String name : {"", "Other", "OTHER", "../Escaped", "a/b", "Untitled"})
    {
        SCOPED_TRACE (name);
        const auto result = library->duplicateReel (source, name);
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().isNotEmpty());
    }

    EXPECT_TRUE (library->duplicateReel (root.getChildFile ("Missing"), "Found").failed());

    // Cancel after the first pieces: the part copied so far goes again.
    int asked = 0;
    // Cancels on the fourth poll, after pieces of the large track are already written; the result
    // carries the library's own cancel message.
    const auto cancelled = library->duplicateReel (source, "Song Copy", nullptr, [&] { return ++asked > 3; });
    EXPECT_EQ (cancelled.getErrorMessage(), ReelLibrary::duplicateCancelledMessage);
    EXPECT_EQ (readTree (root), tree);
    EXPECT_FALSE (root.getChildFile ("Song Copy").exists());
    EXPECT_TRUE (everythingNamed ("Escaped").isEmpty());
}
} // namespace

namespace
{
TEST (ReelArchiveReader, ArchivesInMemoryUnpackLikeFiles)
{
    ZipBytes zip;
    zip.add ("settings.xml", "<PARAMETERS/>");
    zip.add ("Recovery/settings.xml", "<PARAMETERS/>");
    const auto bytes = zip.build();

    // With keepInternalCopy false the stream reads bytes in place, so bytes must outlive the
    // reader.
    ReelArchiveReader reader (std::make_unique<juce::MemoryInputStream> (bytes, false));
    // check runs before unpackTo, with the library's own cap on unpacked bytes.
    ASSERT_TRUE (reader.check (ReelLibrary::maxUnpackedArchiveBytes).wasOk());

    const TempDir target;
    ASSERT_TRUE (reader.unpackTo (target.getFile()).wasOk());
    EXPECT_TRUE ((target / "Recovery").getChildFile ("settings.xml").existsAsFile());
    // The file gets the time stored in its zip entry, not the time it was unpacked.
    EXPECT_EQ ((target / "settings.xml").getLastModificationTime(), juce::Time (2024, 2, 14, 10, 30))
        << "the entry's stored time";
}
} // namespace
