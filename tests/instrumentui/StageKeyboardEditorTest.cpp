/*
 * Exercises BuiltInKeyboardEditor, the panel for a built-in stage keyboard instrument, against a
 * real TavrelDelayAudioProcessor holding one such instrument. Each test builds an editor on the
 * slot, either bare or inside an InternalInstrumentWindow when real mouse input or a native peer
 * is needed. It then drives knobs, buttons, presets, the learning pane and timerCallback, and
 * checks the StageKeyboardEngine fields and the processor's unsavedChanges and MIDI-learn state.
 * The static InstrumentUiState::keyboardShown is shared by every editor, so the fixture clears it
 * before and after each test.
 */
#include "instruments/StageKeyboardEngine.h"
#include "tests/rackui/RackUiTestSupport.h"
#include "ui/instruments/BuiltInKeyboardEditor.h"
#include "ui/instruments/EmbeddedInstrumentKeyboard.h"
#include "ui/instruments/InstrumentUiState.h"
#include "ui/instruments/InternalInstrumentWindow.h"
#include "ui/looks/ModernLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
using Editor = BuiltInKeyboardEditor;

struct StageKeyboardEditorTest : ::testing::Test
{
    void SetUp() override
    {
        // Cleared first because a new editor reads this static to decide whether it opens with the
        // keyboard strip; a value left by another test would change every layout check.
        InstrumentUiState::keyboardShown = false;
        processor = std::make_unique<TavrelDelayAudioProcessor>();
        // A fatal failure in SetUp skips the test body, so no test runs with a missing instrument.
        ASSERT_TRUE (processor->addBuiltInInstrument (5));
        // The instrument just added is the last in the list; slot does not own it and stays valid
        // until processor is reset in TearDown.
        slot = processor->instruments.back().get();
        // Cleared so that a later EXPECT_TRUE on unsavedChanges can only be met by the test's own
        // edits.
        processor->unsavedChanges = false;
    }

    void TearDown() override
    {
        // Windows opened by openInWindow are deleted here, not by the tests. Counting down keeps
        // the indices valid while each deletion shrinks the top-level list. The windows go before
        // the processor because they refer to it and to slot.
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
            if (auto* w = dynamic_cast<InternalInstrumentWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                delete w;
        InstrumentUiState::keyboardShown = false;
        // Resets the window class's remembered widths so a window in a later test starts from the
        // same state.
        InternalInstrumentWindow::forgetRememberedWidths();
        processor.reset();
    }

    // Dereferences without a check, so it is only for tests that keep the engine.
    StageKeyboardEngine& engine() { return *slot->keyboardEngine; }

    /** The editor inside a real window, laid out at its design size. */
    Editor& openInWindow()
    {
        // A plain pointer: the top-level window list holds the window and TearDown deletes it.
        window = new InternalInstrumentWindow (*processor, *slot);
        auto* editor = dynamic_cast<Editor*> (window->getEditor());
        EXPECT_NE (editor, nullptr);
        // Runs the message loop so the window's layout and native peer exist before the test
        // touches the editor.
        RackUiTest::pump (50);
        return *editor;
    }

    /** A press at the centre of a control, as the learning pane gets it. */
    static void pressPaneOver (Editor& editor, juce::Component& control)
    {
        // The centre goes through screen coordinates into the glass pane's, which works for
        // controls nested at any depth, such as a knob's value box.
        const auto screen = control.localPointToGlobal (control.getLocalBounds().getCentre().toFloat());
        auto e = RackUiTest::mouseEventAt (editor.glassPane, editor.glassPane.getLocalPoint (nullptr, screen));
        // Calls learnControl with the event the visible pane would deliver for that press.
        editor.learnControl (e);
    }

    std::unique_ptr<TavrelDelayAudioProcessor> processor;
    TavrelDelayAudioProcessor::InstrumentPlugin* slot = nullptr;
    InternalInstrumentWindow* window = nullptr;
};
} // namespace

