// The reel folder operations of the library: writing, reading, creating, testing and deleting
// the copies of a reel.

#include "engine/ParameterIds.h"
#include "engine/tape/TapeReelSize.h"
#include "platform/Platform.h"
#include "storage/FirstRun.h"
#include "storage/GuardedXmlReader.h"
#include "storage/ReelFolderFormat.h"
#include "storage/ReelFolderReader.h"
#include "storage/ReelFolderWriter.h"
#include "storage/ReelLibrary.h"
#include "storage/ReelNames.h"
#include "storage/StateXmlIds.h"
#include "storage/StateXmlValues.h"
#include "storage/StorageIds.h"

#include <iterator>
#include <new>
#include <optional>
#include <utility>

namespace
{
/** Seconds of tape of the TAPE_LENGTH choices. */
double tapeLengthSeconds (int choice)
{
    const auto& seconds = ReelFolderFormat::reelLengths;
    return choice >= 0 && choice < (int)std::size (seconds) ? seconds[choice] : StorageIds::defaultReelLength;
}

/** The default of TAPE_LENGTH (every parameter goes back to its default without settings). */
double defaultTapeSeconds (const juce::AudioProcessorValueTreeState& state)
{
    if (auto* length = state.getParameter (ParameterIds::TAPE_LENGTH))
        return tapeLengthSeconds (juce::roundToInt (length->convertFrom0to1 (length->getDefaultValue())));

    return StorageIds::defaultReelLength;
}

/** The reel a copy without "settings.xml" is read onto: the sizes and the rate its track files
    give (ReelFolderReader::readTrackFileLayout), the device's rate and the default length for
    what no file could tell. */
struct SettinglessReel
{
    ReelFolderReader::TrackFileLayout layout;
    double sampleRate;
    double seconds;
};

SettinglessReel sizeFromTrackFiles (const juce::File& folder, double deviceRate,
                                    const juce::AudioProcessorValueTreeState& state)
{
    auto layout = ReelFolderReader::readTrackFileLayout (folder);
    const auto rate = layout.sampleRate > 0.0 ? layout.sampleRate : deviceRate;
    const auto seconds = layout.reelLength > 0.0 ? layout.reelLength : defaultTapeSeconds (state);
    return {std::move (layout), rate, seconds};
}

/** What the user hears about a reel opened without its settings: what was taken from its track
    files, and what was not there to take. */
juce::String describeSettinglessReel (const juce::String& reelName, const SettinglessReel& reel, bool automationRead)
{
    const auto tracks = reel.layout.numTracks;
    juce::String text;
    text << "The settings of '" << reelName << "' were missing: it was opened as " << (tracks == 8 ? "an " : "a ")
         << tracks << "-track, " << juce::roundToInt (reel.seconds / 60.0) << "-minute reel from its track files, with "
         << (automationRead ? "the console and the effects" : "the console, the effects and the automation")
         << " at their defaults.";

    if (! reel.layout.otherRates.isEmpty())
        text << " Its track files are not all at one rate: it runs at " << juce::roundToInt (reel.sampleRate)
             << " Hz, the rate of most of them, so these play at the wrong speed: "
             << reel.layout.otherRates.joinIntoString (", ") << ".";

    if (! reel.layout.tooLong.isEmpty())
        text << " These run past the end of the longest reel and were cut there: "
             << reel.layout.tooLong.joinIntoString (", ") << ".";

    return text;
}
} // namespace

