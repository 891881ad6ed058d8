// The stage keyboard panel's controls, learning and keyboard strip; layout and painting are in
// BuiltInKeyboardEditorLayout.cpp.

#include "ui/instruments/BuiltInKeyboardEditor.h"

#include "instruments/BuiltInInstruments.h"
#include "instruments/StageKeyboardEngine.h"
#include "ui/instruments/EmbeddedInstrumentKeyboard.h"
#include "ui/instruments/InstrumentLearnMode.h"
#include "ui/instruments/InstrumentPresetMenu.h"
#include "ui/instruments/InstrumentUiState.h"
#include "ui/looks/LookFonts.h"
#include "ui/looks/LookImages.h"

namespace
{
// keyColour fills the unlit model, MIDI LEARN and KBD buttons, and modelOnColour marks the chosen
// model.
const juce::Colour keyColour (0xffd0c0b0);
const juce::Colour modelOnColour (0xffb0a090);
const juce::Colour captionColour (0xffe0e0e0);
// The preset display uses this colour for both toggle states, so its text never changes colour.
const juce::Colour lcdTextColour (0xff5aff5a);

// Preset attributes in writing order.
constexpr const char* masterVolAttr = "masterVol";
constexpr const char* modelAttr = "model";
constexpr const char* driveAttr = "drive";
constexpr const char* bassAttr = "bass";
constexpr const char* trebleAttr = "treble";
constexpr const char* tremRateAttr = "tremRate";
constexpr const char* tremDepthAttr = "tremDepth";

// The tone knobs store -1..1, and the text box shows that value times 12. So 0.5 reads "+6.0 dB"
// and -1 reads "-12.0 dB", and a typed dB figure is divided by 12 on the way back.
constexpr double decibelsPerUnit = 12.0;
} // namespace

// A button's index is the engine model value it selects: clicking "FM PIANO" (index 3) sets model
// to 3.
const std::array<const char*, BuiltInKeyboardEditor::numModels> BuiltInKeyboardEditor::modelNames{
    "RHODES", "WURLI", "TACK PIANO", "FM PIANO", "TONEWHEEL", "TRANSISTOR"};

// The order of this table is the knob index, and it must match the cases of engineField (0 volume
// through 5 tremolo depth). Otherwise a knob would show one row's range but drive another setting.
const std::array<BuiltInKeyboardEditor::KnobRow, BuiltInKeyboardEditor::numKnobs> BuiltInKeyboardEditor::knobRows{{
    {"VOLUME", "VOL", 0.0, 2.0, KnobRow::twoDecimals},
    {"DRIVE", "DRIVE", 0.0, 1.0, KnobRow::twoDecimals},
    {"BASS EQ", "BASS", -1.0, 1.0, KnobRow::decibels},
    {"TREB EQ", "TREBLE", -1.0, 1.0, KnobRow::decibels},
    {"TREM RATE", "TREMRATE", 0.1, 15.0, KnobRow::hertz},
    {"TREM DEPTH", "TREMDEPTH", 0.0, 1.0, KnobRow::twoDecimals},
}};

// Only positive dB values get an added "+"; a negative value carries its own minus sign, and 0
// reads "0.0 dB". For example, valueText (decibels, 0.25) gives "+3.0 dB", and valueText (hertz,
// 4) gives "4.0 Hz".
juce::String BuiltInKeyboardEditor::valueText (KnobRow::Text kind, double value)
{
    switch (kind)
    {
        case KnobRow::decibels:
            return (value > 0.0 ? "+" : "") + juce::String (value * decibelsPerUnit, 1) + " dB";
        case KnobRow::hertz:
            return juce::String (value, 1) + " Hz";
        case KnobRow::twoDecimals:
        default:
            return juce::String (value, 2);
    }
}

