/*
 * Checks how ReelLibrary chooses its root and how its shelf layout behaves, each case built in a
 * fresh temporary folder through LibraryTest's makeLibrary, with the files left on disk checked
 * afterwards. The RootTest cases cover several things: the root read from the path file in the
 * user folder, the search for a default root, setLibraryFolder and useDefaultLibrary, the refusal
 * of every write while a chosen library is missing, scratch-folder deletion, and reading the root
 * from another thread. ShelfTest adds helpers that make aged reel folders, write or read the
 * layout XML and reduce a shelf to a map from name to slot.
 */
#include "storage/ReelLibrary.h"
#include "storage/FirstRun.h"
#include "storage/StorageIds.h"
#include "tests/storage/StorageTestSupport.h"

#include <atomic>
#include <thread>

namespace
{
using RootTest = LibraryTest;

// With no path file, construction settles on defaultRoot and creates both it and the user data
// folder.
TEST_F (RootTest, WithoutPathFileTheDefaultRootIsCreated)
{
    const auto library = makeLibrary();

    EXPECT_EQ (library->libraryRoot, defaultRoot());
    EXPECT_EQ (library->getLibraryRoot(), defaultRoot());
    EXPECT_TRUE (defaultRoot().isDirectory());
    EXPECT_EQ (library->userDataFolder, temp / "user");
    EXPECT_TRUE ((temp / "user").isDirectory());
    // Starting on the default root writes no path file; only an explicit choice does, as
    // SetLibraryFolderTakesOnlyExistingFoldersAndRemembersThem shows.
    EXPECT_FALSE ((temp / "user").getChildFile (StorageIds::libraryPathFile).exists());
}

// A chosen library that is missing (its drive not connected) stays the library, missing: reels
// made meanwhile in the default one would be out of sight once the drive is back.
TEST_F (RootTest, PathFileChoosesTheRootAndAMissingOneStaysChosenUnmade)
{
    const auto chosen = temp / "My Reels";
    chosen.createDirectory();
    const auto pathFile = (temp / "user").getChildFile (StorageIds::libraryPathFile);

    // One row: the text put in the path file, and the root that construction must settle on.
    struct Case
    {
        const char* what;
        juce::String content;
        juce::File root;
    };

    // Leading and trailing spaces and a CRLF are trimmed. A missing folder is still taken as the
    // root, and so is a path naming a plain file, which then counts as missing. A relative path
    // and an empty file fall back to the default root.
    const Case cases[] = {
        {"path without line end", chosen.getFullPathName(), chosen},
        {"path with line end and spaces", "  " + chosen.getFullPathName() + "\r\n  ", chosen},
        {"missing folder", (temp / "Drive/Reels").getFullPathName(), temp / "Drive/Reels"},
        {"a file, not a folder", pathFile.getFullPathName(), pathFile},
        {"relative path", "My Reels", defaultRoot()},
        {"empty", "", defaultRoot()},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Removing the default root's parent each round lets the default-root check see only what
        // this construction made.
        defaultRoot().getParentDirectory().deleteRecursively();
        (temp / "user").createDirectory();
        pathFile.replaceWithText (c.content);

        const auto library = makeLibrary();

        EXPECT_EQ (library->libraryRoot, c.root);
        // The plain-file case expects true here, since pathFile exists but is not a directory.
        EXPECT_EQ (library->isLibraryMissing(), ! c.root.isDirectory());
        // The default library appears on disk only in the rows whose expected root is the default
        // one.
        EXPECT_EQ (defaultRoot().isDirectory(), c.root == defaultRoot()) << "no default library made meanwhile";
        EXPECT_FALSE ((temp / "Drive").exists());
        EXPECT_EQ (library->getDefaultRoot(), defaultRoot());
        // Reading the path file never trims or rewrites it, even when the choice it names is
        // missing.
        EXPECT_EQ (pathFile.loadFileAsString(), c.content) << "the file is left as it was";
    }
}

// Nothing that writes into the library makes a missing one anew (on an unplugged drive's mount
// point); the user's word makes the default one the library, and a drive plugged in is found.
TEST_F (RootTest, AMissingLibraryIsNotMadeAnewUntilTheUserSaysSo)
{
    (temp / "user").createDirectory();
    // The path file names a folder under a "Drive" that does not exist, so the library starts
    // missing.
    const auto drive = temp / "Drive/Reels";
    const auto pathFile = (temp / "user").getChildFile (StorageIds::libraryPathFile);
    ASSERT_TRUE (pathFile.replaceWithText (drive.getFullPathName()));
    const auto elsewhere = temp / "Elsewhere";
    ASSERT_TRUE (elsewhere.createDirectory());
    // The reel in Elsewhere is the source for both the duplicate and the archive below.
    writeReel (elsewhere, "Song");

    const auto library = makeLibrary();
    ASSERT_TRUE (library->isLibraryMissing());
    EXPECT_TRUE (library->describeMissingLibrary().contains (drive.getFullPathName()));

    // A refusal counts only if it failed with exactly the text of describeMissingLibrary.
    const auto refusedForMissing = [&] (const juce::Result& r)
    { return r.failed() && r.getErrorMessage() == library->describeMissingLibrary(); };
    juce::String importRefusal;

    const auto archive = temp / "Song.zip";
    {
        // A one-entry archive holding the reel's settings.xml, compressed at level 9.
        juce::ZipFile::Builder zip;
        zip.addFile (elsewhere.getChildFile ("Song/settings.xml"), 9, "settings.xml");
        juce::FileOutputStream out (archive);
        ASSERT_TRUE (zip.writeToStream (out, nullptr));
    }

    // Every path that writes into the library is tried: create, duplicate, import and first-run
    // content. Import reports its refusal through the out-parameter and returns an empty result.
    EXPECT_TRUE (refusedForMissing (library->createReel ("New", 60.0, 48000.0, 8)));
    EXPECT_TRUE (refusedForMissing (library->duplicateReel (elsewhere.getChildFile ("Song"), "Copy")));
    EXPECT_TRUE (library->importReelArchive (archive, &importRefusal).isEmpty());
    EXPECT_EQ (importRefusal, library->describeMissingLibrary());
    FirstRun::installFirstRunContent (*library);
    EXPECT_TRUE (library->loadShelf().isEmpty());

    // Not even the parent folder of the missing library is made.
    EXPECT_FALSE ((temp / "Drive").exists()) << "nothing made where the drive should be";
    EXPECT_FALSE (defaultRoot().exists()) << "nothing made in the default library";

    // The drive back: the library is there again.
    ASSERT_TRUE (drive.createDirectory());
    // isLibraryMissing looks at the disk on each call: the same object reports the library present
    // once the folder exists.
    EXPECT_FALSE (library->isLibraryMissing());
    ASSERT_TRUE (drive.deleteRecursively());

    // The user's word: the default library, made now; the missing choice is forgotten.
    ASSERT_TRUE (library->useDefaultLibrary().wasOk());
    EXPECT_EQ (library->getLibraryRoot(), defaultRoot());
    EXPECT_TRUE (defaultRoot().isDirectory());
    EXPECT_FALSE (library->isLibraryMissing());
    EXPECT_FALSE (pathFile.exists());
    // With the path file gone, a fresh library starts on the default root as well.
    EXPECT_EQ (makeLibrary()->libraryRoot, defaultRoot()) << "the next start uses it too";
}

// findDefaultRoot takes the music folder's Reels path unless that holds no reel of the user's and
// an earlier one, under documents then home, does.
TEST_F (RootTest, AnEarlierBuildsLibraryOutsideTheMusicFolderIsFoundWhenTheMusicFolderHasNone)
{
    const auto music = temp / "Music", documents = temp / "Documents", home = temp / "home";
    const auto reelsIn = [] (const juce::File& parent) { return parent.getChildFile ("Velmora/Dravin 8/Reels"); };
    // demo names the demo reel's folder, and installedDemo its marker file. A demo reel still
    // holding the marker counts as first-start content, while one without it counts as the user's
    // own reel.
    const juce::String demo = juce::String ("/") + FirstRun::demoReelName;
    const juce::String installedDemo = demo + "/" + FirstRun::installedMarkerFile;

    struct Case
    {
        const char* what;
        juce::Array<juce::File> existing; // folders, and the demo reel's marker files
        juce::File expected;
    };

    // In the fifth row the documents folder's library exists but is empty, so the search passes
    // over it to home, which holds "Song". In the last row no earlier library has a reel of the
    // user's, so the music folder's is kept.
    const Case cases[] = {
        {"none yet: the music folder's", {}, reelsIn (music)},
        {"the music folder's first", {reelsIn (music), reelsIn (documents)}, reelsIn (music)},
        {"the documents folder's", {reelsIn (documents), reelsIn (home)}, reelsIn (documents)},
        {"the home folder's", {reelsIn (home)}, reelsIn (home)},
        {"the music folder's holds only the first start's demo reel: the earlier one with reels",
         {juce::File (reelsIn (music).getFullPathName() + installedDemo), reelsIn (documents),
          reelsIn (home).getChildFile ("Song")},
         reelsIn (home)},
        {"the music folder's holds a reel of the user's",
         {reelsIn (music).getChildFile ("Take"), reelsIn (home).getChildFile ("Song")},
         reelsIn (music)},
        {"a demo reel the user saved over is a reel of the user's",
         {juce::File (reelsIn (music).getFullPathName() + demo), reelsIn (home).getChildFile ("Song")},
         reelsIn (music)},
        {"an earlier one with only the demo reel",
         {juce::File (reelsIn (music).getFullPathName() + installedDemo),
          juce::File (reelsIn (home).getFullPathName() + installedDemo)},
         reelsIn (music)},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Cleared per row so no folder from the previous row is found.
        for (const auto& parent : {music, documents, home})
            parent.deleteRecursively();
        // Marker entries are made as files and everything else as folders, creating parents as
        // needed.
        for (const auto& made : c.existing)
            ASSERT_TRUE (made.getFileName() == FirstRun::installedMarkerFile ? made.create().wasOk()
                                                                             : made.createDirectory().wasOk());

        EXPECT_EQ (ReelLibrary::findDefaultRoot (music, {documents, home}), c.expected);
    }
}

// A missing folder or an empty File is refused (the Result converts to false), leaving both the
// root and the path file untouched.
TEST_F (RootTest, SetLibraryFolderTakesOnlyExistingFoldersAndRemembersThem)
{
    const auto library = makeLibrary();
    const auto pathFile = (temp / "user").getChildFile (StorageIds::libraryPathFile);

    EXPECT_FALSE (library->setLibraryFolder (temp / "Missing"));
    EXPECT_FALSE (library->setLibraryFolder ({}));
    EXPECT_EQ (library->libraryRoot, defaultRoot());
    EXPECT_FALSE (pathFile.exists());

    const auto chosen = temp / "Elsewhere";
    chosen.createDirectory();
    EXPECT_TRUE (library->setLibraryFolder (chosen));

    EXPECT_EQ (library->libraryRoot, chosen);
    EXPECT_EQ (library->getLibraryRoot(), chosen);
    // The path is stored bare, with no line end, which is what the start-up read compares against.
    EXPECT_EQ (pathFile.loadFileAsString(), chosen.getFullPathName()) << "exactly the path, no line end";
    EXPECT_EQ (makeLibrary()->libraryRoot, chosen) << "the next start finds it";

    // A choice that cannot be remembered (here a folder stands where the file goes) is no
    // choice: the next start would open the old library, the new one's reels out of sight.
    ASSERT_TRUE (pathFile.deleteFile());
    // A file inside pathFile turns pathFile into a folder, so the choice cannot be written there.
    ASSERT_TRUE (pathFile.getChildFile ("in the way").create().wasOk());
    // temp/user is an existing folder, so the only reason left to refuse is the unwritable path
    // file.
    const auto refused = library->setLibraryFolder (temp / "user");
    EXPECT_TRUE (refused.failed());
    // The message names both the file that could not be written and the library still in use.
    EXPECT_TRUE (refused.getErrorMessage().contains (pathFile.getFullPathName()));
    EXPECT_TRUE (refused.getErrorMessage().contains (chosen.getFullPathName())) << "says which library is in use";
    EXPECT_EQ (library->getLibraryRoot(), chosen);
}

// Leaving a scratch reel ("Untitled", "... (Recovered)") deletes its folder: only what saves
// wrote there goes. A mix exported into it, or anything else put there, stays; a reel deleted
// from the shelf goes whole.
TEST_F (RootTest, AScratchFolderLosesOnlyWhatSavesWroteThere)
{
    const auto library = makeLibrary();
    const auto root = library->getLibraryRoot();
    // The saved list mimics save output: settings, automation, numbered track files, defects,
    // manifest, temp and journal files, and the Recovery and State_N folders.
    const juce::StringArray saved{"settings.xml", "automation.xml", "track_1.wav", "track_12.wav", "defects.gz",
                                  "manifest.xml", "track_1.wav.tmp", "commit.journal", "Recovery/settings.xml",
                                  "Recovery/track_2.wav", "State_1_Auto/settings.xml", "State_3/defects.gz"};
    // The users list mixes in near misses: a track without a number, a note inside Recovery, and
    // settings under State_9. These count as the user's, while State_1_Auto and State_3 count as
    // save output.
    const juce::StringArray users{"Bounces/Mix - Mixdown.wav", "notes.txt", "Recovery/notes.txt", "track_x.wav",
                                  "State_9/settings.xml"};

    // Two scratch names, and one ordinary reel for contrast.
    for (const juce::String name : {"Untitled", "Song (Recovered)", "Song"})
    {
        SCOPED_TRACE (name);
        const auto folder = root.getChildFile (name);

        for (const auto& path : saved)
            ASSERT_TRUE (folder.getChildFile (path).create().wasOk());
        // The pointer file named after the reel, holding pointerText, is counted as save output
        // too.
        ASSERT_TRUE (folder.getChildFile (name + ".reel").replaceWithText (juce::String (StorageIds::pointerText)));

        // Only what saves wrote: the folder goes whole.
        ASSERT_TRUE (library->findFilesNotFromSaves (name).isEmpty());
        ASSERT_TRUE (library->deleteReelFolder (name).wasOk());
        EXPECT_FALSE (folder.exists());

        for (const auto& path : saved)
            ASSERT_TRUE (folder.getChildFile (path).create().wasOk());
        // Each user file is written with content, not just created empty.
        for (const auto& path : users)
            ASSERT_TRUE (folder.getChildFile (path).create().wasOk()
                         && folder.getChildFile (path).replaceWithText ("the user's"));

        juce::StringArray found;
        for (const auto& f : library->findFilesNotFromSaves (name))
            found.add (f.getRelativePathFrom (folder));
        // sort(false) is case-sensitive, so the reported paths must come back relative to the
        // folder, in exactly this order.
        auto expected = users;
        expected.sort (false);
        EXPECT_EQ (found, expected);

        ASSERT_TRUE (library->deleteReelFolder (name).wasOk());
        juce::StringArray left;
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
            left.add (f.getRelativePathFrom (folder));
        left.sort (false);

        // An ordinary reel goes whole, user files included. For scratch reels every save file and
        // emptied save folder goes, while user files and the folders holding them stay.
        if (name == "Song")
            EXPECT_FALSE (folder.exists()) << "DELETE TAPE takes the whole folder, as its question says";
        else
            EXPECT_EQ (left, juce::StringArray ({"Bounces", "Bounces/Mix - Mixdown.wav", "Recovery",
                                                 "Recovery/notes.txt", "State_9", "State_9/settings.xml", "notes.txt",
                                                 "track_x.wav"}));
    }
}

// A reader thread checks that getLibraryRoot never returns anything but one of the three valid
// roots while the main thread switches the root back and forth.
TEST_F (RootTest, RootCanBeReadFromAnotherThreadWhileItChanges)
{
    const auto library = makeLibrary();
    const auto first = temp / "First", second = temp / "Second";
    first.createDirectory();
    second.createDirectory();

    std::atomic<bool> stop{false};
    std::atomic<int> strange{0};

    std::thread reader (
        [&]
        {
            while (! stop)
            {
                const auto root = library->getLibraryRoot();

                if (root != first && root != second && root != defaultRoot())
                    ++strange;
            }
        });

    // 300 switches between two existing folders; each call also rewrites the path file.
    for (int i = 0; i < 300; ++i)
        library->setLibraryFolder (i % 2 == 0 ? first : second);

    stop = true;
    reader.join();
    EXPECT_EQ (strange.load(), 0);
}

// The members are initialised in declaration order: root reads from library and layoutFile from
// root, so the order must stay as it is.
class ShelfTest : public LibraryTest
{
protected:
    std::unique_ptr<ReelLibrary> library = makeLibrary();
    juce::File root = library->libraryRoot;
    juce::File layoutFile = root.getChildFile (StorageIds::shelfLayoutFile);

