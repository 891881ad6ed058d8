// Saving, snapshots and ejecting the open reel: SAVE REEL and EJECT, save-as and the snapshot
// dialogs. A save that fails is always reported and stops whatever was to follow it (eject,
// "State Saved"), so the reel in memory is never given up unsaved.

#include "ui/deck/TavrelDelayAudioProcessorEditor.h"

#include "engine/TavrelDelayAudioProcessor.h"
#include "storage/ReelNames.h"
#include "storage/StorageIds.h"
#include "ui/deck/FlowDialog.h"
#include "ui/deck/SaveReelProgress.h"

namespace
{
using Editor = TavrelDelayAudioProcessorEditor;

// Milliseconds a feedback text stays on SAVE REEL; flashSaveButton is the only user here.
constexpr int buttonFeedbackMs = 1500;

// True only for a non-empty name other than the untitled placeholder. It gates SAVE REEL, snapshot
// saving, the eject question and snapshot loading: an empty name or StorageIds::untitledReelName
// makes saveReelClicked flash "NO TAPE!" instead of saving.
bool isNamedReel (const juce::String& name)
{
    return name.isNotEmpty() && name != StorageIds::untitledReelName;
}

/** Shows a text on SAVE REEL for 1.5 s, then "SAVE REEL" again (the timer puts a slot variant
    there when one applies). */
void flashSaveButton (Editor& editor, const juce::String& text)
{
    editor.saveReelButton.setButtonText (text);
    // The reset holds a SafePointer, so if the editor is deleted during the 1.5 s wait the
    // callback does nothing rather than touching a freed button.
    juce::Timer::callAfterDelay (buttonFeedbackMs,
                                 [safe = juce::Component::SafePointer<Editor> (&editor)]
                                 {
                                     if (auto* target = safe.getComponent())
                                         target->saveReelButton.setButtonText ("SAVE REEL");
                                 });
}

// Every failed save in this file ends here. The text's promise that the reel is still open holds
// because each caller returns straight after this call, without ejecting, loading or reporting
// success.
void reportSaveFailure (Editor& editor, const juce::Result& result)
{
    FlowDialog::notify ("Save Failed",
                        "The reel could not be saved. Nothing has been lost: it is still open as it was.\n\n" +
                            result.getErrorMessage(),
                        2, &editor.getEditorLook());
}

/** The folder name of an existing reel in the library that the name would replace (compared
    ignoring case, as the library does), or empty. */
juce::String findExistingReel (const juce::File& libraryRoot, const juce::String& name)
{
    // Non-recursive: only the library's top-level folders are compared, each by name ignoring
    // case, and the first match with a settings file wins. Typing "song" while a reel folder
    // "Song" exists returns "Song", so the prompt and the save both use the folder's own spelling.
    for (const auto& entry : juce::RangedDirectoryIterator (libraryRoot, false, "*", juce::File::findDirectories))
    {
        const auto folder = entry.getFile();
        // A folder of that name without a settings file is not counted as a reel. The typed name
        // then gets the "Invalid Name" message, not a replace offer.
        if (folder.getFileName().equalsIgnoreCase (name) &&
            folder.getChildFile (StorageIds::settingsFile).existsAsFile())
            return folder.getFileName();
    }

    return {};
}

// Shared tail of the save-as paths. On success the cached background is dropped so the next paint
// redraws it; on failure nothing is redrawn.
void finishSaveAs (Editor& editor, const juce::Result& result)
{
    if (result.failed())
    {
        reportSaveFailure (editor, result);
        return;
    }

    editor.backgroundCache = {};
    editor.repaint();
}

void askToReplace (Editor& editor, const juce::String& existing)
{
    // Only the "Replace" answer runs the callback. The save uses the existing folder's name as
    // found, not the typed spelling.
    FlowDialog::ask ("Replace Reel?",
                     "A reel named '" + existing +
                         "' already exists in the library.\nDo you want to replace it with this one?",
                     2, "Replace", &editor.getEditorLook(),
                     [safe = juce::Component::SafePointer<Editor> (&editor), existing]
                     {
                         if (auto* target = safe.getComponent())
                             finishSaveAs (*target, target->audioProcessor.saveReelUnderName (existing, true));
                     });
}

void saveUnderTypedName (Editor& editor, const juce::String& typed)
{
    auto& processor = editor.audioProcessor;
    // Surrounding spaces are dropped before any check. A blank or all-space entry returns
    // silently, with no message.
    const auto name = typed.trim();

    if (name.isEmpty())
        return;

    // The open reel's own name is a plain save.
    if (name == processor.getReelName())
    {
        // Compared exactly, case included. "song" typed while "Song" is open is not treated as a
        // plain save and goes through the checks below.
        finishSaveAs (editor, processor.saveReelAs (name));
        return;
    }

    const auto root = processor.reelLibrary.getLibraryRoot();
    const auto check = ReelNames::checkNewReelName (name, root);

    if (check.wasOk())
    {
        finishSaveAs (editor, processor.saveReelAs (name));
        return;
    }

    // A replace is offered only for a name that is itself a valid folder name and not a scratch
    // name. A name refused for those reasons gets the checker's message, even if a similar reel
    // exists.
    if (ReelNames::checkFolderName (name).wasOk() && ! ReelNames::isScratchReelName (name))
    {
        if (const auto existing = findExistingReel (root, name); existing.isNotEmpty())
        {
            askToReplace (editor, existing);
            return;
        }
    }

    FlowDialog::notify ("Invalid Name", check.getErrorMessage(), 2, &editor.getEditorLook());
}
} // namespace

