/*
 * Shows the tape room: a sidebar list of the library's reels, filtered by the search box and
 * sorted by the sort box, with buttons that act on the selected reel. refreshReelList rebuilds the
 * rows from the library's shelf, and each selection change re-runs resized, which shows the reel
 * buttons only while a row is selected. Dropped .reel and .zip files are imported or pointed to,
 * and problems are reported in one notice. Every child, and any dialog drawn with it, uses the
 * component's own look, which the destructor takes back from all of them.
 */
#include "ui/deck/TapeRoomComponent.h"

#include "app/CommandLineFile.h"
#include "storage/ReelLibrary.h"
#include "storage/ReelList.h"
#include "storage/StorageIds.h"
#include "ui/deck/FlowDialog.h"
#include "ui/deck/TapeRoomTexts.h"
#include "ui/looks/LookImages.h"

namespace
{
const juce::Colour lightKey (ConsoleBrowserLook::lightKey);
const juce::Colour redKey (ConsoleBrowserLook::redKey);

// The suffix test ignores case, so "Tape.ZIP" counts; the file's contents are not looked at here.
bool isReelOrArchivePath (const juce::String& path)
{
    return path.endsWithIgnoreCase (".reel") || path.endsWithIgnoreCase (".zip");
}
} // namespace

TapeRoomComponent::TapeRoomComponent (ReelLibrary* libraryToShow, std::function<void (const juce::String&)> openReel,
                                      std::function<juce::Result (const juce::String&)> saveIfOpen)
    : library (libraryToShow), onOpenReel (std::move (openReel)), onSaveIfOpen (std::move (saveIfOpen))
{
    // The component is its own list model: getNumRows and the row callbacks read rows.
    listBox.setModel (this);
    listBox.setRowHeight (rowHeight);
    listBox.setLookAndFeel (&look);
    addAndMakeVisible (listBox);

    setUpButton (newButton, "NEW TAPE", lightKey, juce::Colours::black, [this] { doNew(); });
    setUpButton (openButton, "OPEN...", juce::Colours::transparentBlack, juce::Colours::white,
                 [this] { chooseReelToOpen(); });

    searchBox.setMultiLine (false);
    searchBox.setReturnKeyStartsNewLine (false);
    searchBox.setTextToShowWhenEmpty ("Search tapes...", juce::Colour (0xff808080));
    searchBox.setLookAndFeel (&look);
    // Typing and re-sorting both rebuild the rows from the library rather than filtering the
    // current list.
    searchBox.onTextChange = [this] { refreshReelList(); };
    addAndMakeVisible (searchBox);

    sortBox.addItem ("Sort by: Recent", ReelList::sortByRecent);
    sortBox.addItem ("Sort by: Name", ReelList::sortByName);
    sortBox.setSelectedId (ReelList::sortByRecent, juce::dontSendNotification);
    sortBox.setLookAndFeel (&look);
    sortBox.onChange = [this] { refreshReelList(); };
    addAndMakeVisible (sortBox);

    setUpButton (loadButton, "LOAD TAPE", lightKey, juce::Colours::black, [this] { openSelectedReel(); });
    setUpButton (renameButton, "RENAME", juce::Colours::transparentBlack, juce::Colours::white,
                 [this] { showRenameDialog(); });
    setUpButton (duplicateButton, "DUPLICATE", juce::Colours::transparentBlack, juce::Colours::white,
                 [this] { showDuplicateDialog(); });
    setUpButton (backupButton, "BACKUP ZIP", juce::Colours::transparentBlack, juce::Colours::white,
                 [this] { chooseBackupFile(); });
    setUpButton (deleteButton, "DELETE TAPE", redKey, juce::Colours::white, [this] { showDeleteDialog(); });
    setUpButton (libraryButton, "CHANGE LIBRARY", juce::Colours::transparentBlack, juce::Colours::white,
                 [this] { chooseLibraryFolder(); });

    // An invisible button over the location text: a click opens the folder in the file browser.
    folderLinkButton.setAlpha (0.0f);
    folderLinkButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // The click does nothing when no row is selected, or when the row's folder has an empty path
    // or is not an existing directory.
    folderLinkButton.onClick = [this] {
        if (const auto* row = getSelectedRow();
            row != nullptr && row->folder.getFullPathName().isNotEmpty() && row->folder.isDirectory())
            row->folder.startAsProcess();
    };
    addAndMakeVisible (folderLinkButton);

    setUpButton (updateButton, "UPDATE AVAILABLE", lightKey, juce::Colours::black,
                 [] { juce::URL (TapeRoomTexts::betaPageAddress).launchInDefaultBrowser(); });
    // Hidden until showUpdateButton is called.
    updateButton.setVisible (false);

    backdrop = LookImages::tapeRoomBackdrop();
    setOpaque (true); // the screen paints every pixel: nothing behind it needs drawing

    setSize (1000, 700);
    // Fills the list before the first paint; with no library the list is empty.
    refreshReelList();

    // A library on a drive not connected is said at the start, once the window is up.
    if (library != nullptr && library->isLibraryMissing())
        juce::MessageManager::callAsync ([weakThis = juce::WeakReference<TapeRoomComponent> (this)]
                                         {
                                             // The weak reference turns null if the component is
                                             // destroyed before the message thread runs this call.
                                             if (auto* room = weakThis.get())
                                                 room->askIfLibraryMissing();
                                         });
}

