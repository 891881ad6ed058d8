#pragma once

#include "storage/GuardedAudioReader.h"

#include <memory>
#include <vector>

/** A FLAC stream decoded by libFLAC, frame by frame, and checked as it goes: a frame that
    breaks (lost sync, a damaged header, a checksum that does not match, bytes that end inside
    it), or that does not go on from the last one in the stream's own format (channels, bits,
    rate, the number of its first sample), ends the audio there; so does STREAMINFO's count.
    What it gives is only what it decoded: past the end of the audio a read gives silence. It
    fails only where it gives none of the audio because the stream broke off before it; a read
    that gives audio, or that runs past a stream that ends where it should, succeeds (JUCE leaves
    a failed read of integers unconverted). Its length and its samples come from the same
    decoding, so what measure counts is what reads give.

    The samples are 32-bit integers, left-justified as JUCE's integer readers give them: every
    width FLAC holds (4 to 32 bits) is exact there, where floats would round 32-bit samples.
    bitsPerSample is the whole bytes the stream's samples fill (8, 16, 24 or 32).

    Sequential reads go on decoding; a read elsewhere decodes again from the last frame it has
    already decoded cleanly at or before it, so it gives exactly the samples a read from the
    start would, never audio beyond a break. */
class FlacReader : public juce::AudioFormatReader
{
public:
    /** The stream's reader, or nullptr and, when problem is given, why not (naming the file as
        name): no FLAC stream, or a STREAMINFO whose rate, channels or bits the program does not
        read. lengthInSamples is STREAMINFO's count, or, where it gives none, an estimate from
        the first frame's size: the audio may end before or after it. */
    static std::unique_ptr<FlacReader> open (std::unique_ptr<juce::InputStream> source, const juce::String& name,
                                             juce::String* problem = nullptr);

    ~FlacReader() override;

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    /** Decodes strictly forwards until upTo samples are past or the audio ends: declared is
        STREAMINFO's count (-1 when it gives none); where the stream breaks (or bytes follow its
        last whole frame) before that count, the audio ends there, told as breaksOff. */
    GuardedAudioReader::Extent measure (juce::int64 upTo);

private:
    explicit FlacReader (juce::InputStream* source);

    struct Callbacks;
    /** libFLAC's decoder (its type is kept out of this header). */
    struct Decoder;

    /** A frame boundary reached by clean decoding: the sample it starts and its byte. */
    struct Point
    {
        juce::int64 sample = 0;
        juce::int64 byte = 0;
    };

    std::unique_ptr<Decoder> decoder;
    int streamBits = 0;
    /** STREAMINFO's count; -1 when it gives none. */
    juce::int64 declared = -1;
    bool haveInfo = false;

    /** The frame decoded last, channel after channel, and the file's sample it starts at. */
    std::vector<int> held;
    int heldCapacity = 0, heldLength = 0;
    juce::int64 heldStart = 0;

    /** The first sample of the frame the decoder gives next; every sample before verified has
        been decoded cleanly. */
    juce::int64 next = 0, verified = 0;
    /** Where the audio ends, once known (-1 before), and whether it broke off there. */
    juce::int64 end = -1;
    bool brokeOff = false;
    /** The decoding since the last restart met a break. */
    bool broken = false;
    /** The byte after the last frame taken. */
    juce::int64 frameEndByte = 0;
    std::vector<Point> points;

    /** Decodes the next frame into held; false where the audio ends. */
    bool decodeFrame();
    /** Restarts decoding at a point of a clean frame boundary. */
    bool restartAt (const Point& point);
    /** Makes held hold position; false when the audio ends before it. */
    bool moveTo (juce::int64 position);

    JUCE_DECLARE_NON_COPYABLE (FlacReader)
};
