// The reel library as the user moves it and keeps things in it: mixes exported on a recovered
// reel, a library changed while a reel is open, a choice that cannot be remembered, and a chosen
// library that is missing at the start.

#include "storage/ReelFolderFormat.h"
#include "tests/flows/FlowsTestSupport.h"
#include "ui/deck/TapeRoomComponent.h"
#include "ui/deck/TapeRoomTexts.h"
#include "ui/panels/ExportPanel.h"
#include "ui/panels/SettingsPanel.h"
#include "ui/panels/SettingsPanelTexts.h"
#include "ui/panels/SystemTab.h"

#include <functional>
#include <map>

using namespace FlowsTest;

namespace
{
/** Every file under folder by relative path, with its bytes: what must not change. */
std::map<juce::String, juce::MemoryBlock> filesIn (const juce::File& folder)
{
    std::map<juce::String, juce::MemoryBlock> files;

    for (const auto& f : folder.findChildFiles (juce::File::findFiles, true, "*"))
        f.loadFileAsData (files[f.getRelativePathFrom (folder)]);

    return files;
}

struct LibraryFlows : public FlowsFixture
{
    /** "Song" opened from its recovery copy, newer than the reel, with unsaved changes. */
    void openRecoveredSong()
    {
        if (! root().getChildFile ("Song").isDirectory())
            makeReel ("Song");

        // A crash copy an earlier round left is chosen about first: discarded.
        processor->reelLibrary.deleteRecoveryFolder ("Song");
        ASSERT_TRUE (editor->openReelAndResetView ("Song", 0));
        processor->unsavedChanges = true;
        ASSERT_TRUE (processor->saveReel (ReelFolderFormat::recoverySlot).wasOk());
        root().getChildFile ("Song").getChildFile (StorageIds::settingsFile)
            .setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1));
        editor->ejectToLibrary();

        ASSERT_TRUE (editor->openReelAndResetView ("Song", ReelFolderFormat::recoverySlot));
        ASSERT_EQ (processor->getReelName(), "Song (Recovered)");
        processor->unsavedChanges = true;
    }

    /** A recording on track 1 that no save has written yet. */
    void recordUnsaved()
    {
        auto& track = processor->tracks[0];
        track.getAudio().setSample (0, 1000, 0.5f);
        track.recordedLength = 48000;
        track.dirty = true;
        processor->unsavedChanges = true;
    }

    /** The user's saves after the change: the save button's, a crash-recovery tick's and an
        auto-save tick's. */
    void saveAsTheUserWould()
    {
        processor->saveReel (ReelFolderFormat::mainSlot);
        processor->saveReel (ReelFolderFormat::recoverySlot);
        processor->saveReel (ReelFolderFormat::autoSaveSlot);
    }

    juce::File pathFile() const
    {
        return processor->reelLibrary.userDataFolder.getChildFile (StorageIds::libraryPathFile);
    }
};
} // namespace

// The export proposes a recovered reel's own folder, the one it is saved into; and a mix the
// user put in the scratch folder of its recovered name (where earlier builds proposed it) is
// kept when that folder goes, whichever way the recovered reel is left.
TEST_F (LibraryFlows, AMixExportedOnARecoveredReelOutlivesItsSaveAndItsEject)
{
    const struct
    {
        const char* way;
        std::function<void()> leave;
        const char* openAfter;
    } ways[] = {
        {"Eject, discarding the changes",
         [&] { editor->ejectClicked(); EXPECT_TRUE (answer ("Eject Reel", "Eject (Discard Changes)")); }, "Untitled"},
        {"Save & Eject",
         [&]
         {
             editor->ejectClicked();
             EXPECT_TRUE (answer ("Eject Reel", "Save & Eject"));
             EXPECT_TRUE (answer ("Save Recovered Reel", "Overwrite Original"));
         },
         "Untitled"},
        {"saved over its original", [&] { EXPECT_TRUE (processor->saveReel (ReelFolderFormat::mainSlot).wasOk()); },
         "Song"},
        {"saved as a copy", [&] { EXPECT_TRUE (processor->saveReelAs ("Song Copy").wasOk()); }, "Song Copy"},
        {"ejected unchanged",
         [&]
         {
             processor->clearUnsavedChanges();
             editor->ejectClicked();
         },
         "Untitled"},
    };

    for (const auto& w : ways)
    {
        SCOPED_TRACE (w.way);
        openRecoveredSong();

        const auto proposed = ExportPanel::proposedExportFile (*processor);
        EXPECT_EQ (proposed.getFullPathName(), root().getChildFile ("Song/Bounces/Song - Mixdown.wav").getFullPathName());
        writeShortWav (proposed);
        const auto earlier = root().getChildFile ("Song (Recovered)/Bounces/Song (Recovered) - Mixdown.wav");
        ASSERT_TRUE (earlier.getParentDirectory().createDirectory());
        writeShortWav (earlier);

        w.leave();
        EXPECT_EQ (FlowDialog::findOpenDialog(), nullptr);
        EXPECT_EQ (processor->getReelName(), w.openAfter);
        EXPECT_TRUE (proposed.existsAsFile());
        EXPECT_TRUE (earlier.existsAsFile()) << "the mix in the folder the reel left";

        dismissAllDialogs();
        editor->ejectToLibrary();
        root().getChildFile ("Song Copy").deleteRecursively();
        proposed.deleteFile();
        earlier.deleteFile();
    }
}

