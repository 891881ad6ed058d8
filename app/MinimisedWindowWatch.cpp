/*
 * Every 250 ms, hides each visible, non-modal top-level window other than the main window whose
 * peer reports it minimised, and marks it with a property. A marked, hidden window is shown again
 * once its peer no longer reports minimised. Only windows carrying that mark are brought back, so
 * windows hidden for any other reason stay hidden.
 */
#include "app/MinimisedWindowWatch.h"

namespace
{
constexpr int checkIntervalMs = 250;
} // namespace

MinimisedWindowWatch::MinimisedWindowWatch (juce::Component& mainWindowToSkip)
    : isMinimised ([] (juce::Component& window)
                   {
                       // A window counts as minimised only if it has a peer and the peer says so;
                       // a window without a peer never counts.
                       auto* peer = window.getPeer();
                       return peer != nullptr && peer->isMinimised();
                   }),
      mainWindow (mainWindowToSkip)
{
    startTimer (checkIntervalMs);
}

MinimisedWindowWatch::~MinimisedWindowWatch()
{
    stopTimer();
}

bool MinimisedWindowWatch::isHiddenWhileMinimised (juce::Component& window)
{
    return (bool) window.getProperties()[hiddenWhileMinimisedProperty];
}

void MinimisedWindowWatch::check()
{
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
    {
        auto* window = juce::TopLevelWindow::getTopLevelWindow (i);
        if (window == nullptr || window == &mainWindow || window->isCurrentlyModal (false))
            continue;

        // Hiding an iconified window changes nothing on the screen (it is not mapped), but the
        // framework stops counting it over the windows beneath.
        if (window->isVisible() && isMinimised (*window))
        {
            window->getProperties().set (hiddenWhileMinimisedProperty, true);
            window->setVisible (false);
        }
        else if (! window->isVisible() && isHiddenWhileMinimised (*window) && ! isMinimised (*window))
        {
            // The mark is removed before the window is shown, so it is restored once per minimise
            // and afterwards treated like any other window.
            window->getProperties().remove (hiddenWhileMinimisedProperty);
            window->setVisible (true);
        }
    }
}

void MinimisedWindowWatch::timerCallback()
{
    check();
}
