#pragma once

#include "app/MainWindow.h"
#include "engine/TavrelDelayAudioProcessor.h"
#include "platform/Platform.h"
#include "storage/ReelFolderWriter.h"
#include "storage/StorageIds.h"
#include "tests/support/PeerClick.h"
#include "tests/support/TempDir.h"
#include "tests/support/Waits.h"
#include "ui/deck/FlowDialog.h"
#include "ui/deck/TavrelDelayAudioProcessorEditor.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace FlowsTest
{
using Waits::runMessages;
using Waits::runMessagesUntil;

/** The open dialog with that title, waited for. */
inline juce::AlertWindow* waitForDialog (const juce::String& title)
{
    runMessagesUntil ([&] { return FlowDialog::findOpenDialog (title) != nullptr; });
    return FlowDialog::findOpenDialog (title);
}

inline juce::StringArray buttonTexts (juce::AlertWindow& dialog)
{
    juce::StringArray texts;
    for (auto* child : dialog.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            texts.add (button->getButtonText());
    return texts;
}

/** The first open top-level window of that type. */
template <typename WindowType> WindowType* findWindow()
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* window = dynamic_cast<WindowType*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            return window;
    return nullptr;
}

/** Clicks the button of the dialog with that text and waits until the dialog has closed. */
inline bool answer (const juce::String& title, const juce::String& buttonText)
{
    auto* dialog = waitForDialog (title);
    if (dialog == nullptr)
        return false;

    for (auto* child : dialog->getChildren())
    {
        if (auto* button = dynamic_cast<juce::TextButton*> (child);
            button != nullptr && button->getButtonText() == buttonText)
        {
            juce::Component::SafePointer<juce::AlertWindow> open (dialog);
            button->triggerClick();
            return runMessagesUntil ([&] { return open == nullptr || ! open->isCurrentlyModal(); });
        }
    }

    ADD_FAILURE() << "no button \"" << buttonText << "\" in \"" << title << "\"";
    return false;
}

/** Closes every dialog still open (a test that failed half way leaves none behind). */
inline void dismissAllDialogs()
{
    for (int guard = 0; guard < 20; ++guard)
    {
        auto* dialog = FlowDialog::findOpenDialog();
        if (dialog == nullptr)
            return;
        dialog->exitModalState (0);
        runMessages (20);
    }
}

/** A processor with an empty library in a temporary folder and its editor. Reels are short
    (4 s at 48 kHz), so every save is quick. */
struct FlowsFixture : public ::testing::Test
{
    TempDir temp;
    Platform::ScopedFolderOverride folders{temp / "user", temp / "music"};
    std::unique_ptr<TavrelDelayAudioProcessor> processor;
    std::unique_ptr<TavrelDelayAudioProcessorEditor> editor;

    void SetUp() override
    {
        processor = std::make_unique<TavrelDelayAudioProcessor>();
        processor->autoSaveTickMilliseconds = 1 << 30;

        // The first-run job installs the demo reel: let it finish, then take it away.
        if (processor->firstRunJob != nullptr)
        {
            ASSERT_TRUE (processor->firstRunJob->waitForThreadToExit (Waits::patienceMs));
        }
        root().getChildFile ("Demo").deleteRecursively();

        editor.reset (static_cast<TavrelDelayAudioProcessorEditor*> (processor->createEditor()));
    }

    void TearDown() override
    {
        ReelFolderWriter::setWriteLimitForTesting (-1);
        dismissAllDialogs();
        editor.reset();
        runMessages (20);
        processor.reset();
    }

    juce::File root() const { return processor->reelLibrary.getLibraryRoot(); }

    /** A new reel in the library, not opened. */
    void makeReel (const juce::String& name, int tracks = 8)
    {
        ASSERT_TRUE (processor->reelLibrary.createReel (name, 4.0, 48000.0, tracks).wasOk());
    }

    /** A new reel, opened on the deck through the library path, with unsaved changes. */
    void openChangedReel (const juce::String& name, int tracks = 8)
    {
        makeReel (name, tracks);
        ASSERT_TRUE (editor->openReelAndResetView (name, 0));
        processor->unsavedChanges = true;
    }

    /** Names of the folders in the library root. */
    juce::StringArray libraryFolders() const
    {
        juce::StringArray names;
        for (const auto& entry : juce::RangedDirectoryIterator (root(), false, "*", juce::File::findDirectories))
            names.add (entry.getFile().getFileName());
        names.sort (true);
        return names;
    }
};

/** A left click at a point of target, through its window's peer. */
inline void clickAt (juce::Component& target, juce::Point<int> pointInTarget)
{
    clickThroughPeer (target, pointInTarget.toFloat());
}

/** The first component of the type inside parent, of that button text when one is given. */
template <typename Type> Type* findInside (juce::Component& parent, const juce::String& buttonText = {})
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Type*> (child))
        {
            const auto* button = dynamic_cast<juce::Button*> (child);
            if (buttonText.isEmpty() || (button != nullptr && button->getButtonText() == buttonText))
                return found;
        }
        if (auto* deeper = findInside<Type> (*child, buttonText))
            return deeper;
    }
    return nullptr;
}

/** Fails the test (where a display is required) or skips it when the window is on no display;
    from a fixture's SetUp, the test's body then does not run. */
inline void needWindowOnDisplay (juce::Component& window)
{
    auto* peer = window.getPeer();
    if (peer != nullptr && peer->getNativeHandle() != nullptr)
        return;

    if (juce::SystemStats::getEnvironmentVariable ("DRAVIN8_REQUIRE_DISPLAY", {}) == "1")
        FAIL() << "no display for the main window";
    GTEST_SKIP() << "needs a display";
}

/** A short mono WAV file (0.1 s at 48 kHz, one click in it) for choosers and imports to take. */
inline void writeShortWav (const juce::File& file)
{
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
    ASSERT_NE (stream, nullptr);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (stream.get(), 48000.0, 1, 16, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();
    juce::AudioBuffer<float> tone (1, 4800);
    tone.clear();
    tone.setSample (0, 100, 0.5f);
    EXPECT_TRUE (writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples()));
}

/** The program's main window on a display, with its own editor. */
struct MainWindowFixture : public FlowsFixture
{
    void SetUp() override
    {
        FlowsFixture::SetUp();
        editor.reset(); // the window makes its own
        window = std::make_unique<MainWindow> ("Velmora Dravin 8", *processor);
        needWindowOnDisplay (*window);
        processor->musicalTypingGlobal = false;
    }

    void TearDown() override
    {
        dismissAllDialogs();
        processor->setTransportState (TavrelDelayAudioProcessor::transportStop);
        window.reset();
        FlowsFixture::TearDown();
    }

    TavrelDelayAudioProcessorEditor& deck()
    {
        return *dynamic_cast<TavrelDelayAudioProcessorEditor*> (window->getContentComponent());
    }

    void openSong()
    {
        if (! root().getChildFile ("Song").isDirectory())
            makeReel ("Song");
        ASSERT_TRUE (deck().openReelAndResetView ("Song", 0));
    }

    /** Space pressed in the main window, from a stopped tape: whether the tape plays. */
    bool spacePlays()
    {
        processor->setTransportState (TavrelDelayAudioProcessor::transportStop);
        window->getPeer()->handleKeyPress (juce::KeyPress (' ', {}, ' '));
        const bool plays = processor->transportState.load() == TavrelDelayAudioProcessor::transportPlay;
        processor->setTransportState (TavrelDelayAudioProcessor::transportStop);
        return plays;
    }

    std::unique_ptr<MainWindow> window;
};
} // namespace FlowsTest
