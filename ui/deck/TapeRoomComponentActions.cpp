/*
 * Carries out the tape room's actions on files: opening a reel, pointer file or backup archive
 * from a chooser, renaming, duplicating, deleting and backing up a tape, and choosing or
 * recovering the library folder. Each action is split in two: a method that asks (a native chooser
 * or a FlowDialog) and a public completion that acts on the answer, so the completion can also be
 * called directly. Every asynchronous callback holds a weak reference and does nothing once the
 * room is gone. Changes go through the ReelLibrary pointer, and long copies run on DuplicateThread
 * or BackupThread.
 */
#include "ui/deck/TapeRoomComponent.h"

#include "app/AppTexts.h"
#include "app/CommandLineFile.h"
#include "app/SafeAlertWindow.h"
#include "storage/ReelLibrary.h"
#include "storage/ReelList.h"
#include "storage/StorageIds.h"
#include "ui/deck/BackupThread.h"
#include "ui/deck/DuplicateThread.h"
#include "ui/deck/FlowDialog.h"
#include "ui/deck/TapeRoomTexts.h"
#include "ui/looks/ChooserNameField.h"

namespace
{
// A folder counts as a reel folder only when StorageIds::settingsFile exists in it as a regular
// file; openChosenReel ignores any other folder.
bool holdsSettings (const juce::File& folder)
{
    return folder.getChildFile (StorageIds::settingsFile).existsAsFile();
}
} // namespace

//==============================================================================
// OPEN...

void TapeRoomComponent::chooseReelToOpen()
{
    // While the library is missing, askIfLibraryMissing has already put up its question, so
    // returning here leaves the next step to that dialog's answer.
    if (library == nullptr || askIfLibraryMissing())
        return;

    // Both files and folders can be picked: a .reel or .zip file, or a reel folder holding the
    // settings file.
    constexpr int flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                          | juce::FileBrowserComponent::canSelectDirectories;
    // The chooser is held in fileChooser so it lives until its async callback has run; making a
    // new one replaces any chooser still held.
    fileChooser = std::make_unique<juce::FileChooser> (TapeRoomTexts::openChooserTitle, library->getLibraryRoot(),
                                                       TapeRoomTexts::openPatterns);
    fileChooser->launchAsync (flags,
                              [weakThis = juce::WeakReference<TapeRoomComponent> (this)] (const juce::FileChooser& chooser) {
                                  // If the room was destroyed while the chooser was open, the weak
                                  // reference is null and the result is dropped.
                                  if (auto* room = weakThis.get())
                                      room->openChosenReel (chooser.getResult());
                              });
    ChooserNameField::takeKeys (TapeRoomTexts::openChooserTitle, flags);
}

void TapeRoomComponent::openChosenReel (const juce::File& chosen)
{
    // An empty File means the chooser was cancelled, and without a library there is nowhere to
    // look the reel up or import it.
    if (chosen == juce::File() || library == nullptr)
        return;

    // Either extension takes this branch, and the branch always returns, so such a file never
    // reaches the folder test below.
    if (chosen.hasFileExtension (".reel;.zip"))
    {
        juce::String reelName;

        // Pointer files and backup archives share the extension: the content tells them apart.
        // A backup that cannot be read is no pointer: saying its audio folder is missing would mislead.
        if (! CommandLineFile::isArchive (chosen) && CommandLineFile::isDamagedArchive (chosen))
        {
            FlowDialog::notify (AppTexts::damagedArchiveTitle, CommandLineFile::damagedArchiveMessage (chosen), 2, &look);
            return;
        }

        if (! CommandLineFile::isArchive (chosen))
        {
            // A pointer file names a reel; findPointerReel resolves it against the library root,
            // and an empty name leads to the missing-audio notice below.
            reelName = CommandLineFile::findPointerReel (chosen, library->getLibraryRoot());
        }
        else
        {
            juce::String reason;
            // importReelArchive takes the archive into the library and returns the reel's name, or
            // an empty name with reason filled in.
            reelName = library->importReelArchive (chosen, &reason);

            if (reelName.isEmpty())
            {
                // A failed import is told with its own reason and returns before the missing-audio
                // notice, which would be wrong for an archive.
                FlowDialog::notify (TapeRoomTexts::importFailedTitle, reason, 2, &look);
                return;
            }
        }

        // Only the pointer path can still hold an empty name here; a found name goes through
        // selectAndOpenReel, which clears a search that hides it.
        if (reelName.isEmpty())
            FlowDialog::notify (TapeRoomTexts::missingAudioTitle, TapeRoomTexts::missingAudioMessage, 2, &look);
        else
            selectAndOpenReel (reelName);

        return;
    }

    // Any other file, or a folder without the settings file, is ignored without a notice.
    if (chosen.isDirectory() && holdsSettings (chosen))
    {
        // A folder inside the library opens by its name, one elsewhere by its full path.
        const bool inLibrary =
            chosen.getParentDirectory().getFullPathName().equalsIgnoreCase (library->getLibraryRoot().getFullPathName());

        // onOpenReel may be empty, and then nothing opens. Only the direct parent is compared,
        // letter case ignored: with root /L, /L/Tape opens as "Tape" but /L/sub/Tape opens by its
        // full path.
        if (onOpenReel)
            onOpenReel (inLibrary ? chosen.getFileName() : chosen.getFullPathName());
    }
}

