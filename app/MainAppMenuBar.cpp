/*
 * Builds the main window's menus on demand from the processor's reel, parameter, group and
 * snapshot state, and routes chosen items either to the editor's handleMenuCommand or to the
 * dialogs opened here. getMenuBarNames picks the short or the full bar by whether a reel is named,
 * and getMenuForIndex dispatches on the menu's name to one make...Menu builder. A timer calls
 * update every 250 ms. update compares the reel name, unsaved flag, current slot, slot snapshots
 * and group names with cached copies, and retitles the window and calls menuItemsChanged only when
 * something differs. Dialog callbacks hold weak references to the bar, so a bar destroyed while a
 * dialog is open gets no call.
 */
#include "app/MainAppMenuBar.h"

#include "app/AppTexts.h"
#include "app/MainWindow.h"
#include "app/SafeAlertWindow.h"
#include "engine/ParameterIds.h"
#include "engine/TavrelDelayAudioProcessor.h"
#include "rack/PluginManagerResult.h"
#include "rack/PluginManagerWindow.h"
#include "rack/PluginScanner.h"
#include "storage/ReelNames.h"
#include "ui/deck/FlowDialog.h"
#include "ui/deck/MenuCommandIds.h"
#include "ui/deck/MenuShortcuts.h"
#include "ui/deck/TavrelDelayAudioProcessorEditor.h"
#include "ui/looks/ModernLookAndFeel.h"
#include "ui/looks/ThemeFile.h"

namespace
{
namespace C = MenuCommands;

// Colour words added to the group submenu names, indexed by group number minus one: group 1 gets "
// (Red)" and group 3 gets " (Green)".
constexpr const char* groupColourWords[] = {" (Red)",    " (Blue)", " (Green)",  " (Yellow)",
                                            " (Purple)", " (Cyan)", " (Orange)", " (Pink)"};

// Fills a PopupMenu::Item in one call; the shortcut is only display text beside the item and binds
// no key.
juce::PopupMenu::Item makeItem (const juce::String& text, int id, bool enabled = true, bool ticked = false,
                                const juce::String& shortcut = {})
{
    juce::PopupMenu::Item item (text);
    item.itemID = id;
    item.isEnabled = enabled;
    item.isTicked = ticked;
    item.shortcutKeyDescription = shortcut;
    return item;
}
} // namespace

// Caches every group's current name so the first update sees no change, then starts the 250 ms
// poll that drives update.
MainAppMenuBar::MainAppMenuBar (TavrelDelayAudioProcessor& p, MainWindow& window) : processor (&p), mainWindow (&window)
{
    for (int g = 1; g <= TavrelDelayAudioProcessor::numGroups; ++g)
        cachedGroupNames.add (processor->getGroupName (g));

    startTimer (250);
}

MainAppMenuBar::~MainAppMenuBar()
{
    stopTimer();
}

TavrelDelayAudioProcessorEditor* MainAppMenuBar::getEditor() const
{
    // Null when the window is gone or its content is not the processor editor (the dynamic_cast
    // fails); every caller treats null as no editor.
    return mainWindow != nullptr ? dynamic_cast<TavrelDelayAudioProcessorEditor*> (mainWindow->getContentComponent())
                                 : nullptr;
}

juce::String MainAppMenuBar::baseReelName() const
{
    return ReelNames::savedReelName (processor->getReelName());
}

bool MainAppMenuBar::hasNamedReel() const
{
    // A reel counts as named unless its name is empty or the untitled placeholder; this decides
    // both the short bar and the File menu's reel items.
    const auto name = processor->getReelName();
    return name.isNotEmpty() && name != AppTexts::untitledReel;
}

juce::String MainAppMenuBar::trackLabel (int track) const
{
    // Track names are stored as state properties keyed "TrackName_" plus the 1-based track number;
    // an empty or missing property leaves the plain "Track n".
    const auto name = processor->parameters.state.getProperty ("TrackName_" + juce::String (track)).toString();
    auto text = "Track " + juce::String (track);

    if (name.isNotEmpty())
        text << " (" << name << ")";

    return text;
}

