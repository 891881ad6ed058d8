#include "tests/exports/ExportsTestSupport.h"
#include "tests/support/FlacFiles.h"
#include "tests/support/FloatWav.h"
#include "tests/support/Mp3Files.h"

using namespace ExportsTest;

TEST (ImportDrive, DecibelsBecomeAFactor)
{
    EXPECT_NEAR (ImportPanel::driveFactor (24.0), 15.849f, 1.0e-3f);
    EXPECT_EQ (ImportPanel::driveFactor (0.0), 1.0f);
    EXPECT_NEAR (ImportPanel::driveFactor (-60.0), 0.001f, 1.0e-6f);
    EXPECT_EQ (ImportPanel::driveFactor (-100.0), 0.0f);
}

TEST_F (ExportsFixture, AMonoFileHasNoModeRowAndAStereoFileCanSplitOverAPair)
{
    const auto mono = temp / "voice.wav";
    const auto stereo = temp / "pad.wav";
    ASSERT_TRUE (writeTone (mono, 1, 0.5, 441.0));
    ASSERT_TRUE (writeTone (stereo, 2, 0.5, 441.0));
    processor->parameters.state.setProperty ("TrackName_8", "Room", nullptr);

    ImportPanel monoPanel (*processor, mono.getFullPathName(), {});
    EXPECT_EQ (monoPanel.getHeight(), 420);
    EXPECT_FALSE (monoPanel.modeBox.isVisible());
    EXPECT_EQ (monoPanel.fileLabel.getText(), "FILE: voice.wav");
    EXPECT_EQ (monoPanel.targetBox.getNumItems(), 8);
    EXPECT_EQ (monoPanel.targetBox.getSelectedId(), 1);
    EXPECT_EQ (monoPanel.targetBox.getItemText (7), "Track 8 (Room)");

    ImportPanel stereoPanel (*processor, stereo.getFullPathName(), {});
    EXPECT_EQ (stereoPanel.getHeight(), 480);
    EXPECT_TRUE (stereoPanel.modeBox.isVisible());
    EXPECT_EQ (stereoPanel.modeBox.getText(), "Mono Mixdown (Sum)");
    stereoPanel.targetBox.setSelectedId (8);
    stereoPanel.modeBox.setSelectedId (ImportPanel::modeSplit, juce::sendNotificationSync);
    EXPECT_EQ (stereoPanel.targetBox.getNumItems(), 7);
    EXPECT_EQ (stereoPanel.targetBox.getSelectedId(), 7);
    EXPECT_EQ (stereoPanel.targetBox.getText(), "Track 7 & Track 8 (Room)");

    // Back to one channel: every track again, the choice kept.
    stereoPanel.modeBox.setSelectedId (ImportPanel::modeMono, juce::sendNotificationSync);
    EXPECT_EQ (stereoPanel.targetBox.getNumItems(), 8);
    EXPECT_EQ (stereoPanel.targetBox.getSelectedId(), 7);

    // A file no format reads: one channel, no mode choice.
    const auto text = temp / "notes.wav";
    ASSERT_TRUE (text.replaceWithText ("not audio"));
    ImportPanel unreadable (*processor, text.getFullPathName(), {});
    EXPECT_EQ (unreadable.numChannels, 1);
    EXPECT_EQ (unreadable.getHeight(), 420);
}

