/*
 * Tests the rhythm machine editor's two pop-out windows, the step sequencer and the drum pads, as
 * real native windows on a display. The fixture puts a plain slot and then a rhythm slot into a
 * processor, presets the static sizes the windows open at, and builds the editor for the rhythm
 * slot. Each test drives the editor the way a user would: posted button clicks, or mouse events
 * sent through the window peer, with the message loop pumped between steps. It then checks engine
 * cells, processor fields and component bounds. The editor owns both windows, so resetting it must
 * take them off the desktop.
 */
#include "instruments/RhythmEngine.h"
#include "tests/instrumentui/RhythmUiTestSupport.h"
#include "ui/instruments/BuiltInRhythmEditor.h"
#include "ui/instruments/DrumPadsComponent.h"
#include "ui/instruments/DrumPadsWindow.h"
#include "ui/instruments/RhythmBreakoutComponent.h"
#include "ui/instruments/RhythmBreakoutWindow.h"

#include <gtest/gtest.h>

using namespace RhythmUiTest;

namespace
{
struct RhythmWindowsTest : ::testing::Test
{
    // RHYTHM_REQUIRE_DISPLAY has to come first: when it skips or fails it returns from SetUp
    // before any window or editor exists, and TearDown then only resets an empty pointer.
    void SetUp() override
    {
        RHYTHM_REQUIRE_DISPLAY();
        // These sizes are statics that outlive a test, and the resize test changes the pads size,
        // so they are reset here. The first test expects exactly these content sizes.
        RhythmBreakoutWindow::lastSequencerSize = {0, 0, 1100, 700};
        DrumPadsWindow::lastPadsSize = {0, 0, 800, 350};
        // Another slot first, so the rhythm machine is slot 1 and the target change shows.
        processor.instruments.push_back (makeInstrumentPlugin());
        // The rhythm slot is index 1. The pad test expects keyboardTargetSlot to become 1, and the
        // learn test expects parameter ids beginning "INST_2_".
        slot = addRhythmSlot (processor);
        editor = std::make_unique<BuiltInRhythmEditor> (processor, slot.get());
    }

    // Destroying the editor here also deletes any window it opened, while the processor is still
    // alive.
    void TearDown() override { editor.reset(); }

    // Counts every top-level desktop component of the given type. A second click on an open
    // window's button must leave this at one.
    template <typename WindowType>
    static int countOnDesktop()
    {
        int n = 0;
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (dynamic_cast<WindowType*> (juce::Desktop::getInstance().getComponent (i)) != nullptr)
                ++n;
        return n;
    }

    // This assumes the click opened the window. If padsWindow stayed null, the dereference would
    // fail rather than the assertion.
    DrumPadsComponent& openPads()
    {
        click (editor->padsButton);
        return *editor->padsWindow->getPads();
    }

    // The processor is declared first so it is destroyed last. Both the slot, which is shared with
    // processor.instruments, and the editor refer to it.
    TavrelDelayAudioProcessor processor;
    std::shared_ptr<TavrelDelayAudioProcessor::InstrumentPlugin> slot;
    std::unique_ptr<BuiltInRhythmEditor> editor;
};
} // namespace

