/*
 * Wraps a stream and, on each read, overwrites the four-byte chunk names at the given positions
 * with "JUNK" in the returned bytes; length and seeking pass straight to the source.
 */
#include "storage/HiddenChunkStream.h"

#include <algorithm>

HiddenChunkStream::HiddenChunkStream (std::unique_ptr<juce::InputStream> sourceToUse,
                                      std::vector<juce::int64> idPositions)
    : source (std::move (sourceToUse)), positions (std::move (idPositions))
{
    // Sorted so that read can find the first overlapping name with lower_bound.
    std::sort (positions.begin(), positions.end());
}

int HiddenChunkStream::read (void* destBuffer, int maxBytesToRead)
{
    static constexpr char junk[] = "JUNK";
    // The file offset of bytes[0]. E.g. start 100 with a name at 98: only "NK" lands, in bytes[0]
    // and bytes[1].
    const auto start = source->getPosition();
    const auto got = source->read (destBuffer, maxBytesToRead);
    auto* bytes = static_cast<char*> (destBuffer);

    // Only the names that overlap what was read: those starting up to three bytes before it.
    for (auto at = std::lower_bound (positions.begin(), positions.end(), start - 3);
         at != positions.end() && *at < start + got; ++at)
        for (int i = 0; i < 4; ++i)
            if (*at + i >= start && *at + i < start + got)
                bytes[*at + i - start] = junk[i];

    return got;
}
