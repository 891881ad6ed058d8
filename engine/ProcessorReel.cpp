// Saving, loading and ejecting the open reel.
//
// Every save and load holds saveLock from start to end, and so does every path that resizes
// the tracks or renames the open reel: a background save on the auto-save thread then never
// reads a tape that is being reallocated, nor a name that is being changed.

#include "engine/TavrelDelayAudioProcessor.h"

#include "engine/ParameterIds.h"
#include "engine/ProcessingHold.h"
#include "engine/tape/TapeReelSize.h"
#include "platform/Platform.h"
#include "storage/AutomationXml.h"
#include "storage/GuardedAudioReader.h"
#include "storage/ReelFolderFormat.h"
#include "storage/ReelNames.h"
#include "storage/StateXmlIds.h"
#include "storage/StorageIds.h"

#include <cmath>
#include <exception>
#include <new>

namespace
{
/** A track file longer than a blank track's holds a recording: a save writes the recorded
    part plus one second, so a blank track is stored as one second of silence. A file that
    cannot be read as WAV is judged by its size: holding audio unless it is no longer than the
    shortest file a save writes. */
bool holdsRecording (const juce::File& trackFile)
{
    if (! trackFile.existsAsFile())
        return false;

    if (const auto reader = GuardedAudioReader::openWav (trackFile))
        return ReelFolderFormat::getRecordedSamples (reader->lengthInSamples, reader->lengthInSamples + 1,
                                                     reader->sampleRate) > 0;

    return trackFile.getSize() > ReelFolderFormat::getTrackFileBytes (ReelFolderFormat::minimumTrackFileSamples);
}

using StoredAutomation = TavrelDelayAudioProcessor::StoredAutomation;

/** The automation file of a reel's copy; an invalid file for a name that is no reel folder. */
juce::File automationFileOf (const ReelLibrary& library, const juce::String& folderName, int slot)
{
    const auto reelFolder = library.getReelFolder (folderName);

    if (reelFolder == juce::File())
        return {};

    return ReelFolderFormat::getSlotFolder (reelFolder, slot).getChildFile (StorageIds::automationFile);
}

/** The file is still the one stored describes (nothing replaced or removed it since), and it
    holds lanes of that digest. */
bool stillHolds (const StoredAutomation& stored, const juce::File& file, juce::uint64 digest)
{
    return file != juce::File() && stored.file == file && stored.digest == digest && file.existsAsFile() &&
           file.getSize() == stored.bytes && Platform::getModificationTimeNanoseconds (file) == stored.modified;
}

void remember (StoredAutomation& stored, const juce::File& file, juce::uint64 digest)
{
    stored = {file, file.getSize(), Platform::getModificationTimeNanoseconds (file), digest};
}

/** Row of backgroundCopyStale for a background slot. */
int staleRow (int slot)
{
    return slot == ReelFolderFormat::recoverySlot ? 0 : 1;
}

/** Runs a save. Memory running out on the way (the lanes alone are tens of MB of text) fails
    it like any other failure, instead of an exception that would end the saving thread unseen
    and leave its caller believing the reel was written. */
template <typename Save> juce::Result saveOrFail (Save&& save)
{
    try
    {
        return save();
    }
    catch (const std::bad_alloc&)
    {
        return juce::Result::fail (ReelLibrary::outOfMemoryMessage);
    }
    catch (const std::exception& e)
    {
        return juce::Result::fail ("The tape could not be saved (" + juce::String (e.what()) + ").");
    }
}

} // namespace

juce::Result TavrelDelayAudioProcessor::saveReel (int slot)
{
    bool finished = false;
    auto result = saveOrFail (
        [&]
        {
            auto saved = saveReelFrom (slot, takeReelStateSnapshot());
            finished = true;
            return saved;
        });

    // A background copy that ended half way is reported as saveReelFrom reports its failures.
    if (! finished && (slot == ReelFolderFormat::recoverySlot || slot == ReelFolderFormat::autoSaveSlot))
    {
        const juce::ScopedLock saveGuard (saveLock);
        backgroundSaveError = result.getErrorMessage();
        backgroundSaveFailed = true;
    }

    return result;
}

