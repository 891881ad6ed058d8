/*
 * Tests for the editor's export panel and its live mixdown, driven through the fixture's panel,
 * dialog and message-loop helpers. Calling exportToFile with true as its last argument starts a
 * live bounce: the panel closes, processor->liveBounceActive turns on and the mixdown button
 * appears. pushLiveBounceBlock stands in for audio reaching the writer. The mixdown button,
 * mixdownClicked or the bounceMix menu command ends the mix. The dialog that follows is titled by
 * outcome: Complete, Failed when nothing was recorded, Incomplete when the disk fills, or Live Mix
 * Failed when the file cannot be opened. Tests that wait on dialogs skip when no display is
 * available.
 */
#include "tests/exports/ExportsTestSupport.h"
#include "tests/support/FileSizeLimit.h"
#include "ui/deck/MenuCommandIds.h"

using namespace ExportsTest;

// Each case gives the track to fill, its length in seconds and the expected slider maximum. Case
// {2, 90, 90} gives 90 s. Cases {0, 2, 5} and {-1, 0, 5} show that a recording of 2 s or none
// still gives 5 s.
TEST_F (ExportsFixture, ThePanelIsSizedForTheLongestRecording)
{
    const struct
    {
        int track;
        double seconds, length;
    } cases[] = {{-1, 0.0, 5.0}, {0, 2.0, 5.0}, {2, 90.0, 90.0}};

    for (const auto& c : cases)
    {
        // Cleared each pass so lengths set by an earlier case cannot set this case's maximum.
        for (auto& track : processor->tracks)
            track.recordedLength = 0;
        if (c.track >= 0)
        {
            processor->tracks[(size_t)c.track].recordedLength = (int)(c.seconds * rate);
            // Track 1 always holds a shorter 1 s recording, so the maximum must follow the longest
            // track, not simply any recorded one.
            processor->tracks[1].recordedLength = (int)(1.0 * rate);
        }

        auto* panel = openExportPanel();
        ASSERT_NE (panel, nullptr);
        EXPECT_EQ (panel->endSlider.getMaximum(), c.length) << c.track;
    }

    // Menu command 2 does the same, and one panel replaces the other.
    editor->handleMenuCommand (MenuCommands::bounceMix, -1);
    // The menu command's panel is created through the message loop, so it has to run before
    // children are counted.
    runMessages (50);
    int panels = 0;
    // The last loop case left a panel open, so a count of exactly one shows the new panel replaced
    // it instead of stacking on it.
    for (auto* child : editor->deckPanel.getChildren())
        panels += child->getComponentID() == EditorIds::exportOverlay ? 1 : 0;
    EXPECT_EQ (panels, 1);

    // CANCEL closes it.
    ASSERT_NE (exportPanel(), nullptr);
    click (exportPanel()->cancelButton);
    EXPECT_TRUE (runMessagesUntil ([&] { return exportPanel() == nullptr; }));
}

TEST_F (ExportsFixture, ALiveMixIsEndedByTheButtonAndReportedOnlyWhenTheFileReadsBack)
{
    if (! displayAvailable())
        GTEST_SKIP() << "needs a display";

    // Only "live" is passed below; the editor is expected to add the .wav extension.
    const auto target = temp / "live.wav";
    auto* panel = openExportPanel();
    ASSERT_NE (panel, nullptr);
    panel->exportToFile (temp / "live", 0.0, 5.0, true);
    // Starting a live mix closes the panel before any audio arrives.
    EXPECT_TRUE (runMessagesUntil ([&] { return exportPanel() == nullptr; }));
    ASSERT_TRUE (processor->liveBounceActive.load());
    EXPECT_EQ (editor->liveMixdownFile, target);
    EXPECT_TRUE (editor->mixdownButton.isVisible());

    // 20 blocks of 512 frames: the file must read back 20 * 512 = 10240 frames at the end.
    juce::AudioBuffer<float> block (2, 512);
    AudioTestUtils::fillSine (block, 441.0, rate, 0.5f);
    for (int b = 0; b < 20; ++b)
        processor->pushLiveBounceBlock (block, 512);

    // The click ends the mixdown instead of opening the panel.
    click (editor->mixdownButton);
    auto* done = waitForDialog ("Mixdown Complete");
    ASSERT_NE (done, nullptr);
    // For a file outside the Bounces folder, the message ends with the full path.
    EXPECT_EQ (dialogText (*done), "Live mixdown saved!\n\n" + target.getFullPathName());
    answer (*done, "OK");
    EXPECT_FALSE (processor->liveBounceActive.load());
    EXPECT_EQ (exportPanel(), nullptr);
    EXPECT_EQ (readAudio (target).audio.getNumSamples(), 20 * 512);

    // A mixdown that recorded nothing is not a success.
    panel = openExportPanel();
    ASSERT_NE (panel, nullptr);
    // No blocks are pushed this time, so ending the mix has nothing to save.
    panel->exportToFile (ExportPanel::proposedExportFile (*processor), 0.0, 5.0, true);
    ASSERT_TRUE (processor->liveBounceActive.load());
    editor->handleMenuCommand (MenuCommands::bounceMix, -1); // command 2 ends it as the click does
    auto* failed = waitForDialog ("Mixdown Failed");
    ASSERT_NE (failed, nullptr);
    EXPECT_EQ (FlowDialog::findOpenDialog ("Mixdown Complete"), nullptr);
    answer (*failed, "OK");
    EXPECT_FALSE (processor->liveBounceActive.load());
}

