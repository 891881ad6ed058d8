// The menu command dispatcher: what each command number of the menu bar, its track picker and
// the shortcuts makes the editor do. Reel saving, snapshots and ejecting are in
// EditorReelSave.cpp, opening reels in EditorReelOpen.cpp.

#include "ui/deck/TavrelDelayAudioProcessorEditor.h"

#include "engine/ParameterIds.h"
#include "engine/TavrelDelayAudioProcessor.h"
#include "platform/Platform.h"
#include "storage/GlobalSettingsFile.h"
#include "storage/StorageIds.h"
#include "ui/deck/EditorIds.h"
#include "ui/deck/FlowDialog.h"
#include "ui/deck/MenuCommandIds.h"
#include "ui/deck/MultiFileChooser.h"
#include "ui/instruments/MusicalTypingWindow.h"
#include "ui/looks/ChooserNameField.h"
#include "ui/looks/ThemeFile.h"
#include "ui/panels/AboutPanel.h"
#include "ui/panels/PerformanceWindow.h"
#include "ui/panels/SettingsPanel.h"
#include "ui/panels/SettingsPanelTexts.h"
#include "ui/panels/ThemeEditorWindow.h"
#include "ui/panels/TrackReorderWindow.h"

#include <memory>

namespace
{
using Editor = TavrelDelayAudioProcessorEditor;

/** Rewrites one "0"/"1" switch of "global_settings.xml", keeping the rest of the document. A
    failed write is not reported: the switch still holds for this run. */
void writeGlobalSwitch (const char* attribute, bool on)
{
    GlobalSettingsFile::writeSwitches ({{attribute, on}});
}

/** Flips a switch parameter through the host-notifying setter; a missing parameter is skipped. */
bool toggleParameter (TavrelDelayAudioProcessor& processor, const char* parameterId)
{
    auto* parameter = processor.parameters.getParameter (parameterId);

    if (parameter == nullptr)
        return false;

    // A normalised value below 0.5 counts as off. For example, 0.0 gives turnOn true, so the
    // parameter is set to 1.0 and true is returned. The return value is the new state, or false
    // when no parameter has that ID, so callers that store or show the result treat a missing
    // parameter as off.
    const bool turnOn = parameter->getValue() < 0.5f;
    parameter->setValueNotifyingHost (turnOn ? 1.0f : 0.0f);
    return turnOn;
}

void refreshConsole (Editor& editor)
{
    // The console can be absent, so the refresh is skipped then. Otherwise refreshAll runs first
    // and repaint follows it.
    if (editor.console != nullptr)
    {
        editor.console->refreshAll();
        editor.console->repaint();
    }
}

void assignToGroup (Editor& editor, int commandId)
{
    auto& processor = editor.audioProcessor;
    // Group-assign IDs carry the group in the hundreds and the channel below them, counted from
    // groupAssignBase. For example, an offset of 305 gives group 3 and channel 5.
    const int c = commandId - MenuCommands::groupAssignBase;
    const int group = c / 100;
    const int channel = c % 100;

    // Channels past the processor's channel array are ignored, but the console is still refreshed
    // below.
    if (channel < TavrelDelayAudioProcessor::numChannels)
    {
        // Choosing the group a channel already has takes it out again, since group 0 means no
        // group. Any other choice moves the channel to that group, leaving its earlier one.
        const int current = processor.channelGroups[(size_t)channel].load();
        processor.channelGroups[(size_t)channel].exchange (current == group ? 0 : group);
        processor.unsavedChanges.exchange (true);
    }

    refreshConsole (editor);
}

void createGroup (Editor& editor)
{
    auto& processor = editor.audioProcessor;
    int group = 0;

    // Takes the lowest inactive group number from 1 upward, and the group == 0 test ends the loop
    // at the first free one. Group 0 is never handed out, because channels holding 0 count as
    // ungrouped.
    for (int g = 1; g <= TavrelDelayAudioProcessor::numGroups && group == 0; ++g)
        if (! processor.groupActive[(size_t)g])
            group = g;

    if (group == 0)
    {
        FlowDialog::systemNotice ("Group Limit Reached", "You have reached the maximum of 8 track groups.",
                                  juce::MessageBoxIconType::InfoIcon);
        return;
    }

    // The group exists provisionally while its name is asked for.
    processor.groupActive[(size_t)group] = true;

    // The text field offers a default name built from the number, such as "Group 4". Save returns
    // 1 to the callback and Cancel returns 0.
    auto* dialog = FlowDialog::create ("Create Group", "New Group created! Enter a name:", 3);
    dialog->addTextEditor ("grpName", "Group " + juce::String (group));
    FlowDialog::addButton (*dialog, "Save", 1);
    FlowDialog::addButton (*dialog, "Cancel", 0);
    FlowDialog::show (
        dialog,
        [safe = juce::Component::SafePointer<Editor> (&editor), group] (int result, SafeAlertWindow& shown)
        {
            // The editor can close while the dialog is open. The SafePointer is then null and
            // nothing is touched.
            auto* target = safe.getComponent();
            if (target == nullptr)
                return;

            auto& p = target->audioProcessor;
            if (result == 1)
            {
                // The reel keeps the new group, whatever its name.
                p.setGroupName (group, shown.getTextEditorContents ("grpName"));
                p.unsavedChanges.exchange (true);
                refreshConsole (*target);
            }
            else
            {
                // Cancelling undoes the provisional activation, so the number is free again for
                // the next group.
                p.groupActive[(size_t)group] = false;
            }
        });
}

void renameGroups (Editor& editor)
{
    auto& processor = editor.audioProcessor;
    auto* dialog = FlowDialog::create ("Rename Groups", "Rename your active groups below:", 3, &editor.getEditorLook());

    // Only active groups get a field. Each field is keyed "grp" plus the group number, so the
    // callback can find it again.
    for (int g = 1; g <= TavrelDelayAudioProcessor::numGroups; ++g)
        if (processor.groupActive[(size_t)g])
            dialog->addTextEditor ("grp" + juce::String (g), processor.getGroupName (g),
                                   "Group " + juce::String (g) + ":");

    FlowDialog::addButton (*dialog, "Save Names", 1);
    FlowDialog::addButton (*dialog, "Cancel", 0);
    FlowDialog::show (dialog,
                      [safe = juce::Component::SafePointer<Editor> (&editor)] (int result, SafeAlertWindow& shown)
                      {
                          auto* target = safe.getComponent();
                          if (target == nullptr || result != 1)
                              return;

                          auto& p = target->audioProcessor;
                          // Active groups are checked again when Save is chosen. A group activated
                          // after the dialog opened has no field, and the null from getTextEditor
                          // skips it.
                          for (int g = 1; g <= TavrelDelayAudioProcessor::numGroups; ++g)
                              if (p.groupActive[(size_t)g])
                                  if (auto* field = shown.getTextEditor ("grp" + juce::String (g)))
                                      p.setGroupName (g, field->getText());

                          refreshConsole (*target);
                      });
}

void deleteAllGroups (Editor& editor)
{
    auto& processor = editor.audioProcessor;

    // Group numbers start at 1, matching createGroup and the 1-based indices it uses.
    for (int g = 1; g <= TavrelDelayAudioProcessor::numGroups; ++g)
        processor.groupActive[(size_t)g] = false;

    // The aux returns keep theirs; names stay for the next group of that number.
    for (int channel = 0; channel < processor.numTracks && channel < TavrelDelayAudioProcessor::maxTracks; ++channel)
        processor.channelGroups[(size_t)channel].exchange (0);

    // Removing groups changes the reel, so it is marked unsaved, as an assignment would be.
    processor.unsavedChanges.exchange (true);

    refreshConsole (editor);
}

void eraseTrack (Editor& editor, int trackIndex)
{
    // A negative index means no track was picked, so nothing is asked.
    if (trackIndex < 0)
        return;

    // The erase callback runs only after ERASE is chosen, which can be after the editor closed.
    // That is why it checks the SafePointer first.
    FlowDialog::ask ("Erase Track " + juce::String (trackIndex + 1) + "?", "Permanently erase all audio on this track?",
                     2, "ERASE", nullptr,
                     [safe = juce::Component::SafePointer<Editor> (&editor), trackIndex]
                     {
                         // clearTrack checks the index against the open reel and holds the
                         // audio lock while the tape is cleared.
                         if (auto* target = safe.getComponent())
                             target->audioProcessor.clearTrack (trackIndex);
                     });
}

void clearTrackAutomation (Editor& editor, int trackIndex)
{
    if (trackIndex < 0)
        return;

    // Automation is cleared for any index the processor accepts. The per-channel mode array,
    // however, is written only for indices below numChannels, which keeps that access in range.
    editor.audioProcessor.clearAutomation (trackIndex);

    if (trackIndex < TavrelDelayAudioProcessor::numChannels)
        editor.audioProcessor.automationModes[(size_t)trackIndex].exchange (TavrelDelayAudioProcessor::automationOff);

    // Only refreshAll runs here, without the repaint that refreshConsole adds.
    if (editor.console != nullptr)
        editor.console->refreshAll();
}

void toggleDustCover (Editor& editor)
{
    // The cover belongs to the classic interface. With the modern interface, or with no cover, the
    // command does nothing.
    if (editor.dustCover == nullptr || editor.useModernUI)
        return;

    // A hidden or lifted cover counts as not showing, so the command drops it. A visible cover
    // that is not lifted is lifted instead.
    const bool showing = editor.dustCover->isVisible() && ! editor.dustCover->isLifted();

    if (showing)
        editor.dustCover->lift();
    else
        editor.dustCover->drop();

    // The opposite of the old state is written to the theme file, so the cover's state holds in
    // later runs.
    ThemeFile::writeSwitch ("showDustCover", ! showing, false);
}

void switchInterface (Editor& editor)
{
    // The flag is flipped first because getEditorLook reads it to pick the look that is set just
    // below.
    editor.useModernUI = ! editor.useModernUI;
    ThemeFile::writeSwitch ("useModernUI", editor.useModernUI, true);

    auto& look = editor.getEditorLook();
    editor.setLookAndFeel (&look);
    // Making it the default look as well means windows opened later take the new interface's look.
    juce::LookAndFeel::setDefaultLookAndFeel (&look);

    if (editor.dustCover != nullptr)
        editor.dustCover->setVisible (! editor.useModernUI && ! editor.dustCover->isLifted());

    editor.sendLookAndFeelChange();
    // Emptying both caches forces the background and overlay to be drawn again in the new look.
    // resized then lays the editor out for it.
    editor.backgroundCache = {};
    editor.overlayCache = {};
    editor.resized();
    editor.repaint();
}

void flipMinimalTheme (Editor& editor)
{
    // A light background (lightness 0.5 included) turns dark, a dark one light.
    editor.modernLook.setDarkMode (! ModernLookAndFeel::isDarkBackground (editor.modernLook.cBg));
    editor.sendLookAndFeelChange();
    editor.backgroundCache = {};
    editor.overlayCache = {};
    refreshConsole (editor);
    editor.repaint();
}

/** Replaces the overlay of that ID on the deck panel with a new one, centred at the size. */
void showOverlay (Editor& editor, const char* id, std::unique_ptr<juce::Component> overlay, int width, int height)
{
    // Every child with that ID is removed, so repeated calls never stack overlays.
    // removeChildComponent does not delete the child, so it is deleted here.
    while (auto* old = editor.deckPanel.findChildWithID (id))
    {
        editor.deckPanel.removeChildComponent (old);
        delete old;
    }

    // Ownership leaves the unique_ptr here. From then on only removeOverlay, or the next
    // showOverlay with the same ID, deletes this overlay.
    auto* panel = overlay.release();
    panel->setComponentID (id);
    editor.deckPanel.addAndMakeVisible (panel);
    // The overlay is centred on the deck. For example, a 500 by 700 panel on a 1000 by 1000 deck
    // gets its top-left corner at (250, 150).
    panel->setBounds (juce::Rectangle<int> (width, height).withCentre (editor.deckPanel.getLocalBounds().getCentre()));
}

void removeOverlay (juce::Component& deckPanel, const char* id)
{
    // At most one overlay is removed. Finding none is not an error, as happens when the close
    // callback runs after the overlay has already gone.
    if (auto* panel = deckPanel.findChildWithID (id))
    {
        deckPanel.removeChildComponent (panel);
        delete panel;
    }
}

void openMetronomeSettings (Editor& editor)
{
    auto safe = juce::Component::SafePointer<Editor> (&editor);
    auto panel = std::make_unique<SettingsPanel> (
        editor.audioProcessor, editor,
        [safe]
        {
            // Never deleted from inside its own callback.
            juce::MessageManager::callAsync (
                [safe]
                {
                    if (auto* target = safe.getComponent())
                        removeOverlay (target->deckPanel, EditorIds::settingsPanel);
                });
        },
        1);
    // Shown at 500 by 700 on the deck, replacing any settings overlay already there.
    showOverlay (editor, EditorIds::settingsPanel, std::move (panel), 500, 700);
}

void openAboutPanel (Editor& editor)
{
    auto safe = juce::Component::SafePointer<Editor> (&editor);
    auto panel = std::make_unique<AboutPanel> (
        [safe]
        {
            if (auto* target = safe.getComponent())
                removeOverlay (target->deckPanel, EditorIds::aboutPanel);
        });
    showOverlay (editor, EditorIds::aboutPanel, std::move (panel), 480, 420);

    // The panel is found again by its ID and brought to the front with focus, so it lies above the
    // other deck children.
    if (auto* shown = editor.deckPanel.findChildWithID (EditorIds::aboutPanel))
    {
        shown->toFront (true);
    }
}

void openPerformanceWindow (Editor& editor)
{
    // Only one performance window is kept. While the SafePointer still points to one, that window
    // is brought forward; once it has been deleted, the pointer reads null and a new window is
    // made.
    if (auto* open = editor.performanceWindow.getComponent())
    {
        open->toFront (true);
        return;
    }

    editor.performanceWindow = new PerformanceWindow (editor.audioProcessor, &editor.getEditorLook());
}

void chooseAudioToImport (Editor& editor)
{
    const auto importChosen = [safe = juce::Component::SafePointer<Editor> (&editor)] (const auto& chosen)
    {
        // Chosen files become full paths and go through filesDropped, just as a drop would. One
        // file therefore opens the import panel and several go to batch import. A cancelled choice
        // gives no paths, so nothing happens.
        juce::StringArray files;
        for (const auto& file : chosen)
            files.add (file.getFullPathName());

        if (auto* target = safe.getComponent(); target != nullptr && ! files.isEmpty())
            target->filesDropped (files, 0, 0);
    };

    // The chooser starts in the user's home folder and lists only the four audio types that drops
    // also accept.
    MultiFileChooser::launch ("Import Audio", juce::File::getSpecialLocation (juce::File::userHomeDirectory),
                              "*.wav;*.aiff;*.mp3;*.flac", importChosen);
}

void chooseReelToOpen (Editor& editor)
{
    const juce::String title ("Open Reel");
    // Folders can be picked as well as files, and whichever was chosen is passed to
    // openReelChosen.
    constexpr int flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles |
                          juce::FileBrowserComponent::canSelectDirectories;
    // The chooser is captured by its own callback, which keeps it alive until launchAsync reports
    // the choice. It starts in the reel library's root folder.
    auto chooser = std::make_shared<juce::FileChooser> (title, editor.audioProcessor.reelLibrary.getLibraryRoot());
    chooser->launchAsync (flags,
                          [safe = juce::Component::SafePointer<Editor> (&editor), chooser] (const juce::FileChooser& fc)
                          {
                              if (auto* target = safe.getComponent())
                                  target->openReelChosen (fc.getResult());
                          });
    ChooserNameField::takeKeys (title, flags);
}

void chooseLibraryFolder (Editor& editor)
{
    const juce::String title ("Select New Reels Library Folder");
    constexpr int flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;
    // As when opening reels, the shared chooser lives as long as its pending callback. Here only
    // folders can be picked.
    auto chooser = std::make_shared<juce::FileChooser> (title, editor.audioProcessor.reelLibrary.getLibraryRoot());
    chooser->launchAsync (flags,
                          [safe = juce::Component::SafePointer<Editor> (&editor), chooser] (const juce::FileChooser& fc)
                          {
                              if (auto* target = safe.getComponent())
                                  target->changeLibraryFolder (fc.getResult());
                          });
    ChooserNameField::takeKeys (title, flags);
}

void switchThirdPartyPlugins (Editor& editor)
{
    // Turning third-party plugins off takes effect at once. Turning them on first needs the user
    // to confirm the warning below.
    if (editor.audioProcessor.enableThirdPartyPlugins.load())
    {
        editor.storeEnable3rdPartyPlugins (false);
        return;
    }

    FlowDialog::ask ("Enable 3rd Party Plugins",
                     "3rd party AUv3 plugins may cause instability or excessive CPU usage.\n\n"
                     "Also, plugin window sizing may not be perfectly compatible with all developers.\n\n"
                     "Enable at your own risk?",
                     2, "Enable", nullptr,
                     [safe = juce::Component::SafePointer<Editor> (&editor)]
                     {
                         // This runs only for the confirming button, and the editor may have
                         // closed in the meantime.
                         if (auto* target = safe.getComponent())
                             target->storeEnable3rdPartyPlugins (true);
                     });
}
} // namespace