//==============================================================================
juce::StringArray MainAppMenuBar::getMenuBarNames()
{
    // Without a named reel only File, Setup and Help exist, so the Edit, View, Track, Groups and
    // Transport commands cannot be chosen from the bar.
    if (! hasNamedReel())
        return {"File", "Setup", "Help"};

    return {"File", "Edit", "View", "Track", "Groups", "Transport", "Setup", "Help"};
}

// Dispatches on the name rather than the index because the index shifts between the three-menu and
// eight-menu bars; an unknown name yields an empty menu.
juce::PopupMenu MainAppMenuBar::getMenuForIndex (int, const juce::String& menuName)
{
    if (menuName == "File")
        return makeFileMenu();
    if (menuName == "Edit")
        return makeEditMenu();
    if (menuName == "View")
        return makeViewMenu();
    if (menuName == "Track")
        return makeTrackMenu();
    if (menuName == "Groups")
        return makeGroupsMenu();
    if (menuName == "Transport")
        return makeTransportMenu();
    if (menuName == "Setup")
        return makeSetupMenu();
    if (menuName == "Help")
        return makeHelpMenu();

    return {};
}

juce::String MainAppMenuBar::shortcutText (int command) const
{
    // Without the editor there are no bindings, and the fixed keys show.
    const auto* editor = getEditor();
    // An invalid KeyPress (no binding for the command) gives empty text, so the item shows no
    // shortcut.
    const auto key =
        MenuShortcuts::keyFor (command, editor != nullptr ? editor->shortcutBindings : MenuShortcuts::Bindings{});
    return key.isValid() ? key.getTextDescription() : juce::String();
}

bool MainAppMenuBar::parameterOn (const char* parameterId) const
{
    // Switch parameters are read from their raw value, where anything above 0.5 is on; an unknown
    // id reads as off.
    if (auto* value = processor->parameters.getRawParameterValue (parameterId))
        return value->load() > 0.5f;

    return false;
}

bool MainAppMenuBar::minimalInterfaceOn() const
{
    // The editor's live flag wins; with no editor the theme file's useModernUI switch is read,
    // defaulting to off.
    if (auto* editor = getEditor())
        return editor->useModernUI;

    return ThemeFile::readSwitch ("useModernUI", false);
}

bool MainAppMenuBar::minimalThemeIsDark() const
{
    if (auto* editor = getEditor())
        return editor->modernLook.isDark();

    // No theme file means a light theme; otherwise the file's cBg background colour decides, with
    // a fixed default when the attribute is missing.
    const auto theme = ThemeFile::read();
    if (theme == nullptr)
        return false;

    return ModernLookAndFeel::isDarkBackground (ThemeFile::parseColour (theme->getStringAttribute ("cBg", "ffe2e5e7")));
}

juce::PopupMenu MainAppMenuBar::makeFileMenu()
{
    juce::PopupMenu menu;
    menu.addItem (makeItem ("Open Reel...", C::openReel, true, false, shortcutText (C::openReel)));
    menu.addSeparator();

    // Import, bounce, close and save need a named reel and appear only then; Open and Quit are
    // always present.
    if (hasNamedReel())
    {
        menu.addItem (makeItem ("Import Audio...", C::importAudio));
        menu.addItem (makeItem ("Bounce Mix...", C::bounceMix));
        menu.addSeparator();
        menu.addItem (makeItem ("Close Reel (Return to Library)", C::closeReel));
        menu.addItem (makeItem ("Save Reel", C::saveReel, true, false, shortcutText (C::saveReel)));
        menu.addItem (makeItem ("Save As...", C::saveAs, true, false, shortcutText (C::saveAs)));
        menu.addSeparator();
    }

    menu.addItem (makeItem ("Quit", C::quit));
    return menu;
}