// Names the open reel must have before any save. chooseHowToSave then picks a plain save (empty
// name) or a copy name, and the save runs on a progress thread at slot 0.
void TavrelDelayAudioProcessorEditor::saveReelClicked()
{
    if (! isNamedReel (audioProcessor.getReelName()))
    {
        flashSaveButton (*this, "NO TAPE!");
        return;
    }

    chooseHowToSave (
        [safe = juce::Component::SafePointer<Editor> (this)] (const juce::String& newName)
        {
            if (auto* target = safe.getComponent())
                target->startSaveReelThread (newName, 0);
        });
}

// Contract for callers: save gets an empty string to write the reel under its current or original
// name, or a fresh copy name to save as. For an ordinary reel it runs before this returns. For a
// recovered one it runs later, from the dialog. cancelled may be empty and is checked before each
// call.
void TavrelDelayAudioProcessorEditor::chooseHowToSave (std::function<void (const juce::String& newName)> save,
                                                       std::function<void()> cancelled)
{
    const auto name = audioProcessor.getReelName();

    if (! ReelNames::isRecoveredReelName (name))
    {
        save ({});
        return;
    }

    // Whichever way the save was asked for (the button, eject, quit, another reel): a
    // recovered session may not be what the user wants over the reel they saved last.
    const auto baseName = ReelNames::savedReelName (name);
    auto* dialog = FlowDialog::create ("Save Recovered Reel",
                                       "You are saving a recovered session.\nDo you want to overwrite the original '" +
                                           baseName + "' or save it as a new copy?",
                                       1, &getEditorLook());
    FlowDialog::addButton (*dialog, "Overwrite Original", 1);
    FlowDialog::addButton (*dialog, "Save as Copy", 2);
    FlowDialog::addButton (*dialog, "Cancel", 0);
    // save and cancelled are moved into the callback, so neither may be used after this call.
    FlowDialog::show (dialog,
                      [safe = juce::Component::SafePointer<Editor> (this), baseName, save = std::move (save),
                       cancelled = std::move (cancelled),
                       named = audioProcessor.reelGeneration.load()] (int result, SafeAlertWindow&)
                      {
                          auto* target = safe.getComponent();
                          // With the editor gone, neither save nor cancelled runs.
                          if (target == nullptr)
                              return;

                          // The reel the question named has gone: it closes as Cancel would,
                          // saving neither the reel open now nor a copy of it.
                          if (target->audioProcessor.reelGeneration.load() != named)
                              result = 0;

                          if (result == 1)
                          {
                              // A main save of a recovered reel writes it back over its original;
                              // a save-as under the original's name would be refused as taken.
                              save ({});
                          }
                          else if (result == 2)
                          {
                              // A reel of its own beside the original, which stays as it was.
                              const auto copyName = ReelNames::makeUniqueReelName (
                                  baseName + " Copy", target->audioProcessor.reelLibrary.getLibraryRoot());
                              // An empty result means no free name was found. The copy is then
                              // reported as a failed save and treated as a cancel, so callers such
                              // as eject stop. Example: baseName "Song" gives "Song Copy", or a
                              // free variant of it.
                              if (copyName.isNotEmpty())
                              {
                                  save (copyName);
                              }
                              else
                              {
                                  reportSaveFailure (*target,
                                                     juce::Result::fail ("No free name was found for the copy."));
                                  if (cancelled)
                                      cancelled();
                              }
                          }
                          else if (cancelled)
                          {
                              // Reached for Cancel, for a closed dialog, and for a reel that
                              // changed meanwhile (result forced to 0 above).
                              cancelled();
                          }
                      });
}

