#include "storage/GuardedAudioReader.h"

#include "platform/Platform.h"
#include "storage/Mp3Reader.h"

#include <cmath>
#include <cstring>

namespace
{
/** Samples read per step while a file is measured. */
constexpr int measureStep = 65536;

std::unique_ptr<juce::AudioFormatReader> accept (std::unique_ptr<juce::AudioFormatReader> reader,
                                                 const juce::File& file, juce::String* problem)
{
    if (reader == nullptr)
    {
        if (problem != nullptr)
            *problem = "The file \"" + file.getFileName() + "\" cannot be read as audio.";

        return nullptr;
    }

    if (auto checked = GuardedAudioReader::checkHeader (*reader); checked.failed())
    {
        if (problem != nullptr)
            *problem = "The file \"" + file.getFileName() + "\" was not read: " + checked.getErrorMessage();

        return nullptr;
    }

    return reader;
}

bool isPlainFile (const juce::File& file, juce::String* problem)
{
    if (problem != nullptr)
        problem->clear();

    if (! file.existsAsFile())
    {
        if (problem != nullptr)
            *problem = "The file \"" + file.getFileName() + "\" does not exist.";

        return false;
    }

    if (! Platform::isRegularFile (file))
    {
        if (problem != nullptr)
            *problem = "\"" + file.getFileName() + "\" is not a plain file and was not read.";

        return false;
    }

    return true;
}

/** Reads from the file's start, strictly forwards, up to position (which the reader reached
    before), then one sample at a time: how many of the count samples from there the reader
    gives. A reader only says whether a whole read succeeded, and one moved back to re-read
    decodes some formats differently, so a fresh reader is used. */
int countReadableFrom (juce::AudioFormatManager& formats, const juce::File& file, juce::int64 position, int count)
{
    auto reader = GuardedAudioReader::open (formats, file);

    if (reader == nullptr)
        return 0;

    juce::AudioBuffer<float> scratch (1, measureStep);

    for (juce::int64 at = 0; at < position; at += measureStep)
        if (! reader->read (&scratch, 0, (int)juce::jmin ((juce::int64)measureStep, position - at), at, true, false))
            return 0;

    for (int i = 0; i < count; ++i)
        if (! reader->read (&scratch, 0, 1, position + i, true, false))
            return i;

    return count;
}
} // namespace