juce::PopupMenu MainAppMenuBar::makeEditMenu()
{
    // Snapshot lookups use the base name, so a recovered reel finds the same slots as the reel it
    // came from.
    const auto base = baseReelName();
    const bool named = base.isNotEmpty() && base != AppTexts::untitledReel;
    // With no named reel every Load Slot item is disabled without querying the library.
    const auto slotExists = [&] (int slot) { return named && processor->reelLibrary.hasSnapshot (base, slot); };

    juce::PopupMenu snapshots;
    snapshots.addSectionHeader ("Save State");
    // Saving to slots 2 to 4 is always enabled, and there is no save item for slot 1, which the
    // load item labels as the auto-saved slot.
    snapshots.addItem (makeItem ("Save State to Slot 2", C::saveState2, true, false, shortcutText (C::saveState2)));
    snapshots.addItem (makeItem ("Save State to Slot 3", C::saveState3, true, false, shortcutText (C::saveState3)));
    snapshots.addItem (makeItem ("Save State to Slot 4", C::saveState4));
    snapshots.addSeparator();
    snapshots.addSectionHeader ("Load State");
    // Loading the main mix needs only a named reel, not a stored snapshot.
    snapshots.addItem (makeItem ("Load Main Mix (Original)", C::loadMainMix, named));
    snapshots.addItem (
        makeItem ("Load Slot 1 (Auto-Saved 10m)", C::loadSlot1, slotExists (1), false, shortcutText (C::loadSlot1)));
    snapshots.addItem (makeItem ("Load Slot 2", C::loadSlot2, slotExists (2), false, shortcutText (C::loadSlot2)));
    snapshots.addItem (makeItem ("Load Slot 3", C::loadSlot3, slotExists (3), false, shortcutText (C::loadSlot3)));
    snapshots.addItem (makeItem ("Load Slot 4", C::loadSlot4, slotExists (4)));

    juce::PopupMenu menu;
    menu.addSubMenu ("Snapshots (Save States)", snapshots, true);
    menu.addSeparator();
    menu.addItem (makeItem ("Clear Loop Points", C::clearLoopPoints));
    menu.addItem (makeItem ("Clear All Tape Defects", C::clearTapeDefects));
    menu.addItem (makeItem ("Clear MIDI Map", C::clearMidiMap));
    return menu;
}

juce::PopupMenu MainAppMenuBar::makeViewMenu()
{
    auto* editor = getEditor();
    const bool minimal = minimalInterfaceOn();
    // The cover item is ticked only when the dust cover exists, is visible, is not lifted and the
    // minimal UI is off; in the minimal UI the item is also disabled.
    const bool coverShown = editor != nullptr && editor->dustCover != nullptr && editor->dustCover->isVisible() &&
                            ! editor->dustCover->isLifted() && ! minimal;

    juce::PopupMenu menu;
    menu.addItem (makeItem ("Masking Tape (Scribble Strip)", C::maskingTape, true,
                            (bool)processor->parameters.state.getProperty ("ShowMaskingTape", false)));
    menu.addItem (makeItem ("Waveform Visualizer", C::waveforms, true, parameterOn (ParameterIds::SHOW_WAVE)));
    menu.addItem (makeItem ("Show Tooltips", C::tooltips, true, parameterOn (ParameterIds::SHOW_TIPS)));
    menu.addSeparator();
    menu.addItem (makeItem ("Show Dust Cover", C::dustCover, ! minimal, coverShown));
    // The label names the interface the command switches to, so it flips with minimal.
    menu.addItem (makeItem (minimal ? "Switch to Normal UI" : "Switch to Minimal UI", C::switchInterface));

    if (minimal)
    {
        menu.addItem (makeItem ("Edit Minimal Theme Colors...", C::themeColours));
        menu.addItem (
            makeItem (minimalThemeIsDark() ? "Minimal UI: Light Mode" : "Minimal UI: Dark Mode", C::lightDarkTheme));
    }

    menu.addSeparator();
    menu.addItem (makeItem ("Musical Keyboard...", C::musicalKeyboard));
    menu.addSeparator();
    menu.addItem (makeItem ("Performance Monitor...", C::performanceMonitor));
    menu.addItem (makeItem ("Low CPU Mode", C::lowCpuMode, true, parameterOn (ParameterIds::LIGHT_GUI)));
    return menu;
}

