// The rhythm machine's panel: construction, the click and knob handlers, MIDI learn and the
// timer that mirrors the engine.

#include "ui/instruments/BuiltInRhythmEditor.h"

#include "instruments/BuiltInInstruments.h"
#include "instruments/RhythmEngine.h"
#include "ui/instruments/BuiltInRhythmEditorIds.h"
#include "ui/instruments/DrumPadsWindow.h"
#include "ui/instruments/InstrumentLearnMode.h"
#include "ui/instruments/RhythmBreakoutWindow.h"
#include "ui/looks/LookFonts.h"

namespace
{
const juce::Colour captionColour (0xffd3d3d3);
const juce::Colour faceTan (0xffd0c0b0);
const juce::Colour sage (0xff849c82);
const juce::Colour sampleTextColour = juce::Colours::white.withAlpha ((juce::uint8)0xe6);
constexpr int patternRadioGroup = 0x52594d; // any id no other group of the editor uses

void setButtonColours (juce::TextButton& button, juce::Colour off, juce::Colour on, juce::Colour textOff,
                       juce::Colour textOn)
{
    button.setColour (juce::TextButton::buttonColourId, off);
    button.setColour (juce::TextButton::buttonOnColourId, on);
    button.setColour (juce::TextButton::textColourOffId, textOff);
    button.setColour (juce::TextButton::textColourOnId, textOn);
}
} // namespace

// The editor reads and writes the slot's rhythm engine directly. Without a slot or engine it stops
// after the header buttons get their looks, so no knobs, step buttons or timer exist and no size
// is set.
BuiltInRhythmEditor::BuiltInRhythmEditor (TavrelDelayAudioProcessor& p, InstrumentPlugin* s)
    : processor (p), slot (s)
{
    // Header buttons exist even without an engine, so the destructor can treat both cases alike.
    presetButton.setLookAndFeel (&lcdLook);
    learnButton.setLookAndFeel (&buttonLook);
    matrixButton.setLookAndFeel (&buttonLook);
    padsButton.setLookAndFeel (&buttonLook);

    presetName = "Default";
    background = loadBackground();

    // getEngine yields null whenever the slot is null, so a non-null engine below also means slot
    // can be dereferenced.
    auto* engine = getEngine();

    if (engine == nullptr)
        return;

    createControls (*engine);
    // With DAW sync on, the engine follows the project's tempo, so the knob is locked. The sync
    // button's handler and the timer keep this in step.
    tempoKnob.setEnabled (! engine->rmSync);

    presetName = slot->presetName;
    presetButton.setButtonText (presetName);
    presetButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff5aff5a));
    addAndMakeVisible (presetButton);

    // learnIdFor joins these IDs with the instrument type to name MIDI-learn targets, so changing
    // one changes the target the processor's dispatch looks for.
    masterVolumeKnob.setComponentID (RhythmEditorIds::volume);
    tempoKnob.setComponentID (RhythmEditorIds::tempo);
    stepsKnob.setComponentID (RhythmEditorIds::steps);
    swingKnob.setComponentID (RhythmEditorIds::swing);
    syncButton.setComponentID (RhythmEditorIds::sync);
    playButton.setComponentID (RhythmEditorIds::play);

    for (int k = 0; k < numVoices; ++k)
    {
        // Each voice knob's ID is its prefix plus the voice index: the level knob of voice 3
        // becomes "V_3".
        voiceLevelKnobs[k].setComponentID (RhythmEditorIds::voiceLevelPrefix + juce::String (k));
        voiceTuneKnobs[k].setComponentID (RhythmEditorIds::voiceTunePrefix + juce::String (k));
        voiceLengthKnobs[k].setComponentID (RhythmEditorIds::voiceLengthPrefix + juce::String (k));
    }

    learnButton.setButtonText (RhythmEditorIds::learnText);
    // The learn button toggles, so its on state, drawn white, shows that learning is active.
    learnButton.setClickingTogglesState (true);
    setButtonColours (learnButton, faceTan, juce::Colours::white, juce::Colours::black, juce::Colours::black);
    learnButton.setAlwaysOnTop (true);
    learnButton.onClick = [this] { learnClicked(); };
    addAndMakeVisible (learnButton);

    glassPane.setAlwaysOnTop (true);
    // The glass pane starts hidden. When shown, it catches clicks meant for the knobs and buttons
    // beneath and hands them to learnControl instead.
    glassPane.onClick = [this] (const juce::MouseEvent& e) { learnControl (e); };
    addChildComponent (glassPane);

    matrixButton.setButtonText (RhythmEditorIds::matrixText);
    setButtonColours (matrixButton, faceTan, juce::Colours::white, juce::Colours::black, juce::Colours::black);
    matrixButton.onClick = [this] { openSequencer(); };
    addAndMakeVisible (matrixButton);

    padsButton.setButtonText (RhythmEditorIds::padsText);
    // The off and on colours match because the pads button only opens a window and never toggles.
    setButtonColours (padsButton, faceTan, faceTan, juce::Colours::black, juce::Colours::black);
    padsButton.onClick = [this] { openPads(); };
    addAndMakeVisible (padsButton);

    // Keys go to the editor (and on to its window), never to a button or knob.
    for (auto* child : getChildren())
        child->setWantsKeyboardFocus (false);
    setWantsKeyboardFocus (true);

    lookAndFeelChanged();
    // The timer copies engine state back into the controls. It runs from here until the destructor
    // stops it.
    startTimer (timerMilliseconds);
    // This is set last so the resize that setSize triggers sees every child already created.
    setSize (designWidth, designHeight);
}

