#include "app/MainAppMenuBar.h"
#include "app/MainWindow.h"
#include "app/SafeAlertWindow.h"
#include "rack/PluginEditorWindow.h"
#include "rack/SafePluginScanner.h"
#include "rack/SlotEditorWindows.h"
#include "rack/TrackInsertWindow.h"
#include "tests/block/FakePlugin.h"
#include "tests/flows/FlowsTestSupport.h"
#include "tests/support/MenuKeys.h"
#include "engine/tape/TapeDefectCell.h"
#include "storage/GuardedXmlReader.h"
#include "storage/StateXmlIds.h"
#include "ui/deck/EditorIds.h"
#include "ui/deck/MenuCommandIds.h"
#include "ui/deck/ShortcutActions.h"
#include "ui/instruments/InternalInstrumentWindow.h"
#include "ui/panels/ImportPanel.h"
#include "ui/panels/PerformanceWindow.h"
#include "ui/panels/ThemeEditorWindow.h"
#include "ui/panels/TrackReorderWindow.h"

#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <thread>

using namespace FlowsTest;

namespace
{
/** The main window (whose content is the editor) with the menu bar installed. */
struct MenuBarFixture : public FlowsFixture
{
    void SetUp() override
    {
        FlowsFixture::SetUp();
        editor.reset(); // the window makes its own
        window = std::make_unique<MainWindow> ("Velmora Dravin 8", *processor);
        bar = std::make_unique<MainAppMenuBar> (*processor, *window);
        window->setMenuBar (bar.get());
    }

    void TearDown() override
    {
        dismissAllDialogs();
        window->setMenuBar (nullptr);
        bar.reset();
        window.reset();
        FlowsFixture::TearDown();
    }

    TavrelDelayAudioProcessorEditor& windowEditor()
    {
        return *dynamic_cast<TavrelDelayAudioProcessorEditor*> (window->getContentComponent());
    }

    juce::PopupMenu menu (const juce::String& name) { return bar->getMenuForIndex (0, name); }

    std::unique_ptr<MainWindow> window;
    std::unique_ptr<MainAppMenuBar> bar;
};

struct FoundItem
{
    bool found = false;
    int id = 0;
    bool enabled = false;
    bool ticked = false;
    juce::String shortcut;
    const juce::PopupMenu* subMenu = nullptr;
};

FoundItem findItem (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& item = it.getItem();
        if (item.text == text)
            return {true, item.itemID, item.isEnabled, item.isTicked, item.shortcutKeyDescription, item.subMenu.get()};
    }
    return {};
}

/** The texts of the menu's own items (not of its sub-menus), separators and headers left out. */
juce::StringArray itemTexts (const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
        if (! it.getItem().isSeparator && ! it.getItem().isSectionHeader)
            texts.add (it.getItem().text);
    return texts;
}
} // namespace

TEST (MenuBarTitle, NamesTheReelItsSlotAndUnsavedChanges)
{
    const struct
    {
        const char* reel;
        bool unsaved;
        int slot;
        const char* title;
    } cases[] = {
        {"", true, 0, "Velmora Dravin 8"},
        {"Untitled", true, 3, "Velmora Dravin 8"},
        {"Song", false, 0, "Velmora Dravin 8 - Song"},
        {"Song", true, 0, "Velmora Dravin 8 - Song*"},
        {"Song", false, 1, "Velmora Dravin 8 - Song  [AUTO-SAVE]"},
        {"Song", true, 3, "Velmora Dravin 8 - Song  [SLOT 3]*"},
        {"Song (Recovered)", false, 0, "Velmora Dravin 8 - Song (Recovered)"},
    };

    for (const auto& c : cases)
        EXPECT_EQ (MainAppMenuBar::makeTitle (c.reel, c.unsaved, c.slot), juce::String (c.title))
            << c.reel << " " << c.slot;
}

TEST_F (MenuBarFixture, TheWindowTitleFollowsTheOpenReel)
{
    bar->update();
    EXPECT_EQ (window->getName(), "Velmora Dravin 8");

    makeReel ("Song");
    ASSERT_TRUE (windowEditor().openReelAndResetView ("Song", 0));
    bar->update();
    EXPECT_EQ (window->getName(), "Velmora Dravin 8 - Song");

    processor->unsavedChanges = true;
    bar->update();
    EXPECT_EQ (window->getName(), "Velmora Dravin 8 - Song*");

    // A loaded snapshot slot shows in brackets.
    ASSERT_TRUE (processor->saveReel (3).wasOk());
    ASSERT_TRUE (processor->loadReel ("Song", 3));
    processor->clearUnsavedChanges();
    bar->update();
    EXPECT_EQ (window->getName(), "Velmora Dravin 8 - Song  [SLOT 3]");

    // The timer keeps it current on its own.
    processor->unsavedChanges = true;
    EXPECT_TRUE (runMessagesUntil ([&] { return window->getName().endsWith ("*"); }));
}

namespace
{
/** The device's callbacks: blocks on a thread of their own, a little faster than real time. */
struct BlocksRunning
{
    explicit BlocksRunning (TavrelDelayAudioProcessor& processor)
        : thread (
              [this, &processor]
              {
                  juce::AudioBuffer<float> buffer (24, 512);
                  juce::MidiBuffer midi;

                  while (! stop)
                  {
                      buffer.clear();
                      {
                          const juce::ScopedLock callback (processor.getCallbackLock());
                          processor.processBlock (buffer, midi);
                      }
                      ++blocks;
                      std::this_thread::sleep_for (std::chrono::milliseconds (5));
                  }
              })
    {
    }

