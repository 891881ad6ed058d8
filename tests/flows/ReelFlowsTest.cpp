#include "app/QuitSaveThread.h"
#include "app/SafeAlertWindow.h"
#include "platform/AvailableMemory.h"
#include "platform/SimulatedAudioDeviceType.h"
#include "storage/ReelFolderFormat.h"
#include "tests/flows/FlowsTestSupport.h"
#include "tests/support/MemoryCap.h"
#include "tests/support/TrackFileSample.h"
#include "ui/deck/MenuCommandIds.h"
#include "ui/deck/SaveReelProgress.h"

#include <functional>
#include <iostream>
#include <optional>

using namespace FlowsTest;

namespace
{
using Fixture = FlowsFixture;

/** The reel's recovery copy, written after the reel and so newer than it. */
void writeNewerRecovery (TavrelDelayAudioProcessor& p, const juce::File& reelFolder)
{
    ASSERT_TRUE (p.saveReel (ReelFolderFormat::recoverySlot).wasOk());
    reelFolder.getChildFile (StorageIds::settingsFile)
        .setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1));
}

bool showsDeck (TavrelDelayAudioProcessorEditor& editor)
{
    return ! editor.tapeRoomShowing && editor.deckPanel.isVisible();
}

/** Waits until a save SAVE REEL started has ended, its window gone (its "SAVED!" flash may be
    over by the time a loaded machine looks): true when it saved, false when "Save Failed" came. */
bool userSaveSucceeded (TavrelDelayAudioProcessor& p)
{
    const auto ended = runMessagesUntil (
        [&]
        {
            return FlowDialog::findOpenDialog ("Save Failed") != nullptr ||
                   (! p.hasUnsavedChanges() &&
                    juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0);
        });

    return ended && FlowDialog::findOpenDialog ("Save Failed") == nullptr;
}
} // namespace

//==============================================================================
// Opening from the library

TEST_F (Fixture, AReelWithoutANewerRecoveryOpensAtOnce)
{
    makeReel ("Song", 16);
    editor->openReelFromLibrary ("Song");

    EXPECT_EQ (FlowDialog::findOpenDialog(), nullptr);
    EXPECT_EQ (processor->getReelName(), "Song");
    EXPECT_TRUE (showsDeck (*editor));
    EXPECT_TRUE (editor->trackPageButton.isVisible());
    EXPECT_EQ (editor->trackPageButton.getButtonText(), "TRACKS 1-8");
}

TEST_F (Fixture, RecoveryIsOfferedWhenNewerAndRecoverOpensTheCopy)
{
    openChangedReel ("Song");
    writeNewerRecovery (*processor, root().getChildFile ("Song"));
    editor->ejectToLibrary();
    ASSERT_TRUE (editor->tapeRoomShowing);

    editor->openReelFromLibrary ("Song");
    auto* dialog = waitForDialog ("Crash Recovery");
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (buttonTexts (*dialog), juce::StringArray ({"Recover", "Discard"}));
    EXPECT_TRUE (editor->tapeRoomShowing); // nothing loaded while it asks

    ASSERT_TRUE (answer ("Crash Recovery", "Recover"));
    EXPECT_EQ (processor->getReelName(), "Song (Recovered)");
    EXPECT_TRUE (showsDeck (*editor));
}

TEST_F (Fixture, DiscardAsksAgainAndEitherKeepsTheLibraryOrDeletesTheCopy)
{
    openChangedReel ("Song");
    writeNewerRecovery (*processor, root().getChildFile ("Song"));
    editor->ejectToLibrary();

    editor->openReelFromLibrary ("Song");
    ASSERT_TRUE (answer ("Crash Recovery", "Discard"));
    ASSERT_TRUE (answer ("Discard Unsaved Work?", "Cancel"));
    EXPECT_TRUE (editor->tapeRoomShowing);
    EXPECT_EQ (processor->getReelName(), "Untitled");
    EXPECT_TRUE (processor->reelLibrary.hasNewerRecovery ("Song"));

    editor->openReelFromLibrary ("Song");
    ASSERT_TRUE (answer ("Crash Recovery", "Discard"));
    ASSERT_TRUE (answer ("Discard Unsaved Work?", "Yes, Discard"));
    EXPECT_EQ (processor->getReelName(), "Song");
    EXPECT_FALSE (processor->reelLibrary.hasNewerRecovery ("Song"));
    EXPECT_TRUE (showsDeck (*editor));
}

// However the reel is opened, a crash copy newer than it is offered before anything opens:
// opened unasked, the next recovery copy would be written over the work it holds.
TEST_F (Fixture, EveryWayOfOpeningAReelAsksAboutANewerCrashCopyFirst)
{
    openChangedReel ("Song");
    writeNewerRecovery (*processor, root().getChildFile ("Song"));
    editor->ejectToLibrary();
    const auto backup = temp / "Song backup.zip";
    ASSERT_TRUE (processor->reelLibrary.zipReel ("Song", backup).wasOk());

    const struct
    {
        const char* path;
        juce::File chosen;
        const char* reel;
    } cases[] = {
        {"File > Open Reel... of the reel's folder", root().getChildFile ("Song"), "Song"},
        {"File > Open Reel... of its pointer file", root().getChildFile ("Song/Song.reel"), "Song"},
        {"File > Open Reel... of a backup holding it", backup, "Song backup"},
    };

    for (const auto& c : cases)
    {
        editor->openReelChosen (c.chosen);
        auto* dialog = waitForDialog ("Crash Recovery");
        ASSERT_NE (dialog, nullptr) << c.path;
        EXPECT_TRUE (dialog->getProperties()["bodyText"].toString().contains ("'" + juce::String (c.reel) + "'"))
            << c.path;
        EXPECT_EQ (processor->getReelName(), "Untitled") << c.path; // nothing opened while it asks
        EXPECT_TRUE (editor->tapeRoomShowing) << c.path;

        ASSERT_TRUE (answer ("Crash Recovery", "Recover")) << c.path;
        EXPECT_EQ (processor->getReelName(), juce::String (c.reel) + " (Recovered)") << c.path;
        EXPECT_EQ (editor->trackPageButton.getButtonText(), "TRACKS\n1 - 8") << c.path;
        EXPECT_TRUE (showsDeck (*editor)) << c.path;
        editor->ejectToLibrary();
    }

    // Discarded from the menu path too, after asking once more.
    editor->openReelChosen (root().getChildFile ("Song"));
    ASSERT_TRUE (answer ("Crash Recovery", "Discard"));
    ASSERT_TRUE (answer ("Discard Unsaved Work?", "Yes, Discard"));
    EXPECT_EQ (processor->getReelName(), "Song");
    EXPECT_FALSE (processor->reelLibrary.hasNewerRecovery ("Song"));
}

