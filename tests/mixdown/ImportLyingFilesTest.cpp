// Files whose header claims more than their bytes hold, imported over a take: what the file does
// not hold must never reach the tape, and the user is told or the file refused.

#include "storage/GuardedAudioReader.h"
#include "tests/mixdown/MixdownFixture.h"
#include "tests/support/AudioFileBytes.h"
#include "tests/support/AudioTestUtils.h"

using namespace AudioFileBytes;

namespace LyingFiles
{
/** A 30-second reel at 48 kHz whose tracks all hold an earlier take (a steady level). */
class ImportOverATakeTest : public MixdownProcessorTest
{
protected:
    static constexpr double reelRate = 48000.0;
    // The level every sample of every track holds before an import; a sample that differs from it
    // was written by the import, which is how changedOutside and keptWithin tell what was printed
    // from the take.
    static constexpr float take = 0.25f;
    // 1.0 s at reelRate, the same time the first two tests pass to importAudioToTrack, so imported
    // samples start here.
    static constexpr int start = 48000; // imports land at one second

    // The tests also call this at the top of each case, so every case starts from a full take on a
    // reel with no unsaved changes.
    void SetUp() override
    {
        // Eight tracks of 30 s at 48 kHz: 1,440,000 samples a track.
        makeReel (8, 30.0, reelRate);

        for (auto& track : p.tracks)
        {
            auto& audio = track.getAudio();
            juce::FloatVectorOperations::fill (audio.getWritePointer (0), take, audio.getNumSamples());
            audio.setNotClear();
            // A full recorded length, dirty cleared and clearUnsavedChanges make the reel look
            // saved, so any later hasUnsavedChanges() comes from the import alone.
            track.recordedLength = audio.getNumSamples();
            track.dirty = false;
        }

        p.clearUnsavedChanges();
    }

    // Only channel 0 of the track is read.
    const float* tape (int track) { return p.tracks[(size_t)track].getAudio().getReadPointer (0); }

    // Track 0's length stands for every track.
    int tapeLength() { return p.tracks[0].getAudio().getNumSamples(); }

    /** Samples of the track outside [from, to) that no longer hold the take. */
    int changedOutside (int track, int from, int to)
    {
        // With from == to the window is empty and the whole track is checked, as in changedOutside
        // (1, 0, 0).
        int changed = 0;

        for (int i = 0; i < tapeLength(); ++i)
            if ((i < from || i >= to) && tape (track)[i] != take)
                ++changed;

        return changed;
    }

    /** Samples of the track within [from, to) that still hold the take. */
    int keptWithin (int track, int from, int to)
    {
        // Exact float equality: a printed sample that happens to equal the take level is counted
        // as kept.
        return (int)std::count (tape (track) + from, tape (track) + to, take);
    }

    // replaceWithData overwrites a file of the same name, so the cases can reuse names.
    juce::File write (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        const auto file = temp / name;
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        return file;
    }

    static juce::AudioBuffer<float> tone (int channels, double seconds, double rate = reelRate)
    {
        // A 441 Hz sine at 0.5. The length is truncated: 0.5 s at 48 kHz gives 24000 frames.
        return AudioTestUtils::makeSine (channels, (int)(seconds * rate), 441.0, rate, 0.5f);
    }
};
} // namespace LyingFiles

using LyingFiles::ImportOverATakeTest;

