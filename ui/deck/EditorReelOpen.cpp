// Opening a reel: from the tape room (after the low-rate device prompt) or from the menu's
// "Open Reel" chooser (pointer files, archives and reel folders, after asking about unsaved
// work). Both ask about a newer crash copy before anything opens, and both end by showing the
// deck on the first console page.

#include "ui/deck/TavrelDelayAudioProcessorEditor.h"

#include "app/AppTexts.h"
#include "app/CommandLineFile.h"
#include "engine/TavrelDelayAudioProcessor.h"
#include "storage/StorageIds.h"
#include "ui/deck/FlowDialog.h"

namespace
{
using Editor = TavrelDelayAudioProcessorEditor;

constexpr double lowQualityRate = 24000.0;

bool isUnsavedNamedReel (TavrelDelayAudioProcessor& processor)
{
    return processor.getReelName() != StorageIds::untitledReelName && processor.hasUnsavedChanges();
}

/** Loads the reel and shows the deck on tracks 1 to 8; the track page button gets pageText. */
bool openAndShowDeck (Editor& editor, const juce::String& name, int slot, const juce::String& pageText)
{
    auto& processor = editor.audioProcessor;

    if (! processor.loadReel (name, slot))
    {
        // Nothing was read: the reel that was open (or the library screen) stays.
        if (processor.reelLoadError.isNotEmpty())
        {
            FlowDialog::notify ("Reel Not Opened",
                                "The reel '" + name + "' was not opened.\n\n" + processor.reelLoadError, 2,
                                &editor.getEditorLook());
            return false;
        }

        // Its folder may have gone since the tape room listed it: the list shows what is there
        // now (the name is copied first, as it may be one of the rows).
        const juce::String missing (name);

        if (editor.tapeRoom != nullptr)
            editor.tapeRoom->refreshAfterMissingReel();

        FlowDialog::notify ("Reel Not Found", "The reel '" + missing + "' could not be opened.", 2,
                            &editor.getEditorLook());
        return false;
    }

    editor.maskingTapeVisible = processor.parameters.state.getProperty ("ShowMaskingTape", false);

    if (editor.console != nullptr)
    {
        editor.console->refreshAll();
        editor.console->setMaskingTapeVisible (editor.maskingTapeVisible);
        editor.consolePageStart = 0;
        editor.console->showTrackPage (0);
        editor.trackPageButton.setVisible (processor.numTracks > 8);
        editor.trackPageButton.setButtonText (pageText);
    }

    editor.tapeRoomShowing = false;
    editor.backgroundCache = {};
    editor.resized();
    editor.repaint();

    if (processor.reelLoadWarning.isNotEmpty())
        FlowDialog::notify ("Reel Opened", processor.reelLoadWarning, 2, &editor.getEditorLook());

    return true;
}

juce::LookAndFeel* recoveryLook (Editor& editor)
{
    return editor.tapeRoom != nullptr ? &editor.tapeRoom->getLookAndFeel() : nullptr;
}

void askToDiscardRecovery (Editor& editor, const juce::String& name, const juce::String& pageText)
{
    FlowDialog::ask ("Discard Unsaved Work?", "Are you sure?\nThis will permanently delete your unsaved crash data.", 2,
                     "Yes, Discard", recoveryLook (editor),
                     [safe = juce::Component::SafePointer<Editor> (&editor), name, pageText]
                     {
                         auto* target = safe.getComponent();
                         if (target == nullptr)
                             return;

                         target->audioProcessor.reelLibrary.deleteRecoveryFolder (name);
                         openAndShowDeck (*target, name, 0, pageText);
                     });
}

bool sameFolder (const juce::File& a, const juce::File& b)
{
    return a.getFullPathName().equalsIgnoreCase (b.getFullPathName());
}
} // namespace

