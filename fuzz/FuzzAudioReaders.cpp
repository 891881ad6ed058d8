// The guarded audio readers alone, without a reel or a processor, so that a header's arithmetic
// is reached thousands of times a second: the file opened every way the program opens one
// (GuardedAudioReader::open by its extension and by its content as the Lounge opens it, openWav
// as a reel's track files are opened, openMemory, and measure as the import measures a file),
// then a few blocks read from it.
//
// The input's first byte chooses how, the rest is the file:
//   bits 0-1  the extension: .wav .aiff .flac .mp3
//   bit 2     opened by content, whatever the extension (the Lounge's shared tapes)
//   bit 3     opened a second way too, and the two compared: from memory (openMemory) when opened
//             by content; else measured by the extension as the import measures it, and, for a
//             .wav, opened as a track file is (openWav)
//   bits 4-7  where the second block is read: that many times 1021 samples in
// Each way of opening reads the header afresh (through JUCE's unbuffered file stream, a system
// call a field): one byte lets a mutation choose one or two of them, so that most inputs cost a
// single opening.
// The file is written once per input to a folder in memory (/dev/shm when there is one) and that
// path is given to every entry point that takes a file.
//
// The run aborts, saying what was wrong, when
//   - a sample read is not finite, or one of a reader of integers lies outside -1..1;
//   - the reader's channels, rate, bits or sample type change while it reads (callers size
//     their buffers from them once);
//   - a read past the reader's length gives anything but silence (an MP3's length is an
//     estimate: its reader decodes on past it);
//   - a WAV or AIFF reader's length is more than the file's bytes hold (the bytes from the first
//     sample-data chunk to the end over the frame size), or, for a plain file the harness decodes
//     itself, more than the frames its sample data holds;
//   - the first block is not the file's audio as the harness's own decoder gives it (see
//     FuzzReferenceDecoder: the PCM of a plain WAV or AIFF, libFLAC, a libmpg123 decoder of its
//     own), as far as that decoder vouches for it and the reader's length goes (a reader may stop
//     short where it finds damage), or a read elsewhere, or the start read again,
//     gives other samples than the first block did where they overlap;
//   - the same bytes opened another way (openMemory, openWav, by content) give a reader of
//     another format, rate, channels or length, or other samples;
//   - measure disagrees with itself or with the reader: a length over what it was asked for or
//     over its total, a WAV or AIFF total that is not the reader's length or a measure that fails
//     where the reader opens, a FLAC total over what libFLAC decodes from the bytes or a FLAC
//     reader shorter than the audio measured, an MP3 total over a second per 1000 bytes, or an
//     MP3 reader that fails to read the audio measure found.
// Reads are capped (4096 samples a block, measure up to 65536), so an input costs little more
// than its bytes.

#include "fuzz/FuzzAudioBytes.h"
#include "fuzz/FuzzReferenceDecoder.h"

#include "storage/GuardedAudioReader.h"

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int blockSize = 4096;
constexpr int secondBlockSize = 1024;
constexpr int secondBlockStep = 1021;
constexpr int rereadSize = 256;
constexpr juce::int64 measureUpTo = 65536;

using Kind = FuzzAudioBytes::Kind;

[[noreturn]] void fail (const juce::String& what)
{
    std::fprintf (stderr, "\n==audio_readers== CHECK FAILED: %s\n", what.toRawUTF8());
    std::fflush (stderr);
    std::abort();
}

/** What the first byte of an input asks for. */
struct Mode
{
    Kind kind;
    bool byContent, secondWay;
    juce::int64 secondBlock;

    explicit Mode (uint8_t b)
        : kind ((Kind) (b & 3)),
          byContent ((b & 4) != 0),
          secondWay ((b & 8) != 0),
          secondBlock ((juce::int64) (b >> 4) * secondBlockStep)
    {
    }

    juce::String describe() const
    {
        return juce::String (FuzzAudioBytes::extension (kind)) + (byContent ? " opened by content" : "") +
               (secondWay ? (byContent ? ", and from memory" : ", and measured") : "");
    }
};

/** The folder the inputs are written to: in memory, one per process, removed at exit (with the
    C library alone: JUCE's statics are gone by then). */
char folderPath[4096];

void removeFolder()
{
    for (const auto* name : { "input.wav", "input.aiff", "input.flac", "input.mp3" })
        std::remove ((std::string (folderPath) + "/" + name).c_str());

    rmdir (folderPath);
}

