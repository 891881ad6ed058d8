#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** The one way the program opens audio files: track files, imports, drum samples. Call it
    instead of AudioFormatManager::createReaderFor or WavAudioFormat::createReaderFor.

    JUCE's readers trust their headers. A WAV or AIFF file is screened (AudioFileScreen) before
    its reader sees it: chunks and counts that cannot fit the file refuse it, and the reader's
    length is cut to the whole frames the bytes hold, so a file cut off gives no silence past its
    end and one whose sample data cannot be found gives none at all. JUCE's WAV and AIFF readers
    copy each frame through a fixed buffer and loop for ever on a frame wider than it, and the
    callers size buffers from the rate, so a reader is handed out only when its header is sane:
    1 to maximumChannels channels, 8, 16, 24 or 32 bits, a rate from minimumSampleRate to
    maximumSampleRate, a length that is not negative. Only plain files are opened (a path naming
    a pipe or a device would block). A refused file gives nullptr and, when problem is given, a
    message that names it.

    MP3 and FLAC files are decoded by readers of the program's own over libmpg123 and libFLAC
    (Mp3Reader, FlacReader): JUCE's readers of those formats never see the bytes.

    Every reader handed out gives silence for a sample that is not a finite number, and counts
    them (FiniteSampleReader::replacedBy). */
struct GuardedAudioReader
{
    static constexpr int maximumChannels = 64;
    /** The rates audio files are made at lie within these. */
    static constexpr double minimumSampleRate = 1000.0;
    static constexpr double maximumSampleRate = 768000.0;

    /** A format the manager knows for the file's extension, or, byContent, whichever of its
        formats reads the bytes. */
    static std::unique_ptr<juce::AudioFormatReader> open (juce::AudioFormatManager& formats, const juce::File& file,
                                                          juce::String* problem = nullptr, bool byContent = false);

    /** A WAV file only (the reel's track files). */
    static std::unique_ptr<juce::AudioFormatReader> openWav (const juce::File& file, juce::String* problem = nullptr);

    /** A file held in memory, in any format the manager knows; the bytes must outlive the
        reader. */
    static std::unique_ptr<juce::AudioFormatReader> openMemory (juce::AudioFormatManager& formats, const void* data,
                                                                size_t numBytes);

    /** Where a file's audio lies among the samples its reader gives, and how much there is. */
    struct Extent
    {
        /** Samples the reader gives before the file's first sample of audio: an MP3 decoder's
            own delay, and the encoder's as the file's LAME tag records it. */
        juce::int64 lead = 0;
        /** Samples of audio from lead on that can be read, at most the upTo asked for. */
        juce::int64 length = 0;
        /** Samples of audio the file holds in all; -1 when that is not known (a file that goes
            on past upTo and whose frames cannot be counted). */
        juce::int64 total = -1;
        /** Samples of audio the file's header declares; -1 when it only estimates. */
        juce::int64 declared = -1;
        /** The file's data breaks off at total, before the end its header declares or where
            the header declares none: damaged or cut off there. */
        bool breaksOff = false;

        /** The audio ends before its header says: the file was cut off (a broken download). */
        bool endsEarly() const noexcept { return breaksOff || (declared >= 0 && total >= 0 && total < declared); }
    };

    /** Measures the audio of the file up to upTo samples, in one pass over it before anything
        is done with it. A WAV or AIFF file's whole frames are counted from its layout, a FLAC
        file is decoded up to upTo and ends where its stream breaks. An MP3's length is found
        from its frames, whatever its header estimates, and the encoder's delay and padding its
        LAME tag records are left out; it fails, naming the file, when the reading breaks off
        with part of the file never taken in: the file is damaged there. */
    static juce::Result measure (juce::AudioFormatManager& formats, const juce::File& file, juce::int64 upTo,
                                 Extent& extent);

    /** Whether a reader that was just created may read: the header checks above. */
    static juce::Result checkHeader (const juce::AudioFormatReader& reader);

    /** The checks of channels, bits and rate alone, for a header read before any reader. */
    static juce::Result checkFormat (int channels, int bits, double sampleRate);

    /** The check of the rate alone, for a header whose rate the reader would divide by. */
    static juce::Result checkSampleRate (double sampleRate);
};
