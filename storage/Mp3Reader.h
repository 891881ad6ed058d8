#pragma once

#include "storage/GuardedAudioReader.h"

/** How GuardedAudioReader opens and measures an MP3: libmpg123 (Mpg123Reader) is handed only
    the frames Mp3FrameStream finds, from the real first frame to the last before the tags at the
    end, so its rate is the stream's, its Info frame is found, and what is counted is what is
    decoded. */
struct Mp3Reader
{
    /** A reader of the file's frames, or nullptr and, when problem is given, why not. */
    static std::unique_ptr<juce::AudioFormatReader> open (const juce::File& file, juce::String* problem = nullptr);

    /** The same from a stream of the file's bytes, named as the file for the messages. */
    static std::unique_ptr<juce::AudioFormatReader> open (std::unique_ptr<juce::InputStream> source,
                                                          const juce::String& name, juce::String* problem = nullptr);

    /** Measures the audio as GuardedAudioReader::measure does, with the reader open gave (any
        other reader is refused): decoded strictly forwards frame by frame, no further than the
        lead and the upTo samples asked for, so a long file is read no further than the tape
        holds. The encoder's delay and padding its LAME tag records are left out; a stretch of
        the file lost before that point fails, naming the file. */
    static juce::Result measure (juce::AudioFormatReader& reader, const juce::String& name, juce::int64 upTo,
                                 GuardedAudioReader::Extent& extent);
};
