// The channel strip's controls: building them, binding them to the strip's track, and laying
// them out in either look.

#include "ui/console/ChannelStripComponent.h"

#include "engine/ParameterIds.h"
#include "engine/TavrelDelayAudioProcessor.h"
#include "ui/console/ConsoleIds.h"
#include "ui/looks/LabelFocusReturn.h"
#include "ui/looks/ModernLookAndFeel.h"
#include "ui/looks/NoiseTexture.h"

namespace
{
const juce::Colour keyFill (0xffd0c0b0);
const juce::Colour keyFillOn (0xffb0a090);
// These fill the rotary arcs of the four EQ knobs and the two aux sends through setupKnob.
const juce::Colour eqColour (0xffe67e22);
const juce::Colour auxColour (0xff3498db);

/** The beige console key that darkens when on. */
void setKeyColours (juce::TextButton& button, bool blackTextOff)
{
    // The on text is always black; blackTextOff false, as MUTE passes it, leaves the off text
    // colour to the look.
    button.setColour (juce::TextButton::buttonColourId, keyFill);
    button.setColour (juce::TextButton::buttonOnColourId, keyFillOn);
    if (blackTextOff)
        button.setColour (juce::TextButton::textColourOffId, juce::Colours::black);
    button.setColour (juce::TextButton::textColourOnId, juce::Colours::black);
}

/** A knob of size side at the top of its row, centred across the strip. */
juce::Rectangle<int> knobInRow (juce::Rectangle<int> row, int stripWidth, int side)
{
    // x centres the knob across the strip, e.g. width 80 and side 44 give x 18. The y offset is
    // zero when the row is at least side tall; for a shorter row it is negative, half the
    // shortfall, e.g. row 40 and side 44 give y - 2.
    return {(stripWidth - side) / 2, row.getY() + (juce::jmin (row.getHeight(), side) - side) / 2, side, side};
}

/** A row's left and right halves, each with a pixel of air. */
void placePair (juce::Rectangle<int> row, int stripWidth, juce::Component& left, juce::Component& right)
{
    // E.g. strip width 81: half is 40, the left control sits at x 1 and is 38 wide, the right at x
    // 41 and 39 wide. jmax keeps widths at zero on strips under 4 pixels.
    const int half = stripWidth / 2;
    left.setBounds (1, row.getY(), juce::jmax (0, half - 2), row.getHeight());
    right.setBounds (half + 1, row.getY(), juce::jmax (0, stripWidth - half - 2), row.getHeight());
}
} // namespace

// A static factory for the INS key's window, shared by every strip; while it is empty
// openInsertWindow opens nothing.
std::function<juce::DocumentWindow* (TavrelDelayAudioProcessor&, int)> ChannelStripComponent::makeInsertWindow;