juce::PopupMenu MainAppMenuBar::makeTrackMenu()
{
    juce::PopupMenu menu;
    menu.addItem (makeItem ("Erase Audio from Track...", C::eraseTrackPicker));
    menu.addItem (makeItem ("Clear Automation from Track...", C::clearAutomationPicker));
    menu.addSeparator();
    menu.addItem (makeItem ("Reorder Tracks...", C::reorderTracks));
    return menu;
}

juce::PopupMenu MainAppMenuBar::makeGroupsMenu()
{
    juce::PopupMenu assign;
    // Each group's submenu lists tracks up to the smaller of the processor's track count and
    // maxTracks.
    const int numTracks = (int)processor->tracks.size();

    for (int g = 1; g <= TavrelDelayAudioProcessor::numGroups; ++g)
    {
        // Inactive groups get no submenu; groupActive is indexed by the group number itself,
        // unlike groupColourWords, which uses g - 1.
        if (! processor->groupActive[(size_t)g])
            continue;

        juce::PopupMenu group;
        // An item is ticked when channelGroups holds this group's number for the track (index
        // track - 1); groupAssignItem packs the group and track into the item id.
        for (int track = 1; track <= numTracks && track <= TavrelDelayAudioProcessor::maxTracks; ++track)
            group.addItem (makeItem (trackLabel (track), C::groupAssignItem (g, track), true,
                                     processor->channelGroups[(size_t)(track - 1)].load() == g));

        auto name = processor->getGroupName (g);
        // An empty group name falls back to "Group g", so group 2 shows as "Group 2 (Blue)".
        if (name.isEmpty())
            name = "Group " + juce::String (g);

        assign.addSubMenu (name + groupColourWords[g - 1], group);
    }

    juce::PopupMenu menu;
    menu.addItem (makeItem ("Create New Group...", C::createGroup));
    menu.addItem (makeItem ("Rename Groups...", C::renameGroups));
    menu.addSeparator();
    menu.addSubMenu ("Assign Tracks...", assign);
    menu.addSeparator();
    menu.addItem (makeItem ("Delete All Groups", C::deleteAllGroups));
    return menu;
}

juce::PopupMenu MainAppMenuBar::makeTransportMenu()
{
    juce::PopupMenu menu;
    menu.addItem (makeItem ("Loop Playback", C::loop, true, processor->loopEnabled.load()));
    // The metronome counts as on exactly when a click track object exists.
    menu.addItem (makeItem ("Metronome (Enable)", C::metronome, true, processor->clickTrack != nullptr));
    menu.addItem (makeItem ("Metronome Settings...", C::metronomeSettings));
    menu.addSeparator();
    menu.addItem (
        makeItem ("Direct Monitor (Mute Input)", C::monitorMute, true, parameterOn (ParameterIds::DIRECT_MON)));
    menu.addItem (makeItem ("Sound On Sound", C::soundOnSound, true, parameterOn (ParameterIds::SOUND_ON_SOUND)));
    menu.addItem (makeItem ("Auto-Wear Tape", C::autoWear, true, parameterOn (ParameterIds::DEGRADE_ON)));
    // Inverted: the item is ticked when the noise is not disabled.
    menu.addItem (makeItem ("Print Tape Hiss", C::tapeHiss, true, ! parameterOn (ParameterIds::DISABLE_NOISE)));
    menu.addItem (makeItem ("Reverse Tape", C::reverseTape, true, parameterOn (ParameterIds::REVERSE)));
    menu.addItem (
        makeItem ("Momentary Rewind/FFWD", C::momentaryWind, true, parameterOn (ParameterIds::MOMENTARY_TRANSPORT)));
    menu.addItem (makeItem ("Snap Varispeed to Musical Intervals", C::varispeedSnap, true,
                            processor->varispeedMusicalSnap.load()));
    menu.addSeparator();
    menu.addItem (
        makeItem ("Disable Auto-Disarm on Stop", C::autoDisarm, true, parameterOn (ParameterIds::DISABLE_AUTO_DISARM)));
    return menu;
}

