#include "ui/deck/SaveReelProgress.h"

#include "app/SafeAlertWindow.h"

SaveReelProgress::SaveReelProgress (TavrelDelayAudioProcessor& processor, int slot, const juce::String& newReelName,
                                    std::function<void (juce::Result)> whenFinished)
    : ProgressWindowThread (windowTitle, true, false), save (processor, slot, newReelName),
      onFinished (std::move (whenFinished))
{
    if (auto* window = getAlertWindow())
        window->getProperties().set (SafeAlertWindow::bodyTextProperty, " ");

    // Started here, on the message thread, rather than by the window's own thread: a save that
    // cannot start is counted off at once, so that a quit never waits for a save that will
    // not run, whether or not the window's thread starts.
    save.start();
}

SaveReelProgress::~SaveReelProgress()
{
    if (auto* window = getAlertWindow())
        window->setLookAndFeel (nullptr);
}

void SaveReelProgress::run()
{
    setProgress (-1.0);
    setStatusMessage (save.getStatusMessage());

    // The save itself is never cut short; this thread only reports how far it is.
    while (save.isThreadRunning())
    {
        setProgress (save.getProgress());
        save.waitForThreadToExit (50);
    }
}

void SaveReelProgress::threadComplete (bool)
{
    // The window's own thread may not have started at all: the save runs on regardless.
    save.waitForThreadToExit (-1);
    auto done = std::move (onFinished);
    const auto result = save.getResult();
    delete this;

    if (done)
        done (result);
}
