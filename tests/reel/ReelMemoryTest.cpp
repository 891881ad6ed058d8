// A reel the memory cannot hold, and saves that run out of memory, under a real limit on the
// process's address space (as `prlimit --as=` puts on the program). Each runs in a child process
// of its own: the limit holds for the whole process.

#include "engine/SaveReelThread.h"
#include "tests/reel/ReelTestSupport.h"
#include "tests/support/MemoryCap.h"

#include <functional>
#include <iostream>

namespace
{
/** Collects what a child process found wrong; it exits with 0 only when nothing was. */
struct ChildChecks
{
    juce::StringArray failures;

    void expect (bool condition, const juce::String& what)
    {
        if (! condition)
            failures.add (what);
    }

    [[noreturn]] void exit() const
    {
        for (const auto& failure : failures)
            std::cerr << failure << std::endl;

        std::_Exit (failures.isEmpty() ? 0 : 1); // at once: the processor's threads still run
    }
};

constexpr juce::int64 megabytes = 1024 * 1024;
} // namespace

TEST_F (ReelTest, AReelTheMemoryCannotHoldWholeIsNotOpenedAndTheOpenReelStaysAsItWas)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    // In the child only: the body of the death test.
    const auto child = [this]
    {
        ChildChecks check;

        // The open reel: two minutes of eight tracks (184 MB), with a take and a mix change
        // not yet saved.
        check.expect (p.prepareReel (8, 120.0, 48000.0).wasOk(), "the open reel was not made");
        p.reelName = "Song";
        record (0, 1.0, 0.5f);
        setParameter (p, ParameterIds::MASTER_VOL, 0.3f);
        const auto sample = p.tracks[0].getAudio().getSample (0, 1000);
        const auto* tape = p.tracks[0].getAudio().getReadPointer (0);

        // Another of the same size, and one of twice its tracks.
        check.expect (p.reelLibrary.createReel ("Twice", 120.0, 48000.0, 16).wasOk(), "no reel Twice");
        check.expect (p.reelLibrary.createReel ("Same", 120.0, 48000.0, 8).wasOk(), "no reel Same");

        {
            // Room for half of the eight tracks the larger reel adds.
            const ScopedMemoryCap cap (ScopedMemoryCap::usedBytes() + 96 * megabytes);
            const auto opened = p.loadReel ("Twice", ReelFolderFormat::mainSlot);

            check.expect (! opened, "a reel that does not fit was opened");
            check.expect (p.reelLoadError.contains ("memory"), "no message: " + p.reelLoadError);
            check.expect (p.getReelName() == "Song", "the open reel became " + p.getReelName());
            check.expect (p.numTracks == 8 && p.tracks.size() == 8, "the track count changed");

            for (const auto& track : p.tracks)
                check.expect (track.getAudio().getNumSamples() == 120 * 48000, "a tape changed its length");

            check.expect (p.tracks[0].getAudio().getReadPointer (0) == tape, "the tape was reallocated");
            check.expect (p.tracks[0].getAudio().getSample (0, 1000) == sample, "the take is gone");
            check.expect (p.tracks[0].recordedLength == 48000, "the recorded length changed");
            check.expect (std::abs (raw (p, ParameterIds::MASTER_VOL) - 0.3f) < 1e-4f, "the mix changed");
            check.expect (p.hasUnsavedChanges(), "the unsaved changes were dropped");

            // A reel of the open one's size is read into the tapes it holds: no more memory.
            check.expect (p.loadReel ("Same", ReelFolderFormat::mainSlot), "a reel that fits was refused");
            check.expect (p.reelLoadError.isEmpty(), "a message for a reel that opened: " + p.reelLoadError);
        }

        check.expect (p.getReelName() == "Same", "Same is not open");
        check.exit();
    };

    EXPECT_EXIT (child(), ::testing::ExitedWithCode (0), "");
}