// The session that follows a recovered crash copy keeps a recovery copy of its own work, and
// nothing writes over or deletes a crash copy the user has not seen.
TEST_F (Fixture, TheSessionAfterACrashCopyKeepsItsOwnRecoveryCopy)
{
    openChangedReel ("Song");
    processor->tracks[0].getAudio().setSample (0, 100, 0.5f);
    processor->tracks[0].recordedLength = 48000;
    processor->tracks[0].dirty = true;
    writeNewerRecovery (*processor, root().getChildFile ("Song"));
    editor->ejectToLibrary();
    const auto recovery = root().getChildFile ("Song/Recovery");

    // Opened from the menu and recovered: the next copy holds the crash copy's take and the
    // work of this session.
    editor->openReelChosen (root().getChildFile ("Song/Song.reel"));
    ASSERT_TRUE (answer ("Crash Recovery", "Recover"));
    processor->tracks[1].getAudio().setSample (0, 100, 0.25f);
    processor->tracks[1].recordedLength = 48000;
    processor->tracks[1].dirty = true;
    ASSERT_TRUE (processor->saveReel (ReelFolderFormat::recoverySlot).wasOk());

    EXPECT_EQ (sampleInTrackFile (recovery.getChildFile ("track_1.wav"), 100), 0.5f);
    EXPECT_EQ (sampleInTrackFile (recovery.getChildFile ("track_2.wav"), 100), 0.25f);

    // The main copy of a reel whose crash copy nobody has seen is not opened unasked, by any
    // caller: the copy stays as it was.
    editor->ejectToLibrary();
    const auto before = recovery.findChildFiles (juce::File::findFiles, false);
    const auto modified = recovery.getChildFile ("settings.xml").getLastModificationTime();
    EXPECT_FALSE (processor->loadReel ("Song", 0));
    EXPECT_EQ (processor->reelLoadError, TavrelDelayAudioProcessor::unseenCrashCopyMessage);
    EXPECT_EQ (processor->getReelName(), "Untitled");
    EXPECT_EQ (recovery.findChildFiles (juce::File::findFiles, false), before);
    EXPECT_EQ (recovery.getChildFile ("settings.xml").getLastModificationTime(), modified);
}

TEST_F (Fixture, AReelThatCannotBeReadLeavesTheLibraryShowing)
{
    editor->openReelFromLibrary ("Nowhere");
    ASSERT_TRUE (answer ("Reel Not Found", "OK"));
    EXPECT_TRUE (editor->tapeRoomShowing);
}

// A reel whose folder went away outside the program leaves the list as soon as LOAD TAPE finds
// it missing, and no other reel takes its place in the panel.
TEST_F (Fixture, AReelWhoseFolderVanishedLeavesTheListWhenItCannotBeOpened)
{
    makeReel ("Take");
    root().getChildFile ("Take").setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1));
    makeReel ("Song");

    auto& room = *editor->tapeRoom;
    const auto listed = [&room]
    {
        juce::StringArray names;
        for (const auto& row : room.rows)
            names.add (row.name);
        return names;
    };
    room.refreshReelList();
    ASSERT_EQ (listed(), juce::StringArray ({"Song", "Take"}));
    room.listBox.selectRow (0);
    ASSERT_TRUE (root().getChildFile ("Song").deleteRecursively());

    room.loadButton.triggerClick();
    ASSERT_TRUE (answer ("Reel Not Found", "OK"));
    EXPECT_EQ (listed(), juce::StringArray ({"Take"}));
    EXPECT_EQ (room.getSelectedRow(), nullptr);
    EXPECT_FALSE (room.loadButton.isVisible());
    EXPECT_TRUE (editor->tapeRoomShowing);
}

//==============================================================================
// Snapshots

TEST_F (Fixture, StatesAreSavedToSlotsTwoToFourAndLoadedBack)
{
    openChangedReel ("Song");

    for (const int slot : {2, 3, 4})
    {
        const auto title = "Save to Slot " + juce::String (slot) + "?";
        editor->handleMenuCommand (MenuCommands::saveState2 + slot - 2, -1);
        ASSERT_TRUE (answer (title, "Save State"));
        auto* done = waitForDialog ("State Saved");
        ASSERT_NE (done, nullptr);
        EXPECT_EQ (done->getProperties()["bodyText"].toString(),
                   "Mix successfully saved to Slot " + juce::String (slot) + "!");
        ASSERT_TRUE (answer ("State Saved", "OK"));
        EXPECT_TRUE (processor->reelLibrary.hasSnapshot ("Song", slot));
    }

    // Cancel writes nothing.
    root().getChildFile ("Song").getChildFile ("State_4").deleteRecursively();
    editor->handleMenuCommand (MenuCommands::saveState4, -1);
    ASSERT_TRUE (answer ("Save to Slot 4?", "Cancel"));
    EXPECT_FALSE (processor->reelLibrary.hasSnapshot ("Song", 4));

    // Loading slot 3 of a recovered reel reads its base name's slot.
    processor->setReelName ("Song (Recovered)");
    editor->handleMenuCommand (MenuCommands::loadSlot3, -1);
    ASSERT_TRUE (answer ("Load Slot 3?", "Load State"));
    ASSERT_TRUE (answer ("State Loaded", "OK"));
    EXPECT_EQ (processor->getReelName(), "Song");
    EXPECT_EQ (processor->currentSlot.load(), 3);
}

