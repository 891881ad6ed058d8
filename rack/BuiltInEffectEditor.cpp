/*
 * Builds the panel for one of seven built-in effects (types 1 to 7) and scales it into its window.
 * ContentLayer works in two modes. With an InsertPlugin, it shows the insert's stored values and
 * writes each edit straight back into them through its slider, combo box and button handlers,
 * marking the reel unsaved. Without one, it binds each control to the processor parameter of the
 * same identifier. A timer refreshes texts that depend on tempo sync or the modulation type, and
 * for inserted compressors it moves the reduction meter.
 */
#include "rack/BuiltInEffectEditor.h"

#include "effects/FetCompEngine.h"
#include "effects/OptoCompEngine.h"
#include "rack/EffectEditorIds.h"
#include "rack/EffectFaceplate.h"
#include "ui/looks/LookFonts.h"
#include "ui/looks/ModernLookAndFeel.h"

namespace Id = EffectEditorIds;

namespace
{
// Indexed by modulator type: the buttons take their text from it and store their index as the
// type, so the two named indices below must match this order.
const char* const mfxTypeNames[] = {"PHASER", "FLANGER", "CHORUS", "ADT", "DISTORT", "VIBRATO", "TREMOLO"};
constexpr int mfxDistort = 4;
constexpr int mfxAdt = 3;
} // namespace