void TavrelDelayAudioProcessorEditor::startSaveReelThread (const juce::String& newName, int slot)
{
    // The job is created with new and launched here; this code keeps no pointer to it afterwards.
    // Its completion callback reaches the editor only through the SafePointer.
    auto* job = new SaveReelProgress (audioProcessor, slot, newName,
                                      [safe = juce::Component::SafePointer<Editor> (this)] (juce::Result result)
                                      {
                                          auto* target = safe.getComponent();
                                          if (target == nullptr)
                                              return;

                                          if (result.failed())
                                          {
                                              reportSaveFailure (*target, result);
                                              return;
                                          }

                                          target->backgroundCache = {};
                                          target->repaint();
                                          // Success clears the cached background and shows
                                          // "SAVED!" for 1.5 s. Failure shows the dialog and
                                          // leaves the button text as it was.
                                          flashSaveButton (*target, "SAVED!");
                                      });

    // The look is set before launchThread and only when the job has an alert window.
    if (auto* window = job->getAlertWindow())
        window->setLookAndFeel (&getEditorLook());

    job->launchThread (juce::Thread::Priority::normal);
}

void TavrelDelayAudioProcessorEditor::showSaveAsDialog()
{
    auto* dialog = FlowDialog::create ("Save As...", "Enter a name for the new reel:", 0);
    // The field starts as "<open reel name> Copy", e.g. "Song Copy", and the user may edit it.
    dialog->addTextEditor ("newName", audioProcessor.getReelName() + " Copy");
    FlowDialog::addButton (*dialog, "Save", 1);
    FlowDialog::addButton (*dialog, "Cancel", 0);
    FlowDialog::show (dialog,
                      [safe = juce::Component::SafePointer<Editor> (this)] (int result, SafeAlertWindow& shown)
                      {
                          // Only Save (result 1) acts. The text is read from the shown window
                          // before it goes away.
                          if (auto* target = safe.getComponent(); target != nullptr && result == 1)
                              saveUnderTypedName (*target, shown.getTextEditorContents ("newName"));
                      });
}

void TavrelDelayAudioProcessorEditor::showSnapshotSaveDialog (int slot)
{
    // A state belongs to a named reel; without one it would land in a scratch folder.
    if (! isNamedReel (audioProcessor.getReelName()))
    {
        flashSaveButton (*this, "NO TAPE!");
        return;
    }

    // Display name used in the title, the question and the "State Saved" message.
    const auto name = slotName (slot);
    FlowDialog::ask ("Save to " + name + "?", "This will overwrite any existing state in " + name + ".\nAre you sure?",
                     1, "Save State", nullptr,
                     [safe = juce::Component::SafePointer<Editor> (this), slot, name]
                     {
                         auto* target = safe.getComponent();
                         if (target == nullptr)
                             return;

                         // Runs synchronously once confirmed, without the progress thread SAVE
                         // REEL uses. saveReel (slot) writes the mix into that slot, whereas the
                         // main save elsewhere calls saveReel (0).
                         const auto saved = target->audioProcessor.saveReel (slot);
                         if (saved.failed())
                         {
                             reportSaveFailure (*target, saved);
                             return;
                         }

                         target->backgroundCache = {};
                         target->repaint();
                         FlowDialog::notify ("State Saved", "Mix successfully saved to " + name + "!", 3);
                     });
}

void TavrelDelayAudioProcessorEditor::showSnapshotLoadDialog (int slot)
{
    const auto name = slotName (slot);
    FlowDialog::ask ("Load " + name + "?",
                     "This will replace your current unsaved mix in memory with the saved state.\n\n"
                     "To make this state permanent, simply hit 'SAVE REEL' after it loads.",
                     1, "Load State", nullptr,
                     [safe = juce::Component::SafePointer<Editor> (this), slot, name]
                     {
                         auto* target = safe.getComponent();
                         if (target == nullptr)
                             return;

                         // The state is read from the reel the open one was saved as, so a
                         // recovered session loads its slot from the original reel's folder.
                         const auto baseName = ReelNames::savedReelName (target->audioProcessor.getReelName());

                         // When the base name is unnamed, loadReel is never called and the generic
                         // "no such state" text is shown. The mix in memory is untouched in both
                         // failure cases.
                         if (! isNamedReel (baseName) || ! target->audioProcessor.loadReel (baseName, slot))
                         {
                             // Used only when the name was valid; otherwise any leftover error
                             // text is ignored.
                             const auto& why = target->audioProcessor.reelLoadError;
                             FlowDialog::notify ("State Not Loaded",
                                                 name + " could not be loaded: " +
                                                     (isNamedReel (baseName) && why.isNotEmpty()
                                                          ? why
                                                          : juce::String ("the reel has no such state.")) +
                                                     " The mix in memory is unchanged.",
                                                 2);
                             return;
                         }

                         target->backgroundCache = {};
                         // refreshAll updates the console controls from the state just loaded; the
                         // background cache is dropped so the deck redraws.
                         if (target->console != nullptr)
                         {
                             target->console->refreshAll();
                             target->console->repaint();
                         }
                         target->repaint();
                         FlowDialog::notify ("State Loaded", name + " successfully loaded!", 3);
                     });
}

