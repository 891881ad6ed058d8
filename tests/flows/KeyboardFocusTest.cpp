#include "app/SafeAlertWindow.h"
#include "tests/flows/FlowsTestSupport.h"
#include "tests/instrumentui/RhythmUiTestSupport.h"
#include "ui/deck/EditorIds.h"
#include "ui/deck/MenuCommandIds.h"
#include "ui/deck/TapeRoomTexts.h"
#include "ui/instruments/BuiltInRhythmEditor.h"
#include "ui/instruments/BuiltInRhythmEditorIds.h"
#include "ui/instruments/InstrumentPresetMenu.h"
#include "ui/looks/ChooserNameField.h"
#include "ui/panels/ImportPanel.h"
#include "ui/panels/SettingsPanel.h"
#include "ui/panels/SettingsPanelTexts.h"
#include "ui/panels/SystemTab.h"

#include <functional>

using namespace FlowsTest;

// Where the keys go in the program's windows: the main window's keys (Space plays and stops) keep
// working after a field of the deck was edited, and a dialog that asks for a name takes what the
// user types at once. Keys and clicks arrive through the windows' peers, as the window system
// delivers them.

namespace
{
/** Gives target the keyboard focus as the window system does when its window comes to the
    front, and waits for it. */
bool focusAsFront (juce::Component& target)
{
    return runMessagesUntil (
        [&]
        {
            if (! target.hasKeyboardFocus (true))
                target.grabKeyboardFocus();
            return target.hasKeyboardFocus (true);
        });
}

/** Keys typed into the window of target, one by one, as X11 delivers them. */
void typeInto (juce::Component& target, const juce::String& text)
{
    for (const auto character : text)
        target.getPeer()->handleKeyPress (juce::KeyPress ((int)character, {}, character));
}

/** The open file chooser window with that title, waited for. */
juce::FileChooserDialogBox* waitForChooser (const juce::String& title)
{
    runMessagesUntil ([&] { return ChooserNameField::findChooser (title) != nullptr; });
    return ChooserNameField::findChooser (title);
}

/** Cancels the chooser with that title if it is still open and waits until it has gone. */
void cancelChooser (const juce::String& title)
{
    if (auto* box = ChooserNameField::findChooser (title))
    {
        box->exitModalState (0);
        runMessagesUntil ([&] { return ChooserNameField::findChooser (title) == nullptr; });
    }
}

} // namespace

// The focus that comes to the window itself (at the start, when the window system brings it to
// the front with nothing in it focused) goes on to the deck, which hears the keys.
TEST_F (MainWindowFixture, TheWindowPassesItsFocusToTheDeck)
{
    openSong();
    window->grabKeyboardFocus();
    ASSERT_TRUE (focusAsFront (*window));

    EXPECT_TRUE (deck().hasKeyboardFocus (false));
    EXPECT_TRUE (spacePlays());
}

