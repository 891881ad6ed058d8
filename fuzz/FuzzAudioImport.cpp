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
//     (a failure leaves the tape as it was);
//   - the print is not the file's audio: what the harness's own decoder makes of the bytes (the
//     PCM of a plain WAV or AIFF decoded here, libFLAC, a libmpg123 decoder of its own; see
//     FuzzReferenceDecoder), non-finite samples as silence, through the import's resampler and
//     record chain, bit for bit, as far as that decoder vouches for the audio. A print may stop
//     short of the audio, never differ from it, and never run past the end of a file the decoder
//     read to its end (see checkPrint).
// The take is periodic, so comparing a track costs one memcmp per block, and only the blocks the
// import changed are put back.

#include "fuzz/FuzzAudioBytes.h"
#include "fuzz/FuzzEnvironment.h"
#include "fuzz/FuzzReferenceDecoder.h"

#include "engine/ParameterIds.h"
#include "engine/tape/TapeHeadModel.h"
#include "storage/GuardedAudioReader.h"
#include "storage/ReelFolderFormat.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
constexpr double reelRate = 48000.0;
constexpr double tapeSeconds = 300.0;
constexpr int reelTracks = 8;
constexpr const char* reelName = "Import Fuzz";

/** The take repeats every takePeriod samples: a track is compared block by block with it. */
constexpr int takePeriod = 4096;

using Kind = FuzzAudioBytes::Kind;

[[noreturn]] void fail (const juce::String& what)
{
    std::fprintf (stderr, "\n==audio_import== CHECK FAILED: %s\n", what.toRawUTF8());
    std::fflush (stderr);
    std::abort();
}

/** What the first byte of an input asks for. */
struct Mode
{
    Kind extension;
    int insert;
    bool split, reverse, lastTrack, hotDrive;

    explicit Mode (uint8_t b)
        : extension ((Kind) (b & 3)),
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

    float drive() const { return hotDrive ? (float)std::pow (10.0, 24.0 / 20.0) : 1.0f; }

    juce::String describe() const
    {
        return juce::String (FuzzAudioBytes::extension (extension)) + " at " + juce::String (insertSeconds(), 1) + " s" +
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
        case FuzzAudioBytes::wav:
        case FuzzAudioBytes::aiff:
        {
            const auto frameBytes = (juce::int64)reader.numChannels * (juce::int64) (reader.bitsPerSample / 8);
            const auto held = FuzzAudioBytes::framesHeld (bytes, (juce::int64)size, mode.extension == FuzzAudioBytes::aiff,
                                                          frameBytes);
            return held > 0.0 ? toReel (held + 2.0) : 0.0;
        }

        case FuzzAudioBytes::flac:
            return toReel ((double)FuzzAudioBytes::countFlacSamples (bytes, size) + 2.0);

        case FuzzAudioBytes::mp3:
        {
            // Read at another rate than its frames', a stream plays at another speed: its print
            // is a stretch of the tape it does not fill (or more than it fills), whatever its length.
            const auto streamRate = FuzzAudioBytes::mpegStream (bytes, (juce::int64)size).sampleRate;

            if (streamRate > 0 && std::abs (rate - streamRate) >= 1.0)
                return -1.0;

            // The last frame may be cut short by the file's end and still decode whole.
            return std::ceil ((double)size / 1000.0 * reelRate) + toReel (2.0 * 1152.0);
        }
    }

    return 0;
}

/** Compares what the import printed with what it should have printed: the file's audio as the
    harness's own decoder gives it (FuzzReferenceDecoder), taken from the import's first sample
    (after the MP3 delays), mixed or split as the import does, resampled by the same interpolator
    when the rates differ, and put through a fresh head's record chain as the import uses it.
    Bit-exact: the interpolator's state carries over between the import's chunks, so chunking
    changes nothing, and rates within 1 Hz of each other (the import's own rule) are both taken
    as the reader's. Only the audio the decoder vouches for is compared: a print may stop short
    of it (the program found damage or a break), but never differs from it, and never goes on
    past the end of a file the decoder read to its end. Returns what was wrong, or nothing. */