TEST_F (StageKeyboardEditorTest, KnobTextsFollowTheirUnits)
{
    Editor editor (*processor, slot);
    struct Case
    {
        int knob;
        double value;
        const char* text;
    };
    // Knob indices follow the component IDs checked in the layout test: 0 VOL, 2 BASS, 3 TREBLE, 4
    // TREMRATE, 5 TREMDEPTH. The tone cases show 12 dB per unit of value (0.5 gives +6.0 dB, -1.0
    // gives -12.0 dB), and the plain knobs show two decimals, so 0.333 gives 0.33.
    for (const auto& c : {Case{2, 0.5, "+6.0 dB"}, Case{2, -1.0, "-12.0 dB"}, Case{3, 0.0, "0.0 dB"},
                          Case{4, 4.0, "4.0 Hz"}, Case{0, 1.0, "1.00"}, Case{5, 0.333, "0.33"}})
        EXPECT_EQ (editor.knobs[(size_t)c.knob].getTextFromValue (c.value), c.text) << c.knob << " " << c.value;

    // A number typed into a tone knob's box is read in decibels, as the box shows them.
    EXPECT_DOUBLE_EQ (editor.knobs[2].getValueFromText ("+6.0 dB"), 0.5);
    // At 12 dB per unit, -3 dB reads back as -0.25; a bare number with no unit is accepted.
    EXPECT_DOUBLE_EQ (editor.knobs[3].getValueFromText ("-3"), -0.25);
}

TEST_F (StageKeyboardEditorTest, StartsFromTheEngineAndLaysOutTheDesign)
{
    // Set before the editor exists, so the checks below prove that the constructor reads the
    // engine and the slot rather than defaults.
    engine().model = 3;
    engine().tremRate = 7.5f;
    engine().bass = -0.25f;
    slot->presetName = "Warm";

    Editor editor (*processor, slot);
    EXPECT_EQ (editor.getWidth(), 1350);
    EXPECT_EQ (editor.getHeight(), 480);
    EXPECT_EQ (editor.presetButton.getButtonText(), "Warm");
    // No strip, because SetUp cleared keyboardShown.
    EXPECT_EQ (editor.keyboard, nullptr);

    for (int i = 0; i < Editor::numModels; ++i)
    {
        EXPECT_EQ (editor.modelButtons[(size_t)i].getToggleState(), i == 3) << i;
        // Model buttons sit 155 px apart from x 217, so button 3 is at 682.
        EXPECT_EQ (editor.modelButtons[(size_t)i].getX(), 217 + 155 * i);
        EXPECT_EQ (editor.modelButtons[(size_t)i].getY(), 127);
        // An empty ID is what keeps model buttons out of MIDI learning, as
        // LearningArmsOnlyControlsWithAnId checks.
        EXPECT_TRUE (editor.modelButtons[(size_t)i].getComponentID().isEmpty());
    }

    const int centres[] = {218, 400, 582, 765, 947, 1129};
    const char* ids[] = {"VOL", "DRIVE", "BASS", "TREBLE", "TREMRATE", "TREMDEPTH"};
    for (int k = 0; k < Editor::numKnobs; ++k)
    {
        // Each knob is 60 px wide, centred on its entry, with its 100 px label in the 20 px above
        // it. VOL spans x 188 to 248 from y 262, and its label spans x 168 to 268 from y 242.
        EXPECT_EQ (editor.knobs[(size_t)k].getBounds(), juce::Rectangle<int> (centres[k] - 30, 262, 60, 76)) << k;
        EXPECT_EQ (editor.labels[k]->getBounds(), juce::Rectangle<int> (centres[k] - 50, 242, 100, 20)) << k;
        EXPECT_EQ (editor.knobs[(size_t)k].getComponentID(), ids[k]);
    }
    // Knob 4 shows tremRate and knob 2 shows bass, both taken from the engine values set above.
    EXPECT_DOUBLE_EQ (editor.knobs[4].getValue(), 7.5);
    EXPECT_DOUBLE_EQ (editor.knobs[2].getValue(), -0.25);

    EXPECT_EQ (editor.presetButton.getBounds(), juce::Rectangle<int> (1086, 47, 130, 20));
    EXPECT_EQ (editor.learnButton.getBounds(), juce::Rectangle<int> (986, 47, 90, 20));
    EXPECT_EQ (editor.kbdButton.getBounds(), juce::Rectangle<int> (926, 47, 50, 20));
    // The learning pane covers the whole panel but stays hidden until MIDI LEARN is on.
    EXPECT_EQ (editor.glassPane.getBounds(), editor.getLocalBounds());
    EXPECT_FALSE (editor.glassPane.isVisible());
}

