/*
 * Measures how much of a FLAC file decodes cleanly by running libFLAC's stream decoder forwards
 * over a file stream. All of its callbacks share one Pass. readBytes and atEnd feed it bytes,
 * takeMetadata keeps STREAMINFO, and takeFrame counts each frame's samples. takeFrame marks a
 * break when a frame does not carry on the stream, and takeError marks every decoder error as a
 * break. measure checks the format, decodes frame by frame up to upTo and turns the counts into an
 * Extent.
 */
#include "storage/FlacMeasure.h"

#include <FLAC/stream_decoder.h>

#include <memory>

namespace
{
/** What the decoder has given so far, strictly forwards. */
struct Pass
{
    juce::InputStream& in;
    bool haveInfo = false;
    FLAC__StreamMetadata_StreamInfo info {};
    // Samples per channel counted so far; the next frame must be numbered with exactly this
    // sample.
    juce::int64 decoded = 0;
    // Set by any decoder error or out-of-line frame; it ends the loop in measure and makes
    // takeFrame abort.
    bool broken = false;
};

Pass& passOf (void* data)
{
    return *static_cast<Pass*> (data);
}

FLAC__StreamDecoderReadStatus readBytes (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* data)
{
    // At most 1 MiB is read at a time, so the count fits the int that InputStream::read takes. A
    // read giving 0 or less is the end of the stream to the decoder.
    const auto got = passOf (data).in.read (buffer, (int)juce::jmin (*bytes, (size_t)1 << 20));
    *bytes = (size_t)juce::jmax (0, got);
    return got > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
}

FLAC__bool atEnd (const FLAC__StreamDecoder*, void* data)
{
    return passOf (data).in.isExhausted();
}

FLAC__StreamDecoderWriteStatus takeFrame (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                          const FLAC__int32* const[], void* data)
{
    auto& pass = passOf (data);
    const auto& header = frame->header;

    // A frame that does not go on from the last one in the stream's own format is a break too:
    // the reader would give it as if it did.
    if (! pass.haveInfo || header.channels != pass.info.channels ||
        header.bits_per_sample != pass.info.bits_per_sample ||
        header.number_type != FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER ||
        header.number.sample_number != (FLAC__uint64)pass.decoded)
        pass.broken = true;

    // Once broken, every later frame is refused, so decoded never grows past a break.
    if (pass.broken)
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;

    // Frames of 4096 samples numbered 0 and 4096 take decoded to 8192. A next frame numbered 12288
    // would leave a gap and break the pass.
    pass.decoded += header.blocksize;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void takeMetadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* data)
{
    // Other metadata blocks are ignored.
    if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO)
        return;

    passOf (data).info = metadata->data.stream_info;
    passOf (data).haveInfo = true;
}

void takeError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data)
{
    passOf (data).broken = true;
}

using Decoder = std::unique_ptr<FLAC__StreamDecoder, void (*) (FLAC__StreamDecoder*)>;
} // namespace

juce::Result FlacMeasure::measure (const juce::File& file, juce::int64 upTo, GuardedAudioReader::Extent& extent)
{
    // extent is reset first, so every early failure leaves it empty.
    extent = {};
    const auto unreadable = juce::Result::fail ("The file \"" + file.getFileName() + "\" cannot be read as audio.");
    juce::FileInputStream in (file);
    Decoder decoder (FLAC__stream_decoder_new(), FLAC__stream_decoder_delete);

    if (in.failedToOpen() || decoder == nullptr)
        return unreadable;

    Pass pass {in};

    // No seek, tell or length callbacks are given, so the decoder can only go forwards.
    if (FLAC__stream_decoder_init_stream (decoder.get(), readBytes, nullptr, nullptr, nullptr, atEnd, takeFrame,
                                          takeMetadata, takeError, &pass) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return unreadable;

    if (! FLAC__stream_decoder_process_until_end_of_metadata (decoder.get()) || ! pass.haveInfo)
        return unreadable;

    if (const auto checked = GuardedAudioReader::checkFormat ((int)pass.info.channels, (int)pass.info.bits_per_sample,
                                                              (double)pass.info.sample_rate);
        checked.failed())
        return juce::Result::fail ("The file \"" + file.getFileName() + "\" was not read: " + checked.getErrorMessage());

    bool ended = false;

    while (pass.decoded < upTo && ! pass.broken)
    {
        // decoded may pass upTo by part of a frame, since only whole frames are counted.
        const bool decodedFrame = FLAC__stream_decoder_process_single (decoder.get());

        // The end of the stream is checked before the result, so a stream that simply ends is not
        // a break.
        if (FLAC__stream_decoder_get_state (decoder.get()) == FLAC__STREAM_DECODER_END_OF_STREAM)
        {
            ended = true;
            break;
        }

        if (! decodedFrame)
            pass.broken = true;
    }

    // The reader gives nothing past the count STREAMINFO gives; 0 means it gives none.
    const auto declared = pass.info.total_samples > 0 ? (juce::int64)pass.info.total_samples : (juce::int64)-1;
    const auto clean = declared >= 0 ? juce::jmin (pass.decoded, declared) : pass.decoded;
    const bool stoppedAtUpTo = ! ended && ! pass.broken;

    extent.declared = declared;
    // Stopping at upTo leaves the rest unchecked, so total is STREAMINFO's count, or -1 when it
    // gives none.
    extent.total = stoppedAtUpTo ? declared : clean;
    // Example: declared 100000, upTo 50000, frames of 4096. The loop stops unbroken at 53248, so
    // total is 100000 and length 50000. A break at 20480 instead makes total and length 20480, and
    // breaksOff is set.
    extent.length = juce::jmin (juce::jmax ((juce::int64)0, upTo), clean);
    // A break at or past the declared count is no breaking off, because the reader gives nothing
    // past that count anyway.
    extent.breaksOff = pass.broken && (declared < 0 || clean < declared);
    return juce::Result::ok();
}
