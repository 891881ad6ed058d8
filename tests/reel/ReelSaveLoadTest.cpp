#include "engine/SaveReelThread.h"
#include "tests/reel/ReelTestSupport.h"
#include "tests/support/FileSizeLimit.h"

#include <functional>

TEST_F (ReelTest, ASaveThatFailsHalfWayLeavesTheOldReelAndTheUnsavedState)
{
    p.reelName = "Song";
    record (0, 1.0, 0.25f);
    setParameter (p, ParameterIds::MASTER_VOL, 0.2f);
    ASSERT_TRUE (p.saveReel (0).wasOk());
    ASSERT_TRUE (p.saveReel (-1).wasOk()); // a recovery copy that a failed main save must keep
    const auto before = snapshot (reel ("Song"));

    // A disk that fills up: the small files fit, a track file does not.
    record (0, 2.0, 0.75f);
    setParameter (p, ParameterIds::MASTER_VOL, 0.9f);
    ReelFolderWriter::setWriteLimitForTesting (50000);
    const auto result = p.saveReel (0);
    ReelFolderWriter::setWriteLimitForTesting (-1);

    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().isNotEmpty());
    EXPECT_TRUE (p.hasUnsavedChanges());
    EXPECT_TRUE (p.tracks[0].dirty);
    EXPECT_EQ (snapshot (reel ("Song")), before); // not one byte changed, no temporary files

    // The old reel is whole.
    ASSERT_TRUE (p.loadReel ("Song", 2) == false);
    ASSERT_TRUE (p.loadReel ("Song", 0));
    EXPECT_NEAR (raw (p, ParameterIds::MASTER_VOL), 0.2f, 1e-4f);
    EXPECT_EQ (p.tracks[0].recordedLength, 48000);
}

TEST_F (ReelTest, ASaveIntoAPlaceThatCannotBeWrittenFailsAndChangesNothing)
{
    p.reelName = "Song";
    ASSERT_TRUE (p.saveReel (0).wasOk());
    record (1, 0.5);

    // A regular file where the snapshot folder should be: nothing can be created there.
    reel ("Song").getChildFile ("State_2").replaceWithText ("in the way");
    const auto before = snapshot (reel ("Song"));
    EXPECT_TRUE (p.saveReel (2).failed());
    EXPECT_EQ (snapshot (reel ("Song")), before);
    EXPECT_TRUE (p.hasUnsavedChanges());

    // A background save that fails says so for the editor, and the next good one clears it.
    reel ("Song").getChildFile ("Recovery").replaceWithText ("in the way");
    EXPECT_TRUE (p.saveReel (-1).failed());
    EXPECT_TRUE (p.backgroundSaveFailed);
    EXPECT_TRUE (p.backgroundSaveError.isNotEmpty());
    reel ("Song").getChildFile ("Recovery").deleteFile();
    EXPECT_TRUE (p.saveReel (-1).wasOk());
    EXPECT_FALSE (p.backgroundSaveFailed);
}

// A save that fails on a full disk takes away the folders it made, so that no empty tape is
// left on the shelf, and never a folder that was there before it.
TEST_F (ReelTest, ASaveThatFailsLeavesNoFolderItMadeAndKeepsEveryOther)
{
    p.reelName = "Song";
    record (0, 1.0);
    ASSERT_TRUE (p.saveReel (0).wasOk());
    const auto song = snapshot (reel ("Song"));
    reel ("Bare").createDirectory(); // a folder that holds no tape yet

    const struct
    {
        const char* openReel;
        std::function<juce::Result()> save;
        const char* folder;
        bool madeBySave;
    } cases[] = {
        {"Song", [&] { return p.saveReelAs ("Ghost Two"); }, "Ghost Two", true},
        {"Gone (Recovered)", [&] { return p.saveReel (0); }, "Gone", true}, // saved back under its reel's name
        {"Untitled", [&] { return p.saveReel (ReelFolderFormat::recoverySlot); }, "Untitled", true},
        {"Song", [&] { return p.saveReel (3); }, "Song/State_3", true},
        {"Song", [&] { return p.saveReel (ReelFolderFormat::recoverySlot); }, "Song/Recovery", true},
        {"Bare", [&] { return p.saveReel (0); }, "Bare", false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.folder);
        p.reelName = c.openReel;
        p.unsavedChanges = true;
        ReelFolderWriter::setWriteLimitForTesting (0);
        EXPECT_TRUE (c.save().failed());
        ReelFolderWriter::setWriteLimitForTesting (-1);

        EXPECT_EQ (p.reelName, c.openReel);
        EXPECT_TRUE (p.hasUnsavedChanges());
        EXPECT_EQ (reel (c.folder).isDirectory(), ! c.madeBySave);
    }

    EXPECT_EQ (snapshot (reel ("Song")), song);
    juce::StringArray shelf;

    for (const auto& entry : p.reelLibrary.loadShelf())
        shelf.add (entry.name);

    shelf.sort (true);
    EXPECT_EQ (shelf.joinIntoString (", "), "Bare, Song");
}