// A time typed into the counter or a name into a strip's masking tape: however the field closes
// (Return, Escape or a click beside it), Space plays at once, with no click on the deck first.
TEST_F (MainWindowFixture, SpacePlaysAtOnceAfterAFieldOfTheDeckCloses)
{
    openSong();
    deck().handleMenuCommand (MenuCommands::maskingTape, -1);
    auto& counter = deck().counterLabel;
    auto& trackName = deck().console->strips[0]->nameLabel;
    ASSERT_TRUE (trackName.isShowing());
    ASSERT_TRUE (focusAsFront (deck()));

    const auto pressKey = [this] (int code)
    { return [this, code] { window->getPeer()->handleKeyPress (juce::KeyPress (code)); }; };
    const struct
    {
        const char* field;
        juce::Label& label;
        const char* typed;
        const char* closedBy;
        std::function<void()> close;
    } cases[] = {
        {"counter", counter, "0130", "Return", pressKey (juce::KeyPress::returnKey)},
        {"counter", counter, "0130", "Escape", pressKey (juce::KeyPress::escapeKey)},
        {"counter", counter, "0130", "a click beside it", [&] { clickAt (counter, {-40, counter.getHeight() / 2}); }},
        {"track name", trackName, "Bass", "Return", pressKey (juce::KeyPress::returnKey)},
        {"track name", trackName, "Bass", "Escape", pressKey (juce::KeyPress::escapeKey)},
    };

    for (const auto& c : cases)
    {
        const auto where = juce::String (c.field) + " closed by " + c.closedBy;
        clickAt (c.label, c.label.getLocalBounds().getCentre());
        ASSERT_TRUE (runMessagesUntil (
            [&]
            {
                auto* field = c.label.getCurrentTextEditor();
                return field != nullptr && field->hasKeyboardFocus (false);
            }))
            << where << ": the field never had the focus";
        typeInto (*window, c.typed);

        c.close();
        ASSERT_TRUE (runMessagesUntil ([&] { return ! c.label.isBeingEdited(); })) << where;
        runMessages (20);

        EXPECT_TRUE (spacePlays()) << where;
    }

    // What was typed and committed took effect.
    EXPECT_EQ (processor->parameters.state.getProperty ("TrackName_1").toString(), "Bass");
}

// A notice or a question gives the keys back when it closes, however it closes (Return, a click
// on its button, Escape): Ctrl+S saves the reel at once, with no click on the window first, and
// the save's progress window gives them back in turn. No window manager hands the focus on here,
// as none may on the user's desktop: the windows do it.
TEST_F (MainWindowFixture, CtrlSSavesAtOnceAfterANoticeOrAQuestionCloses)
{
    openSong();
    const auto wav = temp / "take.wav";
    writeShortWav (wav);
    const auto centreOf = [] (juce::Component& c) { return c.getLocalBounds().getCentre(); };
    const auto importPanel = [this]
    { return dynamic_cast<ImportPanel*> (deck().deckPanel.findChildWithID (EditorIds::importPanel)); };

    // The user's report: a file longer than the rest of the tape, dropped near its end and printed.
    const auto importPastTheEnd = [&]
    {
        deck().filesDropped ({wav.getFullPathName()}, 10, 10);
        auto* panel = importPanel();
        ASSERT_NE (panel, nullptr);
        panel->insertSlider.setValue (3.95);
        clickAt (panel->printButton, centreOf (panel->printButton));
    };
    const auto groups = [this] (bool eighthFree)
    {
        for (int g = 1; g <= TavrelDelayAudioProcessor::numGroups; ++g)
            processor->groupActive[(size_t)g] = ! eighthFree || g < TavrelDelayAudioProcessor::numGroups;
        deck().handleMenuCommand (MenuCommands::createGroup, -1);
    };
    const auto key = [] (int code) { return [code] (juce::AlertWindow& d) { d.getPeer()->handleKeyPress (juce::KeyPress (code)); }; };
    const auto clickOk = [&] (juce::AlertWindow& d)
    {
        auto* ok = findInside<juce::TextButton> (d, "OK");
        ASSERT_NE (ok, nullptr);
        clickAt (*ok, centreOf (*ok));
    };

    const struct
    {
        const char* title;
        const char* closedBy;
        std::function<void()> open;
        std::function<void (juce::AlertWindow&)> close;
    } cases[] = {
        {ImportPanel::incompleteTitle, "Return", importPastTheEnd, key (juce::KeyPress::returnKey)},
        {ImportPanel::incompleteTitle, "a click on OK", importPastTheEnd, clickOk},
        {"Group Limit Reached", "Return", [&] { groups (false); }, key (juce::KeyPress::returnKey)}, // the system's box
        {"Create Group", "Escape", [&] { groups (true); }, key (juce::KeyPress::escapeKey)},           // a question
    };

    const juce::KeyPress ctrlS ('s', juce::ModifierKeys::ctrlModifier, 'S' - '@'); // as X11 delivers it

    for (const auto& c : cases)
    {
        const auto where = juce::String (c.title) + " closed by " + c.closedBy;
        ASSERT_TRUE (focusAsFront (deck())) << where;
        processor->unsavedChanges = true;

        c.open();
        auto* dialog = waitForDialog (c.title);
        ASSERT_NE (dialog, nullptr) << where;
        ASSERT_NE (dialog->getPeer()->getNativeHandle(), nullptr) << where;
        ASSERT_TRUE (focusAsFront (*dialog)) << where;

        juce::Component::SafePointer<juce::Component> open (dialog);
        c.close (*dialog);
        ASSERT_TRUE (runMessagesUntil ([&] { return open == nullptr; })) << where;

        if (! pressInFocusedWindow (ctrlS))
        {
            ADD_FAILURE() << where << ": the keys went nowhere";
            continue;
        }
        EXPECT_TRUE (runMessagesUntil (
            [&] { return ! processor->hasUnsavedChanges() && juce::Component::getNumCurrentlyModalComponents() == 0; }))
            << where;

        // The save's progress window gave them back too: the next key works as well.
        EXPECT_TRUE (window->getPeer()->isFocused() && deck().hasKeyboardFocus (true)) << where << ": after the save";
    }
}