TEST_F (StageKeyboardEditorTest, ControlsWriteTheEngineAndMarkTheReelChanged)
{
    Editor editor (*processor, slot);
    // Pairs of target value and engine field in knob index order, so knob k must write the field
    // at position k.
    const std::vector<std::pair<double, SharedSetting<float> StageKeyboardEngine::*>> knobs{
        {1.7, &StageKeyboardEngine::masterVol}, {0.4, &StageKeyboardEngine::drive},
        {-0.6, &StageKeyboardEngine::bass},     {0.9, &StageKeyboardEngine::treble},
        {12.5, &StageKeyboardEngine::tremRate}, {0.8, &StageKeyboardEngine::tremDepth}};

    for (size_t k = 0; k < knobs.size(); ++k)
    {
        // Cleared for each knob so every knob must set the flag itself.
        processor->unsavedChanges = false;
        // sendNotificationSync runs the slider's value callback before setValue returns, so the
        // engine can be checked at once.
        editor.knobs[k].setValue (knobs[k].first, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (engine().*knobs[k].second, (float)knobs[k].first) << k;
        EXPECT_TRUE (processor->unsavedChanges.load()) << k;
    }

    processor->unsavedChanges = false;
    // triggerClick delivers the click through the message queue, hence the pump before checking.
    editor.modelButtons[4].triggerClick();
    RackUiTest::pump (20);
    EXPECT_EQ (engine().model, 4);
    EXPECT_TRUE (editor.modelButtons[4].getToggleState());
    // The model buttons act as a group: turning 4 on turned 0 off.
    EXPECT_FALSE (editor.modelButtons[0].getToggleState());
    EXPECT_TRUE (processor->unsavedChanges.load());
}

TEST_F (StageKeyboardEditorTest, TimerBringsKnobsBackInLineExceptTheHeldOne)
{
    // Skipped without a display, because the knob is held by a mouse event sent through the
    // window's native peer.
    RACKUI_REQUIRE_DISPLAY();
    auto& editor = openInWindow();
    ASSERT_TRUE (RackUiTest::hasNativeWindow (*window));

    // A bound controller at full travel: 14.9 x 1 + 0.1 Hz.
    processor->setInstrumentParameterFromMidi (0, "TREMRATE", 1.0f);
    // Changed straight on the engine so the timer's handling of the model buttons is checked too.
    engine().model = 2;
    editor.timerCallback();
    // The timer copies the engine's rate into the knob: full travel gives 15.0.
    EXPECT_DOUBLE_EQ (editor.knobs[4].getValue(), 15.0);
    EXPECT_TRUE (editor.modelButtons[0].getToggleState()) << "the model buttons are not followed";

    // Hold the knob with a real mouse press: the controller does not pull it from under the user.
    auto* peer = window->getPeer();
    auto& knob = editor.knobs[4];
    const auto centre = peer->globalToLocal (knob.localPointToGlobal (knob.getLocalBounds().getCentre().toFloat()));
    const auto now = juce::Time::currentTimeMillis();
    // Injecting the press through the peer makes the slider see a genuine mouse-down, which
    // isMouseButtonDown then reports.
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, centre,
                            juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, now);
    ASSERT_TRUE (knob.isMouseButtonDown());
    const double held = knob.getValue();

    // The controller now asks for the lowest rate, but the knob is held.
    processor->setInstrumentParameterFromMidi (0, "TREMRATE", 0.0f);
    editor.timerCallback();
    EXPECT_DOUBLE_EQ (knob.getValue(), held);

    // Released 10 ms later at the same spot, so the knob is free again.
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, centre, juce::ModifierKeys(), 0.0f, 0.0f,
                            now + 10);
    // Written directly so the check does not depend on the low end of the MIDI mapping.
    engine().tremRate = 0.1f;
    editor.timerCallback();
    // NEAR because 0.1f widened to double is not exactly 0.1.
    EXPECT_NEAR (knob.getValue(), 0.1, 1.0e-6);
}

