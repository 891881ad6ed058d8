#include "storage/Mp3Layout.h"

namespace
{
/** How far past the ID3 tag the first frame is looked for. */
constexpr int searchWindow = 65536;

struct FrameHeader
{
    int version = 0; // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    int layer = 0;
    int sampleRate = 0;
    int samplesPerFrame = 0;
    int bytes = 0; // 0 for a free-format bit rate
    bool mono = false;

    bool sameStreamAs (const FrameHeader& other) const noexcept
    {
        return version == other.version && layer == other.layer && sampleRate == other.sampleRate;
    }
};

bool parseHeader (const juce::uint8* h, FrameHeader& header) noexcept
{
    if (h[0] != 0xff || (h[1] & 0xe0) != 0xe0)
        return false;

    const int version = (h[1] >> 3) & 3;
    const int layerBits = (h[1] >> 1) & 3;
    const int bitrateIndex = (h[2] >> 4) & 15;
    const int rateIndex = (h[2] >> 2) & 3;

    if (version == 1 || layerBits == 0 || bitrateIndex == 15 || rateIndex == 3)
        return false;

    static constexpr int rates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    static constexpr short kilobits[2][3][16] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}}};

    const bool mpeg1 = version == 3;
    header.version = version;
    header.layer = 4 - layerBits;
    header.sampleRate = rates[version][rateIndex];
    header.samplesPerFrame = header.layer == 1 ? 384 : (header.layer == 3 && ! mpeg1) ? 576 : 1152;
    header.mono = ((h[3] >> 6) & 3) == 3;

    const int bitrate = kilobits[mpeg1 ? 0 : 1][header.layer - 1][bitrateIndex] * 1000;
    const int padding = (h[2] >> 1) & 1;

    if (bitrate == 0)
        header.bytes = 0;
    else if (header.layer == 1)
        header.bytes = (12 * bitrate / header.sampleRate + padding) * 4;
    else
        header.bytes = header.samplesPerFrame / 8 * bitrate / header.sampleRate + padding;

    return true;
}

juce::uint32 bigEndian32 (const juce::uint8* bytes) noexcept
{
    return ((juce::uint32)bytes[0] << 24) | ((juce::uint32)bytes[1] << 16) | ((juce::uint32)bytes[2] << 8) |
           (juce::uint32)bytes[3];
}

/** Where the frames start: past an ID3v2 tag, as the decoder skips it. */
juce::int64 audioStart (juce::InputStream& in)
{
    juce::uint8 tag[10] = {};

    if (in.read (tag, 10) != 10 || tag[0] != 'I' || tag[1] != 'D' || tag[2] != '3' || tag[4] == 0xff ||
        ((tag[6] | tag[7] | tag[8] | tag[9]) & 0x80) != 0)
        return 0;

    return 10 + (((juce::int64)tag[6] << 21) | ((juce::int64)tag[7] << 14) | ((juce::int64)tag[8] << 7) | tag[9]);
}

/** The header at the position, read from the stream; false past the end or on no header. */
bool headerAt (juce::InputStream& in, juce::int64 position, FrameHeader& header)
{
    juce::uint8 bytes[4];
    return in.setPosition (position) && in.read (bytes, 4) == 4 && parseHeader (bytes, header);
}

/** Reads the Xing/Info frame that the frame at offset within the bytes may be, with its LAME
    tag. Only bytes inside both the frame and the buffer are looked at. */
