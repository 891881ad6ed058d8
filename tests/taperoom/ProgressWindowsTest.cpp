/*
 * Runs an offline export through OfflineExportThread with no audio device started and checks the
 * failure path: the renderer refuses, the completion callback never runs, no file is written, and
 * an "Export Failed" notice carries the reason as its body.
 */
#include "TapeRoomTestSupport.h"

#include "app/SafeAlertWindow.h"
#include "engine/TavrelDelayAudioProcessor.h"
#include "tests/editor/EditorTestSupport.h"
#include "ui/panels/OfflineExportThread.h"

using EditorTest::EditorFixture;
using TapeRoomTest::modalDialog;

TEST_F (EditorFixture, ExportThatCannotRenderSkipsItsCallbackAndSaysWhy)
{
    if (! TapeRoomTest::displayAvailable())
        GTEST_SKIP() << "needs a display";

    const TempDir folder ("dravin8-export");
    // Tracks 3 and 4 are passed for exclusion; the constructor takes the array by move, leaving
    // this one empty.
    juce::Array<int> excluded{3, 4};
    bool completed = false, finished = false;
    OfflineRenderResult outcome;

    // No audio device has started: the renderer refuses, nothing is written.
    auto* thread = new OfflineExportThread (*processor, (folder / "Mix.wav").getFullPathName(), 0.0, 5.0, excluded,
                                            false);
    EXPECT_TRUE (excluded.isEmpty()); // moved in
    thread->setCompletionCallback ([&] (const juce::File&) { completed = true; });
    thread->onFinished = [&] (const OfflineRenderResult& r) {
        outcome = r;
        finished = true;
    };
    EXPECT_EQ (thread->getAlertWindow()->getName(), "Exporting Tape...");
    thread->launchThread();

    ASSERT_TRUE (TapeRoomTest::runMessagesUntil ([&] { return finished; }));
    EXPECT_TRUE (outcome.failed());
    EXPECT_FALSE (completed);
    EXPECT_FALSE ((folder / "Mix.wav").exists());
    // The failure notice appears after onFinished has run, so the message loop is pumped again
    // until it is modal.
    ASSERT_TRUE (TapeRoomTest::runMessagesUntil ([] { return modalDialog() != nullptr; }));
    EXPECT_EQ (modalDialog()->getName(), "Export Failed");
    // The reason is the notice's body, under the title band, not a second title in the text.
    EXPECT_TRUE (modalDialog()
                     ->getProperties()[SafeAlertWindow::bodyTextProperty]
                     .toString()
                     .startsWith ("The mixdown could not be written."));
    TapeRoomTest::closeAllDialogs();
}