// Whichever file of a copy cannot be written, the message names it as the user finds it in the
// folder (never by its temporary name) and says what is likely wrong.
TEST_F (ReelTest, AFileThatCannotBeWrittenIsNamedWithTheHint)
{
    record (2, 0.5);
    const juce::XmlElement xml ("PARAMETERS");

    const struct
    {
        const char* file;
        std::function<juce::Result (ReelFolderWriter&)> add;
    } files[] = {
        {"settings.xml", [&] (ReelFolderWriter& w) { return w.addXml (StorageIds::settingsFile, xml); }},
        {"automation.xml", [&] (ReelFolderWriter& w) { return w.addXml (StorageIds::automationFile, xml); }},
        {"track_3.wav", [&] (ReelFolderWriter& w) { return w.addTrack ("track_3.wav", p.tracks[2], 24000, 48000.0); }},
        {"defects.gz", [&] (ReelFolderWriter& w) { return w.addDefects (p.tracks); }},
        {"Song.reel", [&] (ReelFolderWriter& w) { return w.addText ("Song.reel", "pointer"); }},
    };

    const auto full = reel ("Full");
    ASSERT_TRUE (full.createDirectory());
    const auto blocked = reel ("Blocked"); // a file where the folder should be: nothing opens in it
    ASSERT_TRUE (blocked.replaceWithText ("in the way"));

    for (const auto& f : files)
    {
        for (const auto& folder : {full, blocked})
        {
            SCOPED_TRACE (folder.getFileName() + " " + f.file);
            ReelFolderWriter::setWriteLimitForTesting (folder == full ? 0 : -1);
            juce::Result result = juce::Result::ok();

            {
                ReelFolderWriter writer (folder);
                result = f.add (writer);
            }

            ReelFolderWriter::setWriteLimitForTesting (-1);
            const auto message = result.getErrorMessage();
            EXPECT_TRUE (message.contains ("\"" + juce::String (f.file) + "\" could not be written in \"" +
                                           folder.getFullPathName() + "\""))
                << message;
            EXPECT_TRUE (message.contains (ReelFolderWriter::diskProblemHint)) << message;
            EXPECT_FALSE (message.contains (".tmp")) << message;
        }

        EXPECT_TRUE (full.findChildFiles (juce::File::findFiles, true).isEmpty()); // nothing left half written
    }
}

// The commit's journal is what finishes or undoes a save cut off by a crash: a save whose journal
// the disk takes only part of is not started.
TEST_F (ReelTest, ASaveWhoseJournalTheDiskCannotHoldChangesNothing)
{
    const auto folder = reel ("Song");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("settings.xml").replaceWithText ("<PARAMETERS old=\"1\"/>"));
    juce::Result committed = juce::Result::ok();

    {
        ReelFolderWriter writer (folder);
        ASSERT_TRUE (writer.addText ("settings.xml", "<PARAMETERS new=\"1\"/>").wasOk());
        const FileSizeLimit disk (20); // the journal names two files: far more than that
        ASSERT_TRUE (disk.isSet());
        committed = writer.commit();
    }

    EXPECT_TRUE (committed.failed());
    EXPECT_TRUE (committed.getErrorMessage().contains (ReelFolderWriter::diskProblemHint))
        << committed.getErrorMessage();
    EXPECT_EQ (folder.getChildFile ("settings.xml").loadFileAsString(), "<PARAMETERS old=\"1\"/>");
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "nothing left beside it";
}

