/*
 * Runs editor menu commands through handleMenuCommand and checks what each one changes in the
 * processor, the open dialogs, the deck's child panels and the stored theme and settings files.
 * Numeric ids outside the commands' ranges are expected to leave everything alone, and GroupState
 * snapshots the group fields to prove that. Dialog-driven commands are completed with
 * waitForDialog and answer. Those helpers pump the message loop, so asynchronous dialogs and panel
 * removals have finished before each check.
 */
#include "app/SafeAlertWindow.h"
#include "engine/ParameterIds.h"
#include "tests/flows/FlowsTestSupport.h"
#include "ui/deck/EditorIds.h"
#include "ui/deck/MenuCommandIds.h"
#include "ui/looks/ThemeFile.h"
#include "ui/panels/AboutPanel.h"
#include "ui/panels/PerformanceWindow.h"

using namespace FlowsTest;

namespace
{
using Fixture = FlowsFixture;

/** What the dispatcher may touch, to see that a command left it alone. */
struct GroupState
{
    // One group number per channel, read from the processor's atomics so snapshots can be compared
    // as plain values.
    std::array<int, TavrelDelayAudioProcessor::numChannels> channels{};
    // Sized numGroups + 1 so it can be indexed by group number; the tests use groups 1 to 8 and
    // leave slot 0 unused.
    std::array<bool, TavrelDelayAudioProcessor::numGroups + 1> active{};
    bool unsaved = false;

    explicit GroupState (TavrelDelayAudioProcessor& p)
    {
        // The atomics are loaded one at a time because an array of atomics cannot be copied as a
        // whole.
        for (size_t i = 0; i < channels.size(); ++i)
            channels[i] = p.channelGroups[i].load();
        active = p.groupActive;
        unsaved = p.unsavedChanges.load();
    }

    bool operator== (const GroupState& other) const
    {
        return channels == other.channels && active == other.active && unsaved == other.unsaved;
    }
};
} // namespace

TEST_F (Fixture, IdsOutsideTheTableDoNothing)
{
    // Clears the flag first, so a stray command that only marks the reel as changed still shows up
    // as a difference.
    processor->clearUnsavedChanges();
    const GroupState before (*processor);

    for (const int id : {0, -5, 60, 2999, 3001, 4097, 5001, 7099, 7900, 8001})
    {
        editor->handleMenuCommand (id, -1);
        // Lets any dialog a command posts asynchronously appear before the checks, so a late
        // dialog is not missed.
        runMessages (10);
        EXPECT_EQ (FlowDialog::findOpenDialog(), nullptr) << id;
        EXPECT_TRUE (GroupState (*processor) == before) << id;
    }
}

TEST_F (Fixture, GroupAssignmentTogglesAChannelAndIgnoresChannelsBeyondTheAuxReturns)
{
    // The first 7105 puts channel 5 into group 1 and marks the reel changed, and the second sends
    // it back to 0, so the command toggles.
    editor->handleMenuCommand (7105, -1);
    EXPECT_EQ (processor->channelGroups[5].load(), 1);
    EXPECT_TRUE (processor->unsavedChanges.load());

    editor->handleMenuCommand (7105, -1);
    EXPECT_EQ (processor->channelGroups[5].load(), 0);

    // Another group takes the channel over.
    editor->handleMenuCommand (7805, -1);
    editor->handleMenuCommand (7305, -1);
    EXPECT_EQ (processor->channelGroups[5].load(), 3);

    editor->handleMenuCommand (7325, -1); // aux return 2
    EXPECT_EQ (processor->channelGroups[25].load(), 3);

    // Later ids must change neither the groups nor the unsaved flag, so the flag is cleared before
    // the snapshot.
    processor->clearUnsavedChanges();
    const GroupState before (*processor);
    editor->handleMenuCommand (7126, -1);
    editor->handleMenuCommand (7899, -1);
    EXPECT_TRUE (GroupState (*processor) == before);
}

