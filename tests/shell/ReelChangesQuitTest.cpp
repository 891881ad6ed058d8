#include "app/SafeAlertWindow.h"
#include "app/TavrelApp.h"
#include "engine/TavrelDelayAudioProcessor.h"
#include "platform/Platform.h"
#include "platform/SimulatedAudioDeviceType.h"
#include "rack/EmptyRackSlot.h"
#include "rack/InsertChainWindow.h"
#include "rack/RackIds.h"
#include "storage/GuardedXmlReader.h"
#include "storage/StateXmlIds.h"
#include "tests/hosting/ParameterDeliveries.h"
#include "tests/rack/TestPlugins.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/MenuKeys.h"
#include "tests/support/PeerClick.h"
#include "tests/support/TempDir.h"
#include "ui/deck/TavrelDelayAudioProcessorEditor.h"

// The changes users lost without a word: whatever they add to the rack, and what they change in
// a hosted plug-in's own window, puts "*" in the title and makes quitting ask "Save Changes?";
// and what nobody changed (a plug-in's meters moving as it plays) asks nothing.
// The program runs whole (main window, menu bar, quit request) on a simulated device.
namespace
{
using TestPluginNames::changeOtherState;
using TestPluginNames::changeParameter;
using Kind = TestPlugins::Kind;

class ReelChangesQuit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DRAVIN8_SKIP_WITHOUT_DISPLAY();
        DRAVIN8_SKIP_WITHOUT_TEST_PLUGINS();

        app = std::make_unique<TavrelApp>();
        app->quitAction = [this] { ++quitRequests; };
        SimulatedAudioDevice::Config config;
        config.inputChannelNames = {"In 1", "In 2"};
        config.clock = SimulatedAudioDevice::Clock::realTime;
        app->deviceManager.addAudioDeviceType (std::make_unique<SimulatedAudioDeviceType> (juce::Array{config}, true));
        app->initialise ({});