TEST_F (StageKeyboardEditorTest, PresetsRoundTripAndFillGapsWithDefaults)
{
    Editor editor (*processor, slot);
    engine().model = 5;
    engine().masterVol = 1.5f;
    engine().treble = -0.5f;
    engine().tremRate = 9.0f;

    const auto xml = editor.createPresetXml();
    EXPECT_EQ (xml->getTagName(), "PRESET");
    // Six knob settings plus the model make seven attributes.
    EXPECT_EQ (xml->getNumAttributes(), 7);
    EXPECT_EQ (xml->getAttributeName (0), "masterVol");
    EXPECT_EQ (xml->getIntAttribute ("model"), 5);

    // Lacking tremRate and model: 4 Hz and RHODES.
    processor->unsavedChanges = false;
    // parseXML returns an owning pointer whose element lives until the end of this statement,
    // which is long enough for applyPresetXml.
    editor.applyPresetXml (*juce::parseXML ("<PRESET masterVol=\"0.5\" treble=\"0.25\"/>"));
    // The missing model gives 0; treble is present, so it reaches both the engine and knob 3.
    EXPECT_EQ (engine().model, 0);
    EXPECT_FLOAT_EQ (engine().tremRate, 4.0f);
    EXPECT_FLOAT_EQ (engine().masterVol, 0.5f);
    EXPECT_TRUE (editor.modelButtons[0].getToggleState());
    EXPECT_FALSE (editor.modelButtons[5].getToggleState());
    EXPECT_DOUBLE_EQ (editor.knobs[4].getValue(), 4.0);
    EXPECT_DOUBLE_EQ (editor.knobs[3].getValue(), 0.25);
    // Applying a preset counts as an edit.
    EXPECT_TRUE (processor->unsavedChanges.load());

    // The XML made before the sparse load brings back model 5 and 9 Hz, so createPresetXml and
    // applyPresetXml agree.
    editor.applyPresetXml (*xml);
    EXPECT_EQ (engine().model, 5);
    EXPECT_FLOAT_EQ (engine().tremRate, 9.0f);
    EXPECT_TRUE (editor.modelButtons[5].getToggleState());

    // A damaged or hand-edited file never puts the engine outside its ranges.
    editor.applyPresetXml (*juce::parseXML ("<PRESET masterVol=\"40\" model=\"9\" tremRate=\"-3\" drive=\"nan\"/>"));
    // masterVol 40 is pulled down to 2.0, its top.
    EXPECT_FLOAT_EQ (engine().masterVol, 2.0f);
    // An out-of-range model 9 keeps the current model 5, unlike a missing model, which gives 0.
    EXPECT_EQ (engine().model, 5);
    EXPECT_TRUE (editor.modelButtons[5].getToggleState());
    // A negative rate is raised to 0.1 Hz, its bottom.
    EXPECT_FLOAT_EQ (engine().tremRate, 0.1f);
    // After "nan", drive only has to be finite.
    EXPECT_TRUE (std::isfinite (engine().drive));
    // Knob 0 follows the clamped 2.0, not the file's 40.
    EXPECT_DOUBLE_EQ (editor.knobs[0].getValue(), 2.0);
}

