#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <initializer_list>

/** WAV, AIFF and FLAC files built byte by byte, so that a test can make a header say what it
    likes: chunks whose stated size or count lies, rates no file is made at, frames that do not
    match their block align. */
namespace AudioFileBytes
{
/** A chunk as written: its id, the size its header states (-1: its body's own), its body. */
struct Chunk
{
    const char* id;
    juce::int64 statedSize;
    juce::MemoryBlock body;
};

inline Chunk chunk (const char* id, juce::MemoryBlock body, juce::int64 statedSize = -1)
{
    return {id, statedSize, std::move (body)};
}

/** The chunks after a RIFF/WAVE or FORM/AIFF header, bodies padded to even sizes. */
inline juce::MemoryBlock container (const char* magic, const char* type, std::initializer_list<Chunk> chunks,
                                    bool bigEndian)
{
    juce::MemoryOutputStream body;
    body.write (type, 4);

    for (const auto& c : chunks)
    {
        const auto size = (juce::uint32) (c.statedSize >= 0 ? c.statedSize : (juce::int64)c.body.getSize());
        body.write (c.id, 4);
        bigEndian ? body.writeIntBigEndian ((int)size) : body.writeInt ((int)size);
        body << c.body;

        if ((c.body.getSize() & 1) != 0)
            body.writeByte (0);
    }

    juce::MemoryOutputStream out;
    out.write (magic, 4);
    bigEndian ? out.writeIntBigEndian ((int)body.getDataSize()) : out.writeInt ((int)body.getDataSize());
    out << body.getMemoryBlock();
    return out.getMemoryBlock();
}

inline juce::MemoryBlock wav (std::initializer_list<Chunk> chunks)
{
    return container ("RIFF", "WAVE", chunks, false);
}

inline juce::MemoryBlock aiff (std::initializer_list<Chunk> chunks)
{
    return container ("FORM", "AIFF", chunks, true);
}

/** The body of a 16-byte "fmt " chunk, every field as given. */
inline juce::MemoryBlock fmtFields (int format, int channels, juce::uint32 rate, juce::uint32 bytesPerSecond,
                                    int blockAlign, int bits)
{
    juce::MemoryOutputStream out;
    out.writeShort ((short)format);
    out.writeShort ((short)channels);
    out.writeInt ((int)rate);
    out.writeInt ((int)bytesPerSecond);
    out.writeShort ((short)blockAlign);
    out.writeShort ((short)bits);
    return out.getMemoryBlock();
}

/** The body of a PCM "fmt " chunk; blockAlign -1 is the true one. */
inline juce::MemoryBlock fmt (int channels, juce::uint32 rate, int bits, int blockAlign = -1)
{
    return fmtFields (1, channels, rate, rate * (juce::uint32) (channels * bits / 8),
                      blockAlign >= 0 ? blockAlign : channels * bits / 8, bits);
}

/** A mono WAV whose rate is all ones and whose samples are 72 bits, with 18 bytes of data: 62
    bytes in all. JUCE's WAV reader divides the bytes per second (0x80000000) by such a rate as
    ints, INT_MIN by -1, which traps. formatBytes: how much of its 16-byte "fmt " chunk there is;
    in a shorter one the bits are the next chunk's name. */
inline juce::MemoryBlock rateOfAllOnes (size_t formatBytes = 16)
{
    auto format = fmtFields (1, 1, 0xffffffffu, 0x80000000u, 9, 72);
    format.setSize (formatBytes);
    return wav ({chunk ("fmt ", std::move (format)), chunk ("data", juce::MemoryBlock (18, true))});
}

/** An RF64 file: its "ds64" chunk states the RIFF and data sizes given (the 32-bit sizes they
    stand for are all ones), then the chunks. */
inline juce::MemoryBlock rf64 (juce::uint64 riffSize, juce::uint64 dataSize, std::initializer_list<Chunk> chunks)
{
    juce::MemoryOutputStream ds64;
    ds64.writeInt64 ((juce::int64)riffSize);
    ds64.writeInt64 ((juce::int64)dataSize);
    ds64.writeInt64 (0); // sample count
    ds64.writeInt (0);   // no table of other sizes

    juce::MemoryOutputStream out;
    out.write ("RF64", 4);
    out.writeInt (-1);
    out.write ("WAVE", 4);
    out.write ("ds64", 4);
    out.writeInt ((int)ds64.getDataSize());
    out << ds64.getMemoryBlock();

    for (const auto& c : chunks)
    {
        out.write (c.id, 4);
        out.writeInt ((int)(c.statedSize >= 0 ? c.statedSize : (juce::int64)c.body.getSize()));
        out << c.body;

        if ((c.body.getSize() & 1) != 0)
            out.writeByte (0);
    }

    return out.getMemoryBlock();
}

/** The body of an AIFF "COMM" chunk, its rate as the 80-bit number the format stores. */
inline juce::MemoryBlock comm (int channels, juce::uint32 frames, int bits, double rate)
{
    juce::MemoryOutputStream out;
    out.writeShortBigEndian ((short)channels);
    out.writeIntBigEndian ((int)frames);
    out.writeShortBigEndian ((short)bits);
    const auto exponent = (int)std::floor (std::log2 (rate));
    out.writeShortBigEndian ((short)(16383 + exponent));
    const auto mantissa = (juce::uint64) (rate * std::pow (2.0, 63 - exponent));
    out.writeInt64BigEndian ((juce::int64)mantissa);
    return out.getMemoryBlock();
}

/** 16-bit samples of the buffer's channels, interleaved. */
inline juce::MemoryBlock pcm16 (const juce::AudioBuffer<float>& audio, bool bigEndian = false)
{
    juce::MemoryOutputStream out;

    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        {
            const auto value = (short)juce::roundToInt (juce::jlimit (-1.0f, 1.0f, audio.getSample (ch, i)) * 32767.0f);
            bigEndian ? out.writeShortBigEndian (value) : out.writeShort (value);
        }

    return out.getMemoryBlock();
}

/** An AIFF "SSND" body: offset and block size 0, then the samples. */
inline juce::MemoryBlock ssnd (const juce::MemoryBlock& samples)
{
    juce::MemoryOutputStream out;
    out.writeInt (0);
    out.writeInt (0);
    out << samples;
    return out.getMemoryBlock();
}

/** A FLAC stream of its STREAMINFO alone (no frames): what a reader sizes itself from. */
inline juce::MemoryBlock flacStreamInfo (juce::uint32 rate, int channels, int bits, juce::uint64 totalSamples)
{
    juce::MemoryOutputStream out;
    out.write ("fLaC", 4);
    out.writeByte ((char)0x80); // the last metadata block, STREAMINFO
    out.writeByte (0);
    out.writeByte (0);
    out.writeByte (34);
    out.writeShortBigEndian (4096); // block sizes
    out.writeShortBigEndian (4096);
    out.writeByte (0); // frame sizes unknown
    out.writeShortBigEndian (0);
    out.writeByte (0);
    out.writeShortBigEndian (0);
    // 20 bits of rate, 3 of channels - 1, 5 of bits - 1, 36 of samples.
    const auto packed = ((juce::uint64)rate << 44) | ((juce::uint64)(channels - 1) << 41) |
                        ((juce::uint64)(bits - 1) << 36) | (totalSamples & 0xfffffffffULL);
    out.writeInt64BigEndian ((juce::int64)packed);
    out.writeRepeatedByte (0, 16); // MD5
    return out.getMemoryBlock();
}
} // namespace AudioFileBytes
