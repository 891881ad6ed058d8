/*
 * Reads one copy of a reel back from disk and bounds every count, length and rate it finds before
 * that value is used. readAttributes and readStoredSampleRate work from "settings.xml". When the
 * settings are gone, readTrackFileLayout rebuilds the same attributes from the track files alone,
 * and readTrackFile fills each track's tape and recorded length. readDefects fills the defect maps
 * of tracks that the caller has already sized and cleared. findMismatchedFiles checks the track
 * files against the manifest through readTrackGeneration.
 */
#include "storage/ReelFolderReader.h"

#include "engine/tape/TapeReelSize.h"
#include "storage/FiniteSampleReader.h"
#include "storage/GuardedAudioReader.h"
#include "storage/GuardedXmlReader.h"
#include "storage/ReelFolderFormat.h"
#include "storage/StorageIds.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstring>
#include <map>

namespace
{
/** The tracks a reel can have at most. */
constexpr int maximumTracks = 24;

/** Bytes of the smallest WAV header (RIFF, "fmt " and "data" chunk heads) before any audio. */
constexpr juce::int64 minimumWavHeaderBytes = 44;

/** The frames of a file that are really there: what its header declares, but never more than
    its bytes can hold; a header may claim an hour in a file of a few bytes. */
juce::int64 countFrames (const juce::AudioFormatReader& reader, const juce::File& file)
{
    // bitsPerSample / 8 is integer division, so a format under 8 bits gives 0 bytes per frame and
    // the file counts as empty. Example: a 16-bit mono file of 1044 bytes holds (1044 - 44) / 2 =
    // 500 frames, whatever length its header claims.
    const auto bytesPerFrame = (juce::int64)reader.numChannels * (juce::int64) (reader.bitsPerSample / 8);

    if (bytesPerFrame <= 0)
        return 0;

    const auto held = juce::jmax ((juce::int64)0, file.getSize() - minimumWavHeaderBytes) / bytesPerFrame;
    return juce::jlimit ((juce::int64)0, held, reader.lengthInSamples);
}
} // namespace

ReelFolderReader::Attributes ReelFolderReader::readAttributes (const juce::XmlElement& settings, double fallbackRate)
{
    Attributes a;
    a.numTracks = ReelFolderFormat::boundTrackCount (
        settings.getIntAttribute (StorageIds::numTracksAttribute, StorageIds::defaultNumTracks));
    a.reelLength = ReelFolderFormat::boundReelLength (
        settings.getDoubleAttribute (StorageIds::reelLengthAttribute, StorageIds::defaultReelLength));

    // The rate falls back in three steps: the stored rate, then fallbackRate, then the default.
    // Each one is kept only when the tape can run at it.
    const auto rate = settings.getDoubleAttribute (StorageIds::sampleRateAttribute, StorageIds::defaultSampleRate);

    if (ReelFolderFormat::isUsableSampleRate (rate))
        a.sampleRate = rate;
    else if (ReelFolderFormat::isUsableSampleRate (fallbackRate))
        a.sampleRate = fallbackRate;
    else
        a.sampleRate = StorageIds::defaultSampleRate;

    // A missing position reads as 0. Both positions are clamped to the reel length bounded above,
    // so that length must be set first.
    a.tapePosition =
        ReelFolderFormat::boundPosition (settings.getDoubleAttribute (StorageIds::tapePositionAttribute), a.reelLength);
    a.zeroOffset =
        ReelFolderFormat::boundPosition (settings.getDoubleAttribute (StorageIds::zeroOffsetAttribute), a.reelLength);
    return a;
}

double ReelFolderReader::readStoredSampleRate (const juce::File& settingsFile)
{
    if (! settingsFile.existsAsFile())
        return 0.0;

    const auto xml = GuardedXmlReader::parseFile (settingsFile, nullptr, true);

    if (xml == nullptr || ! xml->hasAttribute (StorageIds::sampleRateAttribute))
        return 0.0;

    const auto rate = xml->getDoubleAttribute (StorageIds::sampleRateAttribute);
    // 0 stands for no usable rate, so a caller can test the result without a separate flag.
    return ReelFolderFormat::isUsableSampleRate (rate) ? rate : 0.0;
}

