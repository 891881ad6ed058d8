#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>

/** Hands on what another reader gives, with every sample that is not a finite number (an
    infinity or a NaN, which a damaged or hostile float file can hold) replaced by silence as it
    is read, on the reading thread. One such sample stays in the state of every filter it
    reaches: a resampler or a tape head would ring with it for the rest of the file. The reader
    counts what it replaced, so that its caller can tell the user.

    Only readers of floating-point data are wrapped: integer samples are always finite. Length,
    rate, channels, bits, metadata, channel layout and format name are the wrapped reader's, and
    every read (any destination offset, null channels, past the end) is the wrapped reader's
    read. */
class FiniteSampleReader : public juce::AudioFormatReader
{
public:
    /** The reader wrapped when it gives floating-point data, otherwise the reader itself. */
    static std::unique_ptr<juce::AudioFormatReader> wrap (std::unique_ptr<juce::AudioFormatReader> reader);

    /** Samples the reader has replaced by silence so far, each channel's counted; 0 for a reader
        wrap left as it was. */
    static juce::int64 replacedBy (const juce::AudioFormatReader& reader) noexcept;

    /** What to tell the user of a file that held such samples: "\"x.wav\" holds 100 samples
        that are not numbers (infinite or undefined): they were printed as silence.", with done
        ("printed", "loaded") saying what became of them. */
    static juce::String describeReplaced (const juce::String& name, juce::int64 count, const juce::String& done);

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    juce::AudioChannelSet getChannelLayout() override;

private:
    explicit FiniteSampleReader (std::unique_ptr<juce::AudioFormatReader> wrapped);

    /** Replaces the samples that are not finite by 0 in one pass; returns how many there were. */
    static int silenceNonFinite (float* samples, int numSamples) noexcept;

    std::unique_ptr<juce::AudioFormatReader> source;
    std::atomic<juce::int64> replaced{0};

    JUCE_DECLARE_NON_COPYABLE (FiniteSampleReader)
};
