#include "storage/AudioFileScreen.h"

#include "storage/GuardedAudioReader.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
bool is (const char* id, const char* name)
{
    return std::memcmp (id, name, 4) == 0;
}

/** A chunk's name as a message can show it: its four characters, or '?' for bytes that are no
    printable character. */
juce::String nameOf (const char* id)
{
    juce::String name;

    for (int i = 0; i < 4; ++i)
        name << (id[i] >= 0x20 && id[i] < 0x7f ? juce::String::charToString ((juce::juce_wchar)id[i]) : "?");

    return name;
}

/** The chunks JUCE's WAV reader reads; any other one stated empty ends its walk. */
bool isReadByWavReader (const char* id)
{
    for (const auto* known : {"fmt ", "data", "bext", "smpl", "inst", "INST", "cue ", "axml", "iXML", "LIST", "acid",
                              "Trkn"})
        if (is (id, known))
            return true;

    return false;
}

/** Whether the inner chunks of a WAV "LIST" "adtl" chunk fit it, each as long as what the reader
    takes from it: a label or note shorter than its cue id, or a labelled text shorter than its
    fields, would make it read the rest of the file once for every such chunk. */
bool adtlFits (juce::InputStream& in, juce::int64 position, juce::int64 end)
{
    char id[4] = {};

    while (position < end)
    {
        if (position + 8 > end || ! in.setPosition (position) || in.read (id, 4) != 4)
            return false;

        const auto length = (juce::int64) (juce::uint32)in.readInt();
        const auto least = is (id, "ltxt") ? 20 : (is (id, "labl") || is (id, "note")) ? 4 : 0;

        if (length < least || position + 8 + length > end)
            return false;

        position += 8 + length + (length & 1);
    }

    return true;
}

/** An AIFF rate, an 80-bit float, as the reader takes it: the whole part, from the top 32 bits
    of the mantissa. 0 for a negative rate or one under 1 Hz; a huge one may be infinite. */
double aiffRate (const juce::uint8* bytes)
{
    const auto exponent = ((int)bytes[0] << 8) | (int)bytes[1]; // its sign bit too
    const auto high = ((juce::uint32)bytes[2] << 24) | ((juce::uint32)bytes[3] << 16) | ((juce::uint32)bytes[4] << 8) |
                      (juce::uint32)bytes[5];
    constexpr int one = 16383, whole = 16414; // the exponents of 1 and of 2^31

    if (exponent < one || exponent > 0x7fff)
        return 0.0;

    return exponent <= whole ? (double)(high >> (whole - exponent)) : std::ldexp ((double)high, exponent - whole);
}

/** Whether the count of entries an AIFF "MARK" (markers) or "COMT" (comments) chunk starts with
    fits its bytes: the reader believes the count and reads on past the chunk, and the file, for
    as many as it gives. */
bool aiffEntriesFit (juce::InputStream& in, bool markers, juce::int64 body, juce::int64 end)
{
    if (body + 2 > end || ! in.setPosition (body))
        return false;

    const auto count = (int) (juce::uint16)in.readShortBigEndian();
    auto position = body + 2;

    for (int i = 0; i < count; ++i)
    {
        // A marker: id and position, then a text whose length byte counts in its even size; a
        // comment: time and marker id, then a text of even size after its two-byte length.
        if (position + (markers ? 7 : 8) > end || ! in.setPosition (position + 6))
            return false;

        const auto text = markers ? (juce::int64) (juce::uint8)in.readByte()
                                  : (juce::int64) (juce::uint16)in.readShortBigEndian();
        const auto pad = markers ? ((text & 1) == 0 ? 1 : 0) : (text & 1);
        position += (markers ? 7 : 8) + text + pad;

        // A last pad byte left out is no lie: the reader takes it from what follows.
        if (position - pad > end)
            return false;
    }

    return true;
}
} // namespace