juce::File folder()
{
    static const auto made = []
    {
        const juce::File shm ("/dev/shm");
        const auto base = shm.isDirectory() ? shm : juce::File::getSpecialLocation (juce::File::tempDirectory);
        const juce::String prefix ("dravin8-fuzz-readers-");

        // A process that crashed (a finding, in fork mode) left its folder behind.
        for (const auto& left : base.findChildFiles (juce::File::findDirectories, false, prefix + "*"))
            if (const auto pid = left.getFileName().fromFirstOccurrenceOf (prefix, false, false).getIntValue();
                pid > 0 && kill (pid, 0) != 0 && errno == ESRCH)
                left.deleteRecursively();

        const auto dir = base.getChildFile (prefix + juce::String ((int)getpid()));
        dir.createDirectory();
        dir.getFullPathName().copyToUTF8 (folderPath, sizeof (folderPath));
        std::atexit (removeFolder);
        return dir;
    }();

    return made;
}

void write (const juce::File& file, const uint8_t* bytes, size_t size)
{
    auto* out = std::fopen (file.getFullPathName().toRawUTF8(), "wb");

    if (out == nullptr || (size > 0 && std::fwrite (bytes, 1, size, out) != size) || std::fclose (out) != 0)
        fail ("the input could not be written to " + file.getFullPathName());
}

juce::AudioFormatManager& formats()
{
    // Never destroyed: libFuzzer leaves through exit().
    static auto* manager = []
    {
        auto* m = new juce::AudioFormatManager();
        m->registerBasicFormats();
        return m;
    }();

    return *manager;
}

/** A block of samples, one array for each of the reader's channels. */
struct Block
{
    juce::AudioBuffer<float> audio;
    int size;

    explicit Block (int samples) : size (samples) {}

    bool read (juce::AudioFormatReader& reader, juce::int64 start, int samples)
    {
        audio.setSize ((int)reader.numChannels, size, false, false, true);
        audio.clear();
        const bool read = reader.read (audio.getArrayOfWritePointers(), (int)reader.numChannels, start, samples);

        // A reader of integers that fails leaves them unconverted.
        if (! read && ! reader.usesFloatingPointData)
            audio.clear();

        return read;
    }

    float at (int channel, int sample) const { return audio.getSample (channel, sample); }
};

/** What a reader says of its samples when it is opened: the callers size their buffers and
    resamplers from it once. */
struct Format
{
    unsigned int channels;
    double sampleRate;
    unsigned int bits;
    bool isFloat;

    explicit Format (const juce::AudioFormatReader& reader)
        : channels (reader.numChannels),
          sampleRate (reader.sampleRate),
          bits (reader.bitsPerSample),
          isFloat (reader.usesFloatingPointData)
    {
    }

    bool operator== (const Format& other) const
    {
        return channels == other.channels && sampleRate == other.sampleRate && bits == other.bits && isFloat == other.isFloat;
    }
};

juce::String describeReader (const juce::AudioFormatReader& reader)
{
    return reader.getFormatName() + ", " + juce::String (reader.numChannels) + " channel(s) at " +
           juce::String (reader.sampleRate) + " Hz, " + juce::String (reader.bitsPerSample) + " bits, " +
           juce::String (reader.lengthInSamples) + " samples";
}

/** The reader's format is still what it was when it was opened. */
void checkUnchanged (const Format& opened, const juce::AudioFormatReader& reader, const juce::String& what)
{
    if (! (Format (reader) == opened))
        fail ("the reader's format changed " + what + ": it opened with " + juce::String (opened.channels) +
              " channel(s) at " + juce::String (opened.sampleRate) + " Hz, " + juce::String (opened.bits) + " bits" +
              (opened.isFloat ? " (floats)" : "") + ", and now gives " + describeReader (reader));
}

/** Every sample of the block is finite, and within -1..1 from a reader of integers. */
void checkSamples (const juce::AudioFormatReader& reader, const Block& block, int samples, const juce::String& what)
{
    const auto limit = reader.usesFloatingPointData ? std::numeric_limits<float>::max() : 1.0f;

    for (int ch = 0; ch < block.audio.getNumChannels(); ++ch)
    {
        const auto* x = block.audio.getReadPointer (ch);

        for (int i = 0; i < samples; ++i)
            if (! (std::abs (x[i]) <= limit))
                fail (what + ": channel " + juce::String (ch) + ", sample " + juce::String (i) + " is " +
                      juce::String (x[i]) + " (" + describeReader (reader) + ")");
    }
}