// The constructor builds the controls in this order: model buttons, knobs, preset display, MIDI
// LEARN and KBD, then the optional strip. Keyboard focus is turned off only after every child
// exists, and the timer starts last.
BuiltInKeyboardEditor::BuiltInKeyboardEditor (TavrelDelayAudioProcessor& processorToUse, InstrumentPlugin* slotToEdit)
    : processor (&processorToUse), slot (slotToEdit)
{
    background = LookImages::instrumentBackground();

    // Without an engine the panel keeps only its background, and no timer is started.
    if (! hasEngine())
        return;

    auto& engine = *slot->keyboardEngine;

    for (int i = 0; i < numModels; ++i)
    {
        auto& button = modelButtons[(size_t)i];
        button.setButtonText (modelNames[(size_t)i]);
        button.setClickingTogglesState (true);
        button.setRadioGroupId (modelRadioGroup);
        button.setColour (juce::TextButton::buttonColourId, keyColour);
        button.setColour (juce::TextButton::buttonOnColourId, modelOnColour);
        button.setColour (juce::TextButton::textColourOffId, juce::Colours::black);
        button.setColour (juce::TextButton::textColourOnId, juce::Colours::black);
        button.setLookAndFeel (&buttonLook);
        addAndMakeVisible (button);
        // The toggle-state guard means only a button that ends up lit writes the model; a click
        // that leaves it unlit changes nothing.
        button.onClick = [this, i]
        {
            if (! hasEngine() || ! modelButtons[(size_t)i].getToggleState())
                return;
            slot->keyboardEngine->model = i;
            markChanged();
        };
    }

    // A stored model outside 0..5 leaves every model button unlit.
    if (const int model = engine.model; juce::isPositiveAndBelow (model, numModels))
        modelButtons[(size_t)model].setToggleState (true, juce::dontSendNotification);

    for (int k = 0; k < numKnobs; ++k)
        addKnob (k);
    for (int k = 0; k < numKnobs; ++k)
        knobs[(size_t)k].setComponentID (knobRows[(size_t)k].componentId);

    presetName = slot->presetName;
    presetButton.setButtonText (presetName);
    presetButton.setLookAndFeel (&lcdLook);
    presetButton.setColour (juce::TextButton::textColourOffId, lcdTextColour);
    presetButton.setColour (juce::TextButton::textColourOnId, lcdTextColour);
    presetButton.onClick = [this]
    {
        if (slot == nullptr)
            return;
        // The menu gets createPresetXml to capture the current settings, applyPresetXml to load a
        // choice, and markChanged.
        showInstrumentPresetMenu (
            &presetButton, slot->presetName, presetCategory, [this] { return createPresetXml(); },
            [this] (const juce::XmlElement& xml) { applyPresetXml (xml); }, [this] { markChanged(); });
    };
    addAndMakeVisible (presetButton);

    for (auto* button : {&learnButton, &kbdButton})
    {
        button->setClickingTogglesState (true);
        button->setColour (juce::TextButton::buttonColourId, keyColour);
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colours::white);
        button->setColour (juce::TextButton::textColourOffId, juce::Colours::black);
        button->setColour (juce::TextButton::textColourOnId, juce::Colours::black);
        button->setLookAndFeel (&buttonLook);
    }

    learnButton.onClick = [this] { learnButtonClicked(); };
    // The learning pane is added hidden and kept above the controls, so when shown it takes the
    // clicks meant for them. MIDI LEARN is also kept on top, so it stays clickable above the pane.
    glassPane.onClick = [this] (const juce::MouseEvent& e) { learnControl (e); };
    addChildComponent (glassPane);
    glassPane.setAlwaysOnTop (true);
    addAndMakeVisible (learnButton);
    learnButton.setAlwaysOnTop (true);

    // KBD and the strip start from InstrumentUiState::keyboardShown, which kbdButtonClicked
    // writes.
    kbdButton.setToggleState (InstrumentUiState::keyboardShown, juce::dontSendNotification);
    kbdButton.onClick = [this] { kbdButtonClicked(); };
    addAndMakeVisible (kbdButton);

    if (InstrumentUiState::keyboardShown)
        showKeyboard (true);

    // The keys go to the on-screen keyboard through this panel, never to a button or knob.
    for (auto* child : getChildren())
        if (child != keyboard.get())
            child->setWantsKeyboardFocus (false);
    // A slider's text box and other parts are its own children, which the loop above does not
    // reach.
    for (auto& knob : knobs)
        for (auto* part : knob.getChildren())
            part->setWantsKeyboardFocus (false);
    // The panel itself holds focus so that keyPressed can pass typed notes on to the strip.
    setWantsKeyboardFocus (true);

    lookAndFeelChanged();
    startTimer (timerIntervalMs);
    // The panel is 480 pixels high, or 800 with the keyboard strip.
    setSize (designWidth, InstrumentUiState::keyboardShown ? baseHeight + keyboardHeight : baseHeight);
}

// The timer stops first so no tick reaches members during teardown. The look-and-feel pointers are
// cleared before the LookAndFeel members they point to are destroyed.
BuiltInKeyboardEditor::~BuiltInKeyboardEditor()
{
    stopTimer();
    isClosing = true;
    setLookAndFeel (nullptr);
    presetButton.setLookAndFeel (nullptr);
    for (auto& button : modelButtons)
        button.setLookAndFeel (nullptr);
    learnButton.setLookAndFeel (nullptr);
    kbdButton.setLookAndFeel (nullptr);
    keyboard.reset();
}

