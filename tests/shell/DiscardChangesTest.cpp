#include "app/TavrelApp.h"
#include "engine/TavrelDelayAudioProcessor.h"
#include "platform/Platform.h"
#include "platform/SimulatedAudioDeviceType.h"
#include "storage/ReelFolderFormat.h"
#include "storage/ReelFolderWriter.h"
#include "storage/ReelNames.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/TrackFileSample.h"
#include "ui/deck/FlowDialog.h"
#include "ui/deck/TavrelDelayAudioProcessorEditor.h"

#include <atomic>
#include <functional>
#include <utility>
#include <vector>

// "Don't Save" in every place that asks it (quitting, a second start, File > Open Reel, eject),
// with the application object in this process and the auto-saver running: the changes the user
// chose to discard never come back as a recovery copy to be offered after a crash.
namespace
{
// A background save held in the middle of writing the recovery copy (after its first track
// file) while the user's discard is on its way. The writer's hook is a plain function.
std::atomic<bool> discardTestSaveHeld{false};
std::atomic<bool> discardTestDiscardAsked{false};
std::atomic<bool> discardTestCopyStayed{false};
juce::File discardTestCopyBeingWritten;

void holdTheSaveWhileTheDiscardIsAsked()
{
    if (discardTestSaveHeld.exchange (true))
        return;

    Waits::waitUntil ([] { return discardTestDiscardAsked.load(); });

    // For half a second nothing may take the copy from under the save.
    Waits::waitUntil ([] { return ! discardTestCopyBeingWritten.exists(); }, 500);
    discardTestCopyStayed = discardTestCopyBeingWritten.exists();
}

struct RecoverySaveThread : juce::Thread
{
    explicit RecoverySaveThread (TavrelDelayAudioProcessor& processorToSave)
        : juce::Thread ("Recovery save"), processor (processorToSave)
    {
    }

    void run() override { result = processor.saveReel (ReelFolderFormat::recoverySlot); }

    TavrelDelayAudioProcessor& processor;
    juce::Result result = juce::Result::ok();
};

using Answers = std::vector<std::pair<const char*, const char*>>; // dialog title, button

class DiscardChangesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! ShellTest::displayAvailable())
            return;

        app = std::make_unique<TavrelApp>();
        app->quitAction = [this] { ++quitRequests; };

        SimulatedAudioDevice::Config device;
        device.clock = SimulatedAudioDevice::Clock::realTime;
        app->deviceManager.addAudioDeviceType (std::make_unique<SimulatedAudioDeviceType> (juce::Array{device}));
        app->initialise ({});
    }

    void TearDown() override
    {
        ReelFolderWriter::setTrackStagedHookForTesting (nullptr);
        ShellTest::endApp (app);
    }

    TavrelDelayAudioProcessor& processor() { return *app->processor; }
    ReelLibrary& library() { return processor().reelLibrary; }
    TavrelDelayAudioProcessorEditor& editor() { return *app->getEditor(); }
    juce::File recoveryOf (const juce::String& reel)
    {
        return library().getReelFolder (reel).getChildFile ("Recovery");
    }

    /** Song, open on the deck with a take on track 1 that was never saved. */
    void openChangedSong()
    {
        library().getReelFolder ("Song").deleteRecursively();
        ASSERT_TRUE (library().createReel ("Song", 4.0, 48000.0, 8).wasOk());
        ASSERT_TRUE (editor().openReelAndResetView ("Song", 0));
        processor().tracks[0].getAudio().setSample (0, 100, 0.5f);
        processor().tracks[0].dirty = true;
        processor().unsavedChanges = true;
    }

    /** A new reel whose recovery copy, newer than the reel, holds a take on track 1 that the
        reel never saved: opening it asks "Crash Recovery". */
    void makeReelWithACrashCopy (const juce::String& name)
    {
        library().getReelFolder (name).deleteRecursively();
        ASSERT_TRUE (library().createReel (name, 4.0, 48000.0, 8).wasOk());
        ASSERT_TRUE (processor().loadReel (name, 0));
        processor().tracks[0].getAudio().setSample (0, 100, 0.5f);
        processor().tracks[0].dirty = true;
        processor().unsavedChanges = true;
        ASSERT_TRUE (processor().saveReel (ReelFolderFormat::recoverySlot).wasOk());
        library()
            .getReelFolder (name)
            .getChildFile ("settings.xml")
            .setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1));
    }

    juce::String nextPointer() { return library().getReelFolder ("Next").getChildFile ("Next.reel").getFullPathName(); }

    /** Song, opened from its crash copy through "Crash Recovery", then changed on track 2. */
    void recoverChangedSong()
    {
        makeReelWithACrashCopy ("Song");
        editor().ejectToLibrary();

        editor().openReelFromLibrary ("Song");
        ASSERT_TRUE (answer ("Crash Recovery", "Recover"));
        ASSERT_EQ (processor().getReelName(), "Song (Recovered)");
        ASSERT_EQ (processor().tracks[0].getAudio().getSample (0, 100), 0.5f);
        processor().tracks[1].getAudio().setSample (0, 100, -0.5f);
        processor().tracks[1].dirty = true;
        processor().unsavedChanges = true;
    }

    /** Clicks the button of the dialog once it is open, and waits until the dialog has closed. */
    static bool answer (const juce::String& title, const juce::String& buttonText)
    {
        if (! ShellTest::runMessagesUntil ([&] { return FlowDialog::findOpenDialog (title) != nullptr; }))
            return false;

        juce::Component::SafePointer<juce::AlertWindow> dialog (FlowDialog::findOpenDialog (title));

        for (auto* child : dialog->getChildren())
        {
            if (auto* button = dynamic_cast<juce::Button*> (child);
                button != nullptr && button->getButtonText() == buttonText)
            {
                button->triggerClick();
                return ShellTest::runMessagesUntil ([&] { return dialog == nullptr || ! dialog->isCurrentlyModal(); });
            }
        }

        ADD_FAILURE() << "no button \"" << buttonText << "\" in \"" << title << "\"";
        return false;
    }

    /** Marks the open tape changed and waits until the auto-saver has written its recovery copy
        again: at least one tick has passed since the call. */
    bool aRecoveryTickPassed()
    {
        const auto settings =
            recoveryOf (ReelNames::savedReelName (processor().getReelName())).getChildFile ("settings.xml");
        const auto before = Platform::getModificationTimeNanoseconds (settings);
        processor().unsavedChanges = true;

        return ShellTest::runMessagesUntil (
            [&] { return settings.existsAsFile() && Platform::getModificationTimeNanoseconds (settings) != before; });
    }

    std::unique_ptr<TavrelApp> app;
    int quitRequests = 0;