/** Where two blocks read from the same reader overlap, they hold the same samples. */
void checkOverlap (const juce::AudioFormatReader& reader, const Block& a, juce::int64 aStart, int aLength,
                   const Block& b, juce::int64 bStart, int bLength, const juce::String& what)
{
    const auto from = juce::jmax (aStart, bStart), to = juce::jmin (aStart + aLength, bStart + bLength);

    if (from >= to)
        return;

    for (int ch = 0; ch < juce::jmin (a.audio.getNumChannels(), b.audio.getNumChannels()); ++ch)
    {
        const auto* x = a.audio.getReadPointer (ch, (int)(from - aStart));
        const auto* y = b.audio.getReadPointer (ch, (int)(from - bStart));

        if (std::memcmp (x, y, sizeof (float) * (size_t)(to - from)) == 0)
            continue;

        for (auto i = from; i < to; ++i, ++x, ++y)
            if (std::memcmp (x, y, sizeof (float)) != 0)
                fail (what + ": sample " + juce::String (i) + " of channel " + juce::String (ch) + " is " +
                      juce::String (*y, 9) + ", the first read gave " + juce::String (*x, 9) + " (" +
                      describeReader (reader) + ")");
    }
}

/** The same bytes opened another way give the same reader. */
void checkSameReader (const juce::AudioFormatReader* reader, juce::AudioFormatReader* other, const Block& first,
                      int firstLength, const juce::String& how)
{
    if ((reader == nullptr) != (other == nullptr))
        fail (how + (other == nullptr ? " opens nothing, where the file opens as " + describeReader (*reader)
                                      : " opens " + describeReader (*other) + ", where the file opens as nothing"));

    if (reader == nullptr)
        return;

    if (reader->getFormatName() != other->getFormatName() || reader->sampleRate != other->sampleRate ||
        reader->numChannels != other->numChannels || reader->lengthInSamples != other->lengthInSamples ||
        reader->bitsPerSample != other->bitsPerSample)
        fail (how + " opens " + describeReader (*other) + ", where the file opens as " + describeReader (*reader));

    static Block block (blockSize);
    block.read (*other, 0, firstLength);
    checkOverlap (*reader, first, 0, firstLength, block, 0, firstLength, how + " reads other samples");
}

/** The first block is the file's audio as the harness's own decoder gives it; a WAV or AIFF
    reader's length is the frames of the plain file. */
void checkContent (const Mode& mode, const uint8_t* bytes, size_t size, const juce::AudioFormatReader& reader,
                   const Block& first, int firstLength)
{
    if (reader.getFormatName() != FuzzAudioBytes::formatName (mode.kind))
        return;

    FuzzReferenceDecoder reference (mode.kind, bytes, size);

    // DRAVIN8_FUZZ_VERBOSE=1 tells what each input was compared with, for going through findings.
    static const bool verbose = juce::SystemStats::getEnvironmentVariable ("DRAVIN8_FUZZ_VERBOSE", {}) == "1";

    if (verbose)
        std::fprintf (stderr, "==audio_readers== %s: %s; the harness's decoder: %s%s\n", mode.describe().toRawUTF8(),
                      describeReader (reader).toRawUTF8(), reference.isKnown() ? "decodes it" : "does not vouch for it, ",
                      reference.isKnown() ? "" : reference.getNote().toRawUTF8());

    if (! reference.isKnown())
        return;

    const auto described = " (the harness's decoder: " + juce::String (reference.getNumChannels()) + " channel(s) at " +
                           juce::String (reference.getSampleRate()) + " Hz; the reader: " + describeReader (reader) + ")";

    if (reference.getNumChannels() != (int)reader.numChannels || std::abs (reference.getSampleRate() - reader.sampleRate) >= 1.0)
        fail ("the reader's format is not the file's" + described);

    // A reader may give less than the file holds (it stops where it finds damage), never other
    // samples or more.
    static juce::AudioBuffer<float> expected (GuardedAudioReader::maximumChannels, blockSize + 1);
    const auto got = reference.read (expected.getArrayOfWritePointers(), blockSize + 1);
    const auto compared = (int)juce::jmin ((juce::int64)juce::jmin (got, firstLength), reader.lengthInSamples);

    for (int ch = 0; ch < first.audio.getNumChannels(); ++ch)
    {
        const auto* x = first.audio.getReadPointer (ch);
        const auto* y = expected.getReadPointer (ch);

        if (compared > 0 && std::memcmp (x, y, sizeof (float) * (size_t)compared) != 0)
            for (int i = 0; i < compared; ++i)
                if (std::memcmp (x + i, y + i, sizeof (float)) != 0)
                    fail ("sample " + juce::String (i) + " of channel " + juce::String (ch) + " is " +
                          juce::String (x[i], 9) + ", the file's audio there is " + juce::String (y[i], 9) + described);
    }

    if (mode.kind == FuzzAudioBytes::wav || mode.kind == FuzzAudioBytes::aiff)
    {
        // The rest of a plain file's frames are counted without being decoded.
        juce::int64 frames = got;
        static juce::AudioBuffer<float> scratch (GuardedAudioReader::maximumChannels, 65536);

        if (got > blockSize)
            for (int n; (n = reference.read (scratch.getArrayOfWritePointers(), scratch.getNumSamples())) > 0;)
                frames += n;

        if (reference.endedCleanly() && reader.lengthInSamples > frames)
            fail ("the reader gives " + juce::String (reader.lengthInSamples) + " samples, the sample data holds " +
                  juce::String (frames) + " frames" + described);
    }
}