bool BuiltInKeyboardEditor::hasEngine() const noexcept
{
    return slot != nullptr && slot->keyboardEngine != nullptr;
}

// The caller must have checked hasEngine. Any index other than 0..4 falls through to the tremolo
// depth.
SharedSetting<float>& BuiltInKeyboardEditor::engineField (int knobIndex) const
{
    auto& engine = *slot->keyboardEngine;
    switch (knobIndex)
    {
        case 0: return engine.masterVol;
        case 1: return engine.drive;
        case 2: return engine.bass;
        case 3: return engine.treble;
        case 4: return engine.tremRate;
        case 5:
        default: return engine.tremDepth;
    }
}

// The range comes from the knob's row with no step, so the knob is continuous. The text box shows
// valueText for that row's kind.
void BuiltInKeyboardEditor::addKnob (int index)
{
    const auto& row = knobRows[(size_t)index];
    auto& knob = knobs[(size_t)index];

    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 65, 16);
    knob.setRange (row.minimum, row.maximum, 0.0);
    knob.setNumDecimalPlacesToDisplay (2);
    const auto kind = row.text;
    knob.textFromValueFunction = [kind] (double v) { return valueText (kind, v); };

    // A typed number is read in the unit the box shows: "6 dB" on a tone knob is half way up.
    if (kind == KnobRow::decibels)
        knob.valueFromTextFunction = [] (const juce::String& text)
        { return text.retainCharacters ("-+.0123456789").getDoubleValue() / decibelsPerUnit; };

    // The value is loaded without a notification, so setting up the panel does not mark the reel
    // as changed. updateText then redraws the box with valueText.
    knob.setValue (engineField (index), juce::dontSendNotification);
    knob.updateText();
    knob.setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
    knob.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    knob.addListener (this);
    addAndMakeVisible (knob);

    // The OwnedArray owns the labels, and each label shares its knob's index.
    auto* label = labels.add (new juce::Label ({}, row.caption));
    label->setJustificationType (juce::Justification::centred);
    label->setColour (juce::Label::textColourId, captionColour);
    label->setFont (LookFonts::font ("Sans-Serif", 10.0f, juce::Font::bold));
    addAndMakeVisible (label);
}

void BuiltInKeyboardEditor::markChanged()
{
    // The flag is set atomically, and its previous value is ignored.
    processor->unsavedChanges.exchange (true);
}

// The moved slider is matched to its knob by address. A slider that is not one of the knobs is
// ignored.
void BuiltInKeyboardEditor::sliderValueChanged (juce::Slider* changed)
{
    if (! hasEngine())
        return;

    for (int k = 0; k < numKnobs; ++k)
    {
        if (changed == &knobs[(size_t)k])
        {
            engineField (k) = (float)changed->getValue();
            markChanged();
            return;
        }
    }
}

//==============================================================================
std::unique_ptr<juce::XmlElement> BuiltInKeyboardEditor::createPresetXml() const
{
    // Without an engine the element is returned with no attributes.
    auto xml = std::make_unique<juce::XmlElement> ("PRESET");
    if (! hasEngine())
        return xml;

    const auto& e = *slot->keyboardEngine;
    xml->setAttribute (masterVolAttr, (double)e.masterVol);
    // The model is written as an integer and the other settings as doubles.
    xml->setAttribute (modelAttr, e.model);
    xml->setAttribute (driveAttr, (double)e.drive);
    xml->setAttribute (bassAttr, (double)e.bass);
    xml->setAttribute (trebleAttr, (double)e.treble);
    xml->setAttribute (tremRateAttr, (double)e.tremRate);
    xml->setAttribute (tremDepthAttr, (double)e.tremDepth);
    return xml;
}

