#include "TapeRoomTestSupport.h"

#include "storage/ReelList.h"
#include "storage/StorageIds.h"

#include <fcntl.h>
#include <string>
#include <unistd.h>

using TapeRoomTest::TapeRoomFixture;
using TapeRoomTest::modalDialog;

TEST_F (TapeRoomFixture, RenameProposesTheOldNameAndRefusesATakenOne)
{
    requireDisplay();
    makeReel ("Song");
    makeReel ("Other");
    select ("Song");

    room->showRenameDialog();
    auto* dialog = modalDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Rename Tape");
    EXPECT_EQ (TapeRoomTest::bodyOf (dialog), "Enter new name for: Song");
    EXPECT_EQ (dialog->getTextEditorContents (TapeRoomTexts::nameField), "Song");
    dialog->getTextEditor (TapeRoomTexts::nameField)->setText (" Song 2 ");
    TapeRoomTest::press (dialog, "Rename");

    EXPECT_TRUE (reelExists ("Song 2"));
    EXPECT_TRUE (root.getFile().getChildFile ("Song 2/Song 2.reel").existsAsFile());
    EXPECT_FALSE (reelExists ("Song"));

    // Another reel's name in other letters: refused, nothing moves.
    room->finishRename (1, "Song 2", "OTHER");
    auto* notice = modalDialog();
    ASSERT_NE (notice, nullptr);
    EXPECT_EQ (notice->getName(), "Name Taken");
    EXPECT_TRUE (reelExists ("Song 2"));
}

// A name that cannot be used keeps the dialog open with what was typed and why, so it is mended
// rather than typed again from nothing; the limit on a name's length is told with it.
TEST_F (TapeRoomFixture, RenameAndDuplicateStayOpenWithTheTextAndTheReasonForABadName)
{
    requireDisplay();
    makeReel ("Song");
    makeReel ("Other");
    const auto tooLong = juce::String::repeatedString ("a", 201);
    const auto folders = [this] { return root.getFile().findChildFiles (juce::File::findDirectories, false).size(); };

    struct Case
    {
        bool duplicate;
        juce::String typed;
        const char* reason;
    };
    const Case cases[] = {
        {false, tooLong, "at most 200 characters"},
        {false, "other", TapeRoomTexts::nameTakenMessage},
        {true, "Song", TapeRoomTexts::nameTakenMessage},
        {true, "Mix/Final", "cannot contain"},
        {true, "   ", "enter a name"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        select ("Song");
        c.duplicate ? room->showDuplicateDialog() : room->showRenameDialog();
        auto* dialog = modalDialog();
        ASSERT_NE (dialog, nullptr);
        const auto message = TapeRoomTest::bodyOf (dialog);
        dialog->getTextEditor (TapeRoomTexts::nameField)->setText (c.typed);

        dialog->triggerButtonClick (c.duplicate ? TapeRoomTexts::duplicateButton : TapeRoomTexts::renameButton);
        ASSERT_TRUE (TapeRoomTest::runMessagesUntil ([&] { return TapeRoomTest::bodyOf (dialog).contains (c.reason); }));
        EXPECT_EQ (modalDialog(), dialog);
        EXPECT_TRUE (dialog->isVisible());
        EXPECT_EQ (dialog->getTextEditorContents (TapeRoomTexts::nameField), c.typed);
        EXPECT_TRUE (TapeRoomTest::bodyOf (dialog).startsWith (message + "\n\n"));
        EXPECT_EQ (folders(), 2);
        TapeRoomTest::press (dialog, TapeRoomTexts::cancelButton);
    }

    // Return asks the same; a mended name then closes the dialog and renames.
    select ("Song");
    room->showRenameDialog();
    auto* dialog = modalDialog();
    ASSERT_NE (dialog, nullptr);
    dialog->getTextEditor (TapeRoomTexts::nameField)->setText (tooLong);
    const auto pressReturn = [&] { static_cast<juce::Component*> (dialog)->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); };
    pressReturn();
    ASSERT_TRUE (TapeRoomTest::runMessagesUntil ([&] { return TapeRoomTest::bodyOf (dialog).contains ("200"); }));

    juce::Component::SafePointer<juce::Component> gone (dialog);
    dialog->getTextEditor (TapeRoomTexts::nameField)->setText ("Song 2");
    pressReturn();
    ASSERT_TRUE (TapeRoomTest::runMessagesUntil ([&] { return gone == nullptr; }));
    EXPECT_TRUE (reelExists ("Song 2"));
    EXPECT_FALSE (reelExists ("Song"));
}

