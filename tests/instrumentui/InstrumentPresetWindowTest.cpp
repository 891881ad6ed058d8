#include "platform/Platform.h"
#include "storage/FactoryPresets.h"
#include "tests/rackui/RackUiTestSupport.h"
#include "tests/support/MenuKeys.h"
#include "tests/support/TempDir.h"
#include "ui/deck/FlowDialog.h"
#include "ui/instruments/BuiltInKeyboardEditor.h"
#include "ui/instruments/BuiltInTannerinEditor.h"
#include "ui/instruments/InstrumentEditorBase.h"
#include "ui/instruments/InstrumentPresetMenu.h"
#include "ui/instruments/InstrumentUiState.h"
#include "ui/instruments/InternalInstrumentWindow.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

// The preset box of every instrument that keeps presets, used as a musician uses it: the
// instrument's own window, real mouse clicks on the box, the menu answered with its keys and the
// dialogs with their buttons.

namespace
{
struct Instrument
{
    int type;
    const FactoryPresets::Instrument& factory;
    const char* factoryPreset; // one of its factory presets, to load and to delete
};

const std::vector<Instrument>& instruments()
{
    static const std::vector<Instrument> all{{1, FactoryPresets::monoBass(), "Laser Zap"},
                                             {3, FactoryPresets::polySynth(), "Glassy Keys"},
                                             {4, FactoryPresets::tannerin(), "Singing Saw"},
                                             {5, FactoryPresets::stageKeyboard(), "Jazz Club Wurli"}};
    return all;
}

/** A folder whose entries cannot be removed, even by root (the immutable flag) or, where that
    flag cannot be set, by a user without write permission; nothing when neither is possible. */
class UndeletableFolder
{
public:
    explicit UndeletableFolder (const juce::File& folderToLock) : folder (folderToLock)
    {
        if (setImmutable (true))
            how = Lock::immutable;
        else if (::geteuid() != 0 && ::chmod (folder.getFullPathName().toRawUTF8(), 0555) == 0)
            how = Lock::readOnly;
    }

    ~UndeletableFolder()
    {
        if (how == Lock::immutable)
            setImmutable (false);
        else if (how == Lock::readOnly)
            ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
    }

    bool isLocked() const { return how != Lock::none; }

private:
    bool setImmutable (bool on) const
    {
        const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done)
        {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close (fd);
        return done;
    }

    enum class Lock
    {
        none,
        immutable,
        readOnly
    };

    juce::File folder;
    Lock how = Lock::none;
};

struct PresetWindowTest : ::testing::Test
{
    std::unique_ptr<TavrelDelayAudioProcessor> processor;
    TempDir user{"presetwindow"};
    std::unique_ptr<Platform::ScopedFolderOverride> folders;
    juce::Component::SafePointer<InternalInstrumentWindow> window;

    void SetUp() override
    {
        InstrumentUiState::keyboardShown = false;
        InternalInstrumentWindow::forgetRememberedWidths();
        // The processor's first-run job keeps the folders it found; the presets used here are
        // this test's own.
        processor = std::make_unique<TavrelDelayAudioProcessor>();
        folders = std::make_unique<Platform::ScopedFolderOverride> (user.getFile(), user.getFile());
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        for (int i = 0; i < 5; ++i)
            if (auto* dialog = FlowDialog::findOpenDialog())
            {
                dialog->exitModalState (0);
                settle();
            }
        closeWindow();
        InstrumentUiState::keyboardShown = false;
        InternalInstrumentWindow::forgetRememberedWidths();
        processor.reset();
        folders.reset();
    }

    //==============================================================================
    TavrelDelayAudioProcessor::InstrumentPlugin* slot = nullptr;
    juce::Button* box = nullptr;
    std::function<std::unique_ptr<juce::XmlElement>()> sound;
    juce::File folder;

