/*
 * Renders an offline mixdown on a progress-window thread, passing the render's progress to the
 * window and asking it to stop once the thread is told to exit. When the thread ends,
 * threadComplete deletes the object, runs onFinished with the outcome, then hands the output file
 * to the completion callback on success or shows a notice on cancel or failure.
 */
#include "ui/panels/OfflineExportThread.h"

#include "engine/TavrelDelayAudioProcessor.h"
#include "ui/deck/FlowDialog.h"

OfflineExportThread::OfflineExportThread (TavrelDelayAudioProcessor& processorToRender, const juce::String& path,
                                          double startSeconds, double endSeconds, juce::Array<int>& excludedTracks,
                                          bool ignoreSpeed, juce::Component* componentToCentreAround)
    : ProgressWindowThread (title, true, true, componentToCentreAround),
      processor (processorToRender),
      outputPath (path),
      start (startSeconds),
      end (endSeconds),
      ignoreVarispeed (ignoreSpeed)
{
    // The excluded track list is taken over by swapping, leaving the caller's array empty.
    excluded.swapWith (excludedTracks);
    excludedTracks.clear();
}

void OfflineExportThread::setCompletionCallback (std::function<void (const juce::File&)> callback)
{
    completion = std::move (callback);
}

void OfflineExportThread::run()
{
    result = processor.renderOfflineMixdown (
        juce::File (outputPath), start, end,
        [this] (float fraction) {
            setProgress ((double) fraction);
            // Returning false asks the render to stop, as when the user cancels the progress
            // window.
            return ! threadShouldExit();
        },
        excluded, ignoreVarispeed);
}

void OfflineExportThread::threadComplete (bool)
{
    // Everything needed afterwards is copied out before the object deletes itself, so the
    // callbacks below run without touching its members.
    const auto outcome = result;
    auto finished = std::move (onFinished);
    auto done = std::move (completion);
    const juce::File target (outputPath);
    delete this;

    if (finished)
        finished (outcome);

    if (outcome.wasFinished())
    {
        if (done)
            done (target);
        return;
    }

    const auto message = outcome.wasCancelled() ? juce::String ("The export was cancelled; no mixdown was written.")
                                                : "The mixdown could not be written.\n" + outcome.error;
    // A notice like every other: the framework's own box would write its title a second time
    // into the body, over the title band the looks draw.
    FlowDialog::notify (outcome.wasCancelled() ? "Export Cancelled" : "Export Failed", message, 2);
}