void TavrelDelayAudioProcessorEditor::changeLibraryFolder (const juce::File& folder)
{
    // A cancelled chooser gives an empty File, which returns here. So does any path that is not a
    // folder.
    if (folder == juce::File() || ! folder.isDirectory())
        return;

    // The library in use chosen again is only remembered again: the open reel stays.
    const bool anotherLibrary = folder != audioProcessor.reelLibrary.getLibraryRoot();

    // This runs either at once or after settleUnsavedReel has dealt with the open reel, so it
    // checks the editor again through a SafePointer.
    auto change = [safe = juce::Component::SafePointer<Editor> (this), folder, anotherLibrary]
    {
        auto* editor = safe.getComponent();
        if (editor == nullptr)
            return;

        if (anotherLibrary)
        {
            // The reel is ejected unless the tape room is already showing with only the untitled
            // reel, because then no reel is open to put back.
            if (! editor->tapeRoomShowing || editor->audioProcessor.getReelName() != StorageIds::untitledReelName)
                editor->ejectToLibrary();

            // The settings panel the change may have come from lies on the deck, which has gone.
            juce::MessageManager::callAsync (
                [safe]
                {
                    if (auto* later = safe.getComponent())
                        later->closeSettingsOverlay();
                });
        }

        const auto changed = editor->audioProcessor.reelLibrary.setLibraryFolder (folder);

        // The tape room's reel list is refreshed whether or not the change succeeded, so it lists
        // the folder actually in use.
        if (editor->tapeRoom != nullptr)
            editor->tapeRoom->refreshReelList();

        // On failure only the error text is shown, and the success notice is skipped.
        if (changed.failed())
        {
            FlowDialog::notify (SettingsPanelTexts::libraryNotChangedTitle, changed.getErrorMessage(), 2);
            return;
        }

        FlowDialog::notify (SettingsPanelTexts::libraryChangedTitle,
                            SettingsPanelTexts::libraryChangedMessageStart + folder.getFullPathName()
                                + SettingsPanelTexts::libraryChangedMessageEnd,
                            3);
    };

    // A reel is never written into another library: its saves, recovery and auto-save copies go
    // to the library's folder of its name, which in the new library may be another reel. So it
    // is settled as opening another reel settles it, and ejected in its own library first.
    if (anotherLibrary)
        settleUnsavedReel (folder.getFullPathName(), std::move (change));
    else
        change();
}

