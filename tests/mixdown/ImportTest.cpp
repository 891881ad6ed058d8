#include "tests/mixdown/MixdownFixture.h"
#include "tests/support/AudioTestUtils.h"
#include "tests/support/Mp3Files.h"

namespace
{
namespace Id = ParameterIds;
using namespace AudioTestUtils;

constexpr double fileRate = 44100.0;
constexpr double reelRate = 48000.0;

class ImportTest : public MixdownProcessorTest
{
protected:
    void SetUp() override { makeReel (8, 6.0, reelRate); }

    /** One second at 44.1 kHz: 441 Hz on the left, 1500 Hz on the right. */
    static juce::AudioBuffer<float> makeStereoTones()
    {
        juce::AudioBuffer<float> audio (2, (int)fileRate);
        juce::AudioBuffer<float> left (1, (int)fileRate), right (1, (int)fileRate);
        fillSine (left, 441.0, fileRate, 0.5f);
        fillSine (right, 1500.0, fileRate, 0.25f);
        audio.copyFrom (0, 0, left, 0, 0, audio.getNumSamples());
        audio.copyFrom (1, 0, right, 0, 0, audio.getNumSamples());
        return audio;
    }

    const float* tape (int track) { return p.tracks[(size_t)track].getAudio().getReadPointer (0); }

    /** Frequency and level of a stretch of a track's tape, leaving out the edges. */
    double frequencyOn (int track, int from, int count)
    {
        return zeroCrossingFrequency (tape (track) + from + 2000, count - 4000, reelRate);
    }

    double levelOn (int track, int from, int count) { return rms (tape (track) + from + 2000, count - 4000); }

    juce::File file (const juce::String& name) { return temp / name; }
};
} // namespace

class ImportFormatTest : public ImportTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P (ImportFormatTest, StereoFileLandsResampledOnTwoTracksAtTheChosenTime)
{
    const auto source = file (juce::String ("tones.") + GetParam());
    ASSERT_TRUE (writeAudioFile (source, makeStereoTones(), fileRate));

    auto result = p.importAudioToTrack (source, 2, 2.0, true, 1.0f, 1.0f, false);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    const int start = 96000, length = 48000; // one second at the reel's rate
    EXPECT_NEAR (frequencyOn (2, start, length), 441.0, 3.0);
    EXPECT_NEAR (frequencyOn (3, start, length), 1500.0, 8.0);
    // The record chain colours but keeps the level in the same range (pre-emphasis lifts
    // the higher tone more).
    EXPECT_NEAR (toDecibels (levelOn (2, start, length)), toDecibels (0.5 / std::sqrt (2.0)), 3.0);
    EXPECT_GT (levelOn (3, start, length), 0.1);

    // Nothing before the start point, and the resampled file ends after one second.
    for (int track : {2, 3})
    {
        SCOPED_TRACE (track);
        EXPECT_EQ (rms (tape (track), start), 0.0);
        EXPECT_LT (rms (tape (track) + start + length + 64, 20000), 1.0e-3);
        EXPECT_EQ (p.tracks[(size_t)track].recordedLength, start + length);
        EXPECT_TRUE (p.tracks[(size_t)track].dirty);
        EXPECT_EQ (raw (Id::forTrack (Id::MON_, track + 1)), 1.0f);
    }

    // The neighbours are untouched.
    EXPECT_FALSE (p.tracks[1].dirty);
    EXPECT_FALSE (p.tracks[4].dirty);
    EXPECT_EQ (rms (tape (4), p.tracks[4].getAudio().getNumSamples()), 0.0);
}

INSTANTIATE_TEST_SUITE_P (Formats, ImportFormatTest, ::testing::Values ("wav", "aif", "flac", "ogg"));

TEST_F (ImportTest, WithoutSplitOrOnTheLastTrackTheChannelsAreMixed)
{
    // Left and right in opposite phase: their average is silence.
    auto audio = makeStereoTones();
    audio.copyFrom (1, 0, audio, 0, 0, audio.getNumSamples());
    audio.applyGain (1, 0, audio.getNumSamples(), -1.0f);
    const auto source = file ("opposed.wav");
    ASSERT_TRUE (writeAudioFile (source, audio, fileRate));

    for (auto [track, split] : {std::pair{0, false}, std::pair{7, true}})
    {
        SCOPED_TRACE (track);
        ASSERT_TRUE (p.importAudioToTrack (source, track, 1.0, split, 1.0f, 1.0f, false).wasOk());
        EXPECT_LT (levelOn (track, 48000, 48000), 1.0e-3);
        EXPECT_EQ (p.tracks[(size_t)track].recordedLength, 96000);
        EXPECT_FALSE (p.tracks[(size_t)track + (track == 7 ? -1 : 1)].dirty);
    }
}