juce::Result TavrelDelayAudioProcessor::saveReelFrom (int slot, const ReelStateSnapshot& snapshot)
{
    // No snapshot: the auto-saver was stopped while it waited for one.
    if (! snapshot.parameterState.isValid())
        return juce::Result::fail ("The save was cancelled.");

    if (slot == ReelFolderFormat::mainSlot)
        currentSlot = 0;
    else if (slot >= 2 && slot <= 4)
        currentSlot = slot;

    const bool background = slot == ReelFolderFormat::recoverySlot || slot == ReelFolderFormat::autoSaveSlot;
    const bool main = slot == ReelFolderFormat::mainSlot;
    const juce::ScopedLock saveGuard (saveLock);

    // The snapshot was taken before the lock: a reel opened or ejected meanwhile would get the
    // settings of the one before beside its own tapes. Nothing is written; the next tick
    // copies the reel as it is.
    if (background && snapshot.reelGeneration != reelGeneration.load())
        return juce::Result::fail (copySkippedForNewReelMessage);

    if (reelName.isEmpty())
        return juce::Result::fail ("The tape has no name.");

    const auto folderName = ReelNames::savedReelName (reelName);

    if (main)
    {
        // The recovered copy of a reel, saved, becomes that reel again.
        if (folderName != reelName)
            return saveReelUnderNameFrom (folderName, true, snapshot);

        if (reelName == StorageIds::untitledReelName)
            return juce::Result::fail ("Please give the tape a name first.");
    }

    // A recovery copy the user has not yet opened or discarded holds the only copy of its
    // audio, and nor is a blank tape (one a device change or an eject left) written over a
    // recovery copy that holds recordings. Nothing is written, and that is no success: the
    // user hears that this tape has no recovery copy.
    if (slot == ReelFolderFormat::recoverySlot
        && (folderName == protectedRecoveryFolder || (tapeIsBlank() && recoveryCopyHoldsAudio (folderName))))
    {
        const auto result = juce::Result::fail ("the recovery copy of \"" + folderName
                                                + "\" holds recordings that were never opened or saved, and "
                                                  "it is not written over.");
        backgroundSaveError = result.getErrorMessage();
        backgroundSaveFailed = true;
        return result;
    }

    // A user save stops the tape for its whole length: during a take that would drop input.
    const auto recording = [this] { return transportState == transportRecord; };

    if (! background && recording())
        return juce::Result::fail ("Stop the recording before saving the tape.");

    const ProcessingHold hold (*this, ! background);

    if (! background)
    {
        juce::Thread::sleep (20); // lets a block that is running finish

        if (recording())
            return juce::Result::fail ("Stop the recording before saving the tape.");
    }

    // A background save runs while the tape moves: the block callback runs under the callback
    // lock, which is held here for one read.
    const auto& reference = tracks.front();
    const auto tapePosition = [this, &reference]
    {
        const juce::ScopedLock callback (getCallbackLock());
        return reference.sampleRate > 0.0 ? reference.position / reference.sampleRate : 0.0;
    }();
    // The lanes are some 19 MB of text: a copy whose file already holds them keeps it. Automation
    // may be written while the text is built, so the file is remembered by the digest of what
    // it holds, not of the lanes as they were before.
    const auto automationFile = automationFileOf (reelLibrary, folderName, slot);
    const auto lanesDigest = AutomationXml::digest (automationData, automationModes, numTracks);
    auto& stored = storedAutomationOf (slot);
    const bool automationStored = stillHolds (stored, automationFile, lanesDigest);
    juce::uint64 writtenDigest = 0;
    const auto automation = automationStored ? nullptr : createAutomationXml (&writtenDigest);
    const auto rate = tracks.empty() ? getSampleRate() : reference.sampleRate;
    const auto numSaved = juce::jmin (tracks.size(), (size_t)maxTracks);

    // The flags of a main save are taken down before the files are written, so that a change
    // made meanwhile (an edit, the tail of a take) marks its track again instead of being
    // counted as saved; a failed save puts them back.
    std::array<bool, maxTracks> changed{};
    bool settingsChanged = false;

    // Parameter values reach the tree lazily: the snapshot (taken on the message thread, which
    // owns the tree) brought them up to date. Flushing them again here, on a save thread, would
    // write the tree while the message thread sets its properties.

    for (size_t i = 0; i < numSaved; ++i)
        changed[i] = main ? tracks[i].dirty.exchange (false) : tracks[i].dirty.load();

    if (main)
        settingsChanged = unsavedChanges.exchange (false);

    // They go up again unless the copy was written, also when the save ends half way.
    bool written = false;
    const juce::ScopeGuard putBackFlags{[&]
                                        {
                                            if (! main || written)
                                                return;

                                            for (size_t i = 0; i < numSaved; ++i)
                                                if (changed[i])
                                                    tracks[i].dirty = true;

                                            if (settingsChanged)
                                                unsavedChanges = true;
                                        }};

    // A track that changed since a copy was written must reach that copy even once a main
    // save has cleared its dirty flag.
    for (size_t i = 0; i < numSaved; ++i)
    {
        if (changed[i])
        {
            for (auto& row : backgroundCopyStale)
                row[i] = true;

            mainCopyStale[i] = true;
        }
    }

    std::vector<bool> alsoWrite;

    if (background)
        alsoWrite.assign (backgroundCopyStale[(size_t)staleRow (slot)].begin(),
                          backgroundCopyStale[(size_t)staleRow (slot)].end());
    else if (main)
        alsoWrite.assign (mainCopyStale.begin(), mainCopyStale.end());

    // A save reads the tapes while the audio thread may write them: a background save runs
    // beside the audio, and a take may start meanwhile. A copy read while any tape was being
    // written is not committed; the copy on disk stays as it was and the next save writes it.
    // A background save also gives up when its thread is asked to stop (the processor is
    // going), so that stopping never waits for a long write.
    std::vector<juce::uint32> sequences;

    for (const auto& track : tracks)
        sequences.push_back (track.getWriteSequence());

    bool tapeWritten = false;
    const auto shouldStop = [&]
    {
        for (size_t i = 0; i < tracks.size() && i < sequences.size(); ++i)
            tapeWritten = tapeWritten || tracks[i].wasWrittenSince (sequences[i]);

        return tapeWritten || (background && juce::Thread::currentThreadShouldExit());
    };

    saveProgress = 0.0;
    auto result = reelLibrary.writeReel (folderName, tracks, snapshot.parameterState, tapePosition, zeroOffset.load(),
                                         rate, snapshot.rack.get(), automation.get(), slot, alsoWrite, &saveProgress,
                                         shouldStop, automationStored);
    const bool stopped = result.failed() && result.getErrorMessage() == ReelLibrary::stoppedMessage;

    if (stopped && tapeWritten)
        result = juce::Result::fail ("The tape was recorded on while it was being saved: save it again once the "
                                     "recording has stopped.");

    if (result.wasOk())
    {
        written = true;

        if (! automationStored)
            remember (stored, automationFile, writtenDigest);

        if (background)
            backgroundCopyStale[(size_t)staleRow (slot)].fill (false);

        // A crash copy nobody has opened is not this session's to delete.
        if (main)
        {
            mainCopyStale.fill (false);

            if (protectedRecoveryFolder != folderName)
                reelLibrary.deleteRecoveryFolder (folderName);
        }
    }

    // A background copy given up for a take or a stop is no failure to report: it is written
    // again at the next tick.
    if (background && ! stopped)
    {
        backgroundSaveError = result.failed() ? result.getErrorMessage() : juce::String();
        backgroundSaveFailed = result.failed();
    }

    return result;
}

