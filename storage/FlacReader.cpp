#include "storage/FlacReader.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <limits>

namespace
{
/** Samples between the frame boundaries kept to decode again from: a read behind the decoder
    decodes no more than this (and a frame) before it. */
constexpr juce::int64 pointSpacing = 1 << 16;

/** The whole bytes a sample of the stream's width fills; a width FLAC does not hold is passed
    on as it is, for the format check to refuse. */
int containerBits (int bits)
{
    return bits < (int)FLAC__MIN_BITS_PER_SAMPLE ? bits : (bits + 7) / 8 * 8;
}
} // namespace

struct FlacReader::Decoder
{
    FLAC__StreamDecoder* const handle = FLAC__stream_decoder_new();

    Decoder() = default;
    ~Decoder()
    {
        if (handle != nullptr)
            FLAC__stream_decoder_delete (handle);
    }

    JUCE_DECLARE_NON_COPYABLE (Decoder)
};

struct FlacReader::Callbacks
{
    static FlacReader& readerOf (void* data) { return *static_cast<FlacReader*> (data); }

    static FLAC__StreamDecoderReadStatus read (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                               void* data)
    {
        auto& reader = readerOf (data);

        // Past a break nothing more is wanted: the decoder would search the rest for a frame.
        if (reader.broken)
            return FLAC__STREAM_DECODER_READ_STATUS_ABORT;

        const auto got = reader.input->read (buffer, (int)juce::jmin (*bytes, (size_t)1 << 20));
        *bytes = (size_t)juce::jmax (0, got);
        return got > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }

    static FLAC__StreamDecoderTellStatus tell (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* data)
    {
        const auto position = readerOf (data).input->getPosition();

        if (position < 0)
            return FLAC__STREAM_DECODER_TELL_STATUS_ERROR;

        *offset = (FLAC__uint64)position;
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    static FLAC__bool atEnd (const FLAC__StreamDecoder*, void* data) { return readerOf (data).input->isExhausted(); }

    static FLAC__StreamDecoderWriteStatus write (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                 const FLAC__int32* const buffer[], void* data)
    {
        auto& reader = readerOf (data);
        const auto& header = frame->header;
        const auto abort = [&reader]
        {
            reader.broken = true;
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        };

        // A frame that does not go on from the last one in the stream's own format is a break
        // too: it would be given as if it did.
        if (reader.broken || header.channels != reader.numChannels ||
            (int)header.bits_per_sample != reader.streamBits || (double)header.sample_rate != reader.sampleRate ||
            header.blocksize < 1 || header.number_type != FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER ||
            header.number.sample_number != (FLAC__uint64)reader.next)
            return abort();

        // Nothing past the count STREAMINFO gives.
        auto kept = (int)header.blocksize;

        if (reader.declared >= 0)
            kept = (int)juce::jmin ((juce::int64)kept, reader.declared - reader.next);

        if (kept > reader.heldCapacity)
        {
            reader.held.resize ((size_t)kept * reader.numChannels);
            reader.heldCapacity = kept;
        }

        const auto shift = 32 - reader.streamBits;
        const auto highest = ((juce::int64)1 << (reader.streamBits - 1)) - 1;

        for (unsigned int ch = 0; ch < reader.numChannels; ++ch)
        {
            const auto* from = buffer[ch];
            auto* to = reader.held.data() + (size_t)ch * (size_t)reader.heldCapacity;

            for (int i = 0; i < kept; ++i)
            {
                // A sample wider than the stream's bits is damage the checksums let through.
                if (from[i] > highest || from[i] < -highest - 1)
                    return abort();

                to[i] = (int)((juce::uint32)from[i] << shift);
            }
        }

        reader.heldStart = reader.next;
        reader.heldLength = kept;
        reader.next += kept;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void metadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* data)
    {
        auto& reader = readerOf (data);

        if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO || reader.haveInfo)
            return;

        const auto& info = metadata->data.stream_info;
        reader.haveInfo = true;
        reader.sampleRate = info.sample_rate;
        reader.numChannels = info.channels;
        reader.streamBits = (int)info.bits_per_sample;
        reader.declared = info.total_samples > 0 ? (juce::int64)info.total_samples : -1;
    }

    static void error (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data)
    {
        readerOf (data).broken = true;
    }
};

FlacReader::FlacReader (juce::InputStream* source)
    : juce::AudioFormatReader (source, juce::FlacAudioFormat().getFormatName())
{
    usesFloatingPointData = false;
}

FlacReader::~FlacReader() = default;