TEST_F (ImportTest, ReverseWritesBackwardsFromTheStart)
{
    const auto source = file ("tones.wav");
    ASSERT_TRUE (writeAudioFile (source, makeStereoTones(), fileRate));
    setParameter (Id::REVERSE, 1.0f);

    ASSERT_TRUE (p.importAudioToTrack (source, 0, 3.0, false, 1.0f, 1.0f, false).wasOk());

    // From 3 s backwards to 2 s; the recorded length reaches only the start point.
    EXPECT_GT (levelOn (0, 96000, 48000), 0.05);
    EXPECT_EQ (rms (tape (0) + 144001, 48000), 0.0);
    EXPECT_LT (rms (tape (0) + 90000, 5000), 1.0e-3);
    EXPECT_EQ (p.tracks[0].recordedLength, 144000);

    // Bounce-to-tape ignores the switch.
    ASSERT_TRUE (p.importAudioToTrack (source, 1, 3.0, false, 1.0f, 1.0f, true).wasOk());
    EXPECT_GT (levelOn (1, 144000, 48000), 0.05);
    EXPECT_EQ (p.tracks[1].recordedLength, 192000);
}

TEST_F (ImportTest, OnlyWhatFitsOnTheTapeIsWritten)
{
    const auto source = file ("tones.flac");
    ASSERT_TRUE (writeAudioFile (source, makeStereoTones(), fileRate));
    const auto tapeLength = p.tracks[0].getAudio().getNumSamples();

    // Half a second before the end: the rest of the file is cut, and the result says how much.
    const auto cut = p.importAudioToTrack (source, 0, 5.5, false, 1.0f, 1.0f, false);
    ASSERT_TRUE (cut.wasOk());
    EXPECT_EQ (p.tracks[0].recordedLength, tapeLength);
    EXPECT_GT (rms (tape (0) + tapeLength - 10000, 8000), 0.05);
    EXPECT_NEAR (cut.printedSeconds, 0.5, 1.0e-3);
    EXPECT_NEAR (cut.leftOutSeconds, 0.5, 1.0e-3);
    EXPECT_EQ (cut.describeShortfall ("\"tones.flac\""),
               "\"tones.flac\" does not fit on the tape from where it starts: less than a second of it was printed, "
               "and less than a second at its end was left out.");

    // Reversed from an early start: what falls before the tape's start is dropped.
    setParameter (Id::REVERSE, 1.0f);
    const auto reversed = p.importAudioToTrack (source, 1, 0.25, false, 1.0f, 1.0f, false);
    ASSERT_TRUE (reversed.wasOk());
    EXPECT_EQ (p.tracks[1].recordedLength, 12000);
    EXPECT_GT (rms (tape (1) + 2000, 8000), 0.05);
    EXPECT_EQ (rms (tape (1) + 12001, 48000), 0.0);
    EXPECT_NEAR (reversed.leftOutSeconds, 0.75, 1.0e-3);

    // A file that fits leaves nothing out and has nothing to tell.
    const auto whole = p.importAudioToTrack (source, 2, 1.0, false, 1.0f, 1.0f, true);
    EXPECT_FALSE (whole.wasCut());
    EXPECT_EQ (whole.describeShortfall ("\"tones.flac\""), "");
}

