/*
 * Builds and runs the shared part of an instrument editor. A derived editor first calls addKnob
 * and addChoice, which pair each control with a Binding that reads and writes an engine field, and
 * then calls finishSetUp, which adds the header buttons and the optional keyboard, sets up focus
 * and starts the timer. User edits go from the listener callbacks through findControl to the
 * binding's write and raise the processor's unsaved flag. The timer goes the other way: it reads
 * each binding and pushes changed values into the controls without notifications. Presets pass
 * through createPresetXml and applyPresetXml, learn mode is handed to InstrumentLearnMode with
 * learnTarget and learnWasArmed as shared state, and key events reach the embedded keyboard
 * through the editor.
 */
#include "ui/instruments/InstrumentEditorBase.h"

#include "instruments/BuiltInInstruments.h"
#include "storage/InstrumentXml.h"
#include "ui/instruments/InstrumentKnobText.h"
#include "ui/instruments/InstrumentLearnMode.h"
#include "ui/instruments/InstrumentPresetMenu.h"
#include "ui/instruments/InstrumentUiState.h"
#include "ui/looks/LookFonts.h"
#include "ui/looks/LookImages.h"

#include <cmath>

namespace
{
const juce::Colour headerButtonColour (0xffd0c0b0);
const juce::Colour presetTextColour (0xff5aff5a);
} // namespace

InstrumentEditorBase::InstrumentEditorBase (TavrelDelayAudioProcessor& p, InstrumentPlugin* s, juce::String category,
                                            Face faceToUse)
    : processor (p), slot (s), presetCategory (std::move (category)), face (faceToUse)
{
    background = LookImages::instrumentBackground();
}

InstrumentEditorBase::~InstrumentEditorBase()
{
    // Stopped first so no timerCallback runs against a half-destroyed editor.
    stopTimer();
    isClosing = true;
    // The looks are members, so each component using them is detached before they are destroyed.
    presetButton.setLookAndFeel (nullptr);
    learnButton.setLookAndFeel (nullptr);
    kbdButton.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

//==============================================================================
juce::Label& InstrumentEditorBase::addCaption (const char* text)
{
    // captionLabels owns the label; each control gets exactly one caption, made when the control
    // is added.
    auto* label = captionLabels.add (new juce::Label ({}, text));
    label->setJustificationType (juce::Justification::centred);
    label->setColour (juce::Label::textColourId, juce::Colour (0xffe0e0e0));
    label->setFont (LookFonts::font ("Sans-Serif", 11.0f, juce::Font::bold));
    addAndMakeVisible (label);
    return *label;
}

juce::Slider& InstrumentEditorBase::addKnob (const KnobDescription& description, Binding binding)
{
    // knobs owns the slider, while controls keeps only a raw pointer to it.
    auto& knob = *knobs.add (new juce::Slider());
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 65, 16);
    knob.setRange (description.minimum, description.maximum, description.interval);
    // A skew of 1 is linear, so the call is skipped; 0.3 on the 20 to 20000 Hz cutoff gives more
    // of the knob's travel to low frequencies.
    if (description.skew != 1.0)
        knob.setSkewFactor (description.skew);

    // Copied into a String so the lambda holds its own text rather than the description's pointer.
    const juce::String suffix (description.suffix);
    knob.textFromValueFunction = [suffix] (double v) { return formatKnobValue (suffix, v); };
    // No notification, so showing the engine's current value neither writes it back nor marks the
    // reel changed; updateText then formats it with the suffix function set above.
    knob.setValue (binding.read(), juce::dontSendNotification);
    knob.updateText();
    knob.setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
    knob.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    knob.setComponentID (description.id);
    knob.addListener (this);
    addAndMakeVisible (knob);

    // The control's caption is made here, so captions follow the order in which controls are
    // added.
    controls.push_back ({&knob, nullptr, &addCaption (description.caption), std::move (binding)});
    return knob;
}

juce::ComboBox& InstrumentEditorBase::addChoice (const char* id, const char* caption, const juce::StringArray& items,
                                                 Binding binding)
{
    auto& box = *choices.add (new juce::ComboBox());
    // Item IDs start at 1, so the index 2 read through itemBinding becomes ID 3.
    box.addItemList (items, 1);
    box.setSelectedId ((int)binding.read(), juce::dontSendNotification);
    box.setJustificationType (juce::Justification::centred);
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff151515));
    box.setColour (juce::ComboBox::textColourId, juce::Colour (0xfffff0dd));
    box.setColour (juce::ComboBox::arrowColourId, juce::Colours::transparentBlack);
    box.setComponentID (id);
    box.addListener (this);
    addAndMakeVisible (box);

    controls.push_back ({nullptr, &box, &addCaption (caption), std::move (binding)});
    return box;
}