void readInfoFrame (const juce::uint8* bytes, int available, int offset, const FrameHeader& header, Mp3Layout& layout)
{
    // The decoder looks for the tag only in layer III frames, after the side information.
    if (header.layer != 3)
        return;

    const auto frameEnd = juce::jmin (available, offset + (header.bytes > 0 ? header.bytes : available));
    const int sideInfo = header.version == 3 ? (header.mono ? 17 : 32) : (header.mono ? 9 : 17);
    int at = offset + 4 + sideInfo;
    const auto has = [&] (int count) { return at >= 0 && count >= 0 && at + count <= frameEnd; };

    if (! has (8))
        return;

    const auto* tag = bytes + at;
    const bool xing = tag[0] == 'X' && tag[1] == 'i' && tag[2] == 'n' && tag[3] == 'g';
    const bool info = tag[0] == 'I' && tag[1] == 'n' && tag[2] == 'f' && tag[3] == 'o';

    if (! xing && ! info)
        return;

    layout.infoFrame = true;
    const auto flags = bigEndian32 (tag + 4);
    at += 8;

    if ((flags & 1) != 0)
    {
        if (! has (4))
            return;

        layout.infoFrames = (juce::int64)bigEndian32 (bytes + at);
        at += 4;
    }

    at += ((flags & 2) != 0 ? 4 : 0) + ((flags & 4) != 0 ? 100 : 0) + ((flags & 8) != 0 ? 4 : 0);

    // The LAME tag: a 9-character encoder name, then the delay and padding as two 12-bit
    // numbers 21 bytes in. lame and the encoders built on it write it.
    if (! has (24))
        return;

    const auto* lame = bytes + at;
    const auto encoder = juce::String::fromUTF8 (reinterpret_cast<const char*> (lame), 4);

    if (encoder != "LAME" && encoder != "Lavc" && encoder != "Lavf")
        return;

    layout.encoderDelay = (lame[21] << 4) | (lame[22] >> 4);
    layout.padding = ((lame[22] & 0x0f) << 8) | lame[23];
}
} // namespace

juce::int64 Mp3Layout::lead() const noexcept
{
    return layer == 3 ? decoderDelay + juce::jmax (0, encoderDelay) : 0;
}

Mp3Layout Mp3Layout::read (const juce::File& file)
{
    Mp3Layout layout;
    juce::FileInputStream in (file);

    if (in.failedToOpen())
        return layout;

    const auto start = audioStart (in);

    if (start >= in.getTotalLength() || ! in.setPosition (start))
        return layout;

    juce::HeapBlock<juce::uint8> window ((size_t)searchWindow);
    const auto available = in.read (window.get(), searchWindow);

    // The first header that another of the same stream follows (or that ends the file): a
    // lone 0xff byte in a tag's padding is no frame.
    for (int offset = 0; offset + 4 <= available; ++offset)
    {
        FrameHeader header;

        if (! parseHeader (window.get() + offset, header))
            continue;

        const auto next = start + offset + header.bytes;
        FrameHeader following;
        const bool followed = header.bytes > 0 && (next == in.getTotalLength() ||
                                                   (headerAt (in, next, following) && following.sameStreamAs (header)));

        if (! followed && header.bytes > 0)
            continue;

        layout.found = true;
        layout.layer = header.layer;
        layout.sampleRate = header.sampleRate;
        layout.samplesPerFrame = header.samplesPerFrame;
        layout.firstFrame = start + offset;
        readInfoFrame (window.get(), available, offset, header, layout);
        return layout;
    }

    return layout;
}

juce::int64 Mp3Layout::countFrames (const juce::File& file) const
{
    if (! found)
        return -1;

    juce::FileInputStream fileStream (file);

    if (fileStream.failedToOpen())
        return -1;

    juce::BufferedInputStream in (fileStream, 65536);
    const auto size = in.getTotalLength();
    FrameHeader first;

    if (! headerAt (in, firstFrame, first) || first.bytes <= 0)
        return -1;

    juce::int64 frames = 0;
    auto position = firstFrame;

    while (position + 4 <= size)
    {
        FrameHeader header;

        if (headerAt (in, position, header) && header.sameStreamAs (first) && header.bytes > 0)
        {
            // A frame cut off by the file's end still decodes as far as it goes.
            ++frames;
            position += header.bytes;
            continue;
        }

        // Junk between frames (another tag, a damaged stretch): the next header that another
        // follows, or that ends the file.
        auto candidate = position + 1;

        for (; candidate + 4 <= size; ++candidate)
        {
            FrameHeader found1, found2;

            if (headerAt (in, candidate, found1) && found1.sameStreamAs (first) && found1.bytes > 0)
            {
                const auto next = candidate + found1.bytes;

                if (next >= size || (headerAt (in, next, found2) && found2.sameStreamAs (first)))
                    break;
            }
        }

        position = candidate;
    }

    return juce::jmax ((juce::int64)0, frames - (infoFrame ? 1 : 0));
}