juce::PopupMenu MainAppMenuBar::makeSetupMenu()
{
    juce::PopupMenu menu;
    // Same command in both cases; without a named reel it is only labelled as the audio device
    // settings.
    menu.addItem (makeItem (hasNamedReel() ? "Settings..." : "Audio Device Settings...", C::settings));
    menu.addSeparator();
    menu.addItem (makeItem ("Change Library Folder...", C::libraryFolder));
    menu.addSeparator();
    menu.addItem (makeItem ("Manage Plugins...", C::pluginManager));
    return menu;
}

juce::PopupMenu MainAppMenuBar::makeHelpMenu()
{
    juce::PopupMenu menu;
    menu.addItem (makeItem ("About Dravin 8...", C::about));
    menu.addSeparator();
    menu.addItem (makeItem ("Send Beta Feedback...", C::betaFeedback));
    return menu;
}

//==============================================================================
void MainAppMenuBar::menuItemSelected (int menuItemID, int)
{
    // The pickers and the plug-in manager are handled here and never reach the editor.
    if (menuItemID == C::eraseTrackPicker || menuItemID == C::clearAutomationPicker)
    {
        openTrackPicker (menuItemID);
        return;
    }

    if (menuItemID == C::pluginManager)
    {
        openPluginManager();
        return;
    }

    // Every other id, Quit included, goes to the editor first with -1 as its argument; with no
    // editor the command is dropped, except that Quit still reaches the application below.
    if (auto* editor = getEditor())
        editor->handleMenuCommand (menuItemID, -1);

    if (menuItemID == C::quit)
        if (auto* app = juce::JUCEApplication::getInstance())
            app->systemRequestedQuit();

    // Refreshes the menus so ticks and labels show the command's effect the next time they are
    // drawn.
    menuItemsChanged();

    // The bar is drawn by the look: installed anew so it takes the new interface's look.
    if (menuItemID == C::switchInterface && mainWindow != nullptr)
    {
        mainWindow->setMenuBar (nullptr);
        mainWindow->setMenuBar (this);
    }
}

void MainAppMenuBar::openTrackPicker (int pickerItem)
{
    // The picker item decides the title here and, in trackPickerFinished, which editor command is
    // sent.
    const auto title = pickerItem == C::eraseTrackPicker ? "Erase Audio" : "Clear Automation";
    auto* dialog = FlowDialog::create (title, "Select a track:", 1);

    juce::StringArray tracks;
    for (int track = 1; track <= (int)processor->tracks.size(); ++track)
        tracks.add (trackLabel (track));

    dialog->addComboBox ("trackIdx", tracks, "Track:");
    // The first track is preselected so OK works at once; with no tracks the box stays empty, its
    // selected id stays 0, and OK sends nothing.
    if (auto* box = dialog->getComboBoxComponent ("trackIdx"); box != nullptr && box->getNumItems() > 0)
        box->setSelectedId (1, juce::dontSendNotification);

    FlowDialog::addButton (*dialog, "OK", 1);
    FlowDialog::addButton (*dialog, "Cancel", 0);
    // The callback holds a weak reference, so a dialog answered after the bar is destroyed does
    // nothing.
    FlowDialog::show (
        dialog,
        [weak = juce::WeakReference<MainAppMenuBar> (this), pickerItem] (int result, SafeAlertWindow& shown)
        {
            if (auto* bar = weak.get())
                bar->trackPickerFinished (result, pickerItem, shown);
        });
    // Focus goes to the dialog after it is shown so its keys work without a click.
    dialog->grabKeyboardFocus();
}

void MainAppMenuBar::trackPickerFinished (int result, int pickerItem, SafeAlertWindow& dialog)
{
    // Only result 1 (OK) acts; any other result just refreshes the menus.
    if (result == 1)
    {
        const auto* box = dialog.getComboBoxComponent ("trackIdx");
        // Combo box ids start at 1 in list order, so chosen - 1 is the 0-based track index sent as
        // the command argument; track 1 is sent as 0.
        const int chosen = box != nullptr ? box->getSelectedId() : 0;

        if (chosen >= 1)
            if (auto* editor = getEditor())
                editor->handleMenuCommand (pickerItem == C::eraseTrackPicker ? C::eraseTrack : C::clearTrackAutomation,
                                           chosen - 1);
    }

    menuItemsChanged();
}

