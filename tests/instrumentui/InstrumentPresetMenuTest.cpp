/*
 * Tests the instrument preset menu against a temporary user folder: building the menu from preset
 * files, loading, resetting, deleting and saving presets, and showing it at a button.
 * PresetMenuTest stands in for an editor with one cutoff setting. The menu gets the button, the
 * presetName string, a type folder name, a callback that writes cutoff into a PRESET element, and
 * one that reads it back with 1000 as the default while counting applies. Presets are XML files
 * under Presets/MonoBass in that folder. The menu updates presetName and the button text itself,
 * so the tests read both back to see what a choice did.
 */
#include "ui/instruments/InstrumentPresetMenu.h"
#include "tests/support/TempDir.h"
#include "tests/support/Waits.h"
#include "ui/deck/FlowDialog.h"

#include <gtest/gtest.h>

namespace
{
// One non-separator entry as the menu shows it; equality and the stream operator let gtest compare
// whole lists and print any mismatch.
struct MenuItem
{
    int id;
    juce::String text;
    bool ticked;

    bool operator== (const MenuItem& other) const { return id == other.id && text == other.text && ticked == other.ticked; }
};

std::ostream& operator<< (std::ostream& out, const MenuItem& item)
{
    return out << item.id << " " << item.text << (item.ticked ? " (ticked)" : "");
}

// A stand-in for an editor: one "cutoff" setting whose default is 1000.
struct PresetMenuTest : ::testing::Test
{
    // A fresh temporary directory per test, so preset files from one test never appear in another.
    TempDir user{"presetmenu"};
    juce::TextButton button{"Default"};
    juce::String presetName{"Default"};
    // 440 differs from every stored preset and from the default of 1000, so each assertion shows
    // which one was applied.
    double cutoff = 440.0;
    int applied = 0;

    std::shared_ptr<InstrumentPresetMenu> makeMenu()
    {
        return std::make_shared<InstrumentPresetMenu> (
            &button, presetName, "MonoBass",
            [this]
            {
                auto xml = std::make_unique<juce::XmlElement> ("PRESET");
                xml->setAttribute ("cutoff", cutoff);
                return xml;
            },
            [this] (const juce::XmlElement& xml)
            {
                // A missing attribute falls back to 1000, which is how an empty element resets the
                // sound.
                cutoff = xml.getDoubleAttribute ("cutoff", 1000.0);
                ++applied;
            },
            user.getFile());
    }

    juce::File folder() const { return user.getFile().getChildFile ("Presets/MonoBass"); }

    void writePreset (const juce::String& name, double value) const
    {
        folder().createDirectory();
        // A preset file holds only a PRESET element with a cutoff attribute.
        folder().getChildFile (name + ".xml").replaceWithText ("<PRESET cutoff=\"" + juce::String (value) + "\"/>");
    }

    static std::vector<MenuItem> items (const juce::PopupMenu& menu)
    {
        std::vector<MenuItem> result;
        // Walks the top level of the menu and skips separators.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            if (! item.isSeparator)
                result.push_back ({item.itemID, item.text, item.isTicked});
        }
        return result;
    }

    static void pump() { Waits::runMessages (30); }
};

TEST_F (PresetMenuTest, ListsTheFolderAndTicksTheCurrentPreset)
{
    writePreset ("bass", 80);
    writePreset ("Acid", 90);
    // A non-XML file in the folder must not be listed.
    folder().getChildFile ("readme.txt").replaceWithText ("x");

    // IDs: 1 saves, 2 deletes, 10 is the default sound, and presets count up from 100 in listed
    // order, 'Acid' then 'bass'. With the name 'Default' there is no file to delete, so 2 is
    // absent.
    EXPECT_EQ (items (makeMenu()->buildMenu()),
               (std::vector<MenuItem>{{1, "Save Preset...", false}, {10, "Default", false}, {100, "Acid", false}, {101, "bass", false}}));

    // Naming an existing preset adds Delete and ticks that preset; 'Default' itself is not ticked.
    presetName = "bass";
    EXPECT_EQ (items (makeMenu()->buildMenu()),
               (std::vector<MenuItem>{{1, "Save Preset...", false}, {2, "Delete Current Preset", false},
                                      {10, "Default", false}, {100, "Acid", false}, {101, "bass", true}}));

    presetName = "Bass"; // ticking is case-sensitive
    EXPECT_FALSE (items (makeMenu()->buildMenu()).back().ticked);
}