// A print placed to start before the tape (as a bounce lined up across the head gap is) keeps
// the place of what lands, and counts what fell off as left out, not as printed; reversed, the
// same holds for a start past the tape's end.
TEST_F (ImportTest, WhatFallsBeforeTheTapesStartIsLeftOutAndTold)
{
    // Half a second of silence, then half a second of tone, at the reel's rate.
    juce::AudioBuffer<float> audio (1, (int)reelRate);
    fillSine (audio, 441.0, reelRate, 0.5f);
    audio.clear (0, 0, (int)reelRate / 2);
    const auto source = file ("late.wav");
    ASSERT_TRUE (writeAudioFile (source, audio, reelRate));
    const auto tapeSeconds = p.tracks[0].getAudio().getNumSamples() / reelRate;

    const struct
    {
        const char* what;
        bool reverse;
        double start, offTape, printed;
        juce::String told;
    } cases[] = {
        {"a quarter second before the start", false, -0.25, 0.25, 0.75,
         "\"late.wav\" starts off the tape: 0.25 s at its beginning fell before the start of the tape and was left "
         "out."},
        {"a few samples before the start", false, -0.0002, 0.0002, 0.9998,
         "\"late.wav\" starts off the tape: less than 0.001 s at its beginning fell before the start of the tape and "
         "was left out."},
        {"reversed, a quarter second past the end", true, tapeSeconds + 0.25, 0.25, 0.75,
         "\"late.wav\" starts off the tape: 0.25 s at its beginning fell past the end of the tape and was left "
         "out."},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        p.tracks[0].getAudio().clear();
        setParameter (Id::REVERSE, c.reverse ? 1.0f : 0.0f);

        const auto result = p.importAudioToTrack (source, 0, c.start, false, 1.0f, 1.0f, false);
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        EXPECT_NEAR (result.offTapeAtStartSeconds, c.offTape, 1.0e-4);
        EXPECT_NEAR (result.printedSeconds, c.printed, 1.0e-4);
        EXPECT_FALSE (result.wasCut());
        EXPECT_EQ (result.describeShortfall ("\"late.wav\""), c.told);

        // The tone lands where the file puts it: half a second after the file's start.
        const auto toneAt = (int)std::llround (reelRate * (c.reverse ? c.start - 0.5 : c.start + 0.5));
        const auto quiet = c.reverse ? toneAt + 100 : 0, loud = c.reverse ? toneAt - 10000 : toneAt + 100;
        EXPECT_LT (rms (tape (0) + quiet, (int)(c.reverse ? tapeSeconds * reelRate - quiet : toneAt - 100)), 1.0e-3);
        EXPECT_GT (rms (tape (0) + loud, 8000), 0.1);
    }

    // A file that lies wholly before the tape, or runs back from before its start, prints
    // nothing and says so.
    p.tracks[0].getAudio().clear();
    p.tracks[0].dirty = false;

    for (const auto reverse : {false, true})
    {
        SCOPED_TRACE (reverse ? "reversed" : "forwards");
        setParameter (Id::REVERSE, reverse ? 1.0f : 0.0f);
        const auto result = p.importAudioToTrack (source, 0, -2.0, false, 1.0f, 1.0f, false);
        ASSERT_TRUE (result.failed());
        EXPECT_EQ (result.getErrorMessage(), reverse ? "The file \"late.wav\" starts before the start of the tape."
                                                     : "The file \"late.wav\" ends before the start of the tape.");
        EXPECT_FALSE (p.tracks[0].dirty);
    }

    // Cut at both ends: each told, the print counted between them.
    setParameter (Id::REVERSE, 0.0f);
    juce::AudioBuffer<float> longer (1, (int)(reelRate * (tapeSeconds + 1.0)));
    fillSine (longer, 441.0, reelRate, 0.5f);
    const auto longSource = file ("long.wav");
    ASSERT_TRUE (writeAudioFile (longSource, longer, reelRate));
    const auto both = p.importAudioToTrack (longSource, 0, -0.5, false, 1.0f, 1.0f, false);
    ASSERT_TRUE (both.wasOk());
    EXPECT_NEAR (both.printedSeconds, tapeSeconds, 1.0e-4);
    EXPECT_EQ (both.describeShortfall ("\"long.wav\""),
               "\"long.wav\" starts off the tape: 0.5 s at its beginning fell before the start of the tape and was "
               "left out.\n\n\"long.wav\" does not fit on the tape from where it starts: 00:06 of it was printed, "
               "and less than a second at its end was left out.");
}

TEST_F (ImportTest, ImportReplacesWhatItCovers)
{
    auto* samples = p.tracks[0].getAudio().getWritePointer (0);
    juce::FloatVectorOperations::fill (samples, 0.9f, p.tracks[0].getAudio().getNumSamples());
    p.tracks[0].recordedLength = p.tracks[0].getAudio().getNumSamples();
    setParameter (Id::SOUND_ON_SOUND, 1.0f);

    juce::AudioBuffer<float> silence (1, (int)fileRate);
    silence.clear();
    const auto source = file ("silence.wav");
    ASSERT_TRUE (writeAudioFile (source, silence, fileRate));
    ASSERT_TRUE (p.importAudioToTrack (source, 0, 1.0, false, 1.0f, 1.0f, false).wasOk());

    EXPECT_LT (levelOn (0, 48000, 48000), 1.0e-3);
    EXPECT_EQ (tape (0)[47999], 0.9f);
    EXPECT_EQ (tape (0)[96001], 0.9f);
}

TEST_F (ImportTest, FailuresAreReportedAndChangeNothing)
{
    const auto garbage = file ("garbage.wav");
    ASSERT_TRUE (garbage.replaceWithText ("this is not audio"));
    const auto source = file ("tones.wav");
    ASSERT_TRUE (writeAudioFile (source, makeStereoTones(), fileRate));

    struct Case
    {
        const char* what;
        juce::File file;
        int track;
        double start;
    };

    for (const auto& c : {Case{"not audio", garbage, 0, 0.0}, Case{"missing", file ("none.wav"), 0, 0.0},
                          Case{"track below", source, -1, 0.0}, Case{"track beyond", source, 8, 0.0},
                          Case{"after the tape", source, 0, 7.0}})
    {
        SCOPED_TRACE (c.what);
        const auto result = p.importAudioToTrack (c.file, c.track, c.start, false, 1.0f, 1.0f, false);
        EXPECT_TRUE (result.failed());
        EXPECT_FALSE (result.getErrorMessage().isEmpty());
        EXPECT_FALSE (p.hasUnsavedChanges());
        EXPECT_EQ (p.tracks[0].recordedLength, 0);
        EXPECT_FALSE (p.isSuspended());
    }
}

