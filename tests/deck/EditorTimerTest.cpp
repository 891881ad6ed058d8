/*
 * Drives the editor's timerCallback by hand against a processor whose fields each test sets
 * directly, then reads the widgets the timer updated. The fixture's clock field is what the
 * editor's millisecond clock returns, so blink phases are chosen exactly by assigning it. The
 * tests cover the counter, the transport and record lamps, button captions, faders moved by a
 * group, the reel-eject dialog and the end of MIDI learn. One test runs the block callback on its
 * own thread against the timers. Tests that change transportState set it back to stop before they
 * return.
 */
#include "DeckTestSupport.h"

#include "ui/deck/DeckControls.h"
#include "ui/deck/EditorIds.h"

#include <atomic>
#include <thread>

using DeckTest::DeckFixture;
using DeckTest::runMessages;
using DeckTest::runMessagesUntil;

// The counter shows tape time minus the zero offset: 0 - 65.5 = -65.5 gives -01:05, and 30 - 30
// gives 00:00.
TEST_F (DeckFixture, CounterShowsTheTimeFromTheZeroPoint)
{
    const struct
    {
        double tape, zero;
        const char* text;
    } cases[] = {{0.0, 65.5, "-01:05"}, {7389.9, 0.0, "123:09"}, {260.0, 0.0, "04:20"}, {30.0, 30.0, "00:00"}};
    for (const auto& c : cases)
    {
        putTapeAt (c.tape);
        processor->zeroOffset = c.zero;
        ed().timerCallback();
        EXPECT_EQ (ed().counterLabel.getText(), c.text);
    }
}

// Without a track, or with a track whose rate is 0, the deck reads time 0: never an index past
// the tracks or a division by zero turned into an integer.
TEST_F (DeckFixture, NoTrackOrNoRateReadsAsTimeZero)
{
    // The tape is placed while the rates are still valid, then motion is published again after
    // they are zeroed, so the editor reads the zero-rate state.
    putTapeAt (100.0);
    for (auto& track : processor->tracks)
        track.sampleRate = 0.0;
    processor->publishTapeMotion();
    ed().timerCallback();
    EXPECT_EQ (ed().counterLabel.getText(), "00:00");
    (void) ed().createComponentSnapshot (ed().getLocalBounds(), true, 0.25f);
    ed().zoomTapeStrip();
    // With no usable rate, zooming keeps the full 30 s view.
    EXPECT_DOUBLE_EQ (ed().tapeStrip.viewLength, 30.0);

    auto kept = std::move (processor->tracks);
    // clear() makes the list certainly empty, since a moved-from container is only guaranteed to
    // be valid.
    processor->tracks.clear();
    processor->publishTapeMotion();
    processor->zeroOffset = 0.0;
    ed().timerCallback();
    EXPECT_EQ (ed().counterLabel.getText(), "00:00");
    (void) ed().createComponentSnapshot (ed().getLocalBounds(), true, 0.25f);
    // With no track, setting the loop-in point takes 0, and locating from the counter must return
    // without touching any track.
    ed().loopInButton.onClick();
    EXPECT_EQ (processor->loopIn.load(), 0.0);
    ed().counterLabel.setText ("01:00", juce::dontSendNotification);
    ed().locateToCounterText();
    // The reel is restored so that teardown finds the tracks it was built with.
    processor->tracks = std::move (kept);
}

TEST_F (DeckFixture, TransportLampsFollowTheStateAndTheTapeMotion)
{
    processor->transportState = TavrelDelayAudioProcessor::transportStop;
    ed().timerCallback();
    EXPECT_TRUE (ed().stopButton.getToggleState());
    EXPECT_FALSE (ed().playButton.getToggleState());

    // A stopped deck whose tape still runs forward lights fast forward, not stop.
    putTapeAt (10.0);
    ed().timerCallback();
    EXPECT_TRUE (ed().fastForwardButton.getToggleState());
    EXPECT_FALSE (ed().stopButton.getToggleState());

    // Winding back.
    putTapeAt (5.0);
    ed().timerCallback();
    EXPECT_TRUE (ed().rewindButton.getToggleState());

    // A jump of more than 100 s is a locate, not motion.
    putTapeAt (400.0);
    ed().timerCallback();
    EXPECT_FALSE (ed().fastForwardButton.getToggleState());
    EXPECT_TRUE (ed().stopButton.getToggleState());

    processor->transportState = TavrelDelayAudioProcessor::transportPlay;
    ed().timerCallback();
    EXPECT_TRUE (ed().playButton.getToggleState());
    EXPECT_FALSE (ed().stopButton.getToggleState());
    processor->transportState = TavrelDelayAudioProcessor::transportStop;
}