// trackNumber is one-based and is the number every parameter ID is built from. All controls are
// built before bindControls sets their IDs and attachments, and only then do the update calls read
// the track's state.
ChannelStripComponent::ChannelStripComponent (int stripIndex, TavrelDelayAudioProcessor& processorToUse)
    : trackIndex (stripIndex), trackNumber (stripIndex + 1), processor (processorToUse)
{
    labelLook.texture = createNoiseTexture (128, 0.4f);

    nameLabel.setJustificationType (juce::Justification::centred);
    nameLabel.setEditable (true, false, false);
    nameLabel.setLookAndFeel (&labelLook);
    nameLabel.setColour (juce::Label::textColourId, juce::Colours::transparentBlack);
    // Writes the new name into the state tree under the track's name ID, the property
    // updateTrackName reads back; the null undo manager keeps renames out of undo.
    nameLabel.onTextChange = [this] {
        processor.parameters.state.setProperty (ParameterIds::forTrack (ParameterIds::TrackName_, trackNumber),
                                                nameLabel.getText(), nullptr);
    };
    LabelFocusReturn::attach (nameLabel); // the console's keys work once the name is in
    addAndMakeVisible (nameLabel);

    sourceButton.setButtonText ("SRC");
    sourceButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff222222));
    sourceButton.setTooltip ("Input Source: Select Hardware Input (1/2) or VST Input.");
    sourceButton.setLookAndFeel (&sourceLook);
    sourceButton.onClick = [this] { showInputSourceMenu(); };
    addAndMakeVisible (sourceButton);

    setupKnob (trimKnob, juce::Colour (0xffecf0f1), "Input Trim: Adjusts gain before hitting the tape.");

    printEqButton.setName (ConsoleIds::printEqName);
    printEqButton.setButtonText ("PRINT EQ");
    printEqButton.setTooltip (
        "Toggle Pre-Tape EQ: If ON, EQ is recorded to tape. If OFF, EQ is monitoring only.");
    // The toggle's state is driven by the EQ_PRE_ parameter once bindControls attaches it.
    printEqButton.setClickingTogglesState (true);
    setKeyColours (printEqButton, true);
    printEqButton.setLookAndFeel (&buttonLook);
    addAndMakeVisible (printEqButton);

    insertButton.setName (ConsoleIds::insertName);
    insertButton.setButtonText ("INS");
    insertButton.setTooltip ("Track Inserts: Open post-tape plugin rack.");
    setKeyColours (insertButton, true);
    insertButton.setLookAndFeel (&buttonLook);
    insertButton.onClick = [this] { openInsertWindow(); };
    addAndMakeVisible (insertButton);

    setupKnob (eqHighKnob, eqColour, "High Shelf: 10kHz Boost/Cut.");
    setupKnob (eqMidFreqKnob, eqColour, "Mid Frequency: Sweepable 250Hz - 5kHz.");
    setupKnob (eqMidGainKnob, eqColour, "Mid Gain: Boost or Cut the selected frequency.");
    setupKnob (eqLowKnob, eqColour, "Low Shelf: 100Hz Boost/Cut.");
    setupKnob (aux1Knob, auxColour, "Aux 1 Send (Post-Fader).");
    setupKnob (aux2Knob, auxColour, "Aux 2 Send (Post-Fader).");
    setupKnob (panKnob, juce::Colour (0xff9b59b6), "Pan: Left/Right stereo placement.");

    volumeFader.setSliderStyle (juce::Slider::LinearVertical);
    volumeFader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    volumeFader.setTooltip ("Channel Volume: Controls playback level of this track.");
    // An Alt double-click puts the fader at gain 1.0, which faderValueText shows as 0.0 dB;
    // bindControls leaves this reset alone while it gives the knobs their parameters' defaults.
    volumeFader.setDoubleClickReturnValue (true, 1.0, juce::ModifierKeys::altModifier);
    // The value popup shows during a drag and hides 2000 ms after it ends.
    volumeFader.setPopupDisplayEnabled (true, false, nullptr, 2000);
    // Touch and latch automation and the group faders read the touch flag on the audio thread;
    // a Ctrl-drag moves the fader without touching it.
    volumeFader.onDragStart = [this] {
        // The range check keeps the index inside faderTouched, since setTrackIndex accepts any
        // value.
        if (trackIndex >= 0 && trackIndex < TavrelDelayAudioProcessor::numChannels
            && ! juce::ModifierKeys::currentModifiers.isCtrlDown())
            processor.faderTouched[(size_t) trackIndex] = true;
    };
    // The release clears the flag whether or not the press set it, so a Ctrl-drag also ends with
    // the flag clear.
    volumeFader.onDragEnd = [this] {
        if (trackIndex >= 0 && trackIndex < TavrelDelayAudioProcessor::numChannels)
            processor.faderTouched[(size_t) trackIndex] = false;
    };
    addAndMakeVisible (volumeFader);

    armButton.setButtonText ("R");
    armButton.setTooltip ("Record Arm: Enables this track for recording.");
    armButton.setClickingTogglesState (true);
    armButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff222222));
    armButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffc0392b));
    armButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff808080));
    armButton.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    armButton.onClick = [this] { onArmClicked(); };
    addAndMakeVisible (armButton);

    monitorButton.setButtonText ("T");
    monitorButton.setTooltip ("Monitor Mode: Toggle between Input (Blue) and Repro/Tape (Orange).");
    monitorButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff555555));
    monitorButton.onClick = [this] { onMonitorClicked(); };
    addAndMakeVisible (monitorButton);

    muteButton.setButtonText ("MUTE");
    muteButton.setTooltip ("Mute Track");
    muteButton.setClickingTogglesState (true);
    setKeyColours (muteButton, false);
    muteButton.setLookAndFeel (&buttonLook);
    muteButton.onClick = [this] { onLinkedToggleClicked (muteButton, ParameterIds::MUTE_); };
    addAndMakeVisible (muteButton);

    soloButton.setButtonText ("SOLO");
    soloButton.setTooltip ("Solo Track (Mutes others)");
    soloButton.setClickingTogglesState (true);
    setKeyColours (soloButton, true);
    soloButton.setLookAndFeel (&buttonLook);
    soloButton.onClick = [this] { onLinkedToggleClicked (soloButton, ParameterIds::SOLO_); };
    addAndMakeVisible (soloButton);

    phaseButton.setButtonText (juce::CharPointer_UTF8 ("\xc3\x98"));
    phaseButton.setTooltip ("Phase Invert (Polarity)");
    phaseButton.setClickingTogglesState (true);
    setKeyColours (phaseButton, true);
    phaseButton.setLookAndFeel (&buttonLook);
    addAndMakeVisible (phaseButton);

    autoButton.setButtonText ("OFF");
    autoButton.setTooltip ("Automation Read/Write (Placeholder)");
    setKeyColours (autoButton, true);
    autoButton.setLookAndFeel (&buttonLook);
    autoButton.onClick = [this] { showAutomationModeMenu(); };
    addAndMakeVisible (autoButton);

    // The calls below read the track's current state so the controls show it before the first
    // timer tick.
    bindControls();
    updateTrackName();
    refreshArmButton();
    updateMonitorButton();
    updateAutomationIndicator();

    // The timer drives timerCallback, which keeps the meter and the indicators current.
    startTimer (timerMilliseconds);
    updateInputSourceLabel();
    setPaintingIsUnclipped (true);
}

