#include "storage/Mp3Layout.h"
#include "storage/Mp3Reader.h"
#include "tests/support/IntensityStereoMp3.h"
#include "tests/support/Mp3Files.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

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

std::unique_ptr<juce::AudioFormatReader> openBytes (const juce::MemoryBlock& bytes, const juce::String& name)
{
    juce::String problem;
    auto reader = Mp3Reader::open (std::make_unique<juce::MemoryInputStream> (bytes, true), name, &problem);
    EXPECT_NE (reader, nullptr) << problem;
    return reader;
}

TEST (Mp3Reader, AnIntensityStereoFrameKeepsTheLinesOfTheRightChannelBelowItsLastBand)
{
    // Both channels hold the same low line, the right one a line in the last band too: no band
    // is left for intensity stereo. A decoder that runs past its lines there scales the right
    // channel's lowest ones by band 20's intensity position, to silence here.
    constexpr int frames = 40, frameLength = 1152;
    const auto reader = openBytes (IntensityStereoMp3::frames (frames), "intensity.mp3");
    ASSERT_NE (reader, nullptr);
    ASSERT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->sampleRate, 44100.0);

    GuardedAudioReader::Extent extent;
    ASSERT_TRUE (Mp3Reader::measure (*reader, "intensity.mp3", frames * frameLength, extent).wasOk());
    ASSERT_EQ (extent.total, frames * frameLength - Mp3Layout::decoderDelay);

    juce::AudioBuffer<float> audio (2, (int)extent.total);
    ASSERT_TRUE (reader->read (&audio, 0, audio.getNumSamples(), extent.lead, false, false));

    // The right channel is the left one and a line far above it: what it shares with the left
    // is all of the left.
    const auto* left = audio.getReadPointer (0);
    const auto* right = audio.getReadPointer (1);
    double leftEnergy = 0.0, shared = 0.0;

    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        leftEnergy += (double)left[i] * left[i];
        shared += (double)left[i] * right[i];
    }

    EXPECT_GT (AudioTestUtils::rms (left, audio.getNumSamples()), 0.05);
    EXPECT_NEAR (shared / leftEnergy, 1.0, 0.01);
}

TEST (Mp3Reader, AReadAnywhereGivesWhatAReadFromTheStartGives)
{
    TempDir temp;
    const auto mp3 = temp / "noise.mp3";
    constexpr double rate = 44100.0;
    ASSERT_TRUE (Mp3Files::encode (mp3, AudioTestUtils::makeNoise (2, (int)(rate * 2.0), 0.5f, 3), rate, {"-V", "2"}))
        << "lame is needed";

    // All of it, frame by frame from the start, until the frames end: each gives 1152 samples.
    juce::String problem;
    const auto whole = Mp3Reader::open (mp3, &problem);
    ASSERT_NE (whole, nullptr) << problem;
    juce::AudioBuffer<float> all (2, (int)(rate * 3.0));
    int length = 0;

    while (length + 1152 <= all.getNumSamples() && whole->read (&all, length, 1152, length, true, true))
        length += 1152;

    ASSERT_GT (length, (int)(rate * 2.0));
    ASSERT_LT (length + 1152, all.getNumSamples());

    // One reader, read in this order: on, back, within a frame, across the end, past it.
    const struct
    {
        int start, count;
    } reads[] = {{0, 3000},     {3000, 5000},        {20000, 10},        {1000, 100},         {1100, 1},
                 {1101, 60000}, {length - 1000, 1000}, {length - 500, 1000}, {length + 100, 100}, {7, 2000}};
    const auto reader = Mp3Reader::open (mp3, &problem);
    ASSERT_NE (reader, nullptr) << problem;

    for (const auto& r : reads)
    {
        SCOPED_TRACE (juce::String (r.start) + " + " + juce::String (r.count));
        juce::AudioBuffer<float> piece (2, r.count);

        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (piece.getWritePointer (ch), 7.0f, r.count);

        EXPECT_EQ (reader->read (&piece, 0, r.count, r.start, true, true), r.start + r.count <= length);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < r.count; ++i)
                if (piece.getSample (ch, i) != (r.start + i < length ? all.getSample (ch, r.start + i) : 0.0f))
                    FAIL() << "channel " << ch << ", sample " << r.start + i;
    }
}

