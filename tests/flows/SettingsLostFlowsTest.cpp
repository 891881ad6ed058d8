// A reel folder that lost its "settings.xml" (a DELETE TAPE that could not finish, damage, a sync
// tool), opened as the user opens it: from the tape room's shelf with LOAD TAPE.

#include "app/SafeAlertWindow.h"
#include "storage/ReelList.h"
#include "tests/flows/FlowsTestSupport.h"
#include "tests/support/AudioFileBytes.h"
#include "tests/support/TrackFileSample.h"
#include "ui/deck/TapeRoomComponent.h"

using namespace FlowsTest;

namespace
{
struct SettingsLostFlows : public FlowsFixture
{
    /** Selects the reel on the shelf and presses LOAD TAPE: waits until it opened or a notice
        came up. */
    void loadTape (const juce::String& name)
    {
        auto& room = *editor->tapeRoom;
        room.refreshReelList();

        for (int i = 0; i < room.rows.size(); ++i)
            if (room.rows.getReference (i).name == name)
                room.listBox.selectRow (i);

        ASSERT_NE (room.getSelectedRow(), nullptr) << name;
        ASSERT_EQ (room.getSelectedRow()->name, name);
        room.loadButton.triggerClick(); // the click arrives through the message loop
        runMessagesUntil ([&] { return processor->getReelName() == name || FlowDialog::findOpenDialog() != nullptr; });
    }

    /** SAVE REEL, waited for until its window has gone; false when it failed. */
    bool saveAsTheUserDoes()
    {
        editor->saveReelClicked();
        runMessagesUntil (
            [&]
            {
                return FlowDialog::findOpenDialog ("Save Failed") != nullptr
                       || (settingsFile().existsAsFile() && ! processor->hasUnsavedChanges()
                           && juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0);
            });
        return FlowDialog::findOpenDialog ("Save Failed") == nullptr && settingsFile().existsAsFile();
    }

    juce::File settingsFile() const { return root().getChildFile ("Song").getChildFile (StorageIds::settingsFile); }

    static juce::String bodyOf (juce::AlertWindow* dialog)
    {
        return dialog == nullptr ? juce::String()
                                 : dialog->getProperties()[SafeAlertWindow::bodyTextProperty].toString();
    }

    // A 16-track, 20-minute reel at the lowest rate a tape runs at, so that it stays small.
    static constexpr double rate = 8000.0;
    static constexpr int pastTenMinutes = (int)(630.0 * rate);
};
} // namespace

// A 16-track, 20-minute reel whose settings were deleted opens with its 16 tracks and 20 minutes,
// says so, and its next save keeps track 16 and the audio past 10:00.
TEST_F (SettingsLostFlows, AReelWithoutItsSettingsOpensWithTheSizesOfItsTrackFilesAndSavesThem)
{
    ASSERT_TRUE (processor->reelLibrary.createReel ("Song", 1200.0, rate, 16).wasOk());
    loadTape ("Song");
    ASSERT_EQ (processor->getReelName(), "Song");
    ASSERT_EQ (processor->tracks.size(), 16u);

    auto& last = processor->tracks[15];
    last.getAudio().setSample (0, pastTenMinutes, 0.5f);
    last.recordedLength = pastTenMinutes + 1;
    last.dirty = true;
    processor->unsavedChanges = true;
    ASSERT_TRUE (saveAsTheUserDoes());

    editor->ejectToLibrary();
    ASSERT_TRUE (settingsFile().deleteFile());

    loadTape ("Song");
    auto* notice = waitForDialog ("Reel Opened");
    ASSERT_NE (notice, nullptr);
    EXPECT_TRUE (bodyOf (notice).contains ("The settings of 'Song' were missing: it was opened as a 16-track, "
                                           "20-minute reel from its track files"))
        << bodyOf (notice);
    ASSERT_TRUE (answer ("Reel Opened", "OK"));

    ASSERT_EQ (processor->tracks.size(), 16u);
    EXPECT_EQ (processor->numTracks, 16);
    EXPECT_EQ (processor->tracks[0].sampleRate, rate);
    EXPECT_EQ (processor->tracks[0].getAudio().getNumSamples(), (int)(1200.0 * rate));
    EXPECT_EQ (processor->tracks[15].getAudio().getSample (0, pastTenMinutes), 0.5f);
    EXPECT_TRUE (editor->trackPageButton.isVisible());

    // The open reel differs from its folder until it is saved.
    EXPECT_TRUE (processor->hasUnsavedChanges());
    ASSERT_TRUE (saveAsTheUserDoes());

    const auto settings = juce::parseXML (settingsFile());
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->getIntAttribute (StorageIds::numTracksAttribute), 16);
    EXPECT_EQ (settings->getDoubleAttribute (StorageIds::reelLengthAttribute), 1200.0);
    EXPECT_EQ (settings->getDoubleAttribute (StorageIds::sampleRateAttribute), rate);
    EXPECT_EQ (sampleInTrackFile (root().getChildFile ("Song/track_16.wav"), pastTenMinutes),
               processor->tracks[15].getAudio().getSample (0, pastTenMinutes));

    // Opened again, it is the reel it was, with nothing to tell.
    editor->ejectToLibrary();
    loadTape ("Song");
    EXPECT_EQ (FlowDialog::findOpenDialog(), nullptr) << bodyOf (FlowDialog::findOpenDialog());
    ASSERT_EQ (processor->tracks.size(), 16u);
    EXPECT_EQ (processor->tracks[15].getAudio().getNumSamples(), (int)(1200.0 * rate));
    EXPECT_EQ (processor->tracks[15].getAudio().getSample (0, pastTenMinutes), 0.5f);
}

