/*
 * Builds the editor's components and binds the deck's controls to the processor's parameters. The
 * constructor sets up, in order: the shortcuts, the theme and look, the tape room, the deck panel
 * with its console and dust cover, every deck control, the artwork, the control actions, then the
 * size and timer. Each deck control is added to one panel, so the order of the add calls is the
 * stacking order. Most knobs and switches are bound through attach, which keeps each binding in
 * one fixed slot of knobAttachments behind the common Attachment base.
 */
#include "ui/deck/TavrelDelayAudioProcessorEditor.h"

#include "app/SafeAudioSetupWindow.h"
#include "engine/ParameterIds.h"
#include "engine/TavrelDelayAudioProcessor.h"
#include "ui/deck/DeckLayout.h"
#include "ui/deck/EditorIds.h"
#include "ui/looks/LookImages.h"

namespace
{
// Fill of a toggle key while off; buildTopBar and buildToolRow also use it as the plain fill of
// the eject and loop keys.
const juce::Colour toggleFill (0xffd0c0b0);
// Darker fill the same keys show while their toggle state is on.
const juce::Colour toggleFillOn (0xffb0a090);

/** The beige key that darkens when on, with black text either way. */
void setToggleColours (juce::TextButton& button)
{
    button.setColour (juce::TextButton::buttonColourId, toggleFill);
    button.setColour (juce::TextButton::buttonOnColourId, toggleFillOn);
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::black);
    button.setColour (juce::TextButton::textColourOnId, juce::Colours::black);
}

// Wraps any parameter attachment type, slider or button, so that one array of Attachment pointers
// can hold both. The virtual destructor of the base destroys the wrapped attachment, which unbinds
// the control.
template <typename AttachmentType>
struct HeldAttachment : public TavrelDelayAudioProcessorEditor::Attachment
{
    // Passes its arguments straight to the attachment's constructor, so the attachment type
    // decides which controls it accepts.
    template <typename Control>
    HeldAttachment (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, Control& control)
        : attachment (state, parameterId, control)
    {
    }

    // Made and destroyed with its holder; replacing a slot's holder ends the old binding.
    AttachmentType attachment;
};
} // namespace

juce::String TavrelDelayAudioProcessorEditor::DeckTooltipWindow::getTipFor (juce::Component& component)
{
    // While disabled, an empty tip is returned, so no tooltip ever appears; while enabled, the
    // base class finds the tip.
    return isEnabled() ? juce::TooltipWindow::getTipFor (component) : juce::String();
}

// The slot is used as an index into knobAttachments, so it must be below numAttachmentSlots;
// calling attach again with the same slot rebinds it.
template <typename AttachmentType, typename Control>
void TavrelDelayAudioProcessorEditor::attach (AttachmentSlot slot, const juce::String& parameterId, Control& control)
{
    // The old attachment goes first, so the control is never bound twice.
    knobAttachments[(size_t) slot].reset();
    // The new binding reads the parameter's current value into the control when it is made.
    knobAttachments[(size_t) slot] =
        std::make_unique<HeldAttachment<AttachmentType>> (audioProcessor.parameters, parameterId, control);
}

