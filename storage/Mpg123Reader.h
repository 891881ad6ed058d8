#pragma once

#include "storage/Mp3FrameStream.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

struct mpg123_handle_struct;

/** An MP3's frames decoded by libmpg123, whose layer III decoder bounds every band and line it
    works on (the decoder JUCE ships writes past its arrays on a damaged intensity-stereo frame).
    The decoder is handed only the frames of the stream (Mp3FrameStream), and gives 32-bit float
    samples at the stream's own rate and channels. It is not handed the Xing/Info frame, and trims
    nothing: the samples start with its own delay and the encoder's, as Mp3Layout::lead counts
    them, and every frame gives its whole length (no gapless cutting of the padding). A frame
    libmpg123 cannot read ends the audio there; one whose data it cannot decode gives silence. It
    never prints. Sequential reads go on decoding; a read elsewhere gives exactly the samples a
    read from the start would. */
class Mpg123Reader : public juce::AudioFormatReader
{
public:
    /** The stream's reader (it owns the frames), or nullptr and, when problem is given, why not:
        libmpg123 refused it, or its first frame decodes at another rate or with other channels
        than the stream's. lengthInSamples is the frames the Xing/Info frame counts, else an
        estimate from the first frame's size: the audio may end before or after it. */
    static std::unique_ptr<Mpg123Reader> open (std::unique_ptr<Mp3FrameStream> frames, juce::String* problem = nullptr);

    ~Mpg123Reader() override;

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    const Mp3FrameStream& getFrames() const noexcept { return frames; }

private:
    explicit Mpg123Reader (std::unique_ptr<Mp3FrameStream> frames);

    Mp3FrameStream& frames;
    /** The frames libmpg123 is handed: those after the Xing/Info frame, if any. */
    juce::SubregionStream audioFrames;
    mpg123_handle_struct* handle = nullptr;
    /** The frame decoded last (libmpg123's buffer, interleaved) and the file's sample it starts
        at; used of it, those before next. */
    const float* decoded = nullptr;
    int decodedSamples = 0, used = 0;
    juce::int64 next = 0;
    bool ended = false;

    /** Opens the frames from their start; false when libmpg123 refuses them. */
    bool start (juce::String& why);
    /** Decodes the next frame; false at the end of the frames or where they break. */
    bool decodeFrame();
    /** Makes position the next sample given; false when the audio ends before it. */
    bool moveTo (juce::int64 position);

    JUCE_DECLARE_NON_COPYABLE (Mpg123Reader)
};
