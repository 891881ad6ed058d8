// A reel the memory cannot hold, under a real limit on the process's address space (as
// `prlimit --as=` puts on the program). Each runs in a child process of its own: the limit holds
// for the whole process.

#include "tests/reel/ReelTestSupport.h"
#include "tests/support/MemoryCap.h"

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

        // The open reel: ten minutes of eight tracks (921.6 MB), with a take and a mix
        // change not yet saved.
        check.expect (p.prepareReel (8, 600.0, 48000.0).wasOk(), "the open reel was not made");
        p.reelName = "Song";
        record (0, 1.0, 0.5f);
        setParameter (p, ParameterIds::MASTER_VOL, 0.3f);
        const auto sample = p.tracks[0].getAudio().getSample (0, 1000);
        const auto* tape = p.tracks[0].getAudio().getReadPointer (0);

        // Another of the same size, and one of twice its tracks.
        check.expect (p.reelLibrary.createReel ("Twice", 600.0, 48000.0, 16).wasOk(), "no reel Twice");
        check.expect (p.reelLibrary.createReel ("Same", 600.0, 48000.0, 8).wasOk(), "no reel Same");

        {
            // Room for half of the eight tracks the larger reel adds.
            const ScopedMemoryCap cap (ScopedMemoryCap::usedBytes() + 450 * megabytes);
            const auto opened = p.loadReel ("Twice", ReelFolderFormat::mainSlot);

            check.expect (! opened, "a reel that does not fit was opened");
            check.expect (p.reelLoadError.contains ("memory"), "no message: " + p.reelLoadError);
            check.expect (p.getReelName() == "Song", "the open reel became " + p.getReelName());
            check.expect (p.numTracks == 8 && p.tracks.size() == 8, "the track count changed");

            for (const auto& track : p.tracks)
                check.expect (track.getAudio().getNumSamples() == 600 * 48000, "a tape changed its length");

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