juce::Result GuardedAudioReader::checkHeader (const juce::AudioFormatReader& reader)
{
    const auto channels = (int)reader.numChannels;
    const auto bits = (int)reader.bitsPerSample;

    if (channels < 1 || channels > maximumChannels)
        return juce::Result::fail ("it declares " + juce::String (channels) + " channels (at most " +
                                   juce::String (maximumChannels) + " can be read).");

    // Compressed formats report 0 or their decoded width; the sample formats are checked.
    if (bits != 0 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return juce::Result::fail ("it declares samples of " + juce::String (bits) + " bits.");

    if (! (std::isfinite (reader.sampleRate) && reader.sampleRate > 0.0))
        return juce::Result::fail ("it declares no usable sample rate.");

    if (reader.lengthInSamples < 0)
        return juce::Result::fail ("its length is damaged.");

    return juce::Result::ok();
}

namespace
{
/** Reads the file from its start strictly forwards up to end: where the reader stopped giving
    samples (end when it gave them all). Fails when it stopped with part of the file never taken
    in: the file is damaged there. */
juce::Result readThrough (juce::AudioFormatManager& formats, const juce::File& file, juce::int64 end,
                          juce::int64& reached)
{
    reached = 0;
    juce::String problem;
    auto reader = GuardedAudioReader::open (formats, file, &problem);

    if (reader == nullptr)
        return juce::Result::fail (problem);

    // One channel is enough: the decoder decodes them all to give it.
    juce::AudioBuffer<float> scratch (1, measureStep);

    for (juce::int64 position = 0; position < end; position += measureStep)
    {
        const auto count = (int)juce::jmin ((juce::int64)measureStep, end - position);

        if (reader->read (&scratch, 0, count, position, true, false))
            continue;

        // A reader that stops short has reached the end of its audio when it has taken in the
        // whole file; stopping with part of the file unread means it is damaged there.
        if (reader->input == nullptr || ! reader->input->isExhausted())
            return juce::Result::fail ("Part of the file \"" + file.getFileName() +
                                       "\" could not be read: it is damaged after " +
                                       juce::String ((double)position / reader->sampleRate, 1) + " seconds.");

        reached = position + countReadableFrom (formats, file, position, count);
        return juce::Result::ok();
    }

    reached = juce::jmax ((juce::int64)0, end);
    return juce::Result::ok();
}

bool isMp3 (const juce::AudioFormatReader& reader)
{
    return reader.getFormatName() == juce::MP3AudioFormat().getFormatName();
}

/** What the bytes of a WAV or AIFF file hold of the sample data its header declares. */
struct SampleData
{
    /** Whole frames present from the data's start to the file's end; -1 when not known (another
        format, or a layout not looked into). */
    juce::int64 present = -1;
    /** The header gives no size (a recorder streaming it writes 0 or all ones). */
    bool sizeUnstated = false;
};

/** Walks the chunks of a RIFF WAV or an AIFF file to where its sample data starts: a file cut
    off (a broken download) holds fewer frames than its header declares, and the reader gives
    silence for the rest. */
SampleData findSampleData (const juce::File& file, const juce::AudioFormatReader& reader)
{
    SampleData data;
    const auto format = reader.getFormatName();
    const bool wav = format == juce::WavAudioFormat().getFormatName();
    const bool aiff = format == juce::AiffAudioFormat().getFormatName();
    juce::FileInputStream in (file);

    if ((! wav && ! aiff) || in.failedToOpen())
        return data;

    const auto size = in.getTotalLength();
    char id[4] = {};

    if (in.read (id, 4) != 4 || std::memcmp (id, wav ? "RIFF" : "FORM", 4) != 0 || ! in.setPosition (12))
        return data;

    // AIFF frames are whole bytes per sample; a WAV says its frame size in its format chunk.
    auto frameBytes = (juce::int64)reader.numChannels * (((juce::int64)reader.bitsPerSample + 7) / 8);

    while (in.getPosition() + 8 <= size)
    {
        if (in.read (id, 4) != 4)
            return data;

        const auto chunkSize = (juce::int64) (juce::uint32) (wav ? in.readInt() : in.readIntBigEndian());
        const auto body = in.getPosition();

        if (wav && std::memcmp (id, "fmt ", 4) == 0 && chunkSize >= 14 && in.setPosition (body + 12))
            frameBytes = (juce::int64) (juce::uint16)in.readShort();

        if ((wav && std::memcmp (id, "data", 4) == 0) || (aiff && std::memcmp (id, "SSND", 4) == 0))
        {
            // An AIFF's sound data starts after its offset and block size.
            const auto start = aiff ? body + 8 + (juce::int64) (juce::uint32)in.readIntBigEndian() : body;

            if (frameBytes > 0)
                data.present = juce::jmax ((juce::int64)0, size - start) / frameBytes;

            data.sizeUnstated = wav && (chunkSize == 0 || chunkSize == 0xffffffff);
            return data;
        }

        if (! in.setPosition (body + chunkSize + (chunkSize & 1)))
            return data;
    }

    return data;
}
} // namespace

juce::Result GuardedAudioReader::measure (juce::AudioFormatManager& formats, const juce::File& file, juce::int64 upTo,
                                          Extent& extent)
{
    extent = {};
    upTo = juce::jmax ((juce::int64)0, upTo);
    juce::String problem;
    auto reader = open (formats, file, &problem);

    if (reader == nullptr)
        return juce::Result::fail (problem);

    // An MP3 is measured by decoding the frames its reader is handed (storage/Mp3Reader).
    if (isMp3 (*reader))
        return Mp3Reader::measure (*reader, file.getFileName(), upTo, extent);

    const auto headerLength = reader->lengthInSamples;
    const auto sampleData = findSampleData (file, *reader);
    reader.reset();

    // The header's length is exact, unless the file was cut off before it: the readers give
    // silence for frames the file does not hold. A reader that stops early ends it there too.
    const auto held = sampleData.present >= 0 ? juce::jmin (headerLength, sampleData.present) : headerLength;
    const auto end = juce::jmin (upTo, held);
    juce::int64 reached = 0;

    if (auto read = readThrough (formats, file, end, reached); read.failed())
        return read;

    extent.declared = sampleData.sizeUnstated ? -1 : headerLength;
    extent.total = reached < end ? reached : held;
    extent.length = reached;
    return juce::Result::ok();
}

std::unique_ptr<juce::AudioFormatReader> GuardedAudioReader::open (juce::AudioFormatManager& formats,
                                                                   const juce::File& file, juce::String* problem,
                                                                   bool byContent)
{
    if (! isPlainFile (file, problem))
        return nullptr;

    // An MP3's decoder is handed only the frames of its stream (storage/Mp3Reader).
    if (! byContent &&
        dynamic_cast<juce::MP3AudioFormat*> (formats.findFormatForFileExtension (file.getFileExtension())) != nullptr)
        return Mp3Reader::open (file, problem);

    std::unique_ptr<juce::AudioFormatReader> reader (byContent ? formats.createReaderFor (file.createInputStream())
                                                               : formats.createReaderFor (file));

    if (reader != nullptr && isMp3 (*reader))
        return Mp3Reader::open (file, problem);

    return accept (std::move (reader), file, problem);
}

std::unique_ptr<juce::AudioFormatReader> GuardedAudioReader::openWav (const juce::File& file, juce::String* problem)
{
    if (! isPlainFile (file, problem))
        return nullptr;

    auto in = std::make_unique<juce::FileInputStream> (file);

    if (in->failedToOpen())
        return accept (nullptr, file, problem);

    juce::WavAudioFormat wav;
    return accept (std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (in.release(), true)), file, problem);
}

std::unique_ptr<juce::AudioFormatReader> GuardedAudioReader::openMemory (juce::AudioFormatManager& formats,
                                                                         const void* data, size_t numBytes)
{
    auto reader = std::unique_ptr<juce::AudioFormatReader> (
        formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (data, numBytes, false)));

    if (reader == nullptr || checkHeader (*reader).failed())
        return nullptr;

    return reader;
}