juce::Result TavrelDelayAudioProcessor::saveReelAs (const juce::String& newName)
{
    return saveReelUnderName (newName, false);
}

juce::Result TavrelDelayAudioProcessor::saveReelUnderName (const juce::String& newName, bool mayReplaceExisting)
{
    return saveOrFail ([&] { return saveReelUnderNameFrom (newName, mayReplaceExisting, takeReelStateSnapshot()); });
}

juce::Result TavrelDelayAudioProcessor::saveReelUnderNameFrom (const juce::String& newName, bool mayReplaceExisting,
                                                               const ReelStateSnapshot& snapshot)
{
    const juce::ScopedLock saveGuard (saveLock);

    // Save-as under the open reel's own name is a plain save; any other name must be free.
    const auto valid = mayReplaceExisting || newName == reelName
                           ? ReelNames::checkFolderName (newName)
                           : ReelNames::checkNewReelName (newName, reelLibrary.getLibraryRoot());

    if (valid.failed())
        return valid;

    const auto oldName = reelName;
    const bool leaveScratch = ReelNames::isScratchReelName (oldName);

    setReelName (newName);

    for (auto& track : tracks)
        track.dirty = true;

    unsavedChanges = true;

    for (auto& row : backgroundCopyStale)
        row.fill (true);

    // Unless the save is written, the open reel stays what it was; its changes stay unsaved.
    bool saved = false;
    const juce::ScopeGuard keepOldName{[&]
                                       {
                                           if (! saved)
                                               setReelName (oldName);
                                       }};

    auto result = saveReelFrom (ReelFolderFormat::mainSlot, snapshot);
    saved = result.wasOk();

    if (result.failed())
        return result;

    if (leaveScratch && oldName != newName)
        reelLibrary.deleteReelFolder (oldName);

    return result;
}