ChannelStripComponent::~ChannelStripComponent()
{
    // Stopping first keeps timerCallback from running while the strip is being taken apart.
    stopTimer();

    // insertWindow tracks the window this strip opened; it is deleted here only if it still
    // exists.
    if (auto* window = insertWindow.getComponent())
        delete window;

    // Each control drops its look before the strip's look members are destroyed, so none is left
    // pointing at a deleted LookAndFeel.
    nameLabel.setLookAndFeel (nullptr);
    sourceButton.setLookAndFeel (nullptr);
    for (auto* button : {&printEqButton, &insertButton, &muteButton, &soloButton, &phaseButton, &autoButton})
        button->setLookAndFeel (nullptr);

    // The attachments go before the controls they bind.
    muteAttachment.reset();
    soloAttachment.reset();
    phaseAttachment.reset();
    trimAttachment.reset();
    printEqAttachment.reset();
    eqHighAttachment.reset();
    eqMidFreqAttachment.reset();
    eqMidGainAttachment.reset();
    eqLowAttachment.reset();
    aux1Attachment.reset();
    aux2Attachment.reset();
    volumeAttachment.reset();
    panAttachment.reset();
}

// Blinking reads the time through this member, not through juce::Time directly.
juce::uint32 ChannelStripComponent::getMillisecondCounter() const
{
    return juce::Time::getMillisecondCounter();
}

// Returns null when the processor has no parameter with this track's ID.
juce::RangedAudioParameter* ChannelStripComponent::trackParameter (const char* prefix) const
{
    return processor.parameters.getParameter (ParameterIds::forTrack (prefix, trackNumber));
}

void ChannelStripComponent::setupKnob (RightClickSlider& knob, juce::Colour fill, const juce::String& tooltip)
{
    // The ID, the reset value and the binding follow the track: bindControls.
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setColour (juce::Slider::rotarySliderFillColourId, fill);
    knob.setTooltip (tooltip);
    addAndMakeVisible (knob);
}