TavrelDelayAudioProcessorEditor::TavrelDelayAudioProcessorEditor (TavrelDelayAudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit), audioProcessor (processorToEdit), tapeStrip (processorToEdit)
{
    // Lets the editor itself take the keyboard focus, so keyPressed can run the shortcuts loaded
    // next.
    setWantsKeyboardFocus (true);
    loadShortcuts();

    // The interface (minimal or skeuomorphic) and its look, for the editor and every window.
    readTheme();
    // readTheme has to run first because it sets useModernUI. The cast gives both branches of the
    // conditional one type, since the two looks are different classes.
    juce::LookAndFeel& look = useModernUI ? static_cast<juce::LookAndFeel&> (modernLook) : customLook;
    setLookAndFeel (&look);
    juce::LookAndFeel::setDefaultLookAndFeel (&look);

    // Loaded once and kept for painting the tape room's background.
    tapeRoomBackdrop = LookImages::tapeRoomBackdrop();

    // The tape room: shown first, in place of the deck.
    tapeRoom = std::make_unique<TapeRoomComponent> (
        &audioProcessor.reelLibrary,
        [this] (const juce::String& reelName) { openReelFromLibrary (reelName); },
        [this] (const juce::String& reelName) { return saveReelIfOpen (reelName); });
    // The tape room's audio settings button opens the same device window as the deck and passes on
    // its close callback.
    tapeRoom->onOpenAudioSettings = [this] (std::function<void()> onClosed) { openAudioSetupWindow (std::move (onClosed)); };
    tapeRoom->deviceManager = audioProcessor.deviceManager;
    // The tape room asks the processor whether a tape of this length, track count and sample rate
    // fits; the answer is returned unchanged.
    tapeRoom->onCheckTapeFits = [this] (int trackCount, double sampleRate, double tapeSeconds)
    { return audioProcessor.checkTapeFits (trackCount, sampleRate, tapeSeconds); };
    // Added as a hidden child of the editor itself, not of the deck panel, so it can fill the
    // editor in place of the deck.
    addChildComponent (*tapeRoom);

    // The deck panel: its children take the clicks, the panel itself lets them through.
    deckPanel.setInterceptsMouseClicks (false, true);
    // The keys handed to the deck's panel (a panel over it closes, its bare cover is clicked) stay
    // with it, where they are the deck's shortcuts; else they pass on to the panel's first
    // control, which the next Return would press unseen.
    deckPanel.setWantsKeyboardFocus (true);
    // The panel keeps the fixed design size; every deck control is placed in these units, whatever
    // the editor's size.
    deckPanel.setSize (DeckLayout::designWidth, DeckLayout::designHeight);
    addAndMakeVisible (deckPanel);

    console = std::make_unique<StudioConsoleComponent> (audioProcessor);
    // The reel's "ShowMaskingTape" property, false when the state has no such property, decides
    // whether the console shows its name labels.
    maskingTapeVisible = audioProcessor.parameters.state.getProperty ("ShowMaskingTape", false);
    console->setMaskingTapeVisible (maskingTapeVisible);
    deckPanel.addAndMakeVisible (*console);

    // The dust cover: above everything added so far, below every control added after it.
    dustCover = std::make_unique<DustCoverComponent>();
    // The cover always uses the skeuomorphic look, even when the minimal interface is chosen.
    dustCover->setLookAndFeel (&customLook);
    // Lifting the cover records the choice, so readShowDustCover returns false on later starts.
    dustCover->onLifted = [this] { hideDustCoverPermanently(); };
    deckPanel.addAndMakeVisible (*dustCover);
    // Covers the whole panel, so every control added before it is covered too.
    dustCover->setBounds (deckPanel.getLocalBounds());
    // When the theme file turns the cover off, it is put away at once instead of being shown.
    if (! readShowDustCover())
        dustCover->putAwayAtOnce();
    // Raised above its siblings without taking the keyboard focus; every control added later still
    // stacks above it.
    dustCover->toFront (false);

    buildTopBar();
    // Reel flows: SAVE REEL and EJECT (EditorReelSave.cpp).
    saveReelButton.onClick = [this] { saveReelClicked(); };
    ejectButton.onClick = [this] { ejectClicked(); };
    buildKnobs();

    // Tooltips follow "SHOW_TIPS"; without the parameter they stay on.
    if (auto* showTips = audioProcessor.parameters.getRawParameterValue (ParameterIds::SHOW_TIPS))
        tooltipWindow.setEnabled (*showTips > 0.5f);

    // Varispeed: reset to normal speed, value shown while dragged.
    varispeedKnob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // No text box; the value appears only in the popup.
    varispeedKnob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    varispeedKnob.setComponentID (ParameterIds::VARISPEED);
    // A double-click sets the knob back to 1.0.
    varispeedKnob.setDoubleClickReturnValue (true, 1.0);
    // The popup shows while dragging and not on hover, inside the deck panel, and disappears 2000
    // ms after the last change.
    varispeedKnob.setPopupDisplayEnabled (true, false, &deckPanel, 2000);
    deckPanel.addAndMakeVisible (varispeedKnob);
    // Bound only when the processor has a varispeed parameter; otherwise varispeedSlot stays empty
    // and the knob moves no parameter.
    if (audioProcessor.parameters.getParameter (ParameterIds::VARISPEED) != nullptr)
        attach<juce::AudioProcessorValueTreeState::SliderAttachment> (varispeedSlot, ParameterIds::VARISPEED,
                                                                      varispeedKnob);

    formatButton.setComponentID (EditorIds::format);
    formatButton.setButtonText ("1\" MASTER");
    // Dark key with gold text in both states, drawn by its own look, not the shared button look.
    formatButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff222222));
    formatButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffffd700));
    formatButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xffffd700));
    formatButton.setColour (juce::ComboBox::outlineColourId, juce::Colours::black);
    formatButton.setLookAndFeel (&formatLook);
    deckPanel.addAndMakeVisible (formatButton);

    // Switches, tool row and transport are added after the knobs, so they stack above them in the
    // panel.
    buildSwitches();
    buildToolRow();
    buildTransport();

    masterVolumeSlider.setSliderStyle (juce::Slider::LinearVertical);
    masterVolumeSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    masterVolumeSlider.setComponentID (ParameterIds::MASTER_VOL);
    masterVolumeSlider.setDoubleClickReturnValue (true, 1.0);
    masterVolumeSlider.setPopupDisplayEnabled (true, false, &deckPanel, 2000);
    deckPanel.addAndMakeVisible (masterVolumeSlider);
    // Kept outside the slot array and not guarded by a parameter check, unlike the varispeed knob.
    masterVolumeAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        audioProcessor.parameters, ParameterIds::MASTER_VOL, masterVolumeSlider);

    deckArtwork = LookImages::deckArtwork();
    maskingTapeArtwork = LookImages::maskingTapeArtwork();

    // Must run after every control above exists, since it gives each its action.
    connectDeckControls();

    // Set last, so the first layout finds every child already in place.
    setSize (defaultWidth, defaultHeight);
    setResizable (true, true);
    // About half and twice the 1699 x 1133 design space, keeping its proportions of roughly 3:2.
    setResizeLimits (850, 566, 3400, 2266);
    // 41 ms gives about 24 ticks a second.
    startTimer (timerMilliseconds);
}