bool TavrelDelayAudioProcessor::loadReel (const juce::String& name, int slot)
{
    reelLoadError.clear();

    const juce::ScopedLock saveGuard (saveLock);

    // A crash copy newer than the reel holds work that was never saved: the user chooses to
    // recover or discard it before the reel opens, or the next recovery copy would be written
    // over it. The open reel's own copy is this session's (or one the user chose to recover).
    if (slot == ReelFolderFormat::mainSlot && reelLibrary.hasNewerRecovery (name)
        && name != ReelNames::savedReelName (reelName))
    {
        reelLoadError = unseenCrashCopyMessage;
        return false;
    }

    // A reel whose tape the memory cannot hold whole is not opened: the open reel stays as it was.
    const auto reelRate = deviceManager != nullptr ? reelLibrary.readReelSampleRate (name) : 0.0;
    const auto rateToRead = deviceManager == nullptr ? StorageIds::defaultSampleRate
                            : reelRate > 0.0         ? reelRate
                                                     : deviceManager->getAudioDeviceSetup().sampleRate;

    if (auto fits = reelLibrary.checkReelFits (name, slot, rateToRead, tracks, parameters); fits.failed())
    {
        reelLoadError = fits.getErrorMessage();
        return false;
    }

    const ProcessingHold hold (*this);
    const juce::ScopedLock audioGuard (audioLock);
    // The output fades in from the new reel; the block reads the fade under the audio lock.
    fadeInGain = 0.0f;

    // The reel is read at its own rate before the device follows it. A reel that cannot be read
    // then leaves the device and the open reel as they were; once read, the device prepares
    // the processor for a tape already at its new rate, which keeps its audio.
    double tapePosition = 0.0, storedZero = 0.0;
    std::unique_ptr<juce::XmlElement> rack, automation;
    juce::String problem;
    const bool settingsMissing = ! reelLibrary.hasSnapshot (name, slot); // read from its track files

    if (! reelLibrary.readReel (name, tracks, parameters, rateToRead, tapePosition, storedZero, rack, automation, slot,
                                &problem))
    {
        reelLoadError = problem;
        return false;
    }

    // From here the open reel is the one read: what was asked about the one before is void.
    ++reelGeneration;

    // The device's restart below prepares the processor for this many tracks.
    numTracks = (int)tracks.size();
    double deviceRate = StorageIds::defaultSampleRate;

    if (deviceManager != nullptr)
    {
        // The reel plays at its own rate: the device follows it when it can (restarting the
        // device prepares the processor again, on this thread).
        auto setup = deviceManager->getAudioDeviceSetup();

        if (reelRate > 0.0 && std::abs (reelRate - setup.sampleRate) > 1.0)
        {
            setup.sampleRate = reelRate;
            const juce::ScopedValueSetter<bool> keepTape (keepTapeThroughDeviceStart, true);
            deviceManager->setAudioDeviceSetup (setup, true); // a refused rate keeps the old one
        }

        deviceRate = deviceManager->getAudioDeviceSetup().sampleRate;
    }

    reelLoadWarning = problem;

    // A device that refused the reel's rate runs on at its own: the tape keeps its rate (and
    // its audio) until the device's rate changes, and the user hears why it sounds off.
    if (const auto runningRate = deviceManager != nullptr ? deviceRate : tapeDeviceRate; runningRate > 0.0)
    {
        tapeDeviceRate = runningRate;
        const auto tapeRate = tracks.empty() ? runningRate : tracks.front().sampleRate;

        if (std::abs (tapeRate - runningRate) > 1.0)
            reelLoadWarning = (reelLoadWarning.isNotEmpty() ? reelLoadWarning + "\n" : juce::String())
                              + "The audio device could not be set to the reel's sample rate of "
                              + juce::String (juce::roundToInt (tapeRate)) + " Hz and runs at "
                              + juce::String (juce::roundToInt (runningRate))
                              + " Hz: the reel plays at the wrong speed and pitch. Set the device to "
                              + juce::String (juce::roundToInt (tapeRate)) + " Hz to hear it as recorded.";
    }

    loadGlobalSettings(); // the app-wide switches override what the reel stored

    const auto& state = parameters.state;
    const auto storedBpm = (double)state.getProperty (ParameterIds::PROJECT_BPM, 120.0);
    const auto storedNumerator = (int)state.getProperty (ParameterIds::PROJECT_TS_NUM, 4);
    const auto storedDenominator = (int)state.getProperty (ParameterIds::PROJECT_TS_DENOM, 4);
    bpm = std::isfinite (storedBpm) && storedBpm > 0.0 ? juce::jlimit (20.0, 300.0, storedBpm) : 120.0;
    timeSigNumerator = storedNumerator >= 1 && storedNumerator <= 64 ? storedNumerator : 4;
    timeSigDenominator = storedDenominator >= 1 && storedDenominator <= 64 ? storedDenominator : 4;

    if (slot == ReelFolderFormat::recoverySlot)
    {
        setReelName (ReelNames::recoveredReelName (name));
        currentSlot = 0;
    }
    else
    {
        setReelName (name);
        currentSlot = slot >= 1 && slot <= 4 ? slot : 0;
    }

    const auto blockSize = getBlockSize() > 0 ? getBlockSize() : 512;
    trackOutputBuffers.resize ((size_t)numTracks);

    for (auto& buffer : trackOutputBuffers)
        if (buffer.getNumChannels() != 1 || buffer.getNumSamples() != blockSize)
            buffer.setSize (1, blockSize);

    for (auto& track : tracks)
        track.setPositionSeconds (tapePosition);

    // The reel goes on a machine at rest: the tape before, still coasting, moves it nowhere.
    tapeMechanics.comeToRest();
    speedSmoother.setCurrentAndTargetValue (0.0f);
    speedWander = 0.0f;

    if (clickTrack != nullptr)
    {
        const auto rate = getSampleRate() > 0.0 ? getSampleRate() : StorageIds::defaultSampleRate;
        const auto& reference = tracks.front();
        const auto seconds = reference.getAudio().getNumSamples() > 0
                                 ? juce::jmin (3600.0, reference.getAudio().getNumSamples() / reference.sampleRate)
                                 : StorageIds::defaultReelLength;
        clickTrack->prepare (rate, seconds);
        clickTrack->setPositionSeconds (tapePosition);
        renderClickTrack (bpm, timeSigNumerator, timeSigDenominator, 0);
    }

    zeroOffset = storedZero;

    if (rack != nullptr)
    {
        restoreRackState (*rack);
    }
    else
    {
        // A reel without a rack: empty slots, the built-in reverb and echo on the returns,
        // no inputs and no groups.
        juce::XmlElement empty (StateXmlIds::RACK_STATE);
        empty.setAttribute (StateXmlIds::aux1BuiltIn, 1);
        empty.setAttribute (StateXmlIds::aux2BuiltIn, 2);
        restoreRackState (empty);
        trackInputSources.fill (-1);

        for (auto& group : channelGroups)
            group = 0;
    }

    if (automation != nullptr)
    {
        restoreAutomation (*automation);

        // The copy's file holds these lanes: saving them to it again would write nothing new.
        remember (storedAutomationOf (slot), automationFileOf (reelLibrary, name, slot),
                  AutomationXml::digest (automationData, automationModes, numTracks));
    }
    else
    {
        const juce::ScopedLock automationGuard (automationLock);

        for (int channel = 0; channel < numChannels; ++channel)
        {
            if (channel >= numTracks && channel < maxTracks)
                continue;

            const auto c = (size_t)channel;
            automationModes[c] = automationOff;
            faderTouched[c] = false;
            automationLatched[c] = false;

            if (channel < automationData.getNumChannels())
                juce::FloatVectorOperations::fill (automationData.getWritePointer (channel), getChannelVolume (channel),
                                                   automationData.getNumSamples());
        }
    }

    setTransportState (transportStop);
    clearUnsavedChanges();

    // Until a save writes its settings, the folder does not hold the reel as it was opened.
    if (settingsMissing)
        unsavedChanges = true;

    // The copies on disk were written from another tape: each background copy is rewritten
    // whole at its next save, and so is the main copy when the tape came from another one.
    for (auto& row : backgroundCopyStale)
        row.fill (true);

    mainCopyStale.fill (slot != ReelFolderFormat::mainSlot);

    // Any crash copy of this reel was chosen about before it opened (see above): the session's
    // recovery copies go there.
    protectedRecoveryFolder.clear();

    return true;
}