juce::Result ReelLibrary::writeReel (const juce::String& reelName, const std::vector<TapeTrack>& tracks,
                                     const juce::ValueTree& parameterState, double tapePosition, double zeroOffset,
                                     double sampleRate, const juce::XmlElement* rackState,
                                     const juce::XmlElement* automation, int slot, const std::vector<bool>& alsoWrite,
                                     std::atomic<double>* progress, const std::function<bool()>& shouldStop,
                                     bool keepStoredAutomation)
{
    const auto reelFolder = getReelFolder (reelName);

    if (reelFolder == juce::File())
        return juce::Result::fail ("\"" + reelName + "\" cannot be used as a tape name.");

    // Never the library's own path made anew: on an unplugged drive it would land on the disk
    // beneath, out of sight once the drive is back.
    if (! reelFolder.getParentDirectory().isDirectory())
        return juce::Result::fail (describeMissingLibrary());

    const auto target = ReelFolderFormat::getSlotFolder (reelFolder, slot);
    const bool createdReelFolder = ! reelFolder.exists();
    const bool createdTarget = ! target.exists();

    // The folders this save made go again unless the copy was written, once the writer (made
    // after this, so gone before it) has taken its temporary files away: a failed save-as leaves
    // no empty tape on the shelf. Only a folder that holds no file is taken. The flag is set just
    // before the return, which moves the result away before this runs.
    bool written = false;
    const juce::ScopeGuard removeMadeFolders{
        [&]
        {
            if (written)
                return;

            for (const auto& [made, folder] :
                 {std::pair (createdTarget, target), std::pair (createdReelFolder, reelFolder)})
                if (made && folder.isDirectory() && folder.findChildFiles (juce::File::findFiles, true).isEmpty())
                    folder.deleteRecursively();
        }};

    for (const auto& folder : {reelFolder, target})
        if (! folder.isDirectory() && (folder.exists() || ! folder.createDirectory()))
            return juce::Result::fail ("The folder \"" + folder.getFullPathName() + "\" could not be created" +
                                       ReelFolderWriter::diskProblemHint + ".");

    // A save cut off earlier is finished or undone before anything new is written there.
    if (auto recovered = ReelFolderWriter::recover (target); recovered.failed())
        return recovered;

    auto result = juce::Result::ok();
    ReelFolderWriter writer (target);
    writer.setStopCheck (shouldStop);
    const auto check = [&result] (juce::Result r)
    {
        if (result.wasOk() && r.failed())
            result = r;

        return result.wasOk();
    };

    // Asked after every piece read from the tapes, and once more before anything is replaced.
    const auto carryOn = [&]
    {
        if (writer.wasStopped() || (shouldStop != nullptr && shouldStop()))
            result = juce::Result::fail (stoppedMessage);

        return result.wasOk();
    };

    // Memory running out while the copy is staged fails the save like a full disk: nothing old
    // has been replaced, and the cleanup below still runs.
    try
    {
        // Track files first: they are the bulk of the save and the likeliest to fail.
        const bool snapshot = slot >= 2 && slot <= 4;
        std::vector<size_t> toWrite;
        juce::int64 totalSamples = 0;

        for (size_t i = 0; i < tracks.size(); ++i)
        {
            const auto file = target.getChildFile (ReelFolderFormat::getTrackFileName ((int)i));
            const bool forced = i < alsoWrite.size() && alsoWrite[i];

            if (tracks[i].dirty || forced || snapshot || ! file.existsAsFile())
            {
                toWrite.push_back (i);
                const auto& t = tracks[i];
                totalSamples +=
                    ReelFolderFormat::getTrackFileSamples (t.getAudio().getNumSamples(), t.recordedLength, sampleRate);
            }
        }

        juce::int64 samplesDone = 0;

        for (auto i : toWrite)
        {
            const auto& t = tracks[i];
            const auto samples =
                ReelFolderFormat::getTrackFileSamples (t.getAudio().getNumSamples(), t.recordedLength, sampleRate);
            const auto from = totalSamples > 0 ? (double)samplesDone / (double)totalSamples : 0.0;
            samplesDone += samples;
            const auto to = totalSamples > 0 ? (double)samplesDone / (double)totalSamples : 1.0;

            check (writer.addTrack (ReelFolderFormat::getTrackFileName ((int)i), t, samples, sampleRate, progress, from,
                                    to));

            if (! carryOn())
                break;
        }

        if (result.wasOk() && check (writer.addDefects (tracks)))
            carryOn();

        if (result.wasOk())
        {
            if (automation != nullptr)
                check (writer.addXml (StorageIds::automationFile, *automation));
            else if (! keepStoredAutomation)
                writer.removeOnCommit (StorageIds::automationFile);
        }

        if (result.wasOk())
        {
            auto settings = parameterState.createXml();

            if (settings == nullptr)
                settings = std::make_unique<juce::XmlElement> (ParameterIds::PARAMETERS);

            while (auto* stale = settings->getChildByName (StateXmlIds::RACK_STATE))
                settings->removeChildElement (stale, true);

            // An attribute the root already has keeps its place; new ones are appended.
            settings->setAttribute (StorageIds::tapePositionAttribute, tapePosition);
            settings->setAttribute (StorageIds::zeroOffsetAttribute, zeroOffset);
            settings->setAttribute (StorageIds::sampleRateAttribute, sampleRate);
            settings->setAttribute (StorageIds::numTracksAttribute, (int)tracks.size());
            settings->setAttribute (StorageIds::reelLengthAttribute,
                                    tracks.empty() || sampleRate <= 0.0
                                        ? StorageIds::defaultReelLength
                                        : tracks.front().getAudio().getNumSamples() / sampleRate);

            if (rackState != nullptr)
                settings->addChildElement (new juce::XmlElement (*rackState));

            check (writer.addXml (StorageIds::settingsFile, *settings));
        }

        const auto pointer = reelFolder.getChildFile (ReelFolderFormat::getPointerFileName (reelName));

        if (result.wasOk() && slot == ReelFolderFormat::mainSlot && ! pointer.existsAsFile())
            check (writer.addText (pointer.getFileName(), ReelFolderFormat::getPointerFileText()));

        if (result.wasOk())
            check (writer.addManifest ((int)tracks.size()));

        // Nothing old has been touched so far: now the new files replace the old ones, together.
        if (result.wasOk() && carryOn())
            check (writer.commit());
    }
    catch (const std::bad_alloc&)
    {
        result = juce::Result::fail (outOfMemoryMessage);
    }

    if (progress != nullptr && result.wasOk())
        *progress = 1.0;

    written = result.wasOk();
    return result;
}