// Every dialog that asks for a name opens with the caret in its field and the field's text
// selected, so what the user types replaces it; Escape still cancels.
TEST_F (MainWindowFixture, EveryNameDialogTakesTheTypedNameAtOnce)
{
    makeReel ("Song");
    auto& room = *deck().tapeRoom;
    room.refreshReelList();
    const auto selectSong = [&room]
    {
        room.refreshReelList();
        room.listBox.selectRow (0);
    };

    juce::TextButton presetButton ("Default");
    juce::String presetName ("Default");
    auto presetMenu = std::make_shared<InstrumentPresetMenu> (
        &presetButton, presetName, "MonoBass", [] { return std::make_unique<juce::XmlElement> ("PRESET"); },
        [] (const juce::XmlElement&) {}, temp / "presets");

    const struct
    {
        const char* title;
        const char* field;
        const char* proposed;
        bool needsReel;
        std::function<void()> open;
    } dialogs[] = {
        {"Rename Tape", TapeRoomTexts::nameField, "Song", false, [&] { selectSong(); room.renameButton.triggerClick(); }},
        {"Duplicate Tape", TapeRoomTexts::nameField, "Song Copy", false,
         [&] { selectSong(); room.duplicateButton.triggerClick(); }},
        {"Create New Reel", TapeRoomTexts::nameField, "New Tape", false, [&] { room.newButton.triggerClick(); }},
        {"Save As...", "newName", "Song Copy", true, [&] { deck().handleMenuCommand (MenuCommands::saveAs, -1); }},
        {"Create Group", "grpName", nullptr, true, [&] { deck().handleMenuCommand (MenuCommands::createGroup, -1); }},
        {"Rename Groups", "grp1", "Drums", true, [&] { deck().handleMenuCommand (MenuCommands::renameGroups, -1); }},
        {"Save Preset", InstrumentPresetMenu::nameField, "My Preset", true,
         [&] { presetMenu->handlePresetMenuChoice (InstrumentPresetMenu::savePreset); }},
    };

    for (const auto& d : dialogs)
    {
        if (d.needsReel && processor->getReelName() != "Song")
        {
            openSong();
            processor->groupActive[1] = true;
            processor->setGroupName (1, "Drums");
        }

        d.open();
        auto* dialog = waitForDialog (d.title);
        ASSERT_NE (dialog, nullptr) << d.title;
        ASSERT_NE (dialog->getPeer()->getNativeHandle(), nullptr) << d.title;
        auto* field = dialog->getTextEditor (d.field);
        ASSERT_NE (field, nullptr) << d.title;

        // The window system brings the new window to the front and gives it the focus.
        ASSERT_TRUE (focusAsFront (*dialog)) << d.title;
        EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), field) << d.title;
        if (d.proposed != nullptr) // a new group proposes the number it got
        {
            EXPECT_EQ (field->getText(), d.proposed) << d.title;
        }
        EXPECT_EQ (field->getHighlightedRegion(), juce::Range<int> (0, field->getTotalNumChars())) << d.title;

        typeInto (*dialog, "Zed");
        EXPECT_EQ (field->getText(), "Zed") << d.title;

        juce::Component::SafePointer<juce::Component> open (dialog);
        dialog->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
        EXPECT_TRUE (runMessagesUntil ([&] { return open == nullptr || ! open->isCurrentlyModal(); })) << d.title;
    }

    // Cancelled, each changed nothing.
    EXPECT_EQ (libraryFolders(), juce::StringArray ({"Song"}));
    EXPECT_EQ (processor->getGroupName (1), "Drums");
    EXPECT_EQ (presetName, "Default");
}