TEST_F (Fixture, AStateThatFailsToSaveIsNotReportedAsSaved)
{
    openChangedReel ("Song");
    ReelFolderWriter::setWriteLimitForTesting (0); // a full disk

    editor->handleMenuCommand (MenuCommands::saveState2, -1);
    ASSERT_TRUE (answer ("Save to Slot 2?", "Save State"));
    EXPECT_NE (waitForDialog ("Save Failed"), nullptr);
    EXPECT_EQ (FlowDialog::findOpenDialog ("State Saved"), nullptr);
    EXPECT_FALSE (processor->reelLibrary.hasSnapshot ("Song", 2));
}

TEST_F (Fixture, AMissingStateIsReportedAndTheMixStays)
{
    openChangedReel ("Song");
    editor->handleMenuCommand (MenuCommands::loadSlot2, -1);
    ASSERT_TRUE (answer ("Load Slot 2?", "Load State"));
    EXPECT_NE (waitForDialog ("State Not Loaded"), nullptr);
    EXPECT_EQ (FlowDialog::findOpenDialog ("State Loaded"), nullptr);
    EXPECT_TRUE (processor->hasUnsavedChanges());
}

//==============================================================================
// Saving and ejecting

TEST_F (Fixture, SaveReelWithoutATapeSaysSoAndRevertsAfterAMoment)
{
    editor->saveReelClicked();
    EXPECT_EQ (editor->saveReelButton.getButtonText(), "NO TAPE!");
    EXPECT_TRUE (runMessagesUntil ([&] { return editor->saveReelButton.getButtonText() == "SAVE REEL"; }));
}

TEST_F (Fixture, SaveReelSavesBehindTheProgressWindowAndSaysSaved)
{
    openChangedReel ("Song");
    editor->saveReelClicked();
    EXPECT_TRUE (runMessagesUntil ([&] { return editor->saveReelButton.getButtonText() == "SAVED!"; }));
    EXPECT_FALSE (processor->hasUnsavedChanges());
}

TEST_F (Fixture, AFailedSaveReelIsReportedNotCelebrated)
{
    openChangedReel ("Song");
    ReelFolderWriter::setWriteLimitForTesting (0);

    editor->saveReelClicked();
    EXPECT_NE (waitForDialog ("Save Failed"), nullptr);
    EXPECT_NE (editor->saveReelButton.getButtonText(), "SAVED!");
    EXPECT_TRUE (processor->hasUnsavedChanges());
}

// A crash-recovery copy that cannot be written (a full disk) is told once, not at every tick,
// and again once a copy was written and the next one fails.
TEST_F (Fixture, ARecoveryCopyThatCannotBeWrittenIsToldOnceUntilOneIsWrittenAgain)
{
    openChangedReel ("Song");
    ReelFolderWriter::setWriteLimitForTesting (0);

    // The editor's refreshes, counted: what one finds is settled once the next has run.
    std::atomic<int> refreshes{0};
    editor->millisecondClock = [&refreshes]
    {
        ++refreshes;
        return juce::Time::getMillisecondCounter();
    };
    const auto waitForTwoRefreshes = [&refreshes]
    {
        const auto from = refreshes.load();
        return runMessagesUntil ([&] { return refreshes.load() >= from + 2; });
    };

    EXPECT_TRUE (processor->saveReel (ReelFolderFormat::recoverySlot).failed());
    auto* notice = waitForDialog ("Recovery Copy Not Written");
    ASSERT_NE (notice, nullptr);
    EXPECT_TRUE (notice->getProperties()["bodyText"].toString().contains ("Save the tape to keep your changes."));
    ASSERT_TRUE (answer ("Recovery Copy Not Written", "OK"));

    EXPECT_TRUE (processor->saveReel (ReelFolderFormat::recoverySlot).failed());
    ASSERT_TRUE (waitForTwoRefreshes());
    EXPECT_EQ (FlowDialog::findOpenDialog ("Recovery Copy Not Written"), nullptr);

    ReelFolderWriter::setWriteLimitForTesting (-1);
    EXPECT_TRUE (processor->saveReel (ReelFolderFormat::recoverySlot).wasOk());
    ASSERT_TRUE (runMessagesUntil ([&] { return ! editor->backgroundSaveFailureTold; }));
    ReelFolderWriter::setWriteLimitForTesting (0);
    EXPECT_TRUE (processor->saveReel (ReelFolderFormat::recoverySlot).failed());
    EXPECT_NE (waitForDialog ("Recovery Copy Not Written"), nullptr);
}