AudioFileScreen::AudioFileScreen (juce::InputStream& in)
{
    fileSize = in.getTotalLength();
    char magic[4] = {};

    if (fileSize < 12 || ! in.setPosition (0) || in.read (magic, 4) != 4)
        return;

    if (is (magic, "RIFF") || is (magic, "RF64"))
        screenWav (in, is (magic, "RF64"));
    else if (is (magic, "FORM"))
        screenAiff (in);
}

void AudioFileScreen::refuseChunk (const char* id, const juce::String& why)
{
    problem = "its \"" + nameOf (id) + "\" chunk " + why + " (the file is damaged).";
    viewLength = -1;
}

bool AudioFileScreen::acceptFormat (int channels, int bits, double rate)
{
    // The rate first: the reader divides by it.
    auto checked = GuardedAudioReader::checkSampleRate (rate);

    if (checked.wasOk())
        checked = GuardedAudioReader::checkFormat (channels, bits, rate);

    if (checked.wasOk())
        return true;

    problem = checked.getErrorMessage();
    viewLength = -1;
    return false;
}

void AudioFileScreen::countFrames (juce::int64 dataEnd)
{
    heldFrames = dataStart >= 0 && frameBytes > 0
                     ? juce::jmax ((juce::int64)0, juce::jmin (dataEnd, fileSize) - dataStart) / frameBytes
                     : 0;
}

void AudioFileScreen::screenWav (juce::InputStream& in, bool rf64)
{
    container = Container::wav;

    // The reader walks the chunks up to the end the RIFF header gives (an RF64 file's ds64
    // chunk), and takes the last format and sample data it meets. No walk goes past the file's
    // end: a larger size counts as far as it.
    auto end = rf64 ? (juce::int64)0 : juce::jmin (fileSize, (juce::int64) (juce::uint32)in.readInt()) + 8;
    char id[4] = {};

    if (! in.setPosition (8) || in.read (id, 4) != 4 || ! is (id, "WAVE"))
        return;

    juce::int64 position = 12, rf64DataLength = 0, dataEnd = -1;

    if (rf64)
    {
        if (in.read (id, 4) != 4 || ! is (id, "ds64"))
            return;

        const auto length = (juce::int64) (juce::uint32)in.readInt();

        if (length < 28)
            return;

        if (length > fileSize - 20)
            return refuseChunk (id, "claims more bytes than the file holds");

        // Sizes of 64 bits: the reader adds the data's to a position in the file as a signed
        // number, so one that overflows it, or reads as negative, is refused.
        const auto riffSize = (juce::uint64)in.readInt64();
        rf64DataLength = in.readInt64();

        if (rf64DataLength < 0 || rf64DataLength > std::numeric_limits<juce::int64>::max() - fileSize)
            return refuseChunk (id, "gives a size no file can have");

        end = (juce::int64)juce::jmin (riffSize, (juce::uint64)fileSize) + 8;
        position = 20 + length + (length & 1);
    }

    bool haveFormat = false;

    while (position < end && position + 8 <= fileSize && in.setPosition (position))
    {
        in.read (id, 4);
        const auto length = (juce::int64) (juce::uint32)in.readInt();
        const auto body = position + 8;
        auto chunkEnd = body + length + (length & 1);

        if (is (id, "data"))
        {
            // An RF64 file gives the data's size in its ds64 chunk (bounded above).
            const auto dataLength = rf64 ? rf64DataLength : length;

            if (rf64 && rf64DataLength > 0)
                chunkEnd = body + dataLength + (dataLength & 1);

            dataStart = body;
            dataEnd = body + dataLength;
            sizeUnstated = ! rf64 && (length == 0 || length == 0xffffffff);

            // Cut off: the file ends in its sample data.
            if (dataLength > fileSize - body)
                break;
        }
        else
        {
            if (length > fileSize - body)
                return refuseChunk (id, "claims more bytes than the file holds");

            if (is (id, "fmt "))
            {
                // The reader takes its fields from whatever follows a shorter chunk.
                if (length < 16)
                    return refuseChunk (id, "is too short to hold a format");

                // The reader divides and multiplies with these as ints before it checks any of
                // them. Its frame is its channels' samples: the bytes per second (which it
                // divides by the rate for samples over 64 bits) and the block align are left.
                in.skipNextBytes (2);
                const auto channels = (int) (juce::uint16)in.readShort();
                const auto rate = (double) (juce::uint32)in.readInt();
                in.skipNextBytes (6);
                const auto bits = (int) (juce::uint16)in.readShort();

                if (! acceptFormat (channels, bits, rate))
                    return;

                frameBytes = (juce::int64)channels * bits / 8;
                haveFormat = true;
            }
            else if (is (id, "LIST") && length >= 4)
            {
                in.read (id, 4);

                if (is (id, "adtl") && ! adtlFits (in, body + 4, body + length))
                    return refuseChunk ("LIST", "holds labels that do not fit it");
            }
            else if (length == 0 && ! isReadByWavReader (id))
                break;

            // A chunk stated empty stays: renamed, it would end the reader's walk.
            if (length > 0 && ! is (id, "fmt "))
                hiddenChunks.push_back (position);
        }

        if (haveFormat && dataStart >= 0)
        {
            viewLength = juce::jmin (fileSize, chunkEnd);
            break;
        }

        position = chunkEnd;
    }

    countFrames (dataEnd);
}

