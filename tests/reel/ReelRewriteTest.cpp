// What repeated saves and loads of one reel folder write again, and what they leave alone.

#include "tests/reel/ReelTestSupport.h"

#include "storage/AutomationXml.h"

namespace
{
/** Size and modification time: every save replaces a file through a new one, so a file that
    was written again has another time. */
struct Stamp
{
    juce::int64 bytes = -1, modified = 0;

    bool operator== (const Stamp& other) const { return bytes == other.bytes && modified == other.modified; }
    bool operator!= (const Stamp& other) const { return ! operator== (other); }
};

Stamp stampOf (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    return {file.getSize(), Platform::getModificationTimeNanoseconds (file)};
}

juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock content;
    file.loadFileAsData (content);
    return content;
}
} // namespace

TEST_F (ReelTest, TrackFilesKeepTheirLengthAcrossSaveAndLoadCycles)
{
    // Track 1 holds a one-second take, track 2 nothing, track 3 a take to the end of the tape.
    p.reelName = "Song";
    record (0, 1.0);
    record (2, 4.0);
    const auto tape = p.tracks[2].getAudio().getNumSamples();
    ASSERT_EQ (p.tracks[2].recordedLength, tape);
    ASSERT_TRUE (p.saveReel (0).wasOk());

    const juce::int64 expected[] = {ReelFolderFormat::getTrackFileBytes (48000 + 48000),
                                    ReelFolderFormat::getTrackFileBytes (48000),
                                    ReelFolderFormat::getTrackFileBytes (tape)};
    const int recorded[] = {48000, 0, tape};

    for (int cycle = 0; cycle < 3; ++cycle)
    {
        SCOPED_TRACE (cycle);

        for (int t = 0; t < 3; ++t)
            EXPECT_EQ (reel ("Song").getChildFile (ReelFolderFormat::getTrackFileName (t)).getSize(), expected[t]) << t;

        ASSERT_TRUE (p.loadReel ("Song", 0));

        for (int t = 0; t < 3; ++t)
            EXPECT_EQ (p.tracks[(size_t)t].recordedLength, recorded[t]) << t;

        // Swapped and swapped back: every track changed, nothing new recorded.
        p.swapTracks (0, 1);
        p.swapTracks (1, 2);
        p.swapTracks (1, 2);
        p.swapTracks (0, 1);
        ASSERT_TRUE (p.tracks[0].dirty && p.tracks[1].dirty && p.tracks[2].dirty);
        ASSERT_TRUE (p.saveReel (0).wasOk());
    }
}

TEST_F (ReelTest, AutomationIsWrittenAgainOnlyWhenItsLanesOrModesChanged)
{
    p.reelName = "Song";
    record (0, 0.5);
    const auto main = reel ("Song").getChildFile ("automation.xml");
    const auto settings = reel ("Song").getChildFile ("settings.xml");
    ASSERT_TRUE (p.saveReel (0).wasOk());
    ASSERT_TRUE (main.existsAsFile());

    // A change of something else: the settings are written again, the lanes are not.
    auto mainStamp = stampOf (main);
    const auto settingsStamp = stampOf (settings);
    setParameter (p, ParameterIds::MASTER_VOL, 0.3f);
    ASSERT_TRUE (p.saveReel (0).wasOk());
    EXPECT_NE (stampOf (settings), settingsStamp);
    EXPECT_EQ (stampOf (main), mainStamp);

    // Each copy is a copy of its own: its first save writes the lanes whole, the next ones
    // (the recovery tick among them) do not.
    const std::pair<int, const char*> copies[] = {{-1, "Recovery"}, {1, "State_1_Auto"}, {3, "State_3"}};

    for (const auto& [slot, folder] : copies)
    {
        SCOPED_TRACE (folder);
        const auto file = reel ("Song").getChildFile (folder).getChildFile ("automation.xml");
        setParameter (p, ParameterIds::MASTER_VOL, 0.4f + 0.1f * (float)slot);
        ASSERT_TRUE (p.saveReel (slot).wasOk());
        ASSERT_TRUE (file.existsAsFile());
        EXPECT_TRUE (contentOf (file) == contentOf (main));

        const auto stamp = stampOf (file);
        setParameter (p, ParameterIds::MASTER_VOL, 0.2f);

        if (slot == ReelFolderFormat::recoverySlot)
        {
            int lastSlotTick = 0;
            p.runAutoSaveTick (1, lastSlotTick);
        }
        else
        {
            ASSERT_TRUE (p.saveReel (slot).wasOk());
        }

        EXPECT_EQ (stampOf (file), stamp);
    }

    // A lane drawn again reaches every copy at its next save, and so does a mode.
    const auto recovery = reel ("Song").getChildFile ("Recovery/automation.xml");
    const auto recoveryStamp = stampOf (recovery);
    setParameter (p, ParameterIds::forTrack (ParameterIds::VOL_, 3), 0.25f);
    p.clearAutomation (2);
    ASSERT_TRUE (p.saveReel (-1).wasOk());
    EXPECT_NE (stampOf (recovery), recoveryStamp);
    EXPECT_EQ (stampOf (main), mainStamp);
    const auto redrawn = contentOf (recovery);
    ASSERT_TRUE (p.saveReel (0).wasOk()); // which also removes the recovery copy
    EXPECT_NE (stampOf (main), mainStamp);
    EXPECT_TRUE (contentOf (main) == redrawn);

    mainStamp = stampOf (main);
    p.setAutomationMode (5, TavrelDelayAudioProcessor::automationRead);
    ASSERT_TRUE (p.saveReel (0).wasOk());
    EXPECT_NE (stampOf (main), mainStamp);

    const auto expectedLane = p.automationData.getSample (2, 1000);
    p.clearAutomation (2);
    ASSERT_TRUE (p.loadReel ("Song", 0));
    EXPECT_EQ (p.automationData.getSample (2, 1000), expectedLane);
    EXPECT_EQ (p.automationModes[5].load(), (int)TavrelDelayAudioProcessor::automationRead);
}