// The user's report: RENAME, a new name typed and Return renames the tape.
TEST_F (MainWindowFixture, ANameTypedIntoRenameAndReturnRenamesTheTape)
{
    makeReel ("Song");
    auto& room = *deck().tapeRoom;
    room.refreshReelList();
    room.listBox.selectRow (0);
    room.renameButton.triggerClick();

    auto* dialog = waitForDialog (TapeRoomTexts::renameTitle);
    ASSERT_NE (dialog, nullptr);
    ASSERT_TRUE (focusAsFront (*dialog));
    typeInto (*dialog, "Fresh");
    dialog->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));

    EXPECT_TRUE (runMessagesUntil ([&] { return libraryFolders() == juce::StringArray ({"Fresh"}); }))
        << libraryFolders().joinIntoString (", ");
}

// Every file chooser the program opens takes the keys in its name field at once: a path typed
// as soon as it appears lands there, and Return opens what it names (a file, or in a chooser of
// folders, a folder).
TEST_F (MainWindowFixture, EveryFileChooserTakesATypedPathAndReturnOpensIt)
{
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the desktop's own file dialog is installed";

    makeReel ("Song");
    makeReel ("Take");
    auto& room = *deck().tapeRoom;
    const auto elsewhere = temp / "Elsewhere";
    ASSERT_TRUE (elsewhere.createDirectory());
    const auto pointerTo = [&] (const char* reel)
    {
        const auto pointer = elsewhere.getChildFile (juce::String (reel) + ".reel");
        EXPECT_TRUE (pointer.replaceWithText ("reel"));
        return pointer.getFullPathName();
    };
    const auto kick = elsewhere.getChildFile ("Kick.wav");
    writeShortWav (kick);
    const auto newLibrary = [&] (const char* name)
    {
        const auto folder = temp / name;
        EXPECT_TRUE (folder.createDirectory());
        return folder.getFullPathName();
    };

    auto rhythmSlot = RhythmUiTest::addRhythmSlot (*processor);
    BuiltInRhythmEditor rhythm (*processor, rhythmSlot.get());
    SettingsPanel settings (*processor, deck(), [] {}, 2);
    auto* system = dynamic_cast<SystemTab*> (settings.tabs.getTabContentComponent (2));
    ASSERT_NE (system, nullptr);

    const auto importedFile = [this]
    {
        auto* panel = dynamic_cast<ImportPanel*> (deck().deckPanel.findChildWithID (EditorIds::importPanel));
        return panel != nullptr ? panel->filePath : juce::String();
    };
    const auto menu = [this] (int command) { return [this, command] { deck().handleMenuCommand (command, -1); }; };
    const auto reelIs = [this] (const char* reel) { return [this, reel] { return processor->getReelName() == reel; }; };
    const auto libraryIs = [this] (const juce::String& folder)
    { return [this, folder] { return root().getFullPathName() == folder; }; };

    const struct
    {
        const char* opener;
        const char* title;
        juce::String typed;
        std::function<void()> open;
        std::function<bool()> opened;
    } choosers[] = {
        {"File > Open Reel", "Open Reel", pointerTo ("Song"), menu (MenuCommands::openReel), reelIs ("Song")},
        {"OPEN...", TapeRoomTexts::openChooserTitle, pointerTo ("Take"), [&] { room.openButton.triggerClick(); },
         reelIs ("Take")},
        {"File > Import Audio", "Import Audio", kick.getFullPathName(), menu (MenuCommands::importAudio),
         [&] { return importedFile() == kick.getFullPathName(); }},
        {"Load Sample", RhythmEditorIds::loadSampleTitle, kick.getFullPathName(),
         [&] { rhythm.handleSampleMenuChoice (0, 1); },
         [&] { return rhythmSlot->rhythmEngine->samplePath[0] == kick.getFullPathName(); }},
        {"Change Library Folder", "Select New Reels Library Folder", newLibrary ("Library A"),
         menu (MenuCommands::libraryFolder), libraryIs ((temp / "Library A").getFullPathName())},
        {"CHANGE LIBRARY", TapeRoomTexts::libraryChooserTitle, newLibrary ("Library B"),
         [&] { room.libraryButton.triggerClick(); }, libraryIs ((temp / "Library B").getFullPathName())},
        {"System page", SettingsPanelTexts::libraryChooserTitle, newLibrary ("Library C"),
         [&] { system->libraryButton.triggerClick(); }, libraryIs ((temp / "Library C").getFullPathName())},
    };

    for (const auto& c : choosers)
    {
        SCOPED_TRACE (c.opener);
        c.open();
        auto* box = waitForChooser (c.title);
        ASSERT_NE (box, nullptr);
        ASSERT_NE (box->getPeer()->getNativeHandle(), nullptr);
        auto* field = findInside<juce::TextEditor> (*box);
        ASSERT_NE (field, nullptr);

        // The window system brings the new window to the front and gives it the focus.
        ASSERT_TRUE (focusAsFront (*box));
        EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), field);

        typeInto (*box, c.typed);
        EXPECT_EQ (field->getText(), c.typed);
        if (field->getText() == c.typed)
        {
            box->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
            EXPECT_TRUE (runMessagesUntil ([&] { return ChooserNameField::findChooser (c.title) == nullptr; }));

            // A new library first settles the open reel's unsaved changes (the sample loaded above).
            if (FlowDialog::findOpenDialog ("Open Reel") != nullptr)
            {
                EXPECT_TRUE (answer ("Open Reel", "Don't Save"));
                EXPECT_TRUE (answer ("Discard Changes?", "Yes, Discard"));
            }

            EXPECT_TRUE (runMessagesUntil (c.opened));
        }

        cancelChooser (c.title);
        dismissAllDialogs();
        deck().closeImportPanel();
    }
}

