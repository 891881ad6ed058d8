#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

class TavrelDelayAudioProcessor;

/** Runs a user save (one slot, or save-as under a new name) away from the message thread, so
    that writing the track files does not block the user interface. The progress window that
    shows it belongs to the editor: it reads getProgress() and getStatusMessage(), and is told
    the result through onComplete.

    One object serves one save. The creator keeps it until onComplete has run. */
class SaveReelThread : public juce::Thread
{
public:
    /** newReelName empty: saveReel (slot); otherwise saveReelAs (newReelName), whatever the
        slot. */
    SaveReelThread (TavrelDelayAudioProcessor& processor, int slot, const juce::String& newReelName);
    ~SaveReelThread() override;

    void run() override;

    /** Starts the save. A thread that cannot start (no memory left for it) is no save under
        way: it is counted off at once, so that nothing waits for it, and getResult() says it
        did not run. */
    bool start();

    /** Called on the message thread once the save has finished, with its result (a failure
        carries the message to show), unless this object was deleted first. May be empty. Set
        before startThread(). */
    std::function<void (juce::Result)> onComplete;

    /** 0 to 1 over the track files, -1 while nothing has been written yet. */
    double getProgress() const;
    juce::String getStatusMessage() const { return "Writing audio to disk..."; }

    /** The result, once isThreadRunning() is false after a start; a failure with notRunMessage
        when the save did not run (its thread could not start). */
    juce::Result getResult() const;

    static constexpr const char* notRunMessage =
        "The save did not run: the computer may be out of memory. Nothing was written; close other programs and "
        "save again.";

private:
    /** Takes this save off the processor's count of saves under way, once. */
    void finishCounting();

    TavrelDelayAudioProcessor& processor;
    std::atomic<bool> counted{true};
    const int slot;
    const juce::String newReelName;
    // Until the save has run and returned: a thread that could not start reports no success.
    juce::Result result{juce::Result::fail (notRunMessage)};
    mutable juce::CriticalSection resultLock;

    JUCE_DECLARE_NON_COPYABLE (SaveReelThread)
    JUCE_DECLARE_WEAK_REFERENCEABLE (SaveReelThread)
};
