#include "storage/Mpg123Reader.h"

#include <mpg123.h>

#include <cstdio>
#include <limits>

namespace
{
/** Once per process; mpg123_init is a no-op in 1.31, but its interface asks for it. */
bool libraryReady()
{
    static const bool ready = mpg123_init() == MPG123_OK;
    return ready;
}

juce::InputStream& streamOf (void* stream)
{
    return *static_cast<juce::InputStream*> (stream);
}

mpg123_ssize_t readFrames (void* stream, void* dest, size_t count)
{
    return streamOf (stream).read (dest, (int)juce::jmin (count, (size_t)std::numeric_limits<int>::max()));
}

/** The frames' end is known only once they are all found: seeking from it is refused (and never
    asked for, with MPG123_NO_PEEK_END). */
off_t seekFrames (void* stream, off_t offset, int whence)
{
    auto& in = streamOf (stream);
    const auto from = whence == SEEK_SET ? (juce::int64)0 : whence == SEEK_CUR ? in.getPosition() : (juce::int64)-1;

    if (from < 0 || from + offset < 0 || ! in.setPosition (from + offset))
        return -1;

    return (off_t)in.getPosition();
}

/** No gapless trimming (the delays and the padding are the caller's to take off), no
    resampling and no channel forcing, nothing printed, and no search for a frame past one that
    cannot be read: the frames come whole and back to back, so a frame lost is damage, not a
    stretch to skip. The frames may be stepped back in (libmpg123 does so after a look at the
    next header), but their end is not looked for: it is known only once they are found. Whether the first frame is a Xing/Info frame is Mp3Layout's to say (the
    delays counted before the audio follow from it): libmpg123 is never handed that frame, and
    takes any other as audio. */
constexpr long decoderFlags =
    MPG123_QUIET | MPG123_NO_RESYNC | MPG123_IGNORE_INFOFRAME | MPG123_NO_PEEK_END | MPG123_FORCE_SEEKABLE;

/** The bytes of the frame Mp3Layout takes for a Xing/Info frame; 0 when it found none. */
juce::int64 infoFrameBytes (Mp3FrameStream& frames)
{
    const auto& layout = frames.getLayout();
    return layout.infoFrame ? juce::jmin ((juce::int64)layout.first.bytes, frames.getTotalLength()) : 0;
}
} // namespace

Mpg123Reader::Mpg123Reader (std::unique_ptr<Mp3FrameStream> source)
    : juce::AudioFormatReader (source.get(), juce::MP3AudioFormat().getFormatName()),
      frames (*source),
      audioFrames (source.get(), infoFrameBytes (*source), -1, false)
{
    source.release();
    bitsPerSample = 32;
    usesFloatingPointData = true;
}

Mpg123Reader::~Mpg123Reader()
{
    if (handle != nullptr)
        mpg123_delete (handle);
}

std::unique_ptr<Mpg123Reader> Mpg123Reader::open (std::unique_ptr<Mp3FrameStream> frames, juce::String* problem)
{
    const auto refuse = [problem] (const juce::String& why) -> std::unique_ptr<Mpg123Reader>
    {
        if (problem != nullptr)
            *problem = why;

        return nullptr;
    };

    if (frames == nullptr || ! frames->getLayout().found)
        return refuse ({});

    if (! libraryReady())
        return refuse ("the MP3 decoder could not be started.");

    const auto first = frames->getLayout().first;
    std::unique_ptr<Mpg123Reader> reader (new Mpg123Reader (std::move (frames)));
    reader->sampleRate = first.sampleRate;
    reader->numChannels = (unsigned int)first.channels;

    int error = MPG123_OK;
    reader->handle = mpg123_new (nullptr, &error);
    auto* handle = reader->handle;

    // Only the stream's own rate and channels, as floats: anything else is an error, not a
    // conversion.
    if (handle == nullptr || mpg123_param (handle, MPG123_FLAGS, decoderFlags, 0.0) != MPG123_OK ||
        mpg123_format_none (handle) != MPG123_OK ||
        mpg123_format (handle, first.sampleRate, first.channels == 1 ? MPG123_MONO : MPG123_STEREO,
                       MPG123_ENC_FLOAT_32) != MPG123_OK ||
        mpg123_replace_reader_handle (handle, readFrames, seekFrames, nullptr) != MPG123_OK)
        return refuse ("the MP3 decoder could not be started.");

    juce::String why;

    if (! reader->start (why))
        return refuse (why);

    // The Xing/Info frame's count when it gives one; else the bytes over the first frame's.
    const auto counted = reader->frames.getLayout().infoFrames;
    reader->lengthInSamples =
        (counted > 0 ? counted : reader->audioFrames.getTotalLength() / first.bytes) * first.samplesPerFrame;

    if (reader->lengthInSamples <= 0)
        return refuse ({});

    return reader;
}

