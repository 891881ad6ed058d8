/*
 * Tests the editor's file-drop handling: which dragged files it accepts, how a single-file drop
 * opens the import panel, and how a drop of several files goes through the "Batch Import" question
 * onto consecutive tracks. Each test works on the fixture's processor and editor and reads the
 * result back from the tape with frequencyOn, levelOn and firstSoundAt. The batch tests need a
 * display, since they answer modal dialogs before the audio can be checked.
 */
#include "tests/exports/ExportsTestSupport.h"

using namespace ExportsTest;

TEST_F (ExportsFixture, OnlyAudioFilesOfTheFourKindsAreTaken)
{
    // Each case pairs a dropped path list with whether the editor takes it: one accepted file is
    // enough beside a text file, the extension's case does not matter, ".aif" is refused while
    // ".aiff" is taken, a file inside a folder named like a WAV is refused, and an empty drop is
    // refused.
    const struct
    {
        juce::StringArray files;
        bool taken;
    } cases[] = {
        {{"/music/a.WAV", "/music/notes.txt"}, true},
        {{"/music/a.flac"}, true},
        {{"/music/a.Mp3"}, true},
        {{"/music/a.aiff"}, true},
        {{"/music/a.aif"}, false},
        {{"/music/a.ogg"}, false},
        {{"/music/take.wav/readme"}, false},
        {{}, false},
    };

    // The joined path list is streamed so a failure names its case.
    for (const auto& c : cases)
        EXPECT_EQ (editor->isInterestedInFileDrag (c.files), c.taken) << c.files.joinIntoString (", ");

    // The tape room takes its own drops: no reel is open there.
    editor->tapeRoomShowing = true;
    EXPECT_FALSE (editor->isInterestedInFileDrag ({"/music/a.wav"}));
}

TEST_F (ExportsFixture, ASecondSingleDropReplacesTheOpenImportPanel)
{
    const auto first = temp / "one.wav";
    // A byte copy of the WAV under a .flac name; only the path the panel ends up holding is
    // checked, so the content need not match the extension.
    const auto second = temp / "two.flac";
    ASSERT_TRUE (writeTone (first, 1, 0.2, 441.0));
    ASSERT_TRUE (first.copyFileTo (second));

    // Each drop carries one file, so neither goes through the batch question.
    editor->filesDropped ({first.getFullPathName()}, 0, 0);
    editor->filesDropped ({second.getFullPathName()}, 0, 0);

    // Counting the deck panel's children that carry the import panel's ID catches an old panel
    // left under the new one.
    int panels = 0;
    for (auto* child : editor->deckPanel.getChildren())
        panels += child->getComponentID() == EditorIds::importPanel ? 1 : 0;

    EXPECT_EQ (panels, 1);
    ASSERT_NE (importPanel(), nullptr);
    EXPECT_EQ (importPanel()->filePath, second.getFullPathName());
}

TEST_F (ExportsFixture, ABatchDropGoesOntoConsecutiveTracksInNameOrder)
{
    if (! displayAvailable())
        GTEST_SKIP() << "needs a display";

    // Named so that their text order (Take1, take10, take2) differs from the order given.
    const struct
    {
        const char* name;
        double frequency;
    } files[] = {{"take2.wav", 300.0}, {"Take1.wav", 500.0}, {"take10.wav", 700.0}};

    juce::StringArray dropped;
    for (const auto& f : files)
    {
        ASSERT_TRUE (writeTone (temp / f.name, 1, 1.5, f.frequency));
        dropped.add ((temp / f.name).getFullPathName());
    }

    // The zero point at 2 s and the tape at 12.5 s (the counter reads 00:10): written from
    // 12.5 s of tape, where the tape stands.
    setZeroAt ("00:02");
    // Setting the front track's position and then publishing the tape motion puts the tape at 12.5
    // s before the drop reads it.
    processor->tracks.front().setPositionSeconds (12.5);
    processor->publishTapeMotion();

    editor->filesDropped (dropped, 0, 0);
    auto* question = waitForDialog ("Batch Import");
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (dialogText (*question), "Importing 3 files.\nStereo files will automatically split to 2 tracks.");
    auto* start = question->getComboBoxComponent ("startTrack");
    ASSERT_NE (start, nullptr);
    EXPECT_EQ (start->getNumItems(), 8);
    EXPECT_EQ (start->getText(), "Track 1");
    ASSERT_TRUE (answer (*question, "IMPORT"));

    // Text order ignoring case is Take1, take10, take2, so tracks 1 to 3 hold 500, 700 and 300 Hz
    // rather than the order the files were dropped in.
    const double expected[] = {500.0, 700.0, 300.0};
    for (int track = 0; track < 3; ++track)
    {
        SCOPED_TRACE (track);
        // Each 1.5 s file is written from 12.5 s of tape: 12.7 s is inside it, 11.0 s plus 1.4 s
        // ends at 12.4 s before it, the first sound searched from 12.0 s lies 0.5 s on, and 12.5 +
        // 1.5 gives a recorded length of 14 s.
        EXPECT_NEAR (frequencyOn (track, 12.7), expected[track], 3.0);
        EXPECT_LT (levelOn (track, 11.0, 1.4), 1.0e-6);
        EXPECT_NEAR (firstSoundAt (tape (track) + (int)(12.0 * rate), (int)rate, 1.0e-4f), 0.5 * rate, 2.0);
        EXPECT_EQ (processor->tracks[(size_t)track].recordedLength, (int)(14.0 * rate));
    }
    // Three mono files fill tracks 1 to 3, so track 4 stays clean.
    EXPECT_FALSE (processor->tracks[3].dirty);
}

