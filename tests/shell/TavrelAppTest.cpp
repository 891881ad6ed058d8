#include "app/AppTexts.h"
#include "app/AudioDeviceWatch.h"
#include "app/SafeAlertWindow.h"
#include "app/SafeAudioSetupWindow.h"
#include "app/TavrelApp.h"
#include "engine/TavrelDelayAudioProcessor.h"
#include "platform/Platform.h"
#include "platform/SimulatedAudioDeviceType.h"
#include "storage/GuardedAudioReader.h"
#include "storage/ReelFolderFormat.h"
#include "storage/ReelFolderWriter.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/FolderContents.h"
#include "tests/support/MemoryCap.h"
#include "tests/support/MenuKeys.h"
#include "tests/support/PeerClick.h"
#include "tests/support/TempDir.h"
#include "tests/support/TrackFileSample.h"
#include "ui/deck/MenuCommandIds.h"
#include "ui/deck/TapeRoomComponent.h"
#include "ui/deck/TavrelDelayAudioProcessorEditor.h"
#include "ui/panels/AudioTab.h"
#include "ui/panels/SettingsPanelTexts.h"

#include <cstdlib>
#include <functional>
#include <iostream>
#include <sstream>
#include <utility>
#include <vector>

// The application object in this process, one at a time: started on a simulated device with
// eight inputs, quit through its own quit request (the framework's quit would end the test's
// message loop for good, so the test's quitAction only records it).
namespace
{
class TavrelAppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tempFolder.createDirectory();
        ::setenv ("TMPDIR", tempFolder.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        ShellTest::endApp (app);

        ::unsetenv ("TMPDIR");
    }

    void start (const juce::String& commandLine = {})
    {
        app = std::make_unique<TavrelApp>();
        app->quitAction = [this] { ++quitRequests; };

        // Inputs and outputs picked apart, as with JACK.
        app->deviceManager.addAudioDeviceType (std::make_unique<SimulatedAudioDeviceType> (juce::Array{deviceConfig}, true));

        app->initialise (commandLine);
    }

    TavrelDelayAudioProcessor& processor() { return *app->processor; }
    ReelLibrary& library() { return processor().reelLibrary; }

    /** A reel in the library, open and changed since its last save. */
    void openChangedReel (const juce::String& name)
    {
        ASSERT_TRUE (library().createReel (name, 30.0, 48000.0, 8).wasOk());
        ASSERT_TRUE (processor().loadReel (name, 0));
        processor().unsavedChanges = true;
    }

    /** A reel archive made by the library's own backup, with the reel itself gone again. */
    juce::File makeArchive (const juce::String& reelName, const juce::File& destination)
    {
        destination.getParentDirectory().createDirectory();
        EXPECT_TRUE (library().createReel (reelName, 10.0, 48000.0, 8).wasOk());
        EXPECT_TRUE (library().zipReel (reelName, destination).wasOk());
        library().deleteReelFolder (reelName);
        return destination;
    }

    static juce::AlertWindow* modalAlert()
    {
        return dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    }

    static juce::String bodyOf (juce::Component& window)
    {
        return window.getProperties()[SafeAlertWindow::bodyTextProperty].toString();
    }

    static bool clickButton (juce::AlertWindow& window, const juce::String& text)
    {
        for (auto* child : window.getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            {
                button->triggerClick();
                return true;
            }

        return false;
    }

    bool waitForAlert (const juce::String& title)
    {
        return ShellTest::runMessagesUntil ([&] { return modalAlert() != nullptr && modalAlert()->getName() == title; });
    }

    bool waitForReel (const juce::String& name)
    {
        return ShellTest::runMessagesUntil ([&] { return processor().getReelName() == name; });
    }

    static SimulatedAudioDevice::Config eightInputs()
    {
        SimulatedAudioDevice::Config config;
        config.inputChannelNames = {"In 1", "In 2", "In 3", "In 4", "In 5", "In 6", "In 7", "In 8"};
        config.clock = SimulatedAudioDevice::Clock::realTime;
        return config;
    }

    SimulatedAudioDevice::Config deviceConfig = eightInputs();
    TempDir sandbox{"dravin8-app"};
    const Platform::ScopedFolderOverride folders{sandbox / "user", sandbox / "music"};
    const juce::File tempFolder = sandbox / "temp";
    std::unique_ptr<TavrelApp> app;
    int quitRequests = 0;
};
} // namespace

TEST_F (TavrelAppTest, StartsWithTheEditorInTheMainWindowAndEveryInputOn)
{
    DRAVIN8_SKIP_WITHOUT_DISPLAY();
    start();

    EXPECT_EQ (app->getApplicationName(), "Velmora Dravin 8");
    EXPECT_EQ (app->getApplicationVersion(), "2.2");

    ASSERT_NE (app->mainWindow, nullptr);
    EXPECT_TRUE (ShellTest::hasNativeWindow (*app->mainWindow));
    EXPECT_EQ (app->mainWindow->getName(), "Velmora Dravin 8");
    EXPECT_NE (app->getEditor(), nullptr);
    EXPECT_EQ (processor().deviceManager, &app->deviceManager);

    // The device opened with two inputs by default; start-up switched on all eight.
    auto* device = app->deviceManager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getActiveInputChannels().countNumberOfSetBits(), 8);

    // The player runs the processor: it has been prepared at the device's rate.
    EXPECT_TRUE (ShellTest::runMessagesUntil ([&] { return processor().getSampleRate() > 0.0; }));
}