TEST_F (Fixture, CreatingAGroupTakesTheLowestFreeOneAndCancelLeavesNoGroup)
{
    // Groups 1 and 2 are taken and 3 to 8 are free, so the lowest free group is 3, and the dialog
    // proposes "Group 3".
    for (int g = 1; g <= 8; ++g)
        processor->groupActive[(size_t)g] = g <= 2;

    editor->handleMenuCommand (MenuCommands::createGroup, -1);
    auto* dialog = waitForDialog ("Create Group");
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getTextEditorContents ("grpName"), "Group 3");
    // The group is already active while the dialog is open, and Cancel releases it again.
    EXPECT_TRUE (processor->groupActive[3]);
    ASSERT_TRUE (answer ("Create Group", "Cancel"));
    EXPECT_FALSE (processor->groupActive[3]);

    editor->handleMenuCommand (MenuCommands::createGroup, -1);
    ASSERT_NE (waitForDialog ("Create Group"), nullptr);
    FlowDialog::findOpenDialog ("Create Group")->getTextEditor ("grpName")->setText ("Drums");
    ASSERT_TRUE (answer ("Create Group", "Save"));
    EXPECT_TRUE (processor->groupActive[3]);
    EXPECT_EQ (processor->getGroupName (3), "Drums");
}

TEST_F (Fixture, ANinthGroupIsRefused)
{
    // With all eight groups active, the command shows a notice instead of the create dialog.
    for (int g = 1; g <= 8; ++g)
        processor->groupActive[(size_t)g] = true;

    editor->handleMenuCommand (MenuCommands::createGroup, -1);
    auto* notice = waitForDialog ("Group Limit Reached");
    ASSERT_NE (notice, nullptr);
    EXPECT_EQ (notice->getProperties()[SafeAlertWindow::bodyTextProperty].toString(),
               "You have reached the maximum of 8 track groups.");
    EXPECT_EQ (FlowDialog::findOpenDialog ("Create Group"), nullptr);
    // The notice is closed directly, without a button. The messages that follow let it go away
    // before TearDown runs.
    notice->exitModalState (0);
    runMessages (20);
}

TEST_F (Fixture, RenamingAndDeletingGroups)
{
    for (int g = 1; g <= 8; ++g)
        processor->groupActive[(size_t)g] = g == 2 || g == 5;
    processor->setGroupName (2, "Vox");

    editor->handleMenuCommand (MenuCommands::renameGroups, -1);
    auto* dialog = waitForDialog ("Rename Groups");
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getTextEditor ("grp1"), nullptr);
    ASSERT_NE (dialog->getTextEditor ("grp2"), nullptr);
    EXPECT_EQ (dialog->getTextEditorContents ("grp2"), "Vox");
    // An emptied field saves an empty name; it does not keep the old one.
    dialog->getTextEditor ("grp2")->setText ("");
    dialog->getTextEditor ("grp5")->setText ("Keys");
    ASSERT_TRUE (answer ("Rename Groups", "Save Names"));
    EXPECT_EQ (processor->getGroupName (2), "");
    EXPECT_EQ (processor->getGroupName (5), "Keys");

    // Deleting keeps the names and the aux returns' groups.
    processor->channelGroups[3] = 5;
    processor->channelGroups[24] = 2;
    editor->handleMenuCommand (MenuCommands::deleteAllGroups, -1);
    for (int g = 1; g <= 8; ++g)
        EXPECT_FALSE (processor->groupActive[(size_t)g]);
    // Channel 3 was in a group and is cleared, while channel 24 keeps group 2 after the delete.
    EXPECT_EQ (processor->channelGroups[3].load(), 0);
    EXPECT_EQ (processor->channelGroups[24].load(), 2);
    EXPECT_EQ (processor->getGroupName (5), "Keys");
}

