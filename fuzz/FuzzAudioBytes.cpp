/*
 * Works out from a file's raw bytes how much audio it can hold, without asking any reader. For WAV
 * and AIFF, sampleDataStart walks the chunk list to find where sample data begins, and framesHeld
 * divides the rest of the file by the frame size. For MP3, mpegStream scans for four chained frame
 * headers of one stream, and mpegAudioEnd takes trailing tags off the end. countFlacSamples runs
 * libFLAC over a Cursor reading from memory. The functions share no state; readLittle and readBig
 * serve the chunk and tag parsers.
 */
#include "fuzz/FuzzAudioBytes.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <FLAC/stream_decoder.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

const char* FuzzAudioBytes::extension (Kind kind)
{
    const char* const extensions[] = { ".wav", ".aiff", ".flac", ".mp3" };
    // kind indexes the array directly, so the array's order must stay that of the enum.
    return extensions[kind];
}

juce::String FuzzAudioBytes::formatName (Kind kind)
{
    switch (kind)
    {
        // A format object is built only to ask its name, so the name is the one a reader of that
        // format reports.
        case wav: return juce::WavAudioFormat().getFormatName();
        case aiff: return juce::AiffAudioFormat().getFormatName();
        case flac: return juce::FlacAudioFormat().getFormatName();
        case mp3: return juce::MP3AudioFormat().getFormatName();
    }

    return {};
}

size_t FuzzAudioBytes::Cursor::take (void* dest, size_t wanted)
{
    // Clamps to the bytes left, so a read at the end copies nothing: size 10, at 8, wanted 5
    // copies 2.
    const auto n = juce::jmin (wanted, size - at);
    std::memcpy (dest, bytes + at, n);
    at += n;
    return n;
}

juce::int64 FuzzAudioBytes::readLittle (const uint8_t* p, int bytes)
{
    juce::int64 v = 0;

    // Starts at the last byte and shifts left, so p[0] ends lowest: bytes 01 02 give 0x0201.
    for (int i = bytes; --i >= 0;)
        v = (v << 8) | p[i];

    return v;
}

juce::int64 FuzzAudioBytes::readBig (const uint8_t* p, int bytes)
{
    juce::int64 v = 0;

    // Starts at the first byte, so p[0] ends highest: bytes 01 02 give 0x0102.
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];

    return v;
}

juce::int64 FuzzAudioBytes::sampleDataStart (const uint8_t* bytes, juce::int64 size, bool isAiff)
{
    // Checks that all four bytes lie inside the file before comparing them.
    const auto is = [&] (juce::int64 at, const char* id) { return at + 4 <= size && std::memcmp (bytes + at, id, 4) == 0; };

    if (isAiff ? ! is (0, "FORM") : ! (is (0, "RIFF") || is (0, "RF64")))
        return -1;

    juce::int64 start = -1;

    // Chunks follow the 12-byte file header; each needs 8 bytes for its id and length.
    for (juce::int64 at = 12; at + 8 <= size;)
    {
        // The length is read as an unsigned 32-bit value, so it is never negative; a huge one
        // jumps past the end and ends the loop.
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

        // Chunk bodies are padded to an even length: a 5-byte chunk at 12 puts the next at 12 + 8
        // + 5 + 1 = 26.
        at = body + length + (length & 1);
    }

    return start;
}

double FuzzAudioBytes::framesHeld (const uint8_t* bytes, juce::int64 size, bool isAiff, juce::int64 frameBytes)
{
    const auto start = sampleDataStart (bytes, size, isAiff);

    // A non-positive frame size would divide by zero.
    if (frameBytes <= 0 || start < 0)
        return 0.0;

    // A trailing part frame counts as a whole one: 10 bytes with 4-byte frames give 3.
    return std::ceil ((double) (size - juce::jmin (size, start)) / (double)frameBytes);
}