void TavrelDelayAudioProcessorEditor::buildTopBar()
{
    addTopBarButton (ejectButton, "EJECT", toggleFill, "Eject Tape: Return to the Tape Room to manage reels.");
    addTopBarButton (saveReelButton, "SAVE REEL", juce::Colour (0xffc0392b),
                     "Save Reel: Persist current audio and settings to disk.");
    // White text over the red fill, which addTopBarButton had set to black.
    saveReelButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    addTopBarButton (mixdownButton, "MIXDOWN", toggleFill,
                     "Mixdown: Bounce the tape mix to a WAV file (Live or Offline).");
    mixdownButton.onClick = [this] { mixdownClicked(); };
    addTopBarButton (setupButton, "SETUP", juce::Colour (0xff7f8c8d),
                     "Settings: Configure audio, latency, and calibration.");
    setupButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);

    // Toggles on click, but has no component ID and no click action here.
    addToggleButton (midiLearnButton, "MIDI LEARN",
                     "MIDI Learn Mode: 1. Click this. 2. Click any knob. 3. Move your MIDI controller.", {}, {});
    // Shown white while learn mode is on.
    midiLearnButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::white);

    // The glass pane catches clicks over the whole editor while MIDI learn picks a control.
    addChildComponent (midiGlassPane);
    // A child of the editor rather than the panel, and always on top, so while it is visible it
    // lies over the tape room and every deck control.
    midiGlassPane.setAlwaysOnTop (true);

    // Shares the toggle colours but does not toggle when clicked.
    trackPageButton.setButtonText ("TRACKS 1-8");
    setToggleColours (trackPageButton);
    trackPageButton.setLookAndFeel (&buttonLook);
    deckPanel.addAndMakeVisible (trackPageButton);

    masterFxButton.setButtonText ("MASTER FX");
    masterFxButton.setTooltip ("Open Master Bus Inserts");
    setToggleColours (masterFxButton);
    masterFxButton.setLookAndFeel (&buttonLook);
    deckPanel.addAndMakeVisible (masterFxButton);

    // Every press, drag and release on a deck control also reaches the editor's mouse handling.
    deckPanel.addMouseListener (this, true);

    // Added last, so it is the top bar button that stacks highest.
    addTopBarButton (betaFeedbackButton, "BETA FEEDBACK", juce::Colour (0xff849c82),
                     "Send Feedback: Opens email client with system specs included.");
}