juce::String checkPrint (const Mode& mode, const uint8_t* bytes, size_t size, const juce::AudioFormatReader& reader,
                         bool split, int track, juce::int64 printed, Reel& tape)
{
    static const bool verbose = juce::SystemStats::getEnvironmentVariable ("DRAVIN8_FUZZ_VERBOSE", {}) == "1";
    FuzzReferenceDecoder reference (mode.extension, bytes, size);

    if (! reference.isKnown())
    {
        if (verbose)
            std::fprintf (stderr, "==audio_import== content not compared: %s\n", reference.getNote().toRawUTF8());

        return {};
    }

    const auto channels = reference.getNumChannels();
    const auto described = " (the harness's decoder: " + juce::String (channels) + " channel(s) at " +
                           juce::String (reference.getSampleRate()) + " Hz)";

    if (channels != (int)reader.numChannels)
        return "the reader gives " + juce::String (reader.numChannels) + " channel(s)" + described;

    if (std::abs (reference.getSampleRate() - reader.sampleRate) >= 1.0)
        return "the reader gives " + juce::String (reader.sampleRate) + " Hz" + described;

    const auto rate = reader.sampleRate;
    const bool resample = std::abs (rate - reelRate) >= 1.0;
    const auto ratio = resample ? rate / reelRate : 1.0;
    const int targets = split ? 2 : 1;
    const auto drive = mode.drive();
    const auto start = (juce::int64) (reelRate * mode.insertSeconds());
    constexpr int block = 4096;

    juce::AudioBuffer<float> decoded (channels, block);
    std::vector<float> input[2], converted (block);
    size_t inputAt[2] = {};
    juce::LagrangeInterpolator interpolators[2];
    TapeHeadModel heads[2];

    for (int t = 0; t < targets; ++t)
    {
        heads[t].prepare (reelRate);
        heads[t].skipRecordSample();
    }

    // The delays before the audio are passed over, as the import passes over them.
    juce::int64 frames = 0;
    bool ended = false;

    for (auto skipped = (juce::int64)0; skipped < reference.getLead() && ! ended;)
    {
        const auto n = (int)juce::jmin ((juce::int64)block, reference.getLead() - skipped);
        const auto got = reference.read (decoded.getArrayOfWritePointers(), n);
        ended = got < n;
        skipped += got;
    }

    const auto pull = [&]
    {
        const auto got = reference.read (decoded.getArrayOfWritePointers(), block);
        ended = got < block;
        frames += got;

        for (int i = 0; i < got; ++i)
        {
            if (split)
            {
                input[0].push_back (decoded.getSample (0, i));
                input[1].push_back (decoded.getSample (1, i));
                continue;
            }

            // Every channel mixed onto one, in the import's order.
            auto mixed = decoded.getSample (0, i);

            for (int ch = 1; ch < channels; ++ch)
                mixed += decoded.getSample (ch, i);

            input[0].push_back (channels > 1 ? mixed * (1.0f / (float)channels) : mixed);
        }
    };

    auto limit = printed;

    for (juce::int64 done = 0; done < limit;)
    {
        const auto n = (int)juce::jmin ((juce::int64)block, limit - done);
        const auto need = (size_t) (resample ? (int)std::ceil (n * ratio) + 4 : n);

        while (! ended && input[0].size() - inputAt[0] < need)
            pull();

        if (ended)
        {
            const auto audio = resample ? (juce::int64) ((double)frames / ratio) : frames;

            if (reference.endedCleanly() && printed > audio)
                return "the print covers " + juce::String (printed) + " positions, but the file's audio fills " +
                       juce::String (audio) + ": " + reference.getNote() + described;

            limit = juce::jmin (printed, audio);

            if (done >= limit)
                break;
        }

        for (int t = 0; t < targets; ++t)
        {
            // Past the end of the audio the resampler is fed silence.
            if (input[t].size() - inputAt[t] < need)
                input[t].resize (inputAt[t] + need, 0.0f);

            const auto* from = input[t].data() + inputAt[t];
            int consumed = n;

            if (resample)
                consumed = interpolators[t].process (ratio, from, converted.data(), n, (int)need, 0);
            else
                std::copy (from, from + n, converted.begin());

            inputAt[t] += (size_t)consumed;

            const auto* printedSamples = tape.processor.tracks[(size_t)(track + t)].getAudio().getReadPointer (0);

            for (int i = 0; i < n && done + i < limit; ++i)
            {
                const auto offset = done + i;
                const auto expected = heads[t].recordSample (converted[(size_t)i], drive, 1.0f);
                const auto index = mode.reverse ? start - offset : start + offset;

                if (index < 0 || index >= tape.length)
                    continue;

                const auto got = printedSamples[index];

                if (! (got == expected || (std::isnan (got) && std::isnan (expected))))
                    return "the print differs from the file's audio on track " + juce::String (track + t + 1) +
                           " at its sample " + juce::String (offset) + " of " + juce::String (printed) +
                           " (tape position " + juce::String (index) + "): printed " + juce::String (got, 9) +
                           ", the file's audio through the record chain gives " + juce::String (expected, 9) + " (" +
                           juce::String (converted[(size_t)i], 9) + " in); " + juce::String (frames) +
                           " frames decoded" + (ended ? ", " + reference.getNote() : juce::String()) + described;
            }

            // Samples the resampler has used are dropped now and then.
            if (inputAt[t] > (size_t)1 << 16)
            {
                input[t].erase (input[t].begin(), input[t].begin() + (std::ptrdiff_t)inputAt[t]);
                inputAt[t] = 0;
            }
        }

        done += n;
    }

    return {};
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

    const auto file = env.getFolder().getChildFile (juce::String ("import") + FuzzAudioBytes::extension (mode.extension));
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
                                                      mode.drive(),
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

    // The print's content is compared before the take is put back, and told after the plainer
    // checks below.
    const auto contentProblem = result.wasOk() && panelReader != nullptr
                                    ? checkPrint (mode, bytes, numBytes, *panelReader, split, track, printed, tape)
                                    : juce::String();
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
                        " Hz, but its frames are at " + juce::String (FuzzAudioBytes::mpegStream (bytes, (juce::int64)numBytes).sampleRate) +
                        " Hz"));

        if ((double)printed > most)
            fail (what ("the print covers " + juce::String (printed) + " positions, but the file's " +
                        juce::String ((juce::int64)numBytes) + " bytes hold at most " + juce::String (most, 0) +
                        " at the reader's " + juce::String (panelReader->sampleRate) + " Hz, " +
                        juce::String (panelReader->numChannels) + " channel(s) of " +
                        juce::String (panelReader->bitsPerSample) + " bits"));

        if (contentProblem.isNotEmpty())
            fail (what (contentProblem));
    }

    return 0;
}