namespace
{
/** The inputs the running device has on, as the settings file writes them ("101": inputs 1 and
    3), "none" or "no device". */
juce::String inputsRunning (juce::AudioDeviceManager& manager)
{
    auto* device = manager.getCurrentAudioDevice();
    if (device == nullptr || ! device->isPlaying())
        return "no device";

    const auto inputs = device->getActiveInputChannels();
    return inputs.isZero() ? juce::String ("none") : inputs.toString (2);
}

/** The saved set-up of the simulated device; no mask when inputMask is empty. */
void saveDeviceSetUp (const juce::String& deviceName, const juce::String& inputMask)
{
    juce::XmlElement setup (AppTexts::deviceSetupTag);
    setup.setAttribute ("deviceType", SimulatedAudioDeviceType::typeName);
    setup.setAttribute ("audioOutputDeviceName", deviceName);
    setup.setAttribute ("audioInputDeviceName", deviceName);
    setup.setAttribute ("audioDeviceRate", 48000.0);
    if (inputMask.isNotEmpty())
        setup.setAttribute ("audioDeviceInChans", inputMask);

    const auto file = SafeAudioSetupWindow::getSettingsFile();
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (setup.writeTo (file));
}

/** The device selector's list that the label names, e.g. "Input:". */
juce::ComboBox* deviceListLabelled (juce::Component& parent, const juce::String& labelText)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText() == labelText)
            if (auto* list = dynamic_cast<juce::ComboBox*> (label->getAttachedComponent()))
                return list;

        if (auto* deeper = deviceListLabelled (*child, labelText))
            return deeper;
    }
    return nullptr;
}
} // namespace

TEST_F (TavrelAppTest, StartsWithEveryInputUnlessTheSavedSetUpChoseSome)
{
    DRAVIN8_SKIP_WITHOUT_DISPLAY();
    const struct
    {
        const char* what;
        const char* savedDevice; // nullptr: no saved set-up
        const char* savedMask;
        int maxOpenInputs;
        const char* inputs;
    } cases[] = {
        {"a set-up saved without a mask", "Simulated Device", "", -1, "11111111"},
        {"inputs 1 and 3 ticked", "Simulated Device", "101", -1, "101"},
        {"a saved device that is gone", "Unplugged Interface", "1", -1, "11111111"},
        // The device still runs, with the inputs it opened.
        {"a driver that opens four inputs at most", nullptr, "", 4, "11"},
    };

    for (const auto& c : cases)
    {
        SafeAudioSetupWindow::getSettingsFile().deleteFile();
        if (c.savedDevice != nullptr)
            saveDeviceSetUp (c.savedDevice, c.savedMask);
        deviceConfig.maxOpenInputs = c.maxOpenInputs;

        start();
        EXPECT_EQ (inputsRunning (app->deviceManager), juce::String (c.inputs)) << c.what;

        app->shutdown();
        app.reset();
    }
}

TEST_F (TavrelAppTest, ADevicePickedAgainInTheSettingsHasEveryInputNowAndAtTheNextStart)
{
    DRAVIN8_SKIP_WITHOUT_DISPLAY();
    saveDeviceSetUp ("Simulated Device", "11"); // inputs 1 and 2 ticked: kept until a device is picked
    start();
    ASSERT_EQ (inputsRunning (app->deviceManager), "11");

    // Setup > Audio Device Settings...
    app->menuBar->menuItemSelected (MenuCommands::settings, 0);
    SafeAudioSetupWindow* settings = nullptr;
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* window = dynamic_cast<SafeAudioSetupWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            settings = window;
    ASSERT_NE (settings, nullptr);
    ASSERT_TRUE (ShellTest::hasNativeWindow (*settings));

    // Input "<< none >>", then the device again, picked from the list as a click on an item does.
    auto* input = deviceListLabelled (*settings, "Input:");
    ASSERT_NE (input, nullptr);
    input->setSelectedId (-1);
    ASSERT_TRUE (ShellTest::runMessagesUntil ([&] { return inputsRunning (app->deviceManager) == "none"; }));

    input = deviceListLabelled (*settings, "Input:");
    ASSERT_NE (input, nullptr);
    ASSERT_EQ (input->getItemText (0), "Simulated Device");
    input->setSelectedId (input->getItemId (0));
    EXPECT_TRUE (ShellTest::runMessagesUntil ([&] { return inputsRunning (app->deviceManager) == "11111111"; }))
        << inputsRunning (app->deviceManager).toStdString();

    // Closed with its close button, quit, started again.
    settings->closeButtonPressed();
    app->shutdown();
    app.reset();
    start();
    EXPECT_EQ (inputsRunning (app->deviceManager), "11111111");
}

TEST_F (TavrelAppTest, QuitsAtOnceWithoutANamedChangedReel)
{
    DRAVIN8_SKIP_WITHOUT_DISPLAY();
    start();

    processor().unsavedChanges = true; // "Untitled": never prompted for
    app->systemRequestedQuit();

    EXPECT_EQ (quitRequests, 1);
    EXPECT_EQ (modalAlert(), nullptr);
}

TEST_F (TavrelAppTest, SaveChangesPromptCancelsAndDontSaveDropsTheRecoveryCopy)
{
    DRAVIN8_SKIP_WITHOUT_DISPLAY();
    start();
    openChangedReel ("Song");
    const auto recovery = library().getReelFolder ("Song").getChildFile ("Recovery");
    recovery.createDirectory();
    recovery.getChildFile ("settings.xml").replaceWithText ("<PARAMETERS/>");

    app->systemRequestedQuit();
    auto* prompt = dynamic_cast<SafeAlertWindow*> (modalAlert());
    ASSERT_NE (prompt, nullptr);
    EXPECT_EQ (prompt->getName(), "Save Changes?");
    EXPECT_EQ (bodyOf (*prompt), "Do you want to save changes to 'Song' before quitting?");
    EXPECT_EQ (prompt->getNumButtons(), 3);

    app->systemRequestedQuit(); // a second request while the prompt is open changes nothing
    EXPECT_EQ (modalAlert(), prompt);

    ShellTest::pressKey (*prompt, juce::KeyPress::escapeKey); // Cancel
    ASSERT_TRUE (ShellTest::runMessagesUntil ([] { return modalAlert() == nullptr; }));
    EXPECT_EQ (quitRequests, 0);
    EXPECT_EQ (app->getQuitState(), TavrelApp::QuitState::running);

    app->systemRequestedQuit();
    ASSERT_NE (modalAlert(), nullptr);
    ASSERT_TRUE (clickButton (*modalAlert(), "Don't Save"));
    ASSERT_TRUE (ShellTest::runMessagesUntil ([&] { return quitRequests == 1; }));
    EXPECT_FALSE (recovery.exists());
    EXPECT_TRUE (library().getReelFolder ("Song").getChildFile ("settings.xml").existsAsFile());
}