void TavrelDelayAudioProcessorEditor::openReelFromLibrary (const juce::String& name)
{
    auto* manager = audioProcessor.deviceManager;
    auto* device = manager != nullptr ? manager->getCurrentAudioDevice() : nullptr;

    if (device == nullptr || device->getCurrentSampleRate() > lowQualityRate)
    {
        checkCrashRecovery (name);
        return;
    }

    auto* dialog = FlowDialog::create ("Bluetooth Audio",
                                       "Bluetooth headset detected.\n\niOS restricts Bluetooth microphones to "
                                       "low-quality 24kHz.\n\nWould you like to automatically disable the microphone "
                                       "to mix in high-quality 48kHz?",
                                       2, &getEditorLook());
    FlowDialog::addButton (*dialog, "Disable Mic (48kHz)", 1);
    FlowDialog::addButton (*dialog, "Keep Mic (24kHz)", 0);
    FlowDialog::show (dialog,
                      [safe = juce::Component::SafePointer<Editor> (this), name] (int result, SafeAlertWindow&)
                      {
                          auto* target = safe.getComponent();
                          if (target == nullptr)
                              return;

                          auto* deviceManager = target->audioProcessor.deviceManager;
                          if (result != 1 || deviceManager == nullptr)
                          {
                              target->checkCrashRecovery (name);
                              return;
                          }

                          auto setup = deviceManager->getAudioDeviceSetup();
                          setup.inputDeviceName = {};
                          setup.inputChannels.clear();
                          setup.useDefaultInputChannels = false;
                          setup.sampleRate = 48000.0;
                          deviceManager->setAudioDeviceSetup (setup, true); // a refusal keeps the old device

                          juce::Timer::callAfterDelay (500,
                                                       [safe, name]
                                                       {
                                                           if (auto* later = safe.getComponent())
                                                               later->checkCrashRecovery (name);
                                                       });
                      });
}

void TavrelDelayAudioProcessorEditor::checkCrashRecovery (const juce::String& name)
{
    offerCrashRecoveryThenOpen (name, "TRACKS 1-8");
}

void TavrelDelayAudioProcessorEditor::offerCrashRecoveryThenOpen (const juce::String& name, const juce::String& pageText)
{
    if (! audioProcessor.reelLibrary.hasNewerRecovery (name))
    {
        openAndShowDeck (*this, name, 0, pageText);
        return;
    }

    auto* dialog = FlowDialog::create ("Crash Recovery",
                                       "An auto-saved version of '" + name +
                                           "' was found from a previous session.\n\nIt may contain unsaved audio "
                                           "from a crash.\nRecover this version?",
                                       2, recoveryLook (*this));
    FlowDialog::addButton (*dialog, "Recover", 1);
    FlowDialog::addButton (*dialog, "Discard", 2);
    FlowDialog::show (dialog,
                      [safe = juce::Component::SafePointer<Editor> (this), name, pageText] (int result, SafeAlertWindow&)
                      {
                          auto* target = safe.getComponent();
                          if (target == nullptr)
                              return;

                          if (result == 1)
                              openAndShowDeck (*target, name, -1, pageText);
                          else if (result == 2)
                              askToDiscardRecovery (*target, name, pageText);
                      });
}

bool TavrelDelayAudioProcessorEditor::openReelAndResetView (const juce::String& name, int slot)
{
    return openAndShowDeck (*this, name, slot, "TRACKS 1-8");
}

void TavrelDelayAudioProcessorEditor::loadMenuReel (const juce::String& name)
{
    // A crash copy left by the last session is offered here as in the tape room: opened
    // unasked, the next recovery copy would be written over it.
    offerCrashRecoveryThenOpen (name, "TRACKS\n1 - 8");
}