    ~BlocksRunning()
    {
        stop = true;
        thread.join();
    }

    /** Lets blocks that may have started before now end. */
    bool passSome()
    {
        const int until = blocks + 3;
        return runMessagesUntil ([&] { return blocks >= until; });
    }

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread thread;
};

/** A left-button mouse event on a component at a position in its coordinates. */
juce::MouseEvent leftMouseAt (juce::Component& component, juce::Point<float> position)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, now, position, now, 1, false);
}
} // namespace

// Faders that automation playback moves are not the user's changes: a reel opened and played
// with its channels in Read (or in Touch or Latch, untouched) keeps its title without "*", so
// closing it asks nothing. What the user does while it plays still marks it.
TEST_F (MenuBarFixture, PlayingAutomationLeavesTheReelUnchangedAndWhatTheUserDoesChangesIt)
{
    using P = TavrelDelayAudioProcessor;
    auto& p = *processor;
    p.setRateAndBufferSizeDetails (48000.0, 512);
    p.prepareToPlay (48000.0, 512);

    // A reel saved with a fade on track 1 in Read, track 2 in Touch and track 3 in Latch.
    makeReel ("Song");
    ASSERT_TRUE (windowEditor().openReelAndResetView ("Song", 0));
    {
        const juce::ScopedLock lanes (p.automationLock);

        for (int row = 0; row < P::automationPoints; ++row)
        {
            p.automationData.setSample (0, row, 0.2f + 0.7f * (float)juce::jmin (row, 300) / 300.0f);
            p.automationData.setSample (1, row, 0.3f);
            p.automationData.setSample (2, row, 0.4f);
        }
    }
    p.setAutomationMode (0, P::automationRead);
    p.setAutomationMode (1, P::automationTouch);
    p.setAutomationMode (2, P::automationLatch);
    ASSERT_TRUE (p.saveReel (0).wasOk());

    ASSERT_TRUE (windowEditor().openReelAndResetView ("Song", 0));
    bar->update();
    ASSERT_EQ (window->getName(), "Velmora Dravin 8 - Song");

    // PLAY: the faders follow their lanes, and the parameter tree takes their values.
    windowEditor().playButton.triggerClick();
    BlocksRunning audio (p);
    const auto normalised = [&] (int track)
    { return p.parameters.getParameter ("VOL_" + juce::String (track))->getValue(); };
    const auto stored = [&] (int track)
    {
        const auto id = "VOL_" + juce::String (track);
        return (float)p.parameters.state.getChildWithProperty ("id", id).getProperty ("value") ==
               p.parameters.getRawParameterValue (id)->load();
    };

    ASSERT_TRUE (runMessagesUntil (
        [&]
        {
            return normalised (1) > 0.5f && std::abs (normalised (2) - 0.3f) < 1.0e-3f &&
                   std::abs (normalised (3) - 0.4f) < 1.0e-3f && stored (1) && stored (2) && stored (3);
        }));
    runMessages (300); // the title's and the tree's timers come round
    EXPECT_EQ (window->getName(), "Velmora Dravin 8 - Song");
    EXPECT_FALSE (p.hasUnsavedChanges());

    // While it plays: a fader the user moves, a channel put in Write, and a touched Touch or
    // Latch fader (held still: what is recorded is its value) each change the reel.
    auto& console = *windowEditor().console;
    auto& offFader = console.strips[4]->volumeFader;
    ASSERT_GT (offFader.getHeight(), 0);

    const struct
    {
        const char* name;
        std::function<void()> act, undo;
    } cases[] = {
        {"fader moved",
         [&]
         {
             const auto x = (float)offFader.getWidth() / 2.0f;
             offFader.mouseDown (leftMouseAt (offFader, {x, 10.0f}));
             offFader.mouseDrag (leftMouseAt (offFader, {x, 30.0f}));
             offFader.mouseUp (leftMouseAt (offFader, {x, 30.0f}));
         },
         [] {}},
        {"Write", [&] { p.setAutomationMode (5, P::automationWrite); },
         [&] { p.setAutomationMode (5, P::automationOff); }},
        {"Touch touched", [&] { console.strips[1]->volumeFader.onDragStart(); },
         [&] { console.strips[1]->volumeFader.onDragEnd(); }},
        {"Latch touched", [&] { console.strips[2]->volumeFader.onDragStart(); },
         [&]
         {
             // A latched channel writes until the tape stops.
             console.strips[2]->volumeFader.onDragEnd();
             p.setTransportState (P::transportStop);
             ASSERT_TRUE (audio.passSome());
             p.setTransportState (P::transportPlay);
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (audio.passSome());
        p.clearUnsavedChanges(); // as a save does
        ASSERT_TRUE (audio.passSome());
        runMessages (300);
        ASSERT_TRUE (runMessagesUntil ([&] { return window->getName() == "Velmora Dravin 8 - Song"; })) // the title's timer
            << window->getName();

        c.act();
        EXPECT_TRUE (runMessagesUntil ([&] { return window->getName() == "Velmora Dravin 8 - Song*"; }));
        c.undo();
    }
}

// What the reel keeps besides parameters and tapes: the defect map, the automation lanes and
// modes, the tracks' input sources and the zero point. Each change the user makes on the deck or
// the console, by the button or menu they use, puts "*" in the title (so quitting asks).
TEST_F (MenuBarFixture, DefectsAutomationModesSourcesAndTheZeroPointChangeTheReel)
{
    needWindowOnDisplay (*window);
    makeReel ("Song");
    ASSERT_TRUE (windowEditor().openReelAndResetView ("Song", 0));
    auto& deck = windowEditor();
    auto& console = *deck.console;
    auto& strip = *console.strips[2];
    auto& tapeStrip = deck.tapeStrip;
    ASSERT_GT (tapeStrip.getWidth(), 0);

    const auto chooseFrom = [] (juce::Button& button, const juce::PopupMenu& menu, const char* item)
    {
        ASSERT_TRUE (MenuKeys::openAndChoose (button, [&button] { button.triggerClick(); }, menu, {item}));
    };

    const struct
    {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        {"a brush stroke on the tape strip",
         [&]
         {
             tapeStrip.brushType = TapeDefectKind::dropout;
             const auto at = juce::Point<float> ((float) tapeStrip.getWidth() / 3.0f, (float) tapeStrip.getHeight() / 2.0f);
             tapeStrip.mouseDown (leftMouseAt (tapeStrip, at));
             tapeStrip.mouseUp (leftMouseAt (tapeStrip, at));
             tapeStrip.brushType = 0;
         }},
        {"CLR", [&] { deck.clearDefectsButton.triggerClick(); }},
        {"Clear All Tape Defects", [&] { bar->menuItemSelected (MenuCommands::clearTapeDefects, 1); }},
        {"Clear Automation on the strip",
         [&]
         {
             strip.handleContextMenuResult (3);
             ASSERT_TRUE (answer ("Clear Automation?", "CLEAR"));
         }},
        {"Clear Automation from Track...",
         [&]
         {
             bar->menuItemSelected (MenuCommands::clearAutomationPicker, 3);
             ASSERT_TRUE (answer ("Clear Automation", "OK"));
         }},
        {"a strip's automation mode", [&] { chooseFrom (strip.autoButton, strip.buildAutomationModeMenu(), "Read"); }},
        {"an aux return's automation mode",
         [&] { chooseFrom (console.aux1AutoButton, console.buildAuxAutomationMenu (24), "Touch"); }},
        {"a track's input source",
         [&] { chooseFrom (strip.sourceButton, strip.buildInputSourceMenu(), "From Aux 1 (Left)"); }},
        {"ZERO", [&] { deck.zeroButton.triggerClick(); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        processor->clearUnsavedChanges(); // as a save does
        ASSERT_TRUE (runMessagesUntil ([&] { return window->getName() == "Velmora Dravin 8 - Song"; }));

        c.act();
        EXPECT_TRUE (runMessagesUntil ([&] { return window->getName() == "Velmora Dravin 8 - Song*"; }));
    }

    EXPECT_EQ (processor->automationModes[2].load(), TavrelDelayAudioProcessor::automationRead);
    EXPECT_EQ (processor->automationModes[24].load(), TavrelDelayAudioProcessor::automationTouch);
    EXPECT_EQ (processor->trackInputSources[2], 300);
}

// The console's groups are the reel's: their names, and groups 5 to 8 once made, come back with
// the reel, and tracks in them link again. Naming, making and assigning them changes the reel. A
// reel saved before groups were kept opens with the new console's groups.
TEST_F (MenuBarFixture, GroupNamesAndTheGroupsMadeComeBackWithTheReel)
{
    makeReel ("Song");
    makeReel ("Other");
    ASSERT_TRUE (windowEditor().openReelAndResetView ("Song", 0));
    auto& p = *processor;

    const auto changed = [&] { return runMessagesUntil ([&] { return window->getName().endsWith ("*"); }); };
    const auto saved = [&]
    {
        ASSERT_TRUE (p.saveReel (0).wasOk());
        ASSERT_TRUE (runMessagesUntil ([&] { return window->getName() == "Velmora Dravin 8 - Song"; }));
    };

    // Two new groups, 5 and 6, named as they are made.
    for (const char* name : {"Brass", "Strings"})
    {
        saved();
        bar->menuItemSelected (MenuCommands::createGroup, 4);
        auto* dialog = waitForDialog ("Create Group");
        ASSERT_NE (dialog, nullptr);
        dialog->getTextEditor ("grpName")->setText (name);
        ASSERT_TRUE (answer ("Create Group", "Save"));
        EXPECT_TRUE (changed()) << name;
    }

    saved();
    bar->menuItemSelected (MenuCommands::renameGroups, 4);
    auto* rename = waitForDialog ("Rename Groups");
    ASSERT_NE (rename, nullptr);
    rename->getTextEditor ("grp1")->setText ("Drums");
    ASSERT_TRUE (answer ("Rename Groups", "Save Names"));
    EXPECT_TRUE (changed());

    saved();
    bar->menuItemSelected (MenuCommands::groupAssignItem (5, 1), 4);
    bar->menuItemSelected (MenuCommands::groupAssignItem (5, 2), 4);
    EXPECT_TRUE (changed());
    saved();

    // Another reel has the new console's groups; the reel opened again has its own.
    ASSERT_TRUE (windowEditor().openReelAndResetView ("Other", 0));
    EXPECT_EQ (p.getGroupName (1), "Group 1");
    EXPECT_FALSE (p.isGroupActive (5));

    ASSERT_TRUE (windowEditor().openReelAndResetView ("Song", 0));
    EXPECT_EQ (p.getGroupName (1), "Drums");
    EXPECT_EQ (p.getGroupName (5), "Brass");
    EXPECT_EQ (p.getGroupName (6), "Strings");
    EXPECT_TRUE (p.isGroupActive (5));
    EXPECT_TRUE (p.isGroupActive (6));
    EXPECT_FALSE (p.isGroupActive (7));
    EXPECT_TRUE (findItem (menu ("Groups"), "Brass (Purple)").found);
    EXPECT_FALSE (p.hasUnsavedChanges());

    // Tracks 1 and 2 link in group 5 again: arming one arms both.
    auto& strip1 = *windowEditor().console->strips[0];
    strip1.armButton.triggerClick();
    EXPECT_TRUE (runMessagesUntil ([&] { return p.tracks[0].armed; }));
    EXPECT_TRUE (p.tracks[1].armed);
    strip1.armButton.triggerClick();
    EXPECT_TRUE (runMessagesUntil ([&] { return ! p.tracks[0].armed && ! p.tracks[1].armed; }));

    // The same reel as an older program saved it, without its groups: it opens, with the new
    // console's groups; its tracks keep their group number, which links nothing now.
    const auto settingsFile = root().getChildFile ("Song").getChildFile ("settings.xml");
    auto settings = GuardedXmlReader::parseFile (settingsFile);
    ASSERT_NE (settings, nullptr);
    auto* rack = settings->getChildByName (StateXmlIds::RACK_STATE);
    ASSERT_NE (rack, nullptr);
    ASSERT_NE (rack->getChildByName (StateXmlIds::GROUPS), nullptr);
    rack->deleteAllChildElementsWithTagName (StateXmlIds::GROUPS);
    ASSERT_TRUE (settings->writeTo (settingsFile));

    ASSERT_TRUE (windowEditor().openReelAndResetView ("Other", 0));
    ASSERT_TRUE (windowEditor().openReelAndResetView ("Song", 0));
    EXPECT_EQ (p.getReelName(), "Song");
    EXPECT_EQ (p.getGroupName (1), "Group 1");
    EXPECT_FALSE (p.isGroupActive (5));
    EXPECT_EQ (p.channelGroups[0].load(), 5);
    EXPECT_FALSE (p.hasUnsavedChanges());
}

TEST_F (MenuBarFixture, TheShortBarWithoutAReelAndTheFullBarWithOne)
{
    EXPECT_EQ (bar->getMenuBarNames(), juce::StringArray ({"File", "Setup", "Help"}));
    EXPECT_EQ (itemTexts (menu ("File")), juce::StringArray ({"Open Reel...", "Quit"}));
    EXPECT_TRUE (findItem (menu ("Setup"), "Audio Device Settings...").found);
    EXPECT_EQ (findItem (menu ("File"), "Open Reel...").id, MenuCommands::openReel);
    EXPECT_EQ (findItem (menu ("File"), "Quit").id, MenuCommands::quit);

    makeReel ("Song");
    ASSERT_TRUE (windowEditor().openReelAndResetView ("Song", 0));

    EXPECT_EQ (bar->getMenuBarNames(),
               juce::StringArray ({"File", "Edit", "View", "Track", "Groups", "Transport", "Setup", "Help"}));
    EXPECT_EQ (itemTexts (menu ("File")),
               juce::StringArray ({"Open Reel...", "Import Audio...", "Bounce Mix...", "Close Reel (Return to Library)",
                                   "Save Reel", "Save As...", "Quit"}));
    EXPECT_TRUE (findItem (menu ("Setup"), "Settings...").found);
    EXPECT_EQ (menu ("Nonsense").getNumItems(), 0);
}

TEST_F (MenuBarFixture, SaveReelShowsItsBindingOrCtrlS)
{
    makeReel ("Song");
    ASSERT_TRUE (windowEditor().openReelAndResetView ("Song", 0));

    const auto ctrlS = juce::KeyPress ('s', juce::ModifierKeys::ctrlModifier, 0).getTextDescription();
    EXPECT_EQ (findItem (menu ("File"), "Save Reel").shortcut, ctrlS);

    const juce::KeyPress f5 (juce::KeyPress::F5Key);
    windowEditor().shortcutBindings["Save Reel"] = f5;
    EXPECT_EQ (findItem (menu ("File"), "Save Reel").shortcut, f5.getTextDescription());
}

TEST_F (MenuBarFixture, SnapshotItemsAreEnabledOnceTheirSlotExists)
{
    makeReel ("Song");
    ASSERT_TRUE (windowEditor().openReelAndResetView ("Song", 0));

    EXPECT_TRUE (findItem (menu ("Edit"), "Load Main Mix (Original)").enabled);
    EXPECT_FALSE (findItem (menu ("Edit"), "Load Slot 3").enabled);

    ASSERT_TRUE (processor->saveReel (3).wasOk());
    const auto slot3 = findItem (menu ("Edit"), "Load Slot 3");
    EXPECT_TRUE (slot3.enabled);
    EXPECT_EQ (slot3.id, MenuCommands::loadSlot3);
    EXPECT_FALSE (findItem (menu ("Edit"), "Load Slot 2").enabled);

    // A recovered reel offers the slots of its base name.
    processor->setReelName ("Song (Recovered)");
    EXPECT_TRUE (findItem (menu ("Edit"), "Load Slot 3").enabled);
}

TEST_F (MenuBarFixture, GroupSubMenusNumberTheirTracks)
{
    makeReel ("Song", 16);
    ASSERT_TRUE (windowEditor().openReelAndResetView ("Song", 0));
    processor->parameters.state.setProperty ("TrackName_2", "Bass", nullptr);
    for (int g = 1; g <= 8; ++g)
        processor->groupActive[(size_t)g] = g == 1 || g == 3;
    processor->channelGroups[4] = 3;

    const auto groupsMenu = menu ("Groups");
    const auto assign = findItem (groupsMenu, "Assign Tracks...");
    ASSERT_NE (assign.subMenu, nullptr);
    const auto groups = itemTexts (*assign.subMenu);
    ASSERT_EQ (groups.size(), 2);
    EXPECT_TRUE (groups[0].endsWith (" (Red)"));
    EXPECT_TRUE (groups[1].endsWith (" (Green)"));

    const auto green = findItem (*assign.subMenu, groups[1]);
    ASSERT_NE (green.subMenu, nullptr);
    EXPECT_EQ (itemTexts (*green.subMenu).size(), 16);
    EXPECT_EQ (itemTexts (*green.subMenu)[1], "Track 2 (Bass)");

    const auto track5 = findItem (*green.subMenu, "Track 5");
    EXPECT_EQ (track5.id, 7304);
    EXPECT_EQ (track5.id, MenuCommands::groupAssignItem (3, 5));
    EXPECT_TRUE (track5.ticked);
    EXPECT_FALSE (findItem (*green.subMenu, "Track 6").ticked);

    // Choosing it reaches the dispatcher: track 5 leaves group 3.
    bar->menuItemSelected (7304, 4);
    EXPECT_EQ (processor->channelGroups[4].load(), 0);
}

TEST_F (MenuBarFixture, TicksFollowTheProcessor)
{
    makeReel ("Song");
    ASSERT_TRUE (windowEditor().openReelAndResetView ("Song", 0));

    auto* noise = processor->parameters.getParameter ("DISABLE_NOISE");
    noise->setValueNotifyingHost (0.0f);
    EXPECT_TRUE (findItem (menu ("Transport"), "Print Tape Hiss").ticked);
    noise->setValueNotifyingHost (1.0f);
    EXPECT_FALSE (findItem (menu ("Transport"), "Print Tape Hiss").ticked);

    processor->loopEnabled = true;
    EXPECT_TRUE (findItem (menu ("Transport"), "Loop Playback").ticked);

    // The minimal interface offers its theme items.
    EXPECT_FALSE (findItem (menu ("View"), "Edit Minimal Theme Colors...").found);
    bar->menuItemSelected (MenuCommands::switchInterface, 2);
    EXPECT_TRUE (windowEditor().useModernUI);
    EXPECT_TRUE (findItem (menu ("View"), "Switch to Normal UI").found);
    EXPECT_TRUE (findItem (menu ("View"), "Edit Minimal Theme Colors...").found);
    EXPECT_FALSE (findItem (menu ("View"), "Show Dust Cover").enabled);
    bar->menuItemSelected (MenuCommands::switchInterface, 2);
}

TEST_F (MenuBarFixture, TheTrackPickerSendsTheChosenTrackOrNothing)
{
    makeReel ("Song");
    ASSERT_TRUE (windowEditor().openReelAndResetView ("Song", 0));
    processor->parameters.state.setProperty ("TrackName_2", "Bass", nullptr);
    processor->automationModes[0] = TavrelDelayAudioProcessor::automationWrite;

    bar->menuItemSelected (MenuCommands::clearAutomationPicker, 3);
    auto* picker = waitForDialog ("Clear Automation");
    ASSERT_NE (picker, nullptr);
    auto* box = picker->getComboBoxComponent ("trackIdx");
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getNumItems(), 8);
    EXPECT_EQ (box->getItemText (1), "Track 2 (Bass)");
    EXPECT_EQ (box->getSelectedId(), 1);

    ASSERT_TRUE (answer ("Clear Automation", "Cancel"));
    EXPECT_EQ (processor->automationModes[0].load(), TavrelDelayAudioProcessor::automationWrite);

    bar->menuItemSelected (MenuCommands::clearAutomationPicker, 3);
    ASSERT_TRUE (answer ("Clear Automation", "OK"));
    EXPECT_EQ (processor->automationModes[0].load(), TavrelDelayAudioProcessor::automationOff);
}

TEST_F (MenuBarFixture, PluginManagerChangesForgetAtOnceOrScanNewFiles)
{
    auto& list = processor->knownPluginList;
    for (const auto* file : {"/plugins/Keep.vst3", "/plugins/Drop.vst3"})
    {
        juce::PluginDescription description;
        description.name = juce::File (file).getFileNameWithoutExtension();
        description.fileOrIdentifier = file;
        description.pluginFormatName = "VST3";
        description.uniqueId = description.name.hashCode();
        list.addType (description);
    }

    const auto listFile = Platform::getUserDataFolder().getChildFile ("known_plugins.xml");
    listFile.deleteFile();

    // Only removals: the list is written at once.
    bar->applyPluginManagerChanges ({"/plugins/Keep.vst3"}, {"/plugins/Drop.vst3"});
    ASSERT_EQ (list.getNumTypes(), 1);
    EXPECT_EQ (list.getTypes()[0].fileOrIdentifier, "/plugins/Keep.vst3");
    ASSERT_TRUE (listFile.existsAsFile());
    EXPECT_FALSE (listFile.loadFileAsString().contains ("Drop.vst3"));

    // A file not known yet is scanned instead.
    listFile.deleteFile();
    bar->applyPluginManagerChanges ({"/plugins/Keep.vst3", "/plugins/New.vst3"}, {});
    EXPECT_EQ (SafePluginScanner::getNumRunning(), 1);
    EXPECT_TRUE (runMessagesUntil ([] { return SafePluginScanner::getNumRunning() == 0; }));
}

//==============================================================================
// The keys the menus show, pressed as the window system delivers them.

namespace
{
namespace C = MenuCommands;
namespace S = ShortcutActions;

/** A key as X11 hands it over: a letter pressed with Shift has its capital as key code, and with
    Ctrl its control character as text. */
juce::KeyPress asDelivered (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const auto code = (juce::juce_wchar)key.getKeyCode();
    if (! juce::CharacterFunctions::isLetter (code) || code > 'z')
        return key;

    const auto upper = juce::CharacterFunctions::toUpperCase (code);
    const auto typed = mods.isShiftDown() ? upper : juce::CharacterFunctions::toLowerCase (code);
    return juce::KeyPress ((int)typed, mods, mods.isCtrlDown() ? upper - '@' : typed);
}

/** Gives target the keyboard focus and waits for it. A grab while target's window does not have
    the window system's focus yet only asks for it; the grab that follows its arrival takes it. */
bool takeFocus (juce::Component& target)
{
    return runMessagesUntil (
        [&]
        {
            if (! target.hasKeyboardFocus (false))
                target.grabKeyboardFocus();
            return target.hasKeyboardFocus (false);
        });
}

/** A key pressed while target holds the focus, through its window's peer: to the focused
    component first, then up its parents. */
bool pressIn (juce::Component& target, const juce::KeyPress& key)
{
    if (! takeFocus (target))
    {
        ADD_FAILURE() << "the keyboard focus never came to " << target.getName();
        return false;
    }
    return target.getPeer()->handleKeyPress (asDelivered (key));
}

const juce::KeyPress ctrlS ('s', juce::ModifierKeys::ctrlModifier, 0);

/** The open file chooser window with that title (the framework's own, with no desktop one). */
juce::Component* openChooser (const juce::String& title)
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::TopLevelWindow::getTopLevelWindow (i));
            box != nullptr && box->getName() == title)
            return box;
    return nullptr;
}

/** Main window, bar and a reel with changes; the tests need a real window on a display. */
struct MenuKeysFixture : public MenuBarFixture
{
    void SetUp() override
    {
        MenuBarFixture::SetUp();
        needWindowOnDisplay (*window);
        processor->musicalTypingGlobal = false;
    }

    void TearDown() override
    {
        closeChooser();
        dismissAllDialogs();
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
            if (auto* other = juce::TopLevelWindow::getTopLevelWindow (i); other != nullptr && other != window.get())
                delete other;
        MenuBarFixture::TearDown();
    }

    /** Cancels an open chooser ("Open Reel" or "Import Audio"); the chooser deletes its window
        once told, so it must never be deleted here as a stray window. */
    static void closeChooser()
    {
        for (const auto* title : {"Open Reel", "Import Audio"})
        {
            if (auto* chooser = openChooser (title))
            {
                chooser->exitModalState (0);
                runMessagesUntil ([title] { return openChooser (title) == nullptr; });
            }
        }
    }

    void openSongWithChanges()
    {
        makeReel ("Song");
        ASSERT_TRUE (windowEditor().openReelAndResetView ("Song", 0));
        processor->unsavedChanges = true;
    }

    /** The save a menu key started has run: no changes left and no progress window. */
    bool saved()
    {
        return runMessagesUntil (
            [&] { return ! processor->hasUnsavedChanges() && juce::Component::getNumCurrentlyModalComponents() == 0; });
    }

    /** A plug-in for an editor window; outlives the windows, which TearDown closes. */
    std::unique_ptr<FakePlugin> plugin = std::make_unique<FakePlugin> (0, 2);

    struct ShownKey
    {
        juce::String item;
        int command;
        juce::KeyPress key;
    };

    /** Every item of every menu of the bar (sub-menus included) that shows a key. */
    std::vector<ShownKey> shownKeys()
    {
        std::vector<ShownKey> keys;
        const auto names = bar->getMenuBarNames();
        for (int i = 0; i < names.size(); ++i)
        {
            const auto shown = bar->getMenuForIndex (i, names[i]);
            for (juce::PopupMenu::MenuItemIterator it (shown, true); it.next();)
                if (const auto& item = it.getItem(); item.shortcutKeyDescription.isNotEmpty())
                    keys.push_back (
                        {item.text, item.itemID, juce::KeyPress::createFromDescription (item.shortcutKeyDescription)});
        }
        return keys;
    }

    /** Presses each key the menus show in the main window and sees its item's work start;
        returns the commands of the keys pressed. */
    std::set<int> pressEveryShownKey()
    {
        const auto dialog = [] (const char* title)
        { return [title] { return FlowDialog::findOpenDialog (title) != nullptr; }; };
        const std::map<int, std::function<bool()>> started{
            {C::openReel, [] { return openChooser ("Open Reel") != nullptr; }},
            {C::saveReel,
             [this]
             {
                 bar->update();
                 return saved() && ! window->getName().endsWith ("*");
             }},
            {C::saveAs, dialog ("Save As...")},
            {C::saveState2, dialog ("Save to Slot 2?")},
            {C::loadSlot3, dialog ("Load Slot 3?")},
        };

        std::set<int> pressed;
        for (const auto& shown : shownKeys())
        {
            const auto work = started.find (shown.command);
            if (work == started.end())
            {
                ADD_FAILURE() << "\"" << shown.item << "\" shows a key this test does not try";
                continue;
            }

            processor->unsavedChanges = true;
            EXPECT_TRUE (pressIn (windowEditor(), shown.key)) << shown.item;
            EXPECT_TRUE (runMessagesUntil (work->second)) << shown.item;
            pressed.insert (shown.command);

            closeChooser();
            dismissAllDialogs();
            runMessagesUntil ([] { return juce::Component::getNumCurrentlyModalComponents() == 0; });
        }
        return pressed;
    }
};
} // namespace

