// Importing an audio file onto the tape, as File > Import Audio... and a file dropped on the deck
// do: the file is opened as the import panel opens it (to count its channels), then printed onto
// a 5-minute, 8-track reel at 48 kHz that holds a take on every track.
//
// The input's first byte chooses how, the rest is the file:
//   bits 0-1  the extension: .wav .aiff .flac .mp3 (the chooser's and the drop's list)
//   bits 2-3  the insert time: the start, the middle, 0.1 s before the end, 0.1 s after the start
//   bit 4     split stereo (offered by the panel only for a file of two channels or more)
//   bit 5     REVERSE on (a reversed print runs from the insert time towards the start)
//   bit 6     the last track (or, split, the last pair) instead of the third
//   bit 7     the drive at the top of the panel's range (+24 dB) instead of 0 dB
// JUCE picks the reader by the extension alone, so writing each input under all four names and
// printing it in every mode would spend most of the time in readers that refuse it at once and
// in checking the tape 48 times over. One byte keeps each execution to one import and one check
// of the tape, and lets a single mutation reach any reader and mode: the coverage of the reader
// or the import branch it reaches is what keeps it in the corpus.
//
// After each import the tracks it may write (the target and its neighbour) are compared with the
// take, and the run aborts, saying what was wrong, when
//   - a sample on them is not finite;
//   - the take changed outside the stretch the import says it printed (its printedSeconds from
//     the insert time, one sample of rounding either way), or on a track it did not print to;
//   - the print is longer than the file's bytes can hold: for a WAV or AIFF file, the bytes from
//     the first sample-data chunk to the file's end over the frame size the reader reads with;
//     for FLAC, the samples libFLAC itself decodes from the bytes; for MP3, a second per 1000
//     bytes (8 kbit/s is the lowest rate a frame has; JUCE refuses free-format frames); each
//     converted to the reel's rate at the rate the reader gives, with a little room for the
//     resampler. These bounds are worked out here from the bytes, never from what the import
//     measured;
//   - an MP3 was printed at another rate than its stream's (that of the first four frames that
//     follow one another), which plays it at another speed;
//   - the import reported success but printed nothing, or printed while reporting a failure
//     (a failure leaves the tape as it was).
// The take is periodic, so comparing a track costs one memcmp per block, and only the blocks the
// import changed are put back.

#include "fuzz/FuzzEnvironment.h"

#include "engine/ParameterIds.h"
#include "storage/GuardedAudioReader.h"
#include "storage/ReelFolderFormat.h"

#include <FLAC/stream_decoder.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr double reelRate = 48000.0;
constexpr double tapeSeconds = 300.0;
constexpr int reelTracks = 8;
constexpr const char* reelName = "Import Fuzz";

/** The take repeats every takePeriod samples: a track is compared block by block with it. */
constexpr int takePeriod = 4096;

enum Extension
{
    wav,
    aiff,
    flac,
    mp3
};

const char* const extensions[] = { ".wav", ".aiff", ".flac", ".mp3" };

[[noreturn]] void fail (const juce::String& what)
{
    std::fprintf (stderr, "\n==audio_import== CHECK FAILED: %s\n", what.toRawUTF8());
    std::fflush (stderr);
    std::abort();
}

/** What the first byte of an input asks for. */
struct Mode
{
    Extension extension;
    int insert;
    bool split, reverse, lastTrack, hotDrive;

    explicit Mode (uint8_t b)
        : extension ((Extension) (b & 3)),
          insert ((b >> 2) & 3),
          split ((b & 0x10) != 0),
          reverse ((b & 0x20) != 0),
          lastTrack ((b & 0x40) != 0),
          hotDrive ((b & 0x80) != 0)
    {
    }

    double insertSeconds() const
    {
        const double times[] = { 0.0, tapeSeconds / 2.0, tapeSeconds - 0.1, 0.1 };
        return times[insert];
    }

    juce::String describe() const
    {
        return juce::String (extensions[extension]) + " at " + juce::String (insertSeconds(), 1) + " s" +
               (split ? ", split stereo" : "") + (reverse ? ", reversed" : "") + (lastTrack ? ", last track" : "") +
               (hotDrive ? ", +24 dB drive" : "");
    }
};