// A missing attribute takes its default: volume 1.0, model 0, tremolo rate 4.0, and 0 for the
// rest.
void BuiltInKeyboardEditor::applyPresetXml (const juce::XmlElement& xml)
{
    if (! hasEngine())
        return;

    auto& e = *slot->keyboardEngine;
    e.masterVol = (float)xml.getDoubleAttribute (masterVolAttr, 1.0);
    e.model = xml.getIntAttribute (modelAttr, 0);
    e.drive = (float)xml.getDoubleAttribute (driveAttr, 0.0);
    e.bass = (float)xml.getDoubleAttribute (bassAttr, 0.0);
    e.treble = (float)xml.getDoubleAttribute (trebleAttr, 0.0);
    e.tremRate = (float)xml.getDoubleAttribute (tremRateAttr, 4.0);
    e.tremDepth = (float)xml.getDoubleAttribute (tremDepthAttr, 0.0);

    // A preset file may be edited by hand or damaged: the engine never plays outside its ranges.
    e.clampSettings();

    // The controls follow the engine without notifications, so sliderValueChanged does not write
    // each value back. The reel is then marked changed once, at the end.
    knobs[0].setValue (e.masterVol, juce::dontSendNotification);
    for (int i = 0; i < numModels; ++i)
        modelButtons[(size_t)i].setToggleState (i == e.model, juce::dontSendNotification);
    for (int k = 1; k < numKnobs; ++k)
        knobs[(size_t)k].setValue (engineField (k), juce::dontSendNotification);

    markChanged();
}

//==============================================================================
void BuiltInKeyboardEditor::learnButtonClicked()
{
    InstrumentLearnMode::learnButtonClicked (*processor, learnButton, glassPane, learnTarget, *this);
}

void BuiltInKeyboardEditor::learnControl (const juce::MouseEvent& e)
{
    // The keyboard strip's buttons carry IDs too, but no instrument setting behind them.
    auto* found = InstrumentLearnMode::controlUnder (*this, glassPane, e);
    // Nothing is armed when the click finds no control, when there is no slot, or when it lands on
    // MIDI LEARN itself, the strip or anything inside the strip.
    if (found == nullptr || slot == nullptr || found == &learnButton
        || (keyboard != nullptr && (found == keyboard.get() || keyboard->isParentOf (found))))
        return;

    // The slot's built-in type goes with the control, so the learned mapping belongs to this
    // instrument type.
    InstrumentLearnMode::arm (*processor, *found, slot->builtInType, learnTarget, *this);
}

// The order matters. The shared state is stored first, then the strip is rebuilt and the owner is
// told so the window can resize. After that the panel is laid out again and takes focus, so typed
// notes reach the new strip.
void BuiltInKeyboardEditor::kbdButtonClicked()
{
    InstrumentUiState::keyboardShown = kbdButton.getToggleState();
    showKeyboard (kbdButton.getToggleState());

    if (onKeyboardToggled)
        onKeyboardToggled();

    resized();
    grabKeyboardFocus();
}

// Any existing strip is always destroyed first, so showing it again builds a fresh one.
void BuiltInKeyboardEditor::showKeyboard (bool shouldShow)
{
    keyboard.reset();
    if (! shouldShow)
        return;

    keyboard = std::make_unique<EmbeddedInstrumentKeyboard> (*processor, slot);
    addAndMakeVisible (*keyboard);
}

//==============================================================================
void BuiltInKeyboardEditor::mouseDown (const juce::MouseEvent&)
{
    // A click on an empty part of the panel takes focus back, so typed notes reach the strip
    // again.
    grabKeyboardFocus();
}

// Returning false when there is no strip leaves the key unused, so it can travel up to the parent.
bool BuiltInKeyboardEditor::keyPressed (const juce::KeyPress& key)
{
    if (keyboard != nullptr)
        return keyboard->keyPressed (key);
    return false;
}

bool BuiltInKeyboardEditor::keyStateChanged (bool isKeyDown)
{
    if (keyboard != nullptr)
        return keyboard->keyStateChanged (isKeyDown);
    return false;
}

void BuiltInKeyboardEditor::focusLost (FocusChangeType cause)
{
    // The strip gets its keys through the editor, so it never sees the focus go: the key-up of a
    // typed note would reach another window and the note would hang.
    if (keyboard != nullptr)
        keyboard->focusLost (cause);
}

// Learn mode is followed on every tick, even without an engine. The knobs are then synced to the
// engine.
void BuiltInKeyboardEditor::timerCallback()
{
    InstrumentLearnMode::followProcessor (*processor, learnButton, learnWasArmed, learnTarget, *this);

    if (! hasEngine())
        return;

    for (int k = 0; k < numKnobs; ++k)
    {
        auto& knob = knobs[(size_t)k];
        const double field = engineField (k);
        // A knob is moved only when it is off by more than 0.001 and not being dragged, so the
        // timer never fights the mouse. For example, if a controller sets drive to 0.5 while its
        // knob shows 0.2, the knob jumps to 0.5 on the next tick without marking a change.
        if (std::abs (knob.getValue() - field) > 0.001 && ! knob.isMouseButtonDown())
            knob.setValue (field, juce::dontSendNotification);
    }
}