TEST_F (PresetMenuTest, ChoicesLoadResetAndDelete)
{
    writePreset ("Acid", 90);
    writePreset ("Gone", 70);
    auto menu = makeMenu();
    // Building fixes which file each ID stands for: 100 is 'Acid' and 101 is 'Gone'.
    menu->buildMenu();

    menu->handlePresetMenuChoice (100);
    EXPECT_EQ (cutoff, 90.0);
    EXPECT_EQ (presetName, "Acid");
    EXPECT_EQ (button.getButtonText(), "Acid");

    // A file deleted since the menu opened changes nothing.
    folder().getChildFile ("Gone.xml").deleteFile();
    menu->handlePresetMenuChoice (101);
    EXPECT_EQ (presetName, "Acid");
    EXPECT_EQ (cutoff, 90.0);

    // IDs not in the built menu, including 3, 99 and one past the last preset, are ignored, so
    // only the 'Acid' load is counted.
    for (int unlisted : {0, 3, 102, 99, -1})
        menu->handlePresetMenuChoice (unlisted);
    EXPECT_EQ (applied, 1);

    // Delete asks, then removes the file, not the sound, whose name is marked unsaved.
    menu->handlePresetMenuChoice (2);
    auto* question = FlowDialog::findOpenDialog (InstrumentPresetMenu::deleteTitle);
    ASSERT_NE (question, nullptr);
    EXPECT_TRUE (folder().getChildFile ("Acid.xml").exists());
    // exitModalState(1) answers the question as a confirmation; the file is gone once the message
    // loop has run.
    question->exitModalState (1);
    pump();
    EXPECT_FALSE (folder().getChildFile ("Acid.xml").exists());
    // The trailing '*' marks the loaded settings as no longer matching a file, while cutoff keeps
    // 90.
    EXPECT_EQ (presetName, "Acid*");
    EXPECT_EQ (button.getButtonText(), "Acid*");
    EXPECT_EQ (cutoff, 90.0);

    // "Default" applies an empty element: every setting to its default, no file read.
    menu->handlePresetMenuChoice (10);
    EXPECT_EQ (cutoff, 1000.0);
    EXPECT_EQ (presetName, "Default");
}

TEST_F (PresetMenuTest, AReelsPresetNameCannotDeleteOutsideTheFolder)
{
    const auto victim = user.getFile().getChildFile ("Presets/PolySynth/Victim.xml");
    victim.getParentDirectory().createDirectory();
    victim.replaceWithText ("<PRESET/>");

    // The name climbs out of MonoBass into a sibling folder; the menu must not treat it as a
    // preset it can delete.
    presetName = "../PolySynth/Victim";
    auto menu = makeMenu();
    // Entry 1 is Default (10) rather than Delete, so no deletion is listed.
    EXPECT_EQ (items (menu->buildMenu())[1].id, (int)InstrumentPresetMenu::defaultSound) << "no deletion offered";
    // Choosing 2 anyway opens no dialog and leaves both the file and the name alone.
    menu->handlePresetMenuChoice (2);

    EXPECT_EQ (FlowDialog::findOpenDialog(), nullptr);
    EXPECT_TRUE (victim.existsAsFile());
    EXPECT_EQ (presetName, "../PolySynth/Victim");
}