// In a chooser of files, Return on a typed folder goes into it, as desktop dialogs do, rather
// than opening it as a reel.
TEST_F (MainWindowFixture, ReturnOnAFolderTypedIntoOpenReelGoesIntoIt)
{
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the desktop's own file dialog is installed";

    const auto elsewhere = temp / "Elsewhere";
    ASSERT_TRUE (elsewhere.createDirectory());
    deck().handleMenuCommand (MenuCommands::openReel, -1);
    auto* box = waitForChooser ("Open Reel");
    ASSERT_NE (box, nullptr);
    ASSERT_TRUE (focusAsFront (*box));

    typeInto (*box, elsewhere.getFullPathName());
    box->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    runMessages (50);
    auto* browser = findInside<juce::FileBrowserComponent> (*box);
    ASSERT_NE (browser, nullptr);
    EXPECT_EQ (ChooserNameField::findChooser ("Open Reel"), box);
    EXPECT_EQ (browser->getRoot(), elsewhere);
    EXPECT_EQ (FlowDialog::findOpenDialog(), nullptr);
    cancelChooser ("Open Reel");
}

// The keys never land on a control the user did not touch. When a panel of the deck closes, or
// the deck's bare background is clicked, the focus stays with the deck, where Return is no
// command: it used to pass on to the first control of the deck, the loop's CUT, which has no
// place on screen, and Return then cut the first five seconds out of every track without a word.
TEST_F (MainWindowFixture, ReturnAfterAPanelOfTheDeckClosesLeavesTheTapeAsItWas)
{
    openSong();
    const auto wav = temp / "take.wav";
    writeShortWav (wav);
    const auto importPanel = [this]
    { return dynamic_cast<ImportPanel*> (deck().deckPanel.findChildWithID (EditorIds::importPanel)); };
    const auto centreOf = [] (juce::Component& c) { return c.getLocalBounds().getCentre(); };

    // A take on every track, one ramp over the whole tape, which any cut or shift changes, and a
    // loop set on it.
    const auto take = [] (int i) { return (float)i * 1.0e-7f; };
    const auto recordTake = [&]
    {
        for (auto& track : processor->tracks)
            for (int i = 0; i < track.getAudio().getNumSamples(); ++i)
                track.getAudio().setSample (0, i, take (i));
        processor->loopIn = 0.5;
        processor->loopOut = 1.5;
    };
    const auto untouched = (int)(2.0 * processor->tracks.front().sampleRate); // the prints start at 3 s

    const auto printOrCancel = [&] (bool print)
    {
        deck().filesDropped ({wav.getFullPathName()}, 10, 10);
        auto* panel = importPanel();
        ASSERT_NE (panel, nullptr);
        panel->insertSlider.setValue (3.0);
        auto& button = print ? panel->printButton : panel->cancelButton;
        clickAt (button, centreOf (button));
        ASSERT_TRUE (runMessagesUntil ([&] { return importPanel() == nullptr; }));
    };
    const auto clickBackground = [&]
    {
        auto& panel = deck().deckPanel;
        for (int y = 2; y < panel.getHeight(); y += 4)
            for (int x = 2; x < panel.getWidth(); x += 4)
                if (auto* at = panel.getComponentAt (x, y); at == deck().dustCover.get())
                    return clickAt (panel, {x, y});
        ADD_FAILURE() << "the deck's cover shows nowhere";
    };

    const struct
    {
        const char* what;
        std::function<void()> run;
    } cases[] = {
        {"PRINT TO TAPE", [&] { printOrCancel (true); }},
        {"CANCEL", [&] { printOrCancel (false); }},
        {"a click on the deck's bare cover", clickBackground},
    };

    for (const auto& c : cases)
    {
        recordTake();
        ASSERT_TRUE (focusAsFront (deck())) << c.what;
        c.run();
        runMessages (20);

        window->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
        runMessages (20);

        for (size_t t = 0; t < processor->tracks.size(); ++t)
        {
            const auto& audio = processor->tracks[t].getAudio();
            int changed = 0;
            for (int i = 0; i < untouched; ++i)
                changed += audio.getSample (0, i) != take (i) ? 1 : 0;
            EXPECT_EQ (changed, 0) << c.what << ", then Return: track " << t + 1;
        }
        EXPECT_TRUE (spacePlays()) << c.what << ": the keys still reach the deck";
    }
}

// A control with no place on screen never takes the keys: the user cannot see what Return or
// Space would press.
TEST_F (MainWindowFixture, EveryControlThatTakesTheKeysCanBeSeen)
{
    openSong();
    std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            if (! child->isVisible())
                continue;
            if (child->getWantsKeyboardFocus() && child->isEnabled())
            {
                EXPECT_FALSE (child->getBounds().isEmpty())
                    << "\"" << child->getComponentID() << "\" (" << typeid (*child).name() << ") takes the keys unseen";
            }
            visit (*child);
        }
    };
    visit (deck());
}
