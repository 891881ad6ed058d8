#pragma once

#include "storage/GuardedAudioReader.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** The sample a reel's track file holds at an index; 0 when the file cannot be read or is
    shorter. */
inline float sampleInTrackFile (const juce::File& trackFile, int index)
{
    const auto reader = GuardedAudioReader::openWav (trackFile);
    juce::AudioBuffer<float> audio (1, index + 1);
    audio.clear();

    if (reader != nullptr)
        reader->read (&audio, 0, index + 1, 0, true, false);

    return audio.getSample (0, index);
}