// Memory runs out as the user's did, so short that not even the thread of a save starts: each
// save the screens start says it failed and keeps the reel unsaved. In a child process of its own.
TEST_F (Fixture, SavesThatCannotRunForLackOfMemorySaySoAndKeepTheReelUnsaved)
{
    if (const auto why = threadRefusalUnavailable(); why.isNotEmpty())
        GTEST_SKIP() << why;

    GTEST_FLAG_SET (death_test_style, "threadsafe");

    const auto child = [this]
    {
        juce::StringArray failures;
        const auto expect = [&failures] (bool condition, const juce::String& what)
        {
            if (! condition)
                failures.add (what);
        };

        openChangedReel ("Song");
        const auto before = root().getChildFile ("Song").findChildFiles (juce::File::findFilesAndDirectories, true);

        // The program's timer thread runs from its first moment; here it starts at the first timer.
        struct FirstTick : juce::Timer
        {
            bool ticked = false;
            void timerCallback() override { ticked = true; stopTimer(); }
        } firstTick;
        firstTick.startTimer (1);
        runMessagesUntil ([&] { return firstTick.ticked; });

        // No memory is left for a thread's stack, whatever the other threads give back meanwhile.
        expect (refuseThreadStarts().isEmpty(), "new threads could not be refused");

        std::optional<juce::Result> quitSave;
        const auto saveReelShown = [&]
        {
            if (editor->saveReelButton.getButtonText() == "SAVED!")
                return std::optional<juce::Result> (juce::Result::ok());

            if (auto* notice = FlowDialog::findOpenDialog ("Save Failed"))
                return std::optional<juce::Result> (
                    juce::Result::fail (notice->getProperties()[SafeAlertWindow::bodyTextProperty].toString()));

            return std::optional<juce::Result>();
        };

        struct Case
        {
            const char* path;
            std::function<void()> start;
            std::function<std::optional<juce::Result>()> outcome;
        };

        const Case cases[] = {
            {"File > Save Reel and Ctrl+S", [&] { editor->handleMenuCommand (MenuCommands::saveReel, -1); },
             saveReelShown},
            {"the save before quitting",
             [&] { (new QuitSaveThread (*processor, [&] (juce::Result saved) { quitSave = saved; }))->launchThread(); },
             [&] { return quitSave; }},
        };

        for (const auto& c : cases)
        {
            const juce::String path (c.path);

            {
                // Little memory for the windows.
                const ScopedMemoryShortage shortage (4, 1 << 20);
                c.start();
            }

            // A save whose thread could not start is not one under way: a quit now must not
            // wait for it.
            expect (processor->userSavesUnderWay.load() == 0, path + ": a save that never ran is waited for");

            runMessagesUntil ([&] { return c.outcome().has_value(); });
            const auto result = c.outcome().value_or (juce::Result::ok());

            expect (result.failed(), path + ": reported as saved");
            expect (result.getErrorMessage().contains ("memory"), path + ": " + result.getErrorMessage());
            expect (processor->hasUnsavedChanges(), path + ": the reel was marked saved");
            expect (processor->getReelName() == "Song", path + ": the open reel is " + processor->getReelName());
            expect (root().getChildFile ("Song").findChildFiles (juce::File::findFilesAndDirectories, true) == before,
                    path + ": the reel's folder changed");
            dismissAllDialogs();
        }

        for (const auto& failure : failures)
            std::cerr << failure << std::endl;

        std::_Exit (failures.isEmpty() ? 0 : 1); // at once: the processor's threads still run
    };

    EXPECT_EXIT (child(), ::testing::ExitedWithCode (0), "");
}

TEST_F (Fixture, EjectAsksOnlyWithUnsavedChanges)
{
    makeReel ("Song");
    ASSERT_TRUE (editor->openReelAndResetView ("Song", 0));
    processor->clearUnsavedChanges();

    editor->handleMenuCommand (MenuCommands::closeReel, -1);
    EXPECT_EQ (FlowDialog::findOpenDialog(), nullptr);
    EXPECT_TRUE (editor->tapeRoomShowing);
    EXPECT_EQ (processor->getReelName(), "Untitled");
}

TEST_F (Fixture, SaveAndEjectSavesFirst)
{
    openChangedReel ("Song");
    processor->parameters.state.setProperty ("TrackName_1", "Kick", nullptr);

    editor->ejectClicked();
    auto* dialog = waitForDialog ("Eject Reel");
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (buttonTexts (*dialog), juce::StringArray ({"Save & Eject", "Eject (Discard Changes)", "Cancel"}));
    ASSERT_TRUE (answer ("Eject Reel", "Save & Eject"));

    EXPECT_TRUE (editor->tapeRoomShowing);
    EXPECT_EQ (processor->getReelName(), "Untitled");
    ASSERT_TRUE (processor->loadReel ("Song", 0));
    EXPECT_EQ (processor->parameters.state.getProperty ("TrackName_1").toString(), "Kick");
}

TEST_F (Fixture, SaveAndEjectThatFailsKeepsTheReelOpen)
{
    openChangedReel ("Song");
    ReelFolderWriter::setWriteLimitForTesting (0);

    editor->ejectClicked();
    ASSERT_TRUE (answer ("Eject Reel", "Save & Eject"));
    EXPECT_NE (waitForDialog ("Save Failed"), nullptr);
    EXPECT_FALSE (editor->tapeRoomShowing);
    EXPECT_EQ (processor->getReelName(), "Song");
    EXPECT_TRUE (processor->hasUnsavedChanges());
}

TEST_F (Fixture, EjectDiscardingChangesRemovesTheRecoveryCopy)
{
    openChangedReel ("Song");
    writeNewerRecovery (*processor, root().getChildFile ("Song"));

    editor->ejectClicked();
    ASSERT_TRUE (answer ("Eject Reel", "Eject (Discard Changes)"));
    EXPECT_TRUE (editor->tapeRoomShowing);
    EXPECT_FALSE (root().getChildFile ("Song").getChildFile ("Recovery").exists());
}

