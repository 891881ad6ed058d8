#pragma once

#include "app/AudioDeviceWatch.h"
#include "app/AudioInputsWatch.h"
#include "app/HandOverQueue.h"
#include "app/InstanceChannel.h"
#include "app/MainAppMenuBar.h"
#include "app/MainWindow.h"
#include "app/XEventQueueWatch.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class TavrelDelayAudioProcessor;
class TavrelDelayAudioProcessorEditor;
class QuitSaveThread;
class QuitSignals;

/** The application object. It owns the audio device manager, the player that drives the
    processor from the device, the processor, the main window and the menu bar for the whole
    run. Start-up and the command line are in TavrelApp.cpp, quitting and shutdown in
    TavrelAppQuit.cpp, opening a reel file in TavrelAppCommandLine.cpp, an audio device
    that stops on its own in TavrelAppDevice.cpp.

    Tests construct it (only one at a time: it is the process's application instance), call
    initialise and the entry points, and put their own quitAction in place of the framework's
    quit, which would end their message loop for good. */
class TavrelApp : public juce::JUCEApplication
{
public:
    TavrelApp();

    /** Runs shutdown when the framework did not, then lets the members go. */
    ~TavrelApp() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;

    /** True: the framework's own rule cannot hand a command line over on Linux, so
        initialiseApp applies the program's rule (InstanceChannel) instead. */
    bool moreThanOneInstanceAllowed() override;

    /** The single-instance rule, then the framework's start-up (which calls initialise). A
        second start hands its command line to the running instance and ends here. With
        DRAVIN8_HAND_OVER_ONLY=1 in the environment the process only tries the hand-over and
        ends: exit code 0 when a running instance confirmed it, handOverNotConfirmed when one
        is there but did not confirm in time, noInstanceRunning only when nobody listens. */
    bool initialiseApp() override;

    static constexpr const char* handOverOnlyVariable = "DRAVIN8_HAND_OVER_ONLY";
    static constexpr int noInstanceRunning = 3;
    static constexpr int handOverNotConfirmed = 4;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;
    void resumed() override;

    /** A second start's command line, with the folder it was started in: brings the main
        window to the front and opens the file the text names. While a question or progress
        window is up, or a quit is under way, the file waits (HandOverQueue) and is taken up once
        that has been answered; when the answer quits the program the file is never touched. */
    void handOver (const juce::String& commandLine, const juce::File& workingDirectory);

    /** Opens the reel file a command-line text names (see CommandLineFile): an archive is
        imported into the library (and deleted afterwards only when it is a received or
        temporary copy), a pointer file opens its library reel. The reel opens 500 ms later,
        once the program is free (as a hand-over waits). */
    void openFileFromCommandLine (const juce::String& text, const juce::File& workingDirectory);

    /** Whether a hand-over may be taken up now: no question or progress window is up (a notice
        may be) and no quit is under way. */
    bool isFreeForHandOver() const;

    /** Opens a library reel by name in place of the editor's current state, once the open
        reel's unsaved changes are saved or discarded as the user chooses. */
    void openReelFolder (const juce::String& reelName);

    static void showMissingAudioFilesAlert();

    /** A TERM, hangup or interrupt from outside: quits the way the close button does when
        nobody can be asked. There is no prompt; unsaved changes go to the reel's recovery copy
        at shutdown (once any save under way has ended and the audio no longer reaches the
        tape), which the next open of the reel offers. */
    void quitUnattended();

    /** The prompt's callback: 1 Save, 0 Don't Save, 2 Cancel. */
    void quitDialogFinished (int result);
    /** The save before quitting, under newName when not empty (a recovered reel kept as a copy). */
    void startQuitSave (const juce::String& newName);

    /** End of the save before quitting: quits after a save that worked; after a failure tells
        the user and stays open. */
    void quitSaveFinished (juce::Result result);

    enum class QuitState
    {
        running,
        promptOpen,
        saving,
        quitting
    };

    QuitState getQuitState() const noexcept { return quitState; }

    /** What ends the message loop: the framework's quit. */
    std::function<void()> quitAction = [] { juce::JUCEApplicationBase::quit(); };

    /** The processor's editor when it is the main window's content. */
    TavrelDelayAudioProcessorEditor* getEditor() const;

    juce::AudioDeviceManager deviceManager;
    juce::AudioProcessorPlayer player;
    std::unique_ptr<TavrelDelayAudioProcessor> processor;
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<MainAppMenuBar> menuBar;

private:
    /** Opens the saved device set-up, else the default device (a running JACK server first);
        every input channel of the device is switched on unless the saved set-up chose some. */
    void openAudioDevice();
    /** The second half of openReelFolder: the tape room opens the reel (device prompt, crash
        recovery), or without one the processor loads it under a new editor. */
    void replaceOpenReel (const juce::String& reelName);
    void enableMidiInputs();
    void quitNow();
    /** Asks the quit request again once no user save is under way any more. */
    void retryQuitAfterSave();

    /** The editor's current look (minimal or skeuomorphic), for the quit dialogs. */
    juce::LookAndFeel* getEditorLook() const;
    void showNotice (const juce::String& title, const juce::String& message, juce::MessageBoxIconType icon);

    /** Stops the processor's background work so that nothing is lost: the live bounce is
        flushed, an auto-save under way is finished, the first-run job stops at its next file. */
    void stopProcessorWork();

    /** The notice of a device that stopped on its own (the tape stops, the reel stays open), with
        the way to the audio settings. TavrelAppDevice.cpp. */
    void showDeviceStoppedNotice (const juce::String& device);
    void openAudioSettings();

    std::unique_ptr<AudioDeviceWatch> deviceWatch;
    /** A device picked again in the settings gets every input back (AudioInputsWatch). */
    std::unique_ptr<AudioInputsWatch> inputsWatch;

    /** What is unsaved goes to the recovery copy at shutdown (a quit with nobody to ask). */
    void writeRecoveryCopy();

    std::unique_ptr<InstanceChannel> instanceChannel;
    /** How long after its file was read a handed-over reel opens. */
    static constexpr int reelOpenDelayMs = 500;
    // Goes at shutdown with what still waits in it.
    std::unique_ptr<HandOverQueue> handOvers = std::make_unique<HandOverQueue> ([this] { return isFreeForHandOver(); });
    QuitState quitState = QuitState::running;
    QuitSaveThread* runningQuitSave = nullptr;
    bool quitWaitsForSave = false;
    bool recoveryCopyAtShutdown = false;

    std::unique_ptr<XEventQueueWatch> xEventQueueWatch;

    // Last: it goes first, before anything its call reaches.
    std::unique_ptr<QuitSignals> quitSignals;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TavrelApp)
    JUCE_DECLARE_NON_COPYABLE (TavrelApp)
};