TEST_F (TavrelAppTest, SaveBeforeQuitSavesThenQuits)
{
    DRAVIN8_SKIP_WITHOUT_DISPLAY();
    start();
    openChangedReel ("Song");
    processor().tracks[0].getAudio().setSample (0, 100, 0.5f);
    processor().tracks[0].dirty = true;

    app->systemRequestedQuit();
    ASSERT_NE (modalAlert(), nullptr);
    ShellTest::pressKey (*modalAlert(), juce::KeyPress::returnKey); // Save

    ASSERT_TRUE (ShellTest::runMessagesUntil ([&] { return quitRequests == 1; }));
    EXPECT_FALSE (processor().hasUnsavedChanges());
    EXPECT_TRUE (library().getReelFolder ("Song").getChildFile ("track_1.wav").existsAsFile());
}

TEST_F (TavrelAppTest, AQuitDuringAUserSaveWaitsForTheSaveAndThenQuits)
{
    DRAVIN8_SKIP_WITHOUT_DISPLAY();
    start();
    openChangedReel ("Song");
    processor().tracks[0].getAudio().setSample (0, 100, 0.5f);
    processor().tracks[0].dirty = true;
    auto* editor = app->getEditor();
    ASSERT_NE (editor, nullptr);

    {
        // Holding the save lock keeps the save from writing while the quit comes.
        const juce::ScopedLock holdTheSave (processor().saveLock);
        editor->startSaveReelThread ({}, 0);
        ShellTest::runMessages (100);

        // The window's close button: neither a prompt nor a quit while the save is pending.
        app->systemRequestedQuit();
        ShellTest::runMessages (300);
        EXPECT_EQ (quitRequests, 0);
        EXPECT_EQ (processor().userSavesUnderWay.load(), 1);
        EXPECT_EQ (app->getQuitState(), TavrelApp::QuitState::running);
    }

    // The save writes the reel, and the quit it held back follows without asking.
    ASSERT_TRUE (ShellTest::runMessagesUntil ([&] { return quitRequests == 1; }));
    EXPECT_EQ (processor().userSavesUnderWay.load(), 0);
    EXPECT_FALSE (processor().hasUnsavedChanges());
    EXPECT_TRUE (library().getReelFolder ("Song").getChildFile ("track_1.wav").existsAsFile());
}

TEST_F (TavrelAppTest, AQuitWithNobodyToAskKeepsTheChangesInTheRecoveryCopy)
{
    DRAVIN8_SKIP_WITHOUT_DISPLAY();
    start();
    openChangedReel ("Song");
    processor().tracks[0].getAudio().setSample (0, 100, 0.5f);
    processor().tracks[0].dirty = true;
    const auto folder = library().getReelFolder ("Song");

    // The close button asked, and nobody answers: a TERM comes.
    app->systemRequestedQuit();
    ASSERT_NE (modalAlert(), nullptr);
    app->quitUnattended();
    EXPECT_EQ (quitRequests, 1);
    EXPECT_EQ (app->getQuitState(), TavrelApp::QuitState::quitting);

    app->shutdown();

    // The take is in the recovery copy; the reel itself stays as last saved.
    const auto recovery = ReelFolderFormat::getSlotFolder (folder, ReelFolderFormat::recoverySlot);
    EXPECT_EQ (sampleInTrackFile (recovery.getChildFile ("track_1.wav"), 100), 0.5f);
    EXPECT_EQ (sampleInTrackFile (folder.getChildFile ("track_1.wav"), 100), 0.0f);
}

// A quit with nobody to ask whose recovery copy cannot be written (a full disk) says so on the
// terminal, leaves session.lock behind saying why, and the next start tells the user.
TEST_F (TavrelAppTest, AQuitWhoseRecoveryCopyCannotBeWrittenSaysSoAndTheNextStartToo)
{
    DRAVIN8_SKIP_WITHOUT_DISPLAY();
    start();
    openChangedReel ("Song");
    const auto lock = Platform::getUserDataFolder().getChildFile ("session.lock");
    ASSERT_TRUE (lock.existsAsFile());

    ReelFolderWriter::setWriteLimitForTesting (0);
    std::stringstream told;
    auto* const terminal = std::cerr.rdbuf (told.rdbuf());
    app->quitUnattended();
    app->shutdown();
    std::cerr.rdbuf (terminal);
    ReelFolderWriter::setWriteLimitForTesting (-1);
    app.reset();

    const juce::String said (told.str());
    EXPECT_TRUE (said.contains ("Dravin 8 quit without keeping the unsaved changes of 'Song'")) << said;
    EXPECT_TRUE (said.contains ("recovery copy could not be written")) << said;
    ASSERT_TRUE (lock.existsAsFile());
    EXPECT_EQ (lock.loadFileAsString().trim(), said.trim());

    start();
    ASSERT_TRUE (waitForAlert (AppTexts::changesNotKeptTitle));
    EXPECT_EQ (bodyOf (*modalAlert()), said.trim());
    ASSERT_TRUE (clickButton (*modalAlert(), AppTexts::okButton));

    // Told once: the lock of this session says nothing, and a clean end removes it.
    EXPECT_EQ (lock.loadFileAsString(), juce::String());
    app->shutdown();
    app.reset();
    EXPECT_FALSE (lock.exists());
}