TEST_F (MenuKeysFixture, EveryKeyTheMenusShowRunsItsItemInTheMainWindow)
{
    // The library: only "Open Reel..." shows a key; the reel's keys are not there to press.
    EXPECT_EQ (pressEveryShownKey(), std::set<int> ({C::openReel}));
    EXPECT_FALSE (pressIn (windowEditor(), ctrlS));

    // A reel, with two snapshot actions bound in the Shortcuts tab.
    openSongWithChanges();
    windowEditor().shortcutBindings[S::saveState2] = juce::KeyPress (juce::KeyPress::F5Key);
    windowEditor().shortcutBindings[S::loadState3] = juce::KeyPress ('l', juce::ModifierKeys::ctrlModifier, 0);
    EXPECT_EQ (pressEveryShownKey(),
               std::set<int> ({C::openReel, C::saveReel, C::saveAs, C::saveState2, C::loadSlot3}));
}

TEST_F (MenuKeysFixture, ABindingKeepsItsKeyAndTheMenuShowsWhatEachKeyDoes)
{
    openSongWithChanges();
    auto& editor = windowEditor();

    // Ctrl+S bound to "Play / Stop": it plays, saves nothing, and "Save Reel" shows no key.
    editor.shortcutBindings[S::playStop] = ctrlS;
    EXPECT_EQ (findItem (menu ("File"), "Save Reel").shortcut, juce::String());
    EXPECT_TRUE (pressIn (editor, ctrlS));
    EXPECT_EQ (processor->transportState.load(), TavrelDelayAudioProcessor::transportPlay);
    processor->setTransportState (TavrelDelayAudioProcessor::transportStop);
    runMessages (50);
    EXPECT_TRUE (processor->hasUnsavedChanges());

    // "Save Reel" bound to F6: shown, and it saves.
    const juce::KeyPress f6 (juce::KeyPress::F6Key);
    editor.shortcutBindings[S::saveReel] = f6;
    EXPECT_EQ (findItem (menu ("File"), "Save Reel").shortcut, f6.getTextDescription());
    EXPECT_TRUE (pressIn (editor, f6));
    EXPECT_TRUE (saved());
}