private:
    TempDir sandbox{"dravin8-discard"};
    const Platform::ScopedFolderOverride folders{sandbox / "user", sandbox / "music"};
};
} // namespace

// The next reel's open stops on a question, or comes to nothing, while the auto-saver ticks on:
// the changes discarded before it are not written back, neither meanwhile nor afterwards.
TEST_F (DiscardChangesTest, DiscardedChangesStayDiscardedWhateverTheNextOpenDoes)
{
    DRAVIN8_SKIP_WITHOUT_DISPLAY();
    processor().autoSaveTickMilliseconds = 10;
    const auto songCopy = recoveryOf ("Song");

    const struct
    {
        const char* how;
        bool secondStart; // else File > Open Reel
        const char* next;
        Answers meanwhile; // after the discard
        const char* openAfterwards;
    } cases[] = {
        {"recovered", true, "Next", {{"Crash Recovery", "Recover"}}, "Next (Recovered)"},
        {"recovery question cancelled",
         true,
         "Next",
         {{"Crash Recovery", "Discard"}, {"Discard Unsaved Work?", "Cancel"}},
         "Untitled"},
        {"reel gone", false, "Gone", {{"Reel Not Found", "OK"}}, "Untitled"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.how);
        editor().ejectToLibrary();
        makeReelWithACrashCopy ("Next");
        openChangedSong();

        // The auto-saver keeps the changes that are about to be discarded.
        ASSERT_TRUE (
            ShellTest::runMessagesUntil ([&] { return songCopy.getChildFile ("settings.xml").existsAsFile(); }));

        if (c.secondStart)
            app->handOver (nextPointer(), {});
        else
            editor().openReelFromMenu (c.next);

        ASSERT_TRUE (answer ("Open Reel", "Don't Save"));
        ASSERT_TRUE (answer ("Discard Changes?", "Yes, Discard"));

        // The next open waits on the user.
        ASSERT_TRUE (ShellTest::runMessagesUntil (
            [&] { return FlowDialog::findOpenDialog (c.meanwhile.front().first) != nullptr; }));
        ASSERT_TRUE (aRecoveryTickPassed());
        EXPECT_FALSE (songCopy.exists());

        for (const auto& [title, button] : c.meanwhile)
            ASSERT_TRUE (answer (title, button));

        EXPECT_EQ (processor().getReelName(), juce::String (c.openAfterwards));
        ASSERT_TRUE (aRecoveryTickPassed());
        EXPECT_FALSE (songCopy.exists());
        EXPECT_FALSE (library().hasNewerRecovery ("Song"));
    }
}

