/*
 * Tests FiniteSampleReader, which wraps a JUCE AudioFormatReader so that reads give 0 wherever the
 * wrapped reader gives a sample that is not finite, and which counts those replacements in
 * replacedBy. Before each test the fixture writes a 32-bit float WAV with scattered NaNs. Each
 * read is made twice, once through a plain WAV reader and once through a wrapped one. The plain
 * result, with its non-finite samples zeroed, must match the wrapped result bit for bit. The last
 * test checks that every opener of GuardedAudioReader hands out such a wrapper for this file.
 */
#include "storage/FiniteSampleReader.h"
#include "storage/GuardedAudioReader.h"
#include "tests/support/FloatWav.h"
#include "tests/support/Mp3Files.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

// Named: the files of a test folder may be compiled together.
namespace FiniteSamples
{
// With (i + ch) % 7 == 0 marking the NaNs, 3000 frames give 429 NaNs in channel 0 (i = 0 … 2996)
// and 428 in each of channels 1 and 2.
constexpr int frames = 3000;
constexpr int channels = 3;

/** Channels of floats a read fills, each starting with a marker the read must leave or fill. */
using Channels = std::vector<std::vector<float>>;

/** A float WAV of three channels whose every seventh sample, shifted per channel, is no number;
    the rest a ramp. */
class FiniteSampleReaderTest : public ::testing::Test
{
protected:
    TempDir temp{"dravin8-finite"};
    juce::File file = temp / "damaged.wav";

    void SetUp() override
    {
        juce::AudioBuffer<float> audio (channels, frames);

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < frames; ++i)
                audio.setSample (ch, i, (i + ch) % 7 == 0 ? FloatWav::notANumber (i / 7) : (float)(i - 1500) / 2000.0f);

        juce::StringPairArray metadata;
        metadata.set (juce::WavAudioFormat::bwavDescription, "a take");
        // FileOutputStream writes after any bytes already in the file, so the file is deleted
        // first to make each SetUp start from an empty file.
        file.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        // The writer owns the stream only once it exists, so the stream is released only after the
        // null check; if creation fails, the unique_ptr still deletes the stream.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (stream.get(), 44100.0, channels, 32, metadata, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, frames));
    }

    std::unique_ptr<juce::AudioFormatReader> openRaw() const
    {
        // A fresh plain reader that owns its stream, used as the reference the wrapped reader is
        // compared with.
        return std::unique_ptr<juce::AudioFormatReader> (
            juce::WavAudioFormat().createReaderFor (file.createInputStream().release(), true));
    }

    /** Replaces what is no number by 0 in the channels given; how many there were. */
    static int silence (Channels& data, std::initializer_list<int> counted)
    {
        // Every non-finite sample is zeroed, but only those in the counted channels are added up.
        // Channels that JUCE fills by copying hold the same NaNs, yet the tests expect replacedBy
        // not to count them.
        int found = 0;

        for (size_t ch = 0; ch < data.size(); ++ch)
            for (auto& sample : data[ch])
                if (! std::isfinite (sample))
                {
                    sample = 0.0f;
                    found += std::find (counted.begin(), counted.end(), (int)ch) != counted.end() ? 1 : 0;
                }

        return found;
    }
};

