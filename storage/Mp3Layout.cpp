#include "storage/Mp3Layout.h"

#include <cstring>

namespace
{
/** How far past the ID3 tag the first frame is looked for. */
constexpr int searchWindow = 65536;

/** Bytes looked at per step while a chain is searched for. */
constexpr int scanBlock = 4096;

juce::uint32 bigEndian32 (const juce::uint8* bytes) noexcept
{
    return ((juce::uint32)bytes[0] << 24) | ((juce::uint32)bytes[1] << 16) | ((juce::uint32)bytes[2] << 8) |
           (juce::uint32)bytes[3];
}

juce::uint32 littleEndian32 (const juce::uint8* bytes) noexcept
{
    return ((juce::uint32)bytes[3] << 24) | ((juce::uint32)bytes[2] << 16) | ((juce::uint32)bytes[1] << 8) |
           (juce::uint32)bytes[0];
}

/** A size in ID3v2's seven bits a byte; -1 when a byte has its top bit set. */
juce::int64 syncSafe (const juce::uint8* bytes) noexcept
{
    if (((bytes[0] | bytes[1] | bytes[2] | bytes[3]) & 0x80) != 0)
        return -1;

    return ((juce::int64)bytes[0] << 21) | ((juce::int64)bytes[1] << 14) | ((juce::int64)bytes[2] << 7) | bytes[3];
}

bool bytesAt (juce::InputStream& in, juce::int64 position, void* dest, int count)
{
    return position >= 0 && in.setPosition (position) && in.read (dest, count) == count;
}

/** Where the frames start: past an ID3v2 tag (and its footer), as the decoder skips it. */
juce::int64 audioStart (juce::InputStream& in)
{
    juce::uint8 tag[10] = {};

    if (! bytesAt (in, 0, tag, 10) || std::memcmp (tag, "ID3", 3) != 0 || tag[3] == 0xff || tag[4] == 0xff)
        return 0;

    const auto size = syncSafe (tag + 6);
    const bool footer = tag[3] >= 4 && (tag[5] & 0x10) != 0;
    return size < 0 ? 0 : 10 + size + (footer ? 10 : 0);
}

/** Where the tags after the audio start, taken off the end one by one (they come in any order
    before a last ID3v1 tag); never before floor. */
juce::int64 tagsStart (juce::InputStream& in, juce::int64 floor, juce::int64 size)
{
    auto end = size;

    for (;;)
    {
        juce::uint8 tail[32] = {};
        const auto starts = [&] (const char* id, juce::int64 at)
        {
            const auto length = (int)std::strlen (id);
            return at >= floor && at + length <= end && bytesAt (in, at, tail, length) &&
                   std::memcmp (tail, id, (size_t)length) == 0;
        };
        juce::int64 start = -1;

        if (starts ("TAG", end - 128))
        {
            start = end - 128;

            // The extended ID3v1 tag stands right before it.
            if (starts ("TAG+", start - 227))
                start -= 227;
        }
        else if (starts ("APETAGEX", end - 32) && bytesAt (in, end - 32, tail, 32))
        {
            // The footer's size counts the items and the footer; a header may come first.
            const bool header = (littleEndian32 (tail + 20) & 0x80000000u) != 0;
            start = end - (juce::int64)littleEndian32 (tail + 12) - (header ? 32 : 0);
        }
        else if (starts ("LYRICS200", end - 9) && bytesAt (in, end - 15, tail, 6))
        {
            // Six digits give the size from "LYRICSBEGIN" on.
            juce::int64 length = 0;

            for (int i = 0; i < 6 && length >= 0; ++i)
                length = juce::isPositiveAndBelow (tail[i] - '0', 10) ? length * 10 + (tail[i] - '0') : -1;

            start = length >= 0 && starts ("LYRICSBEGIN", end - 15 - length) ? end - 15 - length : -1;
        }
        else if (starts ("LYRICSEND", end - 9))
        {
            // The older form gives no size: its lyrics are at most 5100 bytes.
            juce::MemoryBlock lyrics;
            const auto from = juce::jmax (floor, end - 9 - 5100 - 11);
            lyrics.setSize ((size_t)(end - from));

            if (bytesAt (in, from, lyrics.getData(), (int)lyrics.getSize()))
            {
                const auto* text = static_cast<const char*> (lyrics.getData());

                for (auto at = (int)lyrics.getSize() - 9 - 11; at >= 0 && start < 0; --at)
                    if (std::memcmp (text + at, "LYRICSBEGIN", 11) == 0)
                        start = from + at;
            }
        }
        else if (starts ("3DI", end - 10) && bytesAt (in, end - 10, tail, 10))
        {
            // An ID3v2 tag at the end: its footer gives its size without header and footer.
            const auto length = syncSafe (tail + 6);
            start = length >= 0 ? end - 20 - length : -1;
        }

        if (start < floor || start >= end)
            return end;

        end = start;
    }
}

/** Reads the Xing/Info frame that the first frame may be, with its LAME tag, as the decoder
    recognises it. Only bytes inside the frame are looked at. */
void readInfoFrame (juce::InputStream& in, Mp3Layout& layout)
{
    // The decoder looks for the tag only in layer III frames, after the side information.
    const auto& header = layout.first;

    if (header.layer != 3)
        return;

    juce::HeapBlock<juce::uint8> frame ((size_t)header.bytes, true);
    const auto available =
        (int)juce::jmin ((juce::int64)header.bytes, juce::jmax ((juce::int64)0, layout.framesEnd - layout.firstFrame));

    if (! bytesAt (in, layout.firstFrame, frame.get(), available))
        return;

    const int sideInfo = header.version == 3 ? (header.channels == 1 ? 17 : 32) : (header.channels == 1 ? 9 : 17);
    int at = 4 + sideInfo;
    const auto has = [&] (int count) { return at + count <= available; };

    if (! has (8))
        return;

    const auto* tag = frame.get() + at;

    if (std::memcmp (tag, "Xing", 4) != 0 && std::memcmp (tag, "Info", 4) != 0)
        return;

    layout.infoFrame = true;
    const auto flags = bigEndian32 (tag + 4);
    at += 8;

    if ((flags & 1) != 0)
    {
        if (! has (4))
            return;

        layout.infoFrames = (juce::int64)bigEndian32 (frame.get() + at);
        at += 4;
    }

    at += ((flags & 2) != 0 ? 4 : 0) + ((flags & 4) != 0 ? 100 : 0) + ((flags & 8) != 0 ? 4 : 0);

    // The LAME tag: a 9-character encoder name, then the delay and padding as two 12-bit
    // numbers 21 bytes in. lame and the encoders built on it write it.
    if (! has (24))
        return;

    const auto* lame = frame.get() + at;

    if (std::memcmp (lame, "LAME", 4) != 0 && std::memcmp (lame, "Lavc", 4) != 0 && std::memcmp (lame, "Lavf", 4) != 0)
        return;

    layout.encoderDelay = (lame[21] << 4) | (lame[22] >> 4);
    layout.padding = ((lame[22] & 0x0f) << 8) | lame[23];
}

/** How surely frames of the stream (of the header there, when none is given) start at a
    position, from the least sure: none; at least two that reach the end, the last cut off by it;
    at least two that end exactly there; chainFrames of them one after the other. */
enum class Chain
{
    none,
    cutOffByEnd,
    endingAtEnd,
    whole
};

Chain chainAt (juce::InputStream& in, juce::int64 position, juce::int64 end, const Mp3Layout::Header* stream)
{
    Mp3Layout::Header header;

    if (! Mp3Layout::headerAt (in, position, header) || (stream != nullptr && ! header.sameStreamAs (*stream)))
        return Chain::none;

    const auto first = header;

    for (int frames = 1;; ++frames)
    {
        position += header.bytes;

        if (frames >= Mp3Layout::chainFrames)
            return Chain::whole;

        if (position >= end)
            return frames < 2 ? Chain::none : position == end ? Chain::endingAtEnd : Chain::cutOffByEnd;

        if (! Mp3Layout::headerAt (in, position, header) || ! header.sameStreamAs (first))
            return Chain::none;
    }
}
} // namespace