    /** The instrument's window in front, with its factory presets in the folder. */
    void open (const Instrument& instrument)
    {
        folder = FactoryPresets::getInstrumentFolder (instrument.factory, user.getFile());
        ASSERT_GT (FactoryPresets::installPresets (instrument.factory, user.getFile()), 0);

        processor->addBuiltInInstrument (instrument.type);
        slot = processor->instruments.back().get();
        window = new InternalInstrumentWindow (*processor, *slot);
        ASSERT_TRUE (RackUiTest::hasNativeWindow (*window));

        box = nullptr;
        auto* editor = window->getEditor();
        if (auto* e = dynamic_cast<InstrumentEditorBase*> (editor))
        {
            box = &e->presetButton;
            sound = [e] { return e->createPresetXml(); };
        }
        else if (auto* t = dynamic_cast<BuiltInTannerinEditor*> (editor))
        {
            box = &t->presetButton;
            sound = [t] { return t->createPresetXml(); };
        }
        else if (auto* k = dynamic_cast<BuiltInKeyboardEditor*> (editor))
        {
            box = &k->presetButton;
            sound = [k] { return k->createPresetXml(); };
        }
        ASSERT_NE (box, nullptr);
    }

    void closeWindow()
    {
        delete window.getComponent();
        RackUiTest::pump (20);
    }

    /** Runs what the last action posted, and what that posted in turn (a menu's or dialog's
        closing reaches its callback only a message later). */
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            Waits::runPostedMessages();
    }

