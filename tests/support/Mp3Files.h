#pragma once

#include "tests/support/AudioTestUtils.h"

#include <juce_audio_formats/juce_audio_formats.h>

/** MP3 files made at test time by Debian's lame encoder, as a musician's files are made. */
namespace Mp3Files
{
/** A sine of 441 Hz at half of full scale, as many seconds long, on every channel, encoded to
    mp3 by lame with its options (for example {"-b", "128"} or {"-V", "2"}, "--tt" and "--ta" for
    a tag). False when it could not be made (is lame installed?). */
inline bool encodeSine (const juce::File& mp3, int channels, double rate, double seconds,
                        const juce::StringArray& options)
{
    const auto wav = mp3.withFileExtension ("source.wav");
    const auto sine = AudioTestUtils::makeSine (channels, (int)(rate * seconds), 441.0, rate, 0.5f);
    wav.deleteFile();
    mp3.deleteFile();

    {
        auto stream = std::make_unique<juce::FileOutputStream> (wav);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (stream.get(), rate, (unsigned int)channels, 16, {}, 0));

        if (writer == nullptr)
            return false;

        stream.release();

        if (! writer->writeFromAudioSampleBuffer (sine, 0, sine.getNumSamples()))
            return false;
    }

    juce::StringArray command{"lame", "--silent"};
    command.addArray (options);
    command.add (wav.getFullPathName());
    command.add (mp3.getFullPathName());

    juce::ChildProcess lame;
    const auto made = lame.start (command) && lame.waitForProcessToFinish (60000) && lame.getExitCode() == 0;
    wav.deleteFile();
    return made && mp3.getSize() > 0;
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
} // namespace Mp3Files
