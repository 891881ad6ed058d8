/*
 * Drives a strip's timer by hand to check its meter ballistics, the low-CPU numeric readout, the
 * group dot, the clip LED and the auto and insert keys. Levels set on a track are published with
 * publishTapeMotion, and the strip picks them up on its next timerCallback. Colours are checked in
 * two ways: through the buttons' colour IDs, and by painting the strip on black with paintOf and
 * sampling single pixels.
 */
#include "ConsoleTestSupport.h"

#include "ui/console/ConsoleIds.h"

using namespace ConsoleTest;

namespace
{
// Low-CPU mode is switched through the LIGHT_GUI parameter, at normalised 1 or 0.
void setLowCpu (TavrelDelayAudioProcessor& processor, bool on)
{
    parameter (processor, ParameterIds::LIGHT_GUI).setValueNotifyingHost (on ? 1.0f : 0.0f);
}
} // namespace

// The needle rises at once and falls by 0.85 a tick.
TEST_F (ConsoleFixture, TheTrackMeterRisesAtOnceAndFallsByAFactorOf085)
{
    auto& s = strip (0);
    auto& track = processor->tracks[0];

    track.meterLevel = 0.5f;
    processor->publishTapeMotion();
    s.timerCallback();
    EXPECT_FLOAT_EQ (s.meterLevel, 0.5f);

    track.meterLevel = 0.0f;
    processor->publishTapeMotion();
    s.timerCallback();
    // 0.5 × 0.85 = 0.425, then 0.425 × 0.85 = 0.36125.
    EXPECT_NEAR (s.meterLevel, 0.425f, 1e-6f);
    s.timerCallback();
    EXPECT_NEAR (s.meterLevel, 0.361f, 1e-3f);

    track.meterLevel = 0.9f;
    processor->publishTapeMotion();
    s.timerCallback();
    // A higher reading replaces the decaying one at once.
    EXPECT_FLOAT_EQ (s.meterLevel, 0.9f);

    // A strip beyond the reel reads silence.
    console->showTrackPage (8);
    // Strip 0 now shows track index 8, so it decays from 0.9 to 0.765 even though track 0 still
    // reads 0.9.
    s.timerCallback();
    EXPECT_NEAR (s.meterLevel, 0.9f * 0.85f, 1e-6f);
}

// Low-CPU mode shows numbers, refreshed on one tick in four.
TEST_F (ConsoleFixture, LowCpuReadoutsAreDecibelsFromMinus60)
{
    setLowCpu (*processor, true);
    // Readings follow 20·log10: 0.01 gives -40.0, and 0.0011 gives -59.17, rounded to -59.2. 0.001
    // sits at -60 and already reads -inf, as does 0, while 2.0 gives 6.02.
    const std::pair<float, const char*> cases[] = {
        {0.01f, "-40.0"}, {0.001f, "-inf"}, {0.0011f, "-59.2"}, {1.0f, "0.0"}, {0.0f, "-inf"}, {2.0f, "6.0"}};

    auto& s = strip (0);
    for (const auto& [level, text] : cases)
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (ChannelStripComponent::lowCpuReadout (level), text);

        // Start from another reading, so the fourth tick has something to change.
        s.getProperties().set (ConsoleIds::lastDb, "x");
        processor->tracks[0].meterLevel = level;
        processor->publishTapeMotion();
        // Three ticks leave the stored reading alone; only the fourth rewrites lastDb.
        for (int tick = 0; tick < 3; ++tick)
            s.timerCallback();
        EXPECT_EQ (s.getProperties()[ConsoleIds::lastDb].toString(), "x");
        s.timerCallback();
        EXPECT_EQ (s.getProperties()[ConsoleIds::lastDb].toString(), text);
    }
}