//==============================================================================
BuiltInEffectEditor::ContentLayer::ContentLayer (TavrelDelayAudioProcessor& owner, int type, InsertPlugin* slot)
    : processor (owner), settings (slot), effectType (type), isInsert (slot != nullptr)
{
    background = EffectFaceplate::get();

    // Reads an insert field through a pointer to member, or returns the fallback when there is no
    // insert; addKnob and addChoice use this value only for inserts.
    const auto field = [this] (auto member, auto fallback) { return settings != nullptr ? settings->*member : fallback; };
    using P = InsertPlugin;

    switch (effectType)
    {
        case 1:
            // Choices are stored from 0; addChoice shows stored value n as item ID n + 1.
            addChoice (choiceBox, choiceAttachment, Id::INT_REV_TYPE, "ALGORITHM", {"Spring", "Plate", "Hall", "Dream"},
                       field (&P::revType, 1));
            addKnob (knobs[0], knobAttachments[0], Id::INT_REV_DECAY, "DECAY", field (&P::revDecay, 0.5f), 0.0, 1.0);
            addKnob (knobs[1], knobAttachments[1], Id::INT_REV_DAMP, "DAMPING", field (&P::revDamp, 0.5f), 0.0, 1.0);
            addKnob (knobs[2], knobAttachments[2], Id::INT_REV_MIX, "MIX", field (&P::revMix, 0.5f), 0.0, 1.0);
            addKnob (knobs[3], knobAttachments[3], Id::INT_REV_PAN, "PAN", field (&P::revPan, 0.0f), -1.0, 1.0);
            for (int k = 0; k < 3; ++k)
                knobs[(size_t)k].textFromValueFunction = &percentText;
            knobs[3].textFromValueFunction = &panText;
            break;

        case 2:
            addChoice (choiceBox, choiceAttachment, Id::INT_ECHO_AGE, "TAPE AGE", {"Clean", "Worn", "Old"},
                       field (&P::echoAge, 1));
            // Input gain sits in knobs[4] so that pan stays in knobs[3], as it does for the
            // reverb; the pan-hiding step below and sliderValueChanged's index mapping rely on
            // this. Its caption still comes before TIME's.
            addKnob (knobs[4], knobAttachments[4], Id::INT_ECHO_DRIVE, "INPUT GAIN", field (&P::echoDrive, -6.0f), -24.0, 24.0);
            addKnob (knobs[0], knobAttachments[0], Id::INT_ECHO_TIME, "TIME", field (&P::echoTime, 300.0f), 50.0, 1000.0);
            addKnob (knobs[1], knobAttachments[1], Id::INT_ECHO_FB, "FEEDBACK", field (&P::echoFb, 0.4f), 0.0, 1.2);
            addKnob (knobs[2], knobAttachments[2], Id::INT_ECHO_MIX, "MIX", field (&P::echoMix, 0.5f), 0.0, 1.0);
            addKnob (knobs[3], knobAttachments[3], Id::INT_ECHO_PAN, "PAN", field (&P::echoPan, 0.0f), -1.0, 1.0);
            knobs[1].textFromValueFunction = &percentText;
            knobs[2].textFromValueFunction = &percentText;
            knobs[3].textFromValueFunction = &panText;
            knobs[4].textFromValueFunction = &signedDbText;
            // An aux has no insert field to point at, so the button is bound to the parameter
            // instead.
            setUpSyncButton (echoSyncButton, echoSyncAttachment, Id::INT_ECHO_SYNC, settings != nullptr ? &settings->echoSync : nullptr);
            break;

        case 3:
            addChoice (choiceBox, choiceAttachment, Id::INT_LA_MODE, "MODE", {"Compress", "Limit"}, field (&P::laMode, 0));
            addKnob (knobs[0], knobAttachments[0], Id::INT_LA_GAIN, "GAIN", field (&P::laGain, 50.0f), 0.0, 100.0);
            addKnob (knobs[1], knobAttachments[1], Id::INT_LA_PEAK, "PEAK REDUCTION", field (&P::laReduction, 0.0f), 0.0, 100.0);
            // Whole numbers without a unit, as both knobs run from 0 to 100.
            for (int k = 0; k < 2; ++k)
                knobs[(size_t)k].textFromValueFunction = [] (double v) { return juce::String (juce::roundToInt (v)); };
            break;

        case 4:
            addKnob (knobs[0], knobAttachments[0], Id::INT_GN_LVL, "GAIN", field (&P::gainLevel, 0.0f), -24.0, 24.0);
            knobs[0].textFromValueFunction = &signedDbText;
            break;

        case 5:
            // The EQ display edits the settings itself; no knobs are added for this type.
            eqDisplay = std::make_unique<InteractiveEQDisplay> (settings);
            // A drag changes the reel like any other control of the editor.
            eqDisplay->onChange = [this] { markChanged(); };
            addAndMakeVisible (*eqDisplay);
            break;

        case 6:
            setUpTypeButtons();
            addKnob (knobs[0], knobAttachments[0], Id::INT_MFX_P1, "AMOUNT", field (&P::mfxP1, 0.5f), 0.0, 1.0);
            addKnob (knobs[1], knobAttachments[1], Id::INT_MFX_P2, "SPEED / MIX", field (&P::mfxP2, 0.5f), 0.0, 1.0);
            setUpSyncButton (mfxSyncButton, mfxSyncAttachment, Id::INT_MFX_SYNC, settings != nullptr ? &settings->mfxSync : nullptr);
            break;

        case 7:
            addChoice (choiceBox, choiceAttachment, Id::INT_FET_RATIO, "RATIO", {"4:1", "8:1", "12:1", "20:1", "ALL"},
                       field (&P::fetRatio, 0));
            addKnob (knobs[0], knobAttachments[0], Id::INT_FET_IN, "INPUT", field (&P::fetInput, 0.0f), -24.0, 24.0);
            addKnob (knobs[1], knobAttachments[1], Id::INT_FET_OUT, "OUTPUT", field (&P::fetOutput, 0.0f), -24.0, 24.0);
            addKnob (knobs[2], knobAttachments[2], Id::INT_FET_ATT, "ATTACK", field (&P::fetAttack, 0.8f), 0.02, 0.8);
            addKnob (knobs[3], knobAttachments[3], Id::INT_FET_REL, "RELEASE", field (&P::fetRelease, 500.0f), 50.0, 1100.0);
            knobs[0].textFromValueFunction = &signedDbText;
            knobs[1].textFromValueFunction = &signedDbText;
            // Attack runs from 0.02 to 0.8 and shows two decimals; release runs from 50 to 1100
            // and shows whole milliseconds.
            knobs[2].textFromValueFunction = [] (double v) { return juce::String (v, 2) + " ms"; };
            knobs[3].textFromValueFunction = [] (double v) { return juce::String (juce::roundToInt (v)) + " ms"; };
            break;

        default:
            break;
    }

    // An insert's pan follows its track: the knob is for the aux returns only.
    if (isInsert && (effectType == 1 || effectType == 2))
    {
        // For both types, the PAN caption is the last one added, since no caption follows
        // knobs[3].
        knobs[3].setVisible (false);
        labels.getLast()->setVisible (false);
    }

    // Ticks every 66 ms for the tempo-dependent texts of the echo and the modulator, and every 33
    // ms for the compressors, whose meter moves only for inserts.
    if (effectType == 2 || effectType == 6)
        startTimer (66);
    else if (effectType == 3 || effectType == 7)
        startTimer (33);

    // The tempo-dependent texts show at once rather than on the first tick.
    if (effectType == 2 || effectType == 6)
        timerCallback();
    // Only the knobs that addKnob set up have a parent; updateText applies the text functions
    // chosen above to their current values.
    for (auto& knob : knobs)
        if (knob.isVisible() || knob.getParentComponent() != nullptr)
            knob.updateText();

    lookAndFeelChanged();
}

