#include "storage/GuardedAudioReader.h"

#include "platform/Platform.h"
#include "storage/AudioFileScreen.h"
#include "storage/FlacMeasure.h"
#include "storage/Mp3Layout.h"

#include <cmath>
#include <cstring>

namespace
{
/** Samples read per step while a file is measured. */
constexpr int measureStep = 65536;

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

juce::Result GuardedAudioReader::checkFormat (int channels, int bits, double sampleRate)
{
    if (channels < 1 || channels > maximumChannels)
        return juce::Result::fail ("it declares " + juce::String (channels) + " channels (at most " +
                                   juce::String (maximumChannels) + " can be read).");

    // Compressed formats report 0 or their decoded width; the sample formats are checked.
    if (bits != 0 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return juce::Result::fail ("it declares samples of " + juce::String (bits) + " bits.");

    if (! std::isfinite (sampleRate) || sampleRate <= 0.0)
        return juce::Result::fail ("it declares no usable sample rate.");

    // Buffers are sized from the rate: one no audio file is made at is refused first.
    if (sampleRate < minimumSampleRate || sampleRate > maximumSampleRate)
        return juce::Result::fail ("it declares a sample rate of " + juce::String (sampleRate, 0) +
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

/** Measures an MP3 file: its frames are counted, and what is to be used decoded through. */
juce::Result measureMp3 (juce::AudioFormatManager& formats, const juce::File& file, juce::int64 upTo,
                         GuardedAudioReader::Extent& extent)
{
    // An MP3's header length is an estimate unless a Xing/Info frame counts its frames, and
    // even that count can be wrong (joined or cut files): the frames themselves are counted.
    // The decoder gives exactly their samples, with its own delay and the encoder's first.
    const auto layout = Mp3Layout::read (file);
    const auto frames = layout.countFrames (file);
    const auto frameLength = (juce::int64)juce::jmax (1, layout.samplesPerFrame);
    const bool tagged = layout.encoderDelay >= 0 && layout.padding >= 0;
    extent.lead = layout.lead();

    // The tag's delay and padding frame the encoder's input; without a tag the count is of
    // frames, as the decoder gives them after its own delay.
    if (layout.infoFrames >= 0)
        extent.declared =
            juce::jmax ((juce::int64)0, tagged ? layout.infoFrames * frameLength - layout.encoderDelay - layout.padding
                                               : layout.infoFrames * frameLength - extent.lead);

    if (frames >= 0)
    {
        extent.total = juce::jmax ((juce::int64)0, frames * frameLength - extent.lead);

        // The LAME tag's padding ends the stream whose frames it counts; in a file joined from
        // several, it says nothing of the end.
        if (tagged && frames == layout.infoFrames)
            extent.total = juce::jmin (extent.total, extent.declared);
    }

    // What is to be used is decoded through once: a damaged stretch fails here, and a decoder
    // that stops early ends the audio there.
    const auto wanted = extent.total >= 0 ? juce::jmin (upTo, extent.total) : upTo;
    juce::int64 reached = 0;

    if (auto read = readThrough (formats, file, extent.lead + wanted, reached); read.failed())
        return read;

    if (reached < extent.lead + wanted)
        extent.total = juce::jmax ((juce::int64)0, reached - extent.lead);

    extent.length =
        extent.total >= 0 ? juce::jmin (upTo, extent.total) : juce::jmax ((juce::int64)0, reached - extent.lead);
    return juce::Result::ok();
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

    // The reader is not shown what follows the format and the sample data.
    if (in != nullptr && opened.screen.viewLength >= 0)
        in = std::make_unique<juce::SubregionStream> (in.release(), 0, opened.screen.viewLength, true);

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
} // namespace

juce::Result GuardedAudioReader::measure (juce::AudioFormatManager& formats, const juce::File& file, juce::int64 upTo,
                                          Extent& extent)
{
    extent = {};
    upTo = juce::jmax ((juce::int64)0, upTo);
    juce::String problem;

    if (! isPlainFile (file, &problem))
        return juce::Result::fail (problem);

    // libFLAC says where a stream breaks and counts what it decodes: no reader is needed.
    const auto candidates = formatsFor (formats, file, false);

    if (! candidates.empty() && candidates.front()->getFormatName() == juce::FlacAudioFormat().getFormatName())
        return FlacMeasure::measure (file, upTo, extent);

    auto opened = openScreened (file.createInputStream(), candidates, file.getFileName(), &problem);

    if (opened.reader == nullptr)
        return juce::Result::fail (problem);

    if (isMp3 (*opened.reader))
    {
        opened.reader.reset();
        return measureMp3 (formats, file, upTo, extent);
    }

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

    return openScreened (file.createInputStream(), formatsFor (formats, file, byContent), file.getFileName(), problem)
        .reader;
}

std::unique_ptr<juce::AudioFormatReader> GuardedAudioReader::openWav (const juce::File& file, juce::String* problem)
{
    if (! isPlainFile (file, problem))
        return nullptr;

    juce::WavAudioFormat wav;
    return openScreened (file.createInputStream(), {&wav}, file.getFileName(), problem).reader;
}

std::unique_ptr<juce::AudioFormatReader> GuardedAudioReader::openMemory (juce::AudioFormatManager& formats,
                                                                         const void* data, size_t numBytes)
{
    return openScreened (std::make_unique<juce::MemoryInputStream> (data, numBytes, false),
                         formatsFor (formats, {}, true), {}, nullptr)
        .reader;
}
