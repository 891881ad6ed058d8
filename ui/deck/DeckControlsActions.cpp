// What the deck's controls do when used: transport, counter entry, varispeed, format, loop
// points, defect brushes, strip zoom, switches, MIDI learn, console paging, the top bar, and the
// editor operations other parts call (closing secondary windows, refreshing the console).

#include "engine/ParameterIds.h"
#include "engine/TavrelDelayAudioProcessor.h"
#include "platform/ProgramWindows.h"
#include "ui/deck/DeckControls.h"
#include "ui/deck/EditorIds.h"
#include "ui/deck/FlowDialog.h"
#include "ui/deck/TavrelDelayAudioProcessorEditor.h"
#include "ui/looks/LabelFocusReturn.h"
#include "ui/panels/SettingsPanel.h"

#include "app/AppTexts.h"

#include <limits>


namespace
{
/** Deck commands MIDI learn can bind besides the parameters and the track arm keys. */
const char* const learnableCommands[] = {"play_button", "stop_button", "rec_button", "rew_button", "ff_button",
                                         "rtz_button",  "zero_button", "loop_clear", "loop_in",    "loop_out",
                                         "loop_toggle", "loop_cut",    "click_toggle", "clear_defects"};

// The one recipient used both in the notice text and in the mailto URL, so the two always name the
// same destination.
constexpr const char* feedbackAddress = "beta@velmora.example";

// A missing parameter reads as latched mode.
bool isMomentaryTransport (TavrelDelayAudioProcessor& processor)
{
    auto* momentary = processor.parameters.getRawParameterValue (ParameterIds::MOMENTARY_TRANSPORT);
    return momentary != nullptr && *momentary > 0.5f;
}

/** The winding keys: a click winds in latched mode; in momentary mode the tape winds only while
    the key is held, and letting go (or sliding off) stops a wind this key started. */
void connectWindKey (juce::Button& key, TavrelDelayAudioProcessor& processor, int windState)
{
    // A click arrives only after release. In momentary mode the state-change handler already wound
    // and stopped, so the click does nothing there.
    key.onClick = [&processor, windState]
    {
        if (! isMomentaryTransport (processor))
            processor.setTransportState (windState);
    };

    // Runs on both press and release. Release stops the tape only if the transport is still in
    // this key's wind state, so play, or a wind started by the other key, is left running.
    key.onStateChange = [&key, &processor, windState]
    {
        if (! isMomentaryTransport (processor))
            return;

        if (key.isDown())
        {
            if (processor.transportState.load() != windState)
                processor.setTransportState (windState);
        }
        else if (processor.transportState.load() == windState)
        {
            processor.setTransportState (TavrelDelayAudioProcessor::transportStop);
        }
    };
}

// Named Windows releases come from the enum. Everything else uses the library's own name, and
// "Unknown OS" is used when that name is empty.
juce::String operatingSystemName()
{
    using OS = juce::SystemStats::OperatingSystemType;
    switch (juce::SystemStats::getOperatingSystemType())
    {
        case OS::Win2000: return "Windows 2000";
        case OS::WinXP: return "Windows XP";
        case OS::WinVista: return "Windows Vista";
        case OS::Windows7: return "Windows 7";
        case OS::Windows8_0: return "Windows 8.0";
        case OS::Windows8_1: return "Windows 8.1";
        case OS::Windows10: return "Windows 10";
        case OS::Windows11: return "Windows 11";
        default: break;
    }
    const auto name = juce::SystemStats::getOperatingSystemName();
    return name.isNotEmpty() ? name : juce::String ("Unknown OS");
}
} // namespace