TEST_F (ConsoleFixture, TheGroupDotShowsTheGroupColour)
{
    // Group 6 differs from group 2 only by brightening, which is checked below.
    const std::pair<int, juce::uint32> cases[] = {{1, 0xffff0000}, {2, 0xff00ffff}, {6, 0xff48ffff}, {8, 0xffff69b4}};
    auto& s = strip (0);
    const auto fader = s.volumeFader.getBounds();
    // The dot is sampled at the fader's centre, 7 pixels above its bottom edge.
    const int x = fader.getCentreX(), y = fader.getBottom() - 7;

    for (const auto& [group, colour] : cases)
    {
        processor->channelGroups[0] = group;
        EXPECT_TRUE (near (paintOf (s).getPixelAt (x, y), juce::Colour (colour))) << "group " << group;
    }

    // Group 6 is group 2's colour brightened by 1.4.
    const auto two = ChannelStripComponent::groupColour (2);
    // Each channel keeps 1/1.4 of its distance below 255, so a channel at 0 becomes 255 - 182.1,
    // truncated to 72, and 255 stays 255.
    const auto brighten = [] (juce::uint8 c) { return (juce::uint8) (255.0 - (255 - c) / 1.4); };
    EXPECT_EQ (ChannelStripComponent::groupColour (6),
               juce::Colour (brighten (two.getRed()), brighten (two.getGreen()), brighten (two.getBlue())));

    processor->channelGroups[0] = 0;
    // With group 0, the pixel must differ from group 6's colour even at tolerance 40.
    EXPECT_FALSE (near (paintOf (s).getPixelAt (x, y), juce::Colour (0xff48ffff), 40));
}

TEST_F (ConsoleFixture, TheClipLedLightsAboveFullScale)
{
    // The LED is 5 pixels wide at x = width - 14, y = 9; its left part is free of the highlight.
    auto& s = strip (0);
    // x = width - 14 is the LED's left column, and y 11 is two rows into it.
    const int x = s.getWidth() - 14, y = 11;

    s.meterLevel = 1.05f;
    const auto lit = paintOf (s).getPixelAt (x, y);
    EXPECT_GT (lit.getRed(), 200);
    EXPECT_LT (lit.getGreen(), 90);

    // Exactly full scale stays unlit, because the LED lights only above 1.0.
    s.meterLevel = 1.0f;
    EXPECT_LT (paintOf (s).getPixelAt (x, y).getRed(), 120);
}

TEST_F (ConsoleFixture, TheAutoKeyShowsTheChannelsMode)
{
    // Modes 1 to 4 light the key; 0 and the out-of-range 9 both fall back to OFF.
    const std::tuple<int, const char*, juce::uint32> cases[] = {{0, "OFF", 0xff808080}, {1, "READ", 0xff008000},
                                                                {2, "TCH", 0xffff8c00}, {3, "LTCH", 0xffb8860b},
                                                                {4, "WRT", 0xffff0000}, {9, "OFF", 0xff808080}};
    auto& s = strip (2);
    for (const auto& [mode, text, colour] : cases)
    {
        processor->automationModes[2] = mode;
        // The key is refreshed on the timer, so each mode change needs a tick.
        s.timerCallback();
        EXPECT_EQ (s.autoButton.getButtonText(), text);
        EXPECT_EQ (s.autoButton.findColour (juce::TextButton::textColourOffId), juce::Colour (colour));
        EXPECT_EQ (s.autoButton.getToggleState(), mode >= 1 && mode <= 4);
    }
}

TEST_F (ConsoleFixture, TheInsertKeyTurnsGreenWhileTheTrackHasInserts)
{
    auto& s = strip (1);
    s.timerCallback();
    EXPECT_EQ (s.insertButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0xffd0c0b0));

    // After an effect is added to the track inserts, strip 1's key changes on its next tick, while
    // strip 0 keeps the idle colour.
    processor->addBuiltInEffect (2, 1, TavrelDelayAudioProcessor::TrackInserts);
    s.timerCallback();
    EXPECT_EQ (s.insertButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff849c82));
    EXPECT_EQ (s.insertButton.findColour (juce::TextButton::textColourOffId), juce::Colours::white);
    EXPECT_EQ (strip (0).insertButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0xffd0c0b0));
}