TEST_F (ReelTest, ReelNamesThatAreNotAFolderOfTheLibraryAreRefused)
{
    ASSERT_TRUE (p.reelLibrary.createReel ("Taken", 10.0, 48000.0, 8).wasOk());
    p.reelName = "Song";
    ASSERT_TRUE (p.saveReel (0).wasOk());
    const auto outside = snapshot (temp.getFile());

    for (const auto* name : {"", ".", "..", "../Escape", "a/b", "a\\b", "Tab\there", "Dot.", "Space ", "Untitled",
                             "untitled", "Old (recovered)", "TAKEN", "~", "shelf_layout.xml"})
    {
        SCOPED_TRACE (name);
        EXPECT_TRUE (p.saveReelAs (name).failed());
        EXPECT_TRUE (p.reelLibrary.createReel (name, 10.0, 48000.0, 8).failed());
        EXPECT_EQ (p.reelName, "Song");
    }

    EXPECT_EQ (snapshot (temp.getFile()), outside);

    // The writer itself reaches nothing outside the library, whatever the open reel is called.
    p.reelName = "../Escape";
    EXPECT_TRUE (p.saveReel (-1).failed());
    EXPECT_TRUE (p.saveReel (0).failed());
    EXPECT_FALSE (temp.getFile().getChildFile ("music/Velmora/Dravin 8/Escape").exists());
    EXPECT_FALSE (p.loadReel ("..", 0));
}

TEST_F (ReelTest, SaveAsLeavesAScratchReelAndARecoveredReelSavesBackOverItsReel)
{
    record (0, 0.5);
    ASSERT_EQ (p.reelName, "Untitled");
    EXPECT_TRUE (p.saveReel (0).failed()); // the caller has to ask for a name
    ASSERT_TRUE (p.saveReel (-1).wasOk());
    EXPECT_TRUE (reel ("Untitled").getChildFile ("Recovery").isDirectory());

    ASSERT_TRUE (p.saveReelAs ("Song").wasOk());
    EXPECT_EQ (p.reelName, "Song");
    EXPECT_FALSE (p.hasUnsavedChanges());
    EXPECT_FALSE (reel ("Untitled").exists());
    EXPECT_TRUE (reel ("Song").getChildFile ("Song.reel").existsAsFile());

    // Recovered: saving the main copy writes Song, deletes its recovery copy, and is clean.
    record (1, 0.5);
    ASSERT_TRUE (p.saveReel (-1).wasOk());
    ASSERT_TRUE (p.loadReel ("Song", -1));
    EXPECT_EQ (p.tracks[1].recordedLength, 24000);
    ASSERT_TRUE (p.saveReel (0).wasOk());
    EXPECT_EQ (p.reelName, "Song");
    EXPECT_FALSE (reel ("Song").getChildFile ("Recovery").exists());
    EXPECT_FALSE (p.hasUnsavedChanges());
    ASSERT_TRUE (p.loadReel ("Song", 0));
    EXPECT_EQ (p.tracks[1].recordedLength, 24000); // saved again, still the take itself

    // Eject: a named reel's folder stays; a scratch one goes with its copies.
    p.ejectReel();
    EXPECT_EQ (p.reelName, "Untitled");
    EXPECT_TRUE (reel ("Song").isDirectory());
    record (2, 0.25);
    ASSERT_TRUE (p.saveReel (1).wasOk());
    EXPECT_TRUE (reel ("Untitled").getChildFile ("State_1_Auto").isDirectory());
    p.ejectReel();
    EXPECT_FALSE (reel ("Untitled").exists());
}

