#pragma once

#include "ui/deck/ProgressWindowThread.h"

#include <functional>

class ReelLibrary;

/** Makes a new tape behind the window "Creating Tape...": the reel's folder is written on a
    worker thread, then onCreated runs on the message thread while the window is still on
    screen. Opening the new tape there (which reserves its memory, seconds for a long reel of
    many tracks) so happens with the window showing what the program is doing, and the window
    goes once the screen behind it shows the result. Create it with new and launch it; it
    deletes itself when done. */
class NewTapeThread : public ProgressWindowThread
{
public:
    NewTapeThread (ReelLibrary& library, const juce::String& reelName, double lengthSeconds, double sampleRate,
                   int numTracks, juce::Component* componentToCentreAround = nullptr);

    void run() override;
    void threadComplete (bool userPressedCancel) override;

    /** Called on the message thread with the outcome while the window still shows; may be empty. */
    std::function<void (const juce::Result&)> onCreated;

    static constexpr const char* windowTitle = "Creating Tape...";

private:
    ReelLibrary& library;
    const juce::String reelName;
    const double lengthSeconds, sampleRate;
    const int numTracks;
    juce::Component::SafePointer<juce::Component> screenBehind;
    juce::Result result{juce::Result::fail ("The tape was not made.")};

    JUCE_DECLARE_NON_COPYABLE (NewTapeThread)
};