//==============================================================================
TEST_F (ImportOverATakeTest, AFileWhoseSamplesCannotBeFoundPrintsNoMoreThanItsBytesHold)
{
    // Half a second of sound under a data chunk that claims about 2 GB: 24000 frames of two
    // bytes, whatever the block align of 0 says.
    const auto halfSecond = pcm16 (tone (1, 0.5));
    // 0x7ffffff0 bytes at two bytes a frame is 1,073,741,816 frames, about 22369.6 s at 48 kHz,
    // which rounds to the 372:50 the expected message names.
    const auto bigClaim = (juce::int64)0x7ffffff0;

    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
        // How many tape samples from start the import must overwrite; 0 means the import must
        // fail.
        int held; // samples of the file on the tape; 0: refused
        // Whether the result must report that the file ends before its header says.
        bool told;
    } cases[] = {
        {"align0.wav", wav ({chunk ("fmt ", fmt (1, 48000, 16, 0)), chunk ("data", halfSecond, bigClaim)}), 24000, true},
        {"align0-empty.wav", wav ({chunk ("fmt ", fmt (1, 48000, 16, 0)), chunk ("data", {}, bigClaim)}), 0, false},
        // 300 seconds declared, and no sound data chunk at all.
        {"nosound.aiff", aiff ({chunk ("COMM", comm (1, 300 * 48000, 16, 48000.0))}), 0, false},
        // A whole second of stereo whose block align says twice its frame.
        {"align8.wav", wav ({chunk ("fmt ", fmt (2, 48000, 16, 8)), chunk ("data", pcm16 (tone (2, 1.0)))}), 48000,
         false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Restores the full take, so one case's print cannot hide the next case's.
        SetUp();
        const auto file = write (c.name, c.bytes);

        // Track 0 at 1.0 s, which is where start points.
        const auto result = p.importAudioToTrack (file, 0, 1.0, false, 1.0f, 1.0f, false);

        if (c.held == 0)
        {
            EXPECT_TRUE (result.failed());
            // A refusal must name the file in its message and leave the reel saved.
            EXPECT_TRUE (result.getErrorMessage().contains (c.name)) << result.getErrorMessage();
            EXPECT_FALSE (p.hasUnsavedChanges());
        }
        else
        {
            ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
            // Every held sample replaced the take: 24000 for the half second under the false
            // claim, 48000 for the whole stereo second.
            EXPECT_EQ (keptWithin (0, start, start + c.held), 0);
            EXPECT_EQ (result.endsEarly(), c.told);
            EXPECT_EQ (result.describeShortfall ("the file").contains ("before the 372:50 its header gives"), c.told)
                << result.describeShortfall ("the file");

            if (! c.told)
            {
                // A file read without a shortfall says nothing, so the wrong block align of
                // align8.wav passes silently.
                EXPECT_EQ (result.describeShortfall ("the file"), "");
            }
        }

        // When held is 0 the window is empty, so a refusal must leave all of track 0 as the take.
        EXPECT_EQ (changedOutside (0, start, start + c.held), 0) << "the take was written over";
        // Split is off, so track 1 must keep the whole take.
        EXPECT_EQ (changedOutside (1, 0, 0), 0);
    }
}

//==============================================================================
TEST_F (ImportOverATakeTest, ARateNoAudioFileIsMadeAtIsRefusedBeforeAnythingIsSized)
{
    const auto frames = pcm16 (tone (1, 0.1));
    // The same 4800 mono frames every time; only the rate in the header differs.
    const auto atRate = [&frames] (juce::uint32 rate)
    { return wav ({chunk ("fmt ", fmt (1, rate, 16)), chunk ("data", frames)}); };

    // 48 kHz with the sign bit of the 80-bit number set.
    auto negative = comm (1, 4800, 16, 48000.0);
    // The OR leaves the other bits of that byte as comm wrote them.
    static_cast<juce::uint8*> (negative.getData())[8] |= 0x80;

    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
        bool refused;
    } cases[] = {
        {"200MHz.wav", atRate (200000000), true},
        {"2147483647Hz.wav", atRate (2147483647u), true},
        {"1GHz.aiff", aiff ({chunk ("COMM", comm (1, 4800, 16, 1.0e9)), chunk ("SSND", ssnd (pcm16 (tone (1, 0.1), true)))}),
         true},
        {"1MHz.flac", flacStreamInfo (1000000, 1, 16, 1 << 20), true},
        {"negative.aiff", aiff ({chunk ("COMM", negative), chunk ("SSND", ssnd (pcm16 (tone (1, 0.1), true)))}), true},
        {"500Hz.wav", atRate (500), true},
        // The edges of what files are made at are read.
        {"768kHz.wav", atRate (768000), false},
        {"1kHz.wav", atRate (1000), false},
    };

    // A separate manager, so GuardedAudioReader::open is checked on its own, apart from the import
    // path.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SetUp();
        const auto file = write (c.name, c.bytes);

        const auto result = p.importAudioToTrack (file, 0, 1.0, false, 1.0f, 1.0f, false);
        // The check runs both ways: 768 kHz and 1 kHz must import, and the rest must fail.
        EXPECT_EQ (result.failed(), c.refused) << result.getErrorMessage();

        // Every reader is refused the same way: a track file or a drum sample too.
        juce::String problem;
        // open returns nullptr on refusal and writes the reason into problem.
        EXPECT_EQ (GuardedAudioReader::open (formats, file, &problem) == nullptr, c.refused);

        if (c.refused)
        {
            // Both the import's message and the reader's must name the file and the words "sample
            // rate".
            for (const auto& message : {result.getErrorMessage(), problem})
            {
                EXPECT_TRUE (message.contains (c.name)) << message;
                EXPECT_TRUE (message.contains ("sample rate")) << message;
            }

            EXPECT_EQ (changedOutside (0, 0, 0), 0) << "the take was written over";
            EXPECT_FALSE (p.hasUnsavedChanges());
        }
    }
}