BuiltInRhythmEditor::~BuiltInRhythmEditor()
{
    isClosing = true;
    // The sequencer window is created with new and tracked by a safe pointer, so the editor
    // deletes it. A window already closed leaves the pointer null, and the delete then does
    // nothing.
    delete sequencerWindow.getComponent();

    // lcdLook and buttonLook are set on these components, so each one is detached here and none is
    // left referring to them.
    setLookAndFeel (nullptr);
    presetButton.setLookAndFeel (nullptr);
    learnButton.setLookAndFeel (nullptr);
    matrixButton.setLookAndFeel (nullptr);
    padsButton.setLookAndFeel (nullptr);
    syncButton.setLookAndFeel (nullptr);
    playButton.setLookAndFeel (nullptr);
    clearButton.setLookAndFeel (nullptr);
    // These arrays are empty when the editor was built without an engine, so the loops then do
    // nothing.
    for (auto* list : {&patternButtons, &stepButtons, &sampleButtons})
        for (auto* button : *list)
            button->setLookAndFeel (nullptr);

    delete padsWindow.getComponent();
    stopTimer();
}

RhythmEngine* BuiltInRhythmEditor::getEngine() const noexcept
{
    return slot != nullptr ? slot->rhythmEngine.get() : nullptr;
}

juce::String BuiltInRhythmEditor::learnIdFor (const juce::String& componentId) const
{
    // Without a slot, the ID is built as for the rhythm machine type.
    const int type = slot != nullptr ? slot->builtInType : BuiltInInstruments::RhythmMachine;
    return BuiltInInstruments::makeMidiLearnId (type, componentId);
}

// Collects every knob the timer mirrors: three per voice (level, tune, length) in voice order,
// then volume, tempo, steps and swing, giving 3 × numVoices + 4 pointers.
juce::Array<juce::Slider*> BuiltInRhythmEditor::getKnobs()
{
    juce::Array<juce::Slider*> knobs;
    for (int k = 0; k < numVoices; ++k)
        knobs.addArray (juce::Array<juce::Slider*>{&voiceLevelKnobs[k], &voiceTuneKnobs[k], &voiceLengthKnobs[k]});
    knobs.addArray (juce::Array<juce::Slider*>{&masterVolumeKnob, &tempoKnob, &stepsKnob, &swingKnob});
    return knobs;
}

