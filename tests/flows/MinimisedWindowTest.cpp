#include "rack/EmptyRackSlot.h"
#include "rack/RackIds.h"
#include "tests/flows/FlowsTestSupport.h"
#include "ui/instruments/InternalInstrumentWindow.h"

using namespace FlowsTest;

namespace
{
/** The rack's "+ Load Instrument" button in the editor. */
juce::TextButton* loadInstrumentButton (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* slot = dynamic_cast<EmptyRackSlot*> (child);
            slot != nullptr && slot->button.getButtonText() == RackIds::loadInstrument)
            return &slot->button;
        if (auto* found = loadInstrumentButton (*child))
            return found;
    }
    return nullptr;
}
} // namespace

// An instrument window (always on top) minimised where it lay over "+ Load Instrument": a click on
// the button opens the instrument menu, and the window comes back when the window system restores
// it. The window system's minimising is the test's own (no window manager here).
TEST_F (MainWindowFixture, AMinimisedWindowTakesNoClicksOfTheMainWindow)
{
    openSong();
    ASSERT_TRUE (processor->addBuiltInInstrument (4));
    auto* button = loadInstrumentButton (deck());
    ASSERT_NE (button, nullptr);
    ASSERT_TRUE (button->isShowing());

    juce::Component::SafePointer<InternalInstrumentWindow> instrument (
        new InternalInstrumentWindow (*processor, *processor->instruments.back()));
    ASSERT_NE (instrument->getPeer()->getNativeHandle(), nullptr);
    instrument->setCentrePosition (button->getScreenBounds().getCentre());

    bool minimised = false;
    window->minimisedWindows.isMinimised = [&] (juce::Component& w) { return minimised && &w == instrument; };
    const auto clickOpensTheMenu = [&]
    {
        clickAt (*button, button->getLocalBounds().getCentre());
        runMessages (20);
        return juce::PopupMenu::dismissAllActiveMenus();
    };

    // Shown, the window lies over the button and takes the click. The window system maps and
    // unmaps windows in its own time: each state is waited for.
    window->minimisedWindows.check();
    EXPECT_TRUE (runMessagesUntil ([&] { return ! clickOpensTheMenu(); }));

    minimised = true;
    window->minimisedWindows.check();
    EXPECT_TRUE (runMessagesUntil ([&] { return clickOpensTheMenu(); }));
    runMessages (20);

    // The main window minimised and restored leaves it minimised.
    window->minimisationStateChanged (true);
    window->minimisationStateChanged (false);
    EXPECT_FALSE (instrument->isVisible());

    minimised = false;
    window->minimisedWindows.check();
    EXPECT_TRUE (instrument->isVisible());
    EXPECT_TRUE (runMessagesUntil ([&] { return ! clickOpensTheMenu(); }));

    delete instrument.getComponent();
}