TEST_F (StageKeyboardEditorTest, WithoutAnEngineThePanelIsEmptyAndInert)
{
    // The slot stays but loses its engine, so the editor is built without one.
    slot->keyboardEngine.reset();
    Editor editor (*processor, slot);
    // No children are built, and each call below must do nothing and leave unsavedChanges false.
    EXPECT_EQ (editor.getNumChildComponents(), 0);
    EXPECT_EQ (editor.createPresetXml()->getNumAttributes(), 0);
    editor.applyPresetXml (*juce::parseXML ("<PRESET model=\"2\"/>"));
    editor.timerCallback();
    editor.setSize (1350, 480);
    EXPECT_FALSE (processor->unsavedChanges.load());

    // A null slot gives the same empty panel.
    Editor noSlot (*processor, nullptr);
    EXPECT_EQ (noSlot.getNumChildComponents(), 0);
}

TEST_F (StageKeyboardEditorTest, LearningArmsOnlyControlsWithAnId)
{
    // Needs a display: the window's native peer is checked, and pane presses go through screen
    // coordinates.
    RACKUI_REQUIRE_DISPLAY();
    auto& editor = openInWindow();
    ASSERT_TRUE (RackUiTest::hasNativeWindow (*window));

    // Turning MIDI LEARN on shows the glass pane over every control.
    editor.learnButton.triggerClick();
    RackUiTest::pump (20);
    ASSERT_TRUE (editor.glassPane.isVisible());

    // A model button and MIDI LEARN itself carry no learnable id.
    pressPaneOver (editor, editor.modelButtons[1]);
    pressPaneOver (editor, editor.learnButton);
    // Neither press arms the processor or sets learnTarget.
    EXPECT_FALSE (processor->midiLearnArmed.load());
    EXPECT_EQ (editor.learnTarget.getComponent(), nullptr);

    pressPaneOver (editor, editor.knobs[4]);
    EXPECT_TRUE (processor->midiLearnArmed.load());
    // The target name carries the knob's component ID, TREMRATE.
    EXPECT_EQ (processor->midiLearnTarget, "INST_5_TREMRATE");
    EXPECT_EQ (editor.learnTarget.getComponent(), &editor.knobs[4]);

    // The controller is bound: the button goes off, the pane stays, the next press arms again.
    editor.timerCallback();
    // The processor clears its target once a controller is bound.
    processor->clearMidiLearnTarget();
    editor.timerCallback();
    EXPECT_FALSE (editor.learnButton.getToggleState());
    EXPECT_TRUE (editor.glassPane.isVisible());
    EXPECT_EQ (editor.learnTarget.getComponent(), nullptr);

    // Pressed on its value box, as one control.
    const double before = editor.knobs[5].getValue();
    // The test relies on the slider's value box being its first child.
    auto* valueBox = dynamic_cast<juce::Label*> (editor.knobs[5].getChildComponent (0));
    ASSERT_NE (valueBox, nullptr);
    pressPaneOver (editor, *valueBox);
    EXPECT_EQ (processor->midiLearnTarget, "INST_5_TREMDEPTH");
    EXPECT_EQ (editor.learnTarget.getComponent(), &editor.knobs[5]);
    // The press arms the knob without changing its value.
    EXPECT_DOUBLE_EQ (editor.knobs[5].getValue(), before);
    editor.timerCallback();
    // Armed again, so the timer turns MIDI LEARN back on.
    EXPECT_TRUE (editor.learnButton.getToggleState());

    // MIDI LEARN off ends it all.
    editor.learnButton.triggerClick();
    RackUiTest::pump (20);
    EXPECT_FALSE (processor->midiLearnArmed.load());
    EXPECT_FALSE (editor.glassPane.isVisible());
    EXPECT_EQ (editor.learnTarget.getComponent(), nullptr);

    // The keyboard strip's buttons have IDs of their own, but no setting to learn.
    editor.kbdButton.triggerClick();
    editor.learnButton.triggerClick();
    RackUiTest::pump (20);
    ASSERT_NE (editor.keyboard, nullptr);
    auto* octaveUp = editor.keyboard->findChildWithID (EmbeddedInstrumentKeyboard::octaveUpButtonId);
    ASSERT_NE (octaveUp, nullptr);
    pressPaneOver (editor, *octaveUp);
    // Having an ID is not enough: octave up arms nothing.
    EXPECT_FALSE (processor->midiLearnArmed.load());
}