bool Mpg123Reader::start (juce::String& why)
{
    mpg123_close (handle);
    decoded = nullptr;
    decodedSamples = used = 0;
    next = 0;
    ended = true;

    long rate = 0;
    int channels = 0, encoding = 0;

    if (! audioFrames.setPosition (0) || mpg123_open_handle (handle, &audioFrames) != MPG123_OK ||
        mpg123_getformat (handle, &rate, &channels, &encoding) != MPG123_OK)
        return false;

    if ((double)rate != sampleRate || channels != (int)numChannels || encoding != MPG123_ENC_FLOAT_32)
    {
        const auto describe = [] (int count, double hertz)
        {
            return juce::String (count) + (count == 1 ? " channel at " : " channels at ") + juce::String (hertz, 0) +
                   " Hz";
        };

        why = "its decoder reads " + describe (channels, (double)rate) + ", its frames hold " +
              describe ((int)numChannels, sampleRate) + ".";
        return false;
    }

    ended = false;
    return true;
}

bool Mpg123Reader::decodeFrame()
{
    decoded = nullptr;
    decodedSamples = used = 0;

    while (! ended)
    {
        off_t frame = 0;
        unsigned char* audio = nullptr;
        size_t bytes = 0;
        const auto result = mpg123_decode_frame (handle, &frame, &audio, &bytes);

        if (result == MPG123_OK && bytes > 0 && audio != nullptr)
        {
            decoded = reinterpret_cast<const float*> (audio);
            decodedSamples = (int)(bytes / (sizeof (float) * numChannels));
            return true;
        }

        // The format table holds the stream's format alone: it cannot change.
        if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
            ended = true;
    }

    return false;
}

bool Mpg123Reader::moveTo (juce::int64 position)
{
    // Back within the frame decoded last, or to the start of the frames.
    if (position < next && position >= next - used)
    {
        used -= (int)(next - position);
        next = position;
    }
    else if (position < next)
    {
        juce::String why;

        if (! start (why))
            return false;
    }

    // Forwards the frames are decoded, as a read from the start decodes them.
    while (position > next)
    {
        if (used == decodedSamples && ! decodeFrame())
            return false;

        const auto skipped = (int)juce::jmin ((juce::int64)(decodedSamples - used), position - next);
        used += skipped;
        next += skipped;
    }

    return true;
}

bool Mpg123Reader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                juce::int64 startSampleInFile, int numSamples)
{
    auto* const* dest = reinterpret_cast<float* const*> (destChannels);
    const auto channels = juce::jmin (numDestChannels, (int)numChannels);
    const auto reached = moveTo (startSampleInFile);

    while (numSamples > 0)
    {
        if (! reached || (used == decodedSamples && ! decodeFrame()))
        {
            // Past the end of the audio, or where it broke off: silence, and the read fails.
            for (int ch = 0; ch < numDestChannels; ++ch)
                if (dest[ch] != nullptr)
                    juce::FloatVectorOperations::clear (dest[ch] + startOffsetInDestBuffer, numSamples);

            return false;
        }

        const auto count = juce::jmin (numSamples, decodedSamples - used);
        const auto* from = decoded + (size_t)used * numChannels;

        for (int ch = 0; ch < channels; ++ch)
            if (auto* to = dest[ch]; to != nullptr)
                for (int i = 0; i < count; ++i)
                    to[startOffsetInDestBuffer + i] = from[(size_t)i * numChannels + (size_t)ch];

        used += count;
        next += count;
        startOffsetInDestBuffer += count;
        numSamples -= count;
    }

    return true;
}