        processor().pluginLoadPolicy.standardFolders = {TestPlugins::folder()};
        juce::OwnedArray<juce::PluginDescription> found;
        processor().pluginFormatManager.getFormat (0)->findAllTypesForFile (
            found, TestPlugins::bundle (Kind::state).getFullPathName());
        ASSERT_EQ (found.size(), 1);
        processor().knownPluginList.addType (*found[0]);
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        ShellTest::endApp (app);
    }

    TavrelDelayAudioProcessor& processor() { return *app->processor; }
    TavrelDelayAudioProcessorEditor& deck() { return *app->getEditor(); }
    juce::String title() const { return app->mainWindow->getName(); }

    /** The reel opened on the deck, as the tape room opens it: saved, so nothing is changed. */
    void openSavedReel (const juce::String& name)
    {
        if (! processor().reelLibrary.getReelFolder (name).isDirectory())
        {
            ASSERT_TRUE (processor().reelLibrary.createReel (name, 10.0, 48000.0, 8).wasOk());
        }

        deck().closeAllSecondaryWindows();
        ASSERT_TRUE (deck().openReelAndResetView (name, 0));
        ASSERT_TRUE (ShellTest::runMessagesUntil ([&] { return processor().pendingPluginCreations == 0; }));
        ASSERT_TRUE (ShellTest::runMessagesUntil ([&] { return title() == "Velmora Dravin 8 - " + name; }));
        ASSERT_FALSE (processor().hasUnsavedChanges());
    }

    static juce::AlertWindow* modalAlert()
    {
        return dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    }

    /** The title shows the change, and the window's close button asks before quitting; the
        answer is the button of that text. */
    void expectChangedAndQuitAsks (const juce::String& reelName, const juce::String& answer)
    {
        EXPECT_TRUE (ShellTest::runMessagesUntil ([&] { return title() == "Velmora Dravin 8 - " + reelName + "*"; }))
            << title();

        app->systemRequestedQuit();
        auto* prompt = modalAlert();
        ASSERT_NE (prompt, nullptr) << "quitting asked nothing";
        EXPECT_EQ (prompt->getName(), "Save Changes?");

        for (auto* child : prompt->getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == answer)
                button->triggerClick();

        ASSERT_TRUE (ShellTest::runMessagesUntil ([] { return modalAlert() == nullptr; }));
    }

    /** The newest insert window (master or track) on the desktop. */
    static InsertChainWindow* insertWindow()
    {
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
            if (auto* window = dynamic_cast<InsertChainWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                return window;
        return nullptr;
    }

    /** A click of the mouse on "+ Add Insert", the first free slot of the window. */
    static void clickFirstFreeSlot (InsertChainWindow& window)
    {
        const int slot = window.shownPositions().size();
        ASSERT_NE (window.getPeer(), nullptr);
        clickThroughPeer (window, {100.0f, (float) (45 + 40 * slot + 15)});
    }

    /** The rack's "+ Add Insert FX" button in the console. */
    EmptyRackSlot* addInsertFxButton()
    {
        if (deck().console == nullptr || deck().console->rack == nullptr)
            return nullptr;
        return findSlot (*deck().console->rack, RackIds::addInsertFx);
    }

    static EmptyRackSlot* findSlot (juce::Component& parent, const juce::String& text)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* slot = dynamic_cast<EmptyRackSlot*> (child); slot != nullptr && slot->button.getButtonText() == text)
                return slot;
            if (auto* deeper = findSlot (*child, text))
                return deeper;
        }
        return nullptr;
    }

    /** The reel's stored rack as the file holds it. */
    std::unique_ptr<juce::XmlElement> storedRack (const juce::String& name)
    {
        auto settings = GuardedXmlReader::parseFile (processor().reelLibrary.getReelFolder (name).getChildFile ("settings.xml"));
        if (settings == nullptr)
            return nullptr;
        if (auto* rack = settings->getChildByName (StateXmlIds::RACK_STATE))
            return std::make_unique<juce::XmlElement> (*rack);
        return nullptr;
    }

    TempDir sandbox{"dravin8-changes"};
    const Platform::ScopedFolderOverride folders{sandbox / "user", sandbox / "music"};
    std::unique_ptr<TavrelApp> app;
    int quitRequests = 0;
};
} // namespace