// SAVE REEL deletes the recovery copy of the reel it wrote, found by its folder's name, and no
// other: a recovered reel's when it is saved over its original, and that of a reel whose name
// holds "(Recovered)" elsewhere, which is a reel of its own and not the one named without it.
TEST_F (Fixture, ASaveDeletesTheRecoveryCopyOfTheReelItWroteAndNoOther)
{
    // "Take 2" holds a crash copy nobody has chosen about yet.
    openChangedReel ("Take 2");
    writeNewerRecovery (*processor, root().getChildFile ("Take 2"));
    editor->ejectToLibrary();
    const auto other = root().getChildFile ("Take 2");
    const auto otherSaved = Platform::getModificationTimeNanoseconds (other.getChildFile (StorageIds::settingsFile));
    const auto otherCopy = other.getChildFile ("Recovery").getChildFile (StorageIds::settingsFile);
    const auto otherCopied = Platform::getModificationTimeNanoseconds (otherCopy);

    const struct
    {
        const char* reel;
        std::function<void()> open; // with unsaved changes and a recovery copy of them
        const char* answer;         // to "Save Recovered Reel", if it asks
    } cases[] = {
        {"Take",
         [&]
         {
             openChangedReel ("Take");
             writeNewerRecovery (*processor, root().getChildFile ("Take"));
             editor->ejectToLibrary();
             ASSERT_TRUE (editor->openReelAndResetView ("Take", -1));
             ASSERT_EQ (processor->getReelName(), "Take (Recovered)");
             processor->unsavedChanges = true;
         },
         "Overwrite Original"},
        {"Take (Recovered) 2",
         [&]
         {
             openChangedReel ("Take (Recovered) 2");
             ASSERT_TRUE (processor->saveReel (ReelFolderFormat::recoverySlot).wasOk()); // as the auto-saver does
         },
         nullptr},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reel);
        c.open();
        const auto folder = root().getChildFile (c.reel);
        EXPECT_TRUE (folder.getChildFile ("Recovery").isDirectory());

        editor->saveReelClicked();
        if (c.answer != nullptr)
        {
            ASSERT_TRUE (answer ("Save Recovered Reel", c.answer));
        }

        EXPECT_TRUE (userSaveSucceeded (*processor));
        EXPECT_EQ (processor->getReelName(), juce::String (c.reel));
        EXPECT_FALSE (folder.getChildFile ("Recovery").exists());

        EXPECT_EQ (Platform::getModificationTimeNanoseconds (other.getChildFile (StorageIds::settingsFile)),
                   otherSaved);
        EXPECT_EQ (Platform::getModificationTimeNanoseconds (otherCopy), otherCopied);
        EXPECT_TRUE (processor->reelLibrary.hasNewerRecovery ("Take 2"));
        editor->ejectToLibrary();
    }
}

TEST_F (Fixture, SaveAsValidatesTheNameAndAsksBeforeReplacing)
{
    makeReel ("Other");
    openChangedReel ("Song");

    editor->handleMenuCommand (MenuCommands::saveAs, -1);
    auto* dialog = waitForDialog ("Save As...");
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getTextEditorContents ("newName"), "Song Copy");

    // Blanks only: nothing at all.
    dialog->getTextEditor ("newName")->setText ("   ");
    ASSERT_TRUE (answer ("Save As...", "Save"));
    runMessages (20);
    EXPECT_EQ (FlowDialog::findOpenDialog(), nullptr);

    // A name that cannot be a reel is refused with the library's reason.
    editor->handleMenuCommand (MenuCommands::saveAs, -1);
    waitForDialog ("Save As...")->getTextEditor ("newName")->setText ("a/b");
    ASSERT_TRUE (answer ("Save As...", "Save"));
    ASSERT_TRUE (answer ("Invalid Name", "OK"));
    EXPECT_EQ (processor->getReelName(), "Song");

    // An existing reel is replaced only when the user says so.
    editor->handleMenuCommand (MenuCommands::saveAs, -1);
    waitForDialog ("Save As...")->getTextEditor ("newName")->setText ("Other");
    ASSERT_TRUE (answer ("Save As...", "Save"));
    ASSERT_TRUE (answer ("Replace Reel?", "Cancel"));
    EXPECT_EQ (processor->getReelName(), "Song");

    editor->handleMenuCommand (MenuCommands::saveAs, -1);
    waitForDialog ("Save As...")->getTextEditor ("newName")->setText ("Other");
    ASSERT_TRUE (answer ("Save As...", "Save"));
    ASSERT_TRUE (answer ("Replace Reel?", "Replace"));
    EXPECT_EQ (processor->getReelName(), "Other");
    EXPECT_FALSE (processor->hasUnsavedChanges());

    // A free name saves a new reel.
    editor->handleMenuCommand (MenuCommands::saveAs, -1);
    ASSERT_TRUE (answer ("Save As...", "Save"));
    EXPECT_EQ (processor->getReelName(), "Other Copy");
    EXPECT_TRUE (root().getChildFile ("Other Copy").getChildFile (StorageIds::settingsFile).existsAsFile());
}

// A save-as the full disk refuses leaves no empty tape in the tape room; a reel it was to
// replace stays as it was.
TEST_F (Fixture, ASaveAsThatFailsLeavesNoTapeBehind)
{
    makeReel ("Other");
    openChangedReel ("Song");
    const auto other = root().getChildFile ("Other").getChildFile (StorageIds::settingsFile).loadFileAsString();
    ReelFolderWriter::setWriteLimitForTesting (0);

    editor->handleMenuCommand (MenuCommands::saveAs, -1);
    waitForDialog ("Save As...")->getTextEditor ("newName")->setText ("Ghost Two");
    ASSERT_TRUE (answer ("Save As...", "Save"));
    ASSERT_TRUE (answer ("Save Failed", "OK"));

    editor->handleMenuCommand (MenuCommands::saveAs, -1);
    waitForDialog ("Save As...")->getTextEditor ("newName")->setText ("Other");
    ASSERT_TRUE (answer ("Save As...", "Save"));
    ASSERT_TRUE (answer ("Replace Reel?", "Replace"));
    ASSERT_TRUE (answer ("Save Failed", "OK"));

    EXPECT_EQ (processor->getReelName(), "Song");
    EXPECT_TRUE (processor->hasUnsavedChanges());
    EXPECT_EQ (libraryFolders().joinIntoString (", "), "Other, Song");
    EXPECT_EQ (root().getChildFile ("Other").getChildFile (StorageIds::settingsFile).loadFileAsString(), other);

    editor->tapeRoom->refreshReelList();
    juce::StringArray listed;
    for (const auto& row : editor->tapeRoom->rows)
        listed.add (row.name);
    listed.sort (true);
    EXPECT_EQ (listed.joinIntoString (", "), "Other, Song");
}

