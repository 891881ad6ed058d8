#include "storage/Mp3Reader.h"
#include "tests/support/Mp3Files.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace
{
/** A file's bytes, counted as they are read. */
class CountingStream : public juce::InputStream
{
public:
    CountingStream (const juce::File& file, juce::int64& counted) : in (file), bytesRead (counted) {}

    juce::int64 getTotalLength() override { return in.getTotalLength(); }
    bool isExhausted() override { return in.isExhausted(); }
    juce::int64 getPosition() override { return in.getPosition(); }
    bool setPosition (juce::int64 position) override { return in.setPosition (position); }

    int read (void* dest, int count) override
    {
        const auto got = in.read (dest, count);
        bytesRead += juce::jmax (0, got);
        return got;
    }

private:
    juce::FileInputStream in;
    juce::int64& bytesRead;
};

TEST (Mp3Reader, MeasuringReadsAFileNoFurtherThanTheTapeHoldsIt)
{
    // A minute at 320 kbit/s, of which two seconds are wanted: the rest is not read, and its
    // length is what the Info frame counts.
    TempDir temp;
    const auto mp3 = temp / "long.mp3";
    constexpr double rate = 44100.0, seconds = 60.0;
    ASSERT_TRUE (Mp3Files::encodeSine (mp3, 1, rate, seconds, {"-b", "320"})) << "lame is needed";

    // All of it, read once (a little more where the frames and the decoder meet a buffer's end).
    const struct
    {
        double wantedSeconds;
        double leastRead, mostRead; // of the file's bytes
    } cases[] = {{2.0, 0.0, 0.1}, {seconds + 1.0, 1.0, 1.2}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.wantedSeconds);
        juce::int64 bytesRead = 0;
        juce::String problem;
        const auto reader = Mp3Reader::open (std::make_unique<CountingStream> (mp3, bytesRead), "long.mp3", &problem);
        ASSERT_NE (reader, nullptr) << problem;

        GuardedAudioReader::Extent extent;
        const auto upTo = (juce::int64) (rate * c.wantedSeconds);
        ASSERT_TRUE (Mp3Reader::measure (*reader, "long.mp3", upTo, extent).wasOk());

        EXPECT_EQ (extent.length, juce::jmin (upTo, (juce::int64) (rate * seconds)));
        EXPECT_EQ (extent.total, (juce::int64) (rate * seconds));
        EXPECT_GE (bytesRead, (juce::int64) ((double)mp3.getSize() * c.leastRead));
        EXPECT_LE (bytesRead, (juce::int64) ((double)mp3.getSize() * c.mostRead));
    }
}
} // namespace