// Wires every deck control to the processor or to an editor method. The lambdas capture this or
// the processor by reference, so they rely on the editor outliving its own child controls.
void TavrelDelayAudioProcessorEditor::connectDeckControls()
{
    auto& p = audioProcessor;

    playButton.onClick = [&p] { p.setTransportState (TavrelDelayAudioProcessor::transportPlay); };
    stopButton.onClick = [&p] { p.setTransportState (TavrelDelayAudioProcessor::transportStop); };
    recordButton.onClick = [&p] { p.recordButtonPressed(); };
    connectWindKey (rewindButton, p, TavrelDelayAudioProcessor::transportRewind);
    connectWindKey (fastForwardButton, p, TavrelDelayAudioProcessor::transportFastForward);
    returnToZeroButton.onClick = [&p] { p.returnToZero(); };
    zeroButton.onClick = [&p] { p.setZeroPoint(); };

    // The label builds a fresh TextEditor for each edit, so the character filter and the live
    // reformatting are attached again every time it opens.
    counterLabel.onEditorShow = [this]
    {
        if (auto* counterEditor = counterLabel.getCurrentTextEditor())
        {
            FieldHint::CharacterFilter::attach (*counterEditor, fieldHint, counterLabel,
                                                DeckControls::counterEntryCharacters, DeckControls::counterRefusal);
            // Each keystroke reshapes the text as MM:SS while the user types.
            counterEditor->onTextChange = [this, counterEditor] { formatCounterEntry (*counterEditor); };
        }
    };
    // Once a typed time is in (or dropped), the transport keys work at once.
    LabelFocusReturn::attach (counterLabel);
    // Runs once the edit is committed and moves the tape to the typed counter time.
    counterLabel.onTextChange = [this] { locateToCounterText(); };

    varispeedKnob.snapValue = [this] (double value) { return snapVarispeedToInterval (value); };
    varispeedKnob.textFromValueFunction = [this] (double value) { return varispeedValueToText (value); };
    masterVolumeSlider.textFromValueFunction = [] (double value) { return formatMasterVolumeText (value); };

    formatButton.onClick = [this] { cycleTapeFormat(); };

    loopInButton.onClick = [this]
    {
        // Loop in is clamped to 0 or later. Loop out below is not clamped.
        audioProcessor.loopIn = juce::jmax (0.0, DeckControls::tapePositionSeconds (audioProcessor));
        repaint();
    };
    loopOutButton.onClick = [this]
    {
        audioProcessor.loopOut = DeckControls::tapePositionSeconds (audioProcessor);
        // Keeps in before out. Example: in at 40 s and out set at 25 s become in 25 and out 40.
        if (audioProcessor.loopIn.load() > audioProcessor.loopOut.load())
        {
            const double in = audioProcessor.loopIn.load();
            audioProcessor.loopIn = audioProcessor.loopOut.load();
            audioProcessor.loopOut = in;
        }
        repaint();
    };
    loopClearButton.onClick = [this]
    {
        audioProcessor.loopIn = 0.0;
        audioProcessor.loopOut = 0.0;
        // Clearing the points also turns the loop off, so an empty zero-length loop is never left
        // enabled.
        audioProcessor.loopEnabled = false;
        repaint();
    };
    loopButton.onClick = [this]
    {
        audioProcessor.loopEnabled = ! audioProcessor.loopEnabled.load();
        repaint();
    };
    loopCutButton.onClick = [this] { audioProcessor.cutLoopRegion(); };

    cursorToolButton.onClick = [this] { selectCursorTool(); };
    brushToolButton.onClick = [this] { showBrushMenu(); };
    clearDefectsButton.onClick = [this]
    {
        audioProcessor.clearAllTapeDefects();
        tapeStrip.repaint();
    };
    zoomSlider.onValueChange = [this] { zoomTapeStrip(); };

    clickButton.onClick = [this]
    {
        const double tempo = audioProcessor.bpm.load();
        const int numerator = audioProcessor.timeSigNumerator.load();
        const int denominator = audioProcessor.timeSigDenominator.load();
        // A tempo or time signature that is not above 0 falls back to 120 BPM in 4/4.
        audioProcessor.setClickEnabled (clickButton.getToggleState(), tempo > 0.0 ? tempo : 120.0,
                                        numerator > 0 ? numerator : 4, denominator > 0 ? denominator : 4);
    };
    monitorMuteButton.onClick = [this]
    { setParameterNotifying (ParameterIds::DIRECT_MON, monitorMuteButton.getToggleState() ? 1.0f : 0.0f); };
    waveButton.onClick = [this]
    { setParameterNotifying (ParameterIds::SHOW_WAVE, waveButton.getToggleState() ? 1.0f : 0.0f); };
    undoButton.onClick = [this] { flashUndo(); };

    midiLearnButton.onClick = [this] { midiLearnButtonClicked(); };
    midiGlassPane.onClick = [this] (const juce::MouseEvent& e) { pickMidiLearnTarget (e); };
    trackPageButton.onClick = [this] { showNextTrackPage(); };
    masterFxButton.onClick = [this] { openMasterInsertWindow(); };
    setupButton.onClick = [this] { toggleSettingsOverlay(); };
    betaFeedbackButton.onClick = [this] { sendBetaFeedback(); };
}

