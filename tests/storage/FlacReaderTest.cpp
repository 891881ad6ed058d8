#include "storage/FlacReader.h"
#include "tests/support/AudioFileBytes.h"
#include "tests/support/FlacFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using FlacFiles::Samples;

namespace
{
constexpr unsigned int rate = 48000;
constexpr int block = 4096;

std::unique_ptr<FlacReader> openBytes (const juce::MemoryBlock& bytes, juce::String* problem = nullptr)
{
    return FlacReader::open (std::make_unique<juce::MemoryInputStream> (bytes, true), "test.flac", problem);
}

/** What a read of the reader gives, as integers, and whether it succeeded. */
struct Read
{
    Samples samples;
    bool ok = false;
};

Read readInts (juce::AudioFormatReader& reader, juce::int64 start, int count)
{
    Read read;
    read.samples.assign (reader.numChannels, std::vector<int> ((size_t)count, 12345));
    std::vector<int*> channels;

    for (auto& channel : read.samples)
        channels.push_back (channel.data());

    read.ok = reader.read (channels.data(), (int)channels.size(), start, count, false);
    return read;
}

/** What a read through JUCE's float interface gives, as the program's callers read, and whether
    it succeeded. */
struct FloatRead
{
    juce::AudioBuffer<float> audio;
    bool ok = false;
};

FloatRead readFloats (juce::AudioFormatReader& reader, juce::int64 start, int count)
{
    FloatRead read;
    read.audio.setSize ((int)reader.numChannels, count);
    read.audio.clear();
    read.ok = reader.read (&read.audio, 0, count, start, true, true);
    return read;
}

/** The source's samples from start, as the reader gives them; silence past the source's end
    (or past end, when it is given). */
Samples expected (const Samples& source, int bits, juce::int64 start, int count, juce::int64 end = -1)
{
    Samples wanted (source.size(), std::vector<int> ((size_t)count, 0));
    const auto length = end >= 0 ? end : (juce::int64)source.front().size();

    for (size_t ch = 0; ch < source.size(); ++ch)
        for (int i = 0; i < count; ++i)
            if (start + i < length)
                wanted[ch][(size_t)i] = FlacFiles::leftJustified (source[ch][(size_t)(start + i)], bits);

    return wanted;
}

/** Samples of the source from start, in the reader's form, that a read gave otherwise: 0 when it
    gave them all (so that a failure says how many, not a million numbers). */
int mismatches (const Samples& got, const Samples& wanted)
{
    int differing = 0;

    for (size_t ch = 0; ch < wanted.size(); ++ch)
        for (size_t i = 0; i < wanted[ch].size(); ++i)
            differing += got[ch][i] != wanted[ch][i] ? 1 : 0;

    return differing;
}

/** The same for a float read: the samples as JUCE converts integers to floats. */
int mismatches (const juce::AudioBuffer<float>& got, const Samples& wanted)
{
    int differing = 0;
    std::vector<float> converted;

    for (size_t ch = 0; ch < wanted.size(); ++ch)
    {
        converted.resize (wanted[ch].size());
        juce::FloatVectorOperations::convertFixedToFloat (converted.data(), wanted[ch].data(), 1.0f / (float)0x7fffffff,
                                                          (int)converted.size());

        for (size_t i = 0; i < converted.size(); ++i)
            differing += got.getSample ((int)ch, (int)i) != converted[i] ? 1 : 0;
    }

    return differing;
}
} // namespace

