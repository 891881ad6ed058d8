#include "TapeRoomTestSupport.h"

#include "ui/deck/BackupThread.h"
#include "ui/deck/ProgressWindowThread.h"

#include <atomic>
#include <functional>

using TapeRoomTest::TapeRoomFixture;
using TapeRoomTest::modalDialog;

namespace
{
/** A worker that runs until asked to stop and then cleans up until the test lets it finish. */
struct SlowWorker : public ProgressWindowThread
{
    SlowWorker (std::atomic<bool>& cleanedUp, std::atomic<bool>& mayFinishCleaning, std::function<void (bool)> done)
        : ProgressWindowThread ("Working...", true, true), cleaned (cleanedUp), mayFinish (mayFinishCleaning),
          onDone (std::move (done))
    {
    }

    void run() override
    {
        while (! threadShouldExit())
            wait (5);

        Waits::waitUntil ([this] { return mayFinish.load(); });
        cleaned = true;
    }

    void threadComplete (bool cancelled) override
    {
        auto done = std::move (onDone);
        delete this;
        done (cancelled);
    }

    std::atomic<bool>& cleaned;
    std::atomic<bool>& mayFinish;
    std::function<void (bool)> onDone;
};

/** Fills a file with noise, which the compressor cannot shrink. */
void writeNoise (const juce::File& file, int megabytes)
{
    juce::FileOutputStream out (file);
    out.setPosition (0);
    out.truncate();
    juce::Random random (7);
    juce::HeapBlock<char> block (1 << 20);
    for (int i = 0; i < megabytes; ++i)
    {
        random.fillBitsRandomly (block.getData(), 1 << 20);
        out.write (block.getData(), 1 << 20);
    }
}
} // namespace

TEST (ProgressWindowThread, CancelWaitsForTheWorkerWithoutBlockingOrKillingIt)
{
    if (! TapeRoomTest::displayAvailable())
        GTEST_SKIP() << "needs a display";

    std::atomic<bool> cleanedUp{false}, mayFinish{false};
    bool finished = false, reportedCancel = false, cleanedBeforeReport = false;
    auto* worker = new SlowWorker (cleanedUp, mayFinish, [&] (bool cancelled) {
        finished = true;
        reportedCancel = cancelled;
        cleanedBeforeReport = cleanedUp;
    });
    auto* window = worker->getAlertWindow();
    worker->launchThread();
    TapeRoomTest::runMessages (150);

    window->triggerButtonClick ("Cancel");
    ASSERT_TRUE (TapeRoomTest::runMessagesUntil ([&] { return window->getProperties()["bodyText"] == "Cancelling..."; }));
    EXPECT_TRUE (window->isCurrentlyModal()); // still up while the worker cleans up

    // The message loop runs on meanwhile.
    bool messageDelivered = false;
    juce::MessageManager::callAsync ([&] { messageDelivered = true; });
    EXPECT_TRUE (TapeRoomTest::runMessagesUntil ([&] { return messageDelivered; }));
    EXPECT_FALSE (finished);

    mayFinish = true;
    ASSERT_TRUE (TapeRoomTest::runMessagesUntil ([&] { return finished; }));
    EXPECT_TRUE (reportedCancel);
    EXPECT_TRUE (cleanedBeforeReport);
}

TEST_F (TapeRoomFixture, BackupWritesAnArchiveThatOpenBringsBackAsANewReel)
{
    requireDisplay();
    makeReel ("Song");
    root.getFile().getChildFile ("Song/track_1.wav").replaceWithText ("audio");
    select ("Song");
    const TempDir home ("dravin8-home");

    room->startBackup ("Song", home / "Backup.zip");
    auto* backup = dynamic_cast<juce::AlertWindow*> (modalDialog());
    ASSERT_NE (backup, nullptr);
    EXPECT_EQ (backup->getName(), "Backing up Tape...");
    ASSERT_TRUE (TapeRoomTest::runMessagesUntil ([&] {
        auto* dialog = modalDialog();
        return dialog != nullptr && dialog->getName() == "Backup Complete";
    }));
    EXPECT_TRUE (TapeRoomTest::bodyOf (modalDialog()).contains ((home / "Backup.zip").getFullPathName()));
    TapeRoomTest::press (modalDialog(), "OK");
    ASSERT_TRUE ((home / "Backup.zip").existsAsFile());

    // OPEN... of the archive named after the reel, as the chooser proposes, unpacks it beside the original.
    ASSERT_TRUE ((home / "Backup.zip").copyFileTo (home / "Song.reel"));
    room->openChosenReel (home / "Song.reel");
    EXPECT_EQ (opened, juce::StringArray ({"Song (2)"}));
    EXPECT_EQ (root.getFile().getChildFile ("Song (2)/track_1.wav").loadFileAsString(), "audio");
}