TEST_F (ReelTest, BackgroundCopiesFollowTheTapeAcrossMainSaves)
{
    p.reelName = "Song";
    ASSERT_TRUE (p.saveReel (0).wasOk());
    const auto autoCopy = reel ("Song").getChildFile ("State_1_Auto");

    // Saving slot 1 twice without changes rewrites no track file the second time.
    ASSERT_TRUE (p.saveReel (1).wasOk());
    autoCopy.getChildFile ("track_4.wav").replaceWithText ("marker");
    ASSERT_TRUE (p.saveReel (1).wasOk());
    EXPECT_EQ (autoCopy.getChildFile ("track_4.wav").loadFileAsString(), "marker");

    // A track recorded and then saved to the main copy (which clears its dirty flag) still
    // reaches the auto-save copy at its next save; a snapshot rewrites every track.
    autoCopy.getChildFile ("track_4.wav").deleteFile();
    ASSERT_TRUE (p.saveReel (1).wasOk());
    record (4, 1.0);
    ASSERT_TRUE (p.saveReel (0).wasOk());
    ASSERT_FALSE (p.tracks[4].dirty);
    ASSERT_TRUE (p.saveReel (1).wasOk());
    EXPECT_EQ (autoCopy.getChildFile ("track_5.wav").getSize(), 104 + 2 * 96000);

    ASSERT_TRUE (p.saveReel (3).wasOk());
    reel ("Song").getChildFile ("State_3/track_1.wav").replaceWithText ("marker");
    ASSERT_TRUE (p.saveReel (3).wasOk());
    EXPECT_EQ (reel ("Song").getChildFile ("State_3/track_1.wav").getSize(), 104 + 2 * 48000);
}

TEST_F (ReelTest, ARecoveryCopyIsNewerOnlyWhenItsSettingsAre)
{
    p.reelName = "Song";
    EXPECT_FALSE (p.reelLibrary.hasNewerRecovery ("Song"));
    ASSERT_TRUE (p.saveReel (-1).wasOk());
    EXPECT_TRUE (p.reelLibrary.hasNewerRecovery ("Song")); // only the recovery copy exists

    ASSERT_TRUE (p.saveReel (0).wasOk()); // deletes it
    EXPECT_FALSE (p.reelLibrary.hasNewerRecovery ("Song"));

    ASSERT_TRUE (p.saveReel (-1).wasOk());
    const auto main = reel ("Song").getChildFile ("settings.xml");
    const auto recovery = reel ("Song").getChildFile ("Recovery/settings.xml");
    const juce::Time t (2024, 1, 1, 12, 0);
    main.setLastModificationTime (t);
    recovery.setLastModificationTime (t);
    EXPECT_FALSE (p.reelLibrary.hasNewerRecovery ("Song"));
    recovery.setLastModificationTime (t + juce::RelativeTime::seconds (2));
    EXPECT_TRUE (p.reelLibrary.hasNewerRecovery ("Song"));
}

TEST_F (ReelTest, AReelLoadsOnADeviceAtAnotherRateThroughTheRateSwitch)
{
    const ScopedTestDevice device (p, 48000.0, {44100.0, 48000.0});
    ASSERT_TRUE (device.isOpen());

    ASSERT_TRUE (p.reelLibrary.createReel ("Old Session", 20.0, 44100.0, 16).wasOk());
    ASSERT_TRUE (p.loadReel ("Old Session", 0));

    EXPECT_EQ (device.getSampleRate(), 44100.0);
    EXPECT_EQ (p.getSampleRate(), 44100.0);
    EXPECT_EQ (p.reelName, "Old Session");
    ASSERT_EQ (p.tracks.size(), 16u);
    EXPECT_EQ (p.tracks[15].sampleRate, 44100.0);
    EXPECT_EQ (p.tracks[15].getAudio().getNumSamples(), 44100 * 20);

    // Within a hertz the device is left as it is.
    ASSERT_TRUE (p.reelLibrary.createReel ("Close", 20.0, 44100.5, 8).wasOk());
    ASSERT_TRUE (p.loadReel ("Close", 0));
    EXPECT_EQ (device.getSampleRate(), 44100.0);
}

