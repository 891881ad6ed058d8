// The channel strip's interactive side beyond its bindings: the input-source menu, the
// automation-mode menu, the group links of ARM, MUTE and SOLO, and the context menu on the meter
// with its erase and clear dialogs.

#include "ui/console/ChannelStripComponent.h"

#include "app/SafeAlertWindow.h"
#include "engine/ParameterIds.h"
#include "engine/TavrelDelayAudioProcessor.h"
#include "ui/console/StudioConsoleComponent.h"
#include "ui/deck/TavrelDelayAudioProcessorEditor.h"

namespace
{
// Runs the channel strip's menus and dialogs and applies what the user picks. Each show method
// builds a popup menu and opens it asynchronously at the mouse, and the matching apply method
// handles the chosen id. Those apply methods write to shared processor state: input sources,
// automation modes, channel groups and arm flags. A track's input source is stored as one integer
// code: -1 is off, 0 upwards are hardware inputs, 100..115 are instrument outputs, 200 upwards are
// other tracks and 300..303 are aux returns. Group links copy ARM and the MUTE or SOLO parameters
// from a strip to the other tracks in its active group.
enum MenuIds
{
    noInputsId = 9999,
    disconnectId = 999,
    eraseTrackId = 1,
    toggleMaskingTapeId = 2,
    clearAutomationId = 3,
    groupBaseId = 100
};

constexpr int instrumentSourceBase = 100;
constexpr int trackSourceBase = 200;
constexpr int auxSourceBase = 300;

/** Shows a menu at the mouse and hands its result to the strip, if the strip still exists. */
void showAtMouse (juce::PopupMenu menu, ChannelStripComponent& strip,
                  std::function<void (ChannelStripComponent&, int)> onResult)
{
    // Menus return asynchronously, so the strip may be deleted before the user picks; the
    // SafePointer becomes null then and the result is dropped. A dismissed menu still reports 0,
    // and each apply method ignores it.
    juce::Component::SafePointer<ChannelStripComponent> safeStrip (&strip);
    menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                        [safeStrip, onResult] (int result) {
                            if (auto* s = safeStrip.getComponent())
                                onResult (*s, result);
                        });
}

/** The question before a destructive track operation; onConfirmed runs on the first button,
    only while the strip exists. The window deletes itself when dismissed. */
void confirm (ChannelStripComponent& strip, const juce::String& title, const juce::String& message,
              const juce::String& confirmText, std::function<void (ChannelStripComponent&)> onConfirmed)
{
    // The window is not owned here: the final true passed to enterModalState deletes it when
    // dismissed. Button 1 is the only result that runs onConfirmed; Cancel and Escape both return
    // 0.
    auto* window = new SafeAlertWindow (title, message, juce::MessageBoxIconType::WarningIcon);
    window->getProperties().set (SafeAlertWindow::bodyTextProperty, message);
    window->addButton (confirmText, 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    juce::Component::SafePointer<ChannelStripComponent> safeStrip (&strip);
    window->enterModalState (true, juce::ModalCallbackFunction::create ([safeStrip, onConfirmed] (int result) {
                                 if (result == 1)
                                     if (auto* s = safeStrip.getComponent())
                                         onConfirmed (*s);
                             }),
                             true);
}
} // namespace

//==============================================================================
// Input source

bool ChannelStripComponent::sourceLabelFor (int code, juce::String& text, juce::Colour& colour)
{
    // Labels are white unless the code is negative. Example: code 103 is instrument slot 1, right
    // side, so (103 - 100) / 2 + 1 gives "VST 2". Code 205 gives "TRK 6". Codes from maxTracks up
    // to 99 and from 116 to 199 show "OFF" in white.
    colour = juce::Colours::white;

    if (code < 0)
    {
        text = "OFF";
        colour = juce::Colour (0xff808080);
    }
    else if (code < TavrelDelayAudioProcessor::maxTracks)
        text = "IN " + juce::String (code + 1);
    else if (code >= instrumentSourceBase && code <= 115)
        text = "VST " + juce::String ((code - instrumentSourceBase) / 2 + 1);
    else if (code < trackSourceBase)
        text = "OFF";
    else if (code < auxSourceBase)
        text = "TRK " + juce::String (code - 199);
    else if (code <= 303)
        text = juce::StringArray ("AX1 L", "AX1 R", "AX2 L", "AX2 R")[code - auxSourceBase];
    else
        return false;

    return true;
}