// What is left of a folder with neither its settings nor any track file is no tape: LOAD TAPE
// says so and the library stays, with nothing in the folder touched.
TEST_F (SettingsLostFlows, AFolderWithNeitherSettingsNorTrackFilesIsNotOpened)
{
    const auto folder = root().getChildFile ("Song");
    ASSERT_TRUE (folder.getChildFile ("Bounces").createDirectory());
    writeShortWav (folder.getChildFile ("Bounces/Song - Mixdown.wav"));

    loadTape ("Song");
    auto* notice = waitForDialog ("Reel Not Opened");
    ASSERT_NE (notice, nullptr);
    EXPECT_TRUE (bodyOf (notice).contains ("neither its settings nor any track file")) << bodyOf (notice);
    ASSERT_TRUE (answer ("Reel Not Opened", "OK"));

    EXPECT_TRUE (editor->tapeRoomShowing);
    EXPECT_EQ (processor->getReelName(), StorageIds::untitledReelName);
    EXPECT_TRUE (folder.getChildFile ("Bounces/Song - Mixdown.wav").existsAsFile());
    EXPECT_FALSE (folder.getChildFile (StorageIds::settingsFile).exists());
}

// A track file whose header no audio file has (a rate of all ones, over which JUCE's reader
// traps), left alone in a folder without settings: the shelf lists it at the start as damage
// whose track files cannot be read, with no sizes, and LOAD TAPE says which file and why and
// opens nothing, since an empty tape in its place would be saved over the file.
TEST_F (SettingsLostFlows, AFolderWhoseOnlyTrackFileIsRefusedIsListedAsDamagedAndNotOpened)
{
    const auto trackFile = root().getChildFile ("Song/track_1.wav");
    const auto bytes = AudioFileBytes::rateOfAllOnes();
    ASSERT_EQ (bytes.getSize(), 62u);
    ASSERT_TRUE (trackFile.getParentDirectory().createDirectory());
    ASSERT_TRUE (trackFile.replaceWithData (bytes.getData(), bytes.getSize()));

    // Started again: the tape room lists the shelf as it opens.
    editor.reset();
    editor.reset (static_cast<TavrelDelayAudioProcessorEditor*> (processor->createEditor()));
    const auto& rows = editor->tapeRoom->rows;
    ASSERT_EQ (rows.size(), 1);
    const auto& row = rows.getReference (0);
    EXPECT_EQ (row.damageText, ReelList::settingsMissingText);
    EXPECT_EQ (row.trackCountText, "");
    EXPECT_EQ (row.lengthText, "");
    EXPECT_EQ (row.sampleRateText, "");
    EXPECT_EQ (row.noTapeText, ReelList::unreadableTrackFilesText);

    loadTape ("Song");
    auto* notice = waitForDialog ("Reel Not Opened");
    ASSERT_NE (notice, nullptr);

    for (const auto* why : {"track_1.wav", "sample rate of 4294967295 Hz"})
        EXPECT_TRUE (bodyOf (notice).contains (why)) << bodyOf (notice);

    ASSERT_TRUE (answer ("Reel Not Opened", "OK"));
    EXPECT_TRUE (editor->tapeRoomShowing);
    EXPECT_EQ (processor->getReelName(), StorageIds::untitledReelName);

    juce::MemoryBlock after;
    ASSERT_TRUE (trackFile.loadFileAsData (after));
    EXPECT_EQ (after, bytes);
    EXPECT_FALSE (root().getChildFile ("Song").getChildFile (StorageIds::settingsFile).exists());
}