FuzzAudioBytes::MpegStream FuzzAudioBytes::mpegStream (const uint8_t* bytes, juce::int64 size)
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
        // The sync word is 0xff followed by three set bits.
        if (at < 0 || at + 4 > size || bytes[at] != 0xff || (bytes[at + 1] & 0xe0) != 0xe0)
            return 0;

        // A version of 1 and a layer of 4 come from the reserved field values and are refused
        // below.
        const int version = (bytes[at + 1] >> 3) & 3, layer = 4 - ((bytes[at + 1] >> 1) & 3);
        const int index = bytes[at + 2] >> 4, rateIndex = (bytes[at + 2] >> 2) & 3, pad = (bytes[at + 2] >> 1) & 1;

        // A reserved emphasis still makes a header: libmpg123 decodes its frame.
        if (version == 1 || layer == 4 || index == 0 || index == 15 || rateIndex == 3)
            return 0;

        // The MPEG-1 rate is halved for version 2 and quartered for version 0: rateIndex 1 under
        // version 2 gives 24000.
        rate = (rateIndex == 0 ? 44100 : rateIndex == 1 ? 48000 : 32000) >> (version == 3 ? 0 : version == 2 ? 1 : 2);
        // Packs version, layer and the mono flag, so frames of different streams compare unequal.
        kind = version * 16 + layer * 2 + ((bytes[at + 3] >> 6) == 3 ? 1 : 0);
        const auto bitRate = 1000 * (version == 3 ? mpeg1[layer - 1][index] : mpeg2[layer == 1 ? 0 : 1][index]);

        if (layer == 1)
            return (12 * bitRate / rate + pad) * 4;

        // For example, an MPEG-1 layer III frame at 128 kbit/s and 44100 Hz without padding is 144
        // * 128000 / 44100 = 417 bytes after integer division.
        return (layer == 3 && version != 3 ? 72 : 144) * bitRate / rate + pad;
    };

    juce::int64 start = 0;

    // The ID3v2 size is four 7-bit bytes and leaves out the 10-byte header, so the scan starts
    // after the tag.
    if (size >= 10 && std::memcmp (bytes, "ID3", 3) == 0)
        start = 10 + (((juce::int64) (bytes[6] & 0x7f) << 21) | ((bytes[7] & 0x7f) << 14) | ((bytes[8] & 0x7f) << 7)
                      | (bytes[9] & 0x7f));

    // Every byte offset is tried as a first frame.
    for (auto at = start; at + 4 <= size; ++at)
    {
        int rate = 0, kind = 0, chained = 0;
        juce::int64 firstBytes = 0;

        // Up to four frames are followed, each where the one before ends and each of the same rate
        // and kind. A break leaves chained below 4, and the scan moves on one byte.
        for (auto frame = at; chained < 4; ++chained)
        {
            int frameRate = 0, frameKind = 0;
            const auto length = frameAt (frame, frameRate, frameKind);

            if (length <= 0 || (chained > 0 && (frameRate != rate || frameKind != kind)))
                break;

            if (chained == 0)
                firstBytes = length;

            rate = frameRate;
            kind = frameKind;
            frame += length;
        }

        if (chained == 4)
        {
            // frameAt returns only the rate and kind, so the fields are read again from the first
            // header.
            const int version = (bytes[at + 1] >> 3) & 3, layer = 4 - ((bytes[at + 1] >> 1) & 3);
            const bool mono = (bytes[at + 3] >> 6) == 3;
            // Passes the 4-byte header and the side information, whose size depends on version and
            // mono. The tag must lie inside the first frame.
            const auto tag = at + 4 + (version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17));
            const bool info = layer == 3 && tag + 4 <= at + firstBytes && tag + 4 <= size &&
                              (std::memcmp (bytes + tag, "Xing", 4) == 0 || std::memcmp (bytes + tag, "Info", 4) == 0);
            return { rate, at, firstBytes, info };
        }
    }

    // With no chain found, sampleRate is 0 and start is -1.
    return {};
}

