/*
 * Saves and restores the slide instrument's sound as a PRESET XML element, and routes MIDI learn
 * through InstrumentLearnMode. Tables of pointers to TannerinEngine members drive both
 * createPresetXml and applyPresetXml, so writing and reading walk the same attributes in the same
 * order. Each entry's fallback is used when a preset lacks that attribute. Applying writes the
 * engine first, then syncs the knobs, boxes and TOUCH without notifications, and calls markChanged
 * once at the end.
 */
#include "ui/instruments/BuiltInTannerinEditor.h"

#include "instruments/TannerinEngine.h"
#include "ui/instruments/InstrumentPresetMenu.h"
#include "ui/instruments/InstrumentLearnMode.h"
#include "ui/instruments/TannerinIds.h"

// Presets and MIDI learn of the slide editor.

namespace
{
// The stored sound, in file order, with the default of a missing attribute. The pitch, LATCH
// and LIGHTS are playing state, not part of a sound.
struct FloatAttribute
{
    const char* name;
    // A pointer to an engine member: read through load() and written by assignment.
    SharedSetting<float> TannerinEngine::*field;
    // Stored as a double, like the XML attribute, and cast to float when applied.
    double fallback;
};

// A one-entry array, so it can use the same loop as the other tables.
const FloatAttribute leadingFloats[] = {{"masterVol", &TannerinEngine::masterVol, 1.0}};

const FloatAttribute mixFloats[] = {
    {"osc1Mix", &TannerinEngine::osc1Mix, 1.0},
    {"osc2Mix", &TannerinEngine::osc2Mix, 0.3},
    {"osc2Tune", &TannerinEngine::osc2Tune, 12.0},
    {"osc2Fine", &TannerinEngine::osc2Fine, 0.0},
};

const FloatAttribute filterFloats[] = {
    {"synthCutoff", &TannerinEngine::synthCutoff, 2000.0}, {"synthRes", &TannerinEngine::synthRes, 0.1},
    {"synthEnvMod", &TannerinEngine::synthEnvMod, 0.0},    {"fEnvA", &TannerinEngine::fEnvA, 5.0},
    {"fEnvD", &TannerinEngine::fEnvD, 500.0},              {"fEnvS", &TannerinEngine::fEnvS, 1.0},
    {"fEnvR", &TannerinEngine::fEnvR, 500.0},              {"aEnvA", &TannerinEngine::aEnvA, 407.0},
    {"aEnvD", &TannerinEngine::aEnvD, 500.0},              {"aEnvS", &TannerinEngine::aEnvS, 1.0},
    {"aEnvR", &TannerinEngine::aEnvR, 1100.0},             {"lfoRate", &TannerinEngine::lfoRate, 6.0},
    {"lfoAmt", &TannerinEngine::lfoAmt, 0.0},              {"lfoDelay", &TannerinEngine::lfoDelay, 0.0},
    {"lfoAttack", &TannerinEngine::lfoAttack, 0.0},
};

struct IntAttribute
{
    const char* name;
    SharedSetting<int> TannerinEngine::*field;
    int fallback;
};

const IntAttribute shapeInts[] = {
    {"globalOctave", &TannerinEngine::globalOctave, 1},
    {"waveShape", &TannerinEngine::waveShape, 0},
    {"osc2Wave", &TannerinEngine::osc2Wave, 0},
};

// The only integer stored between the mix and filter floats, keeping file order.
const IntAttribute filterTypeInt{"filterType", &TannerinEngine::filterType, 0};

// autoGate is taken from and restored to the TOUCH button's toggle, not an engine field.
constexpr const char* autoGateAttribute = "autoGate";
} // namespace

std::unique_ptr<juce::XmlElement> BuiltInTannerinEditor::createPresetXml() const
{
    auto xml = std::make_unique<juce::XmlElement> ("PRESET");
    auto* e = engine();
    // Without an engine the result is a PRESET element with no attributes.
    if (e == nullptr)
        return xml;

    const auto putFloat = [&] (const FloatAttribute& a) { xml->setAttribute (a.name, (double)(e->*a.field).load()); };
    const auto putInt = [&] (const IntAttribute& a) { xml->setAttribute (a.name, (e->*a.field).load()); };

    for (const auto& a : leadingFloats)
        putFloat (a);
    for (const auto& a : shapeInts)
        putInt (a);
    for (const auto& a : mixFloats)
        putFloat (a);
    putInt (filterTypeInt);
    for (const auto& a : filterFloats)
        putFloat (a);
    // Stored as 1 or 0.
    xml->setAttribute (autoGateAttribute, touchButton.getToggleState() ? 1 : 0);
    return xml;
}