TEST_F (TapeRoomFixture, DuplicateCopiesTheFolderUnderTheNewNameOnce)
{
    requireDisplay();
    makeReel ("Song");
    root.getFile().getChildFile ("Song/track_1.wav").replaceWithText ("audio");
    select ("Song");

    room->showDuplicateDialog();
    auto* dialog = modalDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Duplicate Tape");
    EXPECT_EQ (TapeRoomTest::bodyOf (dialog), "Enter name for the duplicated tape:");
    EXPECT_EQ (dialog->getTextEditorContents (TapeRoomTexts::nameField), "Song Copy");
    TapeRoomTest::press (dialog, "Duplicate");

    // The copy runs behind its progress window, and the shelf shows it once it is done.
    const auto copy = root.getFile().getChildFile ("Song Copy");
    ASSERT_TRUE (TapeRoomTest::runMessagesUntil ([&] { return rowNames().size() == 2; }));
    EXPECT_EQ (copy.getChildFile ("track_1.wav").loadFileAsString(), "audio");
    EXPECT_TRUE (copy.getChildFile ("Song Copy.reel").existsAsFile()); // opens the copy, not the source
    EXPECT_EQ (rowNames().size(), 2);

    // Again under the same name: refused, nothing copied over it.
    copy.getChildFile ("track_1.wav").replaceWithText ("changed");
    room->finishDuplicate (1, library.getReelFolder ("Song"), "song copy");
    auto* notice = modalDialog();
    ASSERT_NE (notice, nullptr);
    EXPECT_EQ (notice->getName(), "Name Taken");
    EXPECT_EQ (copy.getChildFile ("track_1.wav").loadFileAsString(), "changed");
}

TEST_F (TapeRoomFixture, ADuplicateThatFailsSaysSoAndLeavesNoCopy)
{
    requireDisplay();
    makeReel ("Song");
    select ("Song");
    const auto source = library.getReelFolder ("Song");
    ASSERT_TRUE (source.deleteRecursively()); // gone while the dialog was open

    room->finishDuplicate (1, source, "Song Copy");
    ASSERT_TRUE (TapeRoomTest::runMessagesUntil (
        [&] { return modalDialog() != nullptr && modalDialog()->getName() == "Duplicate Failed"; }));
    EXPECT_FALSE (root.getFile().getChildFile ("Song Copy").exists());
}

TEST_F (TapeRoomFixture, DeleteAsksWithTheNameAndReturnDeletesForever)
{
    requireDisplay();
    makeReel ("Song");
    select ("Song");

    room->showDeleteDialog();
    auto* dialog = modalDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Delete Tape");
    EXPECT_EQ (TapeRoomTest::bodyOf (dialog), "Are you absolutely sure you want to delete 'Song'?\nThis cannot be undone.");

    juce::Component::SafePointer<juce::Component> gone (dialog);
    static_cast<juce::Component*> (dialog)->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (TapeRoomTest::runMessagesUntil ([&] { return gone == nullptr; }));

    EXPECT_FALSE (reelExists ("Song"));
    EXPECT_EQ (room->getNumRows(), 0);
    EXPECT_FALSE (room->deleteButton.isVisible());
}

