// Audio files dropped on the deck: one file opens the import panel for it; two or more are
// imported in name order onto consecutive tracks from a start track the user picks, stereo files
// taking two tracks.

#include "ui/deck/TavrelDelayAudioProcessorEditor.h"

#include "engine/TavrelDelayAudioProcessor.h"
#include "storage/GuardedAudioReader.h"
#include "ui/deck/DeckControls.h"
#include "ui/deck/EditorIds.h"
#include "ui/deck/FlowDialog.h"
#include "ui/panels/ImportPanel.h"

namespace
{
using Editor = TavrelDelayAudioProcessorEditor;

int reelTrackCount (TavrelDelayAudioProcessor& processor)
{
    // The count is bounded by both the reel's track count and the tracks array, so any index below
    // it lies inside the array.
    return juce::jmin (processor.numTracks, (int)processor.tracks.size());
}

/** Where the tape stands, in seconds of tape (what the counter shows plus the zero point);
    never before the tape's start. */
double dropTime (TavrelDelayAudioProcessor& processor)
{
    return juce::jmax (0.0, DeckControls::tapePositionSeconds (processor));
}

void removeImportPanel (juce::Component& deckPanel)
{
    // Every import panel on the deck is removed, so only one shows after each single-file drop.
    while (auto* panel = deckPanel.findChildWithID (EditorIds::importPanel))
    {
        deckPanel.removeChildComponent (panel);
        delete panel;
    }
}
} // namespace

bool TavrelDelayAudioProcessorEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    // The tape room shows no open reel to import onto; it takes its own drops.
    if (tapeRoomShowing)
        return false;

    for (const auto& path : files)
    {
        // Only the lower-cased extension is checked, so "Take.WAV" is accepted. One matching file
        // is enough for the whole drop to be taken.
        const auto extension = juce::File::createFileWithoutCheckingPath (path).getFileExtension().toLowerCase();

        if (extension == ".wav" || extension == ".aiff" || extension == ".mp3" || extension == ".flac")
            return true;
    }

    return false;
}

void TavrelDelayAudioProcessorEditor::filesDropped (const juce::StringArray& files, int, int)
{
    if (files.isEmpty())
        return;

    if (files.size() == 1)
    {
        // A previous import panel is replaced rather than stacked.
        removeImportPanel (deckPanel);

        auto safe = juce::Component::SafePointer<Editor> (this);
        auto* panel = new ImportPanel (audioProcessor, files[0],
                                       [safe]
                                       {
                                           // Never deleted from inside its own button's click.
                                           juce::MessageManager::callAsync (
                                               [safe]
                                               {
                                                   if (auto* editor = safe.getComponent())
                                                       editor->closeImportPanel();
                                               });
                                       });
        panel->setComponentID (EditorIds::importPanel);
        deckPanel.addAndMakeVisible (panel);
        // The panel keeps its own size and is centred on the deck.
        panel->setBounds (panel->getBounds().withCentre (deckPanel.getLocalBounds().getCentre()));
        panel->toFront (true);
        return;
    }

    // Full paths are sorted ignoring case, so files from one folder land on tracks in name order.
    juce::StringArray sorted (files);
    sorted.sort (true);

    juce::StringArray trackNames;
    // The combo entries use 1-based names, but the selected item's index is the 0-based track
    // index handed to runBatchImport.
    for (int n = 1; n <= reelTrackCount (audioProcessor); ++n)
        trackNames.add ("Track " + juce::String (n));

    // The count shown includes every dropped file, including any that are not audio.
    auto* dialog = FlowDialog::create ("Batch Import",
                                       "Importing " + juce::String (files.size()) +
                                           " files.\nStereo files will automatically split to 2 tracks.",
                                       1, &getEditorLook());
    dialog->addComboBox ("startTrack", trackNames, "Start Track:");

    if (auto* box = dialog->getComboBoxComponent ("startTrack"); box != nullptr && box->getNumItems() > 0)
        box->setSelectedItemIndex (0, juce::dontSendNotification);

    FlowDialog::addButton (*dialog, "IMPORT", 1);
    FlowDialog::addButton (*dialog, "Cancel", 0);
    FlowDialog::show (dialog,
                      [safe = juce::Component::SafePointer<Editor> (this),
                       paths = std::move (sorted)] (int result, SafeAlertWindow& shown)
                      {
                          auto* editor = safe.getComponent();
                          auto* box = shown.getComboBoxComponent ("startTrack");

                          // The import runs only for IMPORT, with a track selected and the editor
                          // still open.
                          if (editor != nullptr && result == 1 && box != nullptr && box->getSelectedItemIndex() >= 0)
                              editor->runBatchImport (paths, box->getSelectedItemIndex());
                      });
}

void TavrelDelayAudioProcessorEditor::closeImportPanel()
{
    removeImportPanel (deckPanel);
    repaint();
}

void TavrelDelayAudioProcessorEditor::runBatchImport (const juce::StringArray& sortedFiles, int startTrack)
{
    const auto count = reelTrackCount (audioProcessor);
    // Every file is placed at the same tape position, the one current when the import starts.
    const auto start = dropTime (audioProcessor);
    auto track = startTrack;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::StringArray failures, shortfalls;

    for (const auto& path : sortedFiles)
    {
        // Files left over once the last track is filled are neither imported nor reported.
        if (track >= count)
            break;

        const juce::File file (path);
        int channels = 0;

        if (const auto reader = GuardedAudioReader::open (formats, file))
            channels = (int)reader->numChannels;

        // A file no format reads is passed over and keeps no track.
        if (channels < 1)
            continue;

        // A stereo file splits across this track and the next only if a next track exists. With 8
        // tracks, a stereo file at index 6 takes 6 and 7, but at index 7 it goes unsplit onto
        // track 7 alone.
        const auto split = channels >= 2 && track < count - 1;
        const auto result = audioProcessor.importAudioToTrack (file, track, start, split, 1.0f, 1.0f, false);

        if (result.failed())
            failures.add (result.getErrorMessage());
        else if (const auto shortfall = result.describeShortfall ("\"" + file.getFileName() + "\"");
                 shortfall.isNotEmpty())
            shortfalls.add (shortfall);

        // The next file starts after the tracks just used.
        track += split ? 2 : 1;
    }

    if (console != nullptr)
        console->refreshAll();

    repaint();

    juce::StringArray told;

    if (! failures.isEmpty())
        told.add ("Some files could not be imported:\n" + failures.joinIntoString ("\n"));

    told.addArray (shortfalls);

    // The title is "Import Failed" when any file failed. When all files imported but some fell
    // short, the import panel's incomplete title is used instead, and with neither no notice
    // appears.
    if (! told.isEmpty())
        FlowDialog::notify (failures.isEmpty() ? ImportPanel::incompleteTitle : "Import Failed",
                            told.joinIntoString ("\n\n"), 2, &getEditorLook());
}
