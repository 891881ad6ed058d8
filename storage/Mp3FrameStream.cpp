#include "storage/Mp3FrameStream.h"

#include <algorithm>

namespace
{
/** Bytes of the file read at a time: the frames are found and read from the same buffer. */
constexpr int sourceBuffer = 65536;
} // namespace

Mp3FrameStream::Mp3FrameStream (std::unique_ptr<juce::InputStream> source)
    : in (source.release(), sourceBuffer, true), layout (Mp3Layout::read (in))
{
    next = layout.firstFrame;
    ended = ! layout.found;
}

juce::int64 Mp3FrameStream::getTotalLength()
{
    return layout.found ? layout.framesEnd - layout.firstFrame : 0;
}

bool Mp3FrameStream::isExhausted()
{
    return position >= found && ! findNextFrame();
}

bool Mp3FrameStream::setPosition (juce::int64 newPosition)
{
    position = juce::jmax ((juce::int64)0, newPosition);
    return true;
}

bool Mp3FrameStream::findNextFrame()
{
    if (ended)
        return false;

    const auto end = layout.framesEnd;
    auto at = next;
    Mp3Layout::Header header;
    const auto framed = [&]
    { return at + 4 <= end && Mp3Layout::headerAt (in, at, header) && header.sameStreamAs (layout.first); };

    if (! framed())
    {
        // Bytes that are no frame of the stream: the next chain of its frames, if any.
        at = Mp3Layout::findChain (in, next + 1, end, end, &layout.first);
        damaged = at - next > decoderReach;

        if (at < 0 || damaged || ! framed())
        {
            ended = true;
            return false;
        }
    }

    // A frame cut off by the file's end, or by the tags after the audio, is handed on as far as
    // it goes; libmpg123 gives nothing for it, so the audio ends with the frame before.
    const auto bytes = juce::jmin ((juce::int64)header.bytes, end - at);

    if (! runs.empty() && runs.back().start + runs.back().bytes == at)
        runs.back().bytes += bytes;
    else
        runs.push_back ({at, bytes, found});

    found += bytes;
    next = at + header.bytes;
    ++frames;
    return true;
}

int Mp3FrameStream::read (void* destBuffer, int maxBytesToRead)
{
    auto* dest = static_cast<char*> (destBuffer);
    int done = 0;

    while (done < maxBytesToRead)
    {
        while (position >= found)
            if (! findNextFrame())
                return done;

        // The run that holds the position: mostly the one read last.
        if (run >= runs.size() || position < runs[run].offset || position >= runs[run].offset + runs[run].bytes)
            run = (size_t)(std::upper_bound (runs.begin(), runs.end(), position,
                                             [] (juce::int64 p, const Run& r) { return p < r.offset; }) -
                           runs.begin() - 1);

        const auto& r = runs[run];
        const auto count = (int)juce::jmin ((juce::int64) (maxBytesToRead - done), r.offset + r.bytes - position);

        if (! in.setPosition (r.start + position - r.offset))
            break;

        const auto got = in.read (dest + done, count);

        if (got <= 0)
            break;

        done += got;
        position += got;

        if (got < count)
            break;
    }

    return done;
}