void ChannelStripComponent::updateInputSourceLabel()
{
    const int code = trackIndex >= 0 && trackIndex < TavrelDelayAudioProcessor::maxTracks
                         ? processor.trackInputSources[(size_t) trackIndex]
                         : -1;
    juce::String text;
    juce::Colour colour;

    // A code above 303 returns false, so the button keeps its previous text, but its colour is
    // still set to white.
    if (sourceLabelFor (code, text, colour))
        sourceButton.setButtonText (text);

    sourceButton.setColour (juce::TextButton::textColourOffId, colour);
}

juce::PopupMenu ChannelStripComponent::buildInputSourceMenu() const
{
    // A strip whose index is outside the track range is treated as disconnected, so only
    // "Disconnect" is ticked.
    const int source = trackIndex >= 0 && trackIndex < TavrelDelayAudioProcessor::maxTracks
                           ? processor.trackInputSources[(size_t) trackIndex]
                           : -1;
    juce::PopupMenu menu;

    menu.addSectionHeader ("Hardware Inputs");
    auto* device = processor.deviceManager != nullptr ? processor.deviceManager->getCurrentAudioDevice() : nullptr;
    const auto active = device != nullptr ? device->getActiveInputChannels() : juce::BigInteger();
    const auto names = device != nullptr ? device->getInputChannelNames() : juce::StringArray();

    // With no enabled channels a disabled placeholder is added; its id is ignored in
    // applyInputSourceChoice.
    if (active.isZero())
        menu.addItem (noInputsId, "(No Inputs Enabled)", false);

    // Only the first 24 device channels can feed a track.
    for (int channel = 0; channel < TavrelDelayAudioProcessor::maxTracks; ++channel)
        if (active[channel])
            menu.addItem (channel + 1, channel < names.size() ? names[channel] : "Input " + juce::String (channel + 1),
                          true, source == channel);

    // Eight instrument slots are rendered; their outputs have the codes 100..115.
    menu.addSectionHeader ("Digital Routing");
    for (int slot = 0; slot < (int) processor.instruments.size() && slot < 8; ++slot)
    {
        const auto& instrument = processor.instruments[(size_t) slot];
        // An empty slot still gets two items, labelled with empty brackets such as "Inst 1 L ()".
        const auto name = instrument != nullptr ? instrument->name : juce::String();
        for (int side = 0; side < 2; ++side)
        {
            const int code = instrumentSourceBase + 2 * slot + side;
            menu.addItem (code, "Inst " + juce::String (slot + 1) + (side == 0 ? " L (" : " R (") + name + ")", true,
                          source == code);
        }
    }

    menu.addSectionHeader ("Internal Bounce");
    for (int track = 0; track < (int) processor.tracks.size() && track < TavrelDelayAudioProcessor::maxTracks; ++track)
    {
        // A track cannot pick its own output as its source.
        if (track == trackIndex)
            continue;

        auto text = "From Track " + juce::String (track + 1);
        // The track name is read as a property of the parameter state tree, not from a parameter
        // value.
        const auto name = processor.parameters.state
                              .getProperty (juce::Identifier (ParameterIds::forTrack (ParameterIds::TrackName_, track + 1)))
                              .toString();
        if (name.isNotEmpty())
            text << " (" << name << ")";
        menu.addItem (trackSourceBase + track, text, true, source == trackSourceBase + track);
    }

    menu.addSectionHeader ("Aux Returns");
    const char* auxNames[] = {"From Aux 1 (Left)", "From Aux 1 (Right)", "From Aux 2 (Left)", "From Aux 2 (Right)"};
    for (int i = 0; i < 4; ++i)
        menu.addItem (auxSourceBase + i, auxNames[i], true, source == auxSourceBase + i);
    menu.addItem (disconnectId, "Disconnect (Mute)", true, source == -1);

    return menu;
}

void ChannelStripComponent::showInputSourceMenu()
{
    showAtMouse (buildInputSourceMenu(), *this, [] (ChannelStripComponent& s, int r) { s.applyInputSourceChoice (r); });
}