void TavrelDelayAudioProcessorEditor::handleMenuCommand (int commandId, int trackIndex)
{
    namespace C = MenuCommands;

    // Group-assign IDs form their own range. They are tested first, ahead of the upper limit
    // below.
    if (commandId >= C::firstGroupAssign && commandId <= C::lastGroupAssign)
    {
        assignToGroup (*this, commandId);
        return;
    }

    // Any other ID above loadMainMix is not handled here and is ignored.
    if (commandId > C::loadMainMix)
        return;

    if (commandId == C::loadMainMix)
    {
        // Slot 0 is the snapshot that slotName calls "Main Mix".
        showSnapshotLoadDialog (0);
        return;
    }

    auto& processor = audioProcessor;

    switch (commandId)
    {
        case C::importAudio:
            chooseAudioToImport (*this);
            break;
        case C::bounceMix:
            mixdownButton.triggerClick();
            break;
        case C::closeReel:
        // Both IDs eject the reel in the same way.
        case C::closeReelToo:
            ejectClicked();
            break;
        case C::saveReel:
            saveReelClicked();
            break;
        case C::saveAs:
            showSaveAsDialog();
            break;
        case C::openReel:
            chooseReelToOpen (*this);
            break;
        case C::undo:
            undoButton.triggerClick();
            break;
        case C::cutLoop:
            processor.cutLoopRegion();
            break;
        case C::clearLoopPoints:
            processor.clearLoopPoints();
            repaint();
            break;
        case C::clearTapeDefects:
            processor.clearAllTapeDefects();
            break;
        case C::clearMidiMap:
            processor.clearMidiMap();
            break;
        case C::saveState2:
        case C::saveState3:
        case C::saveState4:
            // Each ID minus this fixed offset is the slot number. Renumbering these IDs in
            // MenuCommands therefore changes which slot they reach.
            showSnapshotSaveDialog (commandId - 10);
            break;
        case C::loadSlot1:
        case C::loadSlot2:
        case C::loadSlot3:
        case C::loadSlot4:
            // The loads use the same scheme with their own offset, so these IDs must keep their
            // distance from the slot numbers.
            showSnapshotLoadDialog (commandId - 14);
            break;
        case C::maskingTape:
            toggleMaskingTape();
            break;
        case C::dustCover:
            toggleDustCover (*this);
            break;
        case C::waveforms:
            waveButton.triggerClick();
            break;
        case C::tooltips:
            // The tooltip window follows the parameter's new state. A missing SHOW_TIPS parameter
            // disables tooltips, because the toggle then returns false.
            tooltipWindow.setEnabled (toggleParameter (processor, ParameterIds::SHOW_TIPS));
            break;
        case C::settings:
            // In the tape room the audio device window opens directly. On the deck, the setup
            // button's own click handling runs instead.
            if (tapeRoomShowing)
                openAudioSetupWindow ({}); // the device window's own entry point (audio device settings)
            else
                setupButton.triggerClick();
            break;
        case C::switchInterface:
            switchInterface (*this);
            break;
        case C::themeColours:
            // The theme editor is not kept by the editor here. closeFlowWindows finds it among the
            // top-level windows and deletes it.
            new ThemeEditorWindow (*this, modernLook);
            break;
        case C::lightDarkTheme:
            flipMinimalTheme (*this);
            break;
        case C::eraseTrack:
            eraseTrack (*this, trackIndex);
            break;
        case C::clearTrackAutomation:
            clearTrackAutomation (*this, trackIndex);
            break;
        case C::reorderTracks:
            // Each callback from the reorder window refreshes the console through the editor's own
            // refreshConsole, if the editor still exists. closeFlowWindows deletes this window
            // when it belongs to this processor.
            new TrackReorderWindow (processor,
                                    [safe = juce::Component::SafePointer<Editor> (this)]
                                    {
                                        if (auto* target = safe.getComponent())
                                            target->refreshConsole();
                                    });
            break;
        case C::createGroup:
            createGroup (*this);
            break;
        case C::renameGroups:
            renameGroups (*this);
            break;
        case C::deleteAllGroups:
            deleteAllGroups (*this);
            break;
        case C::play:
            playButton.triggerClick();
            break;
        case C::stop:
            stopButton.triggerClick();
            break;
        case C::record:
            recordButton.triggerClick();
            break;
        case C::rewind:
            rewindButton.triggerClick();
            break;
        case C::fastForward:
            fastForwardButton.triggerClick();
            break;
        case C::returnToZero:
            returnToZeroButton.triggerClick();
            break;
        case C::loop:
            loopButton.triggerClick();
            break;
        case C::loopIn:
            loopInButton.triggerClick();
            break;
        case C::loopOut:
            loopOutButton.triggerClick();
            break;
        case C::metronome:
            clickButton.triggerClick();
            break;
        case C::metronomeSettings:
            openMetronomeSettings (*this);
            break;
        case C::monitorMute:
            monitorMuteButton.triggerClick();
            break;
        case C::lowCpuMode:
            // The item shows LIGHT_GUI ticked, so choosing it switches low-CPU mode.
            toggleParameter (processor, ParameterIds::LIGHT_GUI);
            repaint();
            break;
        case C::autoWear:
            wearButton.triggerClick();
            break;
        case C::soundOnSound:
            soundOnSoundButton.triggerClick();
            break;
        case C::reverseTape:
            // Reversing only changes the parameter, and repaint lets the deck show it.
            toggleParameter (processor, ParameterIds::REVERSE);
            repaint();
            break;
        case C::autoDisarm:
            // The toggle's new state is also written to the global settings file, so it carries
            // into later sessions.
            writeGlobalSwitch ("disableAutoDisarm", toggleParameter (processor, ParameterIds::DISABLE_AUTO_DISARM));
            refreshConsole();
            break;
        case C::momentaryWind:
            writeGlobalSwitch ("momentaryTransport", toggleParameter (processor, ParameterIds::MOMENTARY_TRANSPORT));
            break;
        case C::varispeedSnap:
        {
            // Musical snap is a processor flag, not a host parameter. It is flipped directly and
            // then stored.
            const bool snap = ! processor.varispeedMusicalSnap.load();
            processor.varispeedMusicalSnap.exchange (snap);
            writeGlobalSwitch ("varispeedMusicalSnap", snap);
            break;
        }
        case C::tapeHiss:
            // Hiss is switched through the inverted DISABLE_NOISE parameter. Unlike the switches
            // above, it is not written to global settings.
            toggleParameter (processor, ParameterIds::DISABLE_NOISE);
            break;
        case C::betaFeedback:
            betaFeedbackButton.triggerClick();
            break;
        case C::about:
            openAboutPanel (*this);
            break;
        case C::musicalKeyboard:
            // Keys the window does not use still reach the editor's shortcuts.
            MusicalTypingWindow::openOrShow (audioProcessor, musicalTypingWindow,
                                             [safe = juce::Component::SafePointer<Editor> (this)] (const juce::KeyPress& key)
                                             { return safe != nullptr && safe->keyPressed (key); });
            break;
        case C::libraryFolder:
            chooseLibraryFolder (*this);
            break;
        case C::performanceMonitor:
            openPerformanceWindow (*this);
            break;
        case C::thirdPartyPlugins:
            switchThirdPartyPlugins (*this);
            break;
        default:
            break;
    }
}

