#include "fuzz/FuzzReferenceDecoder.h"

#include <FLAC/stream_decoder.h>
#include <mpg123.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace
{
float finiteOrSilence (double value)
{
    const auto sample = (float)value;
    return std::isfinite (sample) ? sample : 0.0f;
}

/** Frames decoded per step of a PCM file. */
constexpr int pcmStep = 4096;
} // namespace

/** Decodes more of the file into the owner's pending frames. */
class FuzzReferenceDecoder::Source
{
public:
    virtual ~Source() = default;

    /** Appends frames to pending; false at the end, with the owner's clean and note set. */
    virtual bool decode (FuzzReferenceDecoder& owner, std::vector<float>& into) = 0;
};

//==============================================================================
/** The sample data of a plain WAV or AIFF file. */
class FuzzReferenceDecoder::PcmSource : public Source
{
public:
    const uint8_t* data = nullptr;
    juce::int64 frames = 0, at = 0;
    int channels = 0, bits = 0;
    bool isFloat = false, littleEndian = true, unsigned8 = false;

    bool decode (FuzzReferenceDecoder& owner, std::vector<float>& into) override
    {
        if (at >= frames)
        {
            owner.clean = true;
            owner.note = "the sample data ends after " + juce::String (frames) + " frames";
            return false;
        }

        const auto n = (int)juce::jmin ((juce::int64)pcmStep, frames - at);
        const auto sampleBytes = bits / 8;
        const auto scale = 1.0 / (double)(1LL << (bits - 1));

        for (juce::int64 i = at * channels; i < (at + n) * channels; ++i)
        {
            const auto* p = data + i * sampleBytes;
            const auto raw = littleEndian ? FuzzAudioBytes::readLittle (p, sampleBytes)
                                          : FuzzAudioBytes::readBig (p, sampleBytes);

            if (isFloat)
            {
                const auto word = (juce::uint32)raw;
                float value;
                std::memcpy (&value, &word, 4);
                into.push_back (finiteOrSilence (value));
            }
            else
            {
                // Sign-extended from the sample's width; a WAV's 8-bit samples are unsigned.
                const auto value = unsigned8 ? raw - 128 : ((raw ^ (1LL << (bits - 1))) - (1LL << (bits - 1)));
                into.push_back ((float)((double)value * scale));
            }
        }

        at += n;
        return true;
    }
};

//==============================================================================
/** A FLAC stream through libFLAC, strictly forwards. */
class FuzzReferenceDecoder::FlacSource : public Source
{
public:
    FlacSource (const uint8_t* b, size_t n) : cursor { b, n } {}

    ~FlacSource() override
    {
        if (decoder != nullptr)
            FLAC__stream_decoder_delete (decoder);
    }

    /** Reads the metadata; false when there is no STREAMINFO to go by. */
    bool start()
    {
        decoder = FLAC__stream_decoder_new();

        return decoder != nullptr &&
               FLAC__stream_decoder_init_stream (decoder, readBytes, nullptr, nullptr, nullptr, nullptr, takeFrame,
                                                 takeMetadata, takeError, this) == FLAC__STREAM_DECODER_INIT_STATUS_OK &&
               FLAC__stream_decoder_process_until_end_of_metadata (decoder) && haveInfo && ! damaged;
    }

    FLAC__StreamMetadata_StreamInfo info {};

    bool decode (FuzzReferenceDecoder& owner, std::vector<float>& into) override
    {
        const auto declared = (juce::int64)info.total_samples;

        while (! stopped)
        {
            const auto before = into.size();
            out = &into;
            const bool went = FLAC__stream_decoder_process_single (decoder);
            out = nullptr;

            // Damage is told before the frame it lies in or ahead of (lost sync, a bad checksum:
            // libFLAC then hands on the frame anyway, or silence for it), so that frame is not
            // vouched for, even where it completes the count.
            if (damaged || broken || ! went)
            {
                stopped = true;
                owner.note = "libFLAC " + juce::String (damaged ? "found damage" : broken ? "decoded a frame that does not go on from the one before" : "stopped") +
                             " after " + juce::String (decoded - (juce::int64)((into.size() - before) / info.channels)) + " samples";
                into.resize (before);
                return false;
            }

            if (declared > 0 && decoded >= declared)
            {
                // What the frames hold past the count STREAMINFO gives is no part of the audio.
                into.resize (into.size() - (size_t)((decoded - declared) * info.channels));
                stopped = true;
                owner.clean = true;
                owner.note = "the stream ends at the " + juce::String (declared) + " samples STREAMINFO counts";
                return into.size() > before;
            }

            if (FLAC__stream_decoder_get_state (decoder) == FLAC__STREAM_DECODER_END_OF_STREAM)
            {
                stopped = true;
                owner.clean = declared <= 0 || decoded >= declared;
                owner.note = "the stream ends after " + juce::String (decoded) + " samples" +
                             (owner.clean ? juce::String() : ", before the " + juce::String (declared) + " STREAMINFO counts");
                return into.size() > before;
            }

            if (into.size() > before)
                return true;
        }

        return false;
    }

private:
    FuzzAudioBytes::Cursor cursor;
    FLAC__StreamDecoder* decoder = nullptr;
    std::vector<float>* out = nullptr;
    juce::int64 decoded = 0;
    bool haveInfo = false, damaged = false, broken = false, stopped = false;