TEST_F (RhythmWindowsTest, EachWindowOpensOnceInARealWindowAndGoesWithTheEditor)
{
    ASSERT_TRUE (click (editor->matrixButton));
    ASSERT_TRUE (click (editor->padsButton));
    // SafePointers turn null when their window is deleted, so the end of the test can detect
    // deletion without touching freed memory.
    juce::Component::SafePointer<RhythmBreakoutWindow> sequencer (editor->sequencerWindow.getComponent());
    juce::Component::SafePointer<DrumPadsWindow> pads (editor->padsWindow.getComponent());
    ASSERT_NE (sequencer, nullptr);
    ASSERT_NE (pads, nullptr);

    struct Expected
    {
        juce::DocumentWindow* window;
        const char* title;
        int width, height;
    };
    // The expected content sizes are the static last sizes set in SetUp.
    for (const auto& e : {Expected{sequencer.getComponent(), "Pulsaro Sequencer", 1100, 700},
                          Expected{pads.getComponent(), "Pulsaro Drum Pads", 800, 350}})
    {
        SCOPED_TRACE (e.title);
        EXPECT_TRUE (hasNativeWindow (*e.window));
        EXPECT_EQ (e.window->getName(), e.title);
        EXPECT_TRUE (e.window->isAlwaysOnTop());
        EXPECT_TRUE (e.window->isUsingNativeTitleBar());
        EXPECT_EQ (e.window->getContentComponent()->getWidth(), e.width);
        EXPECT_EQ (e.window->getContentComponent()->getHeight(), e.height);
        EXPECT_EQ (e.window->findColour (juce::DocumentWindow::backgroundColourId), juce::Colour (0xff2b2b2b));
    }

    // A second click brings the open window forward instead of opening another.
    ASSERT_TRUE (click (editor->matrixButton));
    ASSERT_TRUE (click (editor->padsButton));
    // The same window object is still in place after the second clicks, so it was brought forward
    // rather than replaced.
    EXPECT_EQ (editor->sequencerWindow.getComponent(), sequencer.getComponent());
    EXPECT_EQ (countOnDesktop<RhythmBreakoutWindow>(), 1);
    EXPECT_EQ (countOnDesktop<DrumPadsWindow>(), 1);

    // Deleting the editor must delete both windows with it, which both SafePointers then show.
    editor.reset();
    EXPECT_EQ (sequencer, nullptr);
    EXPECT_EQ (pads, nullptr);
}