// A reel is never written into another reel: a library changed while a reel is open first
// settles the reel as opening another would (save, discard or cancel) and ejects it in its own
// library; the new library's reel of the same name is left as it was, whatever is saved after.
TEST_F (LibraryFlows, ChangingTheLibraryWithAReelOpenWritesNothingIntoTheNewLibrarysReel)
{
    const auto oldLibrary = root();
    const auto newLibrary = temp / "Library B";
    const auto theirs = newLibrary.getChildFile ("Song");
    ASSERT_TRUE (theirs.getChildFile (StorageIds::recoveryFolder).createDirectory());
    ASSERT_TRUE (theirs.getChildFile (StorageIds::settingsFile).replaceWithText ("<PARAMETERS numTracks=\"8\"/>"));
    ASSERT_TRUE (theirs.getChildFile ("Song.reel").replaceWithText (StorageIds::pointerText));
    ASSERT_TRUE (theirs.getChildFile ("track_1.wav").replaceWithText ("their take"));
    ASSERT_TRUE (theirs.getChildFile ("Recovery/settings.xml").replaceWithText ("<PARAMETERS numTracks=\"8\"/>"));
    const auto before = filesIn (theirs);

    const struct
    {
        const char* answer;
        std::function<void()> confirm;
        bool changed, takeSaved;
    } answers[] = {
        {"Save", [] {}, true, true},
        {"Don't Save", [] { EXPECT_TRUE (answer ("Discard Changes?", "Yes, Discard")); }, true, false},
        {"Cancel", [] {}, false, true}, // the reel stays open, and saves on in its own library
    };

    for (const auto& a : answers)
    {
        SCOPED_TRACE (a.answer);
        ASSERT_TRUE (processor->reelLibrary.setLibraryFolder (oldLibrary).wasOk());
        if (! oldLibrary.getChildFile ("Song").isDirectory())
            makeReel ("Song");
        ASSERT_TRUE (editor->openReelAndResetView ("Song", 0));
        recordUnsaved();

        editor->changeLibraryFolder (newLibrary);
        if (FlowDialog::findOpenDialog ("Open Reel") != nullptr)
        {
            EXPECT_TRUE (answer ("Open Reel", a.answer));
            a.confirm();
        }
        else
        {
            ADD_FAILURE() << "the open reel's unsaved changes were not asked about";
        }

        EXPECT_EQ (root(), a.changed ? newLibrary : oldLibrary);
        EXPECT_EQ (editor->tapeRoomShowing, a.changed);
        EXPECT_EQ (processor->getReelName(), a.changed ? "Untitled" : "Song");
        EXPECT_EQ (processor->hasUnsavedChanges(), ! a.changed);
        EXPECT_EQ (FlowDialog::findOpenDialog (SettingsPanelTexts::libraryChangedTitle) != nullptr, a.changed);
        dismissAllDialogs();

        saveAsTheUserWould();
        EXPECT_TRUE (filesIn (theirs) == before) << "the new library's reel was written into";
        EXPECT_EQ (filesIn (theirs).size(), before.size());
        EXPECT_EQ (oldLibrary.getChildFile ("Song/track_1.wav").getSize() > 100000, a.takeSaved)
            << "the take is saved where its reel lives, unless the user discarded it";

        editor->ejectToLibrary (true);
        oldLibrary.getChildFile ("Song").deleteRecursively();
    }

    // The library in use chosen again asks nothing and keeps the reel open.
    makeReel ("Song");
    ASSERT_TRUE (editor->openReelAndResetView ("Song", 0));
    recordUnsaved();
    editor->changeLibraryFolder (root());
    EXPECT_EQ (FlowDialog::findOpenDialog ("Open Reel"), nullptr);
    EXPECT_NE (FlowDialog::findOpenDialog (SettingsPanelTexts::libraryChangedTitle), nullptr);
    EXPECT_EQ (processor->getReelName(), "Song");
    EXPECT_TRUE (processor->hasUnsavedChanges());
}