//==============================================================================
TEST_F (ImportOverATakeTest, AFlacThatBreaksOffIsPrintedAsFarAsItDecodesAndSaysWhereItEnds)
{
    // 20 s at 48 kHz, 960000 samples, written as FLAC below.
    const auto sine = AudioTestUtils::makeSine (1, (int)(20.0 * reelRate), 441.0, reelRate, 0.5f);
    const auto whole = temp / "whole.flac";
    ASSERT_TRUE (writeAudioFile (whole, sine, reelRate));
    juce::MemoryBlock intact;
    ASSERT_TRUE (whole.loadFileAsData (intact));
    // 40% of the file's bytes. The test bounds the decoded end between 6 and 8.5 s of the 20.
    const auto at = intact.getSize() * 4 / 10;

    auto cut = intact;
    cut.setSize (at);
    auto overwritten = intact;
    // The damaged copy keeps its full size but has 4096 zero bytes at the same point, so decoding
    // stops inside the file rather than at its end.
    juce::zeromem (static_cast<char*> (overwritten.getData()) + at, 4096);

    const std::pair<const char*, juce::MemoryBlock> cases[] = {{"cut.flac", cut}, {"damaged.flac", overwritten}};

    for (const auto& [name, bytes] : cases)
    {
        SCOPED_TRACE (name);
        SetUp();
        const auto file = write (name, bytes);

        // At 0:10 over the take, as the user imported it.
        const auto result = p.importAudioToTrack (file, 0, 10.0, false, 1.0f, 1.0f, false);
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        // The file ends early, but 10 s plus 20 s fits the 30 s tape, so wasCut stays false. A
        // short file and a file cut off at the tape's end are reported differently.
        ASSERT_TRUE (result.endsEarly());
        EXPECT_FALSE (result.wasCut());
        EXPECT_EQ (result.declaredSeconds, 20.0);
        EXPECT_GT (result.endsAtSeconds, 6.0);
        EXPECT_LT (result.endsAtSeconds, 8.5);
        // An end between 6 and 8.5 s formats as "00:0…".
        EXPECT_TRUE (result.describeShortfall (name).startsWith (juce::String (name) + " ends at 00:0"))
            << result.describeShortfall (name);
        EXPECT_TRUE (result.describeShortfall (name).contains ("before the 00:20 its header gives"));

        // The sine up to where the file breaks, and the take after it, sample for sample.
        const auto from = (int)(10.0 * reelRate);
        // For example, an end at 7.0 s gives 480000 + 336000 = 816000.
        const auto end = from + (int)std::llround (result.endsAtSeconds * reelRate);
        EXPECT_EQ (keptWithin (0, from, end), 0);
        // The last second before the end must still be the 441 Hz sine, not silence.
        EXPECT_NEAR (AudioTestUtils::zeroCrossingFrequency (tape (0) + end - 48000, 24000, reelRate), 441.0, 2.0);
        EXPECT_EQ (changedOutside (0, from, end), 0) << "the take was written over";
        // The take already filled the tape, so a short import does not shorten the recorded
        // length.
        EXPECT_EQ (p.tracks[0].recordedLength, tapeLength());
    }
}