TapeRoomComponent::~TapeRoomComponent()
{
    // Dialogs and the backup window may still draw with the look; it goes with this component.
    auto& desktop = juce::Desktop::getInstance();
    // Every top-level window on the desktop is checked, counting down from the last index; any
    // that still draws with this look is reset to the default.
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* window = desktop.getComponent (i); window != nullptr && &window->getLookAndFeel() == &look)
            window->setLookAndFeel (nullptr);

    // The model is cleared first so the list box no longer calls back into this component while it
    // is torn down.
    listBox.setModel (nullptr);
    listBox.setLookAndFeel (nullptr);
    sortBox.setLookAndFeel (nullptr);
    searchBox.setLookAndFeel (nullptr);

    for (auto* button : {&loadButton, &newButton, &renameButton, &duplicateButton, &backupButton, &deleteButton,
                         &openButton, &updateButton, &libraryButton, &folderLinkButton})
        button->setLookAndFeel (nullptr);
}

void TapeRoomComponent::setUpButton (juce::TextButton& button, const juce::String& text, juce::Colour fill,
                                     juce::Colour textColour, std::function<void()> onClick)
{
    button.setButtonText (text);
    button.setColour (juce::TextButton::buttonColourId, fill);
    button.setColour (juce::TextButton::textColourOffId, textColour);
    button.setLookAndFeel (&look);
    button.onClick = std::move (onClick);
    addAndMakeVisible (button);
}

//==============================================================================
void TapeRoomComponent::refreshReelList()
{
    // The rows are replaced as a whole, so pointers from getSelectedRow into the old rows are not
    // valid afterwards.
    if (library != nullptr)
        rows = ReelList::buildRows (library->loadShelf(), searchBox.getText(), sortBox.getSelectedId());
    else
        rows.clear();

    listBox.updateContent();
    repaint();
}

void TapeRoomComponent::refreshAfterMissingReel()
{
    const auto* row = getSelectedRow();
    // The name is copied before the refresh, because row points into the rows that the refresh
    // replaces.
    const auto selectedName = row != nullptr ? row->name : juce::String();

    refreshReelList();

    // With no selection before, or the reel now gone, the list ends with nothing selected.
    if (const int index = ReelList::indexOfReel (rows, selectedName); selectedName.isNotEmpty() && index >= 0)
        listBox.selectRow (index);
    else
        listBox.deselectAllRows();
}

const ReelInfo* TapeRoomComponent::getSelectedRow() const
{
    const int selected = listBox.getSelectedRow (0);
    // getSelectedRow gives -1 when nothing is selected, which fails the range check and gives
    // null.
    return juce::isPositiveAndBelow (selected, rows.size()) ? &rows.getReference (selected) : nullptr;
}

void TapeRoomComponent::openSelectedReel()
{
    // A copy: opening may refresh the rows (a reel found missing) while the name is in use.
    if (const auto* row = getSelectedRow(); row != nullptr && onOpenReel)
        onOpenReel (juce::String (row->name));
}

bool TapeRoomComponent::selectAndOpenReel (const juce::String& reelName)
{
    refreshReelList();
    // The search text is kept on this first try, so a reel the search shows is found without
    // changing the box.
    int index = ReelList::indexOfReel (rows, reelName);

    // A search that hides the reel gives way: the reel was asked for by name.
    if (index < 0 && searchBox.getText().isNotEmpty())
    {
        // setText with false sends no change notification, so the list is refreshed by hand just
        // below.
        searchBox.setText ({}, false);
        refreshReelList();
        index = ReelList::indexOfReel (rows, reelName);
    }

    // False when the library has no reel of that name even with the search cleared.
    if (index < 0)
        return false;

    listBox.selectRow (index);
    openSelectedReel();
    return true;
}

void TapeRoomComponent::showUpdateButton (const juce::String& notes)
{
    updateButton.setTooltip (notes);
    updateButton.setVisible (true);
    repaint();
}