TEST_F (ExportsFixture, TheInsertTimeReadsAsTheCounterAndHoldsTheTapeTime)
{
    const auto mono = temp / "voice.wav";
    ASSERT_TRUE (writeTone (mono, 1, 0.5, 441.0));

    // The zero point at 2 s of tape, the tape at 12 s: the counter reads 00:10.
    setZeroAt ("00:02");
    locateTo ("00:10");
    {
        ImportPanel panel (*processor, mono.getFullPathName(), {});
        EXPECT_EQ (panel.insertSlider.getValue(), 12.0);
        EXPECT_EQ (panel.insertSlider.getTextFromValue (panel.insertSlider.getValue()), "00:10");
        EXPECT_EQ (panel.insertSlider.getMaximum(), reelSeconds) << "the whole tape, no more";

        // Typed times are counter times, before the zero point too.
        typeInto (panel.insertSlider, "0:05");
        EXPECT_EQ (panel.insertSlider.getValue(), 7.0);
        typeInto (panel.insertSlider, "-0:01");
        EXPECT_EQ (panel.insertSlider.getValue(), 1.0);
        EXPECT_EQ (findChild<juce::Label> (panel.insertSlider)->getText(), "-00:01");
        typeInto (panel.insertSlider, "-0:05");
        EXPECT_EQ (panel.insertSlider.getValue(), 0.0) << "never before the tape's start";
        typeInto (panel.insertSlider, "3");
        EXPECT_EQ (panel.insertSlider.getValue(), reelSeconds) << "three minutes are past the tape's end";

        // Text that is no time keeps the time, and a note under the field says what it takes.
        EXPECT_FALSE (panel.insertHint.isVisible());
        typeInto (panel.insertSlider, "abc");
        EXPECT_EQ (panel.insertSlider.getValue(), reelSeconds);
        EXPECT_EQ (findChild<juce::Label> (panel.insertSlider)->getText(), "00:18");
        EXPECT_TRUE (panel.insertHint.isVisible());
        EXPECT_EQ (panel.insertHint.getText(), ImportPanel::insertTimeRefusal);
        EXPECT_EQ (panel.insertHint.getParentComponent(), &panel);
        EXPECT_GE (panel.insertHint.getY(), panel.insertSlider.getBottom());
        EXPECT_TRUE (panel.getLocalBounds().contains (panel.insertHint.getBounds()));
    }

    // The tape stands before the zero point: the time is where the tape stands.
    setZeroAt ("00:03");
    locateTo ("-00:03");
    ImportPanel panel (*processor, mono.getFullPathName(), {});
    EXPECT_EQ (panel.insertSlider.getValue(), 2.0);
    EXPECT_EQ (panel.insertSlider.getTextFromValue (panel.insertSlider.getValue()), "-00:03");
}

TEST_F (ExportsFixture, ADroppedFileLandsWhereTheCounterShowedWhateverTheZeroPoint)
{
    const auto mono = temp / "voice.wav";
    ASSERT_TRUE (writeTone (mono, 1, 1.0, 441.0));
    recordTone (0, 1500.0);

    // Zero at 2 s, the tape at 12 s: the counter reads 00:10 and the take there must stay
    // whole up to 12 s.
    setZeroAt ("00:02");
    locateTo ("00:10");
    editor->filesDropped ({mono.getFullPathName()}, 10, 10);
    auto* panel = importPanel();
    ASSERT_NE (panel, nullptr);
    click (panel->printButton);
    EXPECT_TRUE (runMessagesUntil ([&] { return importPanel() == nullptr; }));

    EXPECT_NEAR (frequencyOn (0, 11.0), 1500.0, 8.0) << "the take before the drop is kept";
    EXPECT_NEAR (frequencyOn (0, 12.0), 441.0, 3.0);
    EXPECT_NEAR (frequencyOn (0, 13.0), 1500.0, 8.0);
    EXPECT_EQ (firstSoundAt (tape (1), processor->tracks[1].getAudio().getNumSamples()), -1);

    // A time typed into the panel is a counter time too: 00:05 is 7 s of tape.
    editor->filesDropped ({mono.getFullPathName()}, 10, 10);
    panel = importPanel();
    ASSERT_NE (panel, nullptr);
    panel->targetBox.setSelectedId (2);
    typeInto (panel->insertSlider, "00:05");
    click (panel->printButton);
    EXPECT_TRUE (runMessagesUntil ([&] { return importPanel() == nullptr; }));

    const auto onset = firstSoundAt (tape (1), processor->tracks[1].getAudio().getNumSamples(), 1.0e-4f);
    EXPECT_NEAR (onset, 7.0 * rate, 2.0);
    EXPECT_NEAR (frequencyOn (1, 7.0), 441.0, 3.0);
}