std::unique_ptr<FlacReader> FlacReader::open (std::unique_ptr<juce::InputStream> source, const juce::String& name,
                                              juce::String* problem)
{
    const auto refuse = [problem, &name] (const juce::String& why) -> std::unique_ptr<FlacReader>
    {
        if (problem != nullptr)
            *problem = why.isEmpty() ? "The file \"" + name + "\" cannot be read as audio."
                                     : "The file \"" + name + "\" was not read: " + why;

        return nullptr;
    };

    if (source == nullptr)
        return refuse ({});

    std::unique_ptr<FlacReader> reader (new FlacReader (source.release()));
    auto& r = *reader;
    r.decoder = std::make_unique<Decoder>();
    auto* const handle = r.decoder->handle;

    if (handle == nullptr ||
        FLAC__stream_decoder_init_stream (handle, Callbacks::read, nullptr, Callbacks::tell, nullptr, Callbacks::atEnd,
                                          Callbacks::write, Callbacks::metadata, Callbacks::error,
                                          &r) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return refuse ("the FLAC decoder could not be started.");

    // Bytes without a STREAMINFO before their frames are no FLAC file.
    FLAC__uint64 firstFrame = 0;

    if (! FLAC__stream_decoder_process_until_end_of_metadata (handle) || ! r.haveInfo ||
        ! FLAC__stream_decoder_get_decode_position (handle, &firstFrame))
        return refuse ({});

    // Nothing is sized from STREAMINFO before it is checked.
    r.bitsPerSample = (unsigned int)containerBits (r.streamBits);

    if (const auto checked = GuardedAudioReader::checkFormat ((int)r.numChannels, (int)r.bitsPerSample, r.sampleRate);
        checked.failed())
        return refuse (checked.getErrorMessage());

    r.frameEndByte = (juce::int64)firstFrame;
    r.points.push_back ({0, r.frameEndByte});

    if (r.declared >= 0)
    {
        r.lengthInSamples = r.declared;
        return reader;
    }

    // No count: as many samples as the first frame holds for each of its bytes in the stream.
    if (! r.moveTo (0))
        return reader;

    const auto frameBytes = (double)(r.frameEndByte - r.points.front().byte);
    const auto streamBytes = (double)(r.input->getTotalLength() - r.points.front().byte);
    const auto estimate = frameBytes > 0.0 ? (double)r.heldLength * streamBytes / frameBytes : 0.0;
    r.lengthInSamples = (juce::int64)juce::jlimit ((double)r.heldLength,
                                                   (double)(std::numeric_limits<juce::int64>::max() / 2), estimate);
    return reader;
}

bool FlacReader::decodeFrame()
{
    heldLength = 0;

    while (end < 0 || next < end)
    {
        const auto before = next;
        const auto decoded = FLAC__stream_decoder_process_single (decoder->handle);

        if (next > before)
        {
            FLAC__uint64 position = 0;
            FLAC__stream_decoder_get_decode_position (decoder->handle, &position);
            frameEndByte = (juce::int64)position;
            verified = juce::jmax (verified, next);

            if (next == verified && next - points.back().sample >= pointSpacing)
                points.push_back ({next, frameEndByte});

            if (declared >= 0 && next >= declared)
                end = declared;

            return true;
        }

        const auto state = FLAC__stream_decoder_get_state (decoder->handle);

        if (broken || ! decoded || state == FLAC__STREAM_DECODER_END_OF_STREAM)
        {
            // Bytes after the last whole frame are a frame cut off, or damage.
            const auto length = input->getTotalLength();
            end = next;
            brokeOff = broken || state != FLAC__STREAM_DECODER_END_OF_STREAM || (length >= 0 && frameEndByte < length);
            return false;
        }
    }

    return false;
}

bool FlacReader::restartAt (const Point& point)
{
    heldLength = 0;
    broken = false;

    // The decoder is told nothing of the jump: it looks for the next frame in the bytes it is
    // handed, which start at a frame decoded cleanly before.
    if (! FLAC__stream_decoder_flush (decoder->handle) || ! input->setPosition (point.byte))
    {
        next = -1;
        return false;
    }

    next = heldStart = point.sample;
    frameEndByte = point.byte;
    return true;
}

bool FlacReader::moveTo (juce::int64 position)
{
    if (position >= heldStart && position < heldStart + heldLength)
        return true;

    if (position < 0 || (end >= 0 && position >= end))
        return false;

    // Behind the decoder, or beyond a boundary it has not reached again: from the last boundary
    // at or before the position.
    const auto point = std::prev (std::upper_bound (points.begin(), points.end(), position,
                                                    [] (juce::int64 p, const Point& q) { return p < q.sample; }));

    if ((position < next || point->sample > next) && ! restartAt (*point))
        return false;

    while (position >= next)
        if (! decodeFrame())
            return false;

    return true;
}

bool FlacReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                              juce::int64 startSampleInFile, int numSamples)
{
    const auto channels = juce::jmin (numDestChannels, (int)numChannels);
    const auto firstOffset = startOffsetInDestBuffer;

    while (numSamples > 0)
    {
        if (! moveTo (startSampleInFile))
        {
            for (int ch = 0; ch < numDestChannels; ++ch)
                if (destChannels[ch] != nullptr)
                    juce::zeromem (destChannels[ch] + startOffsetInDestBuffer, sizeof (int) * (size_t)numSamples);

            // Past the end of the audio: silence. A read that gave audio before it succeeds, as
            // does one past a stream that ends where it should: JUCE hands a failed read of
            // integers on unconverted, so the caller would lose the audio or take the integers
            // for floats. Only a read that finds nothing but the stream broken before it fails.
            const bool pastEnd = end >= 0 && startSampleInFile >= end;
            return pastEnd && (! brokeOff || startOffsetInDestBuffer > firstOffset);
        }

        const auto from = (int)(startSampleInFile - heldStart);
        const auto count = juce::jmin (numSamples, heldLength - from);

        for (int ch = 0; ch < channels; ++ch)
            if (auto* to = destChannels[ch]; to != nullptr)
                std::copy_n (held.data() + (size_t)ch * (size_t)heldCapacity + from, count,
                             to + startOffsetInDestBuffer);

        startOffsetInDestBuffer += count;
        startSampleInFile += count;
        numSamples -= count;
    }

    return true;
}

GuardedAudioReader::Extent FlacReader::measure (juce::int64 upTo)
{
    GuardedAudioReader::Extent extent;
    upTo = juce::jmax ((juce::int64)0, upTo);

    // As far as a read from the start would decode to give upTo samples, and no further.
    if (upTo > verified)
        moveTo (upTo - 1);

    extent.declared = declared;

    if (end >= 0)
    {
        extent.total = end;
        extent.length = juce::jmin (upTo, end);
        extent.breaksOff = brokeOff && (declared < 0 || end < declared);
    }
    else
    {
        extent.total = declared;
        extent.length = upTo;
    }

    return extent;
}