/** The header of a mono layer III frame without CRC at its version's first rate, written field
    by field: MPEG-2 at 22.05 kHz or MPEG-2.5 at 11.025 kHz, the bit rate by its index, and the
    emphasis. A file of such headers and zeros holds silent frames (no side information, no
    data). */
juce::MemoryBlock monoHeader (bool mpeg25, int bitRateIndex, int emphasis = 0)
{
    IntensityStereoMp3::BitWriter bits;
    bits.write (0x7ff, 11); // sync
    bits.write (mpeg25 ? 0u : 2u, 2);
    bits.write (1, 2); // layer III
    bits.write (1, 1); // no CRC
    bits.write ((juce::uint32)bitRateIndex, 4);
    bits.write (0, 2); // the version's first rate
    bits.write (0, 2); // no padding, no private bit
    bits.write (3, 2); // mono
    bits.write (0, 4); // mode extension, copyright, original
    bits.write ((juce::uint32)emphasis, 2);
    return juce::MemoryBlock (bits.getBytes().data(), bits.getBytes().size());
}

/** size bytes of zeros with the headers put in at their places. */
juce::MemoryBlock headersAt (int size, std::initializer_list<std::pair<int, juce::MemoryBlock>> headers)
{
    juce::MemoryBlock bytes ((size_t)size, true);

    for (const auto& [at, header] : headers)
        bytes.copyFrom (header.getData(), at, header.getSize());

    return bytes;
}

TEST (Mp3Reader, TheStreamIsTheWholeChainOfFramesNotTwoHeadersThatMeetTheEndByChance)
{
    // The stream: 22.05 kHz frames of 104 bytes (32 kbit/s). Two headers of another stream, or
    // of its own at another bit rate, a frame apart where the file ends are taken for frames
    // when nothing else is: the frames' own data hold them by chance.
    const auto frame = monoHeader (false, 4);
    const auto at11k365 = monoHeader (true, 7), at11k156 = monoHeader (true, 3), at80k261 = monoHeader (false, 9);
    constexpr int frameLength = 576;

    const struct
    {
        const char* what;
        juce::MemoryBlock bytes;
        int frames;
    } cases[] = {
        {"11.025 kHz headers 365 bytes apart around four frames, the end cutting off the second",
         headersAt (420, {{0, at11k365}, {4, frame}, {108, frame}, {212, frame}, {316, frame}, {365, at11k365}}), 4},
        {"11.025 kHz headers 156 bytes apart around two frames that end the file",
         headersAt (212, {{0, at11k156}, {4, frame}, {108, frame}, {156, at11k156}}), 2},
        {"80 kbit/s headers 261 bytes apart after a byte between frames, the end cutting off the second",
         headersAt (837, {{0, frame}, {104, frame}, {208, frame}, {312, frame}, {417, at80k261}, {421, frame},
                          {525, frame}, {629, frame}, {678, at80k261}, {733, frame}}),
         8},
        {"a short file: two frames, the end cutting off the second", headersAt (160, {{0, frame}, {104, frame}}), 1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto reader = openBytes (c.bytes, "chance.mp3");
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->sampleRate, 22050.0);

        GuardedAudioReader::Extent extent;
        ASSERT_TRUE (Mp3Reader::measure (*reader, "chance.mp3", 65536, extent).wasOk());
        EXPECT_EQ (extent.total, c.frames * frameLength - Mp3Layout::decoderDelay);
    }
}