//==============================================================================
// RENAME

void TapeRoomComponent::showRenameDialog()
{
    // With no row selected there is nothing to rename, so no dialog appears.
    const auto* row = getSelectedRow();
    if (row == nullptr)
        return;

    // The name is copied because the row pointer points into rows, which refreshReelList rebuilds
    // while the dialog may still be open.
    const auto oldName = row->name;
    auto* dialog = FlowDialog::create (TapeRoomTexts::renameTitle, TapeRoomTexts::renameMessageStart + oldName, 0, &look);
    // The field starts with the current name; its id ties the check and the completion to the same
    // editor.
    dialog->addTextEditor (TapeRoomTexts::nameField, oldName, {});
    FlowDialog::addButton (*dialog, TapeRoomTexts::renameButton, 1);
    FlowDialog::addButton (*dialog, TapeRoomTexts::cancelButton, 0);

    // A name that cannot be used keeps the dialog open with what was typed and the reason.
    FlowDialog::checkBeforeAnswering (*dialog, 1, [weakThis = juce::WeakReference<TapeRoomComponent> (this), dialog,
                                                   oldName]
    {
        // The text is trimmed here just as finishRename trims it. An unchanged name, or a room
        // that is gone, gives an empty refusal so button 1 closes the dialog; any other name is
        // judged by nameRefusal as a rename of oldName.
        const auto typed = dialog->getTextEditorContents (TapeRoomTexts::nameField).trim();
        auto* room = weakThis.get();
        return room == nullptr || typed == oldName ? juce::String() : room->nameRefusal (typed, oldName);
    });

    // The field's text is passed untrimmed; finishRename trims it.
    FlowDialog::show (dialog, [weakThis = juce::WeakReference<TapeRoomComponent> (this), oldName] (int result,
                                                                                                   SafeAlertWindow& window) {
        if (auto* room = weakThis.get())
            room->finishRename (result, oldName, window.getTextEditorContents (TapeRoomTexts::nameField));
    });
}

void TapeRoomComponent::finishRename (int result, const juce::String& oldName, const juce::String& typedName)
{
    // Only result 1, the RENAME button, acts; 0 is cancel.
    if (result != 1 || library == nullptr)
        return;

    const auto newName = typedName.trim();

    // The name is checked again because finishRename is public and may be called without the
    // dialog's check. refuseNewName shows its own notice, so only a failed renameReel adds
    // another; an unchanged name skips the rename.
    if (newName != oldName && ! refuseNewName (newName, oldName))
        if (auto renamed = library->renameReel (oldName, newName); renamed.failed())
            FlowDialog::notify (TapeRoomTexts::renameFailedTitle, renamed.getErrorMessage(), 2, &look);

    // Reached on every path past the early return, so the list shows the disk's state after the
    // attempt.
    refreshReelList();
}

//==============================================================================
// DUPLICATE