// The save before quitting of a reel opened from its crash copy asks, as every save of it does,
// whether it goes over the original.
TEST_F (TavrelAppTest, SaveBeforeQuitOfARecoveredReelAsksWhetherItGoesOverTheOriginal)
{
    DRAVIN8_SKIP_WITHOUT_DISPLAY();
    start();
    openChangedReel ("Song");
    ASSERT_TRUE (processor().saveReel (ReelFolderFormat::recoverySlot).wasOk());
    const auto original = library().getReelFolder ("Song").getChildFile ("settings.xml");
    original.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1));
    const auto savedBefore = Platform::getModificationTimeNanoseconds (original);
    processor().ejectReel();
    ASSERT_TRUE (processor().loadReel ("Song", ReelFolderFormat::recoverySlot));
    processor().unsavedChanges = true;

    // Cancel on the second question: nothing is saved and the program goes on.
    app->systemRequestedQuit();
    ASSERT_TRUE (waitForAlert (AppTexts::saveChangesTitle));
    ASSERT_TRUE (clickButton (*modalAlert(), AppTexts::saveButton));
    ASSERT_TRUE (waitForAlert ("Save Recovered Reel"));
    ASSERT_TRUE (clickButton (*modalAlert(), "Cancel"));
    ASSERT_TRUE (ShellTest::runMessagesUntil ([&] { return modalAlert() == nullptr; }));
    EXPECT_EQ (app->getQuitState(), TavrelApp::QuitState::running);
    EXPECT_EQ (quitRequests, 0);
    EXPECT_TRUE (processor().hasUnsavedChanges());

    // Save as Copy: a reel of its own, the original as it was, then the quit.
    app->systemRequestedQuit();
    ASSERT_TRUE (waitForAlert (AppTexts::saveChangesTitle));
    ASSERT_TRUE (clickButton (*modalAlert(), AppTexts::saveButton));
    ASSERT_TRUE (waitForAlert ("Save Recovered Reel"));
    ASSERT_TRUE (clickButton (*modalAlert(), "Save as Copy"));
    ASSERT_TRUE (ShellTest::runMessagesUntil ([&] { return quitRequests == 1; }));
    EXPECT_EQ (processor().getReelName(), "Song Copy");
    EXPECT_TRUE (library().getReelFolder ("Song Copy").getChildFile ("settings.xml").existsAsFile());
    EXPECT_EQ (Platform::getModificationTimeNanoseconds (original), savedBefore);
}

// A reel handed over by a second start is opened only once the user has chosen about its newer
// crash copy; the recovered session's work then reaches the recovery copy at a TERM.
TEST_F (TavrelAppTest, ASecondStartAsksAboutANewerCrashCopyAndATermKeepsTheSessionsWork)
{
    DRAVIN8_SKIP_WITHOUT_DISPLAY();
    start();
    openChangedReel ("Song");
    auto& tracks = processor().tracks;
    tracks[0].getAudio().setSample (0, 100, 0.5f);
    tracks[0].recordedLength = 48000;
    tracks[0].dirty = true;
    ASSERT_TRUE (processor().saveReel (ReelFolderFormat::recoverySlot).wasOk());
    const auto folder = library().getReelFolder ("Song");
    folder.getChildFile ("settings.xml").setLastModificationTime (juce::Time::getCurrentTime()
                                                                  - juce::RelativeTime::hours (1));
    auto* editor = app->getEditor();
    ASSERT_NE (editor, nullptr);
    editor->ejectToLibrary();
    ASSERT_TRUE (library().hasNewerRecovery ("Song"));

    app->handOver (folder.getChildFile ("Song.reel").getFullPathName(), {});
    ASSERT_TRUE (waitForAlert ("Crash Recovery"));
    EXPECT_EQ (processor().getReelName(), "Untitled"); // nothing opened while it asks
    ASSERT_TRUE (clickButton (*modalAlert(), "Recover"));
    ASSERT_TRUE (waitForReel ("Song (Recovered)"));

    tracks[1].getAudio().setSample (0, 100, 0.25f);
    tracks[1].recordedLength = 48000;
    tracks[1].dirty = true;
    app->quitUnattended();
    app->shutdown();

    const auto recovery = ReelFolderFormat::getSlotFolder (folder, ReelFolderFormat::recoverySlot);
    EXPECT_EQ (sampleInTrackFile (recovery.getChildFile ("track_1.wav"), 100), 0.5f);
    EXPECT_EQ (sampleInTrackFile (recovery.getChildFile ("track_2.wav"), 100), 0.25f);
    EXPECT_FALSE (Platform::getUserDataFolder().getChildFile ("session.lock").exists());
}

// A second start hands over files while the quit question is open: nothing asks over the
// question, and the files wait for its answer. Save writes the open reel and quits, and the files
// are never touched (a received backup stays where it is, not imported); Cancel keeps the program
// and takes them up, each asking about the changed reel first.
TEST_F (TavrelAppTest, FilesHandedOverWhileTheQuitQuestionIsOpenWaitForItsAnswer)
{
    DRAVIN8_SKIP_WITHOUT_DISPLAY();

    for (const auto* answer : {AppTexts::cancelButton, AppTexts::saveButton})
    {
        SCOPED_TRACE (answer);
        ShellTest::endApp (app);
        quitRequests = 0;
        start();

        const auto reel = juce::String ("Song ") + answer;
        openChangedReel (reel);
        processor().tracks[0].getAudio().setSample (0, 100, 0.5f);
        processor().tracks[0].dirty = true;
        const auto other = "Other " + juce::String (answer);
        ASSERT_TRUE (library().createReel (other, 10.0, 48000.0, 8).wasOk());
        const auto otherFiles = folderContents (library().getReelFolder (other));
        const auto mailed = "Mailed " + juce::String (answer);
        const auto backup = makeArchive (mailed, tempFolder.getChildFile ("Inbox/" + mailed + ".zip"));
        juce::MemoryBlock backupBytes;
        ASSERT_TRUE (backup.loadFileAsData (backupBytes));

        app->systemRequestedQuit();
        ASSERT_TRUE (waitForAlert (AppTexts::saveChangesTitle));
        auto* question = modalAlert();
        app->handOver (library().getReelFolder (other).getChildFile (other + ".reel").getFullPathName(), {});
        app->handOver (backup.getFullPathName(), {});

        // Nothing imported or asked while the question is open.
        EXPECT_TRUE (backup.existsAsFile());
        EXPECT_FALSE (library().getReelFolder (mailed).exists());
        EXPECT_EQ (modalAlert(), question);
        ASSERT_TRUE (clickButton (*question, answer));

        if (juce::String (answer) == AppTexts::saveButton)
        {
            ASSERT_TRUE (ShellTest::runMessagesUntil ([&] { return quitRequests == 1 && modalAlert() == nullptr; }));
            const auto folder = library().getReelFolder (reel);
            EXPECT_EQ (sampleInTrackFile (folder.getChildFile ("track_1.wav"), 100), 0.5f);
            EXPECT_TRUE (folderContents (library().getReelFolder (other)) == otherFiles);
            juce::MemoryBlock backupNow;
            EXPECT_TRUE (backup.loadFileAsData (backupNow) && backupNow == backupBytes);
            EXPECT_FALSE (library().getReelFolder (mailed).exists());
            EXPECT_EQ (processor().getReelName(), reel);
            continue;
        }

        // Cancelled, the files are taken up in the order they came, the changed reel kept each time.
        for (int file = 0; file < 2; ++file)
        {
            ASSERT_TRUE (waitForAlert ("Open Reel")) << file;
            juce::Component::SafePointer<juce::AlertWindow> asking (modalAlert());
            EXPECT_EQ (bodyOf (*asking), "Do you want to save changes to '" + reel + "' before opening a new reel?");
            ASSERT_TRUE (clickButton (*asking, AppTexts::cancelButton));
            ASSERT_TRUE (ShellTest::runMessagesUntil ([&] { return asking == nullptr; }));
        }
        EXPECT_FALSE (backup.exists()); // imported, and a received copy
        EXPECT_TRUE (library().getReelFolder (mailed).isDirectory());
        EXPECT_EQ (processor().getReelName(), reel);
        EXPECT_EQ (quitRequests, 0);
    }
}