//==============================================================================
void BuiltInRhythmEditor::createControls (RhythmEngine& engine)
{
    for (int i = 0; i < RhythmEngine::numPatterns; ++i)
    {
        // There is one toggle per pattern in a shared radio group, so selecting one clears the
        // others. The engine's current pattern starts selected without calling patternClicked.
        auto* button = patternButtons.add (new juce::TextButton (RhythmEngine::getPatternName (i)));
        button->setLookAndFeel (&buttonLook);
        setButtonColours (*button, faceTan, sage, juce::Colours::black, juce::Colour (0xfff7f3e8));
        button->setClickingTogglesState (true);
        button->setRadioGroupId (patternRadioGroup);
        button->setToggleState (i == engine.rmPattern, juce::dontSendNotification);
        button->onClick = [this, i] { patternClicked (i); };
        addAndMakeVisible (button);
    }

    for (int row = 0; row < numVoices; ++row)
    {
        // voiceNames holds ten names, so numVoices may not exceed ten.
        auto* label = voiceLabels.add (new juce::Label ({}, RhythmEditorIds::voiceNames[row]));
        label->setJustificationType (juce::Justification::centredRight);
        label->setColour (juce::Label::textColourId, captionColour);
        label->setFont (juce::Font (11.0f));
        addAndMakeVisible (label);

        for (int s = 0; s < numSteps; ++s)
        {
            // Step buttons are stored row by row. With 16 steps per row, row 2 step 5 is button 2
            // × 16 + 5 = 37, the index that stepClicked, refreshStepButtons and the timer all use.
            auto* button = stepButtons.add (new juce::TextButton());
            button->setLookAndFeel (&buttonLook);
            button->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff333333));
            button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffe8dfd5));
            button->setColour (juce::TextButton::textColourOnId, juce::Colours::black);
            button->setClickingTogglesState (true);
            button->setToggleState (engine.steps[row][s], juce::dontSendNotification);
            button->onClick = [this, row, s] { stepClicked (row, s); };
            addAndMakeVisible (button);
        }
    }

    for (int k = 0; k < numVoices; ++k)
    {
        // Voice knobs have no text box. Tune spans ±12, and all three take any value in their
        // range with no step.
        setUpKnob (voiceLevelKnobs[k], 0.0, 1.0, 0.0, false, "VOL", engine.voiceLevel[k]);
        setUpKnob (voiceTuneKnobs[k], -12.0, 12.0, 0.0, false, "TUNE", engine.voiceTune[k]);
        setUpKnob (voiceLengthKnobs[k], 0.0, 1.0, 0.0, false, "LGTH", engine.voiceLength[k]);

        // This initial text is replaced on the first timer tick by the voice's sample name or the
        // empty-slot text.
        auto* sample = sampleButtons.add (new juce::TextButton (RhythmEditorIds::sampleButtonInitialText));
        sample->setLookAndFeel (&lcdLook);
        sample->setTooltip (RhythmEditorIds::sampleButtonTooltip);
        sample->setColour (juce::TextButton::textColourOffId, sampleTextColour);
        // The lambda keeps a raw pointer to its button, which sampleButtons owns for the editor's
        // whole life. The menu it opens is anchored to that button.
        sample->onClick = [this, k, sample] { showSampleMenu (k, *sample); };
        addAndMakeVisible (sample);
    }

    setUpKnob (masterVolumeKnob, 0.0, 1.0, 0.0, true, "MAIN VOL", engine.rmVolume);
    setUpKnob (tempoKnob, 40.0, 240.0, 0.0, true, "TEMPO", engine.rmBpm);
    // Steps moves in whole steps from 1 to 16, and applyEngineValue still clamps the value to
    // numSteps.
    setUpKnob (stepsKnob, 1.0, 16.0, 1.0, true, "STEPS", engine.rmSeqLen);
    setUpKnob (swingKnob, 0.0, 1.0, 0.0, true, "SWING", engine.rmSwing);

    clearButton.setButtonText (RhythmEditorIds::clearText);
    clearButton.setLookAndFeel (&buttonLook);
    setButtonColours (clearButton, juce::Colour (0xff222222), juce::Colour (0xff222222), juce::Colours::white,
                      juce::Colours::white);
    clearButton.onClick = [this] { clearClicked(); };
    addAndMakeVisible (clearButton);

    syncButton.setButtonText (RhythmEditorIds::syncText);
    syncButton.setLookAndFeel (&buttonLook);
    setButtonColours (syncButton, juce::Colour (0xff222222), sage, juce::Colours::white, juce::Colours::white);
    syncButton.setClickingTogglesState (true);
    syncButton.setToggleState (engine.rmSync, juce::dontSendNotification);
    // The handler reads the new toggle state, which JUCE has already flipped before onClick runs.
    syncButton.onClick = [this]
    {
        if (auto* e = getEngine())
        {
            e->rmSync = syncButton.getToggleState();
            tempoKnob.setEnabled (! e->rmSync);
            markUnsaved();
        }
    };
    addAndMakeVisible (syncButton);

    playButton.setButtonText (engine.playing ? RhythmEditorIds::playOnText : RhythmEditorIds::playOffText);
    playButton.setLookAndFeel (&buttonLook);
    setButtonColours (playButton, juce::Colour (0xff222222), sage, juce::Colours::white, juce::Colours::white);
    playButton.setClickingTogglesState (true);
    playButton.setToggleState (engine.playing, juce::dontSendNotification);
    // Play state lives in the engine. The button text follows it here, and again in the timer when
    // the engine changes on its own.
    playButton.onClick = [this]
    {
        if (auto* e = getEngine())
        {
            e->playing = playButton.getToggleState();
            playButton.setButtonText (e->playing ? RhythmEditorIds::playOnText : RhythmEditorIds::playOffText);
            markUnsaved();
        }
    };
    addAndMakeVisible (playButton);
}

