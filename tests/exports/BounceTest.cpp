#include "tests/exports/ExportsTestSupport.h"

#include "storage/ReelFolderFormat.h"
#include "storage/ReelList.h"
#include "storage/StorageIds.h"

using namespace ExportsTest;
namespace Id = ParameterIds;

TEST_F (ExportsFixture, DestinationsAreEveryTrackAndEveryNeighbouringPair)
{
    processor->parameters.state.setProperty ("TrackName_3", "Keys", nullptr);
    const auto list = ExportPanel::bounceDestinations (*processor);

    ASSERT_EQ (list.size(), 15);
    EXPECT_EQ (list[0], "Track 1 (Mono Mixdown)");
    EXPECT_EQ (list[1], "Track 1 & Track 2 (Stereo)");
    EXPECT_EQ (list[5], "Track 3 (Keys) & Track 4 (Stereo)");
    EXPECT_EQ (list[4], "Track 3 (Keys) (Mono Mixdown)");
    EXPECT_EQ (list[14], "Track 8 (Mono Mixdown)");
}

TEST (BouncePrintGain, UndoesTheMasterSection)
{
    const struct
    {
        float masterVolume, gain;
    } cases[] = {{1.0f, 2.857f}, {0.0f, 285.71f}, {0.005f, 285.71f}, {2.0f, 1.4286f}, {4.0f, 0.7143f}};

    for (const auto& c : cases)
        EXPECT_NEAR (ExportPanel::printGain (c.masterVolume), c.gain, c.gain * 1.0e-3) << c.masterVolume;
}

TEST_F (ExportsFixture, TheBounceFileLivesInTheUsersOwnFolder)
{
    const auto file = ExportPanel::internalBounceFile();
    EXPECT_TRUE (file.isAChildOf (Platform::getUserDataFolder()));
    EXPECT_NE (file.getParentDirectory(), juce::File::getSpecialLocation (juce::File::tempDirectory));
    EXPECT_EQ (file.getFileName(), "Dravin8_InternalBounce.wav");
}

TEST_F (ExportsFixture, BouncingToAStereoPairPrintsTheOtherTracksThere)
{
    if (! displayAvailable())
        GTEST_SKIP() << "needs a display";

    // Track 1 plays 441 Hz hard left, track 3 plays 1500 Hz: a bounce to 3 & 4 must carry
    // track 1 and leave track 3's old tone out of the mix.
    recordTone (0, 441.0);
    recordTone (2, 1500.0);
    setParameter (Id::forTrack (Id::PAN_, 1), -1.0f);

    auto* panel = openExportPanel();
    ASSERT_NE (panel, nullptr);
    panel->startSlider.setValue (2.0);
    panel->endSlider.setValue (6.0);
    click (panel->bounceButton);

    auto* dialog = waitForDialog (ExportPanel::bounceDialogTitle);
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialogText (*dialog),
               "Select destination track(s):\n(These tracks will be automatically excluded from the mixdown)");
    auto* box = dialog->getComboBoxComponent (ExportPanel::destinationBoxName);
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getSelectedItemIndex(), 0);
    box->setSelectedItemIndex (5);
    ASSERT_TRUE (answer (*dialog, "BOUNCE"));

    auto* done = waitForDialog ("Bounce Complete");
    ASSERT_NE (done, nullptr) << (FlowDialog::findOpenDialog() != nullptr ? FlowDialog::findOpenDialog()->getName()
                                                                          : "");
    EXPECT_EQ (dialogText (*done), "Mixdown successfully printed to Track 3 & 4!");
    answer (*done, "OK");
    EXPECT_TRUE (runMessagesUntil ([&] { return exportPanel() == nullptr; }));

    // Left on track 3, right (silent: track 1 is hard left) on track 4, from 2 s on.
    EXPECT_NEAR (frequencyOn (2, 3.0), 441.0, 3.0);
    EXPECT_GT (levelOn (2, 3.0), 0.1);
    EXPECT_LT (levelOn (3, 3.0), 1.0e-3);
    EXPECT_TRUE (processor->tracks[2].dirty);
    EXPECT_TRUE (processor->tracks[3].dirty);
    EXPECT_FALSE (processor->tracks[0].dirty);
    // Before the print start and after its end, track 3 keeps its old tone.
    EXPECT_NEAR (frequencyOn (2, 0.5), 1500.0, 8.0);
    EXPECT_NEAR (frequencyOn (2, 7.0), 1500.0, 8.0);

    EXPECT_FALSE (ExportPanel::internalBounceFile().exists());
}