//==============================================================================
// Opening from the menu

TEST_F (Fixture, AnArchiveOpensTheReelTheImportMade)
{
    makeReel ("B");
    const auto archive = temp / "B.zip";
    ASSERT_TRUE (processor->reelLibrary.zipReel ("B", archive).wasOk());

    editor->openReelChosen (archive);
    EXPECT_EQ (processor->getReelName(), "B (2)"); // "B" was taken: the import chose another name
    EXPECT_EQ (editor->trackPageButton.getButtonText(), "TRACKS\n1 - 8");
    EXPECT_TRUE (archive.existsAsFile());
    EXPECT_EQ (libraryFolders(), juce::StringArray ({"B", "B (2)"}));

    // An archive that holds no reel says so, leaves no folder and keeps the open reel.
    const auto damaged = temp / "Damaged.zip";
    {
        juce::ZipFile::Builder builder;
        builder.addEntry (new juce::MemoryInputStream ("no reel here", 12, false), 0, "readme.txt",
                          juce::Time::getCurrentTime());
        juce::FileOutputStream out (damaged);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (builder.writeToStream (out, nullptr));
    }
    editor->openReelChosen (damaged);
    ASSERT_TRUE (answer ("Import Failed", "OK"));
    EXPECT_EQ (processor->getReelName(), "B (2)");
    EXPECT_EQ (libraryFolders(), juce::StringArray ({"B", "B (2)"}));
    EXPECT_TRUE (damaged.existsAsFile());
}

TEST_F (Fixture, APointerFileOpensItsReelAndLeavesNoFolderBehind)
{
    makeReel ("Song");
    const auto pointer = root().getChildFile ("Song").getChildFile ("Song.reel");
    ASSERT_TRUE (pointer.existsAsFile());

    editor->openReelChosen (pointer);
    EXPECT_EQ (processor->getReelName(), "Song");
    EXPECT_EQ (libraryFolders(), juce::StringArray ({"Song"}));

    // A pointer that lost its reel says so and makes nothing.
    const auto stray = temp / "Lost.reel";
    stray.replaceWithText ("pointer");
    editor->openReelChosen (stray);
    ASSERT_TRUE (answer ("Missing Audio Files", "OK"));
    EXPECT_EQ (libraryFolders(), juce::StringArray ({"Song"}));
}

TEST_F (Fixture, ADamagedOrForeignBackupIsNotTakenForAPointer)
{
    makeReel ("Song");
    const auto archive = temp / "Song backup.zip";
    ASSERT_TRUE (processor->reelLibrary.zipReel ("Song", archive).wasOk());
    juce::MemoryBlock whole;
    ASSERT_TRUE (archive.loadFileAsData (whole));

    // Cut short (a download that stopped): the archive's directory at its end is gone.
    const auto writeHalf = [&whole] (const juce::File& file)
    { return file.replaceWithData (whole.getData(), whole.getSize() / 2); };

    const auto cutZip = temp / "Cut.zip";
    const auto cutBackup = temp / "Cut Backup.reel"; // backups carry ".reel" too
    const auto foreign = temp / "Holiday.zip";
    ASSERT_TRUE (writeHalf (cutZip));
    ASSERT_TRUE (writeHalf (cutBackup));
    ASSERT_TRUE (foreign.replaceWithText ("a photo album, not an archive"));

    for (const auto& file : {cutZip, cutBackup, foreign})
    {
        editor->openReelChosen (file);
        auto* dialog = waitForDialog ("Not a Reel Backup");
        ASSERT_NE (dialog, nullptr) << file.getFileName();
        EXPECT_TRUE (dialog->getProperties()["bodyText"].toString().contains ("\"" + file.getFileName() + "\""));
        ASSERT_TRUE (answer ("Not a Reel Backup", "OK"));
        EXPECT_EQ (processor->getReelName(), "Untitled");
        EXPECT_EQ (libraryFolders(), juce::StringArray ({"Song"}));
    }
}

TEST_F (Fixture, FoldersMustBeReelsInTheLibrary)
{
    makeReel ("Song");
    const auto empty = temp / "Empty";
    empty.createDirectory();
    editor->openReelChosen (empty);
    ASSERT_TRUE (answer ("Invalid Reel", "OK"));

    editor->openReelChosen (root().getChildFile ("Song"));
    EXPECT_EQ (processor->getReelName(), "Song");

    // Nothing happens for a file of another kind or a path that does not exist.
    editor->openReelChosen (temp / "missing.zip");
    const auto text = temp / "notes.txt";
    text.replaceWithText ("x");
    editor->openReelChosen (text);
    runMessages (20);
    EXPECT_EQ (FlowDialog::findOpenDialog(), nullptr);
}