namespace
{
/** The open "Backup Reel" chooser (the framework's own, with no desktop one), or null. */
juce::FileChooserDialogBox* backupChooser()
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::TopLevelWindow::getTopLevelWindow (i));
            box != nullptr && box->getName() == TapeRoomTexts::backupChooserTitle && box->isShowing())
            return box;
    return nullptr;
}

template <typename Type> Type* findIn (juce::Component& parent, std::function<bool (Type&)> wanted)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Type*> (child); found != nullptr && wanted (*found))
            return found;
        if (auto* deeper = findIn<Type> (*child, wanted))
            return deeper;
    }
    return nullptr;
}
} // namespace

// BACKUP ZIP: the chooser proposes the reel's name with ".reel", ready to be typed over; a name
// typed with ".zip" or ".reel" is written as typed, one with neither gets ".reel" added (after a
// question when that file exists, which the chooser did not ask about). Either kind opens again.
TEST_F (TapeRoomFixture, BackupIsWrittenUnderTheNameTypedWithReelAddedOnlyWhenNoExtensionWas)
{
    requireDisplay();
    makeReel ("Song");
    root.getFile().getChildFile ("Song/track_1.wav").replaceWithText ("audio");
    select ("Song");
    const TempDir home ("dravin8-home");

    // BACKUP ZIP, the name typed into the chooser's field and Save; false when no chooser came.
    const auto backUpAs = [&] (const juce::String& typed)
    {
        room->backupButton.triggerClick();
        if (! TapeRoomTest::runMessagesUntil ([] { return backupChooser() != nullptr; }))
            return false;
        auto* chooser = backupChooser();
        auto* field = findIn<juce::TextEditor> (*chooser, [] (juce::TextEditor&) { return true; });
        auto* save = findIn<juce::TextButton> (*chooser, [] (juce::TextButton& b) { return b.getButtonText() == "Save"; });
        EXPECT_NE (field, nullptr);
        EXPECT_NE (save, nullptr);
        if (field == nullptr || save == nullptr)
            return false;

        // The window system gives the new window the focus: the keys go to the name field, its
        // proposed name selected, so what is typed replaces it.
        if (! TapeRoomTest::runMessagesUntil ([chooser] {
                if (! chooser->hasKeyboardFocus (true))
                    chooser->grabKeyboardFocus();
                return chooser->hasKeyboardFocus (true);
            }))
            return false;
        EXPECT_TRUE (field->hasKeyboardFocus (false));
        EXPECT_EQ (field->getText(), "Song.reel");
        EXPECT_EQ (field->getHighlightedRegion(), juce::Range<int> (0, field->getTotalNumChars()));
        for (const auto key : typed)
            chooser->getPeer()->handleKeyPress (juce::KeyPress ((int)key, {}, key));
        EXPECT_EQ (field->getText(), typed);
        save->triggerClick();
        return TapeRoomTest::runMessagesUntil ([] { return backupChooser() == nullptr; });
    };
    const auto waitForCompletion = [&]
    {
        const bool done = TapeRoomTest::runMessagesUntil ([] {
            auto* dialog = modalDialog();
            return dialog != nullptr && dialog->getName() == "Backup Complete";
        });
        if (done)
            TapeRoomTest::press (modalDialog(), "OK");
        return done;
    };

    const struct
    {
        const char* typed;
        const char* written;
    } cases[] = {
        {"Take.zip", "Take.zip"}, {"Keep.reel", "Keep.reel"}, {"Loud.ZIP", "Loud.ZIP"},
        {"Plain", "Plain.reel"},  {"mix.final", "mix.final.reel"},
    };

    int files = 0;
    for (const auto& c : cases)
    {
        ASSERT_TRUE (backUpAs ((home / c.typed).getFullPathName())) << c.typed;
        ASSERT_TRUE (waitForCompletion()) << c.typed;
        EXPECT_TRUE ((home / c.written).existsAsFile()) << c.typed;
        EXPECT_EQ (home.getFile().getNumberOfChildFiles (juce::File::findFilesAndDirectories), ++files)
            << c.typed << ": nothing else is written";
    }

    // Both kinds open again as new reels.
    room->openChosenReel (home / "Take.zip");
    room->openChosenReel (home / "Keep.reel");
    EXPECT_EQ (opened, juce::StringArray ({"Take", "Keep"}));
    EXPECT_EQ (root.getFile().getChildFile ("Take/track_1.wav").loadFileAsString(), "audio");
    EXPECT_EQ (root.getFile().getChildFile ("Keep/track_1.wav").loadFileAsString(), "audio");

    // "Plain" again: Plain.reel exists, so the question comes first; Cancel keeps the old file.
    select ("Song"); // opening selected the new reels
    const auto plain = home / "Plain.reel";
    ASSERT_TRUE (plain.replaceWithText ("an older backup"));
    ASSERT_TRUE (backUpAs ((home / "Plain").getFullPathName()));
    auto* question = modalDialog();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getName(), TapeRoomTexts::replaceBackupTitle);
    EXPECT_TRUE (TapeRoomTest::bodyOf (question).startsWith ("\"Plain.reel\" already exists"));
    TapeRoomTest::press (question, "Cancel");
    EXPECT_EQ (plain.loadFileAsString(), "an older backup");

    ASSERT_TRUE (backUpAs ((home / "Plain").getFullPathName()));
    TapeRoomTest::press (modalDialog(), TapeRoomTexts::replaceBackupButton);
    ASSERT_TRUE (waitForCompletion());
    EXPECT_NE (plain.loadFileAsString(), "an older backup");
}

