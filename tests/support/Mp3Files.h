#pragma once

#include "tests/support/AudioTestUtils.h"

#include <juce_audio_formats/juce_audio_formats.h>

/** MP3 files made at test time by Debian's lame encoder, as a musician's files are made. */
namespace Mp3Files
{
/** Writes the audio to a 16-bit WAV file. */
inline bool writeWav (const juce::File& wav, const juce::AudioBuffer<float>& audio, double rate)
{
    wav.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (wav);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (stream.get(), rate, (unsigned int)audio.getNumChannels(), 16, {}, 0));

    if (writer == nullptr)
        return false;

    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

/** Encodes a WAV file to mp3 with lame and its options (for example {"-b", "128"}, {"-V", "2"},
    "-t" for no Xing/Info frame, "--tt" and "--ta" for an ID3 tag). False when it could not be made
    (is lame installed?). */
inline bool encodeWav (const juce::File& wav, const juce::File& mp3, const juce::StringArray& options)
{
    juce::StringArray command{"lame", "--silent"};
    command.addArray (options);
    command.add (wav.getFullPathName());
    command.add (mp3.getFullPathName());
    mp3.deleteFile();

    juce::ChildProcess lame;
    return lame.start (command) && lame.waitForProcessToFinish (60000) && lame.getExitCode() == 0 && mp3.getSize() > 0;
}

/** The audio encoded to mp3 by lame with its options; the WAV it was made from is left beside
    it under the name source (deleted when none is given). */
inline bool encode (const juce::File& mp3, const juce::AudioBuffer<float>& audio, double rate,
                    const juce::StringArray& options, const juce::File& source = {})
{
    const auto wav = source != juce::File() ? source : mp3.withFileExtension ("source.wav");
    const auto made = writeWav (wav, audio, rate) && encodeWav (wav, mp3, options);

    if (source == juce::File())
        wav.deleteFile();

    return made;
}

/** A sine of 441 Hz at half of full scale, as many seconds long, on every channel, encoded to
    mp3 by lame with its options. */
inline bool encodeSine (const juce::File& mp3, int channels, double rate, double seconds,
                        const juce::StringArray& options)
{
    return encode (mp3, AudioTestUtils::makeSine (channels, (int)(rate * seconds), 441.0, rate, 0.5f), rate, options);
}

/** Loud noise for the first loudSeconds, then a quiet sine of 441 Hz to the end: lame's first
    frames of it are large, so that a length estimated from the first frame falls far short. */
inline juce::AudioBuffer<float> loudThenQuiet (int channels, double rate, double seconds, double loudSeconds = 4.0)
{
    const auto loud = (int)(rate * loudSeconds);
    auto audio = AudioTestUtils::makeSine (channels, (int)(rate * seconds), 441.0, rate, 0.05f);
    const auto noise = AudioTestUtils::makeNoise (channels, loud, 0.8f, 7);

    for (int ch = 0; ch < channels; ++ch)
        audio.copyFrom (ch, 0, noise, ch, 0, loud);

    return audio;
}

/** Keeps only the first count bytes of the file, as a download that broke off leaves it. */
inline bool keepFirstBytes (const juce::File& file, juce::int64 count)
{
    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes) || count < 0 || (size_t)count > bytes.getSize())
        return false;

    return file.replaceWithData (bytes.getData(), (size_t)count);
}

/** Overwrites count bytes of the file from offset with zeros, as a block lost on a disk or in a
    download leaves it. */
inline bool zeroBytes (const juce::File& file, juce::int64 offset, size_t count)
{
    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes) || offset < 0 || (size_t)offset + count > bytes.getSize())
        return false;

    std::memset (static_cast<char*> (bytes.getData()) + offset, 0, count);
    return file.replaceWithData (bytes.getData(), bytes.getSize());
}

/** Puts the bytes into the file at offset, as stray bytes or a tag another program added. */
inline bool insertBytes (const juce::File& file, juce::int64 offset, const juce::MemoryBlock& added)
{
    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes) || offset < 0 || (size_t)offset > bytes.getSize())
        return false;

    bytes.insert (added.getData(), added.getSize(), (size_t)offset);
    return file.replaceWithData (bytes.getData(), bytes.getSize());
}

/** Where the frame after count frames starts in an MPEG-1 layer III file that lame wrote
    without tags, each frame's size read from its header; -1 when the file holds fewer. */
inline juce::int64 frameStart (const juce::File& file, int count)
{
    static constexpr int kilobits[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static constexpr int rates[4] = {44100, 48000, 32000, 0};
    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
        return -1;

    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    size_t at = 0;

    for (int frame = 0; frame < count; ++frame)
    {
        if (at + 4 > bytes.getSize() || data[at] != 0xff || (data[at + 1] & 0xfe) != 0xfa)
            return -1;

        const auto rate = rates[(data[at + 2] >> 2) & 3];
        const auto bitrate = kilobits[data[at + 2] >> 4] * 1000;

        if (rate == 0 || bitrate == 0)
            return -1;

        at += (size_t)(144 * bitrate / rate + ((data[at + 2] >> 1) & 1));
    }

    return at < bytes.getSize() ? (juce::int64)at : -1;
}
} // namespace Mp3Files