TEST_F (Fixture, OpeningAnotherReelGoesOnOnlyWhenTheSaveWorked)
{
    makeReel ("Next");
    openChangedReel ("Song");

    ReelFolderWriter::setWriteLimitForTesting (0);
    editor->openReelFromMenu ("Next");
    ASSERT_TRUE (answer ("Open Reel", "Save"));
    EXPECT_NE (waitForDialog ("Save Failed"), nullptr);
    EXPECT_EQ (processor->getReelName(), "Song");
    EXPECT_TRUE (processor->hasUnsavedChanges());
    dismissAllDialogs();

    ReelFolderWriter::setWriteLimitForTesting (-1);
    editor->openReelFromMenu ("Next");
    ASSERT_TRUE (answer ("Open Reel", "Save"));
    EXPECT_EQ (processor->getReelName(), "Next");
}

// A reel whose tape the memory cannot hold is not opened, from the library or over an open reel,
// and a new tape that could not be opened is not made: each says why and leaves the screen.
TEST_F (Fixture, AReelTooBigForTheMemoryIsNotOpenedOrMadeAndTheScreenStays)
{
    makeReel ("Big");
    auto& room = *editor->tapeRoom;
    room.refreshReelList();
    room.listBox.selectRow (0);

    {
        const Platform::ScopedAvailableMemoryOverride nothingFree (1);
        room.loadButton.triggerClick();
        auto* notice = waitForDialog ("Reel Not Opened");
        ASSERT_NE (notice, nullptr);
        EXPECT_TRUE (notice->getProperties()[SafeAlertWindow::bodyTextProperty].toString().contains ("memory"));
        ASSERT_TRUE (answer ("Reel Not Opened", "OK"));
        EXPECT_TRUE (editor->tapeRoomShowing);
        EXPECT_EQ (processor->getReelName(), "Untitled");
        ASSERT_NE (room.getSelectedRow(), nullptr);
        EXPECT_EQ (room.getSelectedRow()->name, "Big");

        room.createTape ("Huge", 3600, 24, 48000.0);
        ASSERT_TRUE (answer ("Tape Not Created", "OK"));
        EXPECT_EQ (libraryFolders(), juce::StringArray ({"Big"}));
        EXPECT_TRUE (editor->tapeRoomShowing);
    }

    openChangedReel ("Song");
    processor->tracks[0].getAudio().setSample (0, 100, 0.5f);
    processor->tracks[0].dirty = true;

    const Platform::ScopedAvailableMemoryOverride nothingFree (1);
    editor->openReelFromMenu ("Big");
    ASSERT_TRUE (answer ("Open Reel", "Save"));
    ASSERT_TRUE (answer ("Reel Not Opened", "OK"));
    EXPECT_FALSE (editor->tapeRoomShowing);
    EXPECT_EQ (processor->getReelName(), "Song");
    EXPECT_EQ (processor->tracks[0].getAudio().getSample (0, 100), 0.5f);
}

TEST_F (Fixture, DontSaveConfirmsBeforeDiscarding)
{
    makeReel ("Next");
    openChangedReel ("Song");

    editor->openReelFromMenu ("Next");
    ASSERT_TRUE (answer ("Open Reel", "Don't Save"));
    ASSERT_TRUE (answer ("Discard Changes?", "Cancel"));
    EXPECT_EQ (processor->getReelName(), "Song");

    editor->openReelFromMenu ("Next");
    ASSERT_TRUE (answer ("Open Reel", "Don't Save"));
    ASSERT_TRUE (answer ("Discard Changes?", "Yes, Discard"));
    EXPECT_EQ (processor->getReelName(), "Next");
}

//==============================================================================
// The low-rate device prompt of the library path

namespace
{
struct DeviceFixture : public FlowsFixture
{
    void SetUp() override
    {
        FlowsFixture::SetUp();
        SimulatedAudioDevice::Config config;
        config.name = "Headset";
        config.clock = SimulatedAudioDevice::Clock::manual;
        config.sampleRates = {22050.0, 44100.0, 48000.0};
        manager.addAudioDeviceType (
            std::make_unique<SimulatedAudioDeviceType> (juce::Array<SimulatedAudioDevice::Config>{config}));
        manager.setCurrentAudioDeviceType (SimulatedAudioDeviceType::typeName, true);
        processor->deviceManager = &manager;
    }

    void TearDown() override
    {
        processor->deviceManager = nullptr;
        manager.closeAudioDevice();
        FlowsFixture::TearDown();
    }

    void openDeviceAt (double rate)
    {
        juce::AudioDeviceManager::AudioDeviceSetup setup;
        setup.outputDeviceName = setup.inputDeviceName = "Headset";
        setup.sampleRate = rate;
        setup.useDefaultInputChannels = false;
        setup.inputChannels.setRange (0, 2, true);
        ASSERT_EQ (manager.initialise (2, 2, nullptr, false, {}, &setup), juce::String());
        ASSERT_EQ (manager.getCurrentAudioDevice()->getCurrentSampleRate(), rate);
    }

    juce::AudioDeviceManager manager;
};
} // namespace

TEST_F (DeviceFixture, ADeviceAbove24kHzIsNotQuestioned)
{
    makeReel ("Song");
    openDeviceAt (44100.0);
    editor->openReelFromLibrary ("Song");
    EXPECT_EQ (FlowDialog::findOpenDialog(), nullptr);
    EXPECT_EQ (processor->getReelName(), "Song");
}