juce::int64 FuzzAudioBytes::mpegAudioEnd (const uint8_t* bytes, juce::int64 size)
{
    // holds() matches only below the current end, so each tag is searched for before the ones
    // already taken off.
    auto end = size;
    const auto holds = [&] (juce::int64 at, const char* id)
    {
        const auto length = (juce::int64)std::strlen (id);
        return at >= 0 && at + length <= end && std::memcmp (bytes + at, id, (size_t)length) == 0;
    };

    for (;;)
    {
        juce::int64 tag = -1;

        if (holds (end - 128, "TAG"))
        {
            // An extended TAG+ block of 227 bytes may stand right before the 128-byte ID3v1 tag.
            tag = holds (end - 128 - 227, "TAG+") ? end - 128 - 227 : end - 128;
        }
        else if (holds (end - 32, "APETAGEX"))
        {
            // The footer's size counts the items and itself; a header of 32 bytes may stand before.
            const bool header = (readLittle (bytes + end - 12, 4) & 0x80000000) != 0;
            // Bit 31 of the flags word marks a header; the size is read 20 bytes from the end.
            tag = end - readLittle (bytes + end - 20, 4) - (header ? 32 : 0);
        }
        else if (holds (end - 9, "LYRICS200"))
        {
            // Six digits before it give the size from LYRICSBEGIN on.
            juce::int64 length = 0;

            // Any byte that is not a digit sets length to -1 and stops the loop: "000100" gives
            // 100.
            for (auto at = end - 15; at < end - 9 && length >= 0; ++at)
                length = bytes[at] >= '0' && bytes[at] <= '9' ? length * 10 + (bytes[at] - '0') : -1;

            if (length >= 0 && holds (end - 15 - length, "LYRICSBEGIN"))
                tag = end - 15 - length;
        }
        else if (holds (end - 9, "LYRICSEND"))
        {
            // The first version states no size: LYRICSBEGIN stands at most 5100 bytes of lyrics before.
            for (auto at = end - 9 - 11; at >= juce::jmax ((juce::int64)0, end - 9 - 5100 - 11) && tag < 0; --at)
                if (holds (at, "LYRICSBEGIN"))
                    tag = at;
        }
        else if (holds (end - 10, "3DI") && ((bytes[end - 4] | bytes[end - 3] | bytes[end - 2] | bytes[end - 1]) & 0x80) == 0)
        {
            // An ID3v2 footer: the size, seven bits a byte, leaves out its header and itself.
            tag = end - 20 - ((bytes[end - 4] << 21) | (bytes[end - 3] << 14) | (bytes[end - 2] << 7) | bytes[end - 1]);
        }

        // end falls with every tag, so the loop ends. A stated size that reaches past the file's
        // start, or that shrinks nothing, stops it.
        if (tag < 0 || tag >= end)
            return end;

        end = tag;
    }
}

juce::int64 FuzzAudioBytes::countFlacSamples (const uint8_t* bytes, size_t size)
{
    // Source is the client data for the callbacks: the cursor feeds bytes and samples adds them
    // up.
    struct Source
    {
        Cursor cursor;
        juce::int64 samples = 0;
    } source { { bytes, size } };

    const auto read = [] (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* wanted, void* data)
    {
        *wanted = static_cast<Source*> (data)->cursor.take (buffer, *wanted);
        // End of stream when the cursor has nothing left to give.
        return *wanted > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    };

    const auto write = [] (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const[], void* data)
    {
        // blocksize counts samples per channel, so the sum is per channel.
        static_cast<Source*> (data)->samples += frame->header.blocksize;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    };

    // The error callback does nothing, so decoding goes on past damaged frames.
    const auto error = [] (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {};

    auto* decoder = FLAC__stream_decoder_new();

    if (decoder == nullptr)
    {
        std::fprintf (stderr, "libFLAC made no decoder\n");
        std::abort();
    }

    // No seek, tell, length or eof callbacks are given, so decoding is forwards only. An init
    // failure returns 0 samples.
    if (FLAC__stream_decoder_init_stream (decoder, read, nullptr, nullptr, nullptr, nullptr, write, nullptr, error,
                                          &source) == FLAC__STREAM_DECODER_INIT_STATUS_OK)
        FLAC__stream_decoder_process_until_end_of_stream (decoder);

    FLAC__stream_decoder_delete (decoder);
    return source.samples;
}
