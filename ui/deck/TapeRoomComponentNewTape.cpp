/*
 * Runs the create-reel flow. doNew asks for a name, a length and a track count in a dialog that
 * also shows the current audio device and a live RAM and disk estimate. createTape then checks the
 * name, limits the rate and asks whether the tape fits before a NewTapeThread builds it. The
 * thread's result comes back through showNewTape, which refreshes the list, selects the new row
 * and opens the reel. Each step that outlives the current call holds a weak reference to the
 * component and does nothing once the component has gone.
 */
#include "ui/deck/TapeRoomComponent.h"

#include "app/SafeAlertWindow.h"
#include "storage/ReelLibrary.h"
#include "storage/ReelList.h"
#include "storage/ReelNames.h"
#include "ui/deck/FlowDialog.h"
#include "ui/deck/NewTapeThread.h"
#include "ui/deck/TapeRoomTexts.h"

namespace
{
constexpr double fallbackRate = 44100.0;
constexpr double highestMultitrackRate = 48000.0;
// 2^32 bytes, 4 GiB: a RAM estimate above this switches the estimate to its other colour.
constexpr double redAboveBytes = 4294967296.0;

// Binary units: at or above 2^30 bytes it shows gigabytes to two places, below that megabytes to
// one, so 921,600,000 bytes reads as 878.9 MB.
juce::String sizeText (double bytes)
{
    if (bytes >= 1073741824.0)
        return juce::String (bytes / 1073741824.0, 2) + " GB";

    return juce::String (bytes / 1048576.0, 1) + " MB";
}

// One sample per track for each second of tape; the estimates charge RAM 4 bytes a sample and disk
// 2.
double tapeSamples (int lengthSeconds, int trackCount, double sampleRate)
{
    return (double) lengthSeconds * sampleRate * (double) trackCount;
}
} // namespace

int TapeRoomComponent::lengthSecondsForId (int lengthId)
{
    static constexpr int seconds[] = {300, 600, 1200, 1800, 2700, 3600};
    // Combo IDs 1 to 6 pick an entry, so ID 2 gives 600. ID 0 (nothing selected) or any other ID
    // falls back to five minutes.
    return juce::isPositiveAndBelow (lengthId - 1, 6) ? seconds[lengthId - 1] : seconds[0];
}

int TapeRoomComponent::trackCountForId (int tracksId)
{
    static constexpr int tracks[] = {8, 16, 24};
    // IDs 1 to 3 give 8, 16 or 24 tracks; any other ID gives 8.
    return juce::isPositiveAndBelow (tracksId - 1, 3) ? tracks[tracksId - 1] : tracks[0];
}

juce::String TapeRoomComponent::estimateText (int lengthSeconds, int trackCount, double sampleRate)
{
    const auto samples = tapeSamples (lengthSeconds, trackCount, sampleRate);
    // Example: 600 s of 8 tracks at 48 kHz is 230,400,000 samples, so RAM 878.9 MB and disk 439.5
    // MB.
    return "EST. RAM: " + sizeText (samples * 4.0) + "   |   DISK: " + sizeText (samples * 2.0);
}

juce::Colour TapeRoomComponent::estimateColour (int lengthSeconds, int trackCount, double sampleRate)
{
    // Uses the same 4-byte RAM figure as estimateText. At 44.1 kHz, 60 minutes of 8 tracks is
    // 5,080,320,000 bytes and takes the first colour, while 30 minutes is 2,540,160,000 bytes and
    // takes the second.
    return tapeSamples (lengthSeconds, trackCount, sampleRate) * 4.0 > redAboveBytes ? juce::Colour (0xffe74c3c)
                                                                                      : juce::Colour (0xffffa500);
}