TEST_F (Fixture, SwitchesFlipTheirParametersAndTheStoredOnesReachTheSettingsFile)
{
    const auto value = [this] (const char* id) { return processor->parameters.getParameter (id)->getValue(); };
    const auto settingsFile = Platform::getUserDataFolder().getChildFile ("global_settings.xml");
    // The file starts as invalid XML, so the checks below pass only if the commands write a
    // complete, valid SETTINGS file.
    settingsFile.replaceWithText ("not xml");

    const float reverseBefore = value (ParameterIds::REVERSE);
    editor->handleMenuCommand (MenuCommands::reverseTape, -1);
    EXPECT_NE (value (ParameterIds::REVERSE), reverseBefore);

    editor->handleMenuCommand (MenuCommands::autoDisarm, -1);
    editor->handleMenuCommand (MenuCommands::varispeedSnap, -1);
    // The starting value is not fixed, so the file is compared with whatever value the toggle left
    // behind.
    const bool disarm = value (ParameterIds::DISABLE_AUTO_DISARM) > 0.5f;

    auto xml = juce::parseXML (settingsFile);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "SETTINGS");
    EXPECT_EQ (xml->getStringAttribute ("disableAutoDisarm"), disarm ? "1" : "0");
    EXPECT_EQ (xml->getStringAttribute ("varispeedMusicalSnap"), processor->varispeedMusicalSnap.load() ? "1" : "0");
    // A fresh processor starts with snap off, so one toggle turns it on.
    EXPECT_TRUE (processor->varispeedMusicalSnap.load());

    // The plug-in switch warns before it turns on, and turns off without asking.
    editor->handleMenuCommand (MenuCommands::thirdPartyPlugins, -1);
    ASSERT_TRUE (answer ("Enable 3rd Party Plugins", "Enable"));
    EXPECT_TRUE (processor->enableThirdPartyPlugins.load());
    // Turning the switch off shows no dialog, so the value and the file can be checked straight
    // away.
    editor->handleMenuCommand (MenuCommands::thirdPartyPlugins, -1);
    EXPECT_FALSE (processor->enableThirdPartyPlugins.load());
    EXPECT_EQ (juce::parseXML (settingsFile)->getStringAttribute ("enable3rdPartyPlugins"), "0");
}

TEST_F (Fixture, EraseAsksAndChecksTheTrack)
{
    openChangedReel ("Song");
    auto& track = processor->tracks[2];
    track.getAudio().setSample (0, 10, 0.5f);
    track.recordedLength = 100;

    // With -1 there is no track to act on, so no question is asked.
    editor->handleMenuCommand (MenuCommands::eraseTrack, -1);
    runMessages (20);
    EXPECT_EQ (FlowDialog::findOpenDialog(), nullptr);

    // A track the reel does not have is asked about but not erased (nothing to erase).
    editor->handleMenuCommand (MenuCommands::eraseTrack, 30);
    // The title counts tracks from 1: index 30 is "Track 31", and index 2 below is "Track 3".
    ASSERT_TRUE (answer ("Erase Track 31?", "ERASE"));

    editor->handleMenuCommand (MenuCommands::eraseTrack, 2);
    ASSERT_TRUE (answer ("Erase Track 3?", "Cancel"));
    EXPECT_EQ (track.recordedLength, 100);

    editor->handleMenuCommand (MenuCommands::eraseTrack, 2);
    ASSERT_TRUE (answer ("Erase Track 3?", "ERASE"));
    // Only ERASE clears the length and the samples and marks the track dirty; Cancel above left
    // the length at 100.
    EXPECT_EQ (track.recordedLength, 0);
    EXPECT_EQ (track.getAudio().getSample (0, 10), 0.0f);
    EXPECT_TRUE (track.dirty.load());
}