    static FlacSource& of (void* data) { return *static_cast<FlacSource*> (data); }

    static FLAC__StreamDecoderReadStatus readBytes (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* wanted,
                                                    void* data)
    {
        *wanted = of (data).cursor.take (buffer, *wanted);
        return *wanted > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }

    static FLAC__StreamDecoderWriteStatus takeFrame (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                     const FLAC__int32* const samples[], void* data)
    {
        auto& s = of (data);
        const auto& header = frame->header;

        // A frame of another format (channels, bits, rate), or one that does not start where the
        // last one ended (frames lost between them), is no continuation the decoder can vouch for.
        if (s.out == nullptr || header.channels != s.info.channels || header.bits_per_sample != s.info.bits_per_sample ||
            header.sample_rate != s.info.sample_rate || header.number_type != FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER ||
            header.number.sample_number != (FLAC__uint64)s.decoded)
        {
            s.broken = true;
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }

        const auto half = 1LL << (header.bits_per_sample - 1);
        const auto scale = 1.0 / (double)half;

        // Nor is a sample wider than the frame's bits: damage the checksums let through.
        for (unsigned ch = 0; ch < header.channels; ++ch)
            for (unsigned i = 0; i < header.blocksize; ++i)
                if (samples[ch][i] < -half || samples[ch][i] >= half)
                {
                    s.broken = true;
                    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
                }

        for (unsigned i = 0; i < header.blocksize; ++i)
            for (unsigned ch = 0; ch < header.channels; ++ch)
                s.out->push_back ((float)((double)samples[ch][i] * scale));

        s.decoded += header.blocksize;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void takeMetadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* data)
    {
        // The stream's STREAMINFO is its first metadata block; libFLAC hands on any later one
        // too, but the frames' own headers still give their format.
        if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO && ! of (data).haveInfo)
        {
            of (data).info = metadata->data.stream_info;
            of (data).haveInfo = true;
        }
    }

    static void takeError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data)
    {
        of (data).damaged = true;
    }
};

//==============================================================================
/** An MP3 through a libmpg123 decoder of the harness's own, handed the file up to the
    tags at its end. */
class FuzzReferenceDecoder::Mp3Source : public Source
{
public:
    /** The audio's bytes; untagged when they are all of the file's. */
    Mp3Source (const uint8_t* b, size_t n, bool untagged) : cursor { b, n }, reachesFileEnd (untagged) {}

    ~Mp3Source() override
    {
        if (handle != nullptr)
            mpg123_delete (handle);
    }

    long rate = 0;
    int channels = 0, layer = 0;
    long encoderDelay = -1;
    /** Where the first frame decoded starts in the file. */
    off_t firstFrame = -1;

    /** Opens the file and decodes its first frame; false when libmpg123 finds no frame it
        decodes. */
    bool start (std::vector<float>& into, juce::String& why)
    {
        static const bool ready = mpg123_init() == MPG123_OK;
        int error = MPG123_OK;

        if (! ready || (handle = mpg123_new (nullptr, &error)) == nullptr)
            return false;

        // Every sample as decoded (no gapless trimming: the delays are counted here), no search
        // past bytes that are no frame, and the stream's format throughout. Its length is not
        // taken from its tags: the frames are decoded to their end.
        mpg123_param (handle, MPG123_FLAGS,
                      MPG123_QUIET | MPG123_NO_RESYNC | MPG123_IGNORE_STREAMLENGTH | MPG123_NO_FRANKENSTEIN, 0.0);
        mpg123_format_none (handle);

        const long* rates = nullptr;
        size_t numRates = 0;
        mpg123_rates (&rates, &numRates);

        for (size_t i = 0; i < numRates; ++i)
            mpg123_format (handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);

        int encoding = 0;

        if (mpg123_replace_reader_handle (handle, readBytes, seekBytes, nullptr) != MPG123_OK ||
            mpg123_open_handle (handle, this) != MPG123_OK ||
            mpg123_getformat (handle, &rate, &channels, &encoding) != MPG123_OK || encoding != MPG123_ENC_FLOAT_32 ||
            channels < 1 || channels > 2)
        {
            why = "libmpg123 finds no stream";
            return false;
        }

        if (! decodeFrame (into) || into.empty())
        {
            why = "libmpg123 decodes no frame";
            return false;
        }

        mpg123_frameinfo info {};
        mpg123_info (handle, &info);
        layer = info.layer;
        double delay = -1.0;
        long value = -1;

        if (mpg123_getstate (handle, MPG123_ENC_DELAY, &value, &delay) == MPG123_OK)
            encoderDelay = value;

        return true;
    }