TEST_F (PresetMenuTest, NothingHappensOnceTheButtonIsGone)
{
    writePreset ("Acid", 90);
    auto button2 = std::make_unique<juce::TextButton> ("Default");
    auto menu = std::make_shared<InstrumentPresetMenu> (
        button2.get(), presetName, "MonoBass", [] { return std::make_unique<juce::XmlElement> ("PRESET"); },
        [this] (const juce::XmlElement&) { ++applied; }, user.getFile());
    menu->buildMenu();
    // The button is destroyed after the menu is built; every choice, including save and delete, is
    // then ignored.
    button2.reset();

    for (int choice : {1, 2, 10, 100})
        menu->handlePresetMenuChoice (choice);

    EXPECT_EQ (applied, 0);
    EXPECT_EQ (presetName, "Default");
    EXPECT_TRUE (folder().getChildFile ("Acid.xml").existsAsFile());
    // Not even a dialog is left open.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

TEST_F (PresetMenuTest, SaveDialogSavesTheTrimmedNameOnReturn)
{
    auto menu = makeMenu();
    auto* dialog = menu->openSaveDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Save Preset");
    EXPECT_EQ (dialog->getProperties()["bodyText"].toString(), "Enter a name for this preset:");
    // With the name 'Default', the dialog suggests 'My Preset' rather than the current name.
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "My Preset");
    EXPECT_TRUE (dialog->isAlwaysOnTop());
    EXPECT_TRUE (dialog->isCurrentlyModal());

    dialog->getTextEditor ("name")->setText ("  Night Lead \t");
    // cutoff changes after the dialog opens, so a saved 1234.5 shows the state is read when the
    // name is confirmed.
    cutoff = 1234.5;
    // SafePointer turns null when the dialog is deleted, which is how its self-deletion is
    // observed.
    juce::Component::SafePointer<juce::Component> watch (dialog);
    // Return confirms the dialog; spaces and the tab around the name are trimmed before saving.
    EXPECT_TRUE (static_cast<juce::Component*> (dialog)->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    pump();

    EXPECT_EQ (watch, nullptr) << "the dialog deletes itself when closed";
    EXPECT_EQ (presetName, "Night Lead");
    EXPECT_EQ (button.getButtonText(), "Night Lead");
    const auto text = folder().getChildFile ("Night Lead.xml").loadFileAsString();
    EXPECT_TRUE (text.contains ("cutoff=\"1234.5\"")) << text;

    // The next dialog offers the current name; Escape saves nothing.
    dialog = menu->openSaveDialog();
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "Night Lead");
    dialog->getTextEditor ("name")->setText ("Other");
    // Escape closes without saving, so 'Other' is neither written nor made current.
    EXPECT_TRUE (static_cast<juce::Component*> (dialog)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    pump();
    EXPECT_FALSE (folder().getChildFile ("Other.xml").exists());
    EXPECT_EQ (presetName, "Night Lead");
}

TEST_F (PresetMenuTest, AFailedSaveIsReportedAndKeepsTheCurrentName)
{
    presetName = "Acid";
    auto menu = makeMenu();

    // Two names with path parts, and one whose file path is a directory; createDirectory leaves an
    // existing one as it is on later passes.
    for (const char* typed : {"../../escape", "a/b", "Blocked"})
    {
        SCOPED_TRACE (typed);
        folder().getChildFile ("Blocked.xml").createDirectory();

        auto* dialog = menu->openSaveDialog();
        dialog->getTextEditor ("name")->setText (typed);
        // exitModalState(1) confirms the dialog, as Return does.
        dialog->exitModalState (1);
        pump();

        EXPECT_EQ (presetName, "Acid");
        // The button still shows the fixture's 'Default': a failed save changes neither the name
        // nor the button.
        EXPECT_EQ (button.getButtonText(), "Default");
        // The failure box stays open until dismissed, and getFailureBox returns null after that.
        auto* box = menu->getFailureBox();
        ASSERT_NE (box, nullptr);
        EXPECT_TRUE (box->getProperties()["bodyText"].toString().contains ("could not be saved"));
        box->exitModalState (1);
        pump();
        EXPECT_EQ (menu->getFailureBox(), nullptr);
    }

    // Neither escaping name left a file above the preset folder.
    EXPECT_FALSE (user.getFile().getChildFile ("escape.xml").exists());
    EXPECT_FALSE (user.getFile().getChildFile ("Presets/escape.xml").exists());

    // An empty name saves nothing and says nothing.
    auto* dialog = menu->openSaveDialog();
    dialog->getTextEditor ("name")->setText ("   ");
    dialog->exitModalState (1);
    pump();
    // A name of only spaces trims to empty and is dropped without a failure box.
    EXPECT_EQ (menu->getFailureBox(), nullptr);
    EXPECT_EQ (presetName, "Acid");
}
} // namespace

TEST_F (PresetMenuTest, TheMenuOpensAtTheButtonAndAChoiceReachesTheEditor)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no display";

    writePreset ("Acid", 90);
    // Points the folders that the shown menu reads at the temporary directory, so it lists the
    // 'Acid' preset written above.
    const Platform::ScopedFolderOverride folders (user.getFile(), user.getFile());
    button.setBounds (300, 200, 130, 20);
    // The button is put on the desktop itself so that the menu has an on-screen position to open
    // under.
    button.addToDesktop (0);
    button.setVisible (true);

    const auto desktopCount = juce::Desktop::getInstance().getNumComponents();
    // Shows the menu without blocking: the call returns before anything is chosen, and the choice
    // arrives later through the message loop.
    showInstrumentPresetMenu (&button, presetName, "MonoBass",
                              [] { return std::make_unique<juce::XmlElement> ("PRESET"); },
                              [this] (const juce::XmlElement& xml)
                              {
                                  cutoff = xml.getDoubleAttribute ("cutoff", 1000.0);
                                  ++applied;
                              });
    EXPECT_EQ (applied, 0) << "returns before anything is chosen";

    // The menu is on the desktop as soon as the call returns.
    juce::Component* menuWindow = nullptr;
    // The menu window is taken to be the visible desktop component that is not the button.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* c = juce::Desktop::getInstance().getComponent (i); c != &button && c->isVisible())
            menuWindow = c;
    ASSERT_GT (juce::Desktop::getInstance().getNumComponents(), desktopCount);
    ASSERT_NE (menuWindow, nullptr);
    // One pixel of overlap with the button's bottom edge is allowed.
    EXPECT_GE (menuWindow->getY(), button.getBottom() - 1) << "shown under the button";

    // Down to "Acid" (past "Save Preset..." and "Default") and Return.
    for (int i = 0; i < 3; ++i)
        menuWindow->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menuWindow->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // Waits until the asynchronous choice has reached the load callback.
    Waits::runMessagesUntil ([&] { return applied > 0; });

    EXPECT_EQ (applied, 1);
    EXPECT_EQ (cutoff, 90.0);
    EXPECT_EQ (presetName, "Acid");
    EXPECT_EQ (button.getButtonText(), "Acid");
    // The button is taken off the desktop before the fixture destroys it.
    button.removeFromDesktop();
}