BuiltInEffectEditor::ContentLayer::~ContentLayer()
{
    // Stops the ticks first, and detaches buttonLook from every button it was set on.
    stopTimer();
    for (auto& button : typeButtons)
        button.setLookAndFeel (nullptr);
    mfxSyncButton.setLookAndFeel (nullptr);
    echoSyncButton.setLookAndFeel (nullptr);
}

void BuiltInEffectEditor::ContentLayer::addCaption (const juce::String& text, juce::Component& control)
{
    // Captions are appended in the order the controls are added, and captionedControls holds the
    // matching control at the same index.
    auto* label = labels.add (new juce::Label ({}, text));
    label->setJustificationType (juce::Justification::centred);
    label->setColour (juce::Label::textColourId, juce::Colour (0xffe0e0e0));
    label->setFont (LookFonts::font ("Sans-Serif", 11.0f, juce::Font::bold));
    addAndMakeVisible (label);
    captionedControls.add (&control);
}

void BuiltInEffectEditor::ContentLayer::addChoice (juce::ComboBox& box,
                                                   std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>& slot,
                                                   const juce::String& identifier, const juce::String& labelText,
                                                   const juce::StringArray& items, int insertValue)
{
    box.addItemList (items, 1);
    // Picks the name by the first of REV, ECHO or GN that the identifier contains; an identifier
    // with none of them gets the last name.
    box.setName (identifier.contains ("REV")    ? "Velmora ANALOG REVERB"
                 : identifier.contains ("ECHO") ? "Velmora TAPE ECHO"
                 : identifier.contains ("GN")   ? "Velmora LINE AMP"
                                                : "Velmora OPTO COMP");
    box.setJustificationType (juce::Justification::centred);
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff151515));
    box.setColour (juce::ComboBox::textColourId, juce::Colour (0xfffff0dd));
    box.setColour (juce::ComboBox::outlineColourId, juce::Colours::black.withAlpha (0.5f));
    box.setColour (juce::ComboBox::arrowColourId, juce::Colour (0x00000000));
    addAndMakeVisible (box);

    // Inserts take the stored value without notification, so showing it does not count as an edit,
    // and then listen for later edits. Aux boxes bind only when the parameter exists; otherwise
    // they stay unbound.
    if (isInsert)
    {
        box.setSelectedId (insertValue + 1, juce::dontSendNotification);
        box.addListener (this);
    }
    else if (processor.parameters.getParameter (identifier) != nullptr)
    {
        slot = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (processor.parameters, identifier, box);
    }
    addCaption (labelText, box);
}

void BuiltInEffectEditor::ContentLayer::addKnob (juce::Slider& knob,
                                                 std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& slot,
                                                 const juce::String& identifier, const juce::String& labelText,
                                                 double insertValue, double minimum, double maximum)
{
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 16);
    knob.setTextBoxIsEditable (true);
    knob.setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
    knob.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
    knob.setComponentID (identifier);
    addAndMakeVisible (knob);

    if (isInsert)
    {
        // For inserts, the range comes from the call; for aux knobs, the attachment takes the
        // parameter's range.
        knob.setRange (minimum, maximum, 0.0);
        knob.setValue (insertValue, juce::dontSendNotification);
        knob.setDoubleClickReturnValue (true, insertValue);
        knob.addListener (this);
    }
    else if (auto* parameter = processor.parameters.getParameter (identifier))
    {
        // A double-click restores the parameter's default, converted from its 0-to-1 form into the
        // knob's range.
        knob.setDoubleClickReturnValue (true, parameter->convertFrom0to1 (parameter->getDefaultValue()));
        slot = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.parameters, identifier, knob);
    }
    addCaption (labelText, knob);
}