TEST_F (ImportTest, AWavOrAiffCutOffIsPrintedAsFarAsItGoesAndSaysWhereItEnds)
{
    // Two seconds declared, a little over one held: the download broke off. The readers would
    // give silence for the rest, printed over what the tape held.
    for (const auto* name : {"cut.wav", "cut.aiff"})
    {
        SCOPED_TRACE (name);
        const auto source = file (name);
        auto audio = makeStereoTones();
        audio.setSize (2, 2 * (int)fileRate, true);
        audio.copyFrom (0, (int)fileRate, audio, 0, 0, (int)fileRate);
        audio.copyFrom (1, (int)fileRate, audio, 1, 0, (int)fileRate);
        ASSERT_TRUE (writeAudioFile (source, audio, fileRate));
        juce::MemoryBlock bytes;
        ASSERT_TRUE (source.loadFileAsData (bytes));
        ASSERT_TRUE (source.replaceWithData (bytes.getData(), bytes.getSize() * 6 / 10));

        auto& track = p.tracks[0].getAudio();
        juce::FloatVectorOperations::fill (track.getWritePointer (0), 0.25f, track.getNumSamples());

        const auto result = p.importAudioToTrack (source, 0, 1.0, false, 1.0f, 1.0f, false);
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        EXPECT_TRUE (result.endsEarly());
        EXPECT_NEAR (result.endsAtSeconds, 1.2, 0.01);
        EXPECT_EQ (result.declaredSeconds, 2.0);
        EXPECT_TRUE (result.describeShortfall (name).startsWith (juce::String (name) + " ends at 00:01, before the 00:02"));

        // Printed to where the file ends; after it the tape holds what it held.
        const auto end = 48000 + (int)(1.2 * reelRate);
        EXPECT_GT (levelOn (0, 48000, end - 48000), 0.1);
        EXPECT_EQ (tape (0)[end + 100], 0.25f);
        EXPECT_NEAR (p.tracks[0].recordedLength, end, 16);
    }
}

//==============================================================================
namespace
{
/** MP3 files of a 20-second sine made by lame, imported at one second onto a 30-second reel
    whose tracks already hold a take (a steady level, all the way). */
class Mp3ImportTest : public ImportTest
{
protected:
    static constexpr float earlier = 0.25f;
    static constexpr double sineSeconds = 20.0;
    static constexpr int start = 48000;

    void SetUp() override
    {
        makeReel (8, 30.0, reelRate);
        layEarlierTake();
    }

    /** Every track holds the earlier take and the reel is saved. */
    void layEarlierTake()
    {
        for (auto& track : p.tracks)
        {
            auto& audio = track.getAudio();
            juce::FloatVectorOperations::fill (audio.getWritePointer (0), earlier, audio.getNumSamples());
            audio.setNotClear();
            track.recordedLength = audio.getNumSamples();
            track.dirty = false;
        }

        p.clearUnsavedChanges();
    }

    /** Where the import stopped writing: one past the last sample after the start that no
        longer holds the earlier take. */
    int importedEnd (int track)
    {
        const auto length = p.tracks[(size_t)track].getAudio().getNumSamples();
        int end = start;

        for (int i = start; i < length; ++i)
            if (tape (track)[i] != earlier)
                end = i + 1;

        return end;
    }

    float largestStep (int track, int from, int count)
    {
        float largest = 0.0f;

        for (int i = from + 1; i < from + count; ++i)
            largest = juce::jmax (largest, std::abs (tape (track)[i] - tape (track)[i - 1]));

        return largest;
    }
};
} // namespace

