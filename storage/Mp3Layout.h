#pragma once

#include <juce_core/juce_core.h>

/** What an MP3 file says of its own length and delays, and where its frames lie, read from its
    bytes rather than taken from a decoder: a decoder handed the whole file takes its rate from the
    first header-like bytes it meets (stray ones before the stream too), may miss an Info frame
    that does not follow the ID3v2 tag's stated size at once, estimates the length from the first
    frame when there is no Info frame, and need not honour the encoder's delay and padding that the
    LAME tag records. Every field is read with its bounds checked: the file is untrusted. Reached only through
    Mp3FrameStream, which hands the decoder exactly the frames found here. */
struct Mp3Layout
{
    /** The decoder's own delay in samples (layer III's filter banks), before any audio. */
    static constexpr int decoderDelay = 529;

    /** Headers of one stream one after the other that make a frame found among other bytes no
        accident (a false header followed by a second one happens inside audio data). */
    static constexpr int chainFrames = 4;

    /** An MPEG audio frame header. Free-format frames (no bit rate given) are none: their size
        cannot be known from the header, and the decoder cannot read them either. */
    struct Header
    {
        int version = 0; // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
        int layer = 0;
        int sampleRate = 0;
        int samplesPerFrame = 0;
        int channels = 0;
        int bytes = 0;

        /** Reads the four bytes; false when they are no usable frame header. */
        bool parse (const juce::uint8* header) noexcept;

        /** Whether a frame with this header can belong to the stream of the other: the same
            version, layer, rate and number of channels. An encoder may switch between stereo
            and joint stereo from one frame to the next; the number of channels never changes. */
        bool sameStreamAs (const Header& other) const noexcept;
    };

    /** A chain of frames was found where the audio starts. */
    bool found = false;
    /** The first frame's header: the stream every later frame must belong to. */
    Header first;
    /** The first frame is a Xing/Info frame: the decoder passes over it, so it is no audio. */
    bool infoFrame = false;
    /** Audio frames the Xing/Info frame counts (itself left out); -1 when it gives none. */
    juce::int64 infoFrames = -1;
    /** The encoder's delay and the padding after its last sample, from the LAME tag; -1 when the
        file has no such tag. */
    int encoderDelay = -1;
    int padding = -1;
    /** Where the first frame starts in the file. */
    juce::int64 firstFrame = 0;
    /** Where the frames end at the latest: the file's end, or where the tags after the audio
        (ID3v1, APE, Lyrics3, an ID3v2 tag with a footer) start. */
    juce::int64 framesEnd = 0;

    /** Samples the decoder gives before the file's first sample of audio. */
    juce::int64 lead() const noexcept;

    /** The layout of the file from its start and its end; found stays false when no chain of
        frames starts near its start. The stream is left anywhere. */
    static Mp3Layout read (juce::InputStream& in);

    /** Where the first chain of frames starts in [from, to), each frame of the stream when one
        is given: chainFrames frames one after the other; only where there is none, at least two
        that reach end (a short file, or its last frame cut off), those that end exactly at end
        before those it cuts off. -1 when there is none. */
    static juce::int64 findChain (juce::InputStream& in, juce::int64 from, juce::int64 to, juce::int64 end,
                                  const Header* stream);

    /** The header at the position; false past the end or on no header. */
    static bool headerAt (juce::InputStream& in, juce::int64 position, Header& header);
};