void BuiltInRhythmEditor::setUpKnob (juce::Slider& knob, double min, double max, double interval, bool hasTextBox,
                                     const juce::String& caption, double value)
{
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setRange (min, max, interval);

    // Only tempo (40–240) and steps (1–16) pass this test, so they show whole numbers. Every other
    // knob shows two decimals: tempo 120.4 shows "120", and swing 0.5 shows "0.50".
    const bool wholeNumbers = max > 1.0 && min >= 1.0; // tempo and steps
    knob.textFromValueFunction = [wholeNumbers] (double v)
    { return wholeNumbers ? juce::String (juce::roundToInt (v)) : juce::String::formatted ("%.2f", v); };

    if (hasTextBox)
    {
        knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 65, 16);
        knob.setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
        knob.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    }
    else
    {
        knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    }

    knob.setValue (value, juce::dontSendNotification);
    knob.updateText(); // the text box was filled before the text function was set
    // sliderValueChanged handles every knob set up here and tells them apart by address.
    knob.addListener (this);
    addAndMakeVisible (knob);

    // One caption label is added per knob, in call order.
    auto* label = captionLabels.add (new juce::Label ({}, caption));
    label->setJustificationType (juce::Justification::centred);
    label->setColour (juce::Label::textColourId, captionColour);
    label->setFont (LookFonts::font ("Sans-Serif", 10.0f, juce::Font::bold));
    addAndMakeVisible (label);
}

//==============================================================================
float BuiltInRhythmEditor::readEngineValue (const juce::Slider& knob) const
{
    auto* e = getEngine();
    if (e == nullptr)
        return 0.0f;

    if (&knob == &masterVolumeKnob)
        return e->rmVolume;
    if (&knob == &tempoKnob)
        return e->rmBpm;
    if (&knob == &stepsKnob)
        return (float)e->rmSeqLen;
    if (&knob == &swingKnob)
        return e->rmSwing;

    for (int k = 0; k < numVoices; ++k)
    {
        if (&knob == &voiceLevelKnobs[k])
            return e->voiceLevel[k];
        if (&knob == &voiceTuneKnobs[k])
            return e->voiceTune[k];
        if (&knob == &voiceLengthKnobs[k])
            return e->voiceLength[k];
    }
    return 0.0f;
}