void TapeRoomComponent::doNew()
{
    if (askIfLibraryMissing())
        return;

    auto* dialog = FlowDialog::create (TapeRoomTexts::newTapeTitle, TapeRoomTexts::newTapeMessage, 0, &look);
    dialog->addTextEditor (TapeRoomTexts::nameField, TapeRoomTexts::defaultNewName, "Reel Name:");
    dialog->addComboBox (TapeRoomTexts::lengthField,
                         {"5 Minutes", "10 Minutes", "20 Minutes", "30 Minutes", "45 Minutes", "60 Minutes"},
                         "Tape Length:");
    dialog->addComboBox (TapeRoomTexts::tracksField, {"8 Tracks", "16 Tracks", "24 Tracks"}, "Track Count:");
    auto* lengthBox = dialog->getComboBoxComponent (TapeRoomTexts::lengthField);
    auto* tracksBox = dialog->getComboBoxComponent (TapeRoomTexts::tracksField);
    // Defaults are 10 minutes (ID 2) and 8 tracks (ID 1). They are set without notification;
    // updateStats is called by hand once it exists.
    lengthBox->setSelectedId (2, juce::dontSendNotification);
    tracksBox->setSelectedId (1, juce::dontSendNotification);

    // The device the reel will be made for; its rate is captured for the dialog's lifetime.
    juce::String deviceName (TapeRoomTexts::defaultDevice);
    double rate = fallbackRate;
    if (deviceManager != nullptr)
        if (auto* device = deviceManager->getCurrentAudioDevice())
        {
            deviceName = device->getName();
            // A device reporting a rate of 0 is treated like no device, and 44.1 kHz is assumed.
            rate = device->getCurrentSampleRate() > 0.0 ? device->getCurrentSampleRate() : fallbackRate;
        }

    // A button to leave the dialog for the device settings; the dialog opens again afterwards.
    struct DevBtnWrapper : public juce::Component
    {
        DevBtnWrapper (const juce::String& text, juce::AlertWindow& owner)
        {
            button.setButtonText (text);
            button.setTooltip (TapeRoomTexts::deviceTooltip);
            button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff3e3e3e));
            button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
            // Ends the dialog with result 2, which the callback reads as a request for the audio
            // settings, apart from Create (1) and Cancel (0).
            button.onClick = [&owner] { owner.exitModalState (2); };
            addAndMakeVisible (button);
            setSize (300, 30);
        }

        void resized() override { button.setBounds (getLocalBounds()); }

        juce::TextButton button;
    };

    // The alert window does not own its custom components: the dialog's callback does, and it
    // goes only after the window.
    struct Parts
    {
        std::unique_ptr<DevBtnWrapper> deviceButton;
        std::unique_ptr<juce::Label> stats;
    };
    auto parts = std::make_shared<Parts>();

    // Labelled with the device and its rate in kHz to one place, so 48000 reads "48.0 kHz".
    parts->deviceButton = std::make_unique<DevBtnWrapper> (
        deviceName + "  (" + juce::String (rate / 1000.0, 1) + " kHz)", *dialog);
    dialog->addCustomComponent (parts->deviceButton.get());

    // Found by its ID: the alert window writes a custom component's name above it as a caption.
    parts->stats = std::make_unique<juce::Label> (juce::String(), "Calculating...");
    auto* stats = parts->stats.get();
    stats->setComponentID (TapeRoomTexts::statsLabel);
    stats->setSize (300, 30);
    stats->setJustificationType (juce::Justification::centred);
    stats->setFont (juce::Font ("sans-serif", 13.0f, juce::Font::bold));
    stats->setColour (juce::Label::textColourId, juce::Colour (0xffffa500));
    dialog->addCustomComponent (stats);

    // Captures raw pointers: the combo boxes belong to the dialog and the label to parts, and both
    // outlive every onChange call the dialog makes. The rate is the one read when the dialog
    // opened.
    const auto updateStats = [lengthBox, tracksBox, stats, rate] {
        const int seconds = lengthSecondsForId (lengthBox->getSelectedId());
        const int tracks = trackCountForId (tracksBox->getSelectedId());
        stats->setText (estimateText (seconds, tracks, rate), juce::dontSendNotification);
        stats->setColour (juce::Label::textColourId, estimateColour (seconds, tracks, rate));
    };
    lengthBox->onChange = updateStats;
    tracksBox->onChange = updateStats;
    // Replaces the "Calculating..." placeholder before the dialog is shown.
    updateStats();

    FlowDialog::addButton (*dialog, TapeRoomTexts::createButton, 1);
    FlowDialog::addButton (*dialog, TapeRoomTexts::cancelButton, 0);

    // The dialog goes right after its callback; the parts are held by the callback and go later.
    FlowDialog::show (dialog, [this, rate, weakThis = juce::WeakReference<TapeRoomComponent> (this), parts] (
                                  int result, SafeAlertWindow& window) {
        // The component may have been deleted while the dialog was open; then nothing is done.
        if (weakThis == nullptr)
            return;

        if (result == 2)
        {
            if (onOpenAudioSettings)
                onOpenAudioSettings ([weakThis] {
                    // Posted to the message queue rather than called at once, so the new dialog is
                    // built after the settings callback has returned, and only if the component
                    // still exists.
                    juce::MessageManager::callAsync ([weakThis] {
                        if (auto* room = weakThis.get())
                            room->doNew();
                    });
                });
            return;
        }

        // Cancel (0) and any other result fall through and nothing is made. The fields are read
        // back by the IDs they were added with. The rate is the captured one, so the tape starts
        // from the rate the estimate showed.
        if (result == 1)
            createTape (window.getTextEditorContents (TapeRoomTexts::nameField),
                        lengthSecondsForId (window.getComboBoxComponent (TapeRoomTexts::lengthField)->getSelectedId()),
                        trackCountForId (window.getComboBoxComponent (TapeRoomTexts::tracksField)->getSelectedId()),
                        rate);
    });
}