// A question about the open reel whose reel has gone by the time it is answered closes without
// acting on the reel open now: it neither saves, discards, quits nor opens another.
TEST_F (TavrelAppTest, AQuestionWhoseReelHasGoneClosesWithoutActing)
{
    DRAVIN8_SKIP_WITHOUT_DISPLAY();
    start();
    ASSERT_TRUE (library().createReel ("Other", 10.0, 48000.0, 8).wasOk());
    ASSERT_TRUE (library().createReel ("Third", 10.0, 48000.0, 8).wasOk());
    const auto otherFiles = folderContents (library().getReelFolder ("Other"));

    // The open reel opened again from its crash copy: the quit question's Save asks how to save it.
    const auto askHowToSaveRecovered = [this]
    {
        const auto name = processor().getReelName();
        ASSERT_TRUE (processor().saveReel (ReelFolderFormat::recoverySlot).wasOk());
        processor().ejectReel();
        ASSERT_TRUE (processor().loadReel (name, ReelFolderFormat::recoverySlot));
        processor().unsavedChanges = true;
        app->systemRequestedQuit();
        ASSERT_TRUE (waitForAlert (AppTexts::saveChangesTitle));
        ASSERT_TRUE (clickButton (*modalAlert(), AppTexts::saveButton));
    };

    const struct
    {
        const char* question;
        const char* answer;
        std::function<void()> ask;
    } cases[] = {
        {AppTexts::saveChangesTitle, AppTexts::saveButton, [this] { app->systemRequestedQuit(); }},
        {AppTexts::saveChangesTitle, AppTexts::dontSaveButton, [this] { app->systemRequestedQuit(); }},
        {"Open Reel", "Save", [this] { app->openReelFolder ("Third"); }},
        {"Open Reel", "Don't Save", [this] { app->openReelFolder ("Third"); }},
        {"Save Recovered Reel", "Overwrite Original", askHowToSaveRecovered},
        {"Save Recovered Reel", "Save as Copy", askHowToSaveRecovered},
        {"Eject Reel", "Save & Eject", [this] { app->getEditor()->ejectClicked(); }},
        {"Eject Reel", "Eject (Discard Changes)", [this] { app->getEditor()->ejectClicked(); }},
    };

    int round = 0;
    for (const auto& c : cases)
    {
        const auto where = juce::String (c.question) + ", " + c.answer;
        openChangedReel ("Song " + juce::String (++round));
        c.ask();
        ASSERT_TRUE (waitForAlert (c.question)) << where;

        // The reel goes under the question; another opens, with changes of its own.
        processor().ejectReel();
        ASSERT_TRUE (processor().loadReel ("Other", 0)) << where;
        processor().unsavedChanges = true;

        ASSERT_TRUE (clickButton (*modalAlert(), c.answer)) << where;
        ShellTest::runMessagesUntil ([] { return modalAlert() == nullptr; });
        EXPECT_EQ (modalAlert(), nullptr) << where << ": " << modalAlert()->getName();
        EXPECT_EQ (quitRequests, 0) << where;
        EXPECT_EQ (app->getQuitState(), TavrelApp::QuitState::running) << where;
        EXPECT_EQ (processor().getReelName(), "Other") << where;
        EXPECT_TRUE (processor().hasUnsavedChanges()) << where;
        EXPECT_TRUE (folderContents (library().getReelFolder ("Other")) == otherFiles) << where;
        processor().ejectReel();
    }
}

// A load that fails leaves the open reel as it was, and a question about that reel, open
// meanwhile, still acts on it when answered: Save writes it, then quits or opens the next reel.
TEST_F (TavrelAppTest, AQuestionWhoseReelStayedOpenThroughAFailedLoadActs)
{
    DRAVIN8_SKIP_WITHOUT_DISPLAY();

    const struct
    {
        const char* question;
        std::function<void()> ask;
        std::function<bool()> acted;
    } cases[] = {
        {AppTexts::saveChangesTitle, [this] { app->systemRequestedQuit(); }, [this] { return quitRequests == 1; }},
        {"Open Reel", [this] { app->openReelFolder ("Third"); },
         [this] { return processor().getReelName() == "Third"; }},
    };

    int round = 0;
    for (const auto& c : cases)
    {
        // A program of its own for each: the quit question's Save ends it.
        ShellTest::endApp (app);
        quitRequests = 0;
        start();
        const auto song = "Song " + juce::String (++round);
        openChangedReel (song);
        processor().tracks[0].getAudio().setSample (0, 100, 0.5f);
        processor().tracks[0].dirty = true;
        if (! library().getReelFolder ("Third").isDirectory())
        {
            ASSERT_TRUE (library().createReel ("Third", 10.0, 48000.0, 8).wasOk());
        }

        c.ask();
        ASSERT_TRUE (waitForAlert (c.question)) << c.question;

        // Under the question, a reel whose folder holds no tape fails to open.
        ASSERT_TRUE (library().getLibraryRoot().getChildFile ("Broken").createDirectory());
        EXPECT_FALSE (processor().loadReel ("Broken", 0)) << c.question;
        ASSERT_EQ (processor().getReelName(), song) << c.question;

        ASSERT_TRUE (clickButton (*modalAlert(), AppTexts::saveButton)) << c.question;
        EXPECT_TRUE (ShellTest::runMessagesUntil (c.acted)) << c.question;
        EXPECT_TRUE (library().getReelFolder (song).getChildFile ("track_1.wav").existsAsFile()) << c.question;
    }
}