/** The reel, made once per process as the tape room makes a new tape and the device prepares the
    processor, with the take on every track. */
struct Reel
{
    TavrelDelayAudioProcessor& processor;
    std::array<float, takePeriod> take{};
    int length = 0;

    explicit Reel (FuzzEnvironment& env) : processor (env.getProcessor())
    {
        for (int i = 0; i < takePeriod; ++i)
            take[(size_t)i] = 0.25f + 0.5f * (float)std::fmod (0.6180339887 * (i + 1), 1.0);

        if (auto created = processor.reelLibrary.createReel (reelName, tapeSeconds, reelRate, reelTracks);
            created.failed())
            fail ("the reel could not be made: " + created.getErrorMessage());

        processor.loadReel (reelName, ReelFolderFormat::mainSlot);
        processor.prepareToPlay (reelRate, 512);

        if (processor.numTracks != reelTracks || (int)processor.tracks.size() != reelTracks)
            fail ("the reel has " + juce::String (processor.numTracks) + " tracks");

        length = processor.tracks[0].getAudio().getNumSamples();

        for (auto& track : processor.tracks)
        {
            if (track.sampleRate != reelRate || track.getAudio().getNumSamples() != length)
                fail ("the reel is not at 48 kHz with one length on every track: " + juce::String (track.sampleRate) +
                      " Hz, " + juce::String (track.getAudio().getNumSamples()) + " samples");

            auto* samples = track.getAudio().getWritePointer (0);

            for (int block = 0; block < length; block += takePeriod)
                std::memcpy (samples + block, take.data(), sizeof (float) * (size_t)juce::jmin (takePeriod, length - block));

            track.recordedLength = length;
        }

        if (length < (int)(tapeSeconds * reelRate))
            fail ("the tape holds " + juce::String (length) + " samples");
    }

    /** What an import did to one track, compared with the take; the take is put back. */
    struct Change
    {
        int changed = 0, first = -1, last = -1, notFinite = 0, firstNotFinite = -1;
    };

    Change compareAndRestore (int track)
    {
        Change change;
        auto* samples = processor.tracks[(size_t)track].getAudio().getWritePointer (0);

        for (int block = 0; block < length; block += takePeriod)
        {
            const auto n = juce::jmin (takePeriod, length - block);
            auto* here = samples + block;

            if (std::memcmp (here, take.data(), sizeof (float) * (size_t)n) == 0)
                continue;

            for (int i = 0; i < n; ++i)
            {
                if (! std::isfinite (here[i]))
                {
                    if (change.notFinite++ == 0)
                        change.firstNotFinite = block + i;
                }

                if (here[i] != take[(size_t)i])
                {
                    ++change.changed;
                    change.last = block + i;

                    if (change.first < 0)
                        change.first = block + i;
                }
            }

            std::memcpy (here, take.data(), sizeof (float) * (size_t)n);
        }

        processor.tracks[(size_t)track].recordedLength = length;
        processor.tracks[(size_t)track].dirty = false;
        return change;
    }
};

juce::int64 readLittle (const uint8_t* p, int bytes)
{
    juce::int64 v = 0;

    for (int i = bytes; --i >= 0;)
        v = (v << 8) | p[i];

    return v;
}

juce::int64 readBig (const uint8_t* p, int bytes)
{
    juce::int64 v = 0;

    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];

    return v;
}

/** Where the first sample frame of a RIFF or RF64 WAV, or an AIFF or AIFC file, can start by its
    chunks' own sizes: the earliest start any "data" or "SSND" chunk gives (an SSND chunk's own
    offset counted), 0 when that offset points before the file; -1 without such a chunk. */
juce::int64 sampleDataStart (const uint8_t* bytes, juce::int64 size, bool isAiff)
{
    const auto is = [&] (juce::int64 at, const char* id) { return at + 4 <= size && std::memcmp (bytes + at, id, 4) == 0; };

    if (isAiff ? ! is (0, "FORM") : ! (is (0, "RIFF") || is (0, "RF64")))
        return -1;

    juce::int64 start = -1;

    for (juce::int64 at = 12; at + 8 <= size;)
    {
        const auto length = isAiff ? readBig (bytes + at + 4, 4) : readLittle (bytes + at + 4, 4);
        const auto body = at + 8;
        juce::int64 found = -1;

        if (! isAiff && is (at, "data"))
            found = body;
        else if (isAiff && is (at, "SSND"))
            found = juce::jmax ((juce::int64)0,
                                body + 8 + (body + 4 <= size ? (juce::int64) (juce::int32)readBig (bytes + body, 4) : 0));

        if (found >= 0)
            start = start < 0 ? found : juce::jmin (start, found);

        at = body + length + (length & 1);
    }

    return start;
}