//==============================================================================
void TapeRoomComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    newButton.setBounds (25, 75, 270, 42);
    searchBox.setBounds (25, 135, 270, 28);
    sortBox.setBounds (25, 173, 180, 28);
    openButton.setBounds (sortBox.getRight() + 10, 173, 80, 28);
    // The list starts below the sort row and leaves 60 pixels at the bottom for the library
    // button; a very short window gives it a height of 0, never a negative one.
    listBox.setBounds (0, 218, sidebarWidth, juce::jmax (0, h - 278));
    libraryButton.setBounds (25, h - 40, 270, 28);
    updateButton.setBounds (w - 170, 20, 150, 30);

    // Because the reel buttons depend on the selection, selectedRowsChanged calls resized to show
    // or hide them.
    const bool hasSelection = getSelectedRow() != nullptr;
    for (auto* button : {&loadButton, &renameButton, &duplicateButton, &backupButton, &deleteButton, &folderLinkButton})
        button->setVisible (hasSelection);

    if (! hasSelection)
        return;

    folderLinkButton.setBounds (492, 360, juce::jmax (0, w - 542), 20);
    loadButton.setBounds (382, 390, 180, 36);
    renameButton.setBounds (loadButton.getRight() + 15, 390, 90, 36);

    // DUPLICATE and BACKUP ZIP stay on the first row while they fit, else wrap below.
    const int renameRight = renameButton.getRight();
    // For example, at a width of 1000, RENAME ends at 382 + 180 + 15 + 90 = 667, leaving 333
    // pixels, so DUPLICATE stays on the first row; below a width of 887 it wraps to y 436.
    if (w - renameRight >= 220)
        duplicateButton.setBounds (renameRight + 10, 390, 100, 36);
    else
        duplicateButton.setBounds (382, 436, 100, 36);

    // BACKUP ZIP follows DUPLICATE onto whichever row DUPLICATE took.
    backupButton.setBounds (duplicateButton.getRight() + 10, duplicateButton.getY(), 100, 36);
    deleteButton.setBounds (w - 140, h - 76, 100, 36);
}

//==============================================================================
int TapeRoomComponent::getNumRows()
{
    return rows.size();
}

void TapeRoomComponent::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    // Double-clicking opens the selected row; the row number is only checked to be in range.
    if (juce::isPositiveAndBelow (row, rows.size()))
        openSelectedReel();
}

void TapeRoomComponent::selectedRowsChanged (int)
{
    repaint();
    resized();
}

//==============================================================================
bool TapeRoomComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    // One reel or archive path among the dropped files is enough to accept the whole drag; the
    // rest are skipped in filesDropped.
    for (const auto& path : files)
        if (isReelOrArchivePath (path))
            return true;

    return false;
}

void TapeRoomComponent::filesDropped (const juce::StringArray& files, int, int)
{
    // When askIfLibraryMissing returns true, nothing is imported.
    if (askIfLibraryMissing())
        return;

    juce::StringArray problems;
    juce::String pointedReel;

    for (const auto& path : files)
    {
        if (! isReelOrArchivePath (path))
            continue;

        const juce::File file (path);

        // A pointer file carries no audio: importing it would only make an empty reel. Its own
        // reel is shown instead when the library has it.
        if (! CommandLineFile::isArchive (file))
        {
            // A damaged archive is reported; otherwise a file that points to a reel in the library
            // selects that reel; otherwise it is reported as having no audio.
            if (CommandLineFile::isDamagedArchive (file))
                problems.add (CommandLineFile::damagedArchiveMessage (file));
            else if (const auto reel = CommandLineFile::findPointerReel (file, library != nullptr ? library->getLibraryRoot()
                                                                                                : juce::File());
                reel.isNotEmpty())
                pointedReel = reel;
            else
                problems.add (file.getFileName() + ": " + TapeRoomTexts::missingAudioMessage);
            continue;
        }

        juce::String reason;
        // An empty name from importReelArchive means the import failed, and reason says why; with
        // no library, the reason stays empty.
        if (library == nullptr || library->importReelArchive (file, &reason).isEmpty())
            problems.add (file.getFileName() + ": " + reason);
    }

    // The list is rebuilt once, after all the files, so every imported reel shows.
    refreshReelList();

    // If several dropped files point to reels, the last one found is the one selected.
    if (const int index = ReelList::indexOfReel (rows, pointedReel); index >= 0)
        listBox.selectRow (index);

    // All problems go into one warning notice (icon 2), one per line, drawn in the tape room's
    // look.
    if (! problems.isEmpty())
        FlowDialog::notify (TapeRoomTexts::importFailedTitle, problems.joinIntoString ("\n"), 2, &look);
}