bool ReelLibrary::readReel (const juce::String& reelName, std::vector<TapeTrack>& tracks,
                            juce::AudioProcessorValueTreeState& state, double deviceSampleRate, double& tapePosition,
                            double& zeroOffset, std::unique_ptr<juce::XmlElement>& rackState,
                            std::unique_ptr<juce::XmlElement>& automation, int slot, juce::String* problem)
{
    const auto reelFolder = getReelFolder (reelName);

    if (reelFolder == juce::File())
        return false;

    const auto folder = ReelFolderFormat::getSlotFolder (reelFolder, slot);

    if (! folder.isDirectory())
        return false;

    juce::StringArray problems;
    const auto deviceRate = deviceSampleRate > 0.0 ? deviceSampleRate : StorageIds::defaultSampleRate;

    // What cut-off saves left behind in any copy of the reel is finished or undone first.
    for (const int copy : {ReelFolderFormat::mainSlot, ReelFolderFormat::recoverySlot, ReelFolderFormat::autoSaveSlot, 2,
                           3, 4})
        if (auto recovered = ReelFolderWriter::recover (ReelFolderFormat::getSlotFolder (reelFolder, copy));
            recovered.failed() && copy == slot)
            problems.add (recovered.getErrorMessage());

    // A file that is gone mixes nothing: it is named as missing with its track below.
    juce::StringArray changed, missing;

    for (const auto& name : ReelFolderReader::findMismatchedFiles (folder))
        (folder.getChildFile (name).exists() ? changed : missing).add (name);

    if (! changed.isEmpty())
        problems.add ("The files of this copy do not belong together (" + changed.joinIntoString (", ") +
                      " changed since it was saved): the tape may mix recordings from different saves.");

    // A reel is held whole or not opened: the tapes are sized before anything else changes, and
    // one that cannot be held leaves the tracks and the parameters as they were.
    const auto sizeTracks = [&] (int count, double rate, double seconds)
    {
        if (auto sized = TapeReelSize::sizeTracks (tracks, count, rate, seconds); sized.failed())
        {
            if (problem != nullptr)
                *problem = sized.getErrorMessage();

            return false;
        }

        return true;
    };

    const auto settingsFile = folder.getChildFile (StorageIds::settingsFile);
    std::optional<SettinglessReel> settingless;

    if (settingsFile.existsAsFile())
    {
        juce::String refused;

        if (auto xml = GuardedXmlReader::parseFile (settingsFile, &refused))
        {
            const auto attributes = ReelFolderReader::readAttributes (*xml, deviceRate);

            if (! sizeTracks (attributes.numTracks, attributes.sampleRate, attributes.reelLength))
                return false;

            StateXmlValues::dropNonFiniteParameterValues (*xml);
            state.replaceState (juce::ValueTree::fromXml (*xml));

            // The map about to be read must not be painted over by the age defects.
            if (auto* age = state.getRawParameterValue (ParameterIds::AGE))
                for (auto& track : tracks)
                    track.getHead().lastAge = age->load();

            tapePosition = attributes.tapePosition;
            zeroOffset = attributes.zeroOffset;

            for (auto* child : xml->getChildIterator())
            {
                if (child->getTagName().equalsIgnoreCase (StateXmlIds::RACK_STATE))
                {
                    rackState = std::make_unique<juce::XmlElement> (*child);
                    break;
                }
            }
        }
        else
        {
            problems.add ("The tape's settings could not be read.");
            problems.addIfNotAlreadyThere (refused);
        }
    }
    else
    {
        // Settings lost (a delete that could not finish, damage, a sync tool): the track files
        // say how big the reel was, so that a save writes all of it back. A folder with neither
        // holds no tape at all.
        settingless = sizeFromTrackFiles (folder, deviceRate, state);

        if (settingless->layout.numTracks == 0)
        {
            if (problem != nullptr)
                *problem = "The folder of '" + reelName
                           + "' holds neither its settings nor any track file: there is no tape in it to open.";

            return false;
        }

        // Nor is there one in track files that cannot be read; opened empty, its next save
        // would write silence over them.
        if (settingless->layout.noneReadable())
        {
            if (problem != nullptr)
                *problem = "The folder of '" + reelName +
                           "' holds no settings, and none of its track files can be read. " +
                           settingless->layout.unreadable.joinIntoString (" ");

            return false;
        }

        if (! sizeTracks (settingless->layout.numTracks, settingless->sampleRate, settingless->seconds))
            return false;

        for (auto* parameter : state.processor.getParameters())
            parameter->setValueNotifyingHost (parameter->getDefaultValue());

        tapePosition = 0.0;
        zeroOffset = 0.0;
        rackState.reset();
    }

    const auto automationFile = folder.getChildFile (StorageIds::automationFile);
    juce::String refusedAutomation;
    automation = GuardedXmlReader::parseFile (automationFile, &refusedAutomation);

    // Said first: the other notes are about this reel as it was opened.
    if (settingless.has_value())
        problems.insert (0, describeSettinglessReel (reelName, *settingless, automation != nullptr));

    if (refusedAutomation.isNotEmpty())
        problems.add (refusedAutomation);

    for (auto& track : tracks)
    {
        track.getAudio().clear();
        track.recordedLength = 0;
        track.dirty = true;
        auto& cells = track.getHead().defects;
        std::fill (cells.begin(), cells.end(), TapeDefectCell{});
    }

    for (size_t i = 0; i < tracks.size(); ++i)
    {
        // A missing file is a track never saved, unless the copy's manifest names it: then it
        // was deleted since. That, and a file that is there but cannot be read, is a recording
        // the user must hear about, by track and file.
        const auto file = folder.getChildFile (ReelFolderFormat::getTrackFileName ((int)i));
        juce::String refusedTrack, silencedTrack;

        if (ReelFolderReader::readTrackFile (file, tracks[i], &refusedTrack, &silencedTrack))
        {
            if (silencedTrack.isNotEmpty())
                problems.add ("Track " + juce::String (i + 1) + ": " + silencedTrack);

            continue;
        }

        if (file.exists())
            problems.add ("Track " + juce::String (i + 1) + " was loaded silent: " +
                          (refusedTrack.isNotEmpty() ? refusedTrack
                                                     : "\"" + file.getFileName() + "\" could not be read."));
        else if (missing.contains (file.getFileName()))
        {
            missing.removeString (file.getFileName());
            problems.add ("Track " + juce::String (i + 1) + " is empty: its file \"" + file.getFileName() +
                          "\" is missing from the tape's folder.");
        }
    }

    // Saved files of tracks this copy no longer has.
    for (const auto& name : missing)
        problems.add ("The file \"" + name + "\" is missing from the tape's folder.");

    if (auto defects = ReelFolderReader::readDefects (folder.getChildFile (StorageIds::defectsFile), tracks);
        defects.failed())
        problems.add (defects.getErrorMessage());

    if (problem != nullptr)
        *problem = problems.joinIntoString (" ");

    return true;
}

