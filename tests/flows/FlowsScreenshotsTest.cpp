/*
 * Builds the program's real main window and menu bar over a 16-track reel, then drives it through
 * its flows: About, eject, new tape, a refused rename, the performance monitor, track reorder and
 * the theme editor. It draws each one with shoot. Every snapshot must show more than one colour.
 * When DRAVIN8_SCREENSHOT_DIR is set, each snapshot is also written there as a PNG, replacing any
 * earlier file of the same name.
 */
#include "app/MainAppMenuBar.h"
#include "app/MainWindow.h"
#include "tests/flows/FlowsTestSupport.h"
#include "ui/deck/EditorIds.h"
#include "ui/deck/MenuCommandIds.h"
#include "ui/deck/TapeRoomTexts.h"
#include "ui/panels/PerformanceWindow.h"
#include "ui/panels/ThemeEditorWindow.h"
#include "ui/panels/TrackReorderWindow.h"

using namespace FlowsTest;

namespace
{
/** Whether the picture shows more than one flat colour. */
bool hasContent (const juce::Image& picture)
{
    const auto first = picture.getPixelAt (0, 0);
    // Only every third pixel in each direction is compared with the top-left one, so detail
    // narrower than that can be missed.
    for (int y = 0; y < picture.getHeight(); y += 3)
        for (int x = 0; x < picture.getWidth(); x += 3)
            if (picture.getPixelAt (x, y) != first)
                return true;
    return false;
}

/** Draws the component and writes it to DRAVIN8_SCREENSHOT_DIR when that is set
    (scripts/screenshots.sh). */
void shoot (juce::Component& component, const juce::String& name, juce::Rectangle<int> area = {})
{
    if (area.isEmpty())
        area = component.getLocalBounds();

    // A scale of 1.0 gives one image pixel per component pixel; the true argument draws the
    // children too.
    const auto picture = component.createComponentSnapshot (area, true, 1.0f);
    // This check runs even when no folder is set, so every run still tests that the screen draws.
    EXPECT_TRUE (hasContent (picture)) << name;

    const auto folder = juce::SystemStats::getEnvironmentVariable ("DRAVIN8_SCREENSHOT_DIR", {});
    if (folder.isEmpty())
        return;

    const auto file = juce::File (folder).getChildFile (name + ".png");
    // The old file is deleted first because a FileOutputStream on an existing file writes after
    // its end.
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
}
} // namespace

// The menu bar, the dialogs and the windows of the reel flows, as the program draws them.
TEST_F (FlowsFixture, FlowScreensDraw)
{
    makeReel ("Basement Sessions", 16);
    // The window creates its own editor, so the fixture's editor is dropped first.
    editor.reset();
    MainWindow window ("Velmora Dravin 8", *processor);
    MainAppMenuBar bar (*processor, window);
    window.setMenuBar (&bar);
    window.setBounds (0, 0, 1360, 930);

    // The window's content is taken to be the deck editor; the cast result is dereferenced without
    // a null check.
    auto& shown = *dynamic_cast<TavrelDelayAudioProcessorEditor*> (window.getContentComponent());
    ASSERT_TRUE (shown.openReelAndResetView ("Basement Sessions", 0));
    processor->parameters.state.setProperty ("TrackName_1", "Kick", nullptr);
    processor->parameters.state.setProperty ("TrackName_2", "Bass", nullptr);
    shown.dustCover->putAwayAtOnce();
    shown.resized();
    bar.update();

    runMessages (50); // the bar reads its names again once told the reel changed
    shoot (*window.getMenuBarComponent(), "menu-bar");

    shown.handleMenuCommand (MenuCommands::about, -1);
    shoot (shown, "about-panel");
    shown.handleMenuCommand (MenuCommands::about, -1);
    // The panel is removed and deleted here, without its close button, so it is not in the later
    // shots and no wait is needed.
    if (auto* about = shown.deckPanel.findChildWithID (EditorIds::aboutPanel))
    {
        shown.deckPanel.removeChildComponent (about);
        delete about;
    }

    // Unsaved changes make eject ask a question, which is what gets drawn.
    processor->unsavedChanges = true;
    shown.ejectClicked();
    if (auto* dialog = waitForDialog ("Eject Reel"))
        shoot (*dialog, "eject-dialog");
    dismissAllDialogs();

    // The tape room's new-tape dialog, and its rename dialog kept open over a name in use.
    shown.tapeRoom->doNew();
    if (auto* dialog = waitForDialog (TapeRoomTexts::newTapeTitle))
        shoot (*dialog, "new-tape-dialog");
    dismissAllDialogs();

    // A second reel named "Live at the Grange" makes the rename collide with an existing name, so
    // the dialog stays open with its refusal.
    makeReel ("Live at the Grange");
    shown.tapeRoom->refreshReelList();
    for (int row = 0; row < shown.tapeRoom->getNumRows(); ++row)
        if (shown.tapeRoom->rows[row].name == "Basement Sessions")
            shown.tapeRoom->listBox.selectRow (row);
    shown.tapeRoom->showRenameDialog();
    if (auto* dialog = waitForDialog (TapeRoomTexts::renameTitle))
    {
        dialog->getTextEditor (TapeRoomTexts::nameField)->setText ("Live at the Grange");
        dialog->triggerButtonClick (TapeRoomTexts::renameButton);
        runMessagesUntil ([dialog] { return dialog->getProperties()["bodyText"].toString().contains ("exists"); });
        shoot (*dialog, "rename-dialog-refused");
    }
    dismissAllDialogs();

    shown.handleMenuCommand (MenuCommands::performanceMonitor, -1);
    ASSERT_NE (shown.performanceWindow.getComponent(), nullptr);
    shoot (*dynamic_cast<juce::DocumentWindow*> (shown.performanceWindow.getComponent())->getContentComponent(),
           "performance-monitor");

    shown.handleMenuCommand (MenuCommands::reorderTracks, -1);
    auto* reorder = findWindow<TrackReorderWindow>();
    ASSERT_NE (reorder, nullptr);
    // Only the top-left 300 by 300 of the reorder window's content is drawn.
    shoot (*reorder->getContentComponent(), "track-reorder", {0, 0, 300, 300});

    shown.handleMenuCommand (MenuCommands::switchInterface, -1);
    // The theme editor is opened on the switched interface, and the interface is switched back
    // afterwards.
    shown.handleMenuCommand (MenuCommands::themeColours, -1);
    auto* theme = findWindow<ThemeEditorWindow>();
    ASSERT_NE (theme, nullptr);
    shoot (*theme, "theme-editor");
    shown.handleMenuCommand (MenuCommands::switchInterface, -1);

    // The menu bar lives on the stack and is destroyed before the window, so the window must stop
    // pointing at it first.
    window.setMenuBar (nullptr);
}