bool ReelFolderReader::readTrackFile (const juce::File& file, TapeTrack& track, juce::String* problem,
                                      juce::String* silenced)
{
    if (! file.existsAsFile())
        return false;

    const auto reader = GuardedAudioReader::openWav (file, problem);

    if (reader == nullptr)
        return false;

    auto& audio = track.getAudio();
    const auto frames = countFrames (*reader, file);
    // The read is cut to the tape's length, so a file longer than the tape loses its end.
    const auto count = (int)juce::jlimit ((juce::int64)0, (juce::int64)audio.getNumSamples(), frames);

    if (count > 0 && audio.getNumChannels() > 0)
        reader->read (&audio, 0, count, 0, true, false);

    if (const auto replaced = FiniteSampleReader::replacedBy (*reader); replaced > 0 && silenced != nullptr)
        *silenced = FiniteSampleReader::describeReplaced ("\"" + file.getFileName() + "\"", replaced, "loaded");

    track.recordedLength =
        (int)ReelFolderFormat::getRecordedSamples (frames, audio.getNumSamples(), reader->sampleRate);
    return true;
}

ReelFolderReader::TrackFileLayout ReelFolderReader::readTrackFileLayout (const juce::File& folder)
{
    struct Measured
    {
        juce::String name;
        double rate;
        juce::int64 frames;
    };

    TrackFileLayout layout;
    std::vector<Measured> measured;
    int highest = 0;

    for (int i = 0; i < maximumTracks; ++i)
    {
        const auto file = folder.getChildFile (ReelFolderFormat::getTrackFileName (i));

        if (! file.existsAsFile())
            continue;

        // A file that cannot be read still held a track: it counts, and opens silent.
        highest = i + 1;
        ++layout.filesFound;
        juce::String problem;

        // The rate and frame count of each file are kept here, so the loops below never reopen a
        // file.
        if (const auto reader = GuardedAudioReader::openWav (file, &problem))
            measured.push_back ({file.getFileName(), reader->sampleRate, countFrames (*reader, file)});
        else
            layout.unreadable.add (problem);
    }

    if (highest == 0)
        return layout;

    layout.numTracks = ReelFolderFormat::boundTrackCount (highest);

    std::map<double, int> votes;
    int mostVotes = 0;

    // Only usable rates get votes. A file without one is still measured later, against the winning
    // rate.
    for (const auto& m : measured)
        if (ReelFolderFormat::isUsableSampleRate (m.rate))
            ++votes[m.rate];

    for (const auto& m : measured)
    {
        // The strict comparison keeps the earliest track's rate on a tie. With 48000 Hz on tracks
        // 1 and 3 and 44100 Hz on tracks 2 and 4, track 1's rate reaches 2 votes first, and 44100
        // never beats it.
        if (ReelFolderFormat::isUsableSampleRate (m.rate) && votes[m.rate] > mostVotes)
        {
            mostVotes = votes[m.rate];
            layout.sampleRate = m.rate;
        }
    }

    double longest = 0.0;
    bool measuredAny = false;

    for (const auto& m : measured)
    {
        const bool ownRate = ReelFolderFormat::isUsableSampleRate (m.rate);

        if (ownRate && m.rate != layout.sampleRate)
            layout.otherRates.add (m.name + " (" + juce::String (juce::roundToInt (m.rate)) + " Hz)");

        if (! ownRate && layout.sampleRate <= 0.0)
            continue; // no rate to measure it by

        // A file at another rate plays at the wrong speed, but the tape still holds every frame
        // of it, so that a save gives back what was there.
        auto seconds = ownRate ? (double)m.frames / m.rate : 0.0;

        // A file with its own usable rate is measured both ways, and the longer result wins. 96000
        // frames at 48000 Hz is 2 s, but on a 44100 Hz reel it needs about 2.18 s.
        if (layout.sampleRate > 0.0)
            seconds = juce::jmax (seconds, (double)m.frames / layout.sampleRate);

        measuredAny = true;
        longest = juce::jmax (longest, seconds);

        // Files past the longest reel are listed here, and fitReelLength still returns the longest
        // length for them.
        if (seconds > TapeReelSize::maximumSeconds)
            layout.tooLong.add (m.name);
    }

    layout.reelLength = measuredAny ? ReelFolderFormat::fitReelLength (longest) : 0.0;
    return layout;
}