TEST_F (ExportsFixture, ABatchStopsAtTheLastTrackAndSkipsWhatItCannotRead)
{
    if (! displayAvailable())
        GTEST_SKIP() << "needs a display";

    const auto stereo = temp / "a stereo.wav";
    const auto mono = temp / "b mono.wav";
    const auto notes = temp / "notes.txt";
    ASSERT_TRUE (writeTone (stereo, 2, 0.5, 441.0));
    ASSERT_TRUE (writeTone (mono, 1, 0.5, 441.0));
    ASSERT_TRUE (notes.replaceWithText ("not audio"));

    // A stereo file on the last track goes there alone, mixed; nothing follows it.
    editor->filesDropped ({mono.getFullPathName(), stereo.getFullPathName()}, 0, 0);
    auto* question = waitForDialog ("Batch Import");
    ASSERT_NE (question, nullptr);
    // Index 7 is Track 8, the last track.
    question->getComboBoxComponent ("startTrack")->setSelectedItemIndex (7);
    ASSERT_TRUE (answer (*question, "IMPORT"));

    // In name order "a stereo.wav" comes before "b mono.wav", so the stereo file takes Track 8 and
    // the mono file has no track left.
    EXPECT_TRUE (processor->tracks[7].dirty);
    EXPECT_NEAR (frequencyOn (7, 0.1), 441.0, 5.0);
    for (int track = 0; track < 7; ++track)
        EXPECT_FALSE (processor->tracks[(size_t)track].dirty) << track;

    // An unreadable file takes no track: the audio file after it lands on the first.
    editor->filesDropped ({notes.getFullPathName(), mono.getFullPathName()}, 0, 0);
    question = waitForDialog ("Batch Import");
    ASSERT_NE (question, nullptr);
    // The count in the question includes the unreadable file, although it takes no track.
    EXPECT_TRUE (dialogText (*question).startsWith ("Importing 2 files."));
    ASSERT_TRUE (answer (*question, "IMPORT"));
    EXPECT_TRUE (processor->tracks[0].dirty);
    EXPECT_FALSE (processor->tracks[1].dirty);
    EXPECT_EQ (FlowDialog::findOpenDialog(), nullptr) << "skipped silently";

    // Cancel imports nothing.
    editor->filesDropped ({mono.getFullPathName(), stereo.getFullPathName()}, 0, 0);
    ASSERT_TRUE (answer (*waitForDialog ("Batch Import"), "Cancel"));
    // Only tracks 1 and 8 were written before this, so a clean track 2 shows that Cancel wrote
    // nothing.
    EXPECT_FALSE (processor->tracks[1].dirty);
}

TEST_F (ExportsFixture, ABatchDropThatRunsPastTheTapesEndSaysHowMuchOfEachFileWasLeftOut)
{
    if (! displayAvailable())
        GTEST_SKIP() << "needs a display";

    // Two 20-second files dropped with the tape at 04:50 of a 5-minute reel.
    ASSERT_TRUE (processor->prepareReel (8, 300.0, rate).wasOk());
    const auto first = temp / "a verse.wav";
    const auto second = temp / "b chorus.wav";
    ASSERT_TRUE (writeTone (first, 1, 20.0, 441.0));
    ASSERT_TRUE (writeTone (second, 1, 20.0, 300.0));
    processor->tracks.front().setPositionSeconds (290.0);
    processor->publishTapeMotion();
    // With the zero offset at 0 the counter reads 04:50, the tape position itself.
    processor->zeroOffset = 0.0;

    editor->filesDropped ({second.getFullPathName(), first.getFullPathName()}, 0, 0);
    ASSERT_TRUE (answer (*waitForDialog ("Batch Import"), "IMPORT"));

    auto* told = waitForDialog (ImportPanel::incompleteTitle);
    ASSERT_NE (told, nullptr);
    // Each 20 s file has 10 s of tape left from 290 s, so 00:10 is printed and 00:10 is left out;
    // the files are reported in name order, not in the order they were dropped.
    EXPECT_EQ (dialogText (*told), "\"a verse.wav\" does not fit on the tape from where it starts: 00:10 of it was "
                                   "printed, and 00:10 at its end was left out.\n\n\"b chorus.wav\" does not fit on "
                                   "the tape from where it starts: 00:10 of it was printed, and 00:10 at its end was "
                                   "left out.");
    answer (*told, "OK");

    // 295 s lies in the printed half, with "a verse.wav" on track 1 and "b chorus.wav" on track 2.
    EXPECT_NEAR (frequencyOn (0, 295.0), 441.0, 3.0);
    EXPECT_NEAR (frequencyOn (1, 295.0), 300.0, 3.0);
}