TEST_F (DeviceFixture, ALowRateDeviceIsOfferedFortyEightKilohertzWithoutItsMicrophone)
{
    makeReel ("Song");
    openDeviceAt (22050.0);

    // Keep: the reel opens at once and the inputs stay.
    editor->openReelFromLibrary ("Song");
    EXPECT_TRUE (editor->tapeRoomShowing);
    ASSERT_TRUE (answer ("Bluetooth Audio", "Keep Mic (24kHz)"));
    EXPECT_EQ (processor->getReelName(), "Song");
    EXPECT_GT (manager.getCurrentAudioDevice()->getActiveInputChannels().countNumberOfSetBits(), 0);

    editor->ejectToLibrary();
    openDeviceAt (22050.0);

    // Disable: the device loses its inputs and runs at 48 kHz; the reel opens half a second later.
    editor->openReelFromLibrary ("Song");
    ASSERT_TRUE (answer ("Bluetooth Audio", "Disable Mic (48kHz)"));
    EXPECT_EQ (manager.getCurrentAudioDevice()->getCurrentSampleRate(), 48000.0);
    EXPECT_EQ (manager.getCurrentAudioDevice()->getActiveInputChannels().countNumberOfSetBits(), 0);
    EXPECT_TRUE (editor->tapeRoomShowing);
    EXPECT_TRUE (runMessagesUntil ([&] { return processor->getReelName() == "Song"; }));
    EXPECT_FALSE (editor->tapeRoomShowing);
}

TEST_F (Fixture, ARecoveredReelIsSavedOverItsOriginalOrAsACopyBesideIt)
{
    openChangedReel ("Song");
    writeNewerRecovery (*processor, root().getChildFile ("Song"));
    editor->ejectToLibrary();

    ASSERT_TRUE (editor->openReelAndResetView ("Song", -1));
    ASSERT_EQ (processor->getReelName(), "Song (Recovered)");
    processor->unsavedChanges = true;

    editor->saveReelClicked();
    auto* dialog = waitForDialog ("Save Recovered Reel");
    ASSERT_NE (dialog, nullptr);
    EXPECT_TRUE (dialog->getProperties()["bodyText"].toString().contains ("overwrite the original 'Song'"));
    ASSERT_TRUE (answer ("Save Recovered Reel", "Save as Copy"));
    EXPECT_TRUE (userSaveSucceeded (*processor));
    EXPECT_EQ (processor->getReelName(), "Song Copy");
    EXPECT_TRUE (root().getChildFile ("Song Copy").getChildFile (StorageIds::settingsFile).existsAsFile());

    editor->ejectToLibrary();
    ASSERT_TRUE (editor->openReelAndResetView ("Song", -1));
    editor->saveReelClicked();
    ASSERT_TRUE (answer ("Save Recovered Reel", "Overwrite Original"));
    EXPECT_TRUE (runMessagesUntil (
        [&] { return processor->getReelName() == "Song" && ! processor->hasUnsavedChanges(); }));

    // The save's thread ends after the reel counts as saved: the processor must outlive it.
    EXPECT_TRUE (runMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
    EXPECT_EQ (FlowDialog::findOpenDialog ("Save Failed"), nullptr);
}

// Ejecting or opening another reel saves a recovered reel only the way the user chose: over
// its original, or as a copy beside it; Cancel saves nothing.
TEST_F (Fixture, EverySaveOfARecoveredReelAsksWhetherItGoesOverTheOriginal)
{
    openChangedReel ("Song");
    writeNewerRecovery (*processor, root().getChildFile ("Song"));
    editor->ejectToLibrary();
    makeReel ("Next");
    const auto original = root().getChildFile ("Song").getChildFile (StorageIds::settingsFile);
    const auto savedBefore = Platform::getModificationTimeNanoseconds (original);

    const struct
    {
        const char* path;
        std::function<void()> start;
        const char* title;
        const char* button;
        const char* openAfterwards;
    } cases[] = {
        {"Save & Eject", [&] { editor->ejectClicked(); }, "Eject Reel", "Save & Eject", "Untitled"},
        {"Save before another reel opens", [&] { editor->openReelFromMenu ("Next"); }, "Open Reel", "Save", "Next"},
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (editor->openReelAndResetView ("Song", -1)) << c.path;
        processor->unsavedChanges = true;
        const auto copiesBefore = libraryFolders().size();

        // Cancel: nothing saved, the recovered reel stays open as it was.
        c.start();
        ASSERT_TRUE (answer (c.title, c.button)) << c.path;
        ASSERT_TRUE (answer ("Save Recovered Reel", "Cancel")) << c.path;
        EXPECT_EQ (processor->getReelName(), "Song (Recovered)") << c.path;
        EXPECT_TRUE (processor->hasUnsavedChanges()) << c.path;

        // Save as Copy: a reel of its own, the original as it was, and the flow goes on.
        c.start();
        ASSERT_TRUE (answer (c.title, c.button)) << c.path;
        ASSERT_TRUE (answer ("Save Recovered Reel", "Save as Copy")) << c.path;
        EXPECT_EQ (processor->getReelName(), juce::String (c.openAfterwards)) << c.path;
        EXPECT_EQ (libraryFolders().size(), copiesBefore + 1) << c.path;
        EXPECT_EQ (Platform::getModificationTimeNanoseconds (original), savedBefore) << c.path;
        EXPECT_TRUE (processor->reelLibrary.hasNewerRecovery ("Song")) << c.path;
        editor->ejectToLibrary();
    }
}

TEST_F (Fixture, ADialogStillOpenWhenTheEditorGoesKeepsNoLookOfIt)
{
    openChangedReel ("Song");
    editor->ejectClicked();
    auto* dialog = waitForDialog ("Eject Reel");
    ASSERT_NE (dialog, nullptr);
    const auto* editorLook = &editor->getEditorLook();
    ASSERT_EQ (&dialog->getLookAndFeel(), editorLook);

    editor.reset();
    EXPECT_NE (&dialog->getLookAndFeel(), editorLook);

    // Its answer reaches no editor.
    if (auto* open = FlowDialog::findOpenDialog ("Eject Reel"))
        open->exitModalState (1);
    runMessages (50);
    EXPECT_EQ (processor->getReelName(), "Song");
}