TEST_F (Mp3ImportTest, EncodedFilesLandWholeWithoutAClickAndEndWhereTheirAudioEnds)
{
    // The same sine from a WAV file is the measure of a clean import: the record chain's
    // emphasis makes its steps larger than the sine's own.
    const auto wav = file ("sine.wav");
    ASSERT_TRUE (writeAudioFile (wav, makeSine (1, (int)(fileRate * sineSeconds), 441.0, fileRate, 0.5f), fileRate));
    ASSERT_TRUE (p.importAudioToTrack (wav, 7, 1.0, false, 1.0f, 1.0f, false).wasOk());
    const int from = start + 4800, span = (int)(reelRate * (sineSeconds - 0.2));
    const auto cleanStep = largestStep (7, from, span);

    const struct
    {
        const char* what;
        int channels;
        double rate;
        juce::StringArray lame;
        bool split;
    } cases[] = {
        {"mono, 128 kbit/s", 1, fileRate, {"-b", "128"}, false},
        {"mono, 320 kbit/s, tagged", 1, fileRate, {"-b", "320", "--tt", "Sine", "--ta", "Dravin"}, false},
        {"stereo split, variable rate, tagged", 2, fileRate, {"-V", "2", "--tt", "Sine", "--ta", "Dravin"}, true},
        {"stereo mixed to mono, variable rate", 2, fileRate, {"-V", "2"}, false},
        // lame makes 24 kHz of this; the reader estimates twice its real length.
        {"stereo split, 64 kbit/s", 2, fileRate, {"-b", "64"}, true},
        {"stereo split at the reel's rate, tagged", 2, reelRate, {"-b", "128", "--tt", "Sine"}, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        layEarlierTake();
        const auto mp3 = file ("sine.mp3");
        ASSERT_TRUE (Mp3Files::encodeSine (mp3, c.channels, c.rate, sineSeconds, c.lame)) << "lame is needed";

        const auto result = p.importAudioToTrack (mp3, 0, 1.0, c.split, 1.0f, 1.0f, false);
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();

        for (int track = 0; track < (c.split ? 2 : 1); ++track)
        {
            SCOPED_TRACE (track);
            // lame's tag gives its delay and padding: taken off, the file ends where the sine does.
            EXPECT_EQ (importedEnd (track), start + (int)(reelRate * sineSeconds));

            EXPECT_NEAR (frequencyOn (track, start + 48000, 480000), 441.0, 1.0);
            EXPECT_NEAR (toDecibels (levelOn (track, start + 48000, 480000)), toDecibels (0.5 / std::sqrt (2.0)), 1.5);
            EXPECT_LT (largestStep (track, from, span), 1.5f * cleanStep) << "a click";
            EXPECT_TRUE (p.tracks[(size_t)track].dirty);
        }

        EXPECT_EQ (tape (c.split ? 2 : 1)[start + 48000], earlier);
    }
}

TEST_F (Mp3ImportTest, AFileDamagedInItsMiddleLeavesTheTapeAndTheReelAsTheyWere)
{
    // A run of zeros longer than the decoder looks for its next frame across.
    const auto mp3 = file ("damaged.mp3");
    ASSERT_TRUE (Mp3Files::encodeSine (mp3, 2, fileRate, sineSeconds, {"-b", "128"})) << "lame is needed";
    ASSERT_TRUE (Mp3Files::zeroBytes (mp3, mp3.getSize() / 3, 65536));

    const auto monitor = raw (Id::forTrack (Id::MON_, 1));
    const auto result = p.importAudioToTrack (mp3, 0, 1.0, true, 1.0f, 1.0f, false);

    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("\"damaged.mp3\" could not be read")) << result.getErrorMessage();

    for (int track : {0, 1})
    {
        SCOPED_TRACE (track);
        const auto length = p.tracks[(size_t)track].getAudio().getNumSamples();
        EXPECT_EQ (std::count (tape (track), tape (track) + length, earlier), length) << "samples changed";
        EXPECT_EQ (p.tracks[(size_t)track].recordedLength, length);
        EXPECT_FALSE (p.tracks[(size_t)track].dirty);
        EXPECT_EQ (raw (Id::forTrack (Id::MON_, track + 1)), monitor);
    }

    EXPECT_FALSE (p.hasUnsavedChanges());
    EXPECT_FALSE (p.isSuspended());
}

namespace
{
/** Where the audio heard on a track ends: one past the last sample before end that swings
    beyond the level (the quiet sine's peaks do; the encoder's padding after it does not). */
int audibleEnd (const float* samples, int from, int end, float level)
{
    for (int i = end - 1; i >= from; --i)
        if (std::abs (samples[i]) > level)
            return i + 1;

    return from;
}

/** The lag, within the span, at which the second signal best matches the first over count
    samples from the start. */
int bestLag (const float* first, const float* second, int count, int span)
{
    int best = 0;
    double bestSum = -1.0e30;

    for (int lag = -span; lag <= span; ++lag)
    {
        double sum = 0.0;

        for (int i = 0; i < count; ++i)
            sum += (double)first[i] * second[i + lag];

        if (sum > bestSum)
        {
            bestSum = sum;
            best = lag;
        }
    }

    return best;
}
} // namespace