bool Mp3Layout::Header::parse (const juce::uint8* h) noexcept
{
    if (h[0] != 0xff || (h[1] & 0xe0) != 0xe0)
        return false;

    const int versionBits = (h[1] >> 3) & 3;
    const int layerBits = (h[1] >> 1) & 3;
    const int bitrateIndex = (h[2] >> 4) & 15;
    const int rateIndex = (h[2] >> 2) & 3;

    // Reserved values, and free format. The emphasis is no part of it: libmpg123 decodes a frame
    // of the reserved one as any other.
    if (versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return false;

    static constexpr int rates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    static constexpr short kilobits[2][3][16] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}}};

    const bool mpeg1 = versionBits == 3;
    version = versionBits;
    layer = 4 - layerBits;
    sampleRate = rates[versionBits][rateIndex];
    samplesPerFrame = layer == 1 ? 384 : (layer == 3 && ! mpeg1) ? 576 : 1152;
    channels = ((h[3] >> 6) & 3) == 3 ? 1 : 2;

    const int bitrate = kilobits[mpeg1 ? 0 : 1][layer - 1][bitrateIndex] * 1000;
    const int padding = (h[2] >> 1) & 1;
    bytes =
        layer == 1 ? (12 * bitrate / sampleRate + padding) * 4 : samplesPerFrame / 8 * bitrate / sampleRate + padding;
    return true;
}