/** The sample rate of an MPEG audio stream: of the first four frames in the file (an ID3v2 tag
    passed over) whose headers each stand where the one before ends, as a decoder that checks what
    it locks on to finds them; 0 when there are no such frames. A header-like pair of bytes on its
    own (a stray one before the stream, or in a tag) makes no stream, and nor do three in a row:
    a file that holds frames of several streams (rates, layers, channels) may have a short false
    chain before its stream. */
int mpegStreamRate (const uint8_t* bytes, juce::int64 size)
{
    // Bit rates in kbit/s by index: MPEG-1 layers I, II, III, then MPEG-2 and 2.5 layer I, II/III.
    static const int mpeg1[3][15] = { { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448 },
                                      { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384 },
                                      { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 } };
    static const int mpeg2[2][15] = { { 0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256 },
                                      { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 } };

    // The frame's length in bytes and its rate, or 0 for no usable header (free format included);
    // kind tells the stream a frame belongs to: its version, layer and number of channels.
    const auto frameAt = [&] (juce::int64 at, int& rate, int& kind) -> juce::int64
    {
        if (at < 0 || at + 4 > size || bytes[at] != 0xff || (bytes[at + 1] & 0xe0) != 0xe0)
            return 0;

        const int version = (bytes[at + 1] >> 3) & 3, layer = 4 - ((bytes[at + 1] >> 1) & 3);
        const int index = bytes[at + 2] >> 4, rateIndex = (bytes[at + 2] >> 2) & 3, pad = (bytes[at + 2] >> 1) & 1;

        // A reserved emphasis marks no header either.
        if (version == 1 || layer == 4 || index == 0 || index == 15 || rateIndex == 3 || (bytes[at + 3] & 3) == 2)
            return 0;

        rate = (rateIndex == 0 ? 44100 : rateIndex == 1 ? 48000 : 32000) >> (version == 3 ? 0 : version == 2 ? 1 : 2);
        kind = version * 16 + layer * 2 + ((bytes[at + 3] >> 6) == 3 ? 1 : 0);
        const auto bitRate = 1000 * (version == 3 ? mpeg1[layer - 1][index] : mpeg2[layer == 1 ? 0 : 1][index]);

        if (layer == 1)
            return (12 * bitRate / rate + pad) * 4;

        return (layer == 3 && version != 3 ? 72 : 144) * bitRate / rate + pad;
    };

    juce::int64 start = 0;

    if (size >= 10 && std::memcmp (bytes, "ID3", 3) == 0)
        start = 10 + (((juce::int64) (bytes[6] & 0x7f) << 21) | ((bytes[7] & 0x7f) << 14) | ((bytes[8] & 0x7f) << 7)
                      | (bytes[9] & 0x7f));

    for (auto at = start; at + 4 <= size; ++at)
    {
        int rate = 0, kind = 0, chained = 0;

        for (auto frame = at; chained < 4; ++chained)
        {
            int frameRate = 0, frameKind = 0;
            const auto length = frameAt (frame, frameRate, frameKind);

            if (length <= 0 || (chained > 0 && (frameRate != rate || frameKind != kind)))
                break;

            rate = frameRate;
            kind = frameKind;
            frame += length;
        }

        if (chained == 4)
            return rate;
    }

    return 0;
}

/** Samples per channel libFLAC decodes from the bytes, reading them strictly forwards and
    passing over damaged frames as it does: the most any reader built on it can give. */
