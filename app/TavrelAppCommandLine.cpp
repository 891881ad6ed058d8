// Opening a reel file named on the command line, of this start or of a second one.

#include "app/TavrelApp.h"

#include "app/AppTexts.h"
#include "app/CommandLineFile.h"
#include "engine/TavrelDelayAudioProcessor.h"
#include "ui/deck/FlowDialog.h"
#include "ui/deck/TapeRoomComponent.h"
#include "ui/deck/TavrelDelayAudioProcessorEditor.h"

void TavrelApp::openFileFromCommandLine (const juce::String& text, const juce::File& workingDirectory)
{
    if (processor == nullptr || text.isEmpty())
        return;

    juce::String problem;
    auto file = CommandLineFile::resolve (text, workingDirectory, &problem);

    if (file == juce::File())
    {
        if (problem.isNotEmpty())
            showNotice (AppTexts::cannotOpenFileTitle,
                        CommandLineFile::cannotOpenMessage (CommandLineFile::namedPath (text, workingDirectory), problem),
                        juce::MessageBoxIconType::WarningIcon);
        return;
    }

    juce::String reelName;

    if (CommandLineFile::isArchive (file))
    {
        juce::String reason;
        reelName = processor->reelLibrary.importReelArchive (file, &reason);

        if (reelName.isEmpty())
        {
            // The import leaves no reel behind; the archive stays where it is.
            showNotice (AppTexts::importFailedTitle,
                        "\"" + file.getFileName() + "\" could not be imported.\n\n" + reason,
                        juce::MessageBoxIconType::WarningIcon);
            return;
        }

        // Received attachments and temporary copies go once their reel is in the library.
        if (CommandLineFile::isDisposableCopy (file))
            file.deleteFile();
    }
    else if (CommandLineFile::isDamagedArchive (file))
    {
        showNotice (AppTexts::damagedArchiveTitle, CommandLineFile::damagedArchiveMessage (file),
                    juce::MessageBoxIconType::WarningIcon);
        return;
    }
    else
    {
        reelName = CommandLineFile::findPointerReel (file, processor->reelLibrary.getLibraryRoot());

        if (reelName.isEmpty())
        {
            juce::MessageManager::callAsync (&TavrelApp::showMissingAudioFilesAlert);
            return;
        }
    }

    // Before any other file that waits: nothing else asks in between.
    if (handOvers != nullptr)
        handOvers->addNext ([this, reelName] { openReelFolder (reelName); }, reelOpenDelayMs);
}

namespace
{
/** The first tape room in the component's tree, depth first, visible or not. */
TapeRoomComponent* findTapeRoom (juce::Component& component)
{
    if (auto* room = dynamic_cast<TapeRoomComponent*> (&component))
        return room;

    for (auto* child : component.getChildren())
        if (auto* room = findTapeRoom (*child))
            return room;

    return nullptr;
}
} // namespace

void TavrelApp::openReelFolder (const juce::String& reelName)
{
    if (mainWindow == nullptr || processor == nullptr)
        return;

    // The reel open in the editor is left the way File > Open Reel leaves it: its unsaved
    // changes are saved or discarded as the user chooses, never dropped unasked.
    if (auto* editor = getEditor())
    {
        editor->settleUnsavedReel (reelName,
                                   [app = juce::WeakReference<TavrelApp> (this), reelName]
                                   {
                                       if (auto* target = app.get())
                                           target->replaceOpenReel (reelName);
                                   });
        return;
    }

    replaceOpenReel (reelName);
}

void TavrelApp::replaceOpenReel (const juce::String& reelName)
{
    if (mainWindow == nullptr || processor == nullptr)
        return;

    // The editor's tape room opens it through the editor's own open path, which asks about a
    // newer crash copy first; a reel the shelf does not list is opened by that path directly.
    if (auto* content = mainWindow->getContentComponent())
    {
        if (auto* room = findTapeRoom (*content); room != nullptr && room->selectAndOpenReel (reelName))
            return;
    }

    if (auto* editor = getEditor())
    {
        editor->closeAllSecondaryWindows();
        editor->openReelFromLibrary (reelName);
        return;
    }

    // No editor to ask with: the processor refuses a reel whose crash copy nobody has seen.
    if (! processor->loadReel (reelName, 0))
    {
        const auto why = processor->reelLoadError;
        showNotice (AppTexts::openFailedTitle,
                    "The reel \"" + reelName + "\" could not be opened." +
                        (why.isNotEmpty() ? "\n\n" + why : juce::String()),
                    juce::MessageBoxIconType::WarningIcon);
        return;
    }

    mainWindow->setContentOwned (processor->createEditor(), false);
    mainWindow->fitToWorkArea();
}

void TavrelApp::showMissingAudioFilesAlert()
{
    FlowDialog::systemNotice (AppTexts::missingAudioTitle, AppTexts::missingAudioMessage,
                              juce::MessageBoxIconType::WarningIcon);
}
