#include "storage/GuardedAudioReader.h"
#include "tests/support/AudioFileBytes.h"
#include "tests/support/AudioTestUtils.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

// Named: the files of a test folder may be compiled together.
namespace HeaderReading
{
using namespace AudioFileBytes;

constexpr int frames = 4800;

/** A mono tone at 48 kHz and the 16-bit samples a file holds of it. */
juce::AudioBuffer<float> tone()
{
    return AudioTestUtils::makeSine (1, frames, 441.0, 48000.0, 0.5f);
}

/** An AIFF "FVER" chunk of the version given: the reader knows one version alone. */
Chunk version (juce::uint32 stamp)
{
    juce::MemoryOutputStream out;
    out.writeIntBigEndian ((int)stamp);
    return chunk ("FVER", out.getMemoryBlock());
}

/** Where the screen and JUCE's reader would read one header two ways, the file is read as
    its bytes hold it, or refused with why: never read from a place nobody found, nor in
    another sample format than the one it holds. */
TEST (HeaderReadingTest, AFileIsReadAsItsBytesHoldItOrRefused)
{
    TempDir temp{"dravin8-header-reading"};
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    const auto source = tone();
    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
        const char* refusal; // nullptr: the file reads as the tone
    } cases[] = {
        // The reader stops its walk at the version it does not know, before the sound, and would read
        // from a start it never set (first here: no reader before it left one in its memory).
        {"unknown-version.aiff",
         aiff ({chunk ("COMM", comm (1, frames, 16, 48000.0)), version (0x12345678),
                chunk ("SSND", ssnd (pcm16 (source, true)))}),
         nullptr},
        {"version.aiff",
         aiff ({chunk ("COMM", comm (1, frames, 16, 48000.0)), version (0xa2805140),
                chunk ("SSND", ssnd (pcm16 (source, true)))}),
         nullptr},
        // Floats of 16 or 24 bits: the reader gives the integers as if they were floats' bits.
        {"float16.wav", wav ({chunk ("fmt ", fmtFields (3, 1, 48000, 96000, 2, 16)), chunk ("data", pcm16 (source))}),
         "floating-point samples of 16 bits"},
        {"float24.wav",
         wav ({chunk ("fmt ", fmtFields (3, 1, 48000, 144000, 3, 24)),
               chunk ("data", juce::MemoryBlock (3 * frames, true))}),
         "floating-point samples of 24 bits"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = temp / c.name;
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        juce::String problem;
        const auto reader = GuardedAudioReader::open (formats, file, &problem);

        if (c.refusal != nullptr)
        {
            EXPECT_EQ (reader, nullptr);
            EXPECT_TRUE (problem.contains (c.name) && problem.contains (c.refusal)) << problem;
            continue;
        }

        ASSERT_NE (reader, nullptr) << problem;
        ASSERT_EQ (reader->lengthInSamples, frames);
        juce::AudioBuffer<float> read (1, frames);
        ASSERT_TRUE (reader->read (&read, 0, frames, 0, true, false));

        for (int i = 0; i < frames; ++i)
            ASSERT_NEAR (read.getSample (0, i), source.getSample (0, i), 1.0f / 32000.0f) << "at " << i;
    }
}
} // namespace HeaderReading