TEST (Mp3Reader, FramesOfTheReservedEmphasisAreDecodedAsLibmpg123DecodesThem)
{
    // Eight 22.05 kHz frames of 104 bytes. libmpg123 decodes a frame whatever its emphasis: one
    // passed over would leave the audio after it a frame early.
    constexpr int frames = 8, frameBytes = 104, frameLength = 576;
    const auto plain = monoHeader (false, 4), reserved = monoHeader (false, 4, 2);

    const struct
    {
        const char* what;
        std::vector<int> reservedFrames;
    } cases[] = {
        {"the fourth frame", {3}},
        {"the first frame", {0}},
        {"every frame", {0, 1, 2, 3, 4, 5, 6, 7}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::MemoryBlock bytes (frames * frameBytes, true);

        for (int frame = 0; frame < frames; ++frame)
        {
            const bool isReserved = std::find (c.reservedFrames.begin(), c.reservedFrames.end(), frame) !=
                                    c.reservedFrames.end();
            bytes.copyFrom ((isReserved ? reserved : plain).getData(), frame * frameBytes, 4);
        }

        const auto reader = openBytes (bytes, "emphasis.mp3");
        ASSERT_NE (reader, nullptr);

        GuardedAudioReader::Extent extent;
        ASSERT_TRUE (Mp3Reader::measure (*reader, "emphasis.mp3", 65536, extent).wasOk());
        EXPECT_EQ (extent.total, frames * frameLength - Mp3Layout::decoderDelay);
    }
}

TEST (Mp3Reader, FramesOfNoiseDecodeToFiniteSamplesWithoutAWordOnTheConsole)
{
    // Frame headers of one stream with random bytes after each: side information, scale
    // factors and Huffman data the decoder must bound. A frame whose data cannot be decoded
    // gives silence, and the frames after it are decoded.
    juce::MemoryBlock bytes;
    juce::Random random (8);

    for (int frame = 0; frame < 64; ++frame)
    {
        const juce::uint8 header[] = {0xff, 0xfb, 0x90, 0x64};
        bytes.append (header, sizeof (header));

        for (int i = 4; i < 417; ++i)
        {
            const auto byte = (juce::uint8)random.nextInt (256);
            bytes.append (&byte, 1);
        }
    }

    testing::internal::CaptureStderr();
    const auto reader = openBytes (bytes, "noise.mp3");
    juce::AudioBuffer<float> audio (2, 64 * 1152);
    audio.clear();
    const auto read = reader != nullptr && reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    const auto printed = testing::internal::GetCapturedStderr();

    EXPECT_TRUE (read);
    EXPECT_TRUE (printed.empty()) << printed.substr (0, 300);
    EXPECT_TRUE (AudioTestUtils::allFinite (audio));
}

/** A format under JUCE's MP3 name and extension that reads nothing and counts the streams it is
    offered. */
class WatchedMp3Format : public juce::AudioFormat
{
public:
    explicit WatchedMp3Format (int& offeredCount)
        : juce::AudioFormat (juce::MP3AudioFormat().getFormatName(), ".mp3"), offered (offeredCount)
    {
    }

    juce::Array<int> getPossibleSampleRates() override { return {}; }
    juce::Array<int> getPossibleBitDepths() override { return {}; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }

    juce::AudioFormatReader* createReaderFor (juce::InputStream* in, bool deleteStreamIfOpeningFails) override
    {
        ++offered;

        if (deleteStreamIfOpeningFails)
            delete in;

        return nullptr;
    }

    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override
    {
        return nullptr;
    }

private:
    int& offered;
};

TEST (Mp3Reader, AnMp3OpenedByItsContentIsDecodedWithoutJucesReaderSeeingItsBytes)
{
    // JUCE's MP3 reader decodes a first frame as it opens: the damaged frame would reach its
    // decoder while the file's kind is being found out.
    TempDir temp;
    const auto file = temp / "tape";
    const auto bytes = IntensityStereoMp3::frames (8);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    int offered = 0;
    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new WatchedMp3Format (offered), false);

    juce::String problem;
    const std::pair<const char*, std::unique_ptr<juce::AudioFormatReader>> opened[] = {
        {"a file", GuardedAudioReader::open (formats, file, &problem, true)},
        {"bytes in memory", GuardedAudioReader::openMemory (formats, bytes.getData(), bytes.getSize())},
    };

    for (const auto& [how, reader] : opened)
    {
        SCOPED_TRACE (how);
        EXPECT_NE (reader, nullptr) << problem;

        if (reader != nullptr)
        {
            EXPECT_EQ (reader->numChannels, 2u);
            EXPECT_EQ (reader->sampleRate, 44100.0);
        }
    }

    EXPECT_EQ (offered, 0) << "JUCE's MP3 reader was offered the bytes";
}
} // namespace