// The inverse of readEngineValue. Steps is truncated and clamped, so 16.7 becomes 16 and anything
// below 1 becomes 1.
void BuiltInRhythmEditor::applyEngineValue (juce::Slider& knob, double value)
{
    auto* e = getEngine();
    if (e == nullptr)
        return;

    const auto v = (float)value;

    if (&knob == &masterVolumeKnob)
        e->rmVolume = v;
    else if (&knob == &tempoKnob)
        e->rmBpm = v;
    else if (&knob == &stepsKnob)
        e->rmSeqLen = juce::jlimit (1, numSteps, (int)value);
    else if (&knob == &swingKnob)
        e->rmSwing = v;
    else
        for (int k = 0; k < numVoices; ++k)
        {
            if (&knob == &voiceLevelKnobs[k])
                e->voiceLevel[k] = v;
            else if (&knob == &voiceTuneKnobs[k])
                e->voiceTune[k] = v;
            else if (&knob == &voiceLengthKnobs[k])
                e->voiceLength[k] = v;
        }
}

// Reached only from user edits or notifying setValue calls, since the constructor and timer set
// values with dontSendNotification. Each such change marks the project unsaved.
void BuiltInRhythmEditor::sliderValueChanged (juce::Slider* knob)
{
    if (knob == nullptr || getEngine() == nullptr)
        return;

    applyEngineValue (*knob, knob->getValue());
    markUnsaved();
}

void BuiltInRhythmEditor::markUnsaved()
{
    processor.unsavedChanges.exchange (true);
}

//==============================================================================
void BuiltInRhythmEditor::patternClicked (int pattern)
{
    auto* e = getEngine();
    if (e == nullptr)
        return;

    // The custom pattern keeps whatever is in the engine's steps. Any other pattern is handed to
    // loadPattern before the step buttons are redrawn from the engine.
    e->rmPattern = pattern;
    if (pattern != customPattern)
        e->loadPattern (pattern);
    markUnsaved();
    refreshStepButtons();
}

void BuiltInRhythmEditor::stepClicked (int row, int step)
{
    auto* e = getEngine();
    if (e == nullptr)
        return;

    // The button has already toggled itself, so its state is the new cell value. Editing any step
    // switches to the custom pattern, and selecting that radio button without notification avoids
    // calling patternClicked.
    e->steps[row][step] = stepButtons[row * numSteps + step]->getToggleState();
    e->rmPattern = customPattern;
    patternButtons[customPattern]->setToggleState (true, juce::dontSendNotification);
    markUnsaved();
}

void BuiltInRhythmEditor::clearClicked()
{
    auto* e = getEngine();
    if (e == nullptr)
        return;

    // Clearing empties every cell and, as with a step edit, switches to the custom pattern so the
    // empty grid is kept.
    for (auto& row : e->steps)
        for (auto& cell : row)
            cell = false;
    e->rmPattern = customPattern;
    patternButtons[customPattern]->setToggleState (true, juce::dontSendNotification);
    markUnsaved();
    refreshStepButtons();
}

void BuiltInRhythmEditor::refreshStepButtons()
{
    auto* e = getEngine();
    // The size check keeps the row-major indexing below inside the array.
    if (e == nullptr || stepButtons.size() != numVoices * numSteps)
        return;

    for (int row = 0; row < numVoices; ++row)
        for (int s = 0; s < numSteps; ++s)
            stepButtons[row * numSteps + s]->setToggleState (e->steps[row][s], juce::dontSendNotification);
}

void BuiltInRhythmEditor::openSequencer()
{
    // Only one sequencer window exists at a time. A live one is brought forward, while a deleted
    // one leaves the safe pointer null, so a new one is made.
    if (auto* window = sequencerWindow.getComponent())
    {
        window->toFront (true);
        return;
    }
    sequencerWindow = new RhythmBreakoutWindow (processor, slot);
}

