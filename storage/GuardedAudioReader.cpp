#include "storage/GuardedAudioReader.h"

#include "platform/Platform.h"

#include <cmath>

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

juce::Result GuardedAudioReader::findReadableLength (juce::AudioFormatManager& formats, const juce::File& file,
                                                     juce::int64 upTo, juce::int64& length)
{
    length = 0;
    juce::String problem;
    auto reader = open (formats, file, &problem);

    if (reader == nullptr)
        return juce::Result::fail (problem);

    const auto end = juce::jmin (upTo, reader->lengthInSamples);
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

        length = position + countReadableFrom (formats, file, position, count);
        return juce::Result::ok();
    }

    length = juce::jmax ((juce::int64)0, end);
    return juce::Result::ok();
}

std::unique_ptr<juce::AudioFormatReader> GuardedAudioReader::open (juce::AudioFormatManager& formats,
                                                                   const juce::File& file, juce::String* problem,
                                                                   bool byContent)
{
    if (! isPlainFile (file, problem))
        return nullptr;

    std::unique_ptr<juce::AudioFormatReader> reader (byContent ? formats.createReaderFor (file.createInputStream())
                                                               : formats.createReaderFor (file));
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