void AudioFileScreen::screenAiff (juce::InputStream& in)
{
    container = Container::aiff;

    // The reader walks the chunks up to the end the FORM header gives, each on an even byte.
    const auto end = 8 + (juce::int64)in.readIntBigEndian();
    char id[4] = {};

    if (in.read (id, 4) != 4 || ! (is (id, "AIFF") || is (id, "AIFC")))
        return;

    juce::int64 position = 12, dataEnd = -1;
    bool haveFormat = false;

    while (position < end && position + 8 <= fileSize && in.setPosition (position))
    {
        in.read (id, 4);
        const auto length = (juce::int64) (juce::uint32)in.readIntBigEndian();
        const auto body = position + 8;
        const auto chunkEnd = body + length;

        if (is (id, "SSND"))
        {
            // The sound starts after an offset and a block size, within the chunk.
            if (length < 8)
                return refuseChunk (id, "is too short to hold sound");

            const auto offset = (juce::int64)in.readIntBigEndian();

            if (offset < 0 || offset > length - 8)
                return refuseChunk (id, "places its sound outside itself");

            dataStart = body + 8 + offset;
            dataEnd = chunkEnd;

            if (chunkEnd > fileSize)
                break;
        }
        else
        {
            if (chunkEnd > fileSize)
                return refuseChunk (id, "claims more bytes than the file holds");

            if (is (id, "COMM"))
            {
                // The reader takes its fields from whatever follows a shorter chunk.
                if (length < 18)
                    return refuseChunk (id, "is too short to hold a format");

                const auto channels = (int) (juce::uint16)in.readShortBigEndian();
                in.skipNextBytes (4);
                const auto bits = (int) (juce::uint16)in.readShortBigEndian();
                juce::uint8 rate[10] = {};
                in.read (rate, 10);

                if (! acceptFormat (channels, bits, aiffRate (rate)))
                    return;

                frameBytes = ((juce::int64)channels * bits) >> 3;
                haveFormat = true;
            }
            else if ((is (id, "MARK") || is (id, "COMT")) && ! aiffEntriesFit (in, is (id, "MARK"), body, chunkEnd))
                return refuseChunk (id, "counts more entries than it holds");

            // The version chunk too: the reader stops its walk at a version it does not know,
            // and would then read sound it never found from a start it never set.
            if (! is (id, "COMM"))
                hiddenChunks.push_back (position);
        }

        if (haveFormat && dataStart >= 0)
        {
            viewLength = juce::jmin (fileSize, chunkEnd + (chunkEnd & 1));
            break;
        }

        position = chunkEnd + (chunkEnd & 1);
    }

    countFrames (dataEnd);
}