// A save whose thread cannot start (no memory left for it) is no save under way: a TERM that
// comes before the message loop has noticed quits at once and keeps the changes in the recovery
// copy, instead of waiting for ever. In a child process of its own.
TEST_F (TavrelAppTest, AQuitNeverWaitsForASaveWhoseThreadCouldNotStart)
{
    DRAVIN8_SKIP_WITHOUT_DISPLAY();

    if (const auto why = threadRefusalUnavailable(); why.isNotEmpty())
        GTEST_SKIP() << why;

    GTEST_FLAG_SET (death_test_style, "threadsafe");

    const auto child = [this]
    {
        start();
        openChangedReel ("Song");

        // The framework's timer thread runs from the program's first moments.
        struct FirstTick : juce::Timer
        {
            bool ticked = false;
            void timerCallback() override
            {
                ticked = true;
                stopTimer();
            }
        } firstTick;
        firstTick.startTimer (1);
        ShellTest::runMessagesUntil ([&] { return firstTick.ticked; });

        if (refuseThreadStarts().isNotEmpty())
            std::_Exit (2);

        ::alarm (120); // a quit that waits for ever ends here, as a failure

        const auto recovery = library().getReelFolder ("Song").getChildFile ("Recovery");
        app->getEditor()->startSaveReelThread ({}, 0);
        app->quitUnattended();
        app->shutdown();

        std::_Exit (recovery.getChildFile ("settings.xml").existsAsFile() ? 0 : 3);
    };

    EXPECT_EXIT (child(), ::testing::ExitedWithCode (0), "");
}

TEST_F (TavrelAppTest, FailingSaveBeforeQuitKeepsTheProgramOpen)
{
    DRAVIN8_SKIP_WITHOUT_DISPLAY();
    start();
    openChangedReel ("Song");

    // The reel's folder cannot be written: a file stands where it was.
    const auto folder = library().getReelFolder ("Song");
    ASSERT_TRUE (folder.deleteRecursively());
    ASSERT_TRUE (folder.replaceWithText ("in the way"));

    app->systemRequestedQuit();
    ASSERT_NE (modalAlert(), nullptr);
    ShellTest::pressKey (*modalAlert(), juce::KeyPress::returnKey);

    ASSERT_TRUE (waitForAlert ("Save Failed"));
    EXPECT_TRUE (bodyOf (*modalAlert()).startsWith (AppTexts::saveFailedMessage));
    EXPECT_EQ (quitRequests, 0);
    EXPECT_EQ (app->getQuitState(), TavrelApp::QuitState::running);
    EXPECT_TRUE (processor().hasUnsavedChanges());
    EXPECT_NE (app->mainWindow, nullptr);
}

// After a save before quitting that failed, the keys work at once: the notice dismissed with
// Return, Ctrl+S saves the reel with no click on the window first. No window manager hands the
// focus on here, as none may on the user's desktop: the question, the progress window and the
// notice give it back in turn.
TEST_F (TavrelAppTest, TheKeysWorkAtOnceAfterTheSaveBeforeQuitFailed)
{
    DRAVIN8_SKIP_WITHOUT_DISPLAY();
    start();
    openChangedReel ("Song");
    auto& deck = *app->getEditor();
    ASSERT_TRUE (ShellTest::hasNativeWindow (*app->mainWindow));
    ASSERT_TRUE (MenuKeys::focusWindowOf (deck));
    ASSERT_TRUE (ShellTest::runMessagesUntil ([&] { return deck.hasKeyboardFocus (true); }));

    // The reel's folder cannot be written while a file stands where it was.
    const auto folder = library().getReelFolder ("Song");
    const auto aside = folder.getSiblingFile ("Song aside");
    ASSERT_TRUE (folder.moveFileTo (aside));
    ASSERT_TRUE (folder.replaceWithText ("in the way"));

    const auto answerWithKey = [] (const juce::String& title, int key)
    {
        auto* dialog = modalAlert();
        return dialog != nullptr && dialog->getName() == title && ShellTest::hasNativeWindow (*dialog)
               && MenuKeys::focusWindowOf (*dialog) && pressInFocusedWindow (juce::KeyPress (key));
    };

    app->systemRequestedQuit();
    ASSERT_TRUE (waitForAlert (AppTexts::saveChangesTitle));
    ASSERT_TRUE (answerWithKey (AppTexts::saveChangesTitle, juce::KeyPress::returnKey)); // Save
    ASSERT_TRUE (waitForAlert (AppTexts::saveFailedTitle));

    ASSERT_TRUE (folder.deleteFile() && aside.moveFileTo (folder));
    ASSERT_TRUE (answerWithKey (AppTexts::saveFailedTitle, juce::KeyPress::returnKey));
    ASSERT_TRUE (ShellTest::runMessagesUntil ([] { return modalAlert() == nullptr; }));

    const juce::KeyPress ctrlS ('s', juce::ModifierKeys::ctrlModifier, 'S' - '@'); // as X11 delivers it
    ASSERT_TRUE (pressInFocusedWindow (ctrlS)) << "the keys went nowhere";
    EXPECT_TRUE (ShellTest::runMessagesUntil (
        [&] { return ! processor().hasUnsavedChanges() && juce::Component::getNumCurrentlyModalComponents() == 0; }));
    EXPECT_EQ (quitRequests, 0);
    EXPECT_TRUE (library().getReelFolder ("Song").getChildFile ("settings.xml").existsAsFile());
}

TEST_F (TavrelAppTest, ArchiveOnTheCommandLineIsImportedOpenedAndATempCopyDeleted)
{
    DRAVIN8_SKIP_WITHOUT_DISPLAY();
    start();
    const auto archive = makeArchive ("Take", tempFolder.getChildFile ("attachment/Take.zip"));
    ASSERT_TRUE (library().createReel ("Take", 10.0, 48000.0, 8).wasOk()); // the name is taken now

    app->openFileFromCommandLine ("\"" + archive.getFullPathName() + "\"", sandbox.getFile());

    // The import took the free name "Take (2)", and that is what opens.
    ASSERT_TRUE (waitForReel ("Take (2)"));
    EXPECT_FALSE (archive.exists());
    ASSERT_NE (app->getEditor(), nullptr);
    EXPECT_FALSE (app->getEditor()->tapeRoomShowing); // the deck shows the reel
}