void TavrelDelayAudioProcessorEditor::buildKnobs()
{
    // Holds references to the editor's knobs, so the table is only good for this call.
    const struct
    {
        juce::Slider& knob;
        const char* parameterId;
        AttachmentSlot slot;
        const char* tooltip;
    } knobs[] = {
        {driveKnob, ParameterIds::DRIVE, driveSlot, "Input Drive: Pushes the magnetic tape into harmonic saturation."},
        {ageKnob, ParameterIds::AGE, ageSlot, "Tape Age: Simulates oxide shedding and frequency loss."},
        {noiseKnob, ParameterIds::NOISE, noiseSlot, "Hiss Level: Controls the noise floor of the tape formulation."},
        {wowKnob, ParameterIds::WOW, wowSlot, "Wow: Slow motor speed fluctuations (low frequency pitch drift)."},
        {flutterKnob, ParameterIds::FLUTTER, flutterSlot, "Flutter: Fast capstan imperfections (high frequency jitter)."},
        {wearRateKnob, ParameterIds::DEGRADE_RATE, wearRateSlot, "Wear Rate: How fast the tape degrades when Auto-Wear is ON."},
        {stickinessKnob, ParameterIds::DIGITAL_FINGER, stickinessSlot, "Stickiness: Simulates pitch warbles from sticky tape."},
        {headGapKnob, ParameterIds::TIME, timeSlot, "Head Gap: Delay time between Record and Repro heads."},
    };

    // Each knob gets its component ID, double-click default and binding from addKnob, then its
    // tooltip.
    for (const auto& k : knobs)
    {
        addKnob (k.knob, k.parameterId, k.slot);
        k.knob.setTooltip (k.tooltip);
    }
}

// Each switch's component ID is its parameter ID.
void TavrelDelayAudioProcessorEditor::buildSwitches()
{
    const struct
    {
        juce::TextButton& button;
        const char* parameterId;
        const char* text;
        AttachmentSlot slot;
        const char* tooltip;
    } switches[] = {
        {soundOnSoundButton, ParameterIds::SOUND_ON_SOUND, "S.O.S.", soundOnSoundSlot,
         "Sound On Sound: Disables the erase head for infinite overdubbing."},
        {punchInButton, ParameterIds::PUNCH_IN, "PUNCH", punchInSlot,
         "Punch-In Mode: Forces the Tape Head distance to 0ms for flawless, delay-free overdubbing."},
        {wearButton, ParameterIds::DEGRADE_ON, "WEAR", wearSlot, "Auto-Wear: Simulates physical tape degradation over time."},
    };

    for (const auto& s : switches)
    {
        // No click action is given, because the button attachment added next already writes the
        // toggle state to the parameter.
        addToggleButton (s.button, s.text, s.tooltip, s.parameterId, {});
        attach<juce::AudioProcessorValueTreeState::ButtonAttachment> (s.slot, s.parameterId, s.button);
    }
}

