/*
 * Gathers the fixed captions, labels and dialog messages of the settings panel in one namespace,
 * grouped by the page that shows them. Each is an inline constexpr pointer to a string literal, so
 * every file that includes this header shares one definition.
 */
#pragma once

// Texts and colours of the settings panel and its pages. Code and tests both use these.
namespace SettingsPanelTexts
{
// Tabs, in their order.
inline constexpr const char* audioTab = "AUDIO / MIDI";
inline constexpr const char* clickTab = "METRONOME";
inline constexpr const char* systemTab = "SYSTEM";
inline constexpr const char* shortcutsTab = "SHORTCUTS";
// This is not a tab, though it is listed with them: it is the caption of the panel's close button.
inline constexpr const char* closeButton = "CLOSE SETTINGS";

// Audio page.
inline constexpr const char* statusHeader = "CURRENT DEVICE STATUS";
inline constexpr const char* statusChecking = "Checking device...";
inline constexpr const char* noDevice = "No Audio Device Open.";
// Has the same text as noKey on the shortcuts page, but the two are separate constants.
inline constexpr const char* noDeviceName = "None";
inline constexpr const char* configureButton = "CONFIGURE AUDIO DEVICE";
// The embedded line break splits the warning over two lines.
inline constexpr const char* rateWarning =
    "WARNING: Changing Sample Rate will CLOSE the current reel.\nSave your work before changing settings!";

// Metronome page.
inline constexpr const char* bpmLabel = "BPM";
inline constexpr const char* volumeLabel = "VOLUME";
inline constexpr const char* signatureLabel = "SIGNATURE";

// System page.
inline constexpr const char* offsetLabel = "DRIVER ERROR (LATENCY OFFSET)";
inline constexpr const char* autoSaveLabel = "AUTO-SAVE (SLOT 1) INTERVAL";
inline constexpr const char* calibrateButton = "RUN AUTO-CALIBRATION";
inline constexpr const char* libraryButton = "CHANGE LIBRARY FOLDER...";
inline constexpr const char* libraryChooserTitle = "Select New Reels Library Folder";
inline constexpr const char* libraryChangedTitle = "Library Folder Changed";
// This ends with a line break and libraryChangedMessageEnd starts with two, so any text placed
// between them stands on its own line.
inline constexpr const char* libraryChangedMessageStart = "Your reels folder has been updated to:\n";
inline constexpr const char* libraryChangedMessageEnd =
    "\n\nAny existing reels in the old folder will need to be manually moved using your OS file explorer.";
inline constexpr const char* libraryNotChangedTitle = "Library Folder Not Changed";
inline constexpr const char* calibrationTitle = "Loopback Calibration";
// Two lines: the wiring to make, then the warning about the beep.
inline constexpr const char* calibrationMessage = "Connect Output 1 -> Input 1.\nA loud beep will play to measure latency.";

// Shortcuts page.
inline constexpr const char* shortcutInstructions = "Click a button, then press a key to bind.";
inline constexpr const char* resetDefaults = "Reset Defaults";
inline constexpr const char* pressKey = "Press Key...";
inline constexpr const char* noKey = "None";
} // namespace SettingsPanelTexts