TEST_F (ExportsFixture, AFileDroppedPastTenMinutesOnALongReelLandsThere)
{
    // A 30-minute reel, at a low rate to keep the test's memory small.
    constexpr double longRate = 8000.0;
    ASSERT_TRUE (processor->prepareReel (8, 1800.0, longRate).wasOk());
    processor->setRateAndBufferSizeDetails (longRate, 512);
    processor->prepareToPlay (longRate, 512);

    const auto mono = temp / "late.wav";
    ASSERT_TRUE (writeTone (mono, 1, 1.0, 441.0, longRate));

    locateTo ("25:00");
    editor->filesDropped ({mono.getFullPathName()}, 10, 10);
    auto* panel = importPanel();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->insertSlider.getMaximum(), 1800.0);
    EXPECT_EQ (panel->insertSlider.getValue(), 1500.0);
    EXPECT_EQ (panel->insertSlider.getTextFromValue (panel->insertSlider.getValue()), "25:00");

    typeInto (panel->insertSlider, "28:00");
    EXPECT_EQ (panel->insertSlider.getValue(), 1680.0);
    typeInto (panel->insertSlider, "25:00");
    click (panel->printButton);
    EXPECT_TRUE (runMessagesUntil ([&] { return importPanel() == nullptr; }));

    const auto& audio = processor->tracks[0].getAudio();
    EXPECT_NEAR (firstSoundAt (audio.getReadPointer (0), audio.getNumSamples(), 1.0e-4f), 1500.0 * longRate, 2.0);
    EXPECT_NEAR (AudioTestUtils::zeroCrossingFrequency (audio.getReadPointer (0, (int)(1500.1 * longRate)),
                                                        (int)(0.8 * longRate), longRate),
                 441.0, 3.0);
}

TEST_F (ExportsFixture, PrintToTapeWritesTheFileWithItsDriveAndCloses)
{
    const auto stereo = temp / "pad.wav";
    ASSERT_TRUE (writeTone (stereo, 2, 1.0, 441.0));

    editor->filesDropped ({stereo.getFullPathName()}, 10, 10);
    auto* panel = importPanel();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getBounds().getCentre(), editor->deckPanel.getLocalBounds().getCentre());

    panel->targetBox.setSelectedId (4);
    panel->modeBox.setSelectedId (ImportPanel::modeSplit, juce::sendNotificationSync);
    panel->insertSlider.setValue (3.0);
    panel->driveSlider.setValue (0.0);
    EXPECT_FALSE (processor->tracks[3].dirty) << "nothing reaches the tape before PRINT TO TAPE";

    click (panel->printButton);
    EXPECT_TRUE (runMessagesUntil ([&] { return importPanel() == nullptr; }));

    for (int track : {3, 4})
    {
        SCOPED_TRACE (track);
        EXPECT_TRUE (processor->tracks[(size_t)track].dirty);
        EXPECT_NEAR (frequencyOn (track, 3.1), 441.0, 3.0);
        EXPECT_LT (levelOn (track, 1.0, 1.5), 1.0e-6);
        EXPECT_EQ (parameter (ParameterIds::forTrack (ParameterIds::MON_, track + 1)), 1.0f);
    }
    EXPECT_FALSE (processor->tracks[5].dirty);

    // CANCEL writes nothing.
    editor->filesDropped ({stereo.getFullPathName()}, 10, 10);
    ASSERT_NE (importPanel(), nullptr);
    importPanel()->targetBox.setSelectedId (1);
    click (importPanel()->cancelButton);
    EXPECT_TRUE (runMessagesUntil ([&] { return importPanel() == nullptr; }));
    EXPECT_FALSE (processor->tracks[0].dirty);
}

TEST_F (ExportsFixture, AnMp3IsPrintedThroughThePanelAndADamagedOneIsReportedWithTheTapeKept)
{
    if (! displayAvailable())
        GTEST_SKIP() << "needs a display";

    // Tagged and of variable rate, at 44.1 kHz: the kind a musician brings.
    const auto song = temp / "song.mp3";
    ASSERT_TRUE (Mp3Files::encodeSine (song, 2, 44100.0, 4.0, {"-V", "2", "--tt", "Song", "--ta", "Band"}))
        << "lame is needed";

    const auto print = [this] (const juce::File& file, int firstTrack)
    {
        editor->filesDropped ({file.getFullPathName()}, 10, 10);
        auto* panel = importPanel();
        ASSERT_NE (panel, nullptr);
        panel->modeBox.setSelectedId (ImportPanel::modeSplit, juce::sendNotificationSync);
        panel->targetBox.setSelectedId (firstTrack + 1);
        panel->insertSlider.setValue (1.0);
        click (panel->printButton);
        EXPECT_TRUE (runMessagesUntil ([&] { return importPanel() == nullptr; }));
    };

    print (song, 0);
    runMessages (30);
    EXPECT_EQ (FlowDialog::findOpenDialog ("Import Failed"), nullptr);

    for (int track : {0, 1})
    {
        SCOPED_TRACE (track);
        EXPECT_TRUE (processor->tracks[(size_t)track].dirty);
        EXPECT_NEAR (frequencyOn (track, 2.0), 441.0, 2.0);
        EXPECT_LT (levelOn (track, 5.2), 1.0e-6) << "nothing after the song's end";
    }

    // A damaged file over an earlier take: told, and the take is still there, unchanged.
    const auto damaged = temp / "damaged.mp3";
    ASSERT_TRUE (Mp3Files::encodeSine (damaged, 2, 44100.0, 10.0, {"-b", "128"}));
    ASSERT_TRUE (Mp3Files::zeroBytes (damaged, damaged.getSize() / 3, 49152));
    recordTone (2, 1000.0);
    recordTone (3, 1000.0);
    const std::vector<float> take (tape (2), tape (2) + processor->tracks[2].getAudio().getNumSamples());

    print (damaged, 2);
    auto* failed = waitForDialog ("Import Failed");
    ASSERT_NE (failed, nullptr);
    EXPECT_TRUE (dialogText (*failed).contains ("\"damaged.mp3\" could not be read")) << dialogText (*failed);

    for (int track : {2, 3})
    {
        SCOPED_TRACE (track);
        EXPECT_TRUE (std::equal (take.begin(), take.end(), tape (track)));
        EXPECT_FALSE (processor->tracks[(size_t)track].dirty);
    }
}