    bool decode (FuzzReferenceDecoder& owner, std::vector<float>& into) override
    {
        if (decodeFrame (into))
            return true;

        owner.clean = clean;
        owner.note = note;
        return false;
    }

private:
    FuzzAudioBytes::Cursor cursor;
    off_t nextFrame = -1;
    mpg123_handle* handle = nullptr;
    bool stopped = false, clean = false;
    /** The audio's end is the file's: no tags follow it. */
    const bool reachesFileEnd;
    juce::String note;

    static Mp3Source& of (void* data) { return *static_cast<Mp3Source*> (data); }

    static mpg123_ssize_t readBytes (void* data, void* dest, size_t count)
    {
        return (mpg123_ssize_t)of (data).cursor.take (dest, count);
    }

    static off_t seekBytes (void* data, off_t offset, int whence)
    {
        auto& c = of (data).cursor;
        const auto from = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? (off_t)c.at : (off_t)c.size;

        if (from + offset < 0 || from + offset > (off_t)c.size)
            return -1;

        c.at = (size_t)(from + offset);
        return (off_t)c.at;
    }

    bool decodeFrame (std::vector<float>& into)
    {
        while (! stopped)
        {
            off_t number = 0;
            unsigned char* audio = nullptr;
            size_t count = 0;
            const auto result = mpg123_decode_frame (handle, &number, &audio, &count);

            if (result == MPG123_NEW_FORMAT && firstFrame < 0)
                continue;

            // The decoder ends its stream at bytes that are no frame too: only frames that reach
            // the file's end are all there is (where tags follow, a reader may see them otherwise).
            if (result == MPG123_DONE)
            {
                stopped = true;
                clean = reachesFileEnd && nextFrame == (off_t)cursor.size;
                note = clean ? juce::String ("the frames end at the end of the file")
                             : "libmpg123 ends at byte " + juce::String ((juce::int64)nextFrame) + " of " +
                                   juce::String ((juce::int64)cursor.size) +
                                   (reachesFileEnd ? "" : " (the tags at the end start there)");
                return false;
            }

            if (result != MPG123_OK)
            {
                stopped = true;
                note = juce::String ("libmpg123 stops: ") + mpg123_plain_strerror (result);
                return false;
            }

            // Frames the decoder finds after bytes that are no frame (or where the program
            // would look for them) are not vouched for.
            const auto position = mpg123_framepos (handle);
            mpg123_frameinfo info {};
            mpg123_info (handle, &info);

            if (nextFrame >= 0 && position != nextFrame)
            {
                stopped = true;
                note = "libmpg123 goes on at byte " + juce::String ((juce::int64)position) + ", not at the end of the frame before (" +
                       juce::String ((juce::int64)nextFrame) + ")";
                return false;
            }

            if (firstFrame < 0)
                firstFrame = position;

            nextFrame = position + (off_t)info.framesize;

            const auto* samples = reinterpret_cast<const float*> (audio);

            for (size_t i = 0; i < count / sizeof (float); ++i)
                into.push_back (finiteOrSilence (samples[i]));

            if (count > 0)
                return true;
        }

        return false;
    }
};

//==============================================================================
namespace
{
/** An AIFF rate: an 80-bit extended number, rounded towards zero where a double cannot hold it
    (rounded up, 47999.9999... would be 48000, a hertz from the 47999 a reader that truncates
    gives); 0 for a negative or unnormalised one. */
double extendedRate (const uint8_t* p)
{
    const auto exponent = ((p[0] & 0x7f) << 8) | p[1];
    const auto mantissa = (juce::uint64)FuzzAudioBytes::readBig (p + 2, 8);

    if ((p[0] & 0x80) != 0 || (mantissa >> 63) == 0)
        return 0.0;

    // The mantissa's top 53 bits, all a double holds: the rest is dropped, not rounded.
    const auto rate = std::ldexp ((double)(mantissa >> 11), exponent - 16383 - 52);
    return std::isfinite (rate) ? rate : 0.0;
}
} // namespace