TEST_F (ReelTest, TheSaveThreadSavesASlotOrUnderANewNameAndReportsOnTheMessageThread)
{
    p.reelName = "Song";
    record (0, 0.5);

    const auto runSave = [this] (int slot, const juce::String& name)
    {
        SaveReelThread thread (p, slot, name);
        std::optional<juce::Result> reported;
        thread.onComplete = [&reported] (juce::Result r)
        {
            EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
            reported = r;
        };
        thread.startThread();

        // A busy machine may take a while: the save takes its rack on the message thread too.
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)Waits::patienceMs;

        while (! reported.has_value() && juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        EXPECT_EQ (thread.getStatusMessage(), "Writing audio to disk...");

        if (reported.has_value() && reported->wasOk())
        {
            EXPECT_EQ (thread.getProgress(), 1.0);
        }

        return reported;
    };

    auto first = runSave (3, {});
    ASSERT_TRUE (first.has_value());
    EXPECT_TRUE (first->wasOk());
    EXPECT_TRUE (reel ("Song").getChildFile ("State_3/settings.xml").existsAsFile());

    auto second = runSave (3, "Copy");
    ASSERT_TRUE (second.has_value());
    EXPECT_TRUE (second->wasOk());
    EXPECT_EQ (p.reelName, "Copy");
    EXPECT_TRUE (reel ("Copy").getChildFile ("Copy.reel").existsAsFile());

    auto refused = runSave (0, "song");
    ASSERT_TRUE (refused.has_value());
    EXPECT_TRUE (refused->failed());
}

// The user's report: a reel made with NEW TAPE saved tapePosition="1.714476296591258e-192". The
// tape played before had stopped, but the mechanics never came to rest: the new reel took over
// what was left of their motion, and the tension arm rang on for minutes below anything seen or
// heard. Either moved the new tape off its start, by fractions of a sample that the save wrote.
TEST_F (ReelTest, ANewTapeIsSavedStandingAtItsStart)
{
    const ScopedTestDevice device (p, 48000.0, {48000.0});
    ASSERT_TRUE (device.isOpen());
    auto* simulated = dynamic_cast<SimulatedAudioDevice*> (p.deviceManager->getCurrentAudioDevice());
    ASSERT_NE (simulated, nullptr);
    const auto runSeconds = [simulated] (double seconds) { simulated->processBlocks ((int)(seconds * 48000.0 / 512)); };

    const auto expectSavedAtTheStart = [this, &runSeconds]
    {
        runSeconds (20.0);

        // The stopped tape stands still, exactly, and where the tape starts.
        EXPECT_EQ (p.tapeMechanics.getSpeed(), 0.0);
        EXPECT_EQ (p.tapeMotion.speed.load(), 0.0);
        EXPECT_EQ (p.tracks.front().position, 0.0);

        ASSERT_TRUE (p.saveReel (ReelFolderFormat::mainSlot).wasOk());
        const auto settings = juce::parseXML (reel ("New").getChildFile (StorageIds::settingsFile));
        ASSERT_NE (settings, nullptr);
        EXPECT_EQ (settings->getStringAttribute (StorageIds::tapePositionAttribute), "0.0");
    };

    // NEW TAPE a second after the tape played before was stopped, while it still coasts.
    p.setTransportState (TavrelDelayAudioProcessor::transportPlay);
    runSeconds (2.0);
    p.setTransportState (TavrelDelayAudioProcessor::transportStop);
    runSeconds (1.0);

    ASSERT_TRUE (p.reelLibrary.createReel ("New", 30.0, 48000.0, 8).wasOk());
    ASSERT_TRUE (p.loadReel ("New", ReelFolderFormat::mainSlot)) << p.reelLoadError;
    {
        SCOPED_TRACE ("made after a tape played");
        expectSavedAtTheStart();
    }

    // The new tape played, stopped, and wound back to its start from the counter once it stood.
    p.setTransportState (TavrelDelayAudioProcessor::transportPlay);
    runSeconds (2.0);
    p.setTransportState (TavrelDelayAudioProcessor::transportStop);
    runSeconds (10.0);

    for (auto& track : p.tracks)
        track.setPositionSeconds (0.0);
    {
        SCOPED_TRACE ("wound back to its start");
        expectSavedAtTheStart();
    }

    ASSERT_TRUE (p.loadReel ("New", ReelFolderFormat::mainSlot)) << p.reelLoadError;
    EXPECT_EQ (p.tracks.front().position, 0.0);
}