    // Makes a reel folder and sets its age; the ages only need to rank folders, oldest first, for
    // the tests of new slots.
    juce::File addFolder (const juce::String& name, int age)
    {
        auto folder = root.getChildFile (name);
        folder.createDirectory();
        setAge (folder, age);
        return folder;
    }

    // Wraps the given elements in a LAYOUT root and replaces the layout file with the result.
    void writeLayout (const juce::String& elements)
    {
        layoutFile.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LAYOUT>" + elements + "</LAYOUT>\n");
    }

    // A later entry with the same name overwrites an earlier one in the map.
    static std::map<juce::String, int> slotsOf (const juce::Array<ShelfEntry>& shelf)
    {
        std::map<juce::String, int> slots;

        for (const auto& e : shelf)
            slots[e.name] = e.slot;

        return slots;
    }

    static juce::StringArray namesOf (const juce::Array<ShelfEntry>& shelf)
    {
        juce::StringArray names;

        for (const auto& e : shelf)
            names.add (e.name);

        return names;
    }

    // Reads every child element of the saved layout, whatever its tag. A missing or unparsable
    // file gives an empty map.
    std::map<juce::String, int> slotsInFile() const
    {
        std::map<juce::String, int> slots;

        if (auto xml = juce::parseXML (layoutFile))
            for (auto* e : xml->getChildIterator())
                slots[e->getStringAttribute ("name")] = e->getIntAttribute ("slot");

        return slots;
    }
};

// An empty root yields no entries, and loadShelf writes no layout file for it.
TEST_F (ShelfTest, EmptyRootGivesNoEntriesAndWritesNoLayout)
{
    EXPECT_TRUE (library->loadShelf().isEmpty());
    EXPECT_FALSE (layoutFile.exists());
}

// Ages 10, 20 and 30 give slots 0, 1 and 2, oldest first. The stray file is not a folder and is
// skipped.
TEST_F (ShelfTest, NewReelsGetSlotsOldestFirstAndTheLayoutIsWritten)
{
    addFolder ("Middle", 20);
    addFolder ("Newest", 30);
    addFolder ("Oldest", 10);
    root.getChildFile ("stray.txt").replaceWithText ("files in the root are not reels");

    const auto shelf = library->loadShelf();

    EXPECT_EQ (namesOf (shelf), juce::StringArray ({"Oldest", "Middle", "Newest"}));
    EXPECT_EQ (slotsOf (shelf), (std::map<juce::String, int>{{"Oldest", 0}, {"Middle", 1}, {"Newest", 2}}));
    EXPECT_EQ (shelf[0].folder, root.getChildFile ("Oldest"));
    EXPECT_EQ (shelf[0].lastWriteTime, root.getChildFile ("Oldest").getLastModificationTime().toMilliseconds());

    // The exact bytes are fixed: CRLF line ends, a blank line after the declaration, and two-space
    // indented REEL elements in slot order.
    EXPECT_EQ (layoutFile.loadFileAsString(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<LAYOUT>\r\n"
                                              "  <REEL name=\"Oldest\" slot=\"0\"/>\r\n"
                                              "  <REEL name=\"Middle\" slot=\"1\"/>\r\n"
                                              "  <REEL name=\"Newest\" slot=\"2\"/>\r\n"
                                              "</LAYOUT>\r\n");
}

// A keeps 0 and C keeps 2. New reels fill the free slots oldest first: B (age 20) takes 1 and D
// (age 40) takes 3.
TEST_F (ShelfTest, NewReelsFillTheGapsBetweenKeptSlots)
{
    addFolder ("A", 10);
    addFolder ("B", 20);
    addFolder ("C", 30);
    addFolder ("D", 40);
    writeLayout ("<REEL name=\"A\" slot=\"0\"/><REEL name=\"C\" slot=\"2\"/>");

    const auto expected = std::map<juce::String, int>{{"A", 0}, {"B", 1}, {"C", 2}, {"D", 3}};
    EXPECT_EQ (slotsOf (library->loadShelf()), expected);
    EXPECT_EQ (slotsInFile(), expected);
}

// The first load assigns 0, 1 and 2 and saves them. Deleting B frees slot 1, which the new E then
// takes, while A and C keep theirs.
TEST_F (ShelfTest, SlotsSurviveReloadsAndAGoneReelFreesItsSlot)
{
    addFolder ("A", 10);
    auto b = addFolder ("B", 20);
    addFolder ("C", 30);
    library->loadShelf();

    b.deleteRecursively();
    EXPECT_EQ (slotsOf (library->loadShelf()), (std::map<juce::String, int>{{"A", 0}, {"C", 2}}));
    EXPECT_EQ (slotsInFile(), (std::map<juce::String, int>{{"A", 0}, {"C", 2}})) << "the gone reel drops out";

    addFolder ("E", 40);
    EXPECT_EQ (slotsOf (library->loadShelf())["E"], 1);
}

// Exactly "Untitled", and any name ending in "(recovered)" in any case with or without a space,
// are scratch folders.
TEST_F (ShelfTest, ScratchFoldersNeverReachTheShelf)
{
    for (auto name : {"Untitled", "Song (Recovered)", "SONG (RECOVERED)", "take(recovered)"})
        addFolder (name, 5);

    addFolder ("untitled", 10); // only the exact "Untitled" is the scratch reel
    addFolder ("Song", 20);
    writeLayout ("<REEL name=\"Untitled\" slot=\"0\"/>");

    const auto shelf = library->loadShelf();

    // The saved entry for Untitled keeps slot 0 reserved while its folder exists, so untitled gets
    // 1 and Song 2. The entry itself is not written back.
    EXPECT_EQ (namesOf (shelf), juce::StringArray ({"untitled", "Song"}));
    EXPECT_EQ (slotsOf (shelf), (std::map<juce::String, int>{{"untitled", 1}, {"Song", 2}}))
        << "a layout entry of a scratch folder still holds its slot while the folder exists";
    EXPECT_EQ (slotsInFile(), (std::map<juce::String, int>{{"untitled", 1}, {"Song", 2}}));
}

// A appears twice and its later slot 7 wins. B is read from an ITEM tag and keeps -3. C is new and
// gets 0, the lowest free slot counting from zero, since negative slots lie below the range new
// reels draw from.
TEST_F (ShelfTest, HandEditedLayoutsAreReadAsTheyAre)
{
    addFolder ("A", 10);
    addFolder ("B", 20);
    addFolder ("C", 30);
    // Any tag counts, a repeated name keeps its later slot, negative slots are kept.
    writeLayout ("<REEL name=\"A\" slot=\"5\"/><ITEM name=\"B\" slot=\"-3\"/><REEL name=\"A\" slot=\"7\"/>");

    const auto shelf = library->loadShelf();

    EXPECT_EQ (slotsOf (shelf), (std::map<juce::String, int>{{"A", 7}, {"B", -3}, {"C", 0}}));
    EXPECT_EQ (slotsInFile(), slotsOf (shelf));
    // Equal first and last positions show the duplicated name was written back only once.
    EXPECT_EQ (layoutFile.loadFileAsString().indexOf ("\"A\""), layoutFile.loadFileAsString().lastIndexOf ("\"A\""))
        << "the name is written once";
}

// The truncated XML is treated as no layout: A gets slot 0 and the file is rewritten in readable
// form.
TEST_F (ShelfTest, UnreadableLayoutCountsAsEmpty)
{
    addFolder ("A", 10);
    layoutFile.replaceWithText ("<LAYOUT><REEL name=");

    EXPECT_EQ (slotsOf (library->loadShelf()), (std::map<juce::String, int>{{"A", 0}}));
    EXPECT_EQ (slotsInFile(), (std::map<juce::String, int>{{"A", 0}}));
}

// The timestamp is set to a fixed time after the first load, so a rewrite by the second load would
// change it.
TEST_F (ShelfTest, UnchangedShelfIsNotRewritten)
{
    addFolder ("A", 10);
    library->loadShelf();
    layoutFile.setLastModificationTime (juce::Time (2020, 0, 1, 0, 0));

    library->loadShelf();
    EXPECT_EQ (layoutFile.getLastModificationTime(), juce::Time (2020, 0, 1, 0, 0));
}

// After switching folders, loadShelf lists the new root's reels and writes its layout file there.
TEST_F (ShelfTest, ShelfFollowsTheLibraryFolder)
{
    addFolder ("Here", 10);
    const auto other = temp / "Other Library";
    other.getChildFile ("There").createDirectory();

    library->setLibraryFolder (other);

    EXPECT_EQ (namesOf (library->loadShelf()), juce::StringArray ({"There"}));
    EXPECT_TRUE (other.getChildFile (StorageIds::shelfLayoutFile).existsAsFile());
}

// A plain single name maps to a child of the root. Empty names, dot names, either separator, tilde
// forms and absolute paths give an empty File.
TEST_F (ShelfTest, ReelFolderIsFoundOnlyForSingleFolderNames)
{
    EXPECT_EQ (library->getReelFolder ("Song"), root.getChildFile ("Song"));

    for (auto name : {"", ".", "..", "../Song", "a/b", "a\\b", "~", "~user", "/etc"})
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (library->getReelFolder (name), juce::File());
    }
}
} // namespace
