// Where a locate leaves the tape: a time typed into the counter, or RTZ, right after the tape
// was stopped from playing, while it still runs down and its tension arm still swings.

#include "DeckTestSupport.h"

using DeckTest::DeckFixture;

namespace
{
struct LocateFixture : public DeckFixture
{
    void SetUp() override
    {
        DeckFixture::SetUp();
        processor->prepareToPlay (rate, 512);
    }

    /** The block callback for a time, as the audio device runs it. */
    void runBlocks (double seconds)
    {
        juce::AudioBuffer<float> block (processor->getTotalNumInputChannels(), 512);
        juce::MidiBuffer midi;

        for (int done = 0; done < (int)(seconds * rate); done += block.getNumSamples())
        {
            block.clear();
            processor->processBlock (block, midi);
        }
    }

    void click (juce::Button& button)
    {
        button.triggerClick();
        DeckTest::runMessages (30);
    }
};
} // namespace

// An import or a take placed at the counter lands where the counter was set: a locate made
// while the tape runs down brings it to rest on the sample it names, and it stays there.
TEST_F (LocateFixture, ALocateRightAfterAStopLeavesTheTapeStandingOnItsTarget)
{
    const struct
    {
        double afterStop;  // seconds between STOP and the locate
        const char* typed; // into the counter; none for RTZ
        double target;
    } cases[] = {{0.0, "01:00", 60.0}, {0.3, "61.5", 61.5}, {1.2, "62.25", 62.25}, {0.0, nullptr, 0.0},
                 {1.0, nullptr, 0.0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.afterStop) + " s after the stop, " + (c.typed != nullptr ? c.typed : "RTZ"));
        ed().counterLabel.setText ("00:30", juce::sendNotificationSync);
        click (ed().playButton);
        runBlocks (2.0);
        click (ed().stopButton);
        runBlocks (c.afterStop);

        if (c.typed != nullptr)
            ed().counterLabel.setText (c.typed, juce::sendNotificationSync);
        else
            click (ed().returnToZeroButton);

        runBlocks (3.0);
        EXPECT_EQ (processor->transportState, TavrelDelayAudioProcessor::transportStop);

        EXPECT_EQ (processor->tracks.front().position, c.target * rate);

        for (const auto& track : processor->tracks)
            EXPECT_EQ (track.position, processor->tracks.front().position);

        EXPECT_EQ (processor->tapeMotion.speed.load(), 0.0);
    }
}