juce::int64 countFlacSamples (const uint8_t* bytes, size_t size)
{
    struct Source
    {
        const uint8_t* bytes;
        size_t size, at = 0;
        juce::int64 samples = 0;
    } source { bytes, size };

    const auto read = [] (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* wanted, void* data)
    {
        auto& s = *static_cast<Source*> (data);
        const auto n = juce::jmin (*wanted, s.size - s.at);
        *wanted = n;

        if (n == 0)
            return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;

        std::memcpy (buffer, s.bytes + s.at, n);
        s.at += n;
        return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    };

    const auto write = [] (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const[], void* data)
    {
        static_cast<Source*> (data)->samples += frame->header.blocksize;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    };

    const auto error = [] (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {};

    auto* decoder = FLAC__stream_decoder_new();

    if (decoder == nullptr)
        fail ("libFLAC made no decoder");

    if (FLAC__stream_decoder_init_stream (decoder, read, nullptr, nullptr, nullptr, nullptr, write, nullptr, error,
                                          &source) == FLAC__STREAM_DECODER_INIT_STATUS_OK)
        FLAC__stream_decoder_process_until_end_of_stream (decoder);

    FLAC__stream_decoder_delete (decoder);
    return source.samples;
}

/** The most positions on the reel the file's bytes can fill, read at the rate the reader gives;
    see the top of this file. */
double printableFromBytes (const Mode& mode, const uint8_t* bytes, size_t size, const juce::AudioFormatReader& reader)
{
    const auto rate = reader.sampleRate;
    const auto sameRate = std::abs (rate - reelRate) < 1.0;
    const auto toReel = [&] (double fileSamples)
    { return std::ceil (sameRate ? fileSamples : fileSamples * reelRate / rate) + 4.0; };

    switch (mode.extension)
    {
        case wav:
        case aiff:
        {
            const auto frameBytes = (juce::int64)reader.numChannels * (juce::int64) (reader.bitsPerSample / 8);
            const auto start = sampleDataStart (bytes, (juce::int64)size, mode.extension == aiff);

            if (frameBytes <= 0 || start < 0)
                return 0;

            // A last frame cut short is still read (the reader fills it with silence).
            return toReel ((double) ((juce::int64)size - juce::jmin ((juce::int64)size, start)) / (double)frameBytes + 2.0);
        }

        case flac:
            return toReel ((double)countFlacSamples (bytes, size) + 2.0);

        case mp3:
        {
            // Read at another rate than its frames', a stream plays at another speed: its print
            // is a stretch of the tape it does not fill (or more than it fills), whatever its length.
            const auto streamRate = mpegStreamRate (bytes, (juce::int64)size);

            if (streamRate > 0 && std::abs (rate - streamRate) >= 1.0)
                return -1.0;

            // The last frame may be cut short by the file's end and still decode whole.
            return std::ceil ((double)size / 1000.0 * reelRate) + toReel (2.0 * 1152.0);
        }
    }

    return 0;
}

FuzzEnvironment& environment()
{
    // Never destroyed: libFuzzer leaves through exit(), after JUCE's own statics are gone.
    static auto* instance = new FuzzEnvironment ("import");
    return *instance;
}

Reel& reel()
{
    static auto* instance = []
    {
        auto& env = environment();
        // A 5-minute, 8-track reel at 48 kHz takes 440 MiB: more than the environment's budget
        // for a damaged reel folder, and far less than the machine's. Made after the
        // environment's budget, which it overrides, and kept as long.
        new Platform::ScopedAvailableMemoryOverride ((juce::int64)1 << 30);
        return new Reel (env);
    }();

    return *instance;
}
} // namespace

