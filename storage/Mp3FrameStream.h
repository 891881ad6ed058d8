#pragma once

#include "storage/Mp3Layout.h"

#include <memory>
#include <vector>

/** The frames of an MP3 file, back to back, as the decoder is to be handed them: from the first
    frame Mp3Layout found to the last one before the tags at the end, with whatever lies between
    frames (stray bytes, another tag) left out. The frames are found as the decoder reads, header
    by header, so what is counted is exactly what is decoded, and a file is read no further than
    its audio is wanted. After bytes that are no frame, the next frames are a chain of the
    stream's own (Mp3Layout::findChain). More than decoderReach bytes without a frame before more
    frames is a stretch lost from the file: the frames end there and the stream says it is
    damaged. */
class Mp3FrameStream : public juce::InputStream
{
public:
    /** The most bytes between frames that are taken for a tag between joined files: a longer
        stretch without frames is damage (a lost block of a disk or a download). */
    static constexpr int decoderReach = 32768;

    explicit Mp3FrameStream (std::unique_ptr<juce::InputStream> source);

    const Mp3Layout& getLayout() const noexcept { return layout; }

    /** Frames found so far, a Xing/Info frame among them. */
    juce::int64 getFramesFound() const noexcept { return frames; }

    /** No frame follows those found: the file's frames ended (or broke off, see isDamaged). */
    bool hasEnded() const noexcept { return ended; }

    /** The frames broke off at a stretch of the file without frames that more frames follow. */
    bool isDamaged() const noexcept { return damaged; }

    /** At most this many bytes: the frames' own are known only once they are found. */
    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;

private:
    /** Frames one after the other in the file, and where they start among the frames handed on. */
    struct Run
    {
        juce::int64 start = 0;
        juce::int64 bytes = 0;
        juce::int64 offset = 0;
    };

    juce::BufferedInputStream in;
    Mp3Layout layout;
    std::vector<Run> runs;
    /** Where the next frame is due in the file, and the bytes of the frames found so far. */
    juce::int64 next = 0, found = 0;
    juce::int64 position = 0, frames = 0;
    size_t run = 0;
    bool ended = false, damaged = false;

    /** Finds the frame after those found; false when there is none. */
    bool findNextFrame();

    JUCE_DECLARE_NON_COPYABLE (Mp3FrameStream)
};