void BuiltInEffectEditor::ContentLayer::setUpSyncButton (
    juce::TextButton& button, std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>& attachment,
    const juce::String& identifier, SharedSetting<bool>* field)
{
    button.setButtonText ("BPM SYNC");
    button.setClickingTogglesState (true);
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff222222));
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffffa500).darker (0.2f));
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    button.setLookAndFeel (&buttonLook);
    addAndMakeVisible (button);

    if (isInsert && field != nullptr)
    {
        button.setToggleState (*field, juce::dontSendNotification);
        // Writes the toggle into the insert's shared setting and marks the reel changed; the
        // lambda holds the button by reference and the field as a pointer into the insert.
        button.onClick = [this, &button, field] {
            *field = button.getToggleState();
            markChanged();
        };
    }
    else if (processor.parameters.getParameter (identifier) != nullptr)
    {
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processor.parameters, identifier, button);
    }
}

void BuiltInEffectEditor::ContentLayer::setUpTypeButtons()
{
    // Aux editors read the type index as the raw parameter value; inserts read their stored
    // mfxType.
    const int current = isInsert ? settings->mfxType : (int)rawParameter (Id::INT_MFX_TYPE, 0.0f);
    for (int i = 0; i < (int)typeButtons.size(); ++i)
    {
        auto& button = typeButtons[(size_t)i];
        button.setButtonText (mfxTypeNames[i]);
        button.setClickingTogglesState (true);
        // A shared radio group makes the seven buttons exclusive: turning one on turns the others
        // off.
        button.setRadioGroupId (404);
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xffd0c0b0));
        button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffb0a090));
        button.setColour (juce::TextButton::textColourOffId, juce::Colours::black);
        button.setColour (juce::TextButton::textColourOnId, juce::Colours::black);
        button.setLookAndFeel (&buttonLook);
        button.setToggleState (i == current, juce::dontSendNotification);
        button.onClick = [this, i] {
            if (isInsert)
            {
                settings->mfxType = i;
                markChanged();
            }
            else if (auto* parameter = processor.parameters.getParameter (Id::INT_MFX_TYPE))
            {
                // Seven types map onto 0 to 1 in steps of 1/6: ADT, index 3, becomes 0.5.
                const float normalised = (float)i / 6.0f;
                parameter->setValue (normalised);
                // setValue only stores the value; this explicit message tells the parameter's
                // listeners, such as attachments, that it changed.
                parameter->sendValueChangedMessageToListeners (normalised);
            }
        };
        addAndMakeVisible (button);
    }
}

void BuiltInEffectEditor::ContentLayer::markChanged()
{
    // Sets the processor's shared unsaved flag atomically; nothing here clears it.
    processor.unsavedChanges.exchange (true);
}

float BuiltInEffectEditor::ContentLayer::rawParameter (const char* identifier, float fallback) const
{
    // Null when no parameter has this identifier, hence the fallback.
    if (auto* value = processor.parameters.getRawParameterValue (identifier))
        return value->load();
    return fallback;
}

void BuiltInEffectEditor::ContentLayer::sliderValueChanged (juce::Slider* slider)
{
    // Aux knobs are served by their attachments; only inserts register this listener.
    if (! isInsert)
        return;

    const float v = (float)slider->getValue();
    // Every listened slider is an element of knobs, so the pointer difference gives its index, 0
    // to 4, matching the assignments made in the constructor.
    const int k = (int)(slider - knobs.data());
    auto& s = *settings;
    switch (effectType)
    {
        case 1:
            if (k == 0) s.revDecay = v;
            if (k == 1) s.revDamp = v;
            if (k == 2) s.revMix = v;
            if (k == 3) s.revPan = v;
            break;
        case 2:
            if (k == 0) s.echoTime = v;
            if (k == 1) s.echoFb = v;
            if (k == 2) s.echoMix = v;
            if (k == 3) s.echoPan = v;
            if (k == 4) s.echoDrive = v;
            break;
        case 3:
            if (k == 0) s.laGain = v;
            if (k == 1) s.laReduction = v;
            break;
        case 4:
            if (k == 0) s.gainLevel = v;
            break;
        case 6:
            if (k == 0) s.mfxP1 = v;
            if (k == 1) s.mfxP2 = v;
            break;
        case 7:
            if (k == 0) s.fetInput = v;
            if (k == 1) s.fetOutput = v;
            if (k == 2) s.fetAttack = v;
            if (k == 3) s.fetRelease = v;
            break;
        default:
            break;
    }
    markChanged();
}