namespace
{
/** Holds the live bounce's writing thread until released, so that its queue is written only
    when the mix stops. */
struct StallingClient : juce::TimeSliceClient
{
    // Signals that the writing thread has reached this client, then blocks that thread until
    // release fires or the patience runs out.
    int useTimeSlice() override
    {
        entered.signal();
        release.wait (Waits::patienceMs);
        // Asks not to be called again for a second, so the client does not stall the thread again
        // before the test removes it.
        return 1000;
    }

    juce::WaitableEvent entered, release;
};
} // namespace

TEST_F (ExportsFixture, ALiveMixWhoseDiskFillsIsToldAsIncompleteWithWhatTheFileHolds)
{
    if (! displayAvailable())
        GTEST_SKIP() << "needs a display";

    // 40 blocks are 20480 frames. The byte limit in room lets the file take only part of them.
    constexpr int blocks = 40; // all fit the writer's queue
    constexpr juce::int64 room = 30000;
    juce::File target;
    juce::AudioBuffer<float> block (2, 512);
    AudioTestUtils::fillSine (block, 441.0, rate, 0.5f);

    const auto startMix = [&] (const juce::String& name)
    {
        target = temp / name;
        auto* panel = openExportPanel();
        ASSERT_NE (panel, nullptr);
        panel->exportToFile (target, 0.0, 5.0, true);
        ASSERT_TRUE (runMessagesUntil ([&] { return exportPanel() == nullptr; }));
        ASSERT_TRUE (processor->liveBounceActive.load());
    };
    const auto expectIncomplete = [&] (const juce::String& title)
    {
        auto* told = waitForDialog (title);
        ASSERT_NE (told, nullptr);
        EXPECT_EQ (FlowDialog::findOpenDialog ("Mixdown Complete"), nullptr);
        EXPECT_FALSE (processor->liveBounceActive.load());

        // The processor's count of frames in the file must match what actually reads back, and the
        // dialog must quote it.
        const auto frames = processor->getLiveBounceOutcome().framesInFile;
        EXPECT_EQ (readAudio (target).audio.getNumSamples(), frames);
        const auto text = dialogText (*told);
        EXPECT_TRUE (text.startsWith ("Only part of the live mixdown was saved.")) << text;
        // Both durations are formatted to one decimal: the frames the file holds and the 40 * 512
        // frames pushed.
        EXPECT_TRUE (text.contains ("the file holds " + juce::String ((double)frames / rate, 1) + " s of the "
                                    + juce::String (blocks * 512 / rate, 1) + " s played"))
            << text;
        EXPECT_TRUE (text.endsWith (target.getFullPathName())) << text;
        answer (*told, "OK");
    };

    // The disk fills while the writer writes: the mix ends at once and says so.
    {
        // The limit is scoped, so it applies only to this block's mix.
        const FileSizeLimit disk (room);
        ASSERT_TRUE (disk.isSet());
        startMix ("filled while playing.wav");
        for (int b = 0; b < blocks; ++b)
            processor->pushLiveBounceBlock (block, 512);
        expectIncomplete ("Mixdown Incomplete");
    }

    // It fills only as the button ends the mix and the rest of the queue is written.
    {
        const FileSizeLimit disk (room);
        startMix ("filled at the stop.wav");
        // While the writer is stalled, all 40 blocks wait in its queue, so the disk fills only
        // when they are flushed at the stop.
        StallingClient stall;
        processor->liveBounceThread.addTimeSliceClient (&stall);
        ASSERT_TRUE (stall.entered.wait (Waits::patienceMs));
        for (int b = 0; b < blocks; ++b)
            processor->pushLiveBounceBlock (block, 512);
        // Released before removal, because removing a client whose slice is still running waits
        // for it to return.
        stall.release.signal();
        processor->liveBounceThread.removeTimeSliceClient (&stall);
        // Called directly so the stop path itself meets the full disk.
        editor->mixdownClicked(); // before the editor's timer can see the failure
        expectIncomplete ("Mixdown Incomplete");
    }
}

TEST_F (ExportsFixture, ALiveMixIntoTheBouncesFolderSaysSo)
{
    if (! displayAvailable())
        GTEST_SKIP() << "needs a display";

    auto* panel = openExportPanel();
    ASSERT_NE (panel, nullptr);
    // The proposed file lies in the project's Bounces folder, so the message names the folder
    // instead of a path.
    panel->exportToFile (ExportPanel::proposedExportFile (*processor), 0.0, 5.0, true);
    ASSERT_TRUE (processor->liveBounceActive.load());

    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    // One silent block is enough to make the mix non-empty, which makes it a success and not
    // "Mixdown Failed".
    processor->pushLiveBounceBlock (block, 512);

    editor->mixdownClicked();
    auto* done = waitForDialog ("Mixdown Complete");
    ASSERT_NE (done, nullptr);
    EXPECT_EQ (dialogText (*done),
               "Live mixdown saved!\n\nYou can access this inside your project's 'Bounces' folder.");
}

TEST_F (ExportsFixture, ALiveMixThatCannotStartSaysSo)
{
    if (! displayAvailable())
        GTEST_SKIP() << "needs a display";

    auto* panel = openExportPanel();
    ASSERT_NE (panel, nullptr);
    // The parent folder does not exist, so the live mix cannot open its file and never becomes
    // active.
    panel->exportToFile ((temp / "no such folder").getChildFile ("live.wav"), 0.0, 5.0, true);
    auto* failed = waitForDialog ("Live Mix Failed");
    ASSERT_NE (failed, nullptr);
    answer (*failed, "OK");
    EXPECT_FALSE (processor->liveBounceActive.load());
    // A failed start leaves no live mixdown file recorded in the editor.
    EXPECT_EQ (editor->liveMixdownFile, juce::File());
}