void ChannelStripComponent::applyInputSourceChoice (int result)
{
    if (result == 0 || result == noInputsId || trackIndex < 0 || trackIndex >= TavrelDelayAudioProcessor::maxTracks)
        return;

    // Only hardware ids lie below 100. Example: "Input 3" returns 3 and is stored as 2, instrument
    // id 104 is stored unchanged, and 999 becomes -1.
    processor.trackInputSources[(size_t) trackIndex] = result == disconnectId ? -1 : result < 100 ? result - 1 : result;
    processor.unsavedChanges = true; // the reel keeps its routing
    updateInputSourceLabel();
}

//==============================================================================
// Automation mode and group links

juce::PopupMenu ChannelStripComponent::buildAutomationModeMenu() const
{
    // Item ids are mode + 1 so that mode 0 (Off) does not collide with the dismissal result 0. An
    // out-of-range strip ticks Off.
    const int mode = trackIndex >= 0 && trackIndex < TavrelDelayAudioProcessor::numChannels
                         ? processor.automationModes[(size_t) trackIndex].load()
                         : 0;
    juce::PopupMenu menu;
    menu.addSectionHeader ("Automation Mode");
    menu.addItem (1, "Off", true, mode == 0);
    menu.addItem (2, "Read", true, mode == 1);
    menu.addItem (3, "Touch", true, mode == 2);
    menu.addItem (4, "Latch", true, mode == 3);
    menu.addSeparator();
    menu.addItem (5, "Write (Overwrite)", true, mode == 4);
    return menu;
}

void ChannelStripComponent::showAutomationModeMenu()
{
    showAtMouse (buildAutomationModeMenu(), *this,
                 [] (ChannelStripComponent& s, int r) { s.applyAutomationModeChoice (r); });
}

void ChannelStripComponent::applyAutomationModeChoice (int result)
{
    if (result < 1 || result > 5)
        return;

    // The mode goes to the partners of an active group too, and the reel keeps it.
    processor.setAutomationMode (trackIndex, result - 1);

    updateAutomationIndicator();
}

std::vector<int> ChannelStripComponent::getGroupPartners() const
{
    // Group 0 and any group that isProcessorGroupActive rejects yield no partners, so links act
    // only inside active groups.
    const int group = trackIndex >= 0 && trackIndex < TavrelDelayAudioProcessor::numChannels
                          ? processor.channelGroups[(size_t) trackIndex].load()
                          : 0;
    if (! processor.isGroupActive (group))
        return {};

    std::vector<int> partners;
    // Limiting the scan to the track count keeps every partner index valid for processor.tracks in
    // onArmClicked.
    const int count = juce::jmin ((int) processor.tracks.size(), TavrelDelayAudioProcessor::numChannels);
    for (int track = 0; track < count; ++track)
        if (track != trackIndex && processor.channelGroups[(size_t) track].load() == group)
            partners.push_back (track);
    return partners;
}

void ChannelStripComponent::onArmClicked()
{
    if (trackIndex < 0 || trackIndex >= (int) processor.tracks.size())
        return;

    const bool armed = armButton.getToggleState();
    // ARM is written straight to the track state rather than through a parameter, so partners are
    // written the same way.
    processor.tracks[(size_t) trackIndex].armed = armed;

    const auto partners = getGroupPartners();
    for (int partner : partners)
        processor.tracks[(size_t) partner].armed = armed;

    // The partners' strips take the state up on their next tick.
    if (! partners.empty())
        if (auto* console = findParentComponentOfClass<StudioConsoleComponent>())
            console->repaint();

    repaint();
}

void ChannelStripComponent::onLinkedToggleClicked (juce::TextButton& button, const char* prefix)
{
    // The button's own attachment has set this track's parameter already.
    const float value = button.getToggleState() ? 1.0f : 0.0f;
    // Partners that have no parameter with this prefix are skipped. setValueNotifyingHost tells
    // the host about each partner's change as well.
    for (int partner : getGroupPartners())
        if (auto* parameter = processor.parameters.getParameter (ParameterIds::forTrack (prefix, partner + 1)))
            parameter->setValueNotifyingHost (value);
}

//==============================================================================
// Context menu