juce::Result ReelLibrary::checkReelFits (const juce::String& reelName, int slot, double deviceSampleRate,
                                         const std::vector<TapeTrack>& tracks,
                                         const juce::AudioProcessorValueTreeState& state) const
{
    const auto reelFolder = getReelFolder (reelName);

    if (reelFolder == juce::File())
        return juce::Result::ok();

    const auto folder = ReelFolderFormat::getSlotFolder (reelFolder, slot);

    if (! folder.isDirectory())
        return juce::Result::ok();

    // The tapes are made and let go again at once: their pages are never touched.
    const auto deviceRate = deviceSampleRate > 0.0 ? deviceSampleRate : StorageIds::defaultSampleRate;
    const auto settingsFile = folder.getChildFile (StorageIds::settingsFile);
    std::vector<TapeTrack> staged;

    if (! settingsFile.existsAsFile())
    {
        // A folder without track files that can be read is refused by readReel before anything
        // is sized.
        const auto reel = sizeFromTrackFiles (folder, deviceRate, state);

        if (reel.layout.numTracks == 0 || reel.layout.noneReadable())
            return juce::Result::ok();

        return TapeReelSize::stageTapes (tracks, reel.layout.numTracks, reel.sampleRate, reel.seconds, staged);
    }

    // Settings that cannot be read keep the tracks as they are.
    const auto xml = GuardedXmlReader::parseFile (settingsFile);

    if (xml == nullptr)
        return juce::Result::ok();

    const auto attributes = ReelFolderReader::readAttributes (*xml, deviceRate);
    return TapeReelSize::stageTapes (tracks, attributes.numTracks, attributes.sampleRate, attributes.reelLength,
                                     staged);
}