// No question when the reel is unnamed or has no unsaved changes. It then ejects through the path
// that does not discard.
void TavrelDelayAudioProcessorEditor::ejectClicked()
{
    const auto name = audioProcessor.getReelName();

    if (! isNamedReel (name) || ! audioProcessor.hasUnsavedChanges())
    {
        ejectToLibrary();
        return;
    }

    auto* dialog = FlowDialog::create ("Eject Reel", "Do you want to save changes to '" + name + "' before ejecting?",
                                       1, &getEditorLook());
    FlowDialog::addButton (*dialog, "Save & Eject", 1);
    FlowDialog::addButton (*dialog, "Eject (Discard Changes)", 2);
    FlowDialog::addButton (*dialog, "Cancel", 0);
    FlowDialog::show (dialog,
                      [safe = juce::Component::SafePointer<Editor> (this),
                       named = audioProcessor.reelGeneration.load()] (int result, SafeAlertWindow&)
                      {
                          auto* target = safe.getComponent();
                          // Cancel (0) or a deleted editor: nothing is saved or ejected.
                          if (target == nullptr || result == 0)
                              return;

                          // The question names the reel open when it was asked; another opened
                          // since is neither saved nor ejected by its answer.
                          if (target->audioProcessor.reelGeneration.load() != named)
                              return;

                          // Shared by "Eject (Discard Changes)" and the after-save path. Windows
                          // are closed and the console refreshed before ejectToLibrary, which
                          // closes the secondary windows again as its own first step.
                          const auto eject = [safe] (bool discard)
                          {
                              auto* editor = safe.getComponent();
                              if (editor == nullptr)
                                  return;

                              editor->closeAllSecondaryWindows();
                              if (editor->console != nullptr)
                                  editor->console->refreshAll();
                              editor->ejectToLibrary (discard);
                          };

                          if (result == 2)
                          {
                              eject (true);
                              return;
                          }

                          // No cancelled callback is passed, so cancelling the recovered-reel
                          // question or failing to find a copy name leaves the reel open and does
                          // not eject.
                          target->chooseHowToSave (
                              [safe, eject] (const juce::String& newName)
                              {
                                  auto* editor = safe.getComponent();
                                  if (editor == nullptr)
                                      return;

                                  auto& processor = editor->audioProcessor;
                                  // The save is synchronous here, so eject runs only after a save
                                  // that has finished and succeeded.
                                  const auto saved =
                                      newName.isEmpty() ? processor.saveReel (0) : processor.saveReelAs (newName);

                                  if (saved.failed())
                                  {
                                      // Ejecting now would throw the unsaved reel away.
                                      reportSaveFailure (*editor, saved);
                                      return;
                                  }

                                  eject (false);
                              });
                      });
}

// Order: close every dialog and secondary window, eject (discarding or not), stop the transport,
// refresh the tape room list, then switch the view to the tape room.
void TavrelDelayAudioProcessorEditor::ejectToLibrary (bool discardChanges)
{
    closeAllSecondaryWindows();
    closeFlowWindows();

    if (discardChanges)
        audioProcessor.discardAndEjectReel();
    else
        audioProcessor.ejectReel();

    // Stopped after the reel has been ejected, whichever eject path ran.
    audioProcessor.setTransportState (TavrelDelayAudioProcessor::transportStop);

    // Refreshed so the list reflects what the eject or a preceding save wrote.
    if (tapeRoom != nullptr)
        tapeRoom->refreshReelList();

    // The view flag is set before resized() so the layout is done for the tape room. The
    // background cache is cleared so it is rebuilt for that view.
    tapeRoomShowing = true;
    backgroundCache = {};
    resized();
    repaint();
}