TEST_F (MenuKeysFixture, MenuKeysWorkFromTheWindowsOverTheMainWindow)
{
    openSongWithChanges();
    auto& editor = windowEditor();

    // An insert window, an instrument window (its editor holds the focus), the musical keyboard
    // and a plug-in's editor window, each with the key handler the program gives it.
    processor->addBuiltInInstrument (1);
    auto* inserts = new TrackInsertWindow (*processor, 0);
    auto* instrument = new InternalInstrumentWindow (*processor, *processor->instruments.back());
    editor.handleMenuCommand (C::musicalKeyboard, -1);
    auto* pluginWindow = createPluginEditorWindow (*processor, new juce::GenericAudioProcessorEditor (*plugin),
                                                   plugin.get(), SlotEditorWindows::mainEditorKeys (*processor));
    ASSERT_NE (pluginWindow, nullptr);
    ASSERT_NE (editor.musicalTypingWindow.getComponent(), nullptr);
    ASSERT_NE (instrument->getEditor(), nullptr);

    editor.handleMenuCommand (C::performanceMonitor, -1);
    editor.handleMenuCommand (C::themeColours, -1);
    editor.handleMenuCommand (C::reorderTracks, -1);
    auto* performance = findWindow<PerformanceWindow>();
    auto* theme = findWindow<ThemeEditorWindow>();
    auto* reorder = findWindow<TrackReorderWindow>();
    ASSERT_NE (performance, nullptr);
    ASSERT_NE (theme, nullptr);
    ASSERT_NE (reorder, nullptr);

    const std::pair<const char*, juce::Component*> targets[] = {{"inserts", inserts},
                                                                {"instrument", instrument->getEditor()},
                                                                {"musical keyboard", editor.musicalTypingWindow},
                                                                {"plug-in", pluginWindow},
                                                                {"performance monitor", performance},
                                                                {"theme colours", theme},
                                                                {"track order", reorder}};
    for (const auto& [name, target] : targets)
    {
        processor->unsavedChanges = true;
        EXPECT_TRUE (pressIn (*target, ctrlS)) << name;
        EXPECT_TRUE (saved()) << name;
    }

    // The window's own keys come first: Escape closes the insert window, not a dialog.
    EXPECT_TRUE (pressIn (*inserts, juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (findWindow<TrackInsertWindow>(), nullptr);

    // Ctrl+Shift+S from the instrument window asks for the new name.
    EXPECT_TRUE (
        pressIn (*instrument->getEditor(),
                 juce::KeyPress ('s', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_NE (waitForDialog ("Save As..."), nullptr);
}

TEST_F (MenuKeysFixture, SmallWindowsOpenOverTheMiddleOfTheMainWindowAndOnTheScreen)
{
    openSongWithChanges();
    const auto userArea = MainWindow::getMainUserArea();
    const auto reorderItem = findItem (menu ("Track"), "Reorder Tracks...");
    ASSERT_TRUE (reorderItem.found);

    // Track > Reorder Tracks... through the bar, and the minimal look's theme colours (whose item
    // the bar shows only in that look) through the same command.
    const struct
    {
        const char* what;
        std::function<void()> open;
        std::function<juce::Component*()> find;
    } windows[] = {
        {"reorder", [&] { bar->menuItemSelected (reorderItem.id, 0); }, [] { return findWindow<TrackReorderWindow>(); }},
        {"theme", [&] { windowEditor().handleMenuCommand (MenuCommands::themeColours, -1); },
         [] { return findWindow<ThemeEditorWindow>(); }},
    };

    // The main window as it starts (the whole work area), moved and made smaller, and half off
    // the screen's right edge.
    const juce::Rectangle<int> mainWindowBounds[] = {
        window->getBounds(), {900, 300, 800, 600}, {userArea.getRight() - 400, 200, 800, 600}};

    for (const auto& small : windows)
    {
        for (const auto& mainBounds : mainWindowBounds)
        {
            window->setBounds (mainBounds);
            small.open();
            auto* opened = small.find();
            ASSERT_NE (opened, nullptr) << small.what;
            ASSERT_TRUE (opened->getPeer() != nullptr && opened->getPeer()->getNativeHandle() != nullptr);

            const auto shown = opened->getScreenBounds();
            const auto main = window->getScreenBounds();
            EXPECT_TRUE (userArea.contains (shown)) << small.what << " " << shown.toString();
            EXPECT_FALSE (shown.intersects (window->getMenuBarComponent()->getScreenBounds()))
                << small.what << " " << shown.toString();
            EXPECT_EQ (shown.getCentreY(), main.getCentreY()) << small.what << " " << main.toString();
            // Over the main window's middle, unless that would put it off the screen's side (a
            // window manager may also have moved the main window when it was set).
            const auto halfWidth = shown.getWidth() / 2;
            const auto centreX =
                juce::jlimit (userArea.getX() + halfWidth, userArea.getRight() - halfWidth, main.getCentreX());
            EXPECT_NEAR (shown.getCentreX(), centreX, 1) << small.what << " " << main.toString();

            delete opened;
        }
    }
}

//==============================================================================
// File > Import Audio...: several files at once, or a path typed into the "file:" field.

namespace
{
/** Types text into the field as the keyboard does, a key per character; false at the first key
    nothing took. */
bool typeKeys (juce::Component& field, const juce::String& text)
{
    for (auto character : text)
    {
        const auto shift = juce::CharacterFunctions::isUpperCase (character) ? juce::ModifierKeys::shiftModifier : 0;
        if (! pressIn (field, juce::KeyPress ((int)character, shift, character)))
        {
            ADD_FAILURE() << "nothing took the key '" << juce::String::charToString (character) << "'";
            return false;
        }
    }
    return true;
}

/** Set once the listing of a folder has ended and its listeners (told in one round, this one
    among them) have heard so. */
struct ListingHeard : private juce::ChangeListener
{
    ListingHeard (juce::DirectoryContentsList& listToHear, const juce::File& folderToList)
        : list (listToHear), folder (folderToList)
    {
        list.addChangeListener (this);
    }
    ~ListingHeard() override { list.removeChangeListener (this); }

    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        finished = list.getDirectory() == folder && ! list.isStillLoading();
    }

    juce::DirectoryContentsList& list;
    const juce::File folder;
    bool finished = false;
};

} // namespace

TEST_F (MenuKeysFixture, TheImportChooserTakesATypedPathAndSeveralPickedFiles)
{
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the desktop's own file dialog is installed";

    openSongWithChanges();
    const auto folder = temp / "Takes";
    ASSERT_TRUE (folder.createDirectory());
    writeShortWav (folder.getChildFile ("Bass.wav"));
    writeShortWav (folder.getChildFile ("Drums.wav"));

    const auto openImportChooser = [this]() -> juce::TextEditor*
    {
        windowEditor().handleMenuCommand (C::importAudio, -1);
        if (! runMessagesUntil ([] { return openChooser ("Import Audio") != nullptr; }))
            return nullptr;
        return findInside<juce::TextEditor> (*openChooser ("Import Audio"));
    };

    // A whole path to a file typed and one Enter: the file opens, as in a desktop's dialog.
    auto* field = openImportChooser();
    ASSERT_NE (field, nullptr);

    // Delete (with the character DEL, as X11 gives it) types nothing.
    pressIn (*field, juce::KeyPress (juce::KeyPress::deleteKey, {}, (juce::juce_wchar)0x7f));
    EXPECT_TRUE (field->isReadOnly());
    EXPECT_FALSE (field->getText().containsChar ((juce::juce_wchar)0x7f));

    ASSERT_TRUE (typeKeys (*field, folder.getChildFile ("Bass.wav").getFullPathName()));
    EXPECT_TRUE (pressIn (*field, juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (runMessagesUntil ([] { return openChooser ("Import Audio") == nullptr; }));

    auto* panel = dynamic_cast<ImportPanel*> (windowEditor().deckPanel.findChildWithID (EditorIds::importPanel));
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->filePath, folder.getChildFile ("Bass.wav").getFullPathName());
    windowEditor().closeImportPanel();

    // A folder typed, then both its files picked in the list: the list's pick is what opens.
    field = openImportChooser();
    ASSERT_NE (field, nullptr);
    auto* list = findInside<juce::FileListComponent> (*openChooser ("Import Audio"));
    ASSERT_NE (list, nullptr);
    // The list clears its selection when it hears of a new folder, which can be after the
    // listing ends: pick only once it has heard of the typed one.
    const ListingHeard heard (list->directoryContentsList, folder);
    ASSERT_TRUE (typeKeys (*field, folder.getFullPathName()));
    EXPECT_TRUE (pressIn (*field, juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (runMessagesUntil ([&] { return heard.finished && list->directoryContentsList.getNumFiles() == 2; }));
    list->selectRangeOfRows (0, 1);
    EXPECT_TRUE (field->isReadOnly());

    auto* open = findInside<juce::TextButton> (*openChooser ("Import Audio"), "Open");
    ASSERT_NE (open, nullptr);
    open->triggerClick();

    auto* batch = waitForDialog ("Batch Import");
    ASSERT_NE (batch, nullptr);
    EXPECT_TRUE (
        batch->getProperties()[SafeAlertWindow::bodyTextProperty].toString().startsWith ("Importing 2 files."));
}