juce::Result TavrelDelayAudioProcessor::checkTapeFits (int trackCount, double sampleRate, double tapeSeconds)
{
    const juce::ScopedLock saveGuard (saveLock); // a load may be resizing the tracks
    std::vector<TapeTrack> staged;
    return TapeReelSize::stageTapes (tracks, trackCount, sampleRate, tapeSeconds, staged);
}

TavrelDelayAudioProcessor::StoredAutomation& TavrelDelayAudioProcessor::storedAutomationOf (int slot)
{
    // Any other slot is the reel folder itself, as for the writer.
    const auto index = slot >= -1 && slot <= 4 ? slot + 1 : 1;
    return storedAutomation[(size_t)index];
}

void TavrelDelayAudioProcessor::discardRecovery()
{
    const juce::ScopedLock saveGuard (saveLock);
    const auto folderName = ReelNames::savedReelName (reelName);

    // A crash copy nobody has opened holds none of this session's changes: it stays.
    if (protectedRecoveryFolder != folderName)
        reelLibrary.deleteRecoveryFolder (folderName);

    backgroundCopyStale[(size_t)staleRow (ReelFolderFormat::recoverySlot)].fill (true);
}

void TavrelDelayAudioProcessor::holdProcessing()
{
    const juce::ScopedLock sl (holdLock);

    if (processingHolds++ == 0)
    {
        suspendedBeforeHolds = isSuspended();
        suspendProcessing (true);
    }
}