TEST (FlacReader, GivesTheSamplesOfEveryWidthBitForBitAndNothingPastThem)
{
    // The widths a musician's files have, in mono and stereo, and the odd ones FLAC also holds:
    // each is given in the whole bytes it fills, exactly.
    const struct
    {
        int bits, channels, container;
    } cases[] = {{16, 1, 16}, {16, 2, 16}, {24, 1, 24}, {24, 2, 24}, {4, 1, 8},
                 {8, 2, 8},   {12, 1, 16}, {20, 2, 24}, {32, 2, 32}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.bits) + " bits, " + juce::String (c.channels) + " channel(s)");
        constexpr int length = 10 * block + 123;
        const auto source = FlacFiles::noise (c.channels, length, c.bits, c.bits);
        const auto encoded = FlacFiles::encode (source, c.bits, rate);
        ASSERT_GT (encoded.frameStarts.size(), 10u);

        juce::String problem;
        const auto reader = openBytes (encoded.bytes, &problem);
        ASSERT_NE (reader, nullptr) << problem;
        EXPECT_EQ (reader->numChannels, (unsigned int)c.channels);
        EXPECT_EQ (reader->sampleRate, (double)rate);
        EXPECT_EQ (reader->bitsPerSample, (unsigned int)c.container);
        EXPECT_FALSE (reader->usesFloatingPointData);
        EXPECT_EQ (reader->lengthInSamples, length);

        const auto all = readInts (*reader, 0, length);
        EXPECT_TRUE (all.ok);
        EXPECT_EQ (mismatches (all.samples, expected (source, c.bits, 0, length)), 0);

        // Across the end: the last samples, then silence; beyond it silence. Neither is an error,
        // and a caller reading floats gets the last samples too.
        for (const auto start : {(juce::int64)length - 10, (juce::int64)length, (juce::int64)length + 5000})
        {
            const auto past = readInts (*reader, start, 20);
            EXPECT_TRUE (past.ok) << start;
            EXPECT_EQ (mismatches (past.samples, expected (source, c.bits, start, 20)), 0) << start;

            const auto floats = readFloats (*reader, start, 20);
            EXPECT_TRUE (floats.ok) << start;
            EXPECT_EQ (mismatches (floats.audio, expected (source, c.bits, start, 20)), 0) << start;
        }
    }
}

TEST (FlacReader, EveryWayOfOpeningAFlacDecodesItWithLibFlac)
{
    TempDir temp;
    const auto source = FlacFiles::noise (2, 3 * block, 24);
    const auto encoded = FlacFiles::encode (source, 24, rate);
    const auto named = temp / "noise.flac";
    const auto unnamed = temp / "noise.tape";
    ASSERT_TRUE (named.replaceWithData (encoded.bytes.getData(), encoded.bytes.getSize()));
    ASSERT_TRUE (unnamed.replaceWithData (encoded.bytes.getData(), encoded.bytes.getSize()));

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::String problem;

    const std::pair<const char*, std::unique_ptr<juce::AudioFormatReader>> opened[] = {
        {"by its name", GuardedAudioReader::open (formats, named, &problem)},
        {"by its content", GuardedAudioReader::open (formats, unnamed, &problem, true)},
        {"from memory", GuardedAudioReader::openMemory (formats, encoded.bytes.getData(), encoded.bytes.getSize())},
    };

    for (const auto& [how, reader] : opened)
    {
        SCOPED_TRACE (how);
        ASSERT_NE (dynamic_cast<FlacReader*> (reader.get()), nullptr) << problem;
        const auto all = readInts (*reader, 0, 3 * block);
        EXPECT_TRUE (all.ok);
        EXPECT_EQ (mismatches (all.samples, expected (source, 24, 0, 3 * block)), 0);
    }
}

TEST (FlacReader, AReadAnywhereGivesWhatAReadFromTheStartGives)
{
    // Five seconds of stereo, so that reads behind the decoder start again from several places.
    constexpr int length = 5 * (int)rate;
    const auto source = FlacFiles::noise (2, length, 24, 7);
    const auto reader = openBytes (FlacFiles::encode (source, 24, rate).bytes);
    ASSERT_NE (reader, nullptr);

    // From the start in steps that cross the frames anywhere.
    for (juce::int64 start = 0; start < length; start += 3001)
    {
        const auto count = (int)juce::jmin ((juce::int64)3001, length - start);
        const auto read = readInts (*reader, start, count);
        ASSERT_TRUE (read.ok) << start;
        ASSERT_EQ (mismatches (read.samples, expected (source, 24, start, count)), 0) << start;
    }

    // Then backwards, forwards past what was decoded, within a frame and across many.
    const std::pair<juce::int64, int> reads[] = {
        {length - 100, 100}, {0, 10},         {block - 1, 2},  {180000, 50000}, {100000, 7},
        {100003, 1},         {99999, 5},      {length - 1, 1}, {70000, 100000}, {1, block * 3},
        {length / 2, 1},     {length - 5, 5}, {65536, 1},      {65535, 2},      {0, length},
    };

    for (const auto& [start, count] : reads)
    {
        const auto read = readInts (*reader, start, count);
        EXPECT_TRUE (read.ok) << start;
        EXPECT_EQ (mismatches (read.samples, expected (source, 24, start, count)), 0) << start;
    }

    // A fresh reader's first read far into the file gives the same as well.
    const auto fresh = openBytes (FlacFiles::encode (source, 24, rate).bytes);
    const auto far = readInts (*fresh, 4 * (int)rate + 17, 1000);
    EXPECT_TRUE (far.ok);
    EXPECT_EQ (mismatches (far.samples, expected (source, 24, 4 * (int)rate + 17, 1000)), 0);
}