void TavrelDelayAudioProcessorEditor::storeEnable3rdPartyPlugins (bool on)
{
    // The live flag is set first, then stored, so later sessions start the same way.
    audioProcessor.enableThirdPartyPlugins.exchange (on);
    writeGlobalSwitch ("enable3rdPartyPlugins", on);
}

juce::LookAndFeel& TavrelDelayAudioProcessorEditor::getEditorLook()
{
    // The cast gives both branches their common base type. The flag is read at each call, so
    // callers after switchInterface get the new look.
    return useModernUI ? static_cast<juce::LookAndFeel&> (modernLook) : customLook;
}

juce::String TavrelDelayAudioProcessorEditor::slotName (int slot)
{
    // Slots 0 and 1 have fixed names. Any other number n gives "Slot n", so 3 gives "Slot 3".
    if (slot == 0)
        return "Main Mix";

    if (slot == 1)
        return "Auto-Save";

    return "Slot " + juce::String (slot);
}

void TavrelDelayAudioProcessorEditor::closeFlowWindows()
{
    // The loop counts down from the last window. Deleting a window removes it from the top-level
    // list, which would shift the indices of windows not yet visited if it counted up.
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
    {
        auto* window = juce::TopLevelWindow::getTopLevelWindow (i);

        // Only theme and reorder windows tied to this editor or its processor are deleted. Windows
        // belonging to another editor instance stay open.
        if (auto* theme = dynamic_cast<ThemeEditorWindow*> (window); theme != nullptr && theme->editor == this)
            delete theme;
        else if (auto* reorder = dynamic_cast<TrackReorderWindow*> (window);
                 reorder != nullptr && &reorder->processor == &audioProcessor)
            delete reorder;
        else if (window != nullptr &&
                 (&window->getLookAndFeel() == &modernLook || &window->getLookAndFeel() == &customLook))
            window->setLookAndFeel (nullptr); // a dialog still open must not keep a look that may go
    }
}