    /** A click on the preset box with a mouse button, through the window's peer. */
    void clickBox (juce::ModifierKeys::Flags button)
    {
        // The window takes the focus first, as a press on it does: an open menu closes itself
        // when no window of the program has the focus.
        ASSERT_TRUE (MenuKeys::focusWindowOf (*box));

        // The pointer itself goes there too: an open menu asks the system where it is.
        const auto onScreen = box->localPointToGlobal (box->getLocalBounds().getCentre());
        juce::Desktop::setMousePosition (onScreen);
        ASSERT_TRUE (RackUiTest::pumpUntil ([&] { return juce::Desktop::getMousePosition() == onScreen; }));

        auto* peer = window->getPeer();
        const auto at = peer->globalToLocal (onScreen.toFloat());
        const auto now = juce::Time::currentTimeMillis();
        const auto send = [&] (juce::ModifierKeys mods, juce::int64 time)
        {
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                    juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation, time);
        };
        send ({}, now);
        send (juce::ModifierKeys (button), now + 1);
        send ({}, now + 60);
        settle();
    }

    static juce::Component* openMenu()
    {
        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
            if (auto* c = juce::Desktop::getInstance().getComponent (i); c->getName() == "menu" && c->isVisible())
                return c;
        return nullptr;
    }

    static bool waitForNoMenu()
    {
        return RackUiTest::pumpUntil ([] { return openMenu() == nullptr; });
    }

    /** Opens the menu with a right click and chooses the item with the menu's keys. */
    void choose (const juce::String& item)
    {
        int index = -1, selectable = 0;
        auto expected = InstrumentPresetMenu (box, slot->presetName, folder.getFileName(), {}, {}, user.getFile()).buildMenu();
        for (juce::PopupMenu::MenuItemIterator it (expected); it.next();)
            if (! it.getItem().isSeparator)
            {
                if (it.getItem().text == item)
                    index = selectable;
                ++selectable;
            }
        ASSERT_GE (index, 0) << "no item " << item;

        auto* menu = MenuKeys::openMenu (*box, [this] { clickBox (juce::ModifierKeys::rightButtonModifier); });
        ASSERT_NE (menu, nullptr);
        for (int i = 0; i <= index; ++i)
            menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (RackUiTest::pumpUntil ([] { return openMenu() == nullptr; }));
        settle();
    }

    /** The dialog of that title that the last answer opened (it opens as the answer is handled). */
    static juce::AlertWindow* openDialog (const juce::String& title)
    {
        settle();
        return FlowDialog::findOpenDialog (title);
    }

    static juce::String bodyOf (juce::AlertWindow& dialog)
    {
        return dialog.getProperties()[SafeAlertWindow::bodyTextProperty].toString();
    }

    /** Presses the dialog's button of that text and waits until the dialog has gone. */
    static void answer (juce::AlertWindow& dialog, const juce::String& buttonText)
    {
        juce::Component::SafePointer<juce::Component> watch (&dialog);
        juce::Button* found = nullptr;
        for (auto* child : dialog.getChildren())
            if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == buttonText)
                found = b;
        ASSERT_NE (found, nullptr) << "no button " << buttonText;
        found->triggerClick();
        ASSERT_TRUE (RackUiTest::pumpUntil ([&] { return watch == nullptr; }));
        settle();
    }

    /** Save Preset... from the menu, the name typed, Save pressed. */
    void saveAs (const juce::String& name)
    {
        choose ("Save Preset...");
        auto* dialog = openDialog (InstrumentPresetMenu::saveTitle);
        ASSERT_NE (dialog, nullptr);
        dialog->getTextEditor (InstrumentPresetMenu::nameField)->setText (name);
        answer (*dialog, "Save");
    }

    juce::File fileOf (const juce::String& name) const { return folder.getChildFile (name + ".xml"); }

    std::unique_ptr<juce::XmlElement> fileSound (const juce::String& name) const
    {
        return InstrumentPresets (folder.getFileName(), user.getFile()).load (name);
    }

    static bool same (const juce::XmlElement* a, const juce::XmlElement* b)
    {
        return a != nullptr && b != nullptr && a->isEquivalentTo (b, false);
    }

    /** The question of that title that the last answer opened, answered with the button of
        that text. What it said, or empty when it was not asked. */
    static juce::String answerQuestion (const juce::String& title, const juce::String& buttonText)
    {
        auto* question = openDialog (title);
        if (question == nullptr)
            return {};
        const auto said = bodyOf (*question);
        answer (*question, buttonText);
        return said;
    }

    /** Save Preset... under the name; a question whether to replace a preset is answered with
        the button of that text. What the question said, or empty when none was asked. */
    juce::String saveAs (const juce::String& name, const juce::String& replaceAnswer)
    {
        saveAs (name);
        return answerQuestion (InstrumentPresetMenu::replaceTitle, replaceAnswer);
    }

    /** Delete Current Preset from the menu, its question answered with the button of that text.
        What the question said, or empty when none was asked. */
    juce::String deleteCurrentPreset (const juce::String& deleteAnswer)
    {
        choose ("Delete Current Preset");
        return answerQuestion (InstrumentPresetMenu::deleteTitle, deleteAnswer);
    }

    /** Runs the case in each instrument's own window in turn. */
    void forEachInstrument (const std::function<void (const Instrument&)>& testCase)
    {
        for (const auto& instrument : instruments())
        {
            SCOPED_TRACE (instrument.factory.folderName);
            open (instrument);
            if (! HasFatalFailure())
                testCase (instrument);
            closeWindow();
            if (HasFatalFailure())
                return;
        }
    }

    /** Whether this folder's file system tells names apart by letter case. */
    bool folderIsCaseSensitive() const
    {
        const auto probe = folder.getChildFile ("CaseProbe.tmp");
        probe.replaceWithText ("x");
        const bool sensitive = ! folder.getChildFile ("caseprobe.tmp").exists();
        probe.deleteFile();
        return sensitive;
    }
};
} // namespace