TEST_F (Mp3ImportTest, FilesWhoseHeaderEstimatesTooLittleLandWhole)
{
    // Without a Xing/Info frame (lame -t) the decoder estimates the length from the first frame;
    // loud noise makes that frame large, and the estimate a fraction of the file.
    const struct
    {
        const char* what;
        int channels;
        double rate;
        juce::StringArray lame;
    } cases[] = {
        {"-V 2 -t", 1, fileRate, {"-V", "2", "-t"}},
        {"-V 5 -t, stereo", 2, fileRate, {"-V", "5", "-t"}},
        {"-V 5 -t at the reel's rate", 1, reelRate, {"-V", "5", "-t"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        layEarlierTake();
        const auto mp3 = file ("loud.mp3");
        ASSERT_TRUE (Mp3Files::encode (mp3, Mp3Files::loudThenQuiet (c.channels, c.rate, sineSeconds), c.rate, c.lame))
            << "lame is needed";

        const auto result = p.importAudioToTrack (mp3, 0, 1.0, false, 1.0f, 1.0f, false);
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        EXPECT_EQ (result.describeShortfall ("the file"), "");

        // The quiet sine runs on to within a frame of where the source ends (late by the
        // encoder's delay, which only a tag records); after it comes no more than the encoder's
        // padding.
        const auto source = start + (int)(reelRate * sineSeconds);
        const auto frame = (int)std::ceil (1152.0 * reelRate / c.rate);
        const auto end = importedEnd (0);
        const auto heard = audibleEnd (tape (0), start, end, 0.02f);
        EXPECT_GE (heard, source - 50);
        EXPECT_LE (heard, source + frame);
        EXPECT_LE (end, source + 2 * frame);
        EXPECT_NEAR (frequencyOn (0, source - 96000, 48000), 441.0, 2.0);
        EXPECT_NEAR (toDecibels (levelOn (0, source - 96000, 48000)), toDecibels (0.05 / std::sqrt (2.0)), 1.5);
    }
}

TEST_F (Mp3ImportTest, ATaggedFileLinesUpWithTheWavItWasMadeFrom)
{
    // lame's default writes an Info frame whose LAME tag records the encoder's delay and
    // padding: taken off, the MP3 of a stem lands on the samples of the stem itself.
    for (const auto rate : {fileRate, reelRate})
    {
        SCOPED_TRACE (rate);
        layEarlierTake();
        const auto wav = file ("stem.wav");
        const auto mp3 = file ("stem.mp3");
        ASSERT_TRUE (Mp3Files::encode (mp3, Mp3Files::loudThenQuiet (1, rate, 8.0), rate, {}, wav)) << "lame is needed";

        ASSERT_TRUE (p.importAudioToTrack (wav, 0, 1.0, false, 1.0f, 1.0f, false).wasOk());
        const auto result = p.importAudioToTrack (mp3, 1, 1.0, false, 1.0f, 1.0f, false);
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        EXPECT_EQ (result.describeShortfall ("the file"), "");

        // Sample for sample over the noise (through the same resampler when the rates differ),
        // and to the same last sample.
        EXPECT_EQ (bestLag (tape (0) + start + 24000, tape (1) + start + 24000, 48000, 1500), 0);
        EXPECT_EQ (importedEnd (1), importedEnd (0));
        EXPECT_EQ (importedEnd (0), start + (int)(reelRate * 8.0));
    }
}

TEST_F (Mp3ImportTest, AFileCutOffIsPrintedAsFarAsItGoesAndSaysWhereItEnds)
{
    // The Info frame counts 20 seconds of frames; the download broke off halfway.
    const auto mp3 = file ("cut.mp3");
    ASSERT_TRUE (Mp3Files::encodeSine (mp3, 2, fileRate, sineSeconds, {"-b", "128"})) << "lame is needed";
    ASSERT_TRUE (Mp3Files::keepFirstBytes (mp3, mp3.getSize() / 2));

    const auto result = p.importAudioToTrack (mp3, 0, 1.0, true, 1.0f, 1.0f, false);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_TRUE (result.endsEarly());
    EXPECT_FALSE (result.wasCut());
    EXPECT_NEAR (result.endsAtSeconds, sineSeconds / 2.0, 0.1);
    EXPECT_NEAR (result.declaredSeconds, sineSeconds, 1.0e-3);
    EXPECT_EQ (result.describeShortfall ("\"cut.mp3\""),
               "\"cut.mp3\" ends at 00:10, before the 00:20 its header gives: the file may have been cut off (a "
               "download that broke off). It was printed as far as it goes.");

    for (int track : {0, 1})
    {
        SCOPED_TRACE (track);
        EXPECT_NEAR (importedEnd (track), start + result.endsAtSeconds * reelRate, 2.0);
        EXPECT_NEAR (frequencyOn (track, start + 48000, 384000), 441.0, 1.0);
        // After the file's end the earlier take is still there.
        EXPECT_EQ (tape (track)[importedEnd (track) + 10], earlier);
    }
}

//==============================================================================
namespace
{
juce::MemoryBlock bytesOf (std::initializer_list<int> values)
{
    juce::MemoryBlock bytes;

    for (auto v : values)
    {
        const auto byte = (juce::uint8)v;
        bytes.append (&byte, 1);
    }

    return bytes;
}

juce::MemoryBlock textOf (const char* text)
{
    return juce::MemoryBlock (text, std::strlen (text));
}

juce::MemoryBlock zeros (size_t count)
{
    return juce::MemoryBlock (count, true);
}

juce::MemoryBlock joined (std::initializer_list<juce::MemoryBlock> parts)
{
    juce::MemoryBlock all;

    for (const auto& part : parts)
        all.append (part.getData(), part.getSize());

    return all;
}

/** Four bytes of a size, big-endian with seven bits a byte, as ID3v2 writes it. */
juce::MemoryBlock syncSafe (int size)
{
    return bytesOf ({(size >> 21) & 0x7f, (size >> 14) & 0x7f, (size >> 7) & 0x7f, size & 0x7f});
}

juce::MemoryBlock littleEndian (int value)
{
    return bytesOf ({value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff, (value >> 24) & 0xff});
}

/** A frame header and, where its frame of so many bytes ends, a second one, then bytes that are
    no third: two headers that follow each other by chance. */
juce::MemoryBlock twoChainedHeaders (const juce::MemoryBlock& header, size_t frameBytes)
{
    return joined ({header, zeros (frameBytes - 4), header, zeros (100)});
}

/** The first four bytes of the file: lame's first frame header. */
juce::MemoryBlock firstHeader (const juce::File& mp3)
{
    juce::MemoryBlock bytes;
    mp3.loadFileAsData (bytes);
    bytes.setSize (4);
    bytes[2] = (char)(bytes[2] & ~2); // no padding byte: 417 bytes at 128 kbit/s and 44.1 kHz
    return bytes;
}

/** An ID3v2 tag of the version holding a title; v2.4 may end in a footer. */
juce::MemoryBlock id3v2 (int version, bool footer)
{
    const auto title = joined ({textOf ("TIT2"), bytesOf ({0, 0, 0, 5, 0, 0, 3}), textOf ("Song")});
    const auto flags = footer ? 0x10 : 0;
    return joined ({textOf ("ID3"), bytesOf ({version, 0, flags}), syncSafe ((int)title.getSize()), title,
                    footer ? joined ({textOf ("3DI"), bytesOf ({version, 0, flags}), syncSafe ((int)title.getSize())})
                           : juce::MemoryBlock()});
}

/** An ID3v1 tag whose title starts with the bytes. */
juce::MemoryBlock id3v1 (const juce::MemoryBlock& title)
{
    auto tag = joined ({textOf ("TAG"), title});
    tag.setSize (128, true);
    return tag;
}

/** An APEv2 tag, header and footer, whose one item holds the value. */
juce::MemoryBlock apeTag (const juce::MemoryBlock& value)
{
    const auto item =
        joined ({littleEndian ((int)value.getSize()), littleEndian (0), textOf ("Title"), zeros (1), value});
    const auto size = (int)item.getSize() + 32;
    const auto frame = [&] (int flags)
    {
        return joined ({textOf ("APETAGEX"), littleEndian (2000), littleEndian (size), littleEndian (1),
                        littleEndian (flags), zeros (8)});
    };
    return joined ({frame ((int)0xa0000000), item, frame ((int)0x80000000)});
}

/** A Lyrics3 (version 2) tag whose lyrics hold the bytes, and the ID3v1 tag it must stand before. */
juce::MemoryBlock lyrics3 (const juce::MemoryBlock& lyrics)
{
    const auto field =
        joined ({textOf ("LYR"), textOf (juce::String::formatted ("%05d", (int)lyrics.getSize()).toRawUTF8()), lyrics});
    const auto body = joined ({textOf ("LYRICSBEGIN"), field});
    return joined ({body, textOf (juce::String::formatted ("%06d", (int)body.getSize()).toRawUTF8()),
                    textOf ("LYRICS200"), id3v1 (textOf ("Song"))});
}

/** MP3 files of three seconds of noise made by lame at 128 kbit/s (with its Info frame and LAME
    tag), their bytes then changed, imported beside the WAV they were made from. */
class Mp3BytesTest : public Mp3ImportTest
{
protected:
    static constexpr double seconds = 3.0;

    const juce::File wav = file ("noise.wav");
    const juce::File mp3 = file ("noise.mp3");

    void makeMp3()
    {
        ASSERT_TRUE (
            Mp3Files::encode (mp3, makeNoise (1, (int)(fileRate * seconds), 0.5f, 11), fileRate, {"-b", "128"}, wav))
            << "lame is needed";
    }

    /** The WAV on track 1 and the MP3 on track 2, both at one second over the earlier take: the
        same samples early and late, the same end, and the take untouched around them. */
    void expectLinesUpWithItsWav()
    {
        layEarlierTake();
        ASSERT_TRUE (p.importAudioToTrack (wav, 0, 1.0, false, 1.0f, 1.0f, false).wasOk());
        const auto result = p.importAudioToTrack (mp3, 1, 1.0, false, 1.0f, 1.0f, false);
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        EXPECT_EQ (result.describeShortfall ("the file"), "");

        const auto end = start + (int)(reelRate * seconds);
        EXPECT_EQ (bestLag (tape (0) + start + 12000, tape (1) + start + 12000, 24000, 1500), 0) << "early";
        EXPECT_EQ (bestLag (tape (0) + end - 36000, tape (1) + end - 36000, 24000, 1500), 0) << "late";
        EXPECT_EQ (importedEnd (0), end);
        EXPECT_EQ (importedEnd (1), end) << "past the file's end the take is kept, sample for sample";
        EXPECT_EQ (std::count (tape (1), tape (1) + start, earlier), start);
    }
};
} // namespace

TEST_F (Mp3BytesTest, StrayBytesAmongTheFramesChangeNeitherTheSpeedNorTheTiming)
{
    // Bytes that look like frame headers before the stream, or between two of its frames: the
    // decoder would take its rate from the first, or decode them as frames.
    makeMp3();
    const auto own = firstHeader (mp3);
    const auto at48k = bytesOf ({0xff, 0xfb, 0x94, 0x64});

    const struct
    {
        const char* what;
        juce::MemoryBlock bytes;
        int beforeFrame;
    } cases[] = {
        {"an 8 kHz MPEG-2.5 header before the stream", bytesOf ({0xff, 0xe3, 0x18, 0xc4}), 0},
        {"a 22.05 kHz MPEG-2 header before the stream", bytesOf ({0xff, 0xf3, 0x90, 0xc4}), 0},
        {"a 48 kHz header before the stream", at48k, 0},
        {"a header of the stream's own kind and a few bytes before it", joined ({own, zeros (30)}), 0},
        {"a free-format header before the stream", bytesOf ({0xff, 0xfb, 0x00, 0xc4}), 0},
        {"two chained 48 kHz headers before the stream", twoChainedHeaders (at48k, 384), 0},
        {"an 8 kHz header between two frames", joined ({zeros (3), bytesOf ({0xff, 0xe3, 0x18, 0xc4})}), 40},
        {"two chained headers of the stream's kind between two frames",
         joined ({zeros (5), twoChainedHeaders (own, 417)}), 40},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        makeMp3();
        const auto at = Mp3Files::frameStart (mp3, c.beforeFrame);
        ASSERT_GE (at, 0);
        ASSERT_TRUE (Mp3Files::insertBytes (mp3, at, c.bytes));
        expectLinesUpWithItsWav();
    }
}

TEST_F (Mp3BytesTest, TheFramesDecodedAreTheFramesCountedWhateverTagsSurroundThem)
{
    // Bytes between an ID3v2 tag and the first frame hide the Info frame from the decoder, and
    // a frame header inside a tag after the audio looks like one more frame.
    makeMp3();
    const auto own = firstHeader (mp3);

    const struct
    {
        const char* what;
        juce::MemoryBlock before, after;
    } cases[] = {
        {"an ID3v2.4 tag with a footer", id3v2 (4, true), {}},
        {"an ID3v2.3 tag with padding past its stated size", joined ({id3v2 (3, false), zeros (256)}), {}},
        {"an ID3v1 tag whose title holds a frame header", {}, id3v1 (own)},
        {"an APE tag whose item holds two chained frame headers", {}, apeTag (twoChainedHeaders (own, 417))},
        {"an APE tag holding a frame header, then an ID3v1 tag", {}, joined ({apeTag (own), id3v1 (textOf ("Song"))})},
        {"a Lyrics3 tag holding two chained frame headers, then an ID3v1 tag",
         {},
         lyrics3 (twoChainedHeaders (own, 417))},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        makeMp3();
        ASSERT_TRUE (Mp3Files::insertBytes (mp3, 0, c.before));
        ASSERT_TRUE (mp3.appendData (c.after.getData(), c.after.getSize()));
        expectLinesUpWithItsWav();
    }
}

TEST_F (Mp3ImportTest, AFileLongerThanTheRestOfTheTapeIsPrintedToItsEndAndTheRestTold)
{
    // Twenty seconds from 00:25 on a 30-second reel. The rest is not read: its length is what
    // the Info frame counts, and unknown without one.
    const struct
    {
        const char* what;
        juce::StringArray lame;
        const char* told;
    } cases[] = {
        {"with an Info frame", {"-b", "128"}, "00:15 at its end was left out."},
        {"without", {"-b", "128", "-t"}, "the rest was left out."},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        layEarlierTake();
        const auto mp3 = file ("long.mp3");
        ASSERT_TRUE (Mp3Files::encodeSine (mp3, 1, fileRate, sineSeconds, c.lame)) << "lame is needed";

        const auto result = p.importAudioToTrack (mp3, 0, 25.0, false, 1.0f, 1.0f, false);
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        const juce::String printed = "\"long.mp3\" does not fit on the tape from where it starts: 00:05 of it was "
                                     "printed, and ";
        EXPECT_EQ (result.describeShortfall ("\"long.mp3\""), printed + c.told);

        const auto length = p.tracks[0].getAudio().getNumSamples();
        EXPECT_EQ (p.tracks[0].recordedLength, length);
        EXPECT_NEAR (zeroCrossingFrequency (tape (0) + length - 48000, 24000, reelRate), 441.0, 3.0);
        EXPECT_EQ (std::count (tape (0), tape (0) + 25 * 48000, earlier), 25 * 48000);
    }
}