void TapeRoomComponent::createTape (const juce::String& typedName, int lengthSeconds, int trackCount,
                                    double sampleRate)
{
    // Surrounding spaces are dropped, and an empty or all-space name becomes the fallback name
    // rather than being refused.
    auto name = typedName.trim();
    if (name.isEmpty())
        name = TapeRoomTexts::emptyNameFallback;

    // Checked against everything in the library folder, not the filtered list: an existing
    // reel is never opened as if it were the new one.
    if (refuseNewName (name) || library == nullptr)
        return;

    // Only 16 and 24 tracks are limited: at 96 kHz a 16-track tape is made at 48 kHz after a
    // notice, while an 8-track tape keeps 96 kHz.
    if ((trackCount == 16 || trackCount == 24) && sampleRate > highestMultitrackRate)
    {
        FlowDialog::notify (TapeRoomTexts::formatRestrictionTitle, TapeRoomTexts::formatRestrictionMessage, 2, &look);
        sampleRate = highestMultitrackRate;
    }

    // A tape that could not be opened whole is not made: the library stays as it was.
    if (onCheckTapeFits)
    {
        // Asked with the rate after any limiting, so the check and the thread use the same
        // figures.
        if (auto fits = onCheckTapeFits (trackCount, sampleRate, (double) lengthSeconds); fits.failed())
        {
            FlowDialog::notify (TapeRoomTexts::tapeNotCreatedTitle, fits.getErrorMessage(), 2, &look);
            return;
        }
    }

    // Making and opening a long tape of many tracks takes seconds: a window says so meanwhile.
    auto* job = new NewTapeThread (*library, name, (double) lengthSeconds, sampleRate, trackCount,
                                   getTopLevelComponent());
    job->setWindowLook (&look);
    // Reports back through a weak reference, so a result that arrives after the component has gone
    // is dropped.
    job->onCreated = [weakThis = juce::WeakReference<TapeRoomComponent> (this), name] (const juce::Result& created)
    {
        if (auto* room = weakThis.get())
            room->showNewTape (name, created);
    };
    job->launchThread();
}

void TapeRoomComponent::showNewTape (const juce::String& name, const juce::Result& created)
{
    if (created.failed())
    {
        FlowDialog::notify (TapeRoomTexts::tapeNotCreatedTitle, created.getErrorMessage(), 2, &look);
        return;
    }

    // The list is rebuilt first so that the new reel's row exists before it is looked up by name.
    // If the row is not found, the selection is cleared rather than leaving an older row selected.
    refreshReelList();

    if (const int index = ReelList::indexOfReel (rows, name); index >= 0)
        listBox.selectRow (index);
    else
        listBox.deselectAllRows();

    // The reel is opened whether or not its row was found.
    if (onOpenReel)
        onOpenReel (name);
}

bool TapeRoomComponent::isNameTaken (const juce::String& name) const
{
    if (library == nullptr)
        return false;

    // Searches only direct children of the library root, files and folders alike, without
    // following symbolic links. The match ignores case, so "mix" is taken when "Mix" exists.
    for (const auto& child : library->getLibraryRoot().findChildFiles (juce::File::findFilesAndDirectories, false, "*",
                                                                        juce::File::FollowSymlinks::no))
        if (child.getFileName().equalsIgnoreCase (name))
            return true;

    return false;
}

juce::String TapeRoomComponent::nameRefusal (const juce::String& name, const juce::String& renamedFrom,
                                             juce::String* title) const
{
    // Renaming a reel to its own name in other letter case, such as Mix to MIX, is not refused as
    // taken.
    const bool sameReel = renamedFrom.isNotEmpty() && name.equalsIgnoreCase (renamedFrom);
    // Writes the title only when the caller passed somewhere to put it, and returns the reason
    // unchanged.
    auto refuse = [title] (const char* titleText, const juce::String& reason)
    {
        if (title != nullptr)
            *title = titleText;

        return reason;
    };

    if (! sameReel && isNameTaken (name))
        return refuse (TapeRoomTexts::nameTakenTitle, TapeRoomTexts::nameTakenMessage);

    // Without a library only the taken check applies, and it never refuses in that case, so the
    // name is accepted.
    if (library == nullptr)
        return {};

    if (auto valid = ReelNames::checkNewReelName (name, library->getLibraryRoot(), renamedFrom); valid.failed())
        return refuse (TapeRoomTexts::invalidNameTitle, valid.getErrorMessage());

    // An empty string means the name is accepted.
    return {};
}

bool TapeRoomComponent::refuseNewName (const juce::String& name, const juce::String& renamedFrom)
{
    juce::String title;
    // An empty reason means accepted. Otherwise the notice uses the title nameRefusal chose, and
    // true tells the caller to stop.
    const auto reason = nameRefusal (name, renamedFrom, &title);

    if (reason.isEmpty())
        return false;

    FlowDialog::notify (title, reason, 2, &look);
    return true;
}