TEST (FlacReader, TheAudioEndsWhereTheStreamBreaksAndNothingAfterTheBreakIsGiven)
{
    // Twenty frames of mono; each damage lies at frame 10, so the audio ends at its first sample
    // (frames after the damage decode, but a read from the start never reaches them).
    constexpr int frames = 20, at = 10, length = frames * block;
    const auto source = FlacFiles::noise (1, length, 16, 3);
    const auto whole = FlacFiles::encode (source, 16, rate);
    const auto frameAt = [&whole] (int frame) { return whole.frameStarts[(size_t)frame]; };

    const auto cut = [&whole] (size_t bytes)
    {
        auto part = whole.bytes;
        part.setSize (bytes);
        return part;
    };

    const auto damaged = [&whole] (size_t byte)
    {
        auto bytes = whole.bytes;
        static_cast<juce::uint8*> (bytes.getData())[byte] ^= 0x5a;
        return bytes;
    };

    // The frames of another stream from its frame 10 on, after this one's first ten.
    const auto spliced = [&whole, &frameAt] (const FlacFiles::Encoded& other, int from)
    {
        auto bytes = whole.bytes;
        bytes.setSize (frameAt (at));
        const auto start = other.frameStarts[(size_t)from];
        bytes.append (static_cast<const char*> (other.bytes.getData()) + start, other.bytes.getSize() - start);
        return bytes;
    };

    const auto stereo = FlacFiles::encode (FlacFiles::noise (2, length, 16), 16, rate);
    const auto wider = FlacFiles::encode (FlacFiles::noise (1, length, 24), 24, rate);
    const auto slower = FlacFiles::encode (FlacFiles::noise (1, length, 16), 16, 44100);

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        {"cut inside a frame", cut (frameAt (at) + 100)},
        {"cut a byte into a frame", cut (frameAt (at) + 1)},
        {"a byte of a frame's samples changed", damaged (frameAt (at) + 200)},
        {"a byte of a frame's header changed", damaged (frameAt (at) + 2)},
        {"zeros over frames",
         [&whole, &frameAt]
         {
             auto bytes = whole.bytes;
             juce::zeromem (static_cast<char*> (bytes.getData()) + frameAt (at), frameAt (at + 3) - frameAt (at));
             return bytes;
         }()},
        {"frames of two channels follow", spliced (stereo, at)},
        {"frames of 24 bits follow", spliced (wider, at)},
        {"frames at 44.1 kHz follow", spliced (slower, at)},
        {"the numbering goes back", spliced (whole, 5)},
    };

    for (const auto& [what, bytes] : cases)
    {
        SCOPED_TRACE (what);
        constexpr auto end = (juce::int64)at * block;

        // A first read beyond the break, before anything else was read, gives nothing, and fails.
        const auto reader = openBytes (bytes);
        ASSERT_NE (reader, nullptr);
        const auto beyond = readInts (*reader, end + 3 * block, 100);
        EXPECT_FALSE (beyond.ok);
        EXPECT_EQ (mismatches (beyond.samples, expected (source, 16, end + 3 * block, 100, end)), 0);

        const auto extent = reader->measure (length * 2);
        EXPECT_EQ (extent.declared, length);
        EXPECT_EQ (extent.total, end);
        EXPECT_EQ (extent.length, end);
        EXPECT_TRUE (extent.breaksOff);
        EXPECT_TRUE (extent.endsEarly());

        // Everything before the break, and silence from it on.
        const auto before = readInts (*reader, 0, (int)end);
        EXPECT_TRUE (before.ok);
        EXPECT_EQ (mismatches (before.samples, expected (source, 16, 0, (int)end)), 0);

        // A read across the break gives the audio before it: a caller reading floats too.
        const auto across = readInts (*reader, end - 50, 100);
        EXPECT_TRUE (across.ok);
        EXPECT_EQ (mismatches (across.samples, expected (source, 16, end - 50, 100, end)), 0);

        const auto floats = readFloats (*reader, end - 50, 100);
        EXPECT_TRUE (floats.ok);
        EXPECT_EQ (mismatches (floats.audio, expected (source, 16, end - 50, 100, end)), 0);
    }
}