// The mixes exported into a tape's folder go with it: the question names them, so that they can
// be copied elsewhere first.
TEST_F (TapeRoomFixture, DeleteNamesTheMixesThatGoWithTheTape)
{
    requireDisplay();
    makeReel ("Song");
    const auto folder = library.getReelFolder ("Song");
    ASSERT_TRUE (folder.getChildFile ("Bounces").createDirectory());
    ASSERT_TRUE (folder.getChildFile ("Bounces/Song - Mixdown.wav").replaceWithText ("mix"));
    ASSERT_TRUE (folder.getChildFile ("Bounces/Song - Live.wav").replaceWithText ("mix"));
    select ("Song");

    room->showDeleteDialog();
    auto* dialog = modalDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (TapeRoomTest::bodyOf (dialog),
               juce::String ("Are you absolutely sure you want to delete 'Song'?\nThis cannot be undone.")
                   + TapeRoomTexts::deleteAlsoTakes + "\nBounces/Song - Live.wav\nBounces/Song - Mixdown.wav");

    TapeRoomTest::press (dialog, TapeRoomTexts::deleteButton);
    EXPECT_FALSE (reelExists ("Song"));
    EXPECT_EQ (modalDialog(), nullptr) << "nothing to report";
}

namespace
{
/** Folders nested past the longest path the system takes (PATH_MAX), each made relative to the
    one before: the deepest cannot be named by its path, not even by the superuser, so the folder
    holding them cannot be deleted by path. "rm", which walks the tree the same way, removes them. */
bool nestPastTheLongestPath (const juce::File& folder)
{
    const std::string level (200, 'd');
    int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);

    for (int depth = 0; fd >= 0 && depth < 24; ++depth)
    {
        const int next = ::mkdirat (fd, level.c_str(), 0755) == 0 ? ::openat (fd, level.c_str(), O_RDONLY | O_DIRECTORY)
                                                                  : -1;
        ::close (fd);
        fd = next;
    }

    const bool made = fd >= 0 && ::mkdirat (fd, "take", 0755) == 0;
    if (fd >= 0)
        ::close (fd);
    return made;
}

void removeNested (const juce::File& folder)
{
    juce::StringArray command;
    command.add ("rm");
    command.add ("-rf");
    command.add (folder.getFullPathName());
    juce::ChildProcess rm;
    if (rm.start (command))
        rm.waitForProcessToFinish (Waits::patienceMs);
}
} // namespace

// A tape that cannot be deleted completely is not dropped from the shelf without a word: what is
// left stays under its name, and the notice names the folder.
TEST_F (TapeRoomFixture, ADeleteThatFailsSaysSoAndKeepsWhatIsLeftOnTheShelf)
{
    requireDisplay();
    makeReel ("Song");
    const auto folder = library.getReelFolder ("Song");
    ASSERT_TRUE (nestPastTheLongestPath (folder));
    select ("Song");

    room->showDeleteDialog();
    TapeRoomTest::press (modalDialog(), TapeRoomTexts::deleteButton);

    auto* notice = modalDialog();
    ASSERT_NE (notice, nullptr);
    EXPECT_EQ (notice->getName(), TapeRoomTexts::deleteFailedTitle);
    EXPECT_TRUE (TapeRoomTest::bodyOf (notice).contains ("could not be deleted completely"));
    EXPECT_TRUE (TapeRoomTest::bodyOf (notice).contains (folder.getFullPathName()));
    EXPECT_EQ (rowNames(), juce::StringArray ({"Song"}));
    EXPECT_TRUE (reelExists ("Song"));

    // What is left is no longer a tape: the shelf says its settings are gone.
    EXPECT_FALSE (folder.getChildFile (StorageIds::settingsFile).exists());
    EXPECT_EQ (room->rows.getReference (0).damageText, ReelList::settingsMissingText);

    removeNested (folder);
    EXPECT_FALSE (folder.exists());
}