TEST_F (Fixture, OverlaysAndWindowsOpenOnce)
{
    openChangedReel ("Song");

    editor->handleMenuCommand (MenuCommands::about, -1);
    editor->handleMenuCommand (MenuCommands::about, -1);
    // Counts children by component ID, because a second About command must not add a second panel.
    int about = 0;
    for (auto* child : editor->deckPanel.getChildren())
        about += child->getComponentID() == EditorIds::aboutPanel ? 1 : 0;
    EXPECT_EQ (about, 1);

    auto* panel = dynamic_cast<AboutPanel*> (editor->deckPanel.findChildWithID (EditorIds::aboutPanel));
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getWidth(), 480);
    panel->closeButton.triggerClick();
    // The close button removes the panel asynchronously, so the check waits for it to be gone.
    EXPECT_TRUE (
        runMessagesUntil ([&] { return editor->deckPanel.findChildWithID (EditorIds::aboutPanel) == nullptr; }));

    editor->handleMenuCommand (MenuCommands::metronomeSettings, -1);
    editor->handleMenuCommand (MenuCommands::metronomeSettings, -1);
    // Sending the settings command twice still leaves one panel, 500 pixels wide.
    ASSERT_NE (editor->deckPanel.findChildWithID (EditorIds::settingsPanel), nullptr);
    EXPECT_EQ (editor->deckPanel.findChildWithID (EditorIds::settingsPanel)->getBounds().getWidth(), 500);

    editor->handleMenuCommand (MenuCommands::performanceMonitor, -1);
    auto* first = editor->performanceWindow.getComponent();
    ASSERT_NE (dynamic_cast<PerformanceWindow*> (first), nullptr);
    editor->handleMenuCommand (MenuCommands::performanceMonitor, -1);
    // The second command reuses the existing performance window instead of creating another.
    EXPECT_EQ (editor->performanceWindow.getComponent(), first);
}

TEST_F (Fixture, LookCommandsSwitchAndStoreTheInterfaceCoverAndTheme)
{
    openChangedReel ("Song");
    // Reads the stored switch from the theme file, with false when it is absent.
    const auto theme = [] (const char* attribute) { return ThemeFile::readSwitch (attribute, false); };

    // The dust cover drops and lifts only on the normal interface.
    editor->dustCover->putAwayAtOnce();
    editor->handleMenuCommand (MenuCommands::dustCover, -1);
    EXPECT_TRUE (editor->dustCover->isVisible() && ! editor->dustCover->isLifted());
    EXPECT_TRUE (theme ("showDustCover"));
    editor->handleMenuCommand (MenuCommands::dustCover, -1);
    EXPECT_TRUE (editor->dustCover->isLifted());
    EXPECT_FALSE (theme ("showDustCover"));

    editor->handleMenuCommand (MenuCommands::switchInterface, -1);
    EXPECT_TRUE (editor->useModernUI);
    EXPECT_TRUE (theme ("useModernUI"));
    // Switching makes the modern look both the global default and the editor's own, and hides the
    // cover.
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &editor->modernLook);
    EXPECT_EQ (&editor->getLookAndFeel(), &editor->modernLook);
    EXPECT_FALSE (editor->dustCover->isVisible());

    editor->handleMenuCommand (MenuCommands::dustCover, -1); // not on the minimal interface
    EXPECT_FALSE (editor->dustCover->isVisible());

    // A background of lightness exactly 0.5 counts as light and turns dark.
    editor->modernLook.cBg = 0xffff0000; // (255 + 0) / 2 / 255
    editor->handleMenuCommand (MenuCommands::lightDarkTheme, -1);
    // The first toggle treats the 0.5-lightness background as light and turns it dark; the second
    // turns it light again.
    EXPECT_TRUE (editor->modernLook.isDark());
    editor->handleMenuCommand (MenuCommands::lightDarkTheme, -1);
    EXPECT_FALSE (editor->modernLook.isDark());

    editor->handleMenuCommand (MenuCommands::switchInterface, -1);
    EXPECT_FALSE (editor->useModernUI);
    EXPECT_FALSE (theme ("useModernUI"));
    // Switching back restores the custom look as the default and stores false.
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &editor->customLook);
}