TEST (FlacReader, AStreamInfoCountFromNoneToPast32BitsGivesTheAudioTheStreamHolds)
{
    // Two seconds, its last frame short; STREAMINFO made to say each count.
    constexpr juce::int64 held = 2 * rate;
    const auto source = FlacFiles::noise (1, (int)held, 16, 5);
    const auto encoded = FlacFiles::encode (source, 16, rate);

    const struct
    {
        const char* what;
        juce::uint64 count;
        juce::int64 declared, total;
        bool endsEarly;
    } cases[] = {
        {"the samples held", (juce::uint64)held, held, held, false},
        {"none", 0, -1, held, false},
        {"fewer: the audio ends at the count", (juce::uint64)held - 1000, held - 1000, held - 1000, false},
        {"more", (juce::uint64)held + 1000, held + 1000, held, true},
        {"2^32 + 1000", (1ULL << 32) + 1000, (1LL << 32) + 1000, held, true},
        {"2^32", 1ULL << 32, 1LL << 32, held, true},
        {"2^36 - 1", (1ULL << 36) - 1, (1LL << 36) - 1, held, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto reader = openBytes (FlacFiles::withCount (encoded.bytes, c.count));
        ASSERT_NE (reader, nullptr);

        // The header's count, or, where it gives none, an estimate from the first frame.
        if (c.declared >= 0)
        {
            EXPECT_EQ (reader->lengthInSamples, c.declared);
        }
        else
        {
            EXPECT_GT (reader->lengthInSamples, held / 2);
            EXPECT_LT (reader->lengthInSamples, held * 2);
        }

        // Half of it wanted: the rest is not decoded, and only the header can say how long it is.
        const auto half = reader->measure (held / 2);
        EXPECT_EQ (half.length, held / 2);
        EXPECT_EQ (half.total, c.declared);
        EXPECT_FALSE (half.breaksOff);

        const auto extent = reader->measure (1LL << 40);
        EXPECT_EQ (extent.declared, c.declared);
        EXPECT_EQ (extent.total, c.total);
        EXPECT_EQ (extent.length, c.total);
        EXPECT_FALSE (extent.breaksOff);
        EXPECT_EQ (extent.endsEarly(), c.endsEarly);

        const auto all = readInts (*reader, 0, (int)c.total);
        EXPECT_TRUE (all.ok);
        EXPECT_EQ (mismatches (all.samples, expected (source, 16, 0, (int)c.total)), 0);

        const auto past = readInts (*reader, c.total - 10, 1000);
        EXPECT_TRUE (past.ok);
        EXPECT_EQ (mismatches (past.samples, expected (source, 16, c.total - 10, 1000, c.total)), 0);
    }
}

TEST (FlacReader, AStreamInfoTheProgramDoesNotReadIsRefusedNamingWhy)
{
    TempDir temp;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
        const char* why; // nullptr: read
    } cases[] = {
        {"1MHz.flac", AudioFileBytes::flacStreamInfo (1000000, 1, 16, 1000), "sample rate"},
        {"500Hz.flac", AudioFileBytes::flacStreamInfo (500, 2, 16, 1000), "sample rate"},
        {"0Hz.flac", AudioFileBytes::flacStreamInfo (0, 2, 16, 1000), "sample rate"},
        {"3bits.flac", AudioFileBytes::flacStreamInfo (48000, 1, 3, 1000), "3 bits"},
        // The most FLAC holds of each: eight channels, 32 bits, 768 kHz.
        {"768kHz.flac", AudioFileBytes::flacStreamInfo (768000, 8, 32, 1000), nullptr},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = temp / c.name;
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        juce::String problem;
        const auto reader = GuardedAudioReader::open (formats, file, &problem);
        const auto fromMemory = GuardedAudioReader::openMemory (formats, c.bytes.getData(), c.bytes.getSize());
        GuardedAudioReader::Extent extent;
        const auto measured = GuardedAudioReader::measure (formats, file, 1 << 20, extent);

        if (c.why == nullptr)
        {
            ASSERT_NE (reader, nullptr) << problem;
            EXPECT_NE (fromMemory, nullptr);
            EXPECT_EQ (reader->bitsPerSample, 32u);
            EXPECT_TRUE (measured.wasOk());
            EXPECT_EQ (extent.total, 0); // no frames
            EXPECT_TRUE (extent.endsEarly());
            continue;
        }

        EXPECT_EQ (reader, nullptr);
        EXPECT_EQ (fromMemory, nullptr);
        EXPECT_TRUE (measured.failed());

        for (const auto& message : {problem, measured.getErrorMessage()})
        {
            EXPECT_TRUE (message.contains (c.name)) << message;
            EXPECT_TRUE (message.contains (c.why)) << message;
        }
    }
}