double ReelLibrary::readReelSampleRate (const juce::String& reelName) const
{
    const auto reelFolder = getReelFolder (reelName);

    if (reelFolder == juce::File())
        return 0.0;

    const auto settingsFile = reelFolder.getChildFile (StorageIds::settingsFile);

    // Without its settings a reel runs at the rate of its track files.
    if (! settingsFile.existsAsFile())
        return ReelFolderReader::readTrackFileLayout (reelFolder).sampleRate;

    return ReelFolderReader::readStoredSampleRate (settingsFile);
}

juce::Result ReelLibrary::createReel (const juce::String& reelName, double lengthSeconds, double sampleRate,
                                      int numTracks)
{
    const auto root = getLibraryRoot();

    if (auto valid = ReelNames::checkNewReelName (reelName, root); valid.failed())
        return valid;

    if (! TapeReelSize::isValidTrackCount (numTracks))
        return juce::Result::fail ("A tape has 8, 16 or 24 tracks.");

    if (auto fits = TapeReelSize::checkRateAndLength (sampleRate, lengthSeconds); fits.failed())
        return fits;

    if (! root.isDirectory())
        return juce::Result::fail (describeMissingLibrary());

    const auto folder = root.getChildFile (reelName);

    if (folder.exists() || ! folder.createDirectory())
        return juce::Result::fail ("The folder for the tape could not be created.");

    juce::XmlElement settings (ParameterIds::PARAMETERS);
    settings.setAttribute (StorageIds::reelLengthAttribute, lengthSeconds);
    settings.setAttribute (StorageIds::numTracksAttribute, numTracks);
    settings.setAttribute (StorageIds::sampleRateAttribute, sampleRate);
    settings.setAttribute (StorageIds::tapePositionAttribute, 0.0);

    ReelFolderWriter writer (folder);
    auto result = writer.addXml (StorageIds::settingsFile, settings);

    if (result.wasOk())
        result =
            writer.addText (ReelFolderFormat::getPointerFileName (reelName), ReelFolderFormat::getPointerFileText());

    if (result.wasOk())
        result = writer.commit();

    if (result.failed())
        folder.deleteRecursively(); // never leave half a reel on the shelf

    return result;
}

bool ReelLibrary::hasSnapshot (const juce::String& reelName, int slot) const
{
    const auto reelFolder = getReelFolder (reelName);
    return reelFolder != juce::File() &&
           ReelFolderFormat::getSlotFolder (reelFolder, slot).getChildFile (StorageIds::settingsFile).exists();
}