void BuiltInRhythmEditor::openPads()
{
    if (auto* window = padsWindow.getComponent())
    {
        window->toFront (true);
        return;
    }
    padsWindow = new DrumPadsWindow (processor, slot);
}

//==============================================================================
void BuiltInRhythmEditor::learnClicked()
{
    InstrumentLearnMode::learnButtonClicked (processor, learnButton, glassPane, learnTarget, *this);
}

void BuiltInRhythmEditor::learnControl (const juce::MouseEvent& e)
{
    auto* found = InstrumentLearnMode::controlUnder (*this, glassPane, e);
    // Clicks on empty space, with no slot, or on the learn button itself arm nothing.
    if (found == nullptr || slot == nullptr || found == &learnButton)
        return;

    InstrumentLearnMode::arm (processor, *found, slot->builtInType, learnTarget, *this);
}

//==============================================================================
void BuiltInRhythmEditor::timerCallback()
{
    // Learn state is followed on every tick, even when there is no engine.
    InstrumentLearnMode::followProcessor (processor, learnButton, learnWasArmed, learnTarget, *this);

    auto* e = getEngine();
    if (e == nullptr)
        return;

    // Steps can change elsewhere, so every cell is compared, and only buttons that differ are set,
    // without notification.
    for (int row = 0; row < numVoices; ++row)
        for (int s = 0; s < numSteps; ++s)
        {
            auto* button = stepButtons[row * numSteps + s];
            if (button->getToggleState() != e->steps[row][s])
                button->setToggleState (e->steps[row][s], juce::dontSendNotification);
        }

    // Only a switch to the custom pattern is mirrored; other pattern selections are left as the
    // buttons show them.
    if (e->rmPattern == customPattern && ! patternButtons[customPattern]->getToggleState())
        patternButtons[customPattern]->setToggleState (true, juce::dontSendNotification);

    // -1 stands for stopped. Only the matrix area is repainted, and only when the shown step
    // changes.
    const int step = e->playing ? e->currentStep.load() : -1;
    if (step != shownStep)
    {
        shownStep = step;
        repaint (matrixArea);
    }

    for (auto* knob : getKnobs())
    {
        const auto value = readEngineValue (*knob);
        // The 0.001 tolerance ignores rounding between the engine's float and the knob's double. A
        // knob under the mouse is left alone so the timer does not fight a drag.
        if (std::abs (knob->getValue() - (double)value) > 0.001 && ! knob->isMouseButtonDown())
            knob->setValue (value, juce::dontSendNotification);
    }

    if (! syncButton.isMouseButtonDown() && syncButton.getToggleState() != e->rmSync)
    {
        syncButton.setToggleState (e->rmSync, juce::dontSendNotification);
        tempoKnob.setEnabled (! e->rmSync);
    }

    // The engine drives the tempo display while it follows the project.
    if (e->rmSync && tempoKnob.getValue() != (double)e->rmBpm)
        tempoKnob.setValue (e->rmBpm, juce::dontSendNotification);

    for (int k = 0; k < numVoices; ++k)
    {
        auto* button = sampleButtons[k];
        const auto text = e->sampleName[k].isNotEmpty() ? e->sampleName[k] : juce::String (RhythmEditorIds::sampleButtonEmptyText);
        if (button->getButtonText() != text)
            button->setButtonText (text);

        // During a file drag, dropVoice is the voice whose sample button is under the pointer, and
        // its text turns orange. -1 restores every button's normal colour.
        const auto colour = k == dropVoice ? juce::Colour (0xffffa500) : sampleTextColour;
        if (button->findColour (juce::TextButton::textColourOffId) != colour)
            button->setColour (juce::TextButton::textColourOffId, colour);
    }

    // Play state can change in the engine itself, so the button and its text are brought back in
    // line.
    if (playButton.getToggleState() != e->playing)
    {
        playButton.setToggleState (e->playing, juce::dontSendNotification);
        playButton.setButtonText (e->playing ? RhythmEditorIds::playOnText : RhythmEditorIds::playOffText);
    }
}