TEST_F (PresetWindowTest, SavingUnderANameThatExistsAsksBeforeReplacingIt)
{
    RACKUI_REQUIRE_DISPLAY();

    forEachInstrument (
        [this] (const Instrument& instrument)
        {
            EXPECT_EQ (saveAs ("TrialBass", "Cancel"), "") << "a new name asks nothing";
            ASSERT_TRUE (fileOf ("TrialBass").existsAsFile());
            const auto ownSound = fileOf ("TrialBass").loadFileAsString();

            choose (instrument.factoryPreset);
            EXPECT_EQ (box->getButtonText(), instrument.factoryPreset);
            const auto loaded = sound();
            ASSERT_FALSE (same (loaded.get(), fileSound ("TrialBass").get())) << "the factory sound differs";

            // Cancel keeps the file and the name.
            const auto asked = saveAs ("TrialBass", "Cancel");
            EXPECT_TRUE (asked.contains ("'TrialBass' already exists")) << "the preset is replaced without a word";
            EXPECT_EQ (fileOf ("TrialBass").loadFileAsString(), ownSound);
            EXPECT_EQ (box->getButtonText(), instrument.factoryPreset);
            EXPECT_EQ (slot->presetName, instrument.factoryPreset);

            // Replace writes the sound on show into it.
            EXPECT_NE (saveAs ("TrialBass", "Replace"), "");
            EXPECT_TRUE (same (fileSound ("TrialBass").get(), loaded.get()));
            EXPECT_EQ (box->getButtonText(), "TrialBass");
            EXPECT_EQ (slot->presetName, "TrialBass");

            // A name in other letters is the same file only where the file system says so.
            if (folderIsCaseSensitive())
            {
                EXPECT_EQ (saveAs ("trialbass", "Cancel"), "");
                EXPECT_TRUE (fileOf ("trialbass").existsAsFile());
                EXPECT_EQ (box->getButtonText(), "trialbass");
            }
            else
            {
                EXPECT_TRUE (saveAs ("trialbass", "Replace").contains ("'TrialBass' already exists"));
                EXPECT_EQ (box->getButtonText(), "TrialBass") << "the name the menu lists";
            }
        });
}

// The reel keeps each instrument's preset name: a name changed by a save or a deletion alone
// (the sound as it was) changes the reel, so quitting asks.
TEST_F (PresetWindowTest, ANameChangedBySavingOrDeletingChangesTheReel)
{
    RACKUI_REQUIRE_DISPLAY();

    forEachInstrument (
        [this] (const Instrument&)
        {
            processor->clearUnsavedChanges();
            saveAs ("TrialBass");
            ASSERT_EQ (slot->presetName, "TrialBass");
            EXPECT_TRUE (processor->hasUnsavedChanges()) << "saved under a name";

            processor->clearUnsavedChanges();
            deleteCurrentPreset ("Delete");
            ASSERT_EQ (slot->presetName, "TrialBass*");
            EXPECT_TRUE (processor->hasUnsavedChanges()) << "deleted";
        });
}

TEST_F (PresetWindowTest, DeletingThePresetAsksAndKeepsTheSoundUnderANameMarkedUnsaved)
{
    RACKUI_REQUIRE_DISPLAY();

    forEachInstrument (
        [this] (const Instrument& instrument)
        {
            choose (instrument.factoryPreset);
            saveAs ("TrialBass");
            ASSERT_EQ (box->getButtonText(), "TrialBass");
            const auto kept = sound();

            // Cancel deletes nothing.
            const auto asked = deleteCurrentPreset ("Cancel");
            EXPECT_TRUE (asked.contains ("'TrialBass'")) << "the preset is deleted without a word";
            EXPECT_FALSE (asked.contains ("factory")) << asked;
            EXPECT_TRUE (fileOf ("TrialBass").existsAsFile());
            EXPECT_EQ (box->getButtonText(), "TrialBass");

            // Delete: the file goes, the sound stays, and the box, the slot (what the reel
            // stores) and the menu say that this sound is no saved preset.
            EXPECT_NE (deleteCurrentPreset ("Delete"), "");
            EXPECT_FALSE (fileOf ("TrialBass").exists());
            EXPECT_TRUE (same (sound().get(), kept.get())) << "the knobs keep the deleted preset's sound";
            EXPECT_EQ (box->getButtonText(), "TrialBass*");
            EXPECT_EQ (slot->presetName, "TrialBass*") << "a reel would store another name than the box shows";
            InstrumentPresetMenu menu (box, slot->presetName, folder.getFileName(), {}, {}, user.getFile());
            for (juce::PopupMenu::MenuItemIterator it (menu.buildMenu()); it.next();)
            {
                EXPECT_NE (it.getItem().itemID, (int)InstrumentPresetMenu::deletePreset);
                EXPECT_FALSE (it.getItem().isTicked) << it.getItem().text;
            }

            // Saving it again offers the preset's own name.
            choose ("Save Preset...");
            auto* save = openDialog (InstrumentPresetMenu::saveTitle);
            ASSERT_NE (save, nullptr);
            EXPECT_EQ (save->getTextEditorContents (InstrumentPresetMenu::nameField), "TrialBass");
            answer (*save, "Cancel");
        });
}