bool ReelLibrary::hasNewerRecovery (const juce::String& reelName) const
{
    const auto reelFolder = getReelFolder (reelName);

    if (reelFolder == juce::File())
        return false;

    const auto recovery = ReelFolderFormat::getSlotFolder (reelFolder, ReelFolderFormat::recoverySlot)
                              .getChildFile (StorageIds::settingsFile);
    const auto main = reelFolder.getChildFile (StorageIds::settingsFile);

    if (! recovery.existsAsFile())
        return false;

    if (! main.existsAsFile())
        return true;

    return Platform::getModificationTimeNanoseconds (main) < Platform::getModificationTimeNanoseconds (recovery);
}

void ReelLibrary::deleteRecoveryFolder (const juce::String& reelName)
{
    const auto reelFolder = getReelFolder (reelName);

    if (reelFolder == juce::File())
        return;

    const auto recovery = ReelFolderFormat::getSlotFolder (reelFolder, ReelFolderFormat::recoverySlot);

    if (recovery.exists())
        recovery.deleteRecursively();
}

juce::Array<juce::File> ReelLibrary::findFilesNotFromSaves (const juce::String& reelName) const
{
    const auto reelFolder = getReelFolder (reelName);
    juce::Array<juce::File> found;

    if (reelFolder == juce::File() || ! reelFolder.isDirectory())
        return found;

    const auto isFromSaves = [&reelFolder] (const juce::File& file)
    {
        const auto parent = file.getParentDirectory();
        const auto name = file.getFileName();

        if (file.isSymbolicLink())
            return false;

        if (parent == reelFolder)
            return ReelFolderFormat::isSavedFileName (name) || ReelFolderFormat::isPointerFile (file)
                   || name == FirstRun::installedMarkerFile;

        return parent.getParentDirectory() == reelFolder
               && ReelFolderFormat::isSlotFolderName (parent.getFileName())
               && ReelFolderFormat::isSavedFileName (name);
    };

    // Links are not followed: what one points at is no part of the folder.
    for (const auto& file :
         reelFolder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        if (! isFromSaves (file))
            found.add (file);

    found.sort();
    return found;
}

namespace
{
/** Paths of up to three of the files under folder, for a message. */
juce::String nameSomeFiles (const juce::File& folder)
{
    const auto left = folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*",
                                             juce::File::FollowSymlinks::no);
    juce::StringArray names;

    for (int i = 0; i < juce::jmin (3, left.size()); ++i)
        names.add ("\"" + left.getReference (i).getRelativePathFrom (folder) + "\"");

    if (left.size() > names.size())
        names.add ("...");

    return names.joinIntoString (", ");
}
} // namespace

juce::Result ReelLibrary::deleteReelFolder (const juce::String& reelName)
{
    const auto reelFolder = getReelFolder (reelName);

    if (reelFolder == juce::File() || ! reelFolder.isDirectory())
        return juce::Result::ok();

    if (ReelNames::isScratchReelName (reelName))
    {
        // What the user exported or put there stays, with the folders that hold it.
        const auto kept = findFilesNotFromSaves (reelName);
        bool deleted = true;

        for (const auto& file :
             reelFolder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
            if (! kept.contains (file))
                deleted = file.deleteFile() && deleted;

        auto folders = reelFolder.findChildFiles (juce::File::findDirectories, true, "*", juce::File::FollowSymlinks::no);
        folders.sort();

        for (int i = folders.size(); --i >= 0;) // the deepest first
            if (folders.getReference (i).getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 0)
                folders.getReference (i).deleteFile();

        if (reelFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 0)
            reelFolder.deleteFile();

        return deleted ? juce::Result::ok()
                       : juce::Result::fail ("Files of \"" + reelFolder.getFullPathName() + "\" could not be deleted.");
    }

    // Off the shelf in one step: a folder that cannot even be renamed is kept whole.
    const auto going = reelFolder.getSiblingFile ("." + reelFolder.getFileName() + ".deleting").getNonexistentSibling();

    if (! reelFolder.moveFileTo (going))
        return juce::Result::fail ("\"" + reelName + "\" could not be deleted: its folder \""
                                   + reelFolder.getFullPathName() + "\" cannot be changed. Nothing was deleted.");

    if (going.deleteRecursively())
        return juce::Result::ok();

    // What could not be deleted goes back where the user looks for it, and is named.
    const auto left = going.moveFileTo (reelFolder) ? reelFolder : going;
    return juce::Result::fail ("\"" + reelName + "\" could not be deleted completely. What is left of it is in \""
                               + left.getFullPathName() + "\": " + nameSomeFiles (left) + ".");
}
