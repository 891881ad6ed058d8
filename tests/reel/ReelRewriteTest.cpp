// What repeated saves and loads of one reel folder write again, and what they leave alone.

#include "tests/reel/ReelTestSupport.h"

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
                                    ReelFolderFormat::getTrackFileBytes (48000), ReelFolderFormat::getTrackFileBytes (tape)};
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