TEST_F (FiniteSampleReaderTest, KeepsTheWrappedReadersDescription)
{
    // Two separate readers on the same file, so the wrapper's description can be compared with
    // that of an unwrapped reader.
    const auto reader = FiniteSampleReader::wrap (openRaw());
    const auto raw = openRaw();
    ASSERT_NE (reader, nullptr);
    ASSERT_NE (dynamic_cast<FiniteSampleReader*> (reader.get()), nullptr);

    EXPECT_EQ (reader->getFormatName(), raw->getFormatName());
    EXPECT_EQ (reader->sampleRate, raw->sampleRate);
    EXPECT_EQ (reader->lengthInSamples, raw->lengthInSamples);
    EXPECT_EQ (reader->numChannels, raw->numChannels);
    EXPECT_EQ (reader->bitsPerSample, raw->bitsPerSample);
    EXPECT_TRUE (reader->usesFloatingPointData);
    EXPECT_EQ (reader->metadataValues[juce::WavAudioFormat::bwavDescription], "a take");
    EXPECT_EQ (reader->metadataValues, raw->metadataValues);
    EXPECT_EQ (reader->getChannelLayout(), raw->getChannelLayout());
    // No read has happened yet, so nothing has been replaced.
    EXPECT_EQ (FiniteSampleReader::replacedBy (*reader), 0);

    // Integer samples are always numbers: such a reader is handed out as it is.
    const auto wav = temp / "integer.wav";
    juce::AudioBuffer<float> quiet (1, 100);
    quiet.clear();
    ASSERT_TRUE (Mp3Files::writeWav (wav, quiet, 48000.0));
    const auto integer = GuardedAudioReader::openWav (wav);
    ASSERT_NE (integer, nullptr);
    // GuardedAudioReader hands out this 16-bit integer WAV reader unwrapped, and replacedBy still
    // answers 0 for it.
    EXPECT_EQ (dynamic_cast<FiniteSampleReader*> (integer.get()), nullptr);
    EXPECT_EQ (FiniteSampleReader::replacedBy (*integer), 0);
    EXPECT_EQ (FiniteSampleReader::wrap (nullptr), nullptr);
}

TEST_F (FiniteSampleReaderTest, EveryShapeOfReadGivesSilenceForWhatIsNoNumberAndCountsIt)
{
    struct Shape
    {
        const char* name;
        /** Reads into fresh channels. */
        std::function<Channels (juce::AudioFormatReader&)> read;
        /** The channels the reader itself fills (the others are copies or silence). */
        std::initializer_list<int> filled;
    };

    // Each slot starts at 7.0, so slots a read leaves untouched show up in the comparison as 7.0
    // on both sides.
    const auto channelsOf = [] (int count, int size) { return Channels ((size_t)count, std::vector<float> ((size_t)size, 7.0f)); };
    // AudioFormatReader::read takes int** even for float data, so the float rows are passed as int
    // pointers; a channel listed as missing gets nullptr, which the read skips.
    const auto pointers = [] (Channels& data, std::initializer_list<int> missing)
    {
        std::vector<int*> result;

        for (size_t ch = 0; ch < data.size(); ++ch)
            result.push_back (std::find (missing.begin(), missing.end(), (int)ch) != missing.end()
                                  ? nullptr
                                  : reinterpret_cast<int*> (data[ch].data()));

        return result;
    };

    const Shape shapes[] = {
        {"every channel, one missing, one more than the file's filled with a copy",
         [&] (juce::AudioFormatReader& reader)
         {
             auto data = channelsOf (4, frames);
             // Four destinations for a three-channel file, with channel 1 absent. Because leftover
             // channels are filled with copies, channel 3 repeats a file channel, so only channels
             // 0 and 2 count.
             const auto dest = pointers (data, {1});
             EXPECT_TRUE (reader.read (dest.data(), 4, 0, frames, true));
             return data;
         },
         {0, 2}},
        {"a start before the file: an offset into the destination",
         [&] (juce::AudioFormatReader& reader)
         {
             auto data = channelsOf (3, 500);
             const auto dest = pointers (data, {});
             // Starting at -37 makes the first 37 destination samples silence, and file sample 0
             // lands at index 37.
             EXPECT_TRUE (reader.read (dest.data(), 3, -37, 500, false));
             return data;
         },
         {0, 1, 2}},
        {"the low level read at an offset",
         [&] (juce::AudioFormatReader& reader)
         {
             auto data = channelsOf (2, 400);
             const auto dest = pointers (data, {});
             // Writes at destination offset 17 from file sample 1234 for 383 samples (17 + 383 =
             // 400), so the first 17 slots keep their marker.
             reader.readSamples (dest.data(), 2, 17, 1234, 383);
             return data;
         },
         {0, 1}},
        {"past the end",
         [&] (juce::AudioFormatReader& reader)
         {
             auto data = channelsOf (3, 400);
             const auto dest = pointers (data, {});
             // The result is not checked. Only the last 100 file samples exist, and the remaining
             // 300 slots must be silence.
             reader.read (dest.data(), 3, frames - 100, 400, false);
             return data;
         },
         {0, 1, 2}},
        {"into a buffer at an offset, the right channel alone",
         [&] (juce::AudioFormatReader& reader)
         {
             juce::AudioBuffer<float> buffer (1, 700);
             buffer.clear();
             // Reads 600 samples from file sample 900 into buffer positions 50 to 649; with the
             // right channel alone, file channel 1 fills the buffer's single channel.
             EXPECT_TRUE (reader.read (&buffer, 50, 600, 900, false, true));
             return Channels{std::vector<float> (buffer.getReadPointer (0), buffer.getReadPointer (0) + 700)};
         },
         {0}},
        {"into a stereo buffer from the file's first two channels",
         [&] (juce::AudioFormatReader& reader)
         {
             juce::AudioBuffer<float> buffer (2, 1000);
             EXPECT_TRUE (reader.read (&buffer, 0, 1000, 2000, true, true));
             Channels data;

             for (int ch = 0; ch < 2; ++ch)
                 data.emplace_back (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + 1000);

             return data;
         },
         {0, 1}},
    };

    for (const auto& shape : shapes)
    {
        SCOPED_TRACE (shape.name);
        const auto raw = openRaw();
        const auto reader = FiniteSampleReader::wrap (openRaw());
        auto expected = shape.read (*raw);
        // The ASSERT_GT below makes sure that each shape really meets at least one NaN, so the
        // comparison tests something.
        const auto silenced = silence (expected, shape.filled);
        ASSERT_GT (silenced, 0);

        const auto got = shape.read (*reader);
        ASSERT_EQ (got.size(), expected.size());

        for (size_t ch = 0; ch < got.size(); ++ch)
            EXPECT_EQ (std::memcmp (got[ch].data(), expected[ch].data(), sizeof (float) * got[ch].size()), 0) << ch;

        // Each shape uses a fresh wrapped reader, so its count covers that single read only.
        EXPECT_EQ (FiniteSampleReader::replacedBy (*reader), silenced);
    }

    // The levels of the file are those of its numbers.
    const auto reader = FiniteSampleReader::wrap (openRaw());
    juce::Range<float> levels[channels];
    reader->readMaxLevels (0, frames, levels, channels);

    for (int ch = 0; ch < channels; ++ch)
    {
        // Channel 0's sample 0 is a NaN, so its lowest level comes from i = 1: -1499/2000 =
        // -0.7495. Channels 1 and 2 keep -1500/2000 = -0.75. For the highest level at i = 2999,
        // (2999 + ch) % 7 is 3, 4 or 5, so that sample is never a NaN.
        const auto lowest = ch == 0 ? (float)(1 - 1500) / 2000.0f : -0.75f;
        EXPECT_EQ (levels[ch], juce::Range<float> (lowest, (float)(frames - 1 - 1500) / 2000.0f)) << ch;
    }
}