void TavrelDelayAudioProcessor::releaseProcessing()
{
    const juce::ScopedLock sl (holdLock);
    jassert (processingHolds > 0);

    if (processingHolds > 0 && --processingHolds == 0)
    {
        // The holder may have moved the tape (a locate, a load, a loop cut).
        publishTapeMotion();

        if (! suspendedBeforeHolds)
            suspendProcessing (false);
    }
}

void TavrelDelayAudioProcessor::ejectReel()
{
    // Under the save lock: a background save must not write under a name that is going.
    const juce::ScopedLock saveGuard (saveLock);
    ++reelGeneration;

    if (ReelNames::isScratchReelName (reelName))
        reelLibrary.deleteReelFolder (reelName);

    clearUnsavedChanges();
    setReelName (StorageIds::untitledReelName);
    setTransportState (transportStop);
    zeroOffset = 0.0;

    for (auto& row : backgroundCopyStale)
        row.fill (true);

    mainCopyStale.fill (true);
    protectedRecoveryFolder.clear();

    const juce::ScopedLock audioGuard (audioLock);
    clickTrack.reset();
}

void TavrelDelayAudioProcessor::discardAndEjectReel()
{
    // A save that waited for the lock finds the reel ejected: it writes nothing into its folder.
    const juce::ScopedLock saveGuard (saveLock);

    // A recovered reel's copy holds the recovered session, which is nowhere else: it stays, and
    // the reel's next open offers it again, where the user may discard it by name.
    if (! ReelNames::isRecoveredReelName (reelName))
        discardRecovery();

    ejectReel();
}

bool TavrelDelayAudioProcessor::tapeIsBlank() const
{
    for (const auto& track : tracks)
        if (track.recordedLength > 0)
            return false;

    return true;
}

bool TavrelDelayAudioProcessor::recoveryCopyHoldsAudio (const juce::String& folderName) const
{
    const auto recovery = reelLibrary.getReelFolder (folderName).getChildFile (StorageIds::recoveryFolder);

    for (int i = 0; i < maxTracks; ++i)
        if (holdsRecording (recovery.getChildFile (ReelFolderFormat::getTrackFileName (i))))
            return true;

    return false;
}