//==============================================================================
namespace LyingFiles
{
/** A format that counts the readers it makes and the samples they give. */
template <typename Format>
class CountingFormat : public Format
{
public:
    // The test resets both counters before each case.
    int readersMade = 0;
    juce::int64 samplesRead = 0;

    juce::AudioFormatReader* createReaderFor (juce::InputStream* in, bool deleteStreamIfOpeningFails) override
    {
        // If the base format makes no reader, nothing is counted and nullptr is returned.
        std::unique_ptr<juce::AudioFormatReader> made (Format::createReaderFor (in, deleteStreamIfOpeningFails));

        if (made == nullptr)
            return nullptr;

        ++readersMade;
        // The caller owns the returned wrapper, and the wrapper owns the reader it wraps.
        return new Counted (std::move (made), samplesRead);
    }

private:
    struct Counted : juce::AudioFormatReader
    {
        Counted (std::unique_ptr<juce::AudioFormatReader> source, juce::int64& count)
            : juce::AudioFormatReader (nullptr, source->getFormatName()), reader (std::move (source)), read (count)
        {
            // The format fields are copied so the wrapper describes the file the same way the
            // wrapped reader does.
            sampleRate = reader->sampleRate;
            bitsPerSample = reader->bitsPerSample;
            lengthInSamples = reader->lengthInSamples;
            numChannels = reader->numChannels;
            usesFloatingPointData = reader->usesFloatingPointData;
        }

        bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                          juce::int64 startSampleInFile, int numSamples) override
        {
            // Counted before the read is passed on, so a failed read still counts.
            read += numSamples;
            return reader->readSamples (destSamples, numDestChannels, startOffsetInDestBuffer, startSampleInFile,
                                        numSamples);
        }

        std::unique_ptr<juce::AudioFormatReader> reader;
        // Refers to the format's samplesRead, so the format must outlive every reader it made.
        juce::int64& read;
    };
};
} // namespace LyingFiles

TEST_F (ImportOverATakeTest, AWavAiffOrFlacIsMeasuredInOnePassWithoutItsReader)
{
    auto* wavFormat = new LyingFiles::CountingFormat<juce::WavAudioFormat>();
    auto* aiffFormat = new LyingFiles::CountingFormat<juce::AiffAudioFormat>();
    auto* flacFormat = new LyingFiles::CountingFormat<juce::FlacAudioFormat>();
    juce::AudioFormatManager formats;
    // The manager takes ownership of the three formats; the raw pointers stay usable while formats
    // lives.
    formats.registerFormat (wavFormat, true);
    formats.registerFormat (aiffFormat, false);
    formats.registerFormat (flacFormat, false);

    const auto sine = AudioTestUtils::makeSine (2, (int)(10.0 * reelRate), 441.0, reelRate, 0.5f);
    // The number of readers each format is expected to make: one for WAV or AIFF, none for FLAC.
    const std::pair<const char*, int> cases[] = {{"ten.wav", 1}, {"ten.aiff", 1}, {"ten.flac", 0}};

    for (const auto& [name, readers] : cases)
    {
        SCOPED_TRACE (name);
        const auto file = temp / name;
        ASSERT_TRUE (writeAudioFile (file, sine, reelRate));
        wavFormat->readersMade = aiffFormat->readersMade = flacFormat->readersMade = 0;
        wavFormat->samplesRead = aiffFormat->samplesRead = flacFormat->samplesRead = 0;

        GuardedAudioReader::Extent extent;
        ASSERT_TRUE (GuardedAudioReader::measure (formats, file, 1 << 30, extent).wasOk());
        // A whole 10 s file: 480000 frames found, the same as its header gives.
        EXPECT_EQ (extent.length, sine.getNumSamples());
        EXPECT_EQ (extent.total, sine.getNumSamples());
        EXPECT_FALSE (extent.endsEarly());

        // The frames are counted from the layout (FLAC: by libFLAC), never decoded by a reader.
        EXPECT_EQ (wavFormat->readersMade + aiffFormat->readersMade + flacFormat->readersMade, readers);
        // Any reader made is only opened: no sample is read through it.
        EXPECT_EQ (wavFormat->samplesRead + aiffFormat->samplesRead + flacFormat->samplesRead, 0);
    }
}