void TavrelDelayAudioProcessorEditor::openReelChosen (const juce::File& chosen)
{
    if (chosen.getFullPathName().isEmpty() || ! chosen.exists())
        return;

    auto& library = audioProcessor.reelLibrary;
    const auto root = library.getLibraryRoot();

    if (chosen.isDirectory())
    {
        if (! chosen.getChildFile (StorageIds::settingsFile).existsAsFile())
        {
            FlowDialog::notify ("Invalid Reel",
                                "The selected folder does not appear to be a valid reel (missing settings.xml).", 2);
            return;
        }

        // Reels are read by name from the library folder only.
        if (! sameFolder (chosen.getParentDirectory(), root))
        {
            FlowDialog::notify ("Reel Outside Library",
                                "Dravin 8 opens reels from its library folder:\n" + root.getFullPathName() +
                                    "\n\nMove the reel's folder there, or make its folder the library with \"Change "
                                    "Library Folder...\" in the Setup menu.",
                                2);
            return;
        }

        openReelFromMenu (chosen.getFileName());
        return;
    }

    if (! chosen.hasFileExtension (StorageIds::pointerExtension) && ! chosen.hasFileExtension (".zip"))
        return;

    if (CommandLineFile::isArchive (chosen))
    {
        // The import makes a folder under a free name ("Song (2)" when "Song" is taken) and
        // leaves nothing behind when it fails: the reel to open is the one it returns.
        juce::String reason;
        const auto imported = library.importReelArchive (chosen, &reason);

        if (imported.isEmpty())
        {
            FlowDialog::notify (AppTexts::importFailedTitle,
                                "\"" + chosen.getFileName() + "\" could not be imported.\n\n" + reason, 2);
            return;
        }

        if (tapeRoom != nullptr)
            tapeRoom->refreshReelList();

        openReelFromMenu (imported);
        return;
    }

    // A backup that cannot be read is no pointer: saying its audio folder is missing would mislead.
    if (CommandLineFile::isDamagedArchive (chosen))
    {
        FlowDialog::notify (AppTexts::damagedArchiveTitle, CommandLineFile::damagedArchiveMessage (chosen), 2);
        return;
    }

    // A pointer file: its reel must be in the library (by its name, or the folder it lies in).
    const auto reel = CommandLineFile::findPointerReel (chosen, root);

    if (reel.isEmpty() || ! library.getReelFolder (reel).getChildFile (StorageIds::settingsFile).existsAsFile())
    {
        FlowDialog::notify (AppTexts::missingAudioTitle, AppTexts::missingAudioMessage, 2);
        return;
    }

    openReelFromMenu (reel);
}

void TavrelDelayAudioProcessorEditor::openReelFromMenu (const juce::String& name)
{
    settleUnsavedReel (name,
                       [safe = juce::Component::SafePointer<Editor> (this), name]
                       {
                           if (auto* target = safe.getComponent())
                               target->loadMenuReel (name);
                       });
}

void TavrelDelayAudioProcessorEditor::settleUnsavedReel (const juce::String& nextReel, std::function<void()> then)
{
    if (! isUnsavedNamedReel (audioProcessor))
    {
        then();
        return;
    }

    const auto openName = audioProcessor.getReelName();
    auto* dialog =
        FlowDialog::create ("Open Reel", "Do you want to save changes to '" + openName + "' before opening a new reel?",
                            1, &getEditorLook());
    FlowDialog::addButton (*dialog, "Save", 1);
    FlowDialog::addButton (*dialog, "Don't Save", 2);
    FlowDialog::addButton (*dialog, "Cancel", 0);
    FlowDialog::show (
        dialog,
        [safe = juce::Component::SafePointer<Editor> (this), nextReel, then,
         named = audioProcessor.reelGeneration.load()] (int result, SafeAlertWindow&)
        {
            // A question whose reel has gone closes without acting on the reel open now.
            auto* target = safe.getComponent();
            if (target == nullptr || target->audioProcessor.reelGeneration.load() != named)
                return;

            if (result == 1)
            {
                target->chooseHowToSave (
                    [safe, nextReel, then] (const juce::String& newName)
                    {
                        auto* editor = safe.getComponent();
                        if (editor == nullptr)
                            return;

                        auto& processor = editor->audioProcessor;
                        const auto saved = newName.isEmpty() ? processor.saveReel (0) : processor.saveReelAs (newName);

                        if (saved.failed())
                        {
                            // The open reel stays, unsaved changes and all.
                            FlowDialog::notify ("Save Failed",
                                                "The reel could not be saved, so '" + nextReel +
                                                    "' was not opened.\n\n" + saved.getErrorMessage(),
                                                2, &editor->getEditorLook());
                            return;
                        }

                        then();
                    });
                return;
            }

            if (result != 2)
                return;

            FlowDialog::ask ("Discard Changes?",
                             "Are you sure you want to discard your unsaved changes?\nThis cannot be undone.", 2,
                             "Yes, Discard", &target->getEditorLook(),
                             [safe, then, named]
                             {
                                 auto* editor = safe.getComponent();
                                 if (editor == nullptr || editor->audioProcessor.reelGeneration.load() != named)
                                     return;

                                 // Closed before the next reel opens: that open may stop on a question or come to
                                 // nothing, and the auto-saver must not write the discarded changes back meanwhile.
                                 editor->ejectToLibrary (true);
                                 then();
                             });
        });
}