TEST_F (ExportsFixture, AnMp3IsPrintedWholeWhateverItsHeaderEstimatesAndACutOffOneIsTold)
{
    if (! displayAvailable())
        GTEST_SKIP() << "needs a display";

    const auto print = [this] (const juce::File& file, int track)
    {
        editor->filesDropped ({file.getFullPathName()}, 10, 10);
        auto* panel = importPanel();
        ASSERT_NE (panel, nullptr);
        panel->targetBox.setSelectedId (track + 1);
        typeInto (panel->insertSlider, "0:01");
        click (panel->printButton);
    };

    // No Xing/Info frame and loud first frames: the decoder's estimate is a fraction of it.
    const auto loud = temp / "loud.mp3";
    ASSERT_TRUE (Mp3Files::encode (loud, Mp3Files::loudThenQuiet (1, 44100.0, 10.0), 44100.0, {"-V", "5", "-t"}))
        << "lame is needed";
    print (loud, 0);
    EXPECT_TRUE (runMessagesUntil ([&] { return importPanel() == nullptr; }));
    runMessages (30);
    EXPECT_EQ (FlowDialog::findOpenDialog(), nullptr);
    // Whole, and no more than the encoder's delay and padding (under two frames) after it.
    EXPECT_GE (processor->tracks[0].recordedLength, (int)(11.0 * rate));
    EXPECT_LE (processor->tracks[0].recordedLength, (int)(11.0 * rate) + 2 * 1254);
    EXPECT_NEAR (frequencyOn (0, 9.5), 441.0, 2.0);

    // Its Info frame counts ten seconds; the download broke off after five.
    const auto cut = temp / "cut.mp3";
    ASSERT_TRUE (Mp3Files::encodeSine (cut, 1, 44100.0, 10.0, {"-b", "128"}));
    ASSERT_TRUE (Mp3Files::keepFirstBytes (cut, cut.getSize() / 2));
    recordTone (1, 1000.0);
    print (cut, 1);

    auto* told = waitForDialog (ImportPanel::incompleteTitle);
    ASSERT_NE (told, nullptr);
    EXPECT_EQ (dialogText (*told), "\"cut.mp3\" ends at 00:05, before the 00:10 its header gives: the file may have "
                                   "been cut off (a download that broke off). It was printed as far as it goes.");
    answer (*told, "OK");
    EXPECT_NEAR (frequencyOn (1, 4.0), 441.0, 2.0);
    // After the file's end the earlier take plays on.
    EXPECT_NEAR (frequencyOn (1, 6.5), 1000.0, 5.0);
}