TEST_F (DeckFixture, RecordLampBlinksAt300MillisecondsWhenReadyAndIsSteadyWhenRecording)
{
    // The blink period is 600 ms: lit for the first 300 ms and dark for the next 300 ms.
    processor->recordReady = true;
    const struct
    {
        juce::uint32 at;
        bool lit;
    } blink[] = {{0, true}, {299, true}, {300, false}, {599, false}, {600, true}};
    for (const auto& b : blink)
    {
        clock = b.at;
        ed().timerCallback();
        EXPECT_EQ (ed().recordButton.getToggleState(), b.lit) << b.at;
    }
    processor->recordReady = false;

    // Recording with an armed track: steady; without one: blinking.
    processor->transportState = TavrelDelayAudioProcessor::transportRecord;
    // With an armed track the lamp stays lit through both the lit (0) and dark (300) phases.
    processor->tracks.front().setArmed (true);
    for (const juce::uint32 at : {0u, 300u})
    {
        clock = at;
        ed().timerCallback();
        EXPECT_TRUE (ed().recordButton.getToggleState()) << at;
    }
    for (auto& track : processor->tracks)
        track.setArmed (false);
    // At 300 ms the blink is in its dark phase, so with no armed track the lamp goes off.
    clock = 300;
    ed().timerCallback();
    EXPECT_FALSE (ed().recordButton.getToggleState());
    processor->transportState = TavrelDelayAudioProcessor::transportStop;
}

TEST_F (DeckFixture, SaveFormatAndSwitchTextsFollowTheProcessor)
{
    processor->currentSlot = 3;
    ed().timerCallback();
    EXPECT_EQ (ed().saveReelButton.getButtonText(), "SAVE (SLOT 3)");
    // The timer leaves a temporary caption such as "SAVED!" in place instead of rewriting it from
    // the slot.
    ed().saveReelButton.setButtonText ("SAVED!");
    processor->currentSlot = 1;
    ed().timerCallback();
    EXPECT_EQ (ed().saveReelButton.getButtonText(), "SAVED!");

    const char* formats[] = {"1\" MSTR", "1/2\" STD", "1/4\" HOME", "CASSETTE"};
    for (int i = 0; i < 4; ++i)
    {
        // Normalised values 0, 1/3, 2/3 and 1 select formats 0 to 3.
        setParameter (ParameterIds::FORMAT, (float) i / 3.0f);
        ed().timerCallback();
        EXPECT_EQ (ed().formatButton.getButtonText(), formats[i]);
    }

    processor->loopEnabled = true;
    setParameter (ParameterIds::SHOW_WAVE, 1.0f);
    // A 2 s view maps back to the zoom slider's top value of 1.0.
    ed().tapeStrip.viewLength = 2.0;
    ed().timerCallback();
    EXPECT_TRUE (ed().loopButton.getToggleState());
    EXPECT_TRUE (ed().waveButton.getToggleState());
    EXPECT_DOUBLE_EQ (ed().zoomSlider.getValue(), 1.0);
}

TEST_F (DeckFixture, LiveMixdownButtonBlinksStopRec)
{
    processor->liveBounceActive = true;
    clock = 0;
    ed().timerCallback();
    EXPECT_TRUE (ed().mixdownButton.isVisible());
    EXPECT_EQ (ed().mixdownButton.getButtonText(), "STOP REC");
    // At 0 ms the button is bright red and at 500 ms dark red. Clearing the flag hides the button
    // again.
    EXPECT_EQ (ed().mixdownButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0xffff0000));
    clock = 500;
    ed().timerCallback();
    EXPECT_EQ (ed().mixdownButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff330000));
    processor->liveBounceActive = false;
    ed().timerCallback();
    EXPECT_FALSE (ed().mixdownButton.isVisible());
}

TEST_F (DeckFixture, GroupMovedFadersAreTakenOnce)
{
    // Slot 2 is the third channel fader (VOL_3) and slot 24 is the first aux return.
    processor->pendingFaderValues[2] = 0.8f;
    processor->pendingFaderValues[24] = 0.3f;
    ed().timerCallback();
    EXPECT_NEAR (processor->parameters.getParameter ("VOL_3")->getValue(), 0.8f, 1.0e-6f);
    EXPECT_NEAR (processor->parameters.getParameter (ParameterIds::AUX1_RETURN)->getValue(), 0.3f, 1.0e-6f);
    // A taken slot is reset to -1, so the next timer call does not apply it again.
    EXPECT_EQ (processor->pendingFaderValues[2].load(), -1.0f);
}