TEST_F (FiniteSampleReaderTest, EveryWayTheGuardOpensAFileGivesSuchAReader)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));

    const std::pair<const char*, std::unique_ptr<juce::AudioFormatReader>> opened[] = {
        {"open", GuardedAudioReader::open (formats, file)},
        {"open by content", GuardedAudioReader::open (formats, file, nullptr, true)},
        {"openWav", GuardedAudioReader::openWav (file)},
        {"openMemory", GuardedAudioReader::openMemory (formats, bytes.getData(), bytes.getSize())},
    };

    int noNumbers = 0;

    // Counted the way SetUp places the NaNs: 429 + 428 + 428 = 1285 across the whole file.
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            noNumbers += (i + ch) % 7 == 0 ? 1 : 0;

    for (const auto& [way, reader] : opened)
    {
        SCOPED_TRACE (way);
        ASSERT_NE (reader, nullptr);
        juce::AudioBuffer<float> audio (channels, frames);
        // The arguments are buffer start 0, frames samples and file start 0, so the whole file is
        // read once.
        ASSERT_TRUE (reader->read (&audio, 0, frames, 0, true, true));

        for (int ch = 0; ch < channels; ++ch)
            EXPECT_EQ (audio.getSample (ch, 7 - ch), 0.0f);

        EXPECT_EQ (FiniteSampleReader::replacedBy (*reader), noNumbers);
    }
}
} // namespace FiniteSamples
