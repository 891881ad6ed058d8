#include "storage/GuardedAudioReader.h"

#include "platform/Platform.h"
#include "storage/AudioFileScreen.h"
#include "storage/FiniteSampleReader.h"
#include "storage/FlacReader.h"
#include "storage/HiddenChunkStream.h"
#include "storage/Mp3Reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <vector>

namespace
{
std::unique_ptr<juce::AudioFormatReader> accept (std::unique_ptr<juce::AudioFormatReader> reader,
                                                 const juce::String& name, juce::String* problem)
{
    if (reader == nullptr)
    {
        if (problem != nullptr)
            *problem = "The file \"" + name + "\" cannot be read as audio.";

        return nullptr;
    }

    if (auto checked = GuardedAudioReader::checkHeader (*reader); checked.failed())
    {
        if (problem != nullptr)
            *problem = "The file \"" + name + "\" was not read: " + checked.getErrorMessage();

        return nullptr;
    }

    return reader;
}

/** A rate as a message gives it: whole, as headers give it (in powers of ten from 10^15 on). */
juce::String hertzText (double rate)
{
    if (rate >= 1.0e15)
        return juce::String (rate, 0);

    return rate == std::floor (rate) ? juce::String ((juce::int64)rate) : juce::String (rate, 2);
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
} // namespace

juce::Result GuardedAudioReader::checkFormat (int channels, int bits, double sampleRate)
{
    if (channels < 1 || channels > maximumChannels)
        return juce::Result::fail ("it declares " + juce::String (channels) + " channels (at most " +
                                   juce::String (maximumChannels) + " can be read).");

    // Compressed formats report 0 or their decoded width; the sample formats are checked.
    if (bits != 0 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return juce::Result::fail ("it declares samples of " + juce::String (bits) + " bits.");

    return checkSampleRate (sampleRate);
}

juce::Result GuardedAudioReader::checkSampleRate (double sampleRate)
{
    if (! std::isfinite (sampleRate) || sampleRate <= 0.0)
        return juce::Result::fail ("it declares no usable sample rate.");

    // Buffers are sized from the rate: one no audio file is made at is refused first.
    if (sampleRate < minimumSampleRate || sampleRate > maximumSampleRate)
        return juce::Result::fail ("it declares a sample rate of " + hertzText (sampleRate) +
                                   " Hz (audio files are made at 1 kHz to 768 kHz).");

    return juce::Result::ok();
}

juce::Result GuardedAudioReader::checkHeader (const juce::AudioFormatReader& reader)
{
    if (auto format = checkFormat ((int)reader.numChannels, (int)reader.bitsPerSample, reader.sampleRate);
        format.failed())
        return format;

    if (reader.lengthInSamples < 0)
        return juce::Result::fail ("its length is damaged.");

    // JUCE's WAV and AIFF readers read floating-point samples of 32 bits only: narrower ones
    // they hand out as integers the caller takes for floats' bit patterns. (Its Ogg reader gives
    // floats and names the width it decodes from.)
    const auto pcmContainer = reader.getFormatName() == juce::WavAudioFormat().getFormatName() ||
                              reader.getFormatName() == juce::AiffAudioFormat().getFormatName();

    if (pcmContainer && reader.usesFloatingPointData && reader.bitsPerSample != 32)
        return juce::Result::fail ("it declares floating-point samples of " + juce::String (reader.bitsPerSample) +
                                   " bits.");

    return juce::Result::ok();
}

namespace
{
bool isMp3 (const juce::AudioFormat& format)
{
    return format.getFormatName() == juce::MP3AudioFormat().getFormatName();
}

bool isFlac (const juce::AudioFormat& format)
{
    return format.getFormatName() == juce::FlacAudioFormat().getFormatName();
}

/** The file's extension names MP3 alone. */
bool namesMp3Only (const std::vector<juce::AudioFormat*>& candidates)
{
    return candidates.size() == 1 && isMp3 (*candidates.front());
}

/** The file's extension names FLAC alone. */
bool namesFlacOnly (const std::vector<juce::AudioFormat*>& candidates)
{
    return candidates.size() == 1 && isFlac (*candidates.front());
}

/** The formats the manager tries for the file: those named by its extension, or all of them. */
std::vector<juce::AudioFormat*> formatsFor (juce::AudioFormatManager& formats, const juce::File& file, bool byContent)
{
    std::vector<juce::AudioFormat*> found;

    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
        if (auto* format = formats.getKnownFormat (i); byContent || format->canHandleFile (file))
            found.push_back (format);

    return found;
}

/** A reader and what was found while it was opened. */
struct Opened
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    AudioFileScreen screen;
    /** The length the reader's header gives, before it is cut to the frames the bytes hold. */
    juce::int64 declared = 0;
};

/** Screens the bytes and hands them to the first of the formats that reads them, through one
    stream; name is the file's name as messages give it. */
Opened openScreened (std::unique_ptr<juce::InputStream> in, const std::vector<juce::AudioFormat*>& formats,
                     const juce::String& name, juce::String* problem)
{
    Opened opened;
    const auto refuse = [&opened, &name, problem] (const juce::String& why)
    {
        if (problem != nullptr)
            *problem = "The file \"" + name + "\" was not read: " + why;

        opened.reader.reset();
    };

    if (in != nullptr)
    {
        // The chunks are walked in small steps: through a buffer.
        juce::BufferedInputStream buffered (*in, 4096);
        opened.screen = AudioFileScreen (buffered);
    }

    if (opened.screen.refused())
    {
        refuse (opened.screen.problem);
        return opened;
    }

    // The reader is not shown what follows the format and the sample data, nor the metadata
    // before them.
    if (in != nullptr && opened.screen.viewLength >= 0)
        in = std::make_unique<juce::SubregionStream> (in.release(), 0, opened.screen.viewLength, true);

    if (in != nullptr && ! opened.screen.hiddenChunks.empty())
        in = std::make_unique<HiddenChunkStream> (std::move (in), opened.screen.hiddenChunks);

    for (auto* format : formats)
    {
        if (in == nullptr || ! in->setPosition (0))
            break;

        if (auto* reader = format->createReaderFor (in.get(), false))
        {
            in.release();
            opened.reader.reset (reader);
            break;
        }
    }

    opened.reader = accept (std::move (opened.reader), name, problem);

    if (opened.reader == nullptr)
        return opened;

    auto& reader = *opened.reader;
    opened.declared = reader.lengthInSamples;
    const auto& screen = opened.screen;
    const auto layoutFormat = screen.container == AudioFileScreen::Container::wav
                                  ? juce::WavAudioFormat().getFormatName()
                                  : juce::AiffAudioFormat().getFormatName();

    if (! screen.knowsLayout() || reader.getFormatName() != layoutFormat)
        return opened;

    // Without sample data an AIFF reader reads from a start it never set.
    if (screen.dataStart < 0 && reader.lengthInSamples > 0)
        refuse ("its header declares audio, but the file holds no sample data.");
    else
        reader.lengthInSamples = juce::jmin (reader.lengthInSamples, screen.heldFrames);

    return opened;
}

/** Opens the bytes as the first of the formats that reads them. An MP3 is decoded by libmpg123,
    handed only the frames of its stream (storage/Mp3Reader), so its rate is the stream's: JUCE's
    MP3 reader never sees the bytes, not even to tell whether they are an MP3 (its decoder writes
    past its arrays on a damaged frame). A FLAC is decoded by libFLAC (storage/FlacReader), whose
    samples are checked frame by frame: JUCE's FLAC reader never sees the bytes either (it keeps
    32 bits of a 36-bit count and gives silence wherever its decoder stops). The other files are
    screened first. makeStream gives the bytes afresh. */
std::unique_ptr<juce::AudioFormatReader> openAny (const std::function<std::unique_ptr<juce::InputStream>()>& makeStream,
                                                  const std::vector<juce::AudioFormat*>& candidates,
                                                  const juce::String& name, juce::String* problem)
{
    if (namesMp3Only (candidates))
        return Mp3Reader::open (makeStream(), name, problem);

    if (namesFlacOnly (candidates))
        return FlacReader::open (makeStream(), name, problem);

    std::vector<juce::AudioFormat*> others;
    std::copy_if (candidates.begin(), candidates.end(), std::back_inserter (others),
                  [] (const juce::AudioFormat* format) { return ! isMp3 (*format) && ! isFlac (*format); });

    auto opened = openScreened (makeStream(), others, name, problem);

    if (opened.reader != nullptr || opened.screen.refused())
        return std::move (opened.reader);

    // No other format reads the bytes: they may be a FLAC or an MP3, tried last in that order.
    const auto listed = [&candidates] (bool (*is) (const juce::AudioFormat&))
    {
        return std::any_of (candidates.begin(), candidates.end(),
                            [is] (const juce::AudioFormat* format) { return is (*format); });
    };

    if (listed (isFlac))
    {
        if (problem != nullptr)
            problem->clear();

        if (auto reader = FlacReader::open (makeStream(), name, problem))
            return reader;
    }

    if (listed (isMp3))
    {
        if (problem != nullptr)
            problem->clear();

        return Mp3Reader::open (makeStream(), name, problem);
    }

    return nullptr;
}
} // namespace

juce::Result GuardedAudioReader::measure (juce::AudioFormatManager& formats, const juce::File& file, juce::int64 upTo,
                                          Extent& extent)
{
    extent = {};
    upTo = juce::jmax ((juce::int64)0, upTo);
    juce::String problem;

    if (! isPlainFile (file, &problem))
        return juce::Result::fail (problem);

    // A FLAC is measured by the decoder its samples are read with: it says where the stream
    // breaks and counts what it decodes.
    const auto candidates = formatsFor (formats, file, false);

    if (namesFlacOnly (candidates))
    {
        auto reader = FlacReader::open (file.createInputStream(), file.getFileName(), &problem);

        if (reader == nullptr)
            return juce::Result::fail (problem);

        extent = reader->measure (upTo);
        return juce::Result::ok();
    }

    // An MP3 is measured by decoding the frames its own reader is handed.
    if (namesMp3Only (candidates))
    {
        auto reader = Mp3Reader::open (file, &problem);
        return reader == nullptr ? juce::Result::fail (problem)
                                 : Mp3Reader::measure (*reader, file.getFileName(), upTo, extent);
    }

    auto opened = openScreened (file.createInputStream(), candidates, file.getFileName(), &problem);

    if (opened.reader == nullptr)
        return juce::Result::fail (problem);

    // A WAV or AIFF reader's length is already cut to the whole frames the bytes hold; the
    // other readers give what their header says and never stop short.
    const auto held = opened.reader->lengthInSamples;
    extent.declared = opened.screen.sizeUnstated ? -1 : opened.declared;
    extent.total = held;
    extent.length = juce::jmin (upTo, held);
    return juce::Result::ok();
}

std::unique_ptr<juce::AudioFormatReader> GuardedAudioReader::open (juce::AudioFormatManager& formats,
                                                                   const juce::File& file, juce::String* problem,
                                                                   bool byContent)
{
    if (! isPlainFile (file, problem))
        return nullptr;

    return FiniteSampleReader::wrap (openAny ([&file] { return file.createInputStream(); },
                                              formatsFor (formats, file, byContent), file.getFileName(), problem));
}

std::unique_ptr<juce::AudioFormatReader> GuardedAudioReader::openWav (const juce::File& file, juce::String* problem)
{
    if (! isPlainFile (file, problem))
        return nullptr;

    juce::WavAudioFormat wav;
    return FiniteSampleReader::wrap (openScreened (file.createInputStream(), {&wav}, file.getFileName(), problem).reader);
}

std::unique_ptr<juce::AudioFormatReader> GuardedAudioReader::openMemory (juce::AudioFormatManager& formats,
                                                                         const void* data, size_t numBytes)
{
    return FiniteSampleReader::wrap (
        openAny ([data, numBytes] { return std::make_unique<juce::MemoryInputStream> (data, numBytes, false); },
                 formatsFor (formats, {}, true), {}, nullptr));
}