void BuiltInEffectEditor::ContentLayer::comboBoxChanged (juce::ComboBox* box)
{
    if (isInsert && box == &choiceBox)
    {
        // Item IDs start at 1, stored values at 0.
        const int index = box->getSelectedId() - 1;
        if (effectType == 1) settings->revType = index;
        if (effectType == 2) settings->echoAge = index;
        if (effectType == 3) settings->laMode = index;
        if (effectType == 7) settings->fetRatio = index;
    }
    // Only insert boxes register this listener, so this runs only for inserts.
    markChanged();
}

void BuiltInEffectEditor::ContentLayer::timerCallback()
{
    if (effectType == 2)
    {
        // Rebuilt on every tick because sync can change outside this knob; a raw parameter value
        // above 0.5 counts as on.
        const bool sync = isInsert ? settings->echoSync : rawParameter (Id::INT_ECHO_SYNC, 0.0f) > 0.5f;
        knobs[0].textFromValueFunction = [sync] (double v) { return echoTimeText (v, sync); };
        knobs[0].updateText();
    }
    else if (effectType == 6)
    {
        const int type = isInsert ? settings->mfxType : (int)rawParameter (Id::INT_MFX_TYPE, 0.0f);
        const bool sync = isInsert ? settings->mfxSync : rawParameter (Id::INT_MFX_SYNC, 0.0f) > 0.5f;
        const bool adt = type == mfxAdt, distort = type == mfxDistort;
        // Captions follow the type: ADT shows VARIANCE and WIDTH, DISTORT shows DRIVE and MIX, and
        // every other type shows DEPTH and RATE. labels[0] and labels[1] are the two knob
        // captions, since the type buttons add none.
        labels[0]->setText (adt ? "VARIANCE" : distort ? "DRIVE" : "DEPTH", juce::dontSendNotification);
        labels[1]->setText (adt ? "WIDTH" : distort ? "MIX" : "RATE", juce::dontSendNotification);
        // Sync is disabled for DISTORT, whose second knob is a mix rather than a rate.
        mfxSyncButton.setEnabled (! distort);
        knobs[0].textFromValueFunction = &percentText;
        knobs[1].textFromValueFunction = [type, sync] (double v) { return modulationRateText (v, type, sync); };
        knobs[0].updateText();
        knobs[1].updateText();
    }
    else if ((effectType == 3 || effectType == 7) && isInsert)
    {
        float reduction = 0.0f;
        if (effectType == 3 && settings->optoEngine != nullptr)
            reduction = settings->optoEngine->meterReductionDb.load();
        if (effectType == 7 && settings->fetEngine != nullptr)
            reduction = settings->fetEngine->meterReductionDb.load();
        // Moves 30 % of the way to the engine's reading on each tick: heading from 0 towards 10
        // dB, it reads 3, then 5.1, then 6.57.
        meterLevel += (reduction - meterLevel) * 0.3f;
        const auto panel = panelArea();
        const int c = panel.getX() + panel.getWidth() / 2, g = panel.getY() + panel.getHeight() / 2;
        // Repaints only a 210 by 140 area around the panel's centre rather than the whole layer.
        repaint (c - 105, g - 90, 210, 140);
    }
}

//==============================================================================
juce::String BuiltInEffectEditor::ContentLayer::percentText (double v)
{
    // 0.5 shows as "50 %".
    return juce::String (juce::roundToInt (v * 100.0)) + " %";
}

juce::String BuiltInEffectEditor::ContentLayer::panText (double v)
{
    // Anything within ±0.01 counts as centre; -0.3 shows as "L 30" and 0.45 as "R 45".
    if (v < -0.01)
        return "L " + juce::String (juce::roundToInt (-v * 100.0));
    if (v > 0.01)
        return "R " + juce::String (juce::roundToInt (v * 100.0));
    return "C";
}

juce::String BuiltInEffectEditor::ContentLayer::signedDbText (double v)
{
    // Only positive values get a sign added; negative ones keep their own minus.
    return (v > 0.0 ? "+" : "") + juce::String (v, 1) + " dB";
}

