/*
 * Runs the save before quitting on a worker thread, then deletes itself and passes the save's
 * result to the stored callback.
 */
#include "app/QuitSaveThread.h"

#include "app/AppTexts.h"
#include "engine/TavrelDelayAudioProcessor.h"

QuitSaveThread::QuitSaveThread (TavrelDelayAudioProcessor& processorToSave, std::function<void (juce::Result)> onDone,
                                const juce::String& newName)
    : ProgressWindowThread (AppTexts::savingBeforeQuitTitle, true, false), processor (&processorToSave),
      onFinished (std::move (onDone)), newReelName (newName)
{
}

void QuitSaveThread::run()
{
    // A negative progress shows the endless bar.
    setProgress (-1.0);
    setStatusMessage (AppTexts::savingStatus);
    result = newReelName.isEmpty() ? processor->saveReel (0) : processor->saveReelAs (newReelName);
}

void QuitSaveThread::threadComplete (bool)
{
    // Moved into locals first, because delete this frees the members that hold them.
    auto done = std::move (onFinished);
    const auto outcome = result;
    delete this;

    if (done)
        done (outcome);
}
