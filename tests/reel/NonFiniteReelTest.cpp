/*
 * Checks that stored values which are not finite numbers come back safe when a reel is loaded:
 * damaged samples in a track file load as silence with a warning, and damaged parameter values
 * fall back to their defaults. Each test records into the fixture's processor p, saves the reel,
 * overwrites one stored file, and then loads it again. playPeak and expectParametersFinite inspect
 * the processor afterwards. The same damaged settings are also fed in through the host's state
 * path.
 */
#include "tests/reel/ReelTestSupport.h"
#include "tests/support/FloatWav.h"

#include <cmath>

// Named: the files of a test folder may be compiled together.
namespace NonFiniteReel
{
class NonFiniteReelTest : public ReelTest
{
protected:
    /** Plays the open reel from where it stands for seconds; the loudest output sample. */
    float playPeak (double seconds)
    {
        // The rate and block size are set before prepareToPlay, so the tapes are prepared for the
        // 48 kHz, 512-sample blocks that the loop below feeds in.
        p.setRateAndBufferSizeDetails (48000.0, 512);
        p.prepareToPlay (48000.0, 512);
        p.setTransportState (TavrelDelayAudioProcessor::transportPlay);
        juce::AudioBuffer<float> buffer (24, 512);
        juce::MidiBuffer midi;
        float loudest = 0.0f;

        // The block count is truncated: 1.0 second gives 48000 / 512 = 93.75, so 93 blocks are
        // played.
        for (int b = 0; b < (int)(seconds * 48000.0 / 512); ++b)
        {
            // The buffer is cleared before each block so that the peak measures only what this
            // block's processing wrote, not what the previous block left behind.
            buffer.clear();
            p.processBlock (buffer, midi);
            // Only channel 0 of the 24 is measured.
            loudest = juce::jmax (loudest, buffer.getMagnitude (0, 512));
        }

        p.setTransportState (TavrelDelayAudioProcessor::transportStop);
        return loudest;
    }

    /** Every parameter's value is a finite number: its default, the only value the reel stored. */
    void expectParametersFinite()
    {
        for (auto* parameter : p.getParameters())
        {
            const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            ASSERT_NE (ranged, nullptr);
            const auto value = raw (p, ranged->paramID);
            ASSERT_TRUE (std::isfinite (value)) << ranged->paramID;
            // Exact equality: the loaded value must be the default, converted from the normalised
            // 0..1 range into the parameter's own range.
            EXPECT_EQ (value, ranged->convertFrom0to1 (ranged->getDefaultValue())) << ranged->paramID;
        }
    }
};

TEST_F (NonFiniteReelTest, ATrackFileHoldingSamplesThatAreNotNumbersLoadsThemAsSilenceAndSaysSo)
{
    p.reelName = "Song";
    record (2, 1.5);
    ASSERT_TRUE (p.saveReel (0).wasOk());

    // The track file replaced by a float file of the same length, damaged at one second.
    const auto samples = 72000 + 48000;
    // The length matches the saved track: 1.5 s recorded, which is 72000 samples, plus one second
    // of 48000.
    juce::AudioBuffer<float> audio (1, samples);

    for (int i = 0; i < samples; ++i)
        audio.setSample (0, i, 0.25f * std::sin (0.02f * (float)i));

    // Samples 48000 to 48099 are replaced, which is the 100 counted in the expected warning.
    for (int i = 0; i < 100; ++i)
        audio.setSample (0, 48000 + i, FloatWav::notANumber (i));

    ASSERT_TRUE (FloatWav::write (reel ("Song").getChildFile ("track_3.wav"), audio, 48000.0));

    ASSERT_TRUE (p.loadReel ("Song", 0)) << p.reelLoadError;
    const auto& tape = p.tracks[2].getAudio();

    for (int i = 0; i < samples; ++i)
    {
        // The damaged span must read back as exact zeros, and every other sample unchanged.
        const auto expected = i >= 48000 && i < 48100 ? 0.0f : audio.getSample (0, i);
        ASSERT_EQ (tape.getSample (0, i), expected) << i;
    }

    EXPECT_TRUE (p.reelLoadWarning.contains ("Track 3: \"track_3.wav\" holds 100 samples that are not numbers "
                                             "(infinite or undefined): they were loaded as silence."))
        << p.reelLoadWarning;
    // Only track 3's file was damaged, so the warning must name no other track.
    EXPECT_FALSE (p.reelLoadWarning.contains ("Track 1")) << p.reelLoadWarning;
}

TEST_F (NonFiniteReelTest, ParameterValuesThatAreNotNumbersTakeTheirDefaults)
{
    p.reelName = "Song";
    record (0, 3.0);
    ASSERT_TRUE (p.saveReel (0).wasOk());
    const auto settings = reel ("Song").getChildFile (StorageIds::settingsFile);
    const auto kept = settings.loadFileAsString();

    // The last spelling is out of a double's range.
    for (const char* text : {"nan", "inf", "-inf", "1e999"})
    {
        SCOPED_TRACE (text);
        auto xml = juce::parseXML (kept);
        ASSERT_NE (xml, nullptr);

        // Every PARAM child gets the same text, so every parameter is damaged at once.
        for (auto* parameter : xml->getChildWithTagNameIterator (ParameterIds::PARAM))
            parameter->setAttribute (ParameterIds::paramValue, text);

        // From the reel's settings...
        ASSERT_TRUE (xml->writeTo (settings));
        ASSERT_TRUE (p.loadReel ("Song", 0)) << p.reelLoadError;
        expectParametersFinite();
        // After the load, one second of play must still peak above 0.05, so the recorded track
        // still sounds with the default mix.
        EXPECT_GT (playPeak (1.0), 0.05f);

        // ...and from a host's state blob.
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (*xml, blob);
        // The same damaged tree goes through setStateInformation, the path a host's saved state
        // takes.
        p.setStateInformation (blob.getData(), (int)blob.getSize());
        expectParametersFinite();
    }
}
} // namespace NonFiniteReel