juce::String BuiltInEffectEditor::ContentLayer::echoTimeText (double v, bool sync)
{
    if (! sync)
        return juce::String (juce::roundToInt (v)) + " ms";
    static const char* const notes[] = {"1/2", "1/4 D", "1/4", "1/8 D", "1/8", "1/16"};
    // When synced, the 50 to 1000 ms range is split into six note values: 300 ms gives a = 0.263
    // and index 1, "1/4 D"; 1000 ms gives index 5, "1/16".
    const double a = juce::jlimit (0.0, 1.0, (v - 50.0) / 950.0);
    return notes[juce::jlimit (0, 5, (int)(a * 5.99))];
}

juce::String BuiltInEffectEditor::ContentLayer::modulationRateText (double v, int mfxType, bool sync)
{
    if (mfxType == mfxDistort)
        return percentText (v);
    if (sync)
    {
        static const char* const notes[] = {"1 Bar", "1/2", "1/4", "1/8", "1/16", "1/32"};
        // Synced: 0.5 gives 2.995 and index 2, "1/4". Free: 0 to 1 maps to 0.1 to 15.0 Hz.
        return notes[juce::jlimit (0, 5, (int)(v * 5.99))];
    }
    return juce::String (v * 14.9 + 0.1, 1) + " Hz";
}

float BuiltInEffectEditor::ContentLayer::needleAngle (float reductionDb) noexcept
{
    // No reduction points at 0.4, and every 20 dB turns it 1.05 further back, so 20 dB gives
    // -0.65; the result is kept within -0.75 to 0.65.
    return juce::jlimit (-0.75f, 0.65f, 0.4f - reductionDb * 1.05f / 20.0f);
}

//==============================================================================
BuiltInEffectEditor::BuiltInEffectEditor (TavrelDelayAudioProcessor& processor, int effectType, InsertPlugin* settings)
    : content (processor, effectType, settings)
{
    // The content is laid out once at the design size; resized only transforms it.
    content.setBounds (0, 0, designWidth, designHeight);
    addAndMakeVisible (content);
    setSize (designWidth, designHeight);
    lookAndFeelChanged();
}

BuiltInEffectEditor::~BuiltInEffectEditor()
{
    // Set before the look is cleared, so the lookAndFeelChanged call that clearing triggers does
    // not set a look again.
    isClosing = true;
    setLookAndFeel (nullptr);
}

juce::String BuiltInEffectEditor::windowTitle (int effectType)
{
    static const char* const titles[] = {"Velmora Analog Reverb", "Velmora Tape Echo", "Velmora Opto Comp",
                                         "Velmora Line Amp", "Velmora Equalizer", "Velmora Multi-Modulator",
                                         "Velmora FET-Q9"};
    // Types outside 1 to 7 get an empty title.
    return effectType >= 1 && effectType <= 7 ? titles[effectType - 1] : "";
}

void BuiltInEffectEditor::parentHierarchyChanged()
{
    // Moving into a window can change the inherited look, so the choice is made again.
    lookAndFeelChanged();
}

void BuiltInEffectEditor::lookAndFeelChanged()
{
    if (isClosing)
        return;
    // With a modern default, the editor clears its own look and inherits one; otherwise it uses
    // customLook. setLookAndFeel runs only when the current look differs from the wanted one.
    juce::LookAndFeel* wanted = ModernLookAndFeel::getDefault();
    if (wanted == nullptr)
        wanted = &customLook;
    if (&getLookAndFeel() != wanted)
        setLookAndFeel (ModernLookAndFeel::getDefault() != nullptr ? nullptr : &customLook);
}

void BuiltInEffectEditor::paint (juce::Graphics& g)
{
    // Dark modern looks get black and light ones their background colour; without a modern look,
    // the fill is a fixed grey.
    if (auto* modern = ModernLookAndFeel::getDefault())
        g.fillAll (modern->isDark() ? juce::Colours::black : juce::Colour (modern->cBg));
    else
        g.fillAll (juce::Colour (0xffa0a0a0));
}

void BuiltInEffectEditor::resized()
{
    // One factor for both axes keeps the design's proportions, and the spare space is split evenly
    // on both sides. For example, a window twice the design width at the design height gives s = 1
    // and a left offset of half the design width.
    const float s = juce::jmin ((float)getHeight() / (float)designHeight, (float)getWidth() / (float)designWidth);
    content.setTransform (juce::AffineTransform::scale (s).translated (((float)getWidth() - designWidth * s) / 2.0f,
                                                                       ((float)getHeight() - designHeight * s) / 2.0f));
}