TEST_F (RhythmWindowsTest, EscapeClosesAWindowAndTheButtonOpensANewOne)
{
    ASSERT_TRUE (click (editor->padsButton));
    juce::Component::SafePointer<DrumPadsWindow> pads (editor->padsWindow.getComponent());
    ASSERT_NE (pads, nullptr);
    // Escape is handled at once: keyPressed returns true and the window is already gone when it
    // returns. Both the SafePointer and the editor's own pointer read null, which lets the next
    // click open a fresh window.
    EXPECT_TRUE (pads->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (pads, nullptr);
    EXPECT_EQ (editor->padsWindow, nullptr);

    ASSERT_TRUE (click (editor->padsButton));
    EXPECT_NE (editor->padsWindow, nullptr);

    // The sequencer's grid takes no keys (space must not toggle a step); Escape closes it.
    ASSERT_TRUE (click (editor->matrixButton));
    juce::Component::SafePointer<RhythmBreakoutWindow> sequencer (editor->sequencerWindow.getComponent());
    auto* content = sequencer->getContentComponent();
    // The content takes focus but the step buttons never do. Keys therefore reach the window's
    // handler instead of toggling a step.
    EXPECT_TRUE (content->getWantsKeyboardFocus());
    EXPECT_FALSE (sequencer->getBreakout()->stepButtons[0]->getWantsKeyboardFocus());
    sequencer->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (sequencer, nullptr);
}

TEST_F (RhythmWindowsTest, SequencerLaysOutTheGridAndEditsTheEngine)
{
    ASSERT_TRUE (click (editor->matrixButton));
    auto& breakout = *editor->sequencerWindow->getBreakout();
    auto& engine = *slot->rhythmEngine;

    // Grid layout: step 0 sits at (71, 55) and is 57 by 50. Step 4 is at 71 plus four 62-pixel
    // columns plus a further 10, which is 329.
    EXPECT_EQ (breakout.stepButtons[0]->getBounds(), juce::Rectangle<int> (71, 55, 57, 50));
    EXPECT_EQ (breakout.stepButtons[4]->getX(), 71 + 10 + 4 * 62);
    // Voice labels run down the left edge at a 55-pixel row pitch, so row 9 starts at y = 55 + 495
    // = 550.
    EXPECT_EQ (breakout.voiceLabels[9]->getBounds(), juce::Rectangle<int> (11, 55 + 9 * 55, 50, 50));
    EXPECT_EQ (breakout.clearButton.getBounds(), juce::Rectangle<int> (988, 615, 100, 26));
    EXPECT_TRUE (breakout.isTimerRunning());

    // A click on a step (through the window, as the user does) writes the grid; the editor's
    // pattern display turns to CUSTOM at its next tick.
    processor.unsavedChanges = false;
    ASSERT_FALSE (engine.steps[7][1]);
    // Step buttons are stored row by row, 16 to a voice, so 7 * 16 + 1 is voice 7, step 1. The
    // click lands at (10, 10) inside that button through the peer's hit testing.
    clickAt (*breakout.stepButtons[7 * 16 + 1], {10, 10});
    EXPECT_TRUE (engine.steps[7][1]);
    EXPECT_EQ (engine.rmPattern, 15);
    EXPECT_TRUE (processor.unsavedChanges);
    // The timer callback is called directly rather than waited for, so the display update is
    // checked deterministically.
    editor->timerCallback();
    EXPECT_TRUE (editor->patternButtons[15]->getToggleState());
    EXPECT_FALSE (editor->patternButtons[0]->getToggleState());
    EXPECT_TRUE (editor->stepButtons[7 * 16 + 1]->getToggleState());

    // CLEAR empties the grid; the buttons follow at the next tick, as do grid edits elsewhere.
    ASSERT_TRUE (click (breakout.clearButton));
    for (auto& row : engine.steps)
        for (bool cell : row)
            EXPECT_FALSE (cell);
    // The engine is edited behind the component's back. One breakout tick must then copy the
    // cells, and the current step while playing, into the buttons and shownStep.
    engine.steps[2][9] = true;
    engine.playing = true;
    engine.currentStep = 9;
    breakout.timerCallback();
    EXPECT_FALSE (breakout.stepButtons[7 * 16 + 1]->getToggleState());
    EXPECT_TRUE (breakout.stepButtons[2 * 16 + 9]->getToggleState());
    EXPECT_EQ (breakout.shownStep, 9);
}

TEST_F (RhythmWindowsTest, SequencerWithoutAnEngineIsEmpty)
{
    auto other = makeInstrumentPlugin();
    RhythmBreakoutComponent breakout (processor, other.get());
    breakout.setSize (1100, 700);
    // Without a rhythm engine no step buttons are built and no timer starts. A direct timer tick
    // must still return without touching anything.
    EXPECT_TRUE (breakout.stepButtons.isEmpty());
    EXPECT_FALSE (breakout.isTimerRunning());
    breakout.timerCallback();
}

TEST_F (RhythmWindowsTest, PadsLayOutInTwoRowsUnderTheVelocityHeader)
{
    auto& pads = openPads();
    ASSERT_EQ (pads.getWidth(), 800);
    ASSERT_EQ (pads.pads.size(), 10);

    // Pads sit in columns at x = 20 + 154 * column, 144 wide with 10 between them. The two rows
    // are at y 40 and 195, which is 145 high plus a 10 gap.
    const int xs[] = {20, 174, 328, 482, 636};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (pads.pads[i]->getBounds(), juce::Rectangle<int> (xs[i % 5], i < 5 ? 40 : 195, 144, 145)) << i;

    EXPECT_EQ (pads.pads[0]->padName, "RIM");
    EXPECT_EQ (pads.pads[5]->padName, "KIK");
    EXPECT_EQ (pads.pads[5]->keyHint, "A");
    // The header packs in from 10 pixels short of the right edge at 790. Plus runs 765 to 790, the
    // label 725 to 765, minus 700 to 725 and the caption 630 to 700.
    EXPECT_EQ (pads.plusButton.getBounds(), juce::Rectangle<int> (765, 2, 25, 26));
    EXPECT_EQ (pads.velocityLabel.getBounds(), juce::Rectangle<int> (725, 2, 40, 26));
    EXPECT_EQ (pads.minusButton.getBounds(), juce::Rectangle<int> (700, 2, 25, 26));
    EXPECT_EQ (pads.velocityCaption.getBounds(), juce::Rectangle<int> (630, 2, 70, 26));
    EXPECT_EQ (pads.velocityCaption.getText(), "VELOCITY:");

    // A narrow component squeezes the header controls instead of overlapping the edge.
    pads.setSize (100, 20);
    // At 100 by 20, plus still ends at 90 and is 16 high (20 less 4). Minus shrinks to 15, the
    // caption to 0 and each pad to 4 wide.
    EXPECT_EQ (pads.plusButton.getBounds(), juce::Rectangle<int> (65, 2, 25, 16));
    EXPECT_EQ (pads.minusButton.getWidth(), 15);
    EXPECT_EQ (pads.velocityCaption.getWidth(), 0);
    EXPECT_EQ (pads.pads[0]->getWidth(), 4);
}

TEST_F (RhythmWindowsTest, ClickingAPadPlaysItsNoteOnTheSlotAtThePadVelocity)
{
    auto& pads = openPads();
    NoteRecorder notes (processor.keyboardState);
    // The target is cleared first so that its change to 1 shows the pad press choosing the rhythm
    // slot.
    processor.keyboardTargetSlot = -1;

    // Checked while the press is held, before the message loop runs.
    auto& kick = *pads.pads[5];
    // Mouse-down only, without pumping, proves that the note-on is sent synchronously from the
    // press.
    mouseAt (kick, kick.getLocalBounds().getCentre(), true, false, false);
    EXPECT_EQ (processor.keyboardTargetSlot.load(), 1);
    EXPECT_TRUE (kick.isDown);
    ASSERT_EQ (notes.events.size(), 1u);
    EXPECT_EQ (notes.events[0].channel, 1);
    EXPECT_EQ (notes.events[0].note, 36);
    EXPECT_TRUE (notes.events[0].on);
    // The pad velocity 0.8 travels through MIDI's 127 steps, so the check allows one step of
    // error.
    EXPECT_NEAR (notes.events[0].velocity, 0.8f, 1.0f / 127.0f);

    mouseAt (kick, kick.getLocalBounds().getCentre(), false, true);
    EXPECT_FALSE (kick.isDown);
    ASSERT_EQ (notes.events.size(), 2u);
    EXPECT_EQ (notes.events[1].note, 36);
    EXPECT_FALSE (notes.events[1].on);
}

TEST_F (RhythmWindowsTest, VelocityStepsStayWithinRangeAndSetTheKeyboardVelocity)
{
    processor.keyboardVelocity = 0.3f;
    auto& pads = openPads();
    // Opening the pads resets the velocity from 0.3 to 0.8, shown as 102 because 0.8 * 127 = 101.6
    // rounds up.
    EXPECT_EQ (pads.velocityLabel.getText(), "102");
    EXPECT_FLOAT_EQ (processor.keyboardVelocity.load(), 0.8f) << "opening the pads resets the typing velocity";

    // Each step is 0.1: 0.9 shows 114 and 1.0 shows 127. A third press stays clamped at 127.
    for (const char* expected : {"114", "127", "127"})
    {
        ASSERT_TRUE (click (pads.plusButton));
        EXPECT_EQ (pads.velocityLabel.getText(), expected);
    }

    // Keys C and V step it too, in either case; it stops at 0.1 (13).
    for (int i = 0; i < 11; ++i)
    {
        // Lower-case 'c' and shifted 'C' alternate. Nine of the eleven presses take 1.0 down to
        // 0.1, and the last two hit the floor at 13 (12.7).
        const auto key = i % 2 == 0 ? juce::KeyPress ('c') : juce::KeyPress ('C', juce::ModifierKeys::shiftModifier, 'C');
        EXPECT_TRUE (pads.keyPressed (key));
        if (i == 0)
        {
            EXPECT_EQ (pads.velocityLabel.getText(), "114");
        }
    }
    EXPECT_EQ (pads.velocityLabel.getText(), "13");
    EXPECT_NEAR (processor.keyboardVelocity.load(), 0.1f, 1.0e-6f);
    // One 'v' step from 0.1 gives 0.2, shown as 25 (25.4).
    EXPECT_TRUE (pads.keyPressed (juce::KeyPress ('v')));
    EXPECT_EQ (pads.velocityLabel.getText(), "25");
}

TEST_F (RhythmWindowsTest, HeldKeysPlayOnceAndReleaseWhenUpOrOnFocusLoss)
{
    auto& pads = openPads();
    NoteRecorder notes (processor.keyboardState);

    EXPECT_TRUE (pads.keyPressed (juce::KeyPress ('a')));
    // A repeated press of a held key must not retrigger, so only two note-ons are recorded. 'q'
    // maps to no pad and returns false.
    EXPECT_TRUE (pads.keyPressed (juce::KeyPress ('a'))); // key repeat
    EXPECT_TRUE (pads.keyPressed (juce::KeyPress ('D', juce::ModifierKeys::shiftModifier, 'D')));
    EXPECT_FALSE (pads.keyPressed (juce::KeyPress ('q')));
    ASSERT_EQ (notes.events.size(), 2u);
    EXPECT_EQ (notes.events[0].note, 36);
    EXPECT_EQ (notes.events[1].note, 40);
    EXPECT_TRUE (pads.pads[5]->isDown);

    // A still down (its lower-case code), D released.
    pads.releaseKeysNoLongerDown ([] (int code) { return code == 'a'; });
    ASSERT_EQ (notes.events.size(), 3u);
    EXPECT_EQ (notes.events[2].note, 40);
    EXPECT_FALSE (notes.events[2].on);
    EXPECT_EQ (pads.heldNotes, juce::Array<int> (36));

    // Losing focus releases every held note and pad, so nothing is left sounding after the window
    // loses the keyboard.
    pads.focusLost (juce::Component::focusChangedByMouseClick);
    ASSERT_EQ (notes.events.size(), 4u);
    EXPECT_EQ (notes.events[3].note, 36);
    EXPECT_FALSE (notes.events[3].on);
    EXPECT_FALSE (pads.pads[5]->isDown);
    EXPECT_TRUE (pads.heldNotes.isEmpty());
}

TEST_F (RhythmWindowsTest, ResizingKeepsTheShapeAndTheNextWindowOpensAtTheLastSize)
{
    ASSERT_TRUE (click (editor->padsButton));
    auto* pads = editor->padsWindow.getComponent();
    auto* constrainer = pads->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // 16:7 is 800:350, the opening pads size.
    EXPECT_NEAR (constrainer->getFixedAspectRatio(), 16.0 / 7.0, 1.0e-9);

    // Asking for 640 by 200 has to be bent back to the fixed ratio. The 0.02 tolerance allows for
    // rounding to whole pixels.
    constrainer->setBoundsForComponent (pads, pads->getBounds().withSize (640, 200), false, false, true, true);
    const auto size = pads->getBounds();
    EXPECT_NEAR ((double)size.getWidth() / size.getHeight(), 16.0 / 7.0, 0.02);
    // A resize records the new size in the static, and the next window opens at that size.
    EXPECT_EQ (DrumPadsWindow::lastPadsSize.getWidth(), size.getWidth());

    pads->closeButtonPressed();
    EXPECT_EQ (editor->padsWindow, nullptr);
    ASSERT_TRUE (click (editor->padsButton));
    EXPECT_EQ (editor->padsWindow->getWidth(), size.getWidth());
    EXPECT_EQ (editor->padsWindow->getHeight(), size.getHeight());

    ASSERT_TRUE (click (editor->matrixButton));
    // 11:7 is the sequencer's 1100:700.
    EXPECT_NEAR (editor->sequencerWindow->getConstrainer()->getFixedAspectRatio(), 11.0 / 7.0, 1.0e-9);
}

TEST_F (RhythmWindowsTest, LearnModeArmsTheClickedControlAndIgnoresControlsWithoutAnId)
{
    juce::DocumentWindow window ("learn", juce::Colours::black, 0, true);
    window.setUsingNativeTitleBar (true);
    // The editor is shown non-owned in its own native window, so clicks can go through a real
    // peer. The content is cleared at the end because the window is destroyed before TearDown
    // deletes the editor.
    window.setContentNonOwned (editor.get(), true);
    window.setTopLeftPosition (0, 0);
    window.setVisible (true);
    ASSERT_TRUE (hasNativeWindow (window));
    pump (50);

    ASSERT_TRUE (click (editor->learnButton));
    EXPECT_TRUE (editor->glassPane.isVisible());

    // A step button has no ID: nothing is armed.
    ASSERT_FALSE (editor->stepButtons[9 * 16]->getToggleState());
    // With learn mode on, the glass pane takes the click: nothing is armed and the step does not
    // toggle.
    clickAt (*editor->stepButtons[9 * 16], {8, 8});
    EXPECT_FALSE (processor.midiLearnArmed.load());
    EXPECT_EQ (editor->learnTarget, nullptr);
    EXPECT_FALSE (editor->stepButtons[9 * 16]->getToggleState()) << "the pane takes the click";
    const auto tempo = editor->tempoKnob.getBounds();
    // This pixel near the top of the tempo knob is read before arming. After arming it must be
    // clearly brighter, by more than 0.25.
    const auto before = editor->createComponentSnapshot (editor->getLocalBounds()).getPixelAt (tempo.getCentreX(), tempo.getY() + 2);

    // A knob's value box learns its knob.
    clickAt (editor->swingKnob, {23, 56});
    EXPECT_EQ (processor.midiLearnTarget, "INST_2_SWING");
    EXPECT_EQ (editor->learnTarget.getComponent(), &editor->swingKnob);

    clickAt (editor->tempoKnob, {23, 20});
    EXPECT_TRUE (processor.midiLearnArmed.load());
    EXPECT_EQ (processor.midiLearnTarget, "INST_2_BPM");
    EXPECT_EQ (editor->learnTarget.getComponent(), &editor->tempoKnob);

    // The highlight outlines the knob while the processor waits for a controller.
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
    EXPECT_GT (image.getPixelAt (tempo.getCentreX(), tempo.getY() + 2).getBrightness(), before.getBrightness() + 0.25f);

    // The controller arrives (the processor ends learning): the button goes off, the pane stays.
    editor->timerCallback();
    processor.clearMidiLearnTarget();
    editor->timerCallback();
    EXPECT_FALSE (editor->learnButton.getToggleState());
    EXPECT_EQ (editor->learnTarget, nullptr);
    EXPECT_TRUE (editor->glassPane.isVisible());

    ASSERT_TRUE (click (editor->learnButton));
    // Clicking learn on and then off again is what hides the pane.
    ASSERT_TRUE (click (editor->learnButton));
    EXPECT_FALSE (editor->glassPane.isVisible());
    window.clearContentComponent();
}

TEST_F (RhythmWindowsTest, SampleButtonOpensItsMenu)
{
    juce::DocumentWindow window ("menu", juce::Colours::black, 0, true);
    window.setUsingNativeTitleBar (true);
    window.setContentNonOwned (editor.get(), true);
    window.setVisible (true);
    ASSERT_TRUE (hasNativeWindow (window));

    // The click's handler opens the menu (checked before a later message could close it again).
    bool menuShown = false;
    auto handler = editor->sampleButtons[4]->onClick;
    // The wrapped handler runs the original one, then dismisses any open menu at once.
    // dismissAllActiveMenus returns true only if a menu was open, which proves the click opened it
    // synchronously, and no item gets picked.
    editor->sampleButtons[4]->onClick = [handler, &menuShown]
    {
        handler();
        menuShown = juce::PopupMenu::dismissAllActiveMenus();
    };
    ASSERT_TRUE (click (*editor->sampleButtons[4]));
    EXPECT_TRUE (menuShown);
    pump (50);
    // With the menu dismissed and no sample chosen, the engine must still have no custom sample in
    // slot 4.
    EXPECT_EQ (slot->rhythmEngine->getCustomSampleLength (4), 0) << "a dismissed menu changes nothing";
    window.clearContentComponent();
}