/** The measure of the file by its extension, checked against itself and the reader. */
void checkMeasure (const Mode& mode, const juce::File& file, const uint8_t* bytes, size_t size,
                   juce::AudioFormatReader* reader)
{
    GuardedAudioReader::Extent extent;
    const auto measured = GuardedAudioReader::measure (formats(), file, measureUpTo, extent);
    const auto what = [&] (const juce::String& problem)
    {
        return "measure " + problem + ": lead " + juce::String (extent.lead) + ", length " + juce::String (extent.length) +
               ", total " + juce::String (extent.total) + ", declared " + juce::String (extent.declared) +
               (reader != nullptr ? "; the reader: " + describeReader (*reader) : juce::String ("; no reader"));
    };

    const bool layout = mode.kind == FuzzAudioBytes::wav || mode.kind == FuzzAudioBytes::aiff;

    if (layout && measured.failed() != (reader == nullptr))
        fail (what (measured.failed() ? "fails (" + measured.getErrorMessage() + ") where the reader opens"
                                      : "succeeds where the reader does not open"));

    if (measured.failed())
        return;

    if (extent.lead < 0 || extent.length < 0 || extent.length > measureUpTo || (extent.total >= 0 && extent.total < extent.length) ||
        (extent.total >= 0 && extent.total < measureUpTo && extent.length != extent.total) || extent.declared < -1)
        fail (what ("disagrees with itself (asked for " + juce::String (measureUpTo) + ")"));

    switch (mode.kind)
    {
        case FuzzAudioBytes::wav:
        case FuzzAudioBytes::aiff:
            if (reader != nullptr && extent.total != reader->lengthInSamples)
                fail (what ("gives another total than the reader's length"));

            break;

        case FuzzAudioBytes::flac:
            if (extent.total > FuzzAudioBytes::countFlacSamples (bytes, size))
                fail (what ("gives more than the " + juce::String (FuzzAudioBytes::countFlacSamples (bytes, size)) +
                            " samples libFLAC decodes from the bytes"));

            if (reader != nullptr && reader->lengthInSamples < extent.length)
                fail (what ("finds more audio than the reader gives"));

            break;

        case FuzzAudioBytes::mp3:
        {
            if (reader == nullptr)
                break;

            // 8 kbit/s is the lowest rate a frame has; the last frame may be cut short.
            const auto most = std::ceil ((double)size / 1000.0 * reader->sampleRate) + 2.0 * 1152.0;

            if ((double)extent.total > most)
                fail (what ("gives more than a second per 1000 bytes (" + juce::String (most, 0) + " samples)"));

            // The audio measured can be read, up to its last sample.
            if (extent.length > 0)
            {
                static Block last (rereadSize);
                const auto n = (int)juce::jmin ((juce::int64)rereadSize, extent.length);

                if (! last.read (*reader, extent.lead + extent.length - n, n))
                    fail (what ("found audio the reader cannot read"));

                checkSamples (*reader, last, n, "the end of the audio measured");
            }

            break;
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;

    const Mode mode (data[0]);
    const auto* bytes = data + 1;
    const auto numBytes = size - 1;

    static const juce::File files[] = { folder().getChildFile ("input.wav"), folder().getChildFile ("input.aiff"),
                                        folder().getChildFile ("input.flac"), folder().getChildFile ("input.mp3") };
    const auto& file = files[mode.kind];
    write (file, bytes, numBytes);

    auto reader = GuardedAudioReader::open (formats(), file, nullptr, mode.byContent);
    static Block first (blockSize), second (secondBlockSize), again (rereadSize);
    int firstLength = 0;

    if (reader != nullptr)
    {
        if (auto checked = GuardedAudioReader::checkHeader (*reader); checked.failed())
            fail ("a reader was handed out for a header it refuses: " + checked.getErrorMessage() + " (" +
                  describeReader (*reader) + ")");

        const bool isMp3 = reader->getFormatName() == FuzzAudioBytes::formatName (FuzzAudioBytes::mp3);
        const bool layout = reader->getFormatName() == FuzzAudioBytes::formatName (FuzzAudioBytes::wav) ||
                            reader->getFormatName() == FuzzAudioBytes::formatName (FuzzAudioBytes::aiff);

        if (layout)
        {
            const auto isAiff = reader->getFormatName() == FuzzAudioBytes::formatName (FuzzAudioBytes::aiff);
            const auto frameBytes = (juce::int64)reader->numChannels * (juce::int64) (reader->bitsPerSample / 8);
            const auto held = FuzzAudioBytes::framesHeld (bytes, (juce::int64)numBytes, isAiff, frameBytes);

            if ((double)reader->lengthInSamples > held)
                fail ("the reader gives " + juce::String (reader->lengthInSamples) + " samples, the file's " +
                      juce::String ((juce::int64)numBytes) + " bytes hold at most " + juce::String (held, 0) + " (" +
                      describeReader (*reader) + ")");
        }

        // The start, a position the input chooses, past the end, and the start again.
        firstLength = blockSize;
        const Format opened (*reader);
        first.read (*reader, 0, firstLength);
        checkUnchanged (opened, *reader, "on the first read");
        checkSamples (*reader, first, firstLength, "the first block");

        second.read (*reader, mode.secondBlock, secondBlockSize);
        checkUnchanged (opened, *reader, "on a read at " + juce::String (mode.secondBlock));
        checkSamples (*reader, second, secondBlockSize, "the block at " + juce::String (mode.secondBlock));
        checkOverlap (*reader, first, 0, firstLength, second, mode.secondBlock, secondBlockSize,
                      "the block read at " + juce::String (mode.secondBlock));

        const auto end = juce::jmax ((juce::int64)0, reader->lengthInSamples);
        static Block past (rereadSize);
        past.read (*reader, end + 7, rereadSize);
        checkUnchanged (opened, *reader, "on a read past the end");
        checkSamples (*reader, past, rereadSize, "the block past the end");

        if (! isMp3)
            for (int ch = 0; ch < past.audio.getNumChannels(); ++ch)
                for (int i = 0; i < rereadSize; ++i)
                    if (const auto x = past.audio.getSample (ch, i); x != 0.0f)
                        fail ("a read past the end gives " + juce::String (x) + " at " + juce::String (end + 7 + i) +
                              " (" + describeReader (*reader) + ")");

        again.read (*reader, 0, rereadSize);
        checkUnchanged (opened, *reader, "on a read of the start again");
        checkOverlap (*reader, first, 0, firstLength, again, 0, rereadSize, "the start read again");

        checkContent (mode, bytes, numBytes, *reader, first, firstLength);
    }

    if (! mode.secondWay)
        return 0;

    // The same bytes from memory are always opened by content.
    if (mode.byContent)
        checkSameReader (reader.get(), GuardedAudioReader::openMemory (formats(), bytes, numBytes).get(), first,
                         firstLength, "openMemory");
    else
        checkMeasure (mode, file, bytes, numBytes, reader.get());

    if (mode.kind == FuzzAudioBytes::wav && ! mode.byContent)
        checkSameReader (reader.get(), GuardedAudioReader::openWav (file).get(), first, firstLength, "openWav");

    return 0;
}