void InstrumentEditorBase::finishSetUp (int width)
{
    // Needs a non-null slot: the editor's copy of the name starts from the slot's.
    presetName = slot->presetName;
    presetButton.setButtonText (presetName);
    presetButton.setLookAndFeel (&lcdLook);
    presetButton.setColour (juce::TextButton::textColourOffId, presetTextColour);
    presetButton.onClick = [this]
    {
        // Both branches are lvalues, so the menu edits slot->presetName in place, or the editor's
        // own copy when there is no slot; a name change marks the reel changed.
        showInstrumentPresetMenu (
            &presetButton, slot != nullptr ? slot->presetName : presetName, presetCategory,
            [this] { return createPresetXml(); }, [this] (const juce::XmlElement& xml) { applyPresetXml (xml); },
            [this] { markChanged(); });
    };
    addAndMakeVisible (presetButton);

    for (auto* button : {&learnButton, &kbdButton})
    {
        button->setLookAndFeel (&buttonLook);
        button->setColour (juce::TextButton::buttonColourId, headerButtonColour);
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colours::white);
        button->setColour (juce::TextButton::textColourOffId, juce::Colours::black);
        button->setColour (juce::TextButton::textColourOnId, juce::Colours::black);
        // Both header buttons are toggles, and their on and off states show different colours.
        button->setClickingTogglesState (true);
    }

    // Added hidden; when shown it lies above the controls and takes their clicks. The learn button
    // is also kept on top so it can still be clicked above the pane.
    glassPane.setAlwaysOnTop (true);
    glassPane.onClick = [this] (const juce::MouseEvent& e) { learnControl (e); };
    addChildComponent (glassPane);
    learnButton.setAlwaysOnTop (true);
    learnButton.onClick = [this] { learnButtonClicked(); };
    addAndMakeVisible (learnButton);

    // The state comes from InstrumentUiState, so the choice carries over to the next editor
    // opened.
    kbdButton.setToggleState (InstrumentUiState::keyboardShown, juce::dontSendNotification);
    kbdButton.onClick = [this] { kbdButtonClicked(); };
    addAndMakeVisible (kbdButton);

    if (InstrumentUiState::keyboardShown)
    {
        keyboard = std::make_unique<EmbeddedInstrumentKeyboard> (processor, slot);
        addAndMakeVisible (*keyboard);
    }

    // Typed notes reach the keyboard through the editor, whatever was clicked last.
    for (auto* child : getChildren())
        if (child != keyboard.get())
            child->setWantsKeyboardFocus (false);
    setWantsKeyboardFocus (true);

    startTimer (timerIntervalMs);
    // For example, 555 pixels high without the keyboard, or 555 + 320 = 875 with it.
    setSize (width, InstrumentUiState::keyboardShown ? panelHeight + keyboardHeight : panelHeight);
    lookAndFeelChanged();
}

//==============================================================================
const InstrumentEditorBase::Control* InstrumentEditorBase::findControl (const juce::Component* component) const
{
    // A linear search by component; it returns nullptr for a component that is not a bound
    // control.
    for (const auto& control : controls)
        if (control.component() == component)
            return &control;
    return nullptr;
}

juce::Slider* InstrumentEditorBase::findKnob (const juce::String& componentId) const
{
    for (auto* knob : knobs)
        if (knob->getComponentID() == componentId)
            return knob;
    return nullptr;
}

juce::ComboBox* InstrumentEditorBase::findChoice (const juce::String& componentId) const
{
    for (auto* box : choices)
        if (box->getComponentID() == componentId)
            return box;
    return nullptr;
}

juce::Label* InstrumentEditorBase::findCaption (const juce::Component& component) const
{
    const auto* control = findControl (&component);
    return control != nullptr ? control->caption : nullptr;
}

void InstrumentEditorBase::markChanged()
{
    // The flag is atomic, so it is raised without a lock.
    processor.unsavedChanges.exchange (true);
}

void InstrumentEditorBase::sliderValueChanged (juce::Slider* knob)
{
    if (! hasEngine())
        return;

    // A component with no Control still marks the reel changed.
    if (const auto* control = findControl (knob))
        control->binding.write (knob->getValue());
    markChanged();
}

void InstrumentEditorBase::comboBoxChanged (juce::ComboBox* box)
{
    if (! hasEngine())
        return;

    if (const auto* control = findControl (box))
        control->binding.write ((double)box->getSelectedId());
    markChanged();
}