void TapeRoomComponent::showDuplicateDialog()
{
    const auto* row = getSelectedRow();
    if (row == nullptr)
        return;

    // The source folder is copied for the completion, which runs after the row may be gone.
    const auto sourceFolder = row->folder;
    auto* dialog = FlowDialog::create (TapeRoomTexts::duplicateTitle, TapeRoomTexts::duplicateMessage, 0, &look);
    // The suggested name is the tape's name with duplicateSuffix appended; it is checked like any
    // other new name.
    dialog->addTextEditor (TapeRoomTexts::nameField, row->name + TapeRoomTexts::duplicateSuffix, {});
    FlowDialog::addButton (*dialog, TapeRoomTexts::duplicateButton, 1);
    FlowDialog::addButton (*dialog, TapeRoomTexts::cancelButton, 0);

    // No renamedFrom is given, so the duplicate's name is refused whenever anything in the library
    // already has it, the source included.
    FlowDialog::checkBeforeAnswering (*dialog, 1, [weakThis = juce::WeakReference<TapeRoomComponent> (this), dialog]
    {
        auto* room = weakThis.get();
        return room == nullptr ? juce::String()
                               : room->nameRefusal (dialog->getTextEditorContents (TapeRoomTexts::nameField).trim());
    });

    FlowDialog::show (dialog, [weakThis = juce::WeakReference<TapeRoomComponent> (this), sourceFolder] (
                                  int result, SafeAlertWindow& window) {
        if (auto* room = weakThis.get())
            room->finishDuplicate (result, sourceFolder, window.getTextEditorContents (TapeRoomTexts::nameField));
    });
}

void TapeRoomComponent::finishDuplicate (int result, const juce::File& sourceFolder, const juce::String& typedName)
{
    if (result != 1 || library == nullptr)
        return;

    const auto newName = typedName.trim();
    // Checked again for direct callers; a refusal shows its notice and starts no copy.
    if (refuseNewName (newName))
        return;

    // The job is created with new and is not kept by the room; it gets the library, source, new
    // name and top-level component, and the room's look both as its look member and as its
    // window's look.
    auto* job = new DuplicateThread (*library, sourceFolder, newName, getTopLevelComponent());
    job->look = &look;
    job->setWindowLook (&look);
    // The Result is ignored: the list is refreshed whether the copy succeeded or not.
    job->onFinished = [weakThis = juce::WeakReference<TapeRoomComponent> (this)] (const juce::Result&)
    {
        if (auto* room = weakThis.get())
            room->refreshReelList();
    };
    job->launchThread();
}

//==============================================================================
// DELETE TAPE

void TapeRoomComponent::showDeleteDialog()
{
    const auto* row = getSelectedRow();
    if (row == nullptr)
        return;

    // The name is copied because the completion runs after the row pointer may have become stale.
    const auto name = row->name;
    auto message = TapeRoomTexts::deleteMessageStart + name + TapeRoomTexts::deleteMessageEnd;

    // Mixes exported into the tape's folder go with it: the question names them.
    if (library != nullptr)
    {
        // The found files are shown relative to this folder, so the message lists paths inside the
        // tape.
        const auto folder = library->getReelFolder (name);
        const auto alsoTaken = library->findFilesNotFromSaves (name);
        // At most eight paths are listed: with 11 files found, the message lists 8 and then "...
        // and 3 more".
        constexpr int shown = 8;

        // The heading is added only when there is something to list.
        if (! alsoTaken.isEmpty())
            message << TapeRoomTexts::deleteAlsoTakes;

        for (int i = 0; i < juce::jmin (shown, alsoTaken.size()); ++i)
            message << "\n" << alsoTaken.getReference (i).getRelativePathFrom (folder);

        if (alsoTaken.size() > shown)
            message << "\n... and " << (alsoTaken.size() - shown) << " more";
    }

    auto* dialog = FlowDialog::create (TapeRoomTexts::deleteTitle, message, 2, &look);
    FlowDialog::addButton (*dialog, TapeRoomTexts::deleteButton, 1);
    FlowDialog::addButton (*dialog, TapeRoomTexts::cancelButton, 0);

    // Only the name is captured; finishDelete looks the tape up by name when the answer comes.
    FlowDialog::show (dialog, [weakThis = juce::WeakReference<TapeRoomComponent> (this), name] (int result, SafeAlertWindow&) {
        if (auto* room = weakThis.get())
            room->finishDelete (result, name);
    });
}

