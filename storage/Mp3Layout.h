#pragma once

#include <juce_core/juce_core.h>

/** What an MP3 file says of its own length and delays, read from its bytes rather than taken
    from the decoder: JUCE's reader estimates the length from the first frame when the file has
    no Xing/Info frame (wrong for a file of variable rate) and ignores the encoder's delay and
    padding that the LAME tag records. Every field is read with its bounds checked: the file is
    untrusted. Reached only through GuardedAudioReader. */
struct Mp3Layout
{
    /** The decoder's own delay in samples (layer III's filter banks), before any audio. */
    static constexpr int decoderDelay = 529;

    /** A frame header was found where the audio starts. */
    bool found = false;
    int layer = 0;
    int sampleRate = 0;
    int samplesPerFrame = 0;
    /** The first frame is a Xing/Info frame: the decoder passes over it, so it is no audio. */
    bool infoFrame = false;
    /** Audio frames the Xing/Info frame counts (itself left out); -1 when it gives none. */
    juce::int64 infoFrames = -1;
    /** The encoder's delay and the padding after its last sample, from the LAME tag; -1 when the
        file has no such tag. */
    int encoderDelay = -1;
    int padding = -1;
    /** Where the first frame starts in the file. */
    juce::int64 firstFrame = 0;

    /** Samples the decoder gives before the file's first sample of audio. */
    juce::int64 lead() const noexcept;

    /** The layout of the file's first frame; found stays false when the file holds no frame
        header near its start. */
    static Mp3Layout read (const juce::File& file);

    /** Audio frames the file really holds, walked header by header from the first frame to the
        end of the file without decoding (junk between frames is stepped over); -1 when the
        frames cannot be walked (free-format bit rate). */
    juce::int64 countFrames (const juce::File& file) const;
};