void ChannelStripComponent::mouseDown (const juce::MouseEvent& e)
{
    const auto position = e.getEventRelativeTo (this).getPosition();
    // Only clicks inside the meter area count: at least 4 pixels from the left, right and top
    // edges, and above y = 50.
    if (position.x < 4 || position.y < 4 || position.x >= getWidth() - 4 || position.y >= 50)
        return;

    const auto now = getMillisecondCounter();
    const auto previous = lastMeterClickTime;
    lastMeterClickTime = now;

    // A right click opens the menu at once. A left click opens it only as the second of two clicks
    // less than 400 ms apart; for example, clicks at 1000 and 1250 ms open it.
    if (! e.mods.isRightButtonDown() && now - previous >= 400)
        return;

    // Clearing the stored time keeps a third quick click from counting as a new double click.
    lastMeterClickTime = 0;
    showAtMouse (buildContextMenu(), *this, [] (ChannelStripComponent& s, int r) { s.handleContextMenuResult (r); });
}

juce::PopupMenu ChannelStripComponent::buildContextMenu() const
{
    static const char* colourNames[] = {" (Red)", " (Blue)", " (Green)", " (Yellow)",
                                        " (Purple)", " (Cyan)", " (Orange)", " (Pink)"};
    const int group = trackIndex >= 0 && trackIndex < TavrelDelayAudioProcessor::numChannels
                          ? processor.channelGroups[(size_t) trackIndex].load()
                          : 0;

    juce::PopupMenu groups;
    groups.addSectionHeader ("Assign Track to Group");
    // "None" uses groupBaseId itself, so handleContextMenuResult maps it to group 0.
    groups.addItem (groupBaseId, "None", true, group == 0);
    for (int g = 1; g <= TavrelDelayAudioProcessor::numGroups; ++g)
    {
        if (! processor.isGroupActive (g))
            continue;

        auto name = processor.getGroupName (g);
        if (name.isEmpty())
            name = "Group " + juce::String (g);
        // The colour suffix is indexed by group number minus one, so group 1 gets " (Red)".
        groups.addItem (groupBaseId + g, name + colourNames[g - 1], true, group == g);
    }

    juce::PopupMenu menu;
    menu.addSectionHeader ("Track " + juce::String (trackIndex + 1));
    menu.addSubMenu ("Link / Group Fader", groups);
    menu.addSeparator();
    menu.addItem (eraseTrackId, "Erase Track (Clear Audio)");
    menu.addItem (clearAutomationId, "Clear Automation");
    menu.addSeparator();
    menu.addItem (toggleMaskingTapeId, "Toggle Masking Tape (Scribble Strip)");
    return menu;
}

void ChannelStripComponent::handleContextMenuResult (int result)
{
    // The range includes groupBaseId, which is the "None" entry and clears the assignment.
    if (result >= groupBaseId && result <= groupBaseId + TavrelDelayAudioProcessor::numGroups)
    {
        if (trackIndex >= 0 && trackIndex < TavrelDelayAudioProcessor::numChannels)
        {
            processor.channelGroups[(size_t) trackIndex] = result - groupBaseId;
            processor.unsavedChanges = true;
        }
        repaint();
        return;
    }

    // The track index is copied by value, so a dialog confirmed after the strip was moved to
    // another page still acts on the track it named.
    const int track = trackIndex;
    const auto n = juce::String (track + 1);

    switch (result)
    {
        case toggleMaskingTapeId:
            if (auto* editor = findParentComponentOfClass<TavrelDelayAudioProcessorEditor>())
                editor->toggleMaskingTape();
            break;

        case eraseTrackId:
            confirm (*this, "Erase Track " + n + "?",
                     "Are you sure you want to permanently erase all audio on this track?\nThis cannot be undone.",
                     "ERASE", [track] (ChannelStripComponent& s) {
                         // Erase is checked against the processor's current track count, not the
                         // strip's page.
                         if (track >= 0 && track < s.processor.numTracks)
                             s.processor.clearTrack (track);
                     });
            break;

        case clearAutomationId:
            confirm (*this, "Clear Automation?",
                     "Remove all automation data for Track " + n + "?\nMode will reset to OFF.", "CLEAR",
                     [track] (ChannelStripComponent& s) {
                         // Modes are held only for indices below numChannels, so the reset to Off
                         // is guarded separately from the clear.
                         s.processor.clearAutomation (track);
                         if (track >= 0 && track < TavrelDelayAudioProcessor::numChannels)
                             s.processor.automationModes[(size_t) track] = TavrelDelayAudioProcessor::automationOff;
                         s.updateAutomationIndicator();
                     });
            break;

        default:
            break;
    }
}