void TapeRoomComponent::finishDelete (int result, const juce::String& reelName)
{
    if (result != 1 || library == nullptr)
        return;

    // The list is refreshed before any failure notice, so it shows what is left on disk behind
    // that notice.
    const auto deleted = library->deleteReelFolder (reelName);
    refreshReelList();

    if (deleted.failed())
        FlowDialog::notify (TapeRoomTexts::deleteFailedTitle, deleted.getErrorMessage(), 2, &look);
}

//==============================================================================
// BACKUP ZIP

void TapeRoomComponent::chooseBackupFile()
{
    const auto* row = getSelectedRow();
    if (row == nullptr)
        return;

    const auto name = row->name;

    // A reel open in the deck under this name is saved first, so the backup holds what is heard;
    // when that save fails the backup would hold an older copy without a word, so none is made.
    if (onSaveIfOpen)
    {
        // Only a failed Result stops here; its error message is appended to the notice text.
        if (const auto saved = onSaveIfOpen (name); saved.failed())
        {
            FlowDialog::notify (TapeRoomTexts::backupNotWrittenTitle,
                                TapeRoomTexts::backupNotWrittenMessage + saved.getErrorMessage(), 2, &look);
            return;
        }
    }

    // The chooser suggests the tape's name plus backupExtension in the user's home folder.
    fileChooser = std::make_unique<juce::FileChooser> (
        TapeRoomTexts::backupChooserTitle,
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (name + TapeRoomTexts::backupExtension),
        TapeRoomTexts::backupPattern);
    // warnAboutOverwriting makes the chooser confirm replacing the exact name picked; startBackup
    // covers the name it changes.
    constexpr int flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                          | juce::FileBrowserComponent::warnAboutOverwriting;
    fileChooser->launchAsync (flags,
                              [weakThis = juce::WeakReference<TapeRoomComponent> (this), name] (const juce::FileChooser& chooser) {
                                  if (auto* room = weakThis.get())
                                      room->startBackup (name, chooser.getResult());
                              });
    ChooserNameField::takeKeys (TapeRoomTexts::backupChooserTitle, flags);
}

void TapeRoomComponent::startBackup (const juce::String& reelName, const juce::File& chosen)
{
    // An empty File means the save chooser was cancelled.
    if (chosen == juce::File())
        return;

    // The name typed is kept with either extension; one without gets ".reel" added, never put in
    // place of what follows its last dot ("mix.final" becomes "mix.final.reel").
    const auto archive = chosen.hasFileExtension (TapeRoomTexts::backupExtensions)
                             ? chosen
                             : chosen.getSiblingFile (chosen.getFileName() + TapeRoomTexts::backupExtension);

    // The chooser asked before replacing the name typed, not the one with the extension added.
    if (archive != chosen && archive.exists())
    {
        // Example: typing "mix" while mix.reel exists; the chooser saw no file named "mix" and did
        // not ask, so this asks, and only the replace callback goes on to writeBackup.
        FlowDialog::ask (TapeRoomTexts::replaceBackupTitle,
                         "\"" + archive.getFileName() + TapeRoomTexts::replaceBackupMessageEnd, 2,
                         TapeRoomTexts::replaceBackupButton, &look,
                         [weakThis = juce::WeakReference<TapeRoomComponent> (this), reelName, archive]
                         {
                             if (auto* room = weakThis.get())
                                 room->writeBackup (reelName, archive);
                         });
        return;
    }

    // A name that kept its extension, or one whose extended file is not there yet, is written at
    // once.
    writeBackup (reelName, archive);
}

void TapeRoomComponent::writeBackup (const juce::String& reelName, const juce::File& archive)
{
    // BackupThread is created with new and not kept by the room; it gets the library, reel name,
    // target archive and top-level component, plus the room's look.
    auto* backup = new BackupThread (library, reelName, archive, getTopLevelComponent());
    backup->look = &look;
    backup->setWindowLook (&look);
    backup->launchThread();
}