TEST_F (PresetWindowTest, DeletingAFactoryPresetSaysThatItComesBack)
{
    RACKUI_REQUIRE_DISPLAY();

    forEachInstrument (
        [this] (const Instrument& instrument)
        {
            const juce::String name (instrument.factoryPreset);
            const auto factoryText = fileOf (name).loadFileAsString();
            choose (name);
            const auto kept = sound();

            const auto asked = deleteCurrentPreset ("Delete");
            EXPECT_TRUE (asked.contains ("'" + name + "' is a factory preset: it comes back")) << asked;
            EXPECT_FALSE (fileOf (name).exists());
            EXPECT_EQ (box->getButtonText(), name + "*");
            EXPECT_TRUE (same (sound().get(), kept.get()));

            // What the question said: the next start's first-run job brings it back as it was.
            EXPECT_EQ (FactoryPresets::installPresets (instrument.factory, user.getFile()), 1);
            EXPECT_EQ (fileOf (name).loadFileAsString(), factoryText);
        });
}

TEST_F (PresetWindowTest, AFailedDeletionIsReportedAndChangesNothing)
{
    RACKUI_REQUIRE_DISPLAY();
    const auto& instrument = instruments().front();
    open (instrument);
    ASSERT_FALSE (HasFatalFailure());

    choose (instrument.factoryPreset);
    saveAs ("TrialBass");
    const auto kept = sound();

    const UndeletableFolder locked (folder);
    if (! locked.isLocked())
        GTEST_SKIP() << "no way to make a file undeletable here";

    ASSERT_NE (deleteCurrentPreset ("Delete"), "");

    auto* failure = openDialog (InstrumentPresetMenu::deleteFailedTitle);
    ASSERT_NE (failure, nullptr) << "a failed deletion is not reported";
    EXPECT_TRUE (bodyOf (*failure).contains ("\"TrialBass\" could not be deleted")) << bodyOf (*failure);
    answer (*failure, "OK");

    EXPECT_TRUE (fileOf ("TrialBass").existsAsFile());
    EXPECT_EQ (box->getButtonText(), "TrialBass");
    EXPECT_EQ (slot->presetName, "TrialBass");
    EXPECT_TRUE (same (sound().get(), kept.get()));
}

TEST_F (PresetWindowTest, ARightClickOnTheBoxOpensTheMenuEveryTime)
{
    RACKUI_REQUIRE_DISPLAY();

    forEachInstrument (
        [this] (const Instrument&)
        {
            for (int click = 1; click <= 3; ++click)
            {
                EXPECT_NE (MenuKeys::openMenu (*box, [this] { clickBox (juce::ModifierKeys::rightButtonModifier); }),
                           nullptr)
                    << "right click " << click;
            }

            // A left click on the box closes its open menu, as a click on any drop-down does.
            clickBox (juce::ModifierKeys::leftButtonModifier);
            EXPECT_TRUE (waitForNoMenu());
            EXPECT_NE (MenuKeys::openMenu (*box, [this] { clickBox (juce::ModifierKeys::leftButtonModifier); }), nullptr);

            juce::PopupMenu::dismissAllActiveMenus();
            settle();
        });
}