void InstrumentEditorBase::refreshControls (bool evenWhileHeld)
{
    for (const auto& control : controls)
    {
        const auto value = control.binding.read();

        // A control the user is holding keeps what the user gives it.
        if (! evenWhileHeld && control.component()->isMouseButtonDown (true))
            continue;

        // The 0.001 tolerance keeps float rounding in engine fields from resetting the knob on
        // every tick; no notification is sent, so nothing is written back.
        if (control.knob != nullptr && std::abs (control.knob->getValue() - value) > 0.001)
            control.knob->setValue (value, juce::dontSendNotification);

        // The value is truncated to an int, so 3.0 from the engine selects ID 3.
        if (control.box != nullptr && control.box->getSelectedId() != (int)value)
            control.box->setSelectedId ((int)value, juce::dontSendNotification);
    }
}

void InstrumentEditorBase::timerCallback()
{
    // Learn mode follows the processor even when there is no engine.
    InstrumentLearnMode::followProcessor (processor, learnButton, learnWasArmed, learnTarget, *this);

    if (hasEngine())
        refreshControls (false);
}

//==============================================================================
std::unique_ptr<juce::XmlElement> InstrumentEditorBase::createPresetXml() const
{
    // Without an engine the element has no attributes, so applying it gives the default sound.
    auto xml = std::make_unique<juce::XmlElement> (InstrumentPresets::presetTag);
    if (hasEngine())
        InstrumentXml::writeSoundSettings (*xml, *slot);
    return xml;
}

void InstrumentEditorBase::applyPresetXml (const juce::XmlElement& xml)
{
    if (! hasEngine())
        return;

    InstrumentXml::readSoundSettings (xml, *slot);
    // Passes true so that a control held while a preset loads still shows the loaded value.
    refreshControls (true);
    markChanged();
}

//==============================================================================
void InstrumentEditorBase::learnButtonClicked()
{
    InstrumentLearnMode::learnButtonClicked (processor, learnButton, glassPane, learnTarget, *this);
}

void InstrumentEditorBase::learnControl (const juce::MouseEvent& e)
{
    if (! hasEngine())
        return;

    // Captions and header buttons sit on the editor itself and stay unlearnable; the keyboard
    // strip's buttons and piano carry IDs too, but no instrument setting behind them.
    auto* found = InstrumentLearnMode::controlUnder (*this, glassPane, e);
    // The learn button, the keyboard strip and anything inside it cannot be learned, and neither
    // can a click that found nothing.
    if (found == nullptr || slot == nullptr || found == &learnButton
        || (keyboard != nullptr && (found == keyboard.get() || keyboard->isParentOf (found))))
        return;

    InstrumentLearnMode::arm (processor, *found, slot->builtInType, learnTarget, *this);
}

void InstrumentEditorBase::paintOverChildren (juce::Graphics& g)
{
    InstrumentLearnMode::paintTargetFrame (g, processor, learnTarget, *this);
}

//==============================================================================
void InstrumentEditorBase::kbdButtonClicked()
{
    // Stored before the keyboard is rebuilt, so other editors open with the same choice.
    InstrumentUiState::keyboardShown = kbdButton.getToggleState();

    if (kbdButton.getToggleState())
    {
        // A fresh keyboard each time it is shown; reset() destroys it when it is hidden.
        keyboard = std::make_unique<EmbeddedInstrumentKeyboard> (processor, slot);
        addAndMakeVisible (*keyboard);
    }
    else
    {
        keyboard.reset();
    }

    if (onKeyboardToggled)
        onKeyboardToggled();

    // Lays the header out again for the keyboard's new presence or absence.
    resized();
    // The editor takes focus again so that typed notes keep reaching the keyboard.
    grabKeyboardFocus();
}

bool InstrumentEditorBase::keyPressed (const juce::KeyPress& key)
{
    // Returns false without a keyboard, so the key passes on to other components.
    return keyboard != nullptr && keyboard->keyPressed (key);
}

bool InstrumentEditorBase::keyStateChanged (bool isKeyDown)
{
    return keyboard != nullptr && keyboard->keyStateChanged (isKeyDown);
}

void InstrumentEditorBase::focusLost (FocusChangeType cause)
{
    // The strip gets its keys through the editor, so it never sees the focus go: the key-up of a
    // typed note would reach another window and the note would hang.
    if (keyboard != nullptr)
        keyboard->focusLost (cause);
}

void InstrumentEditorBase::mouseDown (const juce::MouseEvent&)
{
    // A click on the editor's own background takes focus back, so typed notes keep working after
    // other controls were used.
    grabKeyboardFocus();
}