TEST_F (TavrelAppTest, ArchivesAndPointersOutsideTempFoldersStay)
{
    DRAVIN8_SKIP_WITHOUT_DISPLAY();
    start();
    const auto archive = makeArchive ("Kept", sandbox / "Documents/tmp/Kept.zip");

    app->openFileFromCommandLine (archive.getFullPathName(), {});
    ASSERT_TRUE (waitForReel ("Kept"));
    EXPECT_TRUE (archive.existsAsFile());

    // The pointer inside the library reel's folder, even in a temp folder, is never deleted.
    processor().ejectReel();
    const auto pointer = library().getReelFolder ("Kept").getChildFile ("Kept.reel");
    const auto tempPointer = tempFolder.getChildFile ("Kept.reel");
    ASSERT_TRUE (pointer.copyFileTo (tempPointer));
    app->openFileFromCommandLine (tempPointer.getFullPathName(), {});
    ASSERT_TRUE (waitForReel ("Kept"));
    EXPECT_TRUE (tempPointer.existsAsFile());
}

TEST_F (TavrelAppTest, FailedImportLeavesNoReelAndKeepsTheArchive)
{
    DRAVIN8_SKIP_WITHOUT_DISPLAY();
    start();

    // A ZIP that is no reel: its entry would land outside the reel folder.
    const auto archive = tempFolder.getChildFile ("Evil.zip");
    {
        juce::ZipFile::Builder builder;
        builder.addEntry (new juce::MemoryInputStream ("x", 1, false), 0, "../escape.txt", juce::Time::getCurrentTime());
        juce::FileOutputStream out (archive);
        ASSERT_TRUE (builder.writeToStream (out, nullptr));
    }
    const auto reelsBefore = library().getLibraryRoot().findChildFiles (juce::File::findDirectories, false).size();

    app->openFileFromCommandLine (archive.getFullPathName(), {});

    ASSERT_TRUE (waitForAlert ("Import Failed"));
    EXPECT_EQ (library().getLibraryRoot().findChildFiles (juce::File::findDirectories, false).size(), reelsBefore);
    EXPECT_TRUE (archive.existsAsFile());
    EXPECT_EQ (processor().getReelName(), "Untitled");
}

TEST_F (TavrelAppTest, LonePointerShowsMissingAudioFiles)
{
    DRAVIN8_SKIP_WITHOUT_DISPLAY();
    start();
    const auto pointer = sandbox / "Desktop/Lost.reel";
    pointer.create();

    app->openFileFromCommandLine (pointer.getFullPathName(), {});
    ASSERT_TRUE (waitForAlert ("Missing Audio Files"));
    // The message is the notice's body, drawn under the title band, not a second title in the text.
    EXPECT_EQ (bodyOf (*modalAlert()), AppTexts::missingAudioMessage);
    ShellTest::runMessages (700);
    EXPECT_EQ (processor().getReelName(), "Untitled");
}

TEST_F (TavrelAppTest, HandOverOpensARelativePathFromTheSecondStartsFolder)
{
    DRAVIN8_SKIP_WITHOUT_DISPLAY();
    start();
    const auto archive = makeArchive ("Elsewhere", sandbox / "Other/Elsewhere.zip");

    app->handOver ("Elsewhere.zip", archive.getParentDirectory());
    EXPECT_TRUE (waitForReel ("Elsewhere"));
}

TEST_F (TavrelAppTest, SecondStartAsksBeforeReplacingAReelWithUnsavedChanges)
{
    DRAVIN8_SKIP_WITHOUT_DISPLAY();
    start();
    ASSERT_TRUE (library().createReel ("Next", 10.0, 48000.0, 8).wasOk());
    const auto nextPointer = library().getReelFolder ("Next").getChildFile ("Next.reel");
    const auto songFolder = library().getReelFolder ("Song");

    // What each answer leaves: the reel open, whether Song's changes reached its folder, and
    // whether its recovery copy (written by the auto-save tick) is still there to be offered.
    const struct
    {
        std::vector<std::pair<const char*, const char*>> answers; // dialog title, button
        const char* openAfterwards;
        bool songSaved;
        bool recoveryKept;
    } cases[] = {
        {{{"Open Reel", "Cancel"}}, "Song", false, true},
        {{{"Open Reel", "Don't Save"}, {"Discard Changes?", "Cancel"}}, "Song", false, true},
        {{{"Open Reel", "Don't Save"}, {"Discard Changes?", "Yes, Discard"}}, "Next", false, false},
        {{{"Open Reel", "Save"}}, "Next", true, false},
    };

    for (const auto& c : cases)
    {
        processor().ejectReel();
        songFolder.deleteRecursively();
        openChangedReel ("Song");
        ASSERT_TRUE (processor().saveReel (ReelFolderFormat::recoverySlot).wasOk());
        const auto settings = songFolder.getChildFile ("settings.xml");
        const auto savedBefore = Platform::getModificationTimeNanoseconds (settings);

        app->handOver (nextPointer.getFullPathName(), {});

        for (const auto& [title, button] : c.answers)
        {
            ASSERT_TRUE (waitForAlert (title)) << c.openAfterwards;
            if (juce::String (title) == "Open Reel")
            {
                EXPECT_EQ (bodyOf (*modalAlert()), "Do you want to save changes to 'Song' before opening a new reel?");
            }
            EXPECT_EQ (processor().getReelName(), "Song"); // nothing replaced while it asks
            ASSERT_TRUE (clickButton (*modalAlert(), button));
        }

        ASSERT_TRUE (waitForReel (c.openAfterwards));
        ShellTest::runMessages (100);
        EXPECT_EQ (processor().getReelName(), c.openAfterwards);
        EXPECT_EQ (Platform::getModificationTimeNanoseconds (settings) != savedBefore, c.songSaved) << c.openAfterwards;
        EXPECT_EQ (songFolder.getChildFile ("Recovery").exists(), c.recoveryKept) << c.openAfterwards;
        EXPECT_EQ (processor().hasUnsavedChanges(), juce::String (c.openAfterwards) == "Song");
    }
}