TEST_F (ReelTest, ALoadedCopyCountsAsWrittenAndEveryOtherCopyStillGetsItsAutomation)
{
    p.reelName = "Song";
    record (0, 0.5);
    ASSERT_TRUE (p.saveReel (0).wasOk());
    ASSERT_TRUE (p.saveReel (3).wasOk());
    const auto main = reel ("Song").getChildFile ("automation.xml");
    const auto snapshot3 = reel ("Song").getChildFile ("State_3/automation.xml");

    // A later lane, saved in the main copy only: the snapshot holds the older one.
    setParameter (p, ParameterIds::forTrack (ParameterIds::VOL_, 2), 0.1f);
    p.clearAutomation (1);
    ASSERT_TRUE (p.saveReel (0).wasOk());
    ASSERT_FALSE (contentOf (main) == contentOf (snapshot3));

    // Opened from its folder, the main copy's file is the one the lanes came from.
    TavrelDelayAudioProcessor other;
    other.autoSaveTickMilliseconds = 1 << 30;
    ASSERT_TRUE (other.loadReel ("Song", 0));
    const auto mainStamp = stampOf (main);
    setParameter (other, ParameterIds::MASTER_VOL, 0.7f);
    ASSERT_TRUE (other.saveReel (0).wasOk());
    EXPECT_EQ (stampOf (main), mainStamp);

    // The snapshot it did not load from is written; so is a copy whose file went, and the
    // folder of a new name.
    ASSERT_TRUE (other.saveReel (3).wasOk());
    EXPECT_TRUE (contentOf (snapshot3) == contentOf (main));

    snapshot3.deleteFile();
    ASSERT_TRUE (other.saveReel (3).wasOk());
    EXPECT_TRUE (contentOf (snapshot3) == contentOf (main));

    ASSERT_TRUE (other.saveReelAs ("Song Copy").wasOk());
    EXPECT_TRUE (contentOf (reel ("Song Copy").getChildFile ("automation.xml")) == contentOf (main));
    EXPECT_TRUE (reel ("Song Copy").getChildFile ("Song Copy.reel").existsAsFile());
}

namespace
{
TavrelDelayAudioProcessor* laneMovedDuringCopy = nullptr;

/** Automation written while a copy is being built: a fader move on track 1 at 1 s. */
void moveTrackOneWhileBuilding (int channel)
{
    if (channel == 0 && laneMovedDuringCopy != nullptr)
        laneMovedDuringCopy->automationData.setSample (0, 100, 0.9f);
}
} // namespace

TEST_F (ReelTest, ACopyMadeWhileAutomationIsWrittenIsWrittenAgainWhenTheMoveIsTakenBack)
{
    // The recovery copy is built while a move is written onto track 1's lane; the user then
    // takes the move back. The next copy holds the lanes as they are, and so does a crash
    // restore of it: never the move taken back.
    p.reelName = "Song";
    record (0, 0.5);
    const auto before = p.automationData.getSample (0, 100);
    ASSERT_NE (before, 0.9f);

    laneMovedDuringCopy = &p;
    AutomationXml::setLaneHookForTesting (moveTrackOneWhileBuilding);
    const auto copied = p.saveReel (ReelFolderFormat::recoverySlot);
    AutomationXml::setLaneHookForTesting (nullptr);
    laneMovedDuringCopy = nullptr;
    ASSERT_TRUE (copied.wasOk());

    p.automationData.setSample (0, 100, before);
    int lastSlotTick = 0;
    p.runAutoSaveTick (1, lastSlotTick);

    ASSERT_TRUE (p.loadReel ("Song", ReelFolderFormat::recoverySlot));
    EXPECT_EQ (p.automationData.getSample (0, 100), before);
}