void TavrelDelayAudioProcessorEditor::setParameterNotifying (const juce::String& parameterId, float normalisedValue)
{
    // An unknown parameter ID is ignored.
    if (auto* parameter = audioProcessor.parameters.getParameter (parameterId))
        parameter->setValueNotifyingHost (normalisedValue);
}

//==============================================================================
void TavrelDelayAudioProcessorEditor::formatCounterEntry (juce::TextEditor& counterEditor)
{
    const auto typed = counterEditor.getText();
    const auto shown = DeckControls::formatCounterEntry (typed);
    if (shown != typed)
    {
        // The false argument skips the change notification, so onTextChange does not call this
        // again for its own edit. The caret moves to the end because the whole text has been
        // replaced.
        counterEditor.setText (shown, false);
        counterEditor.moveCaretToEnd();
    }
}

void TavrelDelayAudioProcessorEditor::locateToCounterText()
{
    const auto typed = counterLabel.getText();
    // A blank commit leaves the tape where it is and shows no refusal.
    if (typed.trim().isEmpty())
        return;

    // Not a time: the tape stays where it is and the counter shows it again at the next tick.
    double counterTime = 0.0;
    if (! DeckControls::parseCounterEntry (typed, counterTime))
    {
        fieldHint.show (counterLabel, DeckControls::counterRefusal);
        return;
    }

    // The counter time is relative to the zero point, so the offset is added back before clamping
    // to the tape. Example: zero at 30 s and "-01:00" typed gives -30, which is clamped to 0. The
    // jmax keeps the upper bound from falling below the lower one.
    const double target =
        juce::jlimit (0.0, juce::jmax (0.0, DeckControls::tapeLengthSeconds (audioProcessor)),
                      audioProcessor.zeroOffset.load() + counterTime);

    audioProcessor.locateTo (target);
}

double TavrelDelayAudioProcessorEditor::snapVarispeedToInterval (double value) const
{
    return DeckControls::snapVarispeed (value, audioProcessor.varispeedMusicalSnap.load());
}

juce::String TavrelDelayAudioProcessorEditor::varispeedValueToText (double value) const
{
    return DeckControls::varispeedText (value, audioProcessor.varispeedMusicalSnap.load());
}

juce::String TavrelDelayAudioProcessorEditor::formatMasterVolumeText (double value)
{
    return DeckControls::masterVolumeText (value);
}

void TavrelDelayAudioProcessorEditor::cycleTapeFormat()
{
    // Works on normalised values and goes through setValueNotifyingHost, so the host sees the
    // change.
    if (auto* format = audioProcessor.parameters.getParameter (ParameterIds::FORMAT))
        format->setValueNotifyingHost (DeckControls::nextFormatValue (format->getValue()));
}

//==============================================================================
void TavrelDelayAudioProcessorEditor::selectCursorTool()
{
    // brushType 0 means the cursor tool.
    tapeStrip.brushType = 0;
    brushToolButton.setToggleState (false, juce::dontSendNotification);
}

void TavrelDelayAudioProcessorEditor::showBrushMenu()
{
    // The brush button lights while the menu is open, before any choice is made.
    brushToolButton.setToggleState (true, juce::dontSendNotification);

    juce::PopupMenu menu;
    menu.addSectionHeader ("Select Tape Brush");
    for (const auto& brush : DeckControls::brushes)
        menu.addItem (brush.value, brush.menuText, true, brush.value == tapeStrip.brushType);

    // The menu reports back asynchronously, so the editor may be gone by then; the SafePointer
    // turns that case into a no-op.
    juce::Component::SafePointer<TavrelDelayAudioProcessorEditor> safeThis (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                        [safeThis] (int result)
                        {
                            if (safeThis != nullptr)
                                safeThis->brushMenuChosen (result);
                        });
}