// A device rate change closed the reel: the deck goes back to the tape room and tells the user
// what the processor said (where the unsaved recordings went), once.
TEST_F (DeckFixture, ReelEjectedByTheDeviceShowsTheProcessorsMessageOnce)
{
    const juce::String message = "The Audio Device Sample Rate changed.\nThe reel was auto-ejected to prevent "
                                 "speed/pitch corruption.\nIts recordings were kept as the tape \"Rescued Tape\".";
    processor->reelEjectedMessage = message;
    processor->reelEjectedByDevice = true;

    // A single timer call switches to the tape room and opens the dialog with the processor's
    // text.
    ed().timerCallback();
    EXPECT_TRUE (ed().tapeRoomShowing);
    EXPECT_TRUE (ed().tapeRoom->isVisible());
    EXPECT_FALSE (ed().deckPanel.isVisible());

    auto* dialog = FlowDialog::findOpenDialog ("Reel Ejected");
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getProperties()["bodyText"].toString(), message);
    // Clearing the flag is what keeps the second timer call below from reopening the dialog.
    EXPECT_FALSE (processor->reelEjectedByDevice.load());

    dialog->exitModalState (0);
    runMessages (30);
    ed().timerCallback();
    EXPECT_EQ (FlowDialog::findOpenDialog ("Reel Ejected"), nullptr);
}

TEST_F (DeckFixture, MidiLearnEndsByItselfOnceAControllerIsBound)
{
    ed().midiLearnButton.triggerClick();
    runMessages (5);
    EXPECT_TRUE (ed().midiGlassPane.isVisible());
    ed().midiLearnHighlight = &ed().wowKnob;
    processor->midiLearnArmed = true;
    // While the processor is still armed, learn mode stays on.
    ed().timerCallback();
    EXPECT_TRUE (ed().midiLearnButton.getToggleState());

    // The processor disarming after a binding is what ends learn mode: the button goes off, the
    // glass pane hides and the outline is dropped.
    processor->midiLearnArmed = false;
    ed().timerCallback();
    EXPECT_FALSE (ed().midiLearnButton.getToggleState());
    EXPECT_FALSE (ed().midiGlassPane.isVisible());
    EXPECT_EQ (ed().midiLearnHighlight.get(), nullptr);
}

// The block callback moves the tape on its own thread while the editor's and the tape strip's
// timers read where it is on the message thread (scripts/tsan.sh runs this for data races).
TEST_F (DeckFixture, TheCounterAndTheTapeStripFollowTheTapeTheAudioThreadPlays)
{
    // The engine must be prepared before processBlock is called.
    processor->prepareToPlay (rate, 512);
    processor->transportState = TavrelDelayAudioProcessor::transportPlay;

    std::atomic<bool> stop{false};
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (24, 512);
            juce::MidiBuffer midi;
            while (! stop)
            {
                buffer.clear();
                {
                    // The callback lock is held around each block, as an audio device holds it.
                    const juce::ScopedLock callback (processor->getCallbackLock());
                    processor->processBlock (buffer, midi);
                }
                // The pause keeps the audio thread from starving the message thread that runs the
                // timers.
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });

    // The timers run while the message loop waits; the strip is drawn at each look. The
    // counter shows minutes and seconds.
    const auto shownSeconds = [this]
    {
        // The counter text is read back as MM:SS in seconds. The zero offset is 0 here, so the
        // value is not negative.
        const auto text = ed().counterLabel.getText();
        return text.upToFirstOccurrenceOf (":", false, false).getIntValue() * 60
               + text.fromFirstOccurrenceOf (":", false, false).getIntValue();
    };
    const bool counted = runMessagesUntil (
        [&]
        {
            (void) ed().tapeStrip.createComponentSnapshot (ed().tapeStrip.getLocalBounds());
            return shownSeconds() >= 2;
        });

    stop = true;
    audio.join();
    EXPECT_TRUE (counted) << ed().counterLabel.getText();
    // Once the thread has joined, the position shared with the editor must equal the first track's
    // position.
    EXPECT_DOUBLE_EQ (DeckControls::tapePositionSeconds (*processor), tapeSeconds());
}
