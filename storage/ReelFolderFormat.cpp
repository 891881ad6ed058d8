/*
 * Derives the names, paths and bounds of a reel folder from slot numbers, file names and stored
 * values, and keeps no state of its own. The name helpers build on each other: isSlotFolderName
 * asks getSlotFolder for each folder name, and isSavedFileName relies on isTransientFile, whose
 * suffix test also covers the names that getTemporaryFile and getBackupFile build.
 * getRecordedSamples takes back the extra second that getTrackFileSamples adds. The bounding
 * helpers clamp values read from settings before any buffer is sized from them.
 */
#include "storage/ReelFolderFormat.h"

#include "engine/tape/TapeReelSize.h"
#include "storage/StorageIds.h"

#include <cmath>
#include <iterator>

juce::File ReelFolderFormat::getSlotFolder (const juce::File& reelFolder, int slot)
{
    if (slot == recoverySlot)
        return reelFolder.getChildFile (StorageIds::recoveryFolder);

    if (slot == autoSaveSlot)
        return reelFolder.getChildFile (StorageIds::autoSaveFolder);

    // Slots 2 to 4 take the snapshot prefix followed by the number. Slot 0 and every other number
    // fall through to the reel folder itself.
    if (slot >= 2 && slot <= 4)
        return reelFolder.getChildFile (StorageIds::snapshotFolderPrefix + juce::String (slot));

    return reelFolder;
}

juce::String ReelFolderFormat::getPointerFileName (const juce::String& reelName)
{
    return reelName + StorageIds::pointerExtension;
}

juce::String ReelFolderFormat::getPointerFileText()
{
    return juce::String (StorageIds::pointerText) + "\r\n";
}

juce::String ReelFolderFormat::getTrackFileName (int index)
{
    return StorageIds::trackFilePrefix + juce::String (index + 1) + ".wav";
}

juce::File ReelFolderFormat::getTemporaryFile (const juce::File& target)
{
    return target.getSiblingFile (target.getFileName() + temporarySuffix);
}

juce::File ReelFolderFormat::getBackupFile (const juce::File& target)
{
    // The backup name also ends in the temporary suffix, so isTransientFile treats backups as
    // transient without a test of its own.
    return target.getSiblingFile (target.getFileName() + ".old" + temporarySuffix);
}

bool ReelFolderFormat::isTransientFile (const juce::String& fileName)
{
    return fileName.endsWithIgnoreCase (temporarySuffix) || fileName == journalFile;
}

bool ReelFolderFormat::isSavedFileName (const juce::String& fileName)
{
    const juce::String trackSuffix (".wav");
    // For "track_12.wav" this leaves "12". The startsWith test below makes sure the prefix that
    // was found is the one at the start of the name.
    const auto trackNumber = fileName.fromFirstOccurrenceOf (StorageIds::trackFilePrefix, false, false)
                                 .dropLastCharacters (trackSuffix.length());
    const bool trackFile = fileName.startsWith (StorageIds::trackFilePrefix) && fileName.endsWith (trackSuffix)
                           && trackNumber.isNotEmpty() && trackNumber.containsOnly ("0123456789");

    return trackFile || isTransientFile (fileName)
           || juce::StringArray ({StorageIds::settingsFile, StorageIds::automationFile, StorageIds::defectsFile,
                                  manifestFile})
                  .contains (fileName);
}

bool ReelFolderFormat::isSlotFolderName (const juce::String& folderName)
{
    for (const int slot : {recoverySlot, autoSaveSlot, 2, 3, 4})
        if (folderName == getSlotFolder (juce::File ("/"), slot).getFileName())
            return true;

    return false;
}

bool ReelFolderFormat::isPointerFile (const juce::File& file)
{
    // The size check runs before the file is loaded, so a large file with the pointer extension is
    // never read whole. trimEnd drops the CR LF that getPointerFileText appends.
    return file.existsAsFile() && file.getSize() < 1024 && file.loadFileAsString().trimEnd() == StorageIds::pointerText;
}

juce::int64 ReelFolderFormat::getTrackFileSamples (juce::int64 bufferLength, juce::int64 recordedLength,
                                                   double sampleRate) noexcept
{
    // The rate is truncated to whole samples, and a rate that is not finite or not positive adds
    // no second. Example: 100000 recorded samples at 48000 Hz on a 480000-sample tape give 148000,
    // and 0 recorded give 48000. A tape shorter than 4096 samples is clamped to its own length.
    const auto oneSecond = std::isfinite (sampleRate) && sampleRate > 0.0 ? (juce::int64)sampleRate : 0;
    const auto wanted = juce::jmax (minimumTrackFileSamples, juce::jmin (bufferLength, recordedLength + oneSecond));
    return juce::jlimit ((juce::int64)0, juce::jmax ((juce::int64)0, bufferLength), wanted);
}

juce::int64 ReelFolderFormat::getRecordedSamples (juce::int64 fileSamples, juce::int64 bufferLength,
                                                  double sampleRate) noexcept
{
    const auto tape = juce::jmax ((juce::int64)0, bufferLength);
    const auto kept = juce::jlimit ((juce::int64)0, tape, fileSamples);
    const auto oneSecond = std::isfinite (sampleRate) && sampleRate > 0.0 ? (juce::int64)sampleRate : 0;

    // Traced back on that tape, a file of 148000 at 48000 Hz gives 100000. A file of 480000 fills
    // the tape and stays 480000, and one of 30000 is under a second and stays 30000.
    if (kept >= tape || kept < oneSecond)
        return kept;

    return kept - oneSecond;
}

juce::int64 ReelFolderFormat::getTrackFileBytes (juce::int64 samples) noexcept
{
    return trackFileHeaderBytes + samples * (trackFileBitsPerSample / 8);
}

int ReelFolderFormat::boundTrackCount (int stored) noexcept
{
    // Rounds up: 5 gives 8, 12 gives 16, and 17 or 30 give 24.
    if (stored <= 8)
        return 8;

    return stored <= 16 ? 16 : 24;
}

double ReelFolderFormat::boundReelLength (double stored) noexcept
{
    if (! std::isfinite (stored) || stored <= 0.0)
        return StorageIds::defaultReelLength;

    return juce::jmin (stored, TapeReelSize::maximumSeconds);
}

double ReelFolderFormat::fitReelLength (double seconds) noexcept
{
    // This relies on reelLengths rising in order: 700 s passes 600 and stops at 1200.
    for (const auto length : reelLengths)
        if (seconds <= length)
            return length;

    return reelLengths[std::size (reelLengths) - 1];
}

bool ReelFolderFormat::isUsableSampleRate (double rate) noexcept
{
    return std::isfinite (rate) && rate >= TapeReelSize::minimumSampleRate && rate <= TapeReelSize::maximumSampleRate;
}

double ReelFolderFormat::boundPosition (double stored, double reelLength) noexcept
{
    if (! std::isfinite (stored) || stored < 0.0)
        return 0.0;

    return juce::jmin (stored, reelLength);
}