TEST_F (ExportsFixture, AnMp3WithStrayBytesBeforeItsFramesIsPrintedAtItsOwnSpeed)
{
    if (! displayAvailable())
        GTEST_SKIP() << "needs a display";

    // A valid-looking 8 kHz header before a 44.1 kHz stream: a decoder that takes its rate from
    // it plays the song five and a half times too long, and too low.
    const auto song = temp / "song.mp3";
    ASSERT_TRUE (Mp3Files::encodeSine (song, 1, 44100.0, 3.0, {"-b", "128"})) << "lame is needed";
    ASSERT_TRUE (Mp3Files::insertBytes (song, 0, juce::MemoryBlock ("\xff\xe3\x18\xc4", 4)));
    recordTone (0, 1000.0);

    editor->filesDropped ({song.getFullPathName()}, 10, 10);
    auto* panel = importPanel();
    ASSERT_NE (panel, nullptr);
    panel->targetBox.setSelectedId (1);
    typeInto (panel->insertSlider, "0:01");
    click (panel->printButton);
    EXPECT_TRUE (runMessagesUntil ([&] { return importPanel() == nullptr; }));
    runMessages (30);
    EXPECT_EQ (FlowDialog::findOpenDialog(), nullptr);

    // Three seconds of 441 Hz from 00:01, and the earlier take after them.
    EXPECT_NEAR (frequencyOn (0, 2.0), 441.0, 2.0);
    EXPECT_NEAR (frequencyOn (0, 4.1), 1000.0, 5.0);
    EXPECT_NEAR (levelOn (0, 4.1), 0.5 / std::sqrt (2.0), 1.0e-6);
}

TEST_F (ExportsFixture, AFileLongerThanTheTapeLeftIsPrintedAndTheUserToldHowMuchWasLeftOut)
{
    if (! displayAvailable())
        GTEST_SKIP() << "needs a display";

    // A 20-second file at 04:50 on a 5-minute reel.
    ASSERT_TRUE (processor->prepareReel (8, 300.0, rate).wasOk());
    const auto song = temp / "song.wav";
    ASSERT_TRUE (writeTone (song, 1, 20.0, 441.0));

    editor->filesDropped ({song.getFullPathName()}, 10, 10);
    auto* panel = importPanel();
    ASSERT_NE (panel, nullptr);
    typeInto (panel->insertSlider, "4:50");
    ASSERT_EQ (panel->insertSlider.getValue(), 290.0);
    click (panel->printButton);

    auto* told = waitForDialog (ImportPanel::incompleteTitle);
    ASSERT_NE (told, nullptr);
    EXPECT_EQ (dialogText (*told), "\"song.wav\" does not fit on the tape from where it starts: 00:10 of it was "
                                   "printed, and 00:10 at its end was left out.");
    answer (*told, "OK");
    EXPECT_TRUE (runMessagesUntil ([&] { return importPanel() == nullptr; }));

    // The first ten seconds are on the tape, up to its end.
    EXPECT_NEAR (frequencyOn (0, 295.0), 441.0, 3.0);
    EXPECT_EQ (processor->tracks[0].recordedLength, (int)(300.0 * rate));
}

TEST_F (ExportsFixture, AFlacCutOffIsPrintedAsFarAsItGoesOverTheTakeAndTheUserTold)
{
    if (! displayAvailable())
        GTEST_SKIP() << "needs a display";

    // Ten seconds of a tone in FLAC, cut to 40 % of its bytes: a download that broke off.
    const auto cut = temp / "cut.flac";
    {
        auto stream = std::make_unique<juce::FileOutputStream> (cut);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::FlacAudioFormat().createWriterFor (stream.get(), rate, 1, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        const auto tone = AudioTestUtils::makeSine (1, (int)(10.0 * rate), 441.0, rate, 0.5f);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples()));
    }
    juce::MemoryBlock bytes;
    ASSERT_TRUE (cut.loadFileAsData (bytes));
    ASSERT_TRUE (cut.replaceWithData (bytes.getData(), bytes.getSize() * 4 / 10));
    recordTone (0, 1000.0);

    editor->filesDropped ({cut.getFullPathName()}, 10, 10);
    auto* panel = importPanel();
    ASSERT_NE (panel, nullptr);
    typeInto (panel->insertSlider, "0:01");
    click (panel->printButton);

    auto* told = waitForDialog (ImportPanel::incompleteTitle);
    ASSERT_NE (told, nullptr);
    const auto text = dialogText (*told);
    EXPECT_TRUE (text.startsWith ("\"cut.flac\" ends at 00:0")) << text;
    EXPECT_TRUE (text.endsWith (", before the 00:10 its header gives: the file may have been cut off (a download that "
                                "broke off). It was printed as far as it goes."))
        << text;
    answer (*told, "OK");
    EXPECT_TRUE (runMessagesUntil ([&] { return importPanel() == nullptr; }));

    // The tone up to where the file ends; after it the earlier take plays on.
    EXPECT_NEAR (frequencyOn (0, 2.0), 441.0, 3.0);
    EXPECT_NEAR (frequencyOn (0, 7.0), 1000.0, 5.0);
}