// Changing the library says so only once the choice is remembered for the next start; one that
// cannot be written is told, and the library stays, from each of the three places that change it.
TEST_F (LibraryFlows, ALibraryChoiceThatCannotBeRememberedIsToldAndNotTaken)
{
    const auto library = root();
    const auto chosen = temp / "Library B";
    ASSERT_TRUE (chosen.createDirectory());
    ASSERT_TRUE (pathFile().getChildFile ("in the way").create().wasOk()); // a folder where the file goes

    SettingsPanel settings (*processor, *editor, [] {}, 2);
    auto* system = dynamic_cast<SystemTab*> (settings.tabs.getTabContentComponent (2));
    ASSERT_NE (system, nullptr);

    const struct
    {
        const char* from;
        std::function<void()> choose;
        const char* title;
    } places[] = {
        {"Setup > Change Library Folder", [&] { editor->changeLibraryFolder (chosen); },
         SettingsPanelTexts::libraryNotChangedTitle},
        {"the settings' SYSTEM page", [&] { system->applyLibraryFolder (chosen); },
         SettingsPanelTexts::libraryNotChangedTitle},
        {"the tape room's CHANGE LIBRARY", [&] { editor->tapeRoom->changeLibraryFolder (chosen); },
         TapeRoomTexts::libraryNotChangedTitle},
    };

    for (const auto& p : places)
    {
        SCOPED_TRACE (p.from);
        p.choose();

        auto* notice = waitForDialog (p.title);
        ASSERT_NE (notice, nullptr);
        EXPECT_TRUE (notice->getProperties()["bodyText"].toString().contains (pathFile().getFullPathName()));
        EXPECT_EQ (FlowDialog::findOpenDialog (SettingsPanelTexts::libraryChangedTitle), nullptr);
        EXPECT_EQ (root(), library);
        dismissAllDialogs();
    }
}

namespace
{
/** A start whose chosen library lies on a drive that is not connected. */
struct MissingLibraryStart : public LibraryFlows
{
    juce::File drive() const { return temp / "Drive/Reels"; }
    juce::File defaultLibrary() const { return (temp / "music").getChildFile ("Velmora/Dravin 8/Reels"); }

    void SetUp() override
    {
        ASSERT_TRUE ((temp / "user").createDirectory());
        ASSERT_TRUE ((temp / "user").getChildFile (StorageIds::libraryPathFile).replaceWithText (drive().getFullPathName()));
        LibraryFlows::SetUp();
    }

    /** The question, with the missing folder named in it. */
    juce::AlertWindow* question()
    {
        auto* dialog = waitForDialog (TapeRoomTexts::libraryMissingTitle);
        if (dialog != nullptr)
        {
            EXPECT_TRUE (dialog->getProperties()["bodyText"].toString().contains (drive().getFullPathName()));
        }
        return dialog;
    }
};
} // namespace

// The start says the chosen library is missing, naming it, and makes nothing anywhere (no default
// library, no demo reel, no folder where the drive goes) until the user answers.
TEST_F (MissingLibraryStart, TheStartNamesTheMissingLibraryAndMakesNothingWithoutTheUsersWord)
{
    ASSERT_NE (question(), nullptr);
    EXPECT_EQ (root(), drive());
    EXPECT_TRUE (processor->reelLibrary.isLibraryMissing());
    EXPECT_FALSE (defaultLibrary().exists());
    EXPECT_FALSE ((temp / "Drive").exists());

    // Not now: NEW TAPE asks again rather than making a tape anywhere.
    ASSERT_TRUE (answer (TapeRoomTexts::libraryMissingTitle, TapeRoomTexts::cancelButton));
    editor->tapeRoom->newButton.triggerClick();
    ASSERT_NE (question(), nullptr);
    EXPECT_EQ (FlowDialog::findOpenDialog (TapeRoomTexts::newTapeTitle), nullptr);

    // Tried again while still missing: asked again. Once the drive is back: its reels.
    ASSERT_TRUE (answer (TapeRoomTexts::libraryMissingTitle, TapeRoomTexts::tryAgainButton));
    ASSERT_NE (question(), nullptr);
    ASSERT_TRUE (drive().getChildFile ("Song").createDirectory());
    ASSERT_TRUE (drive().getChildFile ("Song/settings.xml").replaceWithText ("<PARAMETERS/>"));
    ASSERT_TRUE (answer (TapeRoomTexts::libraryMissingTitle, TapeRoomTexts::tryAgainButton));
    runMessages (50);
    EXPECT_EQ (FlowDialog::findOpenDialog (TapeRoomTexts::libraryMissingTitle), nullptr);
    ASSERT_EQ (editor->tapeRoom->rows.size(), 1);
    EXPECT_EQ (editor->tapeRoom->rows.getReference (0).name, "Song");
    EXPECT_FALSE (defaultLibrary().exists());
}

TEST_F (MissingLibraryStart, UseDefaultLibraryMakesAndKeepsTheDefaultOne)
{
    ASSERT_NE (question(), nullptr);
    ASSERT_TRUE (answer (TapeRoomTexts::libraryMissingTitle, TapeRoomTexts::useDefaultButton));
    runMessages (50);

    EXPECT_EQ (FlowDialog::findOpenDialog(), nullptr);
    EXPECT_EQ (root(), defaultLibrary());
    EXPECT_TRUE (defaultLibrary().isDirectory());
    EXPECT_FALSE (pathFile().exists()) << "the missing choice is forgotten";
    EXPECT_FALSE ((temp / "Drive").exists());
}