TEST_F (TapeRoomFixture, OpenFindsPointersFoldersAndArchivesAndNamesWhatIsMissing)
{
    requireDisplay();
    makeReel ("Song");
    const auto pointer = root.getFile().getChildFile ("Song/Song.reel");
    ASSERT_TRUE (pointer.existsAsFile());

    room->openChosenReel (pointer);
    EXPECT_EQ (opened, juce::StringArray ({"Song"}));
    EXPECT_EQ (room->getSelectedRow()->name, "Song");

    // A copy of the pointer kept elsewhere opens the library's reel of that name.
    const TempDir elsewhere ("dravin8-desktop");
    ASSERT_TRUE (pointer.copyFileTo (elsewhere / "Song.reel"));
    room->openChosenReel (elsewhere / "Song.reel");
    EXPECT_EQ (opened.size(), 2);

    // A reel folder chosen directly: by name inside the library, by full path outside it.
    room->openChosenReel (library.getReelFolder ("Song"));
    EXPECT_EQ (opened[2], "Song");
    const auto outside = elsewhere / "Loose";
    ASSERT_TRUE (library.getReelFolder ("Song").copyDirectoryTo (outside));
    room->openChosenReel (outside);
    EXPECT_EQ (opened[3], outside.getFullPathName());

    // A pointer to a reel the library does not hold.
    (elsewhere / "Gone.reel").replaceWithText ("");
    room->openChosenReel (elsewhere / "Gone.reel");
    auto* notice = modalDialog();
    ASSERT_NE (notice, nullptr);
    EXPECT_EQ (notice->getName(), "Missing Audio");
    EXPECT_EQ (TapeRoomTest::bodyOf (notice), "This is a pointer file missing its audio folder.");
    TapeRoomTest::closeAllDialogs();

    // A damaged backup is named as what it is, not as a pointer missing its audio.
    (elsewhere / "x.zip").replaceWithText ("not an archive");
    room->openChosenReel (elsewhere / "x.zip");
    notice = modalDialog();
    ASSERT_NE (notice, nullptr);
    EXPECT_EQ (notice->getName(), "Not a Reel Backup");
    EXPECT_TRUE (TapeRoomTest::bodyOf (notice).contains ("\"x.zip\" is not a readable reel backup"));
    EXPECT_EQ (opened.size(), 4);
    EXPECT_FALSE (reelExists ("x"));
}

TEST_F (TapeRoomFixture, DroppingAPointerFileNeverMakesAnEmptyReel)
{
    requireDisplay();
    makeReel ("Song");
    const TempDir elsewhere ("dravin8-drop");
    const auto pointer = elsewhere / "Song.reel";
    ASSERT_TRUE (root.getFile().getChildFile ("Song/Song.reel").copyFileTo (pointer));
    const auto stray = elsewhere / "Stray.reel";
    stray.replaceWithText ("");
    const auto damaged = elsewhere / "Half.zip";
    damaged.replaceWithText ("PK\x03\x04 cut short");

    EXPECT_TRUE (room->isInterestedInFileDrag ({pointer.getFullPathName(), "notes.txt"}));
    EXPECT_FALSE (room->isInterestedInFileDrag ({"notes.txt"}));

    room->filesDropped ({pointer.getFullPathName(), stray.getFullPathName(), damaged.getFullPathName()}, 0, 0);

    EXPECT_EQ (root.getFile().findChildFiles (juce::File::findDirectories, false).size(), 1);
    EXPECT_EQ (room->getSelectedRow()->name, "Song"); // the reel it points to is shown
    EXPECT_TRUE (opened.isEmpty());
    auto* notice = modalDialog();
    ASSERT_NE (notice, nullptr); // the stray pointer is named, not imported
    EXPECT_TRUE (TapeRoomTest::bodyOf (notice).contains ("Stray.reel"));
    EXPECT_TRUE (TapeRoomTest::bodyOf (notice).contains ("\"Half.zip\" is not a readable reel backup"));
}

TEST_F (TapeRoomFixture, ChangeLibraryShowsTheNewFoldersReelsAtOnce)
{
    makeReel ("Here");
    const TempDir other ("dravin8-other-library");
    ASSERT_TRUE (other.getFile().getChildFile ("There").createDirectory());
    ASSERT_TRUE (other.getFile().getChildFile ("There/settings.xml").replaceWithText ("<PARAMETERS/>"));

    room->changeLibraryFolder (other.getFile());
    EXPECT_EQ (rowNames(), juce::StringArray ({"There"}));

    room->changeLibraryFolder (other.getFile().getChildFile ("missing"));
    EXPECT_EQ (library.getLibraryRoot(), other.getFile());
}