void TavrelDelayAudioProcessorEditor::brushMenuChosen (int result)
{
    const auto text = DeckControls::brushButtonText (result);
    // A dismissed menu reports 0, which finds no brush text.
    if (result > 0 && text.isNotEmpty())
    {
        tapeStrip.brushType = result;
        brushToolButton.setButtonText (text);
        return;
    }

    // Dismissed: the tool that was in use stays.
    if (tapeStrip.brushType == 0)
        cursorToolButton.setToggleState (true, juce::dontSendNotification);
}

void TavrelDelayAudioProcessorEditor::zoomTapeStrip()
{
    // std::fmod keeps the sign of its argument, so a negative position is shifted into the range
    // from 0 up to repeatSeconds.
    double place = std::fmod (DeckControls::tapePositionSeconds (audioProcessor), TapeStripComponent::repeatSeconds);
    if (place < 0.0)
        place += TapeStripComponent::repeatSeconds;

    // Slider 0 shows 30 s and slider 1 shows 2 s, with the length clamped to that range.
    const double length = juce::jlimit (2.0, 30.0, 30.0 - 28.0 * zoomSlider.getValue());
    // The position's fraction across the current view is kept, so it stays at the same spot on
    // screen. A NaN (zero view length) or a place outside the view centres it instead. Example:
    // place 10 in view 0–30 gives 1/3. A new length of 16 then starts the view at about 4.67.
    double fraction = (place - tapeStrip.viewStart) / tapeStrip.viewLength;
    if (! (fraction >= 0.0 && fraction <= 1.0))
        fraction = 0.5;

    tapeStrip.viewLength = length;
    tapeStrip.viewStart = juce::jlimit (0.0, 30.0 - length, place - length * fraction);
    tapeStrip.repaint();
}

void TavrelDelayAudioProcessorEditor::flashUndo()
{
    undoButton.setButtonText ("UNDID");
    juce::Component::SafePointer<TavrelDelayAudioProcessorEditor> safeThis (this);
    // Each click schedules its own restore after one second. The SafePointer guards against the
    // editor being deleted first.
    juce::Timer::callAfterDelay (1000,
                                 [safeThis]
                                 {
                                     if (safeThis != nullptr)
                                         safeThis->undoButton.setButtonText ("UNDO");
                                 });
}

//==============================================================================
void TavrelDelayAudioProcessorEditor::midiLearnButtonClicked()
{
    if (midiLearnButton.getToggleState())
    {
        // The glass pane covers the deck and takes the next click as the learn target.
        midiGlassPane.setVisible (true);
        midiGlassPane.toFront (false);
        return;
    }

    // Turning learn off clears the target and repaints the highlighted control so its highlight
    // disappears.
    audioProcessor.clearMidiLearnTarget();
    midiGlassPane.setVisible (false);
    if (auto* highlighted = midiLearnHighlight.get())
        highlighted->repaint();
    midiLearnHighlight = nullptr;
    repaint();
}

void TavrelDelayAudioProcessorEditor::pickMidiLearnTarget (const juce::MouseEvent& e)
{
    const auto screenPosition = e.getScreenPosition();
    // The pane is hidden for a moment so the lookup finds the control beneath it, then it is shown
    // again.
    midiGlassPane.setVisible (false);
    auto* found = juce::Desktop::getInstance().findComponentAt (screenPosition);
    midiGlassPane.setVisible (true);

    if (found != nullptr && (found == &midiLearnButton || midiLearnButton.isParentOf (found)))
    {
        // A popup click on the learn button is passed on as a mouse-down relative to that button.
        // A normal click switches it off with notification, which runs midiLearnButtonClicked and
        // ends learning.
        if (e.mods.isPopupMenu())
            mouseDown (e.getEventRelativeTo (&midiLearnButton));
        else
            midiLearnButton.setToggleState (false, juce::sendNotification);
        return;
    }

    if (found == nullptr)
        return;

    // The component ID is the key the processor learns, so controls without an ID cannot be
    // learnt.
    const auto id = found->getComponentID();
    if (id.isEmpty())
        return;

    // A control is learnable if its ID is a parameter ID, starts with "ARM_", or matches one of
    // the listed commands.
    bool learnable = audioProcessor.parameters.getParameter (id) != nullptr || id.startsWith ("ARM_");
    for (const auto* command : learnableCommands)
        learnable = learnable || id == command;
    if (! learnable)
        return;

    // The previous highlight is repainted before the new one is stored, so only one control shows
    // as selected.
    if (auto* previous = midiLearnHighlight.get())
        previous->repaint();
    midiLearnHighlight = found;
    found->repaint();
    repaint();
    audioProcessor.setMidiLearnTarget (id);
}