// The reel is made before the first input, so that its seconds are not counted against it; not
// in the parent of fork mode, which only starts the processes that fuzz.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv)
{
    for (int i = 1; i < *argc; ++i)
        if (std::strncmp ((*argv)[i], "-fork=", 6) == 0)
            return 0;

    reel();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;

    auto& env = environment();
    auto& tape = reel();
    auto& processor = tape.processor;
    const Mode mode (data[0]);
    const auto* bytes = data + 1;
    const auto numBytes = size - 1;

    const auto file = env.getFolder().getChildFile (juce::String ("import") + extensions[mode.extension]);
    FuzzEnvironment::write (file, juce::MemoryBlock (bytes, numBytes));

    // The panel counts the channels with a manager of its own; a refused file still lets it print.
    static auto* formats = []
    {
        auto* manager = new juce::AudioFormatManager();
        manager->registerBasicFormats();
        return manager;
    }();

    const auto panelReader = GuardedAudioReader::open (*formats, file);
    const auto channels = panelReader != nullptr ? juce::jmax (1, (int)panelReader->numChannels) : 1;
    const auto split = mode.split && channels > 1;
    const auto track = mode.lastTrack ? reelTracks - (split ? 2 : 1) : 2;

    auto* reverse = processor.parameters.getParameter (ParameterIds::REVERSE);
    reverse->setValueNotifyingHost (mode.reverse ? 1.0f : 0.0f);

    const auto result = processor.importAudioToTrack (file, track, mode.insertSeconds(), split,
                                                      mode.hotDrive ? (float)std::pow (10.0, 24.0 / 20.0) : 1.0f,
                                                      1.0f, false);
    env.dispatchMessages();

    const auto what = [&] (const juce::String& problem)
    {
        return problem + " [" + mode.describe() + ", " + juce::String (channels) + " channel(s), track " +
               juce::String (track + 1) + ", result: " +
               (result.wasOk() ? "printed " + juce::String (result.printedSeconds, 6) + " s"
                               : "failed: " + result.getErrorMessage()) +
               "]";
    };

    if (result.wasOk() && ! (std::isfinite (result.printedSeconds) && result.printedSeconds <= tapeSeconds + 1.0))
        fail (what ("the import printed " + juce::String (result.printedSeconds) + " s on a tape of " +
                    juce::String (tapeSeconds) + " s"));

    // DRAVIN8_FUZZ_VERBOSE=1 tells what each input did, for going through findings by hand.
    static const bool verbose = juce::SystemStats::getEnvironmentVariable ("DRAVIN8_FUZZ_VERBOSE", {}) == "1";

    if (verbose)
        std::fprintf (stderr, "==audio_import== %s\n", what ("import").toRawUTF8());

    // Where the print lies by the import's own account.
    const auto start = (juce::int64) (reelRate * mode.insertSeconds());
    const auto printed = result.wasOk() ? (juce::int64)std::llround (result.printedSeconds * reelRate) : 0;
    const auto printedFrom = mode.reverse ? start - printed + 1 : start;
    const auto printedTo = mode.reverse ? start : start + printed - 1;
    int touched = 0;

    for (int t = track; t < juce::jmin (reelTracks, track + 2); ++t)
    {
        const auto change = tape.compareAndRestore (t);
        const auto name = "track " + juce::String (t + 1);

        if (change.notFinite > 0)
            fail (what (name + " holds " + juce::String (change.notFinite) + " samples that are not finite, the first at " +
                        juce::String (change.firstNotFinite)));

        if (change.changed == 0)
            continue;

        touched += change.changed;

        if (result.failed())
            fail (what ("the import failed but changed " + juce::String (change.changed) + " samples on " + name));

        if (t > track && ! split)
            fail (what ("the import changed " + name + ", which it did not print to"));

        if (change.first < printedFrom - 1 || change.last > printedTo + 1)
            fail (what ("the take changed on " + name + " from " + juce::String (change.first) + " to " +
                        juce::String (change.last) + ", outside the print from " + juce::String (printedFrom) +
                        " to " + juce::String (printedTo)));
    }

    if (result.wasOk() && (printed <= 0 || touched == 0))
        fail (what ("the import reported success but printed nothing (" + juce::String (touched) +
                    " samples changed)"));

    if (result.wasOk())
    {
        if (panelReader == nullptr)
            fail (what ("the import printed a file that the panel could not open"));

        const auto most = printableFromBytes (mode, bytes, numBytes, *panelReader);

        if (most < 0.0)
            fail (what ("the file was printed at the reader's " + juce::String (panelReader->sampleRate) +
                        " Hz, but its frames are at " + juce::String (mpegStreamRate (bytes, (juce::int64)numBytes)) +
                        " Hz"));

        if ((double)printed > most)
            fail (what ("the print covers " + juce::String (printed) + " positions, but the file's " +
                        juce::String ((juce::int64)numBytes) + " bytes hold at most " + juce::String (most, 0) +
                        " at the reader's " + juce::String (panelReader->sampleRate) + " Hz, " +
                        juce::String (panelReader->numChannels) + " channel(s) of " +
                        juce::String (panelReader->bitsPerSample) + " bits"));
    }

    return 0;
}
