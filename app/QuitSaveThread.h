#pragma once

#include "engine/SaveReelThread.h"
#include "ui/deck/ProgressWindowThread.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class TavrelDelayAudioProcessor;

/** The save before quitting: the open reel's main save (or, with a new name, its save as a
    reel of that name) on its own thread behind the progress window "Saving before quit..."
    (an endless bar, no cancel button). Create it with new and launch it; it deletes itself
    when the save has finished, then calls onFinished on the message thread with the save's
    result. Its window gives the keyboard focus back as every progress window does: a save that
    fails leaves the program running, and the keys must work at once. */
class QuitSaveThread : public ProgressWindowThread
{
public:
    QuitSaveThread (TavrelDelayAudioProcessor& processor, std::function<void (juce::Result)> onFinished,
                    const juce::String& newReelName = {});

    void run() override;
    void threadComplete (bool userPressedCancel) override;

    /** The save's result, once the thread has run. */
    juce::Result getResult() const { return result; }

    TavrelDelayAudioProcessor* processor;

private:
    std::function<void (juce::Result)> onFinished;
    const juce::String newReelName;
    // Until the save has run and returned: a thread that could not start reports no success.
    juce::Result result{juce::Result::fail (SaveReelThread::notRunMessage)};

    JUCE_DECLARE_NON_COPYABLE (QuitSaveThread)
};
