#include "app/SafeAlertWindow.h"
#include "tests/flows/FlowsTestSupport.h"
#include "ui/deck/MenuCommandIds.h"
#include "ui/deck/TapeRoomTexts.h"
#include "ui/instruments/InstrumentPresetMenu.h"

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