TEST_F (StageKeyboardEditorTest, KbdShowsTheStripAndTheNextEditorOpensWithIt)
{
    Editor editor (*processor, slot);
    // Counts each call of onKeyboardToggled.
    int toggled = 0;
    editor.onKeyboardToggled = [&] { ++toggled; };

    editor.kbdButton.triggerClick();
    RackUiTest::pump (20);
    // The static is set, and the next editor reads it.
    EXPECT_TRUE (InstrumentUiState::keyboardShown);
    EXPECT_EQ (toggled, 1);
    ASSERT_NE (editor.keyboard, nullptr);
    EXPECT_TRUE (editor.keyboard->isVisible());

    // Typed notes reach the strip through the panel; without the strip keys pass on.
    EXPECT_FALSE (editor.keyboard->getHeldNotes().size() > 0);
    // The 'a' key is consumed and holds one note on the strip.
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('a')));
    EXPECT_EQ (editor.keyboard->getHeldNotes().size(), 1);

    // Built while keyboardShown is true, it opens 800 high: the 480 panel plus a 320 strip below
    // it.
    Editor next (*processor, slot);
    EXPECT_EQ (next.getHeight(), 800);
    ASSERT_NE (next.keyboard, nullptr);
    EXPECT_EQ (next.keyboard->getBounds(), juce::Rectangle<int> (0, 480, 1350, 320));
    EXPECT_TRUE (next.kbdButton.getToggleState());

    editor.kbdButton.triggerClick();
    RackUiTest::pump (20);
    EXPECT_FALSE (InstrumentUiState::keyboardShown);
    EXPECT_EQ (editor.keyboard, nullptr);
    EXPECT_EQ (toggled, 2);
    // With the strip gone the key is not consumed, so it can pass on to a parent.
    EXPECT_FALSE (editor.keyPressed (juce::KeyPress ('a')));
}

TEST_F (StageKeyboardEditorTest, FollowsTheMinimalLookAndBack)
{
    ModernLookAndFeel modern;
    modern.cBg = 0xff202428; // a dark theme: the header keys get white text
    {
        // The editor lives in the inner block so it is destroyed before modern, and the default is
        // reset to nullptr while modern still exists.
        juce::LookAndFeel::setDefaultLookAndFeel (&modern);
        Editor editor (*processor, slot);
        // Called directly so the new default look reaches this editor at once.
        editor.lookAndFeelChanged();

        EXPECT_EQ (&editor.getLookAndFeel(), &modern);
        EXPECT_EQ (editor.labels[0]->findColour (juce::Label::textColourId), juce::Colour (modern.cDark));
        EXPECT_EQ (editor.knobs[0].findColour (juce::Slider::textBoxTextColourId), juce::Colour (modern.cDark));
        EXPECT_EQ (editor.learnButton.findColour (juce::TextButton::textColourOffId), juce::Colours::white);
        EXPECT_EQ (editor.modelButtons[0].findColour (juce::TextButton::buttonOnColourId), juce::Colour (modern.cAccent));
        EXPECT_EQ (editor.modelButtons[0].findColour (juce::TextButton::textColourOnId), juce::Colours::white);
        // The top-left corner of a snapshot shows the panel background.
        const auto image = editor.createComponentSnapshot ({0, 0, 40, 40});
        EXPECT_EQ (image.getPixelAt (5, 5), juce::Colour (modern.cBg));

        // With no default look the editor returns to its own customLook and its classic colours.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        editor.lookAndFeelChanged();
        EXPECT_EQ (&editor.getLookAndFeel(), &editor.customLook);
        EXPECT_EQ (editor.labels[0]->findColour (juce::Label::textColourId), juce::Colour (0xffe0e0e0));
        EXPECT_EQ (editor.learnButton.findColour (juce::TextButton::textColourOffId), juce::Colours::black);
        EXPECT_EQ (editor.modelButtons[0].findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xffb0a090));
    }
}