void MainAppMenuBar::openPluginManager()
{
    // The plug-in files are discovered before the window opens; the window gets them together with
    // the known list to compare against.
    const PluginScanner scanner (processor->pluginFormatManager, processor->knownPluginList);
    const auto files = scanner.discoverPluginFiles();

    // The window pointer is not stored; the bar hears back only through the weak-referenced
    // callback.
    new PluginManagerWindow (files, &processor->knownPluginList,
                             [weak = juce::WeakReference<MainAppMenuBar> (this)] (const juce::StringArray& toScan,
                                                                                  const juce::StringArray& toRemove)
                             {
                                 if (auto* bar = weak.get())
                                     bar->applyPluginManagerChanges (toScan, toRemove);
                             });
}

void MainAppMenuBar::applyPluginManagerChanges (const juce::StringArray& filesToScan,
                                                const juce::StringArray& filesToRemove)
{
    PluginManagerResult::apply (*processor, filesToScan, filesToRemove);
}

//==============================================================================
juce::String MainAppMenuBar::makeTitle (const juce::String& reelName, bool unsaved, int currentSlot)
{
    juce::String title (AppTexts::applicationName);

    // An empty reel name or the untitled placeholder gives the bare application name.
    if (reelName.isEmpty() || reelName == AppTexts::untitledReel)
        return title;

    title << " - " << reelName;

    // Slot 1 is marked as the auto-save and slots 2 to 4 by number; any other slot adds nothing.
    // For reel "Song", slot 3 and unsaved changes, the title is the application name plus " - Song
    // [SLOT 3]*".
    if (currentSlot == 1)
        title << "  [AUTO-SAVE]";
    else if (currentSlot >= 2 && currentSlot <= 4)
        title << "  [SLOT " << currentSlot << "]";

    if (unsaved)
        title << "*";

    return title;
}

void MainAppMenuBar::timerCallback()
{
    update();
}

void MainAppMenuBar::update()
{
    // Secondary windows float over the main window only while this program is in front.
    const bool foreground = juce::Process::isForegroundProcess();
    // Always-on-top is changed only when the foreground state flips, once per change rather than
    // on every tick.
    if (foreground != appInForeground)
    {
        appInForeground = foreground;
        // Walks every top-level window except the main window, counting down.
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
            if (auto* window = juce::TopLevelWindow::getTopLevelWindow (i); window != nullptr && window != mainWindow)
                window->setAlwaysOnTop (foreground);
    }

    bool groupNamesChanged = false;
    for (int g = 1; g <= TavrelDelayAudioProcessor::numGroups; ++g)
    {
        const auto name = processor->getGroupName (g);
        // The cache grows when it holds fewer names than there are groups, and that counts as a
        // change.
        if (cachedGroupNames.size() < g)
        {
            cachedGroupNames.add (name);
            groupNamesChanged = true;
        }
        else if (cachedGroupNames[g - 1] != name)
        {
            cachedGroupNames.set (g - 1, name);
            groupNamesChanged = true;
        }
    }

    const auto reelName = processor->getReelName();
    const bool dirty = processor->hasUnsavedChanges();
    const int slot = processor->currentSlot.load();
    const auto base = baseReelName();
    // All four slots are sampled because the Edit menu enables its Load Slot items from them.
    std::array<bool, 4> slots{};
    for (int k = 1; k <= 4; ++k)
        slots[(size_t)(k - 1)] = processor->reelLibrary.hasSnapshot (base, k);

    // Any change in the title inputs or in the slot snapshots retitles the window and refreshes
    // the menus; the early return skips the group-name check because menuItemsChanged already
    // covers it.
    if (reelName != lastReelName || dirty != lastDirty || slots != lastSlotExists || slot != lastCurrentSlot)
    {
        lastReelName = reelName;
        lastDirty = dirty;
        lastSlotExists = slots;
        lastCurrentSlot = slot;

        if (mainWindow != nullptr)
            mainWindow->setName (makeTitle (reelName, dirty, slot));

        menuItemsChanged();
        return;
    }

    // A group name change alone only refreshes the menus, because the title does not contain group
    // names.
    if (groupNamesChanged)
        menuItemsChanged();
}
