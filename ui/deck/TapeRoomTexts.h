/*
 * Holds each user-visible text of the tape room as a named constant, so dialogs, notices and paint
 * code all share one spelling. The field names are keys: a dialog component added under one is
 * read back later by the same one.
 */
#pragma once

// The tape room's own texts: its buttons, dialogs and notices. Code and tests both use these.
namespace TapeRoomTexts
{
// Dialog fields.
inline constexpr const char* nameField = "name";
// Keys for the length and track combo boxes; the same key must be used to add a box and to fetch
// it again.
inline constexpr const char* lengthField = "len";
inline constexpr const char* tracksField = "tracks";
// Component ID given to the estimate label in the new-tape dialog.
inline constexpr const char* statsLabel = "stats";

// New tape.
inline constexpr const char* newTapeTitle = "Create New Reel";
inline constexpr const char* newTapeMessage = "Configure your new tape:";
// Pre-filled in the name field; emptyNameFallback is used instead when the typed name trims to
// nothing.
inline constexpr const char* defaultNewName = "New Tape";
inline constexpr const char* emptyNameFallback = "Untitled Tape";
inline constexpr const char* createButton = "Create";
inline constexpr const char* cancelButton = "Cancel";
inline constexpr const char* defaultDevice = "Default Device";
inline constexpr const char* deviceTooltip = "Click to change audio device or sample rate.";
inline constexpr const char* formatRestrictionTitle = "Format Restriction";
// Shown when a 16- or 24-track reel is asked for above 48 kHz, just before the rate is lowered to
// 48 kHz.
inline constexpr const char* formatRestrictionMessage =
    "High sample rates (88k/96k) are not supported for 16/24 track reels due to memory limits.\n\n"
    "Creating at 48kHz instead.";

// Names.
inline constexpr const char* nameTakenTitle = "Name Taken";
inline constexpr const char* nameTakenMessage = "A tape with this name already exists.";
inline constexpr const char* invalidNameTitle = "Invalid Name";
inline constexpr const char* tapeNotCreatedTitle = "Tape Not Created";

// Rename, duplicate, delete.
inline constexpr const char* renameTitle = "Rename Tape";
// Texts ending in Start or End are halves of one message with a name placed between them;
// deleteMessageStart opens the quote that deleteMessageEnd closes.
inline constexpr const char* renameMessageStart = "Enter new name for: ";
inline constexpr const char* renameButton = "Rename";
inline constexpr const char* renameFailedTitle = "Rename Failed";
inline constexpr const char* duplicateTitle = "Duplicate Tape";
inline constexpr const char* duplicateMessage = "Enter name for the duplicated tape:";
inline constexpr const char* duplicateSuffix = " Copy";
inline constexpr const char* duplicateButton = "Duplicate";
inline constexpr const char* duplicateFailedTitle = "Duplicate Failed";
inline constexpr const char* deleteTitle = "Delete Tape";
inline constexpr const char* deleteMessageStart = "Are you absolutely sure you want to delete '";
inline constexpr const char* deleteMessageEnd = "'?\nThis cannot be undone.";
inline constexpr const char* deleteButton = "Delete Forever";
// Begins with two line breaks, which set it apart from the text before it.
inline constexpr const char* deleteAlsoTakes =
    "\n\nThe mixes and other files kept in its folder are deleted with it (copy them elsewhere first to "
    "keep them):";
inline constexpr const char* deleteFailedTitle = "Delete Failed";

// Opening and importing.
inline constexpr const char* missingAudioTitle = "Missing Audio";
inline constexpr const char* missingAudioMessage = "This is a pointer file missing its audio folder.";
inline constexpr const char* importFailedTitle = "Import Failed";

// Choosers.
inline constexpr const char* openChooserTitle = "Open Reel";
// Semicolon-separated wildcards, in the form file choosers take.
inline constexpr const char* openPatterns = "*.reel;*.zip";
inline constexpr const char* backupChooserTitle = "Backup Reel";
// A backup is a ZIP archive carrying the pointer file's extension unless the user types ".zip";
// OPEN... tells the kinds apart by their content, so both open again.
inline constexpr const char* backupExtension = ".reel";
// The same two kinds in two forms: extensions with dots, and wildcards for the chooser.
inline constexpr const char* backupExtensions = ".reel;.zip";
inline constexpr const char* backupPattern = "*.reel;*.zip";
inline constexpr const char* replaceBackupTitle = "Replace Backup?";
inline constexpr const char* backupNotWrittenTitle = "Backup Not Written";
inline constexpr const char* backupNotWrittenMessage =
    "The open tape could not be saved first, so a backup would not hold what you hear.\n";
// Starts with a closing quote, so the file name placed before it appears in quotes.
inline constexpr const char* replaceBackupMessageEnd = "\" already exists in this folder. Do you want to replace it?";
inline constexpr const char* replaceBackupButton = "Replace";
inline constexpr const char* libraryChooserTitle = "Select New Library Folder";
inline constexpr const char* libraryNotChangedTitle = "Library Folder Not Changed";

// A library folder that is missing (its drive not connected).
inline constexpr const char* libraryMissingTitle = "Library Folder Missing";
// Opens with two line breaks and ends with one, so whatever follows starts on its own line.
inline constexpr const char* libraryMissingMessageEnd =
    "\n\nNothing is saved until it is back, or until you choose another library folder or the default one:\n";
inline constexpr const char* tryAgainButton = "Try Again";
inline constexpr const char* chooseFolderButton = "Choose Folder...";
inline constexpr const char* useDefaultButton = "Use Default Library";
// Drawn large in the detail panel when the library folder is missing and no reel is selected.
inline constexpr const char* libraryMissingPanelText = "LIBRARY FOLDER MISSING";

// The maker's beta page, opened by UPDATE AVAILABLE.
inline constexpr const char* betaPageAddress = "https://www.velmora.invalid/beta";
} // namespace TapeRoomTexts