TEST_F (ExportsFixture, WithTheZeroPointMovedABounceIsPrintedInStepWithTheTape)
{
    if (! displayAvailable())
        GTEST_SKIP() << "needs a display";

    // A phrase at 3 s of tape on track 1; the zero point at 2 s.
    recordBurst (0, 441.0, 3.0, 3.5);
    setZeroAt ("00:02");

    ASSERT_TRUE (bounceThroughPanel ("00:00", "00:04", 4));

    // Track 3 holds the phrase where track 1 has it, and nothing before or after it.
    const auto onset = firstSoundAt (tape (2), processor->tracks[2].getAudio().getNumSamples());
    EXPECT_NEAR (onset, 3.0 * rate, 10.0);
    EXPECT_NEAR (AudioTestUtils::zeroCrossingFrequency (tape (2) + (int)(3.05 * rate), (int)(0.4 * rate), rate), 441.0,
                 3.0);
    EXPECT_LT (levelOn (2, 3.6, 2.3), 1.0e-3);
}

// The user's report: with the tape at 00:10, an offline export and then a bounce each left the
// tape coasting on by a sixth of a second once the live blocks ran again with the transport
// stopped; the counter showed no change, and the next import at 00:10 landed 16000 samples late.
TEST_F (ExportsFixture, AnExportAndABounceLeaveTheTapeWhereItStood)
{
    if (! displayAvailable())
        GTEST_SKIP() << "needs a display";

    recordTone (0, 441.0);
    locateTo ("00:10");
    runLiveSecond();
    ASSERT_EQ (tapePosition(), 10.0 * rate);

    auto* panel = openExportPanel();
    ASSERT_NE (panel, nullptr);
    typeInto (panel->startSlider, "00:02");
    typeInto (panel->endSlider, "00:06");
    click (panel->exportButton);
    ASSERT_TRUE (saveAs ("mix.wav"));
    auto* exported = waitForDialog (ExportPanel::exportCompleteTitle);
    ASSERT_NE (exported, nullptr);
    answer (*exported, "OK");

    runLiveSecond();
    EXPECT_EQ (tapePosition(), 10.0 * rate) << "after the export";

    ASSERT_TRUE (bounceThroughPanel ("00:02", "00:06", 4));

    runLiveSecond();
    EXPECT_EQ (tapePosition(), 10.0 * rate) << "after the bounce";
    EXPECT_EQ (processor->tapeMotion.position.load(), 10.0);
    EXPECT_EQ (processor->tapeMechanics.getSpeed(), 0.0);
}