void TavrelDelayAudioProcessorEditor::buildToolRow()
{
    addToggleButton (cursorToolButton, "Ptr", "Cursor: Scrub tape or move loop points.", {}, {});
    // Both tools share radio group 101, so turning one on turns the other off.
    cursorToolButton.setRadioGroupId (101);
    // The cursor starts selected; dontSendNotification keeps this from counting as a click.
    cursorToolButton.setToggleState (true, juce::dontSendNotification);
    addToggleButton (brushToolButton, "Brush: Dropout", "Select a Tape Defect Brush to draw on the strip.", {}, {});
    brushToolButton.setRadioGroupId (101);

    // These three get component IDs and toggle on click, but are bound to no parameter here.
    addToggleButton (clickButton, "CLICK", "Toggle Metronome", EditorIds::clickToggle, {});
    addToggleButton (monitorMuteButton, "MON", "Toggle Input Monitor Mute", ParameterIds::DIRECT_MON, {});
    addToggleButton (waveButton, "WAVE", "Show Waveform Visualization", ParameterIds::SHOW_WAVE, {});

    zoomSlider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    zoomSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // A view setting with no parameter: 0 to 1 in steps of 0.01, starting at 0.
    zoomSlider.setRange (0.0, 1.0, 0.01);
    zoomSlider.setValue (0.0, juce::dontSendNotification);
    zoomSlider.setTooltip ("Zoom: Adjust the waveform and defect visualizer scale.");
    zoomSlider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xffbdc3c7));
    deckPanel.addAndMakeVisible (zoomSlider);

    clearDefectsButton.setComponentID (EditorIds::clearDefects);
    clearDefectsButton.setButtonText ("CLR");
    clearDefectsButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xffc0392b));
    clearDefectsButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    clearDefectsButton.setLookAndFeel (&buttonLook);
    deckPanel.addAndMakeVisible (clearDefectsButton);

    deckPanel.addAndMakeVisible (tapeStrip);

    undoButton.setButtonText ("UNDO");
    undoButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xfff1c40f));
    undoButton.setColour (juce::TextButton::textColourOffId, juce::Colours::black);
    undoButton.setLookAndFeel (&buttonLook);
    deckPanel.addAndMakeVisible (undoButton);

    // All five loop keys are added with no click action; only LOOP toggles its state.
    addLoopButton (loopClearButton, "CLR", EditorIds::loopClear, toggleFill, {});
    addLoopButton (loopInButton, "IN", EditorIds::loopIn, toggleFill, {});
    addLoopButton (loopOutButton, "OUT", EditorIds::loopOut, toggleFill, {});
    addLoopButton (loopButton, "LOOP", EditorIds::loopToggle, toggleFill, {});
    loopButton.setColour (juce::TextButton::buttonOnColourId, toggleFillOn);
    loopButton.setClickingTogglesState (true);
    addLoopButton (loopCutButton, "CUT", EditorIds::loopCut, juce::Colour (0xffe74c3c), {});
    // The cut has no place on the deck (the menu reaches it): unseen, it must never take the keys,
    // or a Return would cut the loop out of every track.
    loopCutButton.setWantsKeyboardFocus (false);

    counterLabel.setText ("00:00", juce::dontSendNotification);
    counterLabel.setJustificationType (juce::Justification::centred);
    counterLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0xff111111));
    counterLabel.setColour (juce::Label::textColourId, juce::Colour (0xffff0000));
    counterLabel.setColour (juce::Label::textWhenEditingColourId, juce::Colours::white);
    counterLabel.setFont (juce::Font ("Courier New", 22.0f, juce::Font::bold));
    // A single click opens the editor, a double-click is not needed, and losing the focus keeps
    // the typed text instead of throwing it away.
    counterLabel.setEditable (true, false, false);
    counterLabel.setTooltip ("Click to enter a specific time (e.g. 0420) and press Enter to jump.");
    deckPanel.addAndMakeVisible (counterLabel);
}

void TavrelDelayAudioProcessorEditor::buildTransport()
{
    // The transport keys are added without text and with a transparent fill, so whatever is
    // painted beneath them shows through.
    addTransportButton (returnToZeroButton, EditorIds::returnToZero, "Return To Zero");
    addTransportButton (zeroButton, EditorIds::zero, "Reset Counter");
    addTransportButton (rewindButton, EditorIds::rewind, "Rewind");
    addTransportButton (fastForwardButton, EditorIds::fastForward, "Fast Forward");
    addTransportButton (stopButton, EditorIds::stop, "Stop");
    addTransportButton (playButton, EditorIds::play, "Play");
    addTransportButton (recordButton, EditorIds::record, "Master Record Arm");
}