bool Mp3Layout::Header::sameStreamAs (const Header& other) const noexcept
{
    return version == other.version && layer == other.layer && sampleRate == other.sampleRate &&
           channels == other.channels;
}

bool Mp3Layout::headerAt (juce::InputStream& in, juce::int64 position, Header& header)
{
    juce::uint8 bytes[4];
    return bytesAt (in, position, bytes, 4) && header.parse (bytes);
}

juce::int64 Mp3Layout::lead() const noexcept
{
    return first.layer == 3 ? decoderDelay + juce::jmax (0, encoderDelay) : 0;
}

juce::int64 Mp3Layout::findChain (juce::InputStream& in, juce::int64 from, juce::int64 to, juce::int64 end,
                                  const Header* stream)
{
    to = juce::jmin (to, end);
    juce::uint8 block[scanBlock + 3];

    // Two headers a frame apart where the file ends happen by chance in the data of the frames
    // there: a whole chain after them is the stream. They start in the last few frames, so
    // looking on past them costs little.
    juce::int64 best = -1;
    auto bestChain = Chain::none;

    // Block by block, each overlapping the next by the three bytes a header runs on.
    for (auto blockStart = juce::jmax ((juce::int64)0, from); blockStart < to; blockStart += scanBlock)
    {
        const auto wanted = (int)juce::jmin ((juce::int64)scanBlock + 3, end - blockStart);

        if (wanted < 4 || ! in.setPosition (blockStart))
            return best;

        const auto got = in.read (block, wanted);

        for (int i = 0; i + 4 <= got && blockStart + i < to; ++i)
        {
            Header header;

            if (block[i] != 0xff || ! header.parse (block + i) ||
                (stream != nullptr && ! header.sameStreamAs (*stream)))
                continue;

            const auto chain = chainAt (in, blockStart + i, end, stream);

            if (chain == Chain::whole)
                return blockStart + i;

            if (chain > bestChain)
            {
                best = blockStart + i;
                bestChain = chain;
            }
        }

        if (got < wanted)
            return best;
    }

    return best;
}

Mp3Layout Mp3Layout::read (juce::InputStream& in)
{
    Mp3Layout layout;
    const auto size = in.getTotalLength();
    const auto start = audioStart (in);

    if (size <= 0 || start >= size)
        return layout;

    layout.framesEnd = tagsStart (in, start, size);

    // The first chain of frames: stray bytes before it (a valid-looking header of another
    // rate, a free-format one, a tag's padding) are no audio.
    const auto first = findChain (in, start, start + searchWindow, layout.framesEnd, nullptr);

    if (first < 0 || ! headerAt (in, first, layout.first))
        return layout;

    layout.found = true;
    layout.firstFrame = first;
    readInfoFrame (in, layout);
    return layout;
}
