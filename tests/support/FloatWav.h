#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <limits>
#include <memory>

/** 32-bit float WAV files, written bit for bit: infinities and NaN stay in them as a damaged or
    hostile file holds them. */
namespace FloatWav
{
inline bool write (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (stream.get(), rate, (unsigned int)audio.getNumChannels(), 32, {}, 0));

    if (writer == nullptr)
        return false;

    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

/** Sample i of a stretch that is no number: +infinity, -infinity and NaN in turn. */
inline float notANumber (int i)
{
    constexpr auto infinity = std::numeric_limits<float>::infinity();
    return i % 3 == 0 ? infinity : i % 3 == 1 ? -infinity : std::numeric_limits<float>::quiet_NaN();
}
} // namespace FloatWav
