#pragma once

#include "fuzz/FuzzAudioBytes.h"

#include <cstdint>
#include <memory>
#include <vector>

/** The audio of a file as the fuzz targets work it out without the program's readers: the PCM
    of a plain WAV or AIFF file decoded here, a FLAC stream by libFLAC, an MP3 by a libmpg123
    decoder of its own handed the file up to its tags at the end. What the program reads from
    the same bytes is compared with it.

    It decodes only what it can vouch for, and says where that ends:
    - a WAV or AIFF file is decoded only when it is plain: one format chunk before one sample-data
      chunk, every other chunk within the file, a sample format the header states without
      contradiction (block align and frame size agree; integers of 8 to 32 bits, 32-bit floats);
      its audio is the whole frames the sample data holds (for an AIFF, no more than COMM counts);
    - a FLAC stream is decoded up to its first damage (lost sync, a bad header or checksum, a
      sample wider than its bits) or a frame that does not go on from the one before in the
      stream's own format; its format and its count are its first STREAMINFO's, and its audio
      ends at that count, when it gives one;
    - an MP3 is decoded while its frames follow one another without a byte between them, from
      where the decoder starts, up to the tags the file ends with (a frame that runs into them
      is cut off, and libmpg123 decodes none cut short); only when that is where the audio of
      the file's first four chained frames starts (past the first of them when it is an Info
      frame), so that it and the program start from the same frame. Its samples start with the
      decoder's delay and the encoder's (lead).
    Non-finite samples are given as 0, as the program prints them. */
class FuzzReferenceDecoder
{
public:
    FuzzReferenceDecoder (FuzzAudioBytes::Kind kind, const uint8_t* bytes, size_t size);
    ~FuzzReferenceDecoder();

    /** The bytes are audio the decoder vouches for (see above); false says why in getNote. */
    bool isKnown() const noexcept { return known; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getNumChannels() const noexcept { return channels; }
    /** Samples given before the file's first sample of audio: an MP3 decoder's own delay and the
        encoder's as the LAME tag records it. */
    juce::int64 getLead() const noexcept { return lead; }
    /** Whether samples are integers of the given bits (the readers give these within -1..1). */
    bool isInteger() const noexcept { return integer; }

    /** Gives the next frames into one array a channel, up to numFrames; fewer only at the end. */
    int read (float* const* channelData, int numFrames);

    /** After read gave fewer than asked: whether the file's audio ended there (nothing may be
        read past it), or only the part the decoder vouches for (damage, or frames it cannot
        tell apart from junk): nothing is known past it. */
    bool endedCleanly() const noexcept { return ended && clean; }

    /** Why the bytes are not known, or where what is known stopped. */
    const juce::String& getNote() const noexcept { return note; }

private:
    class Source;
    class PcmSource;
    class FlacSource;
    class Mp3Source;

    std::unique_ptr<Source> source;
    bool known = false, integer = true, ended = false, clean = false;
    double sampleRate = 0.0;
    int channels = 0;
    juce::int64 lead = 0;
    juce::String note;
    /** Interleaved frames decoded and not given yet, from pendingAt. */
    std::vector<float> pending;
    size_t pendingAt = 0;

    void open (FuzzAudioBytes::Kind kind, const uint8_t* bytes, size_t size);

    /** Decodes more into pending; false at the end, with clean and note set. */
    bool refill();

};