// Called by the constructor and by setTrackIndex. Each control's component ID and attachment are
// rebuilt for the current trackNumber; a control whose parameter is missing keeps its new ID but
// stays unbound.
void ChannelStripComponent::bindControls()
{
    // Holds references, so the loop writes straight into the strip's own attachment members.
    struct KnobBinding
    {
        const char* prefix;
        RightClickSlider& knob;
        std::unique_ptr<SliderAttachment>& attachment;
    };

    const KnobBinding knobs[] = {
        {ParameterIds::TRIM_, trimKnob, trimAttachment},
        {ParameterIds::EQ_HIGH_, eqHighKnob, eqHighAttachment},
        {ParameterIds::EQ_MID_FREQ_, eqMidFreqKnob, eqMidFreqAttachment},
        {ParameterIds::EQ_MID_GAIN_, eqMidGainKnob, eqMidGainAttachment},
        {ParameterIds::EQ_LOW_, eqLowKnob, eqLowAttachment},
        {ParameterIds::AUX1_, aux1Knob, aux1Attachment},
        {ParameterIds::AUX2_, aux2Knob, aux2Attachment},
        {ParameterIds::PAN_, panKnob, panAttachment},
        {ParameterIds::VOL_, volumeFader, volumeAttachment},
    };

    for (const auto& binding : knobs)
    {
        const auto id = ParameterIds::forTrack (binding.prefix, trackNumber);
        binding.knob.setComponentID (id);
        // Resetting before the lookup means a missing parameter leaves no attachment still bound
        // to the previous track.
        binding.attachment.reset();

        if (auto* parameter = processor.parameters.getParameter (id))
        {
            // The fader keeps the fixed 1.0 reset set in the constructor.
            if (&binding.knob != &volumeFader)
                binding.knob.setDoubleClickReturnValue (true, parameter->convertFrom0to1 (parameter->getDefaultValue()),
                                                        juce::ModifierKeys::altModifier);
            binding.attachment = std::make_unique<SliderAttachment> (processor.parameters, id, binding.knob);
        }
    }

    // The attachment gave the fader the parameter's own text; the console shows decibels.
    installFaderTextFunction();

    struct ButtonBinding
    {
        const char* prefix;
        juce::TextButton& button;
        std::unique_ptr<ButtonAttachment>& attachment;
    };

    const ButtonBinding buttons[] = {
        {ParameterIds::MUTE_, muteButton, muteAttachment},
        {ParameterIds::SOLO_, soloButton, soloAttachment},
        {ParameterIds::PHASE_, phaseButton, phaseAttachment},
        {ParameterIds::EQ_PRE_, printEqButton, printEqAttachment},
    };

    for (const auto& binding : buttons)
    {
        const auto id = ParameterIds::forTrack (binding.prefix, trackNumber);
        binding.button.setComponentID (id);
        binding.attachment.reset();

        if (processor.parameters.getParameter (id) != nullptr)
            binding.attachment = std::make_unique<ButtonAttachment> (processor.parameters, id, binding.button);
    }

    // MON and arm get IDs but no attachment: onMonitorClicked sets the monitor parameter by hand,
    // and refreshArmButton takes the arm state from processor.tracks.
    monitorButton.setComponentID (ParameterIds::forTrack (ParameterIds::MON_, trackNumber));
    armButton.setComponentID (ConsoleIds::armPrefix + juce::String (trackNumber));
}

void ChannelStripComponent::installFaderTextFunction()
{
    volumeFader.textFromValueFunction = [] (double value) { return faderValueText (value); };
    // Redraws the fader's text at once with the new function instead of waiting for the next value
    // change.
    volumeFader.updateText();
}

juce::String ChannelStripComponent::faderValueText (double gain)
{
    // Gains at or below 0.001 read -inf dB. Otherwise the text is decibels with one decimal: gain
    // 0.5 gives 20 × log10 0.5 = -6.02, shown as -6.0 dB; gain 2 gives 6.0 dB.
    if (gain <= 0.001)
        return "-inf dB";

    return juce::String (juce::jmax (-100.0, 20.0 * std::log10 (gain)), 1) + " dB";
}

// Lets one strip show another track: it rebinds every control and rereads every indicator for the
// new index before repainting.
void ChannelStripComponent::setTrackIndex (int track)
{
    trackIndex = track;
    trackNumber = track + 1;

    bindControls();
    updateTrackName();
    updateInputSourceLabel();
    updateMonitorButton();
    updateAutomationIndicator();
    refreshArmButton();
    repaint();
}

void ChannelStripComponent::updateTrackName()
{
    // A track without the property yields an empty var, so the label goes blank.
    // dontSendNotification keeps onTextChange from writing the name straight back.
    const auto name = processor.parameters.state.getProperty (
        juce::Identifier (ParameterIds::forTrack (ParameterIds::TrackName_, trackNumber)));
    nameLabel.setText (name.toString(), juce::dontSendNotification);
}

bool ChannelStripComponent::trackExists() const
{
    // Checks against both numTracks and the size of tracks, so processor.tracks is indexed only
    // inside both bounds.
    return trackIndex >= 0 && trackIndex < processor.numTracks && trackIndex < (int) processor.tracks.size();
}

void ChannelStripComponent::refreshArmButton()
{
    // A missing track reads as unarmed; the toggle is set only when it differs from the track's
    // state.
    const bool armed = trackExists() && processor.tracks[(size_t) trackIndex].armed;
    if (armButton.getToggleState() != armed)
        armButton.setToggleState (armed, juce::dontSendNotification);
}

void ChannelStripComponent::onMonitorClicked()
{
    // A normalised value of 0.5 or more means tape; the click flips it to the other end, 0 or 1,
    // and tells the host. With no parameter nothing changes.
    if (auto* monitor = trackParameter (ParameterIds::MON_))
        monitor->setValueNotifyingHost (monitor->getValue() >= 0.5f ? 0.0f : 1.0f);

    updateMonitorButton();
}