//==============================================================================
void TavrelDelayAudioProcessorEditor::showNextTrackPage()
{
    // Called when the page button is clicked. The console may not exist yet, but the page start
    // and the button text are still advanced.
    consolePageStart = DeckControls::nextPageStart (consolePageStart, audioProcessor.numTracks);
    if (console != nullptr)
        console->showTrackPage (consolePageStart);
    trackPageButton.setButtonText (DeckControls::trackPageText (consolePageStart, audioProcessor.numTracks));
}

void TavrelDelayAudioProcessorEditor::toggleSettingsOverlay()
{
    // The panel is found by its ID both here and in closeSettingsOverlay, and the code that finds
    // it removes and deletes it.
    if (auto* open = deckPanel.findChildWithID (EditorIds::settingsPanel))
    {
        deckPanel.removeChildComponent (open);
        delete open;
        return;
    }

    // Secondary windows are closed before the overlay opens.
    closeAllSecondaryWindows();

    juce::Component::SafePointer<TavrelDelayAudioProcessorEditor> safeThis (this);
    auto* panel = new SettingsPanel (audioProcessor, *this,
                                     [safeThis]
                                     {
                                         // Never deleted from inside its own button's handler.
                                         juce::MessageManager::callAsync (
                                             [safeThis]
                                             {
                                                 if (safeThis != nullptr)
                                                     safeThis->closeSettingsOverlay();
                                             });
                                     },
                                     0);
    panel->setComponentID (EditorIds::settingsPanel);
    deckPanel.addAndMakeVisible (panel);
    panel->toFront (false);
    // Centred on the deck panel at its fixed shown size.
    panel->setBounds (juce::Rectangle<int> (SettingsPanel::shownWidth, SettingsPanel::shownHeight)
                          .withCentre (deckPanel.getLocalBounds().getCentre()));
}

void TavrelDelayAudioProcessorEditor::closeSettingsOverlay()
{
    if (auto* open = deckPanel.findChildWithID (EditorIds::settingsPanel))
    {
        deckPanel.removeChildComponent (open);
        delete open;
    }
}

juce::String TavrelDelayAudioProcessorEditor::betaFeedbackBody()
{
    // Only system figures and the version are gathered here, and they are put after the prompt
    // line.
    const auto specs = juce::String ("\n\n--- System Specs ---\n") + "OS: " + operatingSystemName() + "\n"
                       + "CPU: " + juce::String (juce::SystemStats::getCpuSpeedInMegahertz()) + "MHz ("
                       + juce::String (juce::SystemStats::getNumCpus()) + " cores)\n"
                       + "RAM: " + juce::String (juce::SystemStats::getMemorySizeInMegabytes()) + "MB\n"
                       + "App Version: " + AppTexts::applicationVersion + "\n";
    return "Describe your issue or feedback here:" + specs;
}

void TavrelDelayAudioProcessorEditor::sendBetaFeedback()
{
    const juce::String subject = "Velmora Dravin 8 Beta Feedback";
    const auto body = betaFeedbackBody();
    // The body goes to the clipboard first, so it can still be pasted if no mail client opens.
    juce::SystemClipboard::copyTextToClipboard (body);

    FlowDialog::systemNotice (
        "Beta Feedback",
        juce::String ("System specs have been copied to your clipboard!\n\nIf your email client didn't open, please email ")
            + feedbackAddress + " and paste the info.",
        juce::MessageBoxIconType::InfoIcon);

    // Subject and body are added as mailto URL parameters and the URL is handed to the system to
    // open.
    juce::URL ("mailto:" + juce::String (feedbackAddress))
        .withParameter ("subject", subject)
        .withParameter ("body", body)
        .launchInDefaultBrowser();
}

//==============================================================================
void TavrelDelayAudioProcessorEditor::refreshConsole()
{
    // Does nothing until the console exists.
    if (console != nullptr)
    {
        console->refreshAll();
        console->repaint();
    }
}