FuzzReferenceDecoder::FuzzReferenceDecoder (FuzzAudioBytes::Kind kind, const uint8_t* bytes, size_t size)
{
    open (kind, bytes, size);
}

void FuzzReferenceDecoder::open (FuzzAudioBytes::Kind kind, const uint8_t* bytes, size_t size)
{
    const auto fileSize = (juce::int64)size;
    const auto is = [&] (juce::int64 at, const char* id) { return at + 4 <= fileSize && std::memcmp (bytes + at, id, 4) == 0; };

    if (kind == FuzzAudioBytes::wav || kind == FuzzAudioBytes::aiff)
    {
        const bool aiff = kind == FuzzAudioBytes::aiff;
        const auto refuse = [this] (const juce::String& why) { note = "not plain: " + why; };

        if (aiff ? ! (is (0, "FORM") && (is (8, "AIFF") || is (8, "AIFC"))) : ! (is (0, "RIFF") && is (8, "WAVE")))
            return refuse ("no RIFF WAVE or FORM AIFF/AIFC header");

        const bool aifc = aiff && is (8, "AIFC");
        auto pcm = std::make_unique<PcmSource>();
        juce::int64 formats = 0, dataChunks = 0, dataStart = -1, dataEnd = -1, counted = -1;
        int format = 0;

        for (juce::int64 at = 12; at + 8 <= fileSize;)
        {
            const auto length = aiff ? FuzzAudioBytes::readBig (bytes + at + 4, 4) : FuzzAudioBytes::readLittle (bytes + at + 4, 4);
            const auto body = at + 8;
            const auto* b = bytes + body;
            const bool fits = body + length <= fileSize;

            if (is (at, aiff ? "SSND" : "data"))
            {
                ++dataChunks;

                if (aiff)
                {
                    if (length < 8 || body + 8 > fileSize)
                        return refuse ("a sound chunk too short for its offsets");

                    const auto offset = FuzzAudioBytes::readBig (b, 4);

                    if (offset > length - 8)
                        return refuse ("a sound chunk whose offset lies outside it");

                    dataStart = body + 8 + offset;
                }
                else
                {
                    dataStart = body;
                }

                dataEnd = juce::jmin (body + length, fileSize);

                if (formats == 0)
                    return refuse ("sample data before the format");
            }
            else if (! fits)
            {
                // What follows the sample data does not change it.
                if (dataChunks > 0)
                    break;

                return refuse ("a chunk that runs past the file's end");
            }
            else if (is (at, aiff ? "COMM" : "fmt "))
            {
                ++formats;

                if (aiff)
                {
                    if (aifc ? length < 22 : length != 18)
                        return refuse ("a COMM chunk of " + juce::String (length) + " bytes");

                    pcm->channels = (int)FuzzAudioBytes::readBig (b, 2);
                    counted = FuzzAudioBytes::readBig (b + 2, 4);
                    pcm->bits = (int)FuzzAudioBytes::readBig (b + 6, 2);
                    sampleRate = extendedRate (b + 8);
                    pcm->littleEndian = false;

                    if (aifc)
                    {
                        const auto type = juce::String::fromUTF8 ((const char*)b + 18, 4);

                        if (type == "sowt")
                            pcm->littleEndian = true;
                        else if (type == "fl32" || type == "FL32")
                            pcm->isFloat = true;
                        else if (type != "NONE" && type != "twos")
                            return refuse ("compression " + type);
                    }
                }
                else
                {
                    if (length < 16)
                        return refuse ("a format chunk of " + juce::String (length) + " bytes");

                    format = (int)FuzzAudioBytes::readLittle (b, 2);
                    pcm->channels = (int)FuzzAudioBytes::readLittle (b + 2, 2);
                    sampleRate = (double)FuzzAudioBytes::readLittle (b + 4, 4);
                    const auto blockAlign = FuzzAudioBytes::readLittle (b + 12, 2);
                    pcm->bits = (int)FuzzAudioBytes::readLittle (b + 14, 2);

                    if (blockAlign != (juce::int64)pcm->channels * pcm->bits / 8)
                        return refuse ("a block align of " + juce::String (blockAlign) + " for " +
                                       juce::String (pcm->channels) + " channels of " + juce::String (pcm->bits) + " bits");

                    if (format == 0xfffe)
                    {
                        // The sub-format's GUID: the plain format's code, then the standard tail.
                        static const uint8_t tail[] = { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                                        0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };

                        if (length < 40 || std::memcmp (b + 26, tail, sizeof (tail)) != 0)
                            return refuse ("an extensible format of another kind");

                        format = (int)FuzzAudioBytes::readLittle (b + 24, 2);
                    }

                    pcm->isFloat = format == 3;
                    pcm->unsigned8 = pcm->bits == 8;

                    if (format != 1 && format != 3)
                        return refuse ("format " + juce::String (format));
                }
            }

            at = body + length + (length & 1);
        }

        if (formats != 1 || dataChunks != 1)
            return refuse (juce::String (formats) + " format and " + juce::String (dataChunks) + " sample-data chunks");

        const auto bits = pcm->bits;

        if (pcm->channels < 1 || ! (pcm->isFloat ? bits == 32 : (bits == 8 || bits == 16 || bits == 24 || bits == 32)))
            return refuse (juce::String (pcm->channels) + " channels of " + juce::String (bits) + (pcm->isFloat ? "-bit floats" : "-bit integers"));

        if (! (sampleRate > 0.0))
            return refuse ("no rate");

        const auto frameBytes = (juce::int64)pcm->channels * bits / 8;
        pcm->frames = juce::jmax ((juce::int64)0, dataEnd - dataStart) / frameBytes;

        if (aiff)
            pcm->frames = juce::jmin (pcm->frames, counted);

        pcm->data = bytes + dataStart;
        channels = pcm->channels;
        integer = ! pcm->isFloat;
        source = std::move (pcm);
        known = true;
        return;
    }

    if (kind == FuzzAudioBytes::flac)
    {
        auto flacSource = std::make_unique<FlacSource> (bytes, size);

        if (! flacSource->start())
        {
            note = "libFLAC finds no STREAMINFO";
            return;
        }

        const auto& info = flacSource->info;
        sampleRate = info.sample_rate;
        channels = (int)info.channels;
        source = std::move (flacSource);
        known = sampleRate > 0.0;
        return;
    }

    // The tags at the end are no audio: a frame that runs into them is cut off, and libmpg123
    // decodes no frame cut short.
    const auto audioEnd = FuzzAudioBytes::mpegAudioEnd (bytes, fileSize);
    auto mp3Source = std::make_unique<Mp3Source> (bytes, (size_t)audioEnd, audioEnd == fileSize);

    if (! mp3Source->start (pending, note))
        return;

    // The program starts at the file's first chain of frames, past an Info frame: a decoder that
    // starts elsewhere (it took other bytes for a tag, or took the Info frame for audio or the
    // other way round) decodes other frames.
    const auto stream = FuzzAudioBytes::mpegStream (bytes, fileSize);
    const auto first = (juce::int64)mp3Source->firstFrame;
    const auto expectedFirst = stream.start + (stream.infoFrame ? stream.firstFrameBytes : 0);

    if (stream.start < 0 || first != expectedFirst)
    {
        note = "libmpg123 starts at byte " + juce::String (first) + ", the chained frames' audio at " +
               juce::String (expectedFirst);
        return;
    }

    sampleRate = (double)mp3Source->rate;
    channels = mp3Source->channels;
    integer = false;
    lead = mp3Source->layer == 3 ? 529 + juce::jmax (0L, mp3Source->encoderDelay) : 0;
    source = std::move (mp3Source);
    known = true;
}

FuzzReferenceDecoder::~FuzzReferenceDecoder() = default;

bool FuzzReferenceDecoder::refill()
{
    if (ended || source == nullptr)
        return false;

    if (pendingAt > 0)
    {
        pending.erase (pending.begin(), pending.begin() + (std::ptrdiff_t)pendingAt);
        pendingAt = 0;
    }

    if (source->decode (*this, pending))
        return true;

    ended = true;
    return pending.size() > pendingAt;
}

int FuzzReferenceDecoder::read (float* const* channelData, int numFrames)
{
    int given = 0;

    while (given < numFrames && known)
    {
        if (pendingAt >= pending.size() && ! refill())
            break;

        const auto available = (int)((pending.size() - pendingAt) / (size_t)channels);

        if (available == 0)
        {
            if (ended)
                break;

            continue;
        }

        const auto n = juce::jmin (available, numFrames - given);

        for (int i = 0; i < n; ++i)
            for (int ch = 0; ch < channels; ++ch)
                channelData[ch][given + i] = pending[pendingAt + (size_t)i * (size_t)channels + (size_t)ch];

        pendingAt += (size_t)n * (size_t)channels;
        given += n;
    }

    return given;
}