// "+ Add Insert" in the master and track insert windows and "+ Add Insert FX" in the rack, with a
// built-in effect or a plug-in from their menus: each insert changes the reel, and a quit asks.
TEST_F (ReelChangesQuit, AnInsertAddedFromAnyInsertWindowAsksBeforeQuitting)
{
    const auto pluginMaker = juce::String (TestPluginNames::manufacturer);
    const auto pluginName = TestPlugins::displayName (Kind::state) + "  [VST3]"; // as the menu lists it

    const struct
    {
        const char* where;
        std::function<void()> open; // shows the window, or the menu of the rack
        juce::StringArray choice;
        std::function<size_t()> inserts;
    } cases[] = {
        {"master, built-in", [&] { deck().masterFxButton.triggerClick(); }, {"Velmora Equalizer"},
         [&] { return processor().masterInserts.size(); }},
        {"master, plug-in", [&] { deck().masterFxButton.triggerClick(); }, {pluginMaker, pluginName},
         [&] { return processor().masterInserts.size(); }},
        {"track 2, built-in", [&] { deck().console->strips[1]->insertButton.triggerClick(); }, {"Velmora Tape Echo"},
         [&] { return processor().trackInserts.size(); }},
        {"track 2, plug-in", [&] { deck().console->strips[1]->insertButton.triggerClick(); }, {pluginMaker, pluginName},
         [&] { return processor().trackInserts.size(); }},
        {"record path, Opto", [&] { addInsertFxButton()->button.triggerClick(); }, {"Velmora Opto Comp"},
         [&] { return processor().inputInserts.size(); }},
        {"record path, FET", [&] { addInsertFxButton()->button.triggerClick(); }, {"Velmora FET-Q9 Comp"},
         [&] { return processor().inputInserts.size(); }},
        {"record path, plug-in", [&] { addInsertFxButton()->button.triggerClick(); }, {pluginMaker, pluginName},
         [&] { return processor().inputInserts.size(); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.where);
        openSavedReel ("Song");
        ASSERT_EQ (c.inserts(), 0u);

        const bool rack = juce::String (c.where).startsWith ("record path");
        ASSERT_TRUE (! rack || addInsertFxButton() != nullptr);
        juce::PopupMenu menu;
        if (rack)
        {
            menu = deck().console->rack->buildPluginLibraryMenu (RackIds::inputInsertTarget);
            ASSERT_TRUE (MenuKeys::openAndChoose (deck(), c.open, menu, c.choice));
        }
        else
        {
            c.open();
            ASSERT_TRUE (ShellTest::runMessagesUntil ([] { return insertWindow() != nullptr; }));
            ASSERT_TRUE (ShellTest::hasNativeWindow (*insertWindow()));
            menu = insertWindow()->buildPluginLibraryMenu();
            auto& window = *insertWindow();
            ASSERT_TRUE (MenuKeys::openAndChoose (window, [&window] { clickFirstFreeSlot (window); }, menu, c.choice));
        }

        ASSERT_TRUE (ShellTest::runMessagesUntil ([&] { return c.inserts() == 1u; }));
        expectChangedAndQuitAsks ("Song", "Cancel");
        ASSERT_EQ (quitRequests, 0); // a quit that asked nothing ends the program
        if (HasFatalFailure())
            return;
    }

    // Saved on the way out, the insert is in the reel.
    ASSERT_EQ (processor().inputInserts.size(), 1u);
    expectChangedAndQuitAsks ("Song", "Save");
    ASSERT_TRUE (ShellTest::runMessagesUntil ([&] { return quitRequests == 1; }));
    const auto rack = storedRack ("Song");
    ASSERT_NE (rack, nullptr);
    const auto* inserts = rack->getChildByName (StateXmlIds::INSERTS);
    ASSERT_NE (inserts, nullptr);
    EXPECT_EQ (inserts->getNumChildElements(), 1);
}

// A plug-in turned in its own window, or changed there beyond its parameters (a preset of its
// own browser), changes the reel: the title shows it, quitting asks, and what was saved comes
// back with the reel. Opening the reel, which restores and prepares the plug-in, changes nothing.
TEST_F (ReelChangesQuit, APluginsOwnEditsAskBeforeQuittingAndComeBackWithTheReel)
{
    openSavedReel ("Song");
    processor().addMasterInsertPlugin (processor().knownPluginList.getTypes()[0]);
    ASSERT_TRUE (ShellTest::runMessagesUntil ([&] { return processor().masterInserts.size() == 1u; }));
    ASSERT_TRUE (processor().saveReel (0).wasOk());

    const auto levelOf = [&]
    {
        auto* instance = processor().masterInserts.empty() ? nullptr : processor().masterInserts[0]->instance.get();
        if (instance != nullptr)
            for (auto* parameter : instance->getParameters())
                if (parameter->getName (100) == TestPluginNames::levelParameterName)
                    return parameter->getValue();
        return -1.0f;
    };
    const auto watched = [&]
    {
        auto* instance = processor().masterInserts.empty() ? nullptr : processor().masterInserts[0]->instance.get();
        return instance != nullptr && processor().hostedPluginWatcher.isWatching (instance);
    };

    openSavedReel ("Song");
    ASSERT_TRUE (ShellTest::runMessagesUntil (watched));
    ShellTest::runMessages (HostedPluginWatcher::settleMilliseconds);
    EXPECT_EQ (title(), "Velmora Dravin 8 - Song");
    EXPECT_FALSE (processor().hasUnsavedChanges());

    // Its knob, turned in its window; saved, it comes back with the reel.
    ASSERT_GE (TestPlugins::changeItself (Kind::state, changeParameter, 0.25f), 1);
    expectChangedAndQuitAsks ("Song", "Cancel");
    ASSERT_TRUE (processor().saveReel (0).wasOk());

    openSavedReel ("Song");
    ASSERT_TRUE (ShellTest::runMessagesUntil (watched));
    EXPECT_NEAR (levelOf(), 0.25f, 1.0e-4f);
    EXPECT_FALSE (processor().hasUnsavedChanges());

    // State beyond its parameters, changed in its window: saved on the way out.
    ASSERT_GE (TestPlugins::changeItself (Kind::state, changeOtherState, 0.0f), 1);
    expectChangedAndQuitAsks ("Song", "Save");
    EXPECT_TRUE (ShellTest::runMessagesUntil ([&] { return quitRequests == 1; }));
    EXPECT_FALSE (processor().hasUnsavedChanges());
}

// Playing through a compressor that shows its gain reduction as an output parameter: the meter
// moves on every block, the host hears of it when the plug-in sends every parameter again, and
// none of it is the user's: quitting asks nothing.
TEST_F (ReelChangesQuit, PlayingThroughAPluginsMeterAsksNothingOnQuit)
{
    processor().pluginLoadPolicy.standardFolders.add (TestPlugins::layoutFolder());
    juce::OwnedArray<juce::PluginDescription> found;
    processor().pluginFormatManager.getFormat (0)->findAllTypesForFile (
        found, TestPlugins::bundle (Kind::meter).getFullPathName());
    ASSERT_EQ (found.size(), 1);

    openSavedReel ("Song");
    processor().addMasterInsertPlugin (*found[0]);
    ASSERT_TRUE (ShellTest::runMessagesUntil ([&] { return processor().masterInserts.size() == 1u; }));
    auto* instance = processor().masterInserts[0]->instance.get();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (ShellTest::runMessagesUntil ([&] { return processor().hostedPluginWatcher.isWatching (instance); }));
    ASSERT_TRUE (processor().saveReel (0).wasOk());
    ASSERT_TRUE (ShellTest::runMessagesUntil ([&] { return title() == "Velmora Dravin 8 - Song"; }));

    juce::AudioProcessorParameter *level = nullptr, *meter = nullptr;
    for (auto* parameter : instance->getParameters())
    {
        if (parameter->getName (100) == TestPluginNames::levelParameterName)
            level = parameter;
        if (parameter->getName (100) == TestPluginNames::gainReductionParameterName)
            meter = parameter;
    }
    ASSERT_NE (level, nullptr);
    ASSERT_NE (meter, nullptr);
    const auto meterAtStart = meter->getValue();

    // Played until the host has heard the moved meter: the plug-in sends every parameter again,
    // each time delivered before the next (and before it goes), until one carries it.
    {
        const ParameterDeliveries levelResent (*level);
        const auto resendDelivered = [&]
        {
            const auto before = levelResent.count();
            return TestPlugins::changeItself (Kind::meter, TestPluginNames::resendParameters, 0.0f) >= 1
                   && ShellTest::runMessagesUntil ([&] { return levelResent.count() > before; });
        };

        ASSERT_TRUE (ShellTest::hasNativeWindow (*app->mainWindow));
        deck().playButton.triggerClick();
        ASSERT_TRUE (
            ShellTest::runMessagesUntil ([&] { return resendDelivered() && meter->getValue() != meterAtStart; }));
        deck().stopButton.triggerClick();
    }

    app->systemRequestedQuit();
    ASSERT_EQ (modalAlert(), nullptr) << "quitting asked " << modalAlert()->getName();
    EXPECT_TRUE (ShellTest::runMessagesUntil ([&] { return quitRequests == 1; }));
}
