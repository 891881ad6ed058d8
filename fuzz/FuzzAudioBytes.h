#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** What the bytes of an audio file can hold, worked out by the fuzz targets from the bytes
    themselves and never from what a reader or the import measured: the bounds a reader's length
    and a print are checked against. */
struct FuzzAudioBytes
{
    /** The kinds of file the targets write, in the order an input's first byte chooses them. */
    enum Kind
    {
        wav,
        aiff,
        flac,
        mp3
    };

    static const char* extension (Kind kind);

    /** The name of the format a reader of the kind gives (getFormatName). */
    static juce::String formatName (Kind kind);

    /** Where the first sample frame of a RIFF or RF64 WAV, or an AIFF or AIFC file, can start by
        its chunks' own sizes: the earliest start any "data" or "SSND" chunk gives (an SSND chunk's
        own offset counted), 0 when that offset points before the file; -1 without such a
        chunk. */
    static juce::int64 sampleDataStart (const uint8_t* bytes, juce::int64 size, bool isAiff);

    /** The most frames of frameBytes a WAV or AIFF file's bytes can hold: from the first sample
        data to the file's end, a last frame cut short counted (a reader fills it with silence);
        0 when there is no sample data. */
    static double framesHeld (const uint8_t* bytes, juce::int64 size, bool isAiff, juce::int64 frameBytes);

    /** The first frames of an MPEG audio stream: of the first four frames in the file (an ID3v2
        tag passed over) whose headers each stand where the one before ends, as a decoder that
        checks what it locks on to finds them. A header-like pair of bytes on its own (a stray one
        before the stream, or in a tag) makes no stream, and nor do three in a row: a file that
        holds frames of several streams (rates, layers, channels) may have a short false chain
        before its stream. */
    struct MpegStream
    {
        /** 0 when there are no such frames. */
        int sampleRate = 0;
        juce::int64 start = -1;
        /** The bytes of the first frame. */
        juce::int64 firstFrameBytes = 0;
        /** The first frame is a layer III Xing/Info frame: "Xing" or "Info" right after its side
            information. A decoder passes over it. */
        bool infoFrame = false;
    };

    static MpegStream mpegStream (const uint8_t* bytes, juce::int64 size);

    /** Where an MP3's audio ends at the latest: where the tags the file ends with start (an ID3v1
        tag last, an extended one before it, and before those, in any order, APE, Lyrics3 and ID3v2
        tags with a footer), each taken off the end by the size it states. A frame that runs into
        them is cut there: their bytes are no audio. */
    static juce::int64 mpegAudioEnd (const uint8_t* bytes, juce::int64 size);

    /** Samples per channel libFLAC decodes from the bytes, reading them strictly forwards and
        passing over damaged frames as it does: the most any reader built on it can give. */
    static juce::int64 countFlacSamples (const uint8_t* bytes, size_t size);

    /** Bytes handed on from memory, strictly forwards, as a decoder's read callback asks. */
    struct Cursor
    {
        const uint8_t* bytes;
        size_t size, at = 0;

        /** Copies up to wanted bytes on from where the last copy ended; the count copied. */
        size_t take (void* dest, size_t wanted);
    };

    static juce::int64 readLittle (const uint8_t* p, int bytes);
    static juce::int64 readBig (const uint8_t* p, int bytes);
};