void TavrelDelayAudioProcessorEditor::addTopBarButton (juce::TextButton& button, const juce::String& text,
                                                       juce::Colour fill, const juce::String& tooltip)
{
    button.setButtonText (text);
    button.setColour (juce::TextButton::buttonColourId, fill);
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::black);
    button.setTooltip (tooltip);
    // The button look is set only when the button does not already use it.
    if (&button.getLookAndFeel() != &buttonLook)
        button.setLookAndFeel (&buttonLook);
    deckPanel.addAndMakeVisible (button);
}

void TavrelDelayAudioProcessorEditor::addTransportButton (juce::Button& button, const juce::String& componentId,
                                                          const juce::String& tooltip)
{
    // An empty label: the key is identified by its component ID and tooltip only.
    button.setButtonText ({});
    button.setComponentID (componentId);
    button.setTooltip (tooltip);
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    deckPanel.addAndMakeVisible (button);
}

void TavrelDelayAudioProcessorEditor::addLoopButton (juce::TextButton& button, const juce::String& text,
                                                     const juce::String& componentId, juce::Colour fill,
                                                     std::function<void()> onClick)
{
    button.setButtonText (text);
    button.setComponentID (componentId);
    button.setColour (juce::TextButton::buttonColourId, fill);
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::black);
    button.setLookAndFeel (&buttonLook);
    // Every caller passes an empty function, so no loop key gets a click action here.
    button.onClick = std::move (onClick);
    deckPanel.addAndMakeVisible (button);
}

void TavrelDelayAudioProcessorEditor::addToggleButton (juce::TextButton& button, const juce::String& text,
                                                       const juce::String& tooltip, const juce::String& componentId,
                                                       std::function<void()> onClick)
{
    // An empty ID leaves the button's current component ID as it is.
    if (componentId.isNotEmpty())
        button.setComponentID (componentId);
    button.setButtonText (text);
    button.setTooltip (tooltip);
    button.setClickingTogglesState (true);
    setToggleColours (button);
    button.setLookAndFeel (&buttonLook);
    button.onClick = std::move (onClick);
    deckPanel.addAndMakeVisible (button);
}

// Without a matching parameter, the knob gets no double-click reset, yet attach is still called
// for it.
void TavrelDelayAudioProcessorEditor::addKnob (juce::Slider& knob, const juce::String& parameterId, AttachmentSlot slot)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setComponentID (parameterId);

    if (auto* parameter = audioProcessor.parameters.getParameter (parameterId))
    {
        const auto& range = parameter->getNormalisableRange();
        // The parameter's default is normalised; jlimit keeps it within 0 to 1 before it is
        // mapped. For example, on a linear range of 0 to 100 with step 5, a default of 0.33 maps
        // to 33 and snaps to 35.
        const float normalisedDefault = juce::jlimit (0.0f, 1.0f, parameter->getDefaultValue());
        knob.setDoubleClickReturnValue (true, (double) range.snapToLegalValue (range.convertFrom0to1 (normalisedDefault)));
    }

    deckPanel.addAndMakeVisible (knob);
    attach<juce::AudioProcessorValueTreeState::SliderAttachment> (slot, parameterId, knob);
}

juce::Result TavrelDelayAudioProcessorEditor::saveReelIfOpen (const juce::String& reelName)
{
    // The names must match exactly, case included; a match saves into slot 0, the main slot.
    if (reelName == audioProcessor.reelName)
        return audioProcessor.saveReel (0);

    // Any other name counts as done, with nothing saved.
    return juce::Result::ok();
}

void TavrelDelayAudioProcessorEditor::openAudioSetupWindow (std::function<void()> onClosed)
{
    // The window gets the same look as the editor's dialogs and the same interface choice; the
    // editor keeps no pointer to it.
    auto* window = new SafeAudioSetupWindow (&audioProcessor, &getEditorLook(), useModernUI);

    // The window may outlive the editor (it belongs to the desktop): the follow-up runs only
    // while the editor is there.
    window->onClose = [safe = juce::Component::SafePointer<juce::Component> (this), onClosed = std::move (onClosed)]
    {
        // The SafePointer becomes null once the editor is deleted; an empty onClosed is skipped as
        // well.
        if (safe != nullptr && onClosed)
            onClosed();
    };
}

