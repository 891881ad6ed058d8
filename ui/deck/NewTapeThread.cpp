#include "ui/deck/NewTapeThread.h"

#include "storage/ReelLibrary.h"

NewTapeThread::NewTapeThread (ReelLibrary& libraryToUse, const juce::String& name, double seconds, double rate,
                              int tracks, juce::Component* componentToCentreAround)
    : ProgressWindowThread (windowTitle, true, false, componentToCentreAround),
      library (libraryToUse),
      reelName (name),
      lengthSeconds (seconds),
      sampleRate (rate),
      numTracks (tracks),
      screenBehind (componentToCentreAround)
{
    // Nothing to count: the bar runs as a busy bar.
    setProgress (-1.0);
    hideWindowBeforeCompletion = false;
}

void NewTapeThread::run()
{
    result = library.createReel (reelName, lengthSeconds, sampleRate, numTracks);
}

void NewTapeThread::threadComplete (bool)
{
    // run() has returned: result is final and read on this thread only from here on.
    if (onCreated)
        onCreated (result);

    // What onCreated changed is drawn before the window goes, so the screen never sits still
    // and empty in between.
    if (screenBehind != nullptr)
        if (auto* peer = screenBehind->getTopLevelComponent()->getPeer())
            peer->performAnyPendingRepaintsNow();

    delete this;
}
