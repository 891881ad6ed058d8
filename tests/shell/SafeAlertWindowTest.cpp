#include "app/SafeAlertWindow.h"
#include "tests/shell/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
/** A "Save Changes?" question as callers build it, shown modally; its result lands in result. */
std::unique_ptr<SafeAlertWindow> openQuestion (int& result)
{
    const juce::String message ("Do you want to save changes to 'My Reel' before quitting?");
    auto window = std::make_unique<SafeAlertWindow> ("Save Changes?", message, juce::MessageBoxIconType::QuestionIcon);
    window->getProperties().set (SafeAlertWindow::bodyTextProperty, message);
    window->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    window->enterModalState (true, juce::ModalCallbackFunction::create ([&result] (int r) { result = r; }), false);
    return window;
}
} // namespace

TEST (SafeAlertWindow, IsARealAlwaysOnTopWindowThatCentresAgainKeepingItsSizeWhenTheUserAreaChanges)
{
    DRAVIN8_SKIP_WITHOUT_DISPLAY();

    int result = -1;
    auto window = openQuestion (result);
    ShellTest::runMessages (50);

    ASSERT_TRUE (ShellTest::hasNativeWindow (*window));
    EXPECT_TRUE (window->isAlwaysOnTop());
    EXPECT_TRUE (window->isCurrentlyModal());
    EXPECT_EQ (window->getProperties()[SafeAlertWindow::bodyTextProperty].toString(),
               "Do you want to save changes to 'My Reel' before quitting?");

    const juce::Point<int> size (window->getWidth(), window->getHeight());

    // A new resolution, a task bar at the top: centred in the new user area, same size.
    const auto moved = ShellTest::makeMainDisplay ({0, 40, 1280, 984});
    window->checkMainDisplay (&moved);
    EXPECT_EQ (window->getLastUserArea(), moved.userArea);
    EXPECT_EQ (juce::Point<int> (window->getWidth(), window->getHeight()), size);
    EXPECT_EQ (window->getX(), 640 - size.x / 2);
    EXPECT_EQ (window->getY(), 40 + 492 - size.y / 2);
    ShellTest::runMessages (50);
    EXPECT_EQ (window->getPeer()->getBounds(), window->getBounds()); // the native window followed

    // Nothing changed since the last check, or no main display: the window stays where it is.
    window->setTopLeftPosition (10, 20);
    window->checkMainDisplay (&moved);
    window->checkMainDisplay (nullptr);
    EXPECT_EQ (window->getPosition(), juce::Point<int> (10, 20));
    EXPECT_EQ (window->getLastUserArea(), moved.userArea);

    // The timer compares with the framework's main display: the next tick centres it there again.
    const auto realArea = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_TRUE (ShellTest::runMessagesUntil ([&] { return window->getLastUserArea() == realArea; }));
    EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (realArea.getCentreX() - size.x / 2,
                                                          realArea.getCentreY() - size.y / 2, size.x, size.y));

    ShellTest::pressKey (*window, juce::KeyPress::escapeKey);
    ASSERT_TRUE (ShellTest::runMessagesUntil ([&] { return result != -1; }));
    EXPECT_EQ (result, 0);
}

TEST (SafeAlertWindow, ReturnAndEscapeGiveTheirButtonsResults)
{
    DRAVIN8_SKIP_WITHOUT_DISPLAY();

    const std::pair<int, int> cases[] = {{juce::KeyPress::returnKey, 1}, {juce::KeyPress::escapeKey, 0}};

    for (auto [key, expected] : cases)
    {
        SCOPED_TRACE (expected);
        int result = -1;
        auto window = openQuestion (result);
        ShellTest::pressKey (*window, key);
        ASSERT_TRUE (ShellTest::runMessagesUntil ([&] { return result != -1; }));
        EXPECT_EQ (result, expected);
        EXPECT_FALSE (window->isCurrentlyModal());
    }
}

// The quit question's buttons: Escape is on Cancel, and result 0 is Don't Save. Escape with a
// modifier the program believes held (the release of Alt went to the window manager that took
// Alt+F4), or the window manager's close of the question, must answer Cancel, never 0; Return
// with such a modifier still saves.
TEST (SafeAlertWindow, EscapeAndTheWindowManagersCloseAnswerAsItsEscapeButtonWhateverModifiersSeemHeld)
{
    DRAVIN8_SKIP_WITHOUT_DISPLAY();

    const auto alt = juce::ModifierKeys::altModifier;
    const struct
    {
        const char* what;
        std::function<void (SafeAlertWindow&)> answer;
        int expected;
    } cases[] = {
        {"Escape", [] (SafeAlertWindow& w) { w.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); }, 2},
        {"Alt+Escape", [alt] (SafeAlertWindow& w) { w.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, alt, 0)); }, 2},
        {"Shift+Escape",
         [] (SafeAlertWindow& w)
         { w.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)); },
         2},
        {"Alt+Return", [alt] (SafeAlertWindow& w) { w.keyPressed (juce::KeyPress (juce::KeyPress::returnKey, alt, 0)); }, 1},
        {"the window manager's close", [] (SafeAlertWindow& w) { w.getPeer()->handleUserClosingWindow(); }, 2},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        int result = -1;
        SafeAlertWindow window ("Save Changes?", "Do you want to save changes to 'My Reel' before quitting?",
                                juce::MessageBoxIconType::QuestionIcon);
        window.addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
        window.addButton ("Don't Save", 0);
        window.addButton ("Cancel", 2, juce::KeyPress (juce::KeyPress::escapeKey));
        window.enterModalState (true, juce::ModalCallbackFunction::create ([&result] (int r) { result = r; }), false);
        ASSERT_TRUE (ShellTest::hasNativeWindow (window));

        c.answer (window);
        ASSERT_TRUE (ShellTest::runMessagesUntil ([&] { return result != -1; }));
        EXPECT_EQ (result, c.expected);
    }
}

TEST (SafeAlertWindow, AHiddenWindowNotesANewUserAreaWithoutMoving)
{
    DRAVIN8_SKIP_WITHOUT_DISPLAY(); // the framework's alert window lays itself out on a display
    SafeAlertWindow window ("Notice", "Hidden", juce::MessageBoxIconType::WarningIcon);
    window.setTopLeftPosition (7, 9);

    const auto moved = ShellTest::makeMainDisplay ({0, 0, 1024, 700});
    window.checkMainDisplay (&moved);

    EXPECT_EQ (window.getLastUserArea(), moved.userArea);
    EXPECT_EQ (window.getPosition(), juce::Point<int> (7, 9));
}