// A recovery save is writing the copy when the user discards the changes: the discard waits
// for it and then removes the whole copy, leaving no half copy to be offered as newer.
TEST_F (DiscardChangesTest, TheDiscardWaitsForARecoverySaveUnderWay)
{
    DRAVIN8_SKIP_WITHOUT_DISPLAY();
    ASSERT_TRUE (library().createReel ("Next", 4.0, 48000.0, 8).wasOk());

    // Quitting last: the application then stays in its quitting state.
    const struct
    {
        const char* path;
        std::function<void()> ask;
        Answers answers; // the last one discards
    } paths[] = {
        {"second start",
         [this] { app->handOver (nextPointer(), {}); },
         {{"Open Reel", "Don't Save"}, {"Discard Changes?", "Yes, Discard"}}},
        {"File > Open Reel",
         [this] { editor().openReelFromMenu ("Next"); },
         {{"Open Reel", "Don't Save"}, {"Discard Changes?", "Yes, Discard"}}},
        {"eject", [this] { editor().ejectClicked(); }, {{"Eject Reel", "Eject (Discard Changes)"}}},
        {"quit", [this] { app->systemRequestedQuit(); }, {{"Save Changes?", "Don't Save"}}},
    };

    for (const auto& p : paths)
    {
        SCOPED_TRACE (p.path);
        editor().ejectToLibrary();
        openChangedSong();

        discardTestSaveHeld = false;
        discardTestDiscardAsked = false;
        discardTestCopyStayed = false;
        discardTestCopyBeingWritten = recoveryOf ("Song");
        ReelFolderWriter::setTrackStagedHookForTesting (&holdTheSaveWhileTheDiscardIsAsked);

        RecoverySaveThread save (processor());
        save.startThread();
        ASSERT_TRUE (
            ShellTest::runMessagesUntil ([] { return discardTestSaveHeld.load(); })); // its snapshot comes from here

        p.ask();
        for (size_t i = 0; i + 1 < p.answers.size(); ++i)
            ASSERT_TRUE (answer (p.answers[i].first, p.answers[i].second));

        discardTestDiscardAsked = true;
        ASSERT_TRUE (answer (p.answers.back().first, p.answers.back().second));
        ASSERT_TRUE (save.waitForThreadToExit (Waits::patienceMs));
        ReelFolderWriter::setTrackStagedHookForTesting (nullptr);

        EXPECT_TRUE (discardTestCopyStayed.load());
        EXPECT_TRUE (save.result.wasOk()) << save.result.getErrorMessage();
        EXPECT_FALSE (recoveryOf ("Song").exists());
        EXPECT_FALSE (library().hasNewerRecovery ("Song"));
    }

    EXPECT_EQ (quitRequests, 1);
}

// A recovered reel's crash copy holds the recovered session, which is nowhere else: discarding
// the changes made to it, whichever way, leaves that copy, and the reel's next open offers it
// again, as an eject without changes would.
TEST_F (DiscardChangesTest, DiscardingTheChangesOfARecoveredReelKeepsItsCrashCopy)
{
    DRAVIN8_SKIP_WITHOUT_DISPLAY();
    ASSERT_TRUE (ShellTest::hasNativeWindow (*app->mainWindow));
    processor().autoSaveTickMilliseconds = 10;
    const auto otherLibrary = library().getLibraryRoot().getSiblingFile ("Other Library");
    ASSERT_TRUE (otherLibrary.createDirectory().wasOk());

    // The library change comes before quitting, which leaves the application in its quitting
    // state; each path recovers a Song of the library it finds.
    const struct
    {
        const char* path;
        std::function<void()> ask;
        Answers answers;
        bool reopen; // Song is still in the library afterwards
    } paths[] = {
        {"eject", [this] { editor().ejectClicked(); }, {{"Eject Reel", "Eject (Discard Changes)"}}, true},
        {"File > Open Reel",
         [this] { editor().openReelFromMenu ("Next"); },
         {{"Open Reel", "Don't Save"}, {"Discard Changes?", "Yes, Discard"}},
         true},
        {"second start",
         [this] { app->handOver (nextPointer(), {}); },
         {{"Open Reel", "Don't Save"}, {"Discard Changes?", "Yes, Discard"}},
         true},
        {"library change",
         [this, otherLibrary] { editor().changeLibraryFolder (otherLibrary); },
         {{"Open Reel", "Don't Save"}, {"Discard Changes?", "Yes, Discard"}, {"Library Folder Changed", "OK"}},
         false},
        {"quit", [this] { app->systemRequestedQuit(); }, {{"Save Changes?", "Don't Save"}}, false},
    };

    for (const auto& p : paths)
    {
        SCOPED_TRACE (p.path);
        editor().ejectToLibrary();
        library().getReelFolder ("Next").deleteRecursively();
        ASSERT_TRUE (library().createReel ("Next", 4.0, 48000.0, 8).wasOk());
        recoverChangedSong();
        const auto song = library().getReelFolder ("Song");
        ASSERT_TRUE (aRecoveryTickPassed()); // the session's own copy, changes and all

        p.ask();
        for (const auto& [title, button] : p.answers)
            ASSERT_TRUE (answer (title, button));

        EXPECT_NE (processor().getReelName(), "Song (Recovered)");
        const auto take = song.getChildFile ("Recovery").getChildFile (ReelFolderFormat::getTrackFileName (0));
        EXPECT_EQ (sampleInTrackFile (take, 100), 0.5f);
        EXPECT_GT (Platform::getModificationTimeNanoseconds (song.getChildFile ("Recovery/settings.xml")),
                   Platform::getModificationTimeNanoseconds (song.getChildFile ("settings.xml")));

        if (! p.reopen)
            continue;

        editor().openReelFromMenu ("Song");
        ASSERT_TRUE (answer ("Crash Recovery", "Recover"));
        EXPECT_EQ (processor().getReelName(), "Song (Recovered)");
        EXPECT_EQ (processor().tracks[0].getAudio().getSample (0, 100), 0.5f);
    }

    EXPECT_EQ (quitRequests, 1);
}