TEST_F (ExportsFixture, AFlacWhoseHeaderCountsPast32BitsIsPrintedWholeAndTheUserTold)
{
    if (! displayAvailable())
        GTEST_SKIP() << "needs a display";

    // Two seconds of noise whose STREAMINFO count reads 2^32 + 1000: the stream holds all of its
    // noise, its header a day of audio.
    const auto noise = AudioTestUtils::makeNoise (1, (int)(2.0 * rate), 0.5f, 11);
    const auto intact = temp / "intact.flac";
    {
        auto stream = std::make_unique<juce::FileOutputStream> (intact);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::FlacAudioFormat().createWriterFor (stream.get(), rate, 1, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (noise, 0, noise.getNumSamples()));
    }
    juce::MemoryBlock bytes;
    ASSERT_TRUE (intact.loadFileAsData (bytes));
    const auto lying = temp / "noise.flac";
    const auto patched = FlacFiles::withCount (bytes, (1ULL << 32) + 1000);
    ASSERT_TRUE (lying.replaceWithData (patched.getData(), patched.getSize()));

    // A take on the first two tracks; the intact file goes onto the second as the measure.
    recordTone (0, 1000.0);
    recordTone (1, 1000.0);
    ASSERT_TRUE (processor->importAudioToTrack (intact, 1, 1.0, false, 1.0f, 1.0f, false).wasOk());

    editor->filesDropped ({lying.getFullPathName()}, 10, 10);
    auto* panel = importPanel();
    ASSERT_NE (panel, nullptr);
    ASSERT_EQ (panel->targetBox.getSelectedId(), 1);
    typeInto (panel->insertSlider, "0:01");
    click (panel->printButton);

    auto* told = waitForDialog (ImportPanel::incompleteTitle);
    ASSERT_NE (told, nullptr);
    EXPECT_EQ (dialogText (*told), "\"noise.flac\" ends at 00:02, before the 1491:19 its header gives: the file may "
                                   "have been cut off (a download that broke off). It was printed as far as it goes.");
    answer (*told, "OK");
    EXPECT_TRUE (runMessagesUntil ([&] { return importPanel() == nullptr; }));

    // The noise, sample for sample as the intact file printed it, and the take before and after.
    const auto length = processor->tracks[0].getAudio().getNumSamples();
    EXPECT_TRUE (std::equal (tape (0), tape (0) + length, tape (1)));
    EXPECT_GT (levelOn (0, 1.0, 2.0), 0.1);
    EXPECT_GT (levelOn (0, 2.5, 0.5), 0.1);
    EXPECT_NEAR (frequencyOn (0, 3.5), 1000.0, 5.0);
}

// The user's report: a float WAV with a hundred infinite samples at one second left a full-scale
// tone on the tape from there to its end, and nothing was said.
TEST_F (ExportsFixture, SamplesThatAreNotNumbersArePrintedAsSilenceAndTheUserIsTold)
{
    if (! displayAvailable())
        GTEST_SKIP() << "needs a display";

    auto audio = AudioTestUtils::makeSine (1, (int)(2.0 * rate), 500.0, rate, 0.3f);

    for (int i = 0; i < 100; ++i)
        audio.setSample (0, (int)rate + i, std::numeric_limits<float>::infinity());

    const auto file = temp / "x.wav";
    ASSERT_TRUE (FloatWav::write (file, audio, rate));
    recordTone (0, 1000.0);

    editor->filesDropped ({file.getFullPathName()}, 10, 10);
    auto* panel = importPanel();
    ASSERT_NE (panel, nullptr);
    panel->targetBox.setSelectedId (1);
    typeInto (panel->insertSlider, "0:01");
    click (panel->printButton);

    auto* told = waitForDialog (ImportPanel::incompleteTitle);
    ASSERT_NE (told, nullptr);
    EXPECT_EQ (dialogText (*told),
               "\"x.wav\" holds 100 samples that are not numbers (infinite or undefined): they were printed as silence.");
    answer (*told, "OK");

    // The tone goes on after them, at its level; after the file the take plays on.
    EXPECT_NEAR (AudioTestUtils::zeroCrossingFrequency (tape (0) + (int)(2.1 * rate), (int)(0.8 * rate), rate), 500.0,
                 3.0);
    EXPECT_LT (AudioTestUtils::peak (processor->tracks[0].getAudio(), 0, (int)(2.1 * rate), (int)(0.8 * rate)), 0.45f);
    EXPECT_NEAR (frequencyOn (0, 3.1), 1000.0, 5.0);
}