TEST_F (ExportsFixture, APrintThatFailsIsReportedAsAFailure)
{
    if (! displayAvailable())
        GTEST_SKIP() << "needs a display";

    auto* panel = openExportPanel();
    ASSERT_NE (panel, nullptr);
    const auto bounce = ExportPanel::internalBounceFile();

    // A render that left no audio.
    bounce.getParentDirectory().createDirectory();
    ASSERT_TRUE (bounce.replaceWithText ("not audio"));
    ExportPanel::finishBounceToTape (panel, bounce, 2, true, 0.0, 1.0f);
    auto* failed = waitForDialog ("Bounce Failed");
    ASSERT_NE (failed, nullptr);
    EXPECT_EQ (FlowDialog::findOpenDialog ("Bounce Complete"), nullptr);
    answer (*failed, "OK");
    EXPECT_FALSE (processor->tracks[2].dirty);
    EXPECT_FALSE (bounce.exists());

    // A print the processor refuses: it would start beyond the end of the tape.
    panel = openExportPanel();
    ASSERT_NE (panel, nullptr);
    ASSERT_TRUE (writeTone (bounce, 2, 1.0, 441.0));
    ExportPanel::finishBounceToTape (panel, bounce, 0, false, reelSeconds + 5.0, 1.0f);
    failed = waitForDialog ("Bounce Failed");
    ASSERT_NE (failed, nullptr);
    EXPECT_TRUE (dialogText (*failed).contains ("beyond the end of the tape"));
    answer (*failed, "OK");
    EXPECT_FALSE (bounce.exists());

    // The panel gone before the print: nothing printed, nothing said, the file removed.
    panel = openExportPanel();
    ASSERT_NE (panel, nullptr);
    ASSERT_TRUE (writeTone (bounce, 2, 1.0, 441.0));
    juce::Component::SafePointer<ExportPanel> gone (panel);
    delete panel;
    ExportPanel::finishBounceToTape (gone, bounce, 0, false, 0.0, 1.0f);
    runMessages (100);
    EXPECT_EQ (FlowDialog::findOpenDialog(), nullptr);
    EXPECT_FALSE (processor->tracks[0].dirty);
    EXPECT_FALSE (bounce.exists());
}

TEST_F (ExportsFixture, APrintThatRunsPastTheTapesEndSaysHowMuchOfTheMixWasLeftOut)
{
    if (! displayAvailable())
        GTEST_SKIP() << "needs a display";

    // A three-second mix printed from a second before the tape's end.
    auto* panel = openExportPanel();
    ASSERT_NE (panel, nullptr);
    const auto bounce = ExportPanel::internalBounceFile();
    bounce.getParentDirectory().createDirectory();
    ASSERT_TRUE (writeTone (bounce, 2, 3.0, 441.0));
    ExportPanel::finishBounceToTape (panel, bounce, 0, false, reelSeconds - 1.0, 1.0f);

    auto* done = waitForDialog ("Bounce Complete");
    ASSERT_NE (done, nullptr);
    EXPECT_EQ (dialogText (*done), "Mixdown successfully printed to Track 1!\n\nThe mixdown does not fit on the tape "
                                   "from where it starts: 00:01 of it was printed, and 00:02 at its end was left out.");
    answer (*done, "OK");
    EXPECT_NEAR (frequencyOn (0, reelSeconds - 1.0), 441.0, 3.0);
}

// The user's report: a bounce from 00:00 said "Mixdown successfully printed" and nothing more,
// though the print, lined up across the head gap, starts before the tape and its first part
// never reached it. The downbeat at 00:00 is on the print where it is on its source, and what
// fell off is told, to the millisecond.
TEST_F (ExportsFixture, ABounceFromTheTapesStartSaysHowMuchOfTheMixFellBeforeIt)
{
    if (! displayAvailable())
        GTEST_SKIP() << "needs a display";

    const juce::String printed = "Mixdown successfully printed to Track 3!";
    const struct
    {
        float headGapMs;
        const char* start;
        juce::String told;
    } cases[] = {
        {200.0f, "00:00",
         printed + "\n\nThe mixdown starts 0.2 s before the tape, where it lines up with its source across the head "
                   "gap: that much at its beginning was left out."},
        {35.0f, "00:00",
         printed + "\n\nThe mixdown starts 0.035 s before the tape, where it lines up with its source across the "
                   "head gap: that much at its beginning was left out."},
        {200.0f, "00:01", printed},
    };

    // A downbeat at the very start of track 1.
    recordBurst (0, 441.0, 0.0, 0.5);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.headGapMs) + " ms from " + c.start);
        processor->tracks[2].getAudio().clear();
        setParameter (Id::TIME, c.headGapMs);

        juce::String told;
        ASSERT_TRUE (bounceThroughPanel (c.start, "00:04", 4, &told));
        EXPECT_EQ (told, c.told);

        if (juce::String (c.start) == "00:00")
        {
            const auto onTape = firstSoundAt (tape (2), (int)rate);
            EXPECT_GE (onTape, 0);
            EXPECT_LT (onTape, (int)(0.01 * rate));
            EXPECT_NEAR (AudioTestUtils::zeroCrossingFrequency (tape (2) + (int)(0.05 * rate), (int)(0.4 * rate), rate),
                         441.0, 3.0);
        }
    }
}