juce::Result ReelFolderReader::readDefects (const juce::File& file, std::vector<TapeTrack>& tracks)
{
    if (! file.existsAsFile())
        return juce::Result::ok();

    auto in = std::make_unique<juce::FileInputStream> (file);

    if (in->failedToOpen())
        return juce::Result::ok();

    // The decompressor takes over the file stream, and the true flag makes it delete the stream.
    // in holds nothing after release.
    juce::GZIPDecompressorInputStream zlib (in.release(), true, juce::GZIPDecompressorInputStream::zlibFormat);
    const auto damaged = []
    { return juce::Result::fail ("The tape defect map was damaged; the tape was loaded without it."); };

    for (auto& track : tracks)
    {
        juce::int32 count = 0;
        const auto got = zlib.read (&count, (int)sizeof (count));

        if (got == 0)
            break; // fewer records than tracks: the rest stay empty

        if (got != (int)sizeof (count))
            return damaged();

        // Counts are stored little-endian; on a big-endian host the bytes are swapped before the
        // sign and range tests.
        count = (juce::int32)juce::ByteOrder::swapIfBigEndian ((juce::uint32)count);
        auto& cells = track.getHead().defects;

        // A zero or negative count gives that track an empty map, and reading moves on to the next
        // record.
        if (count <= 0)
        {
            std::fill (cells.begin(), cells.end(), TapeDefectCell{});
            continue;
        }

        const auto stored = (juce::int64)count;

        if (stored > ReelFolderFormat::maximumDefectCells)
            return damaged();

        // Only as many cells as the map holds are read in, and the rest of the record is skipped
        // below. Example: a stored 12500 on a 12000-cell map reads 12000 cells and skips 500.
        const auto kept = juce::jmin (stored, (juce::int64)cells.size());
        const auto keptBytes = kept * ReelFolderFormat::defectCellBytes;

        // A short read clears this track's map before damage is reported, so no half-filled map is
        // left. Maps of tracks read earlier keep their cells.
        if (kept > 0 && zlib.read (cells.data(), (int)keptBytes) != (int)keptBytes)
        {
            std::fill (cells.begin(), cells.end(), TapeDefectCell{});
            return damaged();
        }

        // Each lane read from disk goes through TapeDefectCell::bounded before it is used.
        for (auto cell = cells.begin(); cell != cells.begin() + kept; ++cell)
            for (auto& lane : cell->lanes)
                lane = TapeDefectCell::bounded (lane);

        // Cells beyond the map's own length are read past.
        for (auto skip = (stored - kept) * ReelFolderFormat::defectCellBytes; skip > 0;)
        {
            char scratch[4096];
            // The skip runs in 4096-byte pieces: the 500 cells above are 16000 bytes, read as
            // three full pieces and one of 3712.
            const auto want = (int)juce::jmin ((juce::int64)sizeof (scratch), skip);

            if (zlib.read (scratch, want) != want)
                return damaged();

            skip -= want;
        }
    }

    return juce::Result::ok();
}

juce::uint64 ReelFolderReader::readTrackGeneration (const juce::File& file)
{
    juce::FileInputStream in (file);
    char tag[8] = {};

    // Any failure on the way gives 0, the same as a file with no generation: a file that cannot be
    // opened, one too short to reach the tag, or a tag that differs.
    if (in.failedToOpen() || ! in.setPosition (ReelFolderFormat::generationTagOffset) || in.read (tag, 8) != 8 ||
        std::memcmp (tag, ReelFolderFormat::generationTag, 8) != 0)
        return 0;

    // InputStream::readInt64 reads little-endian, which matches how the generation is stored after
    // the tag.
    return (juce::uint64)in.readInt64();
}

juce::StringArray ReelFolderReader::findMismatchedFiles (const juce::File& folder)
{
    juce::StringArray mismatched;
    const auto manifestFile = folder.getChildFile (ReelFolderFormat::manifestFile);

    // A manifest above 1 MiB is not read, and the copy is then treated as one without a manifest.
    if (! manifestFile.existsAsFile() || manifestFile.getSize() > 1 << 20)
        return mismatched;

    const auto manifest = GuardedXmlReader::parseFile (manifestFile);

    // A manifest that is present but cannot be parsed is itself reported as the one mismatched
    // file.
    if (manifest == nullptr)
        return {ReelFolderFormat::manifestFile};

    for (auto* entry : manifest->getChildWithTagNameIterator ("FILE"))
    {
        const auto name = entry->getStringAttribute ("name");

        // Entries whose names hold a path separator, or are "." or "..", are skipped, so no entry
        // names a path through a separator or a dot entry.
        if (name.isEmpty() || name.containsAnyOf ("/\\") || name == "." || name == "..")
            continue;

        // The track files are what a mixed copy would scramble; the other files may be
        // rewritten by hand (a settings tweak, a defect map) without mixing any recording.
        const auto generation = (juce::uint64)entry->getStringAttribute ("generation").getHexValue64();

        if (generation == 0)
            continue;

        const auto file = folder.getChildFile (name);
        const auto bytes = entry->getStringAttribute ("bytes").getLargeIntValue();

        // A file fails if any one of three tests fails: it is gone, its size differs from the
        // manifest's bytes, or its generation differs. A 0 from readTrackGeneration never matches
        // here, because entries with generation 0 were skipped above.
        if (! file.existsAsFile() || file.getSize() != bytes || readTrackGeneration (file) != generation)
            mismatched.add (name);
    }

    return mismatched;
}