void BuiltInTannerinEditor::applyPresetXml (const juce::XmlElement& xml)
{
    auto* e = engine();
    if (e == nullptr)
        return;

    // A missing attribute takes the table's fallback: a preset without aEnvA gets 407.
    const auto getFloat = [&] (const FloatAttribute& a) { e->*a.field = (float)xml.getDoubleAttribute (a.name, a.fallback); };
    const auto getInt = [&] (const IntAttribute& a) { e->*a.field = xml.getIntAttribute (a.name, a.fallback); };

    for (const auto& a : leadingFloats)
        getFloat (a);
    for (const auto& a : shapeInts)
        getInt (a);
    for (const auto& a : mixFloats)
        getFloat (a);
    getInt (filterTypeInt);
    for (const auto& a : filterFloats)
        getFloat (a);

    // dontSendNotification keeps the controls' callbacks from writing back to the engine or
    // marking a change once per control.
    for (int k = 0; k < knobCount; ++k)
        knobs[(size_t)k].setValue (fieldValue (*e, k), juce::dontSendNotification);
    // Box IDs are one above the stored index: waveShape 0 selects ID 1.
    wave1Box.setSelectedId (e->waveShape + 1, juce::dontSendNotification);
    wave2Box.setSelectedId (e->osc2Wave + 1, juce::dontSendNotification);
    filterTypeBox.setSelectedId (e->filterType + 1, juce::dontSendNotification);
    // A preset without autoGate turns TOUCH off.
    touchButton.setToggleState (xml.getBoolAttribute (autoGateAttribute, false), juce::dontSendNotification);

    markChanged();
}

void BuiltInTannerinEditor::showPresets()
{
    // A reference, so the menu can rename the slot's preset, or the editor's own when there is no
    // slot.
    auto& name = slot != nullptr ? slot->presetName : presetName;
    // The menu receives three callbacks: capture the sound, apply a chosen preset, and report a
    // change.
    showInstrumentPresetMenu (
        &presetButton, name, TannerinIds::presetCategory, [this] { return createPresetXml(); },
        [this] (const juce::XmlElement& xml) { applyPresetXml (xml); }, [this] { markChanged(); });
}

//==============================================================================
void BuiltInTannerinEditor::learnClicked()
{
    InstrumentLearnMode::learnButtonClicked (processor, learnButton, glassPane, learnTarget, *this);
}

void BuiltInTannerinEditor::learnControl (const juce::MouseEvent& event)
{
    // The control under the pointer, looked for inside this editor only: another window over
    // the editor (an editor of another instrument) must not be armed as one of ours.
    glassPane.setVisible (false);
    // The pane is hidden so that getComponentAt reaches the control beneath it, then shown again
    // right away.
    auto* found = getComponentAt (event.getEventRelativeTo (this).getPosition());
    glassPane.setVisible (true);

    // A choice box's text fills most of it: a click there means the box.
    if (found != nullptr && found->getComponentID().isEmpty())
        if (auto* box = dynamic_cast<juce::ComboBox*> (found->getParentComponent()))
            found = box;

    // Only controls with a component ID can be learned. The editor itself, the LEARN button, and
    // any case without a slot are ignored.
    if (found == nullptr || found == this || found->getComponentID().isEmpty() || slot == nullptr
        || found == &learnButton)
        return;

    InstrumentLearnMode::arm (processor, *found, slot->builtInType, learnTarget, *this);
}

void BuiltInTannerinEditor::paintOverChildren (juce::Graphics& g)
{
    // Draws the learn frame around learnTarget, on top of the child controls.
    InstrumentLearnMode::paintTargetFrame (g, processor, learnTarget, *this);
}