// The open tape is saved before its backup; when that save fails, a backup would hold an
// older copy than the one heard, so none is offered and the reason is given.
TEST_F (TapeRoomFixture, BackupOfAnOpenTapeThatCannotBeSavedFirstIsNotWrittenAndSaysWhy)
{
    requireDisplay();
    makeReel ("Song");
    select ("Song");
    saveResult = juce::Result::fail ("Stop the recording before saving the tape.");

    room->backupButton.triggerClick();
    ASSERT_TRUE (TapeRoomTest::runMessagesUntil ([] { return modalDialog() != nullptr; }));
    EXPECT_EQ (modalDialog()->getName(), TapeRoomTexts::backupNotWrittenTitle);
    EXPECT_TRUE (TapeRoomTest::bodyOf (modalDialog()).contains ("Stop the recording"));
    EXPECT_EQ (backupChooser(), nullptr);
    EXPECT_EQ (saved, juce::StringArray ({"Song"}));
}

TEST_F (TapeRoomFixture, CancelledBackupLeavesNoArchiveKeepsTheOldOneAndSaysSo)
{
    requireDisplay();
    makeReel ("Big");
    for (int i = 1; i <= 3; ++i)
        writeNoise (root.getFile().getChildFile ("Big/track_" + juce::String (i) + ".wav"), 48);

    const TempDir home ("dravin8-home");
    const auto archive = home / "Big.reel";
    archive.replaceWithText ("an older backup");

    juce::Result outcome = juce::Result::ok();
    bool finished = false;
    auto* backup = new BackupThread (&library, "Big", archive);
    backup->look = &room->look;
    backup->onFinished = [&] (const juce::Result& r) {
        outcome = r;
        finished = true;
    };
    auto* window = backup->getAlertWindow();
    backup->launchThread();
    ASSERT_TRUE (TapeRoomTest::runMessagesUntil ([&] { return backup->progressValue.load() > 0.0; }));
    window->triggerButtonClick ("Cancel");

    ASSERT_TRUE (TapeRoomTest::runMessagesUntil ([&] { return finished; }));
    EXPECT_EQ (outcome.getErrorMessage(), "The backup was cancelled."); // the writer returned by itself
    auto* notice = modalDialog();
    ASSERT_NE (notice, nullptr);
    EXPECT_EQ (notice->getName(), "Backup Cancelled");
    EXPECT_EQ (archive.loadFileAsString(), "an older backup");
    EXPECT_EQ (home.getFile().findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no).size(), 1);
}
