#include "tests/mixdown/MixdownFixture.h"
#include "tests/support/AudioTestUtils.h"
#include "tests/support/FloatWav.h"

#include <cmath>
#include <cstring>
#include <limits>

// Named: the files of a test folder may be compiled together.
namespace NonFiniteImport
{
using namespace AudioTestUtils;

constexpr double tapeRate = 48000.0;
constexpr int badCount = 100;
constexpr float toneLevel = 0.3f;

/** What the test files hold at one second: the tone as it goes on, silence, or samples that
    are not numbers. */
enum class Stretch
{
    tone,
    silence,
    plusInfinity,
    minusInfinity,
    nan,
    mixed
};

float valueIn (Stretch kind, int i)
{
    constexpr auto infinity = std::numeric_limits<float>::infinity();
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();

    switch (kind)
    {
        case Stretch::plusInfinity: return infinity;
        case Stretch::minusInfinity: return -infinity;
        case Stretch::nan: return nan;
        case Stretch::mixed: return FloatWav::notANumber (i);
        case Stretch::tone:
        case Stretch::silence: break;
    }

    return 0.0f;
}

class ImportNonFiniteTest : public MixdownProcessorTest
{
protected:
    void SetUp() override { makeReel (8, 6.0, tapeRate); }

    /** Two seconds of 500 Hz at 0.3 as a 32-bit float WAV, with the stretch given in place of
        badCount samples from one second on in every channel. */
    juce::File writeTone (const juce::String& name, double rate, int channels, Stretch kind)
    {
        juce::AudioBuffer<float> audio (channels, (int)(2.0 * rate));
        fillSine (audio, 500.0, rate, toneLevel);

        for (int ch = 0; ch < channels && kind != Stretch::tone; ++ch)
            for (int i = 0; i < badCount; ++i)
                audio.setSample (ch, (int)rate + i, valueIn (kind, i));

        const auto file = temp / name;
        return FloatWav::write (file, audio, rate) ? file : juce::File();
    }

    /** A take on every track, so that the import prints over recorded audio. */
    void recordTake()
    {
        for (auto& track : p.tracks)
        {
            fillSine (track.getAudio(), 220.0, tapeRate, 0.2f);
            track.recordedLength = track.getAudio().getNumSamples();
        }
    }

    const juce::AudioBuffer<float>& tape (int track) { return p.tracks[(size_t)track].getAudio(); }
};

TEST_F (ImportNonFiniteTest, SamplesThatAreNotNumbersArePrintedAsSilenceAndTold)
{
    struct Case
    {
        const char* name;
        Stretch kind;
        int channels;
        double rate;
    };

    // A stereo file splits onto two tracks; a file at 44.1 kHz is resampled to the reel's rate.
    const Case cases[] = {{"plus infinity", Stretch::plusInfinity, 1, tapeRate},
                          {"minus infinity", Stretch::minusInfinity, 1, tapeRate},
                          {"nan", Stretch::nan, 1, tapeRate},
                          {"mixed", Stretch::mixed, 1, tapeRate},
                          {"stereo split", Stretch::plusInfinity, 2, tapeRate},
                          {"resampled", Stretch::plusInfinity, 1, 44100.0},
                          {"resampled stereo", Stretch::mixed, 2, 44100.0}};

    constexpr double insertSeconds = 1.0;
    const auto start = (int)(insertSeconds * tapeRate);
    const auto printed = (int)(2.0 * tapeRate);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        recordTake();
        const auto split = c.channels == 2;
        const auto clean = writeTone ("clean.wav", c.rate, c.channels, Stretch::tone);
        const auto silenced = writeTone ("silenced.wav", c.rate, c.channels, Stretch::silence);
        const auto damaged = writeTone ("x.wav", c.rate, c.channels, c.kind);
        ASSERT_TRUE (clean.existsAsFile() && silenced.existsAsFile() && damaged.existsAsFile());

        // The references go through the same chain: the tone whole on tracks 1 (and 2), the tone
        // with silence in place of the bad samples on tracks 3 (and 4).
        for (const auto& [reference, track] : {std::pair{clean, 0}, std::pair{silenced, 2}})
        {
            const auto printedReference = p.importAudioToTrack (reference, track, insertSeconds, split, 1.0f, 1.0f, false);
            ASSERT_TRUE (printedReference.wasOk()) << printedReference.getErrorMessage();
            EXPECT_EQ (printedReference.describeShortfall ("\"" + reference.getFileName() + "\""), "");
        }

        const auto result = p.importAudioToTrack (damaged, 4, insertSeconds, split, 1.0f, 1.0f, false);
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        EXPECT_EQ (result.silencedSamples, badCount * c.channels);
        EXPECT_EQ (result.describeShortfall ("\"x.wav\""),
                   "\"x.wav\" holds " + juce::String (badCount * c.channels) +
                       " samples that are not numbers (infinite or undefined): they were printed as silence.");

        // Where the bad samples land on the tape, and a stretch after them for the filters to
        // settle from the step into silence and back.
        const auto badStart = start + (int)tapeRate;
        const auto badEnd = badStart + (int)std::ceil ((double)badCount * tapeRate / c.rate) + 1;
        const auto settled = badEnd + (int)(0.02 * tapeRate);

        for (int t = 0; t < c.channels; ++t)
        {
            SCOPED_TRACE (t);
            const auto& got = tape (4 + t);
            const auto& whole = tape (0 + t);
            const auto& silent = tape (2 + t);
            ASSERT_TRUE (allFinite (got));

            // Exactly as the file with silence there, take and all.
            EXPECT_EQ (std::memcmp (got.getReadPointer (0), silent.getReadPointer (0),
                                    sizeof (float) * (size_t)got.getNumSamples()),
                       0);

            // The step into silence and back rings a little in the resampler; the fault left a
            // full-scale tone.
            const auto loudest = peak (whole, 0, start, printed);
            EXPECT_LE (peak (got, 0, start, printed), loudest * 1.25f);

            // Before the bad samples the print is the tone's to the bit, after them the tone again.
            float before = 0.0f, after = 0.0f;

            for (int i = start; i < start + printed; ++i)
            {
                const auto difference = std::abs (got.getSample (0, i) - whole.getSample (0, i));

                if (i < badStart - 8)
                    before = juce::jmax (before, difference);
                else if (i >= settled)
                    after = juce::jmax (after, difference);
            }

            EXPECT_EQ (before, 0.0f);
            EXPECT_LT (after, 0.005f * loudest);
            EXPECT_NEAR (zeroCrossingFrequency (got.getReadPointer (0) + settled, start + printed - settled - 2000,
                                                tapeRate),
                         500.0, 5.0);
        }
    }
}
} // namespace NonFiniteImport