TEST_F (ExportsFixture, CancelInTheDestinationQuestionKeepsThePanelAndItsTimes)
{
    if (! displayAvailable())
        GTEST_SKIP() << "needs a display";

    auto* panel = openExportPanel();
    ASSERT_NE (panel, nullptr);
    panel->startSlider.setValue (1.0);
    panel->endSlider.setValue (4.0);
    click (panel->bounceButton);
    ASSERT_TRUE (answer (*waitForDialog (ExportPanel::bounceDialogTitle), "Cancel"));
    runMessages (100);

    EXPECT_EQ (exportPanel(), panel);
    EXPECT_EQ (panel->startSlider.getValue(), 1.0);
    EXPECT_EQ (panel->endSlider.getValue(), 4.0);
    EXPECT_EQ (FlowDialog::findOpenDialog (OfflineExportThread::title), nullptr);
}

// The demo reel, bounced over part of its first track and saved: the print replaces that part
// and nothing else. The track file written again keeps the kick before and after it sample for
// sample, the other tracks' files stay as they were, and the reel is as long as before; the
// folder shrinks by the recovery copy the demo was installed with, which the save deletes.
TEST_F (ExportsFixture, ABouncedAndSavedReelKeepsEverySampleOutsideThePrint)
{
    if (! displayAvailable())
        GTEST_SKIP() << "needs a display";

    const auto folder = processor->reelLibrary.getReelFolder ("Demo");
    const auto installed = temp / "installed";
    ASSERT_TRUE (folder.copyDirectoryTo (installed));
    ASSERT_TRUE (processor->loadReel ("Demo", 0));
    processor->prepareToPlay (rate, 512);
    setParameter (Id::TIME, 0.0f);

    ASSERT_TRUE (bounceThroughPanel ("00:02", "00:04", 0));
    ASSERT_TRUE (processor->saveReel (0).wasOk());

    const auto recovery = installed.getChildFile (StorageIds::recoveryFolder);
    ASSERT_TRUE (recovery.isDirectory());
    EXPECT_FALSE (folder.getChildFile (StorageIds::recoveryFolder).exists());
    EXPECT_EQ (ReelList::folderSize (folder), ReelList::folderSize (installed) - ReelList::folderSize (recovery)
                                                  + folder.getChildFile (StorageIds::settingsFile).getSize()
                                                  - installed.getChildFile (StorageIds::settingsFile).getSize()
                                                  + folder.getChildFile (ReelFolderFormat::manifestFile).getSize()
                                                  - installed.getChildFile (ReelFolderFormat::manifestFile).getSize());

    for (int t = 0; t < 8; ++t)
    {
        SCOPED_TRACE (t);
        const auto name = ReelFolderFormat::getTrackFileName (t);
        const auto before = readAudio (installed.getChildFile (name));
        const auto after = readAudio (folder.getChildFile (name));
        ASSERT_EQ (after.audio.getNumSamples(), before.audio.getNumSamples());

        const auto printFrom = (int)(2.0 * rate), printTo = (int)(4.0 * rate);
        int changedOutside = 0, changedInside = 0;

        for (int i = 0; i < before.audio.getNumSamples(); ++i)
        {
            const bool changed = after.audio.getSample (0, i) != before.audio.getSample (0, i);
            (i >= printFrom && i < printTo ? changedInside : changedOutside) += changed ? 1 : 0;
        }

        EXPECT_EQ (changedOutside, 0);
        EXPECT_EQ (changedInside > 0, t == 0);
    }
}