//==============================================================================
// CHANGE LIBRARY

void TapeRoomComponent::chooseLibraryFolder()
{
    if (library == nullptr)
        return;

    // Only folders can be picked.
    constexpr int flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;
    // The chooser starts in the current library root and has no file patterns.
    fileChooser = std::make_unique<juce::FileChooser> (TapeRoomTexts::libraryChooserTitle, library->getLibraryRoot());
    fileChooser->launchAsync (flags,
                              [weakThis = juce::WeakReference<TapeRoomComponent> (this)] (const juce::FileChooser& chooser) {
                                  if (auto* room = weakThis.get())
                                      room->changeLibraryFolder (chooser.getResult());
                              });
    ChooserNameField::takeKeys (TapeRoomTexts::libraryChooserTitle, flags);
}

void TapeRoomComponent::changeLibraryFolder (const juce::File& chosen)
{
    if (chosen == juce::File() || library == nullptr)
        return;

    // A folder that is not there changes nothing; one that cannot be remembered is told.
    const auto changed = library->setLibraryFolder (chosen);
    // Refreshed whatever setLibraryFolder returned, so the list matches the library as it now
    // stands.
    refreshReelList();

    // A failure is told only when the chosen path is a directory; a path that is not one changes
    // nothing silently.
    if (changed.failed() && chosen.isDirectory())
        FlowDialog::notify (TapeRoomTexts::libraryNotChangedTitle, changed.getErrorMessage(), 2, &look);
}

bool TapeRoomComponent::askIfLibraryMissing()
{
    // False with no library or when the folder is present, so callers go on with their action.
    if (library == nullptr || ! library->isLibraryMissing())
        return false;

    // Asked once at a time: the start and an action may both find it missing.
    if (FlowDialog::findOpenDialog (TapeRoomTexts::libraryMissingTitle) != nullptr)
        return true;

    // The message ends with the default root's full path, so the user sees where "use default"
    // would lead.
    auto* dialog = FlowDialog::create (TapeRoomTexts::libraryMissingTitle,
                                       library->describeMissingLibrary() + TapeRoomTexts::libraryMissingMessageEnd
                                           + library->getDefaultRoot().getFullPathName(),
                                       2, &look);
    // These button numbers are the results that answerMissingLibrary reads.
    FlowDialog::addButton (*dialog, TapeRoomTexts::tryAgainButton, 1);
    FlowDialog::addButton (*dialog, TapeRoomTexts::chooseFolderButton, 2);
    FlowDialog::addButton (*dialog, TapeRoomTexts::useDefaultButton, 3);
    FlowDialog::addButton (*dialog, TapeRoomTexts::cancelButton, 0);
    FlowDialog::show (dialog,
                      [weakThis = juce::WeakReference<TapeRoomComponent> (this)] (int result, SafeAlertWindow&)
                      {
                          // Asked again, if need be, once this dialog has gone.
                          juce::MessageManager::callAsync ([weakThis, result]
                                                           {
                                                               if (auto* room = weakThis.get())
                                                                   room->answerMissingLibrary (result);
                                                           });
                      });
    // True whether this call opened the dialog or one was already showing; callers stop either
    // way.
    return true;
}

void TapeRoomComponent::answerMissingLibrary (int result)
{
    if (library == nullptr)
        return;

    // Choosing a folder hands over to the chooser: the list is refreshed once a folder is picked,
    // and not at all if that chooser is cancelled.
    if (result == 2)
    {
        chooseLibraryFolder();
        return;
    }

    // Only result 3 switches libraries, and a failure is told; results 0 and 1 only refresh the
    // list below.
    if (result == 3)
        if (const auto used = library->useDefaultLibrary(); used.failed())
            FlowDialog::notify (TapeRoomTexts::libraryNotChangedTitle, used.getErrorMessage(), 2, &look);

    refreshReelList();

    // Try again checks once more. Because this runs from callAsync after the old dialog has gone,
    // findOpenDialog does not block the question from coming back while the folder is still
    // missing.
    if (result == 1)
        askIfLibraryMissing();
}
