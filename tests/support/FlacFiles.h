#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <FLAC/stream_encoder.h>

#include <vector>

/** FLAC streams made at test time by libFLAC's encoder, of any width FLAC holds, and where their
    frames lie, so that a test can cut, damage or splice a stream at a frame. */
namespace FlacFiles
{
/** Integer samples, one vector per channel. */
using Samples = std::vector<std::vector<int>>;

struct Encoded
{
    juce::MemoryBlock bytes;
    /** The byte each frame starts at. */
    std::vector<size_t> frameStarts;
};

/** Noise over the whole range of the width. */
inline Samples noise (int channels, int length, int bits, juce::int64 seed = 1)
{
    juce::Random random (seed);
    const auto range = (juce::int64)1 << bits;
    Samples samples ((size_t)channels, std::vector<int> ((size_t)length));

    for (auto& channel : samples)
        for (auto& sample : channel)
            sample = (int)((juce::int64) ((juce::uint64)random.nextInt64() % (juce::uint64)range) - range / 2);

    return samples;
}

/** The samples in frames of blockSize, STREAMINFO counting them (the encoder is not given a seek,
    so it writes STREAMINFO once, before the frames, with the count it was told). */
inline Encoded encode (const Samples& samples, int bits, unsigned int rate, unsigned int blockSize = 4096)
{
    Encoded encoded;
    auto* encoder = FLAC__stream_encoder_new();
    const auto length = samples.front().size();

    const auto write = [] (const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes, uint32_t frameSamples,
                           uint32_t, void* data)
    {
        auto& out = *static_cast<Encoded*> (data);

        if (frameSamples > 0)
            out.frameStarts.push_back (out.bytes.getSize());

        out.bytes.append (buffer, bytes);
        return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
    };

    FLAC__stream_encoder_set_streamable_subset (encoder, false);
    FLAC__stream_encoder_set_channels (encoder, (unsigned int)samples.size());
    FLAC__stream_encoder_set_bits_per_sample (encoder, (unsigned int)bits);
    FLAC__stream_encoder_set_sample_rate (encoder, rate);
    FLAC__stream_encoder_set_blocksize (encoder, blockSize);
    FLAC__stream_encoder_set_total_samples_estimate (encoder, length);

    if (FLAC__stream_encoder_init_stream (encoder, write, nullptr, nullptr, nullptr, &encoded) ==
        FLAC__STREAM_ENCODER_INIT_STATUS_OK)
    {
        std::vector<const FLAC__int32*> channels;

        for (const auto& channel : samples)
            channels.push_back (channel.data());

        FLAC__stream_encoder_process (encoder, channels.data(), (unsigned int)length);
        FLAC__stream_encoder_finish (encoder);
    }

    FLAC__stream_encoder_delete (encoder);
    return encoded;
}

/** The stream with the count of its STREAMINFO (the low 36 bits of the eight bytes after the
    block sizes and frame sizes) made count. */
inline juce::MemoryBlock withCount (juce::MemoryBlock bytes, juce::uint64 count)
{
    constexpr size_t at = 4 + 4 + 10; // "fLaC", the block's header, sizes
    auto* data = static_cast<juce::uint8*> (bytes.getData());
    juce::uint64 packed = 0;

    for (size_t i = 0; i < 8; ++i)
        packed = (packed << 8) | data[at + i];

    packed = (packed & ~0xfffffffffULL) | (count & 0xfffffffffULL);

    for (size_t i = 0; i < 8; ++i)
        data[at + i] = (juce::uint8) (packed >> (8 * (7 - i)));

    return bytes;
}

/** A sample of the width as JUCE's integer readers give it: left-justified in 32 bits. */
inline int leftJustified (int sample, int bits)
{
    return (int)((juce::uint32)sample << (32 - bits));
}
} // namespace FlacFiles