TEST_F (ReelTest, NoSaveThatRunsOutOfMemoryClaimsSuccessOrLosesTheUnsavedState)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    // In the child only: the body of the death test.
    const auto child = [this]
    {
        ChildChecks check;

        // As the user had it: a new reel (its folder holds its bare settings), opened, a
        // take recorded and the mix changed.
        check.expect (p.reelLibrary.createReel ("Song", 4.0, 48000.0, 8).wasOk(), "no reel Song");
        check.expect (p.loadReel ("Song", ReelFolderFormat::mainSlot), "Song did not open");
        record (0, 1.0, 0.5f);
        setParameter (p, ParameterIds::MASTER_VOL, 0.3f);
        const auto before = snapshot (reel ("Song"));

        // No message loop runs here: a save thread takes its snapshot of the state itself.
        p.snapshotTimeoutMilliseconds = 0;

        struct Case
        {
            const char* path;
            std::function<juce::Result()> save;
            bool background;
        };

        int lastSlotTick = 0;
        const Case cases[] = {
            {"main save", [&] { return p.saveReel (ReelFolderFormat::mainSlot); }, false},
            {"save as", [&] { return p.saveReelAs ("Song Copy"); }, false},
            {"snapshot", [&] { return p.saveReel (2); }, false},
            {"recovery copy", [&] { return p.saveReel (ReelFolderFormat::recoverySlot); }, true},
            {"auto-save copy", [&] { return p.saveReel (ReelFolderFormat::autoSaveSlot); }, true},
            {"auto-save tick",
             [&]
             {
                 p.runAutoSaveTick (1, lastSlotTick);
                 return p.backgroundSaveFailed ? juce::Result::fail (p.backgroundSaveError) : juce::Result::ok();
             },
             true},
            {"save thread",
             [&]
             {
                 SaveReelThread thread (p, ReelFolderFormat::mainSlot, {});
                 check.expect (thread.startThread(), "the save thread did not start");
                 thread.waitForThreadToExit (-1);
                 return thread.getResult();
             },
             false},
        };

        for (const auto& c : cases)
        {
            const juce::String path (c.path);
            p.backgroundSaveFailed = false;
            juce::Result result = juce::Result::ok();

            {
                // Room for a thread's stack, while the lanes alone are some 19 MB of text.
                const ScopedMemoryShortage shortage (1, 10 * megabytes);
                result = c.save();
            }

            check.expect (result.failed(), path + " claimed success");
            check.expect (result.getErrorMessage().isNotEmpty(), path + " failed without a message");
            check.expect (p.hasUnsavedChanges() && p.tracks[0].dirty, path + " cleared the unsaved state");
            check.expect (p.getReelName() == "Song", path + " renamed the open reel " + p.getReelName());
            check.expect (snapshot (reel ("Song")) == before, path + " changed the reel's folder");
            check.expect (! reel ("Song Copy").exists(), path + " left a folder Song Copy");

            if (c.background)
                check.expect (p.backgroundSaveFailed && p.backgroundSaveError.isNotEmpty(), path + " failed unseen");
        }

        // With the memory back, the same save writes the reel and clears the state.
        check.expect (p.saveReel (ReelFolderFormat::mainSlot).wasOk(), "the save failed with memory to spare");
        check.expect (! p.hasUnsavedChanges(), "a written save left the reel unsaved");
        check.expect (reel ("Song").getChildFile (ReelFolderFormat::getTrackFileName (0)).existsAsFile(),
                      "no track file after the save");
        check.exit();
    };

    EXPECT_EXIT (child(), ::testing::ExitedWithCode (0), "");
}

// A reel at another rate is read before the device follows it: the memory it needs is the memory
// checked for it beside the open reel. Read after the device had changed, the open reel was first
// made again at the new rate (here twice its size), the new reel then no longer fitted, and the
// user was told it was not opened while the deck held a blank tape.
TEST_F (ReelTest, AReelAtAnotherRateOpensInTheMemoryCheckedForItBeforeTheDeviceChanges)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    const auto child = [this]
    {
        ChildChecks check;

        const ScopedTestDevice device (p, 44100.0, {44100.0, 96000.0});
        check.expect (device.isOpen(), "no device");

        // The open reel: a minute of eight tracks at 44.1 kHz (85 MB), saved. The next: half a
        // minute at 96 kHz (92 MB); at 96 kHz the open reel's minute would take 184 MB.
        check.expect (p.reelLibrary.createReel ("Song", 60.0, 44100.0, 8).wasOk(), "no reel Song");
        check.expect (p.reelLibrary.createReel ("Other", 30.0, 96000.0, 8).wasOk(), "no reel Other");
        check.expect (p.loadReel ("Song", ReelFolderFormat::mainSlot), "Song did not open");

        {
            const ScopedMemoryCap cap (ScopedMemoryCap::usedBytes() + 132 * megabytes);
            const auto opened = p.loadReel ("Other", ReelFolderFormat::mainSlot);
            check.expect (opened, "Other was not opened: " + p.reelLoadError);
        }

        check.expect (p.getReelName() == "Other", "the open reel is " + p.getReelName());
        check.expect (device.getSampleRate() == 96000.0, "the device did not follow the reel");
        check.expect (p.tracks.size() == 8 && p.tracks[0].getAudio().getNumSamples() == 30 * 96000,
                      "the tape is not the reel's");
        check.expect (! p.reelEjectedByDevice, "the reel opened on purpose counts as ejected by the device");
        check.exit();
    };

    EXPECT_EXIT (child(), ::testing::ExitedWithCode (0), "");
}
