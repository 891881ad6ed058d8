/*
 * Wraps a reader of floating-point audio so that every read goes on to the wrapped reader, then
 * has its infinities and NaNs set to zero and counted. The constructor copies the wrapped reader's
 * format fields, so the wrapper describes the same stream. readSamples adds each read's count to
 * an atomic total, which replacedBy reads back and describeReplaced words for the user.
 */
#include "storage/FiniteSampleReader.h"

#include <cstdint>
#include <cstring>

std::unique_ptr<juce::AudioFormatReader> FiniteSampleReader::wrap (std::unique_ptr<juce::AudioFormatReader> reader)
{
    // A null reader comes back as null, and an integer reader comes back unwrapped, so replacedBy
    // gives 0 for it.
    if (reader == nullptr || ! reader->usesFloatingPointData)
        return reader;

    return std::unique_ptr<juce::AudioFormatReader> (new FiniteSampleReader (std::move (reader)));
}

juce::int64 FiniteSampleReader::replacedBy (const juce::AudioFormatReader& reader) noexcept
{
    const auto* finite = dynamic_cast<const FiniteSampleReader*> (&reader);
    // A relaxed load is enough because the count is a tally that orders no other data.
    return finite != nullptr ? finite->replaced.load (std::memory_order_relaxed) : 0;
}

juce::String FiniteSampleReader::describeReplaced (const juce::String& name, juce::int64 count, const juce::String& done)
{
    const bool one = count == 1;
    return name + " holds " + juce::String (count) + (one ? " sample that is not a number" : " samples that are not numbers") +
           " (infinite or undefined): " + (one ? "it was " : "they were ") + done + " as silence.";
}

int FiniteSampleReader::silenceNonFinite (float* samples, int numSamples) noexcept
{
    // An exponent of all ones is an infinity or a NaN. Such a sample is masked to +0 without a
    // branch, so that the loop stays one pass the compiler can widen.
    constexpr std::uint32_t exponent = 0x7f800000u;
    int found = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        std::uint32_t bits;
        // memcpy reads the float's bits without treating a float object as an integer, which the
        // language does not allow.
        std::memcpy (&bits, samples + i, sizeof (bits));
        const auto notFinite = (std::uint32_t)((bits & exponent) == exponent);
        // For a finite sample notFinite is 0 and the mask 0 - 1 wraps to all ones, so the bits
        // stay. For an infinity or NaN it is 1, and the mask 0 clears the sample to +0.
        bits &= notFinite - 1u;
        std::memcpy (samples + i, &bits, sizeof (bits));
        found += (int)notFinite;
    }

    return found;
}

// No stream goes to the base class, because every read goes through source.
FiniteSampleReader::FiniteSampleReader (std::unique_ptr<juce::AudioFormatReader> wrapped)
    : juce::AudioFormatReader (nullptr, wrapped->getFormatName()), source (std::move (wrapped))
{
    sampleRate = source->sampleRate;
    bitsPerSample = source->bitsPerSample;
    lengthInSamples = source->lengthInSamples;
    numChannels = source->numChannels;
    usesFloatingPointData = source->usesFloatingPointData;
    metadataValues = source->metadataValues;
}

bool FiniteSampleReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                      juce::int64 startSampleInFile, int numSamples)
{
    const auto read =
        source->readSamples (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples);

    // What a read that failed left behind is checked too: part of it came from the file.
    juce::int64 found = 0;

    for (int ch = 0; ch < numDestChannels; ++ch)
        if (destChannels[ch] != nullptr)
            found += silenceNonFinite (reinterpret_cast<float*> (destChannels[ch]) + startOffsetInDestBuffer, numSamples);

    // A read with nothing to replace leaves the atomic untouched.
    if (found > 0)
        replaced.fetch_add (found, std::memory_order_relaxed);

    // The source's result is passed on unchanged, so a failed read still fails after its samples
    // are cleaned.
    return read;
}

juce::AudioChannelSet FiniteSampleReader::getChannelLayout()
{
    return source->getChannelLayout();
}