TEST_F (TavrelAppTest, SecondStartOpensTheReelThatTheTapeRoomSearchHides)
{
    DRAVIN8_SKIP_WITHOUT_DISPLAY();
    start();
    ASSERT_TRUE (library().createReel ("Drums", 10.0, 48000.0, 8).wasOk());
    auto* editor = app->getEditor();
    ASSERT_NE (editor, nullptr);
    ASSERT_NE (editor->tapeRoom, nullptr);
    editor->tapeRoom->searchBox.setText ("vocals", true);
    ShellTest::runMessages (50);

    app->handOver (library().getReelFolder ("Drums").getChildFile ("Drums.reel").getFullPathName(), {});

    ASSERT_TRUE (waitForReel ("Drums"));
    EXPECT_FALSE (editor->tapeRoomShowing);
    EXPECT_EQ (editor->tapeRoom->searchBox.getText(), "");
}

TEST_F (TavrelAppTest, AFileThatCannotBeOpenedIsNamedWithTheReason)
{
    DRAVIN8_SKIP_WITHOUT_DISPLAY();
    start();
    const auto folder = sandbox / "Downloads";
    ASSERT_TRUE (folder.getChildFile ("Song.zip").createDirectory());
    ASSERT_TRUE (folder.getChildFile ("take.wav").replaceWithText ("RIFF"));
    ASSERT_TRUE (folder.getChildFile ("Broken.zip").replaceWithText ("half a download"));

    const struct
    {
        const char* fileName;
        const char* title;
        const char* reason;
    } cases[] = {
        {"Missing.zip", AppTexts::cannotOpenFileTitle, "could not be opened: it does not exist."},
        {"Song.zip", AppTexts::cannotOpenFileTitle, "could not be opened: it is a folder"},
        {"take.wav", AppTexts::cannotOpenFileTitle, "could not be opened: it is not a .reel or .zip file."},
        {"Broken.zip", AppTexts::damagedArchiveTitle, "is not a readable reel backup"},
    };

    for (const auto& c : cases)
    {
        // A first start's command line and a second start's go the same way.
        app->handOver (juce::String ("\"") + c.fileName + "\"", folder);

        ASSERT_TRUE (waitForAlert (c.title)) << c.fileName;
        const auto body = bodyOf (*modalAlert());
        EXPECT_TRUE (body.startsWith (juce::String ("\"") + c.fileName + "\" " + c.reason)) << body;
        EXPECT_TRUE (body.contains (folder.getChildFile (c.fileName).getFullPathName())) << body;
        ASSERT_TRUE (clickButton (*modalAlert(), AppTexts::okButton));
        ASSERT_TRUE (ShellTest::runMessagesUntil ([] { return modalAlert() == nullptr; }));
        EXPECT_EQ (processor().getReelName(), "Untitled");
    }
}

TEST_F (TavrelAppTest, TheMainWindowShrinksNoFurtherThanItsEditorAllows)
{
    DRAVIN8_SKIP_WITHOUT_DISPLAY();
    start();
    auto& window = *app->mainWindow;
    auto* editor = app->getEditor();
    ASSERT_NE (editor, nullptr);
    ASSERT_NE (editor->getConstrainer(), nullptr);

    // The menu bar takes its height from the window, not from the editor's minimum.
    window.setBoundsConstrained ({0, 0, 100, 100});
    EXPECT_EQ (editor->getWidth(), editor->getConstrainer()->getMinimumWidth());
    EXPECT_EQ (editor->getHeight(), editor->getConstrainer()->getMinimumHeight());

    // Without a window manager there is no frame: the window fills the work area.
    window.fitToWorkArea();
    EXPECT_EQ (window.getBounds(), MainWindow::getMainUserArea());
}

TEST_F (TavrelAppTest, ADeviceThatStopsOnItsOwnIsToldAboutAndTheReelStaysWithItsChanges)
{
    DRAVIN8_SKIP_WITHOUT_DISPLAY();
    start();
    openChangedReel ("Song");
    auto* editor = app->getEditor();
    ASSERT_NE (editor, nullptr);
    const auto wait = [] (int ms) { ShellTest::runMessages (ms); };

    // A restart the program asks for (another buffer size) is no stop to tell about.
    auto setup = app->deviceManager.getAudioDeviceSetup();
    setup.bufferSize = 256;
    ASSERT_TRUE (app->deviceManager.setAudioDeviceSetup (setup, true).isEmpty());
    wait (3 * AudioDeviceWatch::settleMilliseconds);
    EXPECT_EQ (modalAlert(), nullptr);

    // The driver loses the device and closes it, as JACK does when its server goes away.
    processor().setTransportState (TavrelDelayAudioProcessor::transportPlay);
    auto* device = app->deviceManager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    const auto name = AudioDeviceWatch::describe (*device);
    device->close();

    ASSERT_TRUE (waitForAlert (AppTexts::deviceStoppedTitle));
    auto* notice = modalAlert();
    EXPECT_EQ (bodyOf (*notice), AppTexts::deviceStoppedMessageStart + name + AppTexts::deviceStoppedMessageEnd);
    EXPECT_EQ (&notice->getLookAndFeel(), &editor->getEditorLook());

    // Nothing of the reel is closed or lost; the tape stopped with the device.
    EXPECT_EQ (processor().getReelName(), "Song");
    EXPECT_TRUE (processor().hasUnsavedChanges());
    EXPECT_EQ (processor().transportState.load(), TavrelDelayAudioProcessor::transportStop);

    // The settings show that no device runs, rather than the old rate.
    EXPECT_EQ (app->deviceManager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (AudioTab::describeDevice (&app->deviceManager), SettingsPanelTexts::noDevice);

    // The notice leads to the audio settings.
    ASSERT_TRUE (clickButton (*notice, AppTexts::audioSettingsButton));
    SafeAudioSetupWindow* settings = nullptr;
    ASSERT_TRUE (ShellTest::runMessagesUntil (
        [&]
        {
            for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
                if (auto* w = dynamic_cast<SafeAudioSetupWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                    settings = w;
            return settings != nullptr;
        }));
    EXPECT_TRUE (ShellTest::hasNativeWindow (*settings));
    EXPECT_EQ (modalAlert(), nullptr);
    settings->closeButtonPressed();
}