void ChannelStripComponent::updateMonitorButton()
{
    auto* monitor = trackParameter (ParameterIds::MON_);
    if (monitor == nullptr)
        return;

    // Tape shows T and input shows IN; the text is set only when it differs.
    const bool tape = monitor->getValue() >= 0.5f;
    const auto text = tape ? "T" : "IN";
    if (monitorButton.getButtonText() != text)
        monitorButton.setButtonText (text);

    const juce::Colour colour (tape ? 0xffffa500 : 0xff6495ed);
    monitorButton.setColour (juce::TextButton::textColourOffId, colour);
    monitorButton.setColour (juce::TextButton::textColourOnId, colour);
}

void ChannelStripComponent::openInsertWindow()
{
    // A second press brings the open window forward instead of opening another.
    if (auto* window = insertWindow.getComponent())
    {
        window->toFront (true);
        return;
    }

    if (makeInsertWindow)
        insertWindow = makeInsertWindow (processor, trackIndex);
}

bool ChannelStripComponent::isMinimalLook() const
{
    // Minimal whenever a default ModernLookAndFeel exists; resized and paint both switch on this.
    return ModernLookAndFeel::getDefault() != nullptr;
}

// Lays the strip out top-down by cutting rows off a shrinking area; the fader takes whatever
// height is left. The classic look reserves 160 at the bottom and 640 above the fader, so at
// height 900 the fader gets 100 pixels; the minimal look uses 42 and 836. removeFromTop clamps, so
// a short strip gives the fader zero height, not a negative one.
void ChannelStripComponent::resized()
{
    const bool minimal = isMinimalLook();
    const int w = getWidth();
    auto area = getLocalBounds();

    // The bottom zone is cut off first so the name label keeps its place however short the strip
    // is.
    const auto bottomZone = area.removeFromBottom (minimal ? 42 : 160);
    // The top 50 pixels are left for the meter that paint draws.
    area.removeFromTop (50);

    const auto sourceRow = area.removeFromTop (minimal ? 24 : 20);
    sourceButton.setBounds (2, sourceRow.getY(), w - 4, sourceRow.getHeight());
    area.removeFromTop (4);

    const int knobRow = minimal ? 72 : 54;
    const int knobSide = minimal ? 58 : 44;
    for (auto* knob : {&trimKnob, &eqHighKnob, &eqMidFreqKnob, &eqMidGainKnob, &eqLowKnob, &aux1Knob, &aux2Knob,
                       &panKnob})
        knob->setBounds (knobInRow (area.removeFromTop (knobRow), w, knobSide));
    area.removeFromTop (4);

    const int keyRow = minimal ? 30 : 20;
    for (auto* key : {&printEqButton, &insertButton})
    {
        const auto row = area.removeFromTop (keyRow);
        key->setBounds (4, row.getY(), w - 8, row.getHeight());
    }
    area.removeFromTop (4);

    const int buttonRow = minimal ? 32 : 24;
    const int rowGap = minimal ? 4 : 2;
    placePair (area.removeFromTop (buttonRow), w, autoButton, phaseButton);
    area.removeFromTop (rowGap);
    placePair (area.removeFromTop (buttonRow), w, muteButton, soloButton);
    area.removeFromTop (rowGap);
    placePair (area.removeFromTop (buttonRow), w, monitorButton, armButton);
    area.removeFromTop (6);

    area.removeFromTop (4);
    const int faderWidth = minimal ? 64 : 44;
    volumeFader.setBounds ((w - faderWidth) / 2, area.getY(), faderWidth, area.getHeight());

    // The transform is cleared so the label is placed unrotated before the new rotation about its
    // centre is set.
    nameLabel.setTransform ({});
    // Classic puts the 40-pixel label 50 below the bottom zone's top; minimal fills the 42-pixel
    // zone.
    nameLabel.setBounds (0, bottomZone.getY() + (minimal ? 0 : 50), w, minimal ? 42 : 40);

    // A strip of tape is never stuck on quite straight.
    const float tilt = juce::degreesToRadians (trackIndex % 2 == 0 ? -2.0f : 1.5f);
    // Even indexes tilt by -2 degrees and odd ones by 1.5, turning about the label's centre;
    // timerCallback clears the tilt again in the minimal look.
    const auto centre = nameLabel.getBounds().toFloat().getCentre();
    nameLabel.setTransform (juce::AffineTransform::rotation (tilt, centre.x, centre.y));
}
