// The reel library as the user keeps things in it: mixes exported on a recovered reel.

#include "storage/ReelFolderFormat.h"
#include "tests/flows/FlowsTestSupport.h"
#include "ui/panels/ExportPanel.h"

#include <functional>

using namespace FlowsTest;

namespace
{
struct LibraryFlows : public FlowsFixture
{
    /** "Song" opened from its recovery copy, newer than the reel, with unsaved changes. */
    void openRecoveredSong()
    {
        if (! root().getChildFile ("Song").isDirectory())
            makeReel ("Song");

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
        {"Save & Eject", [&] { editor->ejectClicked(); EXPECT_TRUE (answer ("Eject Reel", "Save & Eject")); },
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
