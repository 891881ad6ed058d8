/*
 * Tests the files a reel folder holds and how they are read back: the pointer and bare settings of
 * a new reel, the track WAVs, the zlib defect map and the settings a save writes, slot copies in
 * their own subfolders, and a full round trip. Further tests check how reading bounds stored
 * attributes, damaged or extreme defect maps, and folders whose settings are missing. Most tests
 * save through the fixture's processor p, damage or rewrite a file on disk, then call loadReel or
 * ReelFolderReader and compare. writeWav builds track files, optionally with a forged data-chunk
 * length.
 */
#include "storage/ReelFolderReader.h"
#include "tests/reel/ReelTestSupport.h"
#include "tests/support/Mp3Files.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>

TEST_F (ReelTest, ANewReelHasThePointerFileAndABareSettingsFile)
{
    ASSERT_TRUE (p.reelLibrary.createReel ("Song", 600.0, 48000.0, 16).wasOk());

    juce::MemoryBlock pointer;
    ASSERT_TRUE (reel ("Song").getChildFile ("Song.reel").loadFileAsData (pointer));
    // The whole file is this one line, ending in CRLF.
    EXPECT_EQ (pointer.toString(), "Velmora Dravin 8 Session Pointer\r\n");

    const auto xml = juce::parseXML (reel ("Song").getChildFile ("settings.xml"));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMETERS");
    // Exactly four attributes, in the order checked below, and no children.
    ASSERT_EQ (xml->getNumAttributes(), 4);
    const char* names[] = {"reelLength", "numTracks", "sampleRate", "tapePosition"};
    const char* values[] = {"600.0", "16", "48000.0", "0.0"};

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (xml->getAttributeName (i), names[i]);
        EXPECT_EQ (xml->getAttributeValue (i), values[i]);
    }

    EXPECT_EQ (xml->getNumChildElements(), 0);
    // The settings file is written with CRLF line endings.
    EXPECT_TRUE (reel ("Song").getChildFile ("settings.xml").loadFileAsString().contains ("\r\n"));

    // An existing folder is left alone, and the caller is told.
    const auto before = snapshot (reel ("Song"));
    EXPECT_TRUE (p.reelLibrary.createReel ("Song", 300.0, 44100.0, 8).failed());
    // A name differing from an existing reel only in letter case is refused as well.
    EXPECT_TRUE (p.reelLibrary.createReel ("song", 300.0, 44100.0, 8).failed());
    // Neither refused call may touch the existing folder: its snapshot must stay equal.
    EXPECT_EQ (snapshot (reel ("Song")), before);
}

TEST_F (ReelTest, AMainSaveWritesTrackFilesDefectsAndSettingsOfThePartsSizes)
{
    p.reelName = "Song";
    record (2, 1.5);
    ASSERT_TRUE (p.saveReel (0).wasOk());
    const auto folder = reel ("Song");

    // Unrecorded tracks hold one second of silence: 48000 samples, 96104 bytes; the recorded
    // one its recording plus one second.
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE (i);
        const auto file = folder.getChildFile ("track_" + juce::String (i + 1) + ".wav");
        // Track 3, at index 2, holds 1.5 s (72000 samples) plus the second of silence.
        const juce::int64 samples = i == 2 ? 72000 + 48000 : 48000;
        // A 104-byte header plus 2 bytes per 16-bit mono sample: 48000 samples give 96104 bytes.
        EXPECT_EQ (file.getSize(), 104 + 2 * samples);

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->numChannels, 1u);
        EXPECT_EQ (reader->bitsPerSample, 16u);
        EXPECT_EQ (reader->sampleRate, 48000.0);
        EXPECT_EQ (reader->lengthInSamples, samples);
    }

    // A zlib stream of 8 records: an int32 12000, then 12000 cells of 32 bytes.
    juce::MemoryBlock compressed;
    folder.getChildFile ("defects.gz").loadFileAsData (compressed);
    ASSERT_GT (compressed.getSize(), 2u);
    // 0x78 0x9c is the zlib header for default compression, so the map is a zlib stream, not gzip.
    EXPECT_EQ ((juce::uint8)compressed[0], 0x78);
    EXPECT_EQ ((juce::uint8)compressed[1], 0x9c);

    const auto map = decompress (folder.getChildFile ("defects.gz"));
    // 8 records of 4 + 12000 × 32 = 384004 bytes make 3072032 bytes.
    ASSERT_EQ (map.getSize(), 3072032u);

    for (size_t t = 0; t < 8; ++t)
    {
        // Each record starts with its cell count, read little-endian.
        const auto* record = static_cast<const char*> (map.getData()) + t * 384004;
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (record), 12000u);
    }

    float painted = 0.0f;
    // Offset worked out: record 2 (track 3), past its 4-byte count, cell 102 at 32 bytes each,
    // lane 3 at 4 bytes per float.
    std::memcpy (&painted, static_cast<const char*> (map.getData()) + 2 * 384004 + 4 + 102 * 32 + 3 * 4, 4);
    EXPECT_EQ (painted, 2.75f);

    // Settings: the tree, the reel attributes, the rack last; no temporary file is left.
    const auto xml = juce::parseXML (folder.getChildFile ("settings.xml"));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("sampleRate"), "48000.0");
    EXPECT_EQ (xml->getIntAttribute ("numTracks"), 8);
    EXPECT_EQ (xml->getStringAttribute ("reelLength"), "4.0");
    // The rack state must be the last child of the settings tree.
    EXPECT_EQ (xml->getChildElement (xml->getNumChildElements() - 1)->getTagName(), "RACK_STATE");
    EXPECT_TRUE (folder.getChildFile ("automation.xml").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("Song.reel").existsAsFile());
    // The search is recursive, so no leftover .tmp file may remain in any subfolder either.
    EXPECT_TRUE (folder.findChildFiles (juce::File::findFiles, true, "*.tmp").isEmpty());
}

TEST_F (ReelTest, SlotCopiesAreWrittenAndReadInTheirOwnFolders)
{
    p.reelName = "Song";
    ASSERT_TRUE (p.saveReel (0).wasOk());

    // Slot -1 is the recovery copy, slot 1 the auto-save copy and slots 2 to 4 the user's states;
    // each has its own subfolder.
    const std::pair<int, const char*> slots[] = {
        {-1, "Recovery"}, {1, "State_1_Auto"}, {2, "State_2"}, {3, "State_3"}, {4, "State_4"}};

    for (const auto& [slot, folderName] : slots)
    {
        SCOPED_TRACE (folderName);
        // Each copy gets a distinct master volume, 0.1 × (slot + 2): slot -1 saves 0.1 and slot 4
        // saves 0.6, so a load shows which copy it read.
        setParameter (p, ParameterIds::MASTER_VOL, 0.1f * (float)(slot + 2));
        ASSERT_TRUE (p.saveReel (slot).wasOk());

        const auto folder = reel ("Song").getChildFile (folderName);
        EXPECT_TRUE (folder.getChildFile ("settings.xml").existsAsFile());
        EXPECT_TRUE (folder.getChildFile ("track_8.wav").existsAsFile());
        EXPECT_TRUE (folder.getChildFile ("defects.gz").existsAsFile());
        // Only the main folder carries the pointer file.
        EXPECT_FALSE (folder.getChildFile ("Song.reel").exists());
        EXPECT_TRUE (p.reelLibrary.hasSnapshot ("Song", slot));
    }

    // The last slot saved in the loop, 4, becomes the current one.
    EXPECT_EQ (p.currentSlot, 4);

    for (const auto& [slot, folderName] : slots)
    {
        SCOPED_TRACE (folderName);

        // The recovery copy is loaded on its own below, because it loads differently.
        if (slot == -1)
            continue;

        setParameter (p, ParameterIds::MASTER_VOL, 0.0f);
        ASSERT_TRUE (p.loadReel ("Song", slot));
        EXPECT_NEAR (raw (p, ParameterIds::MASTER_VOL), 0.1f * (float)(slot + 2), 1e-4f);
        EXPECT_EQ (p.currentSlot, slot);
        EXPECT_EQ (p.reelName, "Song");
        EXPECT_FALSE (p.hasUnsavedChanges());
    }

    // Loading a snapshot keeps the recovery copy; the recovery copy loads as a recovered reel;
    // loading the main copy keeps it too, until the user discards it.
    EXPECT_TRUE (reel ("Song").getChildFile ("Recovery").isDirectory());
    ASSERT_TRUE (p.loadReel ("Song", -1));
    // The recovery copy opens under a changed name, at the main slot, with the 0.1 it was saved
    // with.
    EXPECT_EQ (p.reelName, "Song (Recovered)");
    EXPECT_EQ (p.currentSlot, 0);
    EXPECT_NEAR (raw (p, ParameterIds::MASTER_VOL), 0.1f, 1e-4f);
    ASSERT_TRUE (p.loadReel ("Song", 0));
    // Loading the main copy must not delete the recovery folder; only discardRecovery does.
    EXPECT_TRUE (reel ("Song").getChildFile ("Recovery").isDirectory());
    p.discardRecovery();
    EXPECT_FALSE (reel ("Song").getChildFile ("Recovery").exists());
    EXPECT_TRUE (reel ("Song").getChildFile ("State_2").isDirectory());

    // A copy that does not exist changes nothing.
    EXPECT_FALSE (p.loadReel ("Song", -1));
    EXPECT_FALSE (p.loadReel ("Nothing", 0));
    // Both failed loads leave the open reel's name as it was.
    EXPECT_EQ (p.reelName, "Song");
}

TEST_F (ReelTest, AReelComesBackAsItWasSaved)
{
    p.reelName = "Song";
    record (0, 1.0);
    record (5, 0.25, -0.9f);
    p.tracks[0].setPositionSeconds (1.5);
    p.zeroOffset = 0.5;
    setParameter (p, ParameterIds::forTrack (ParameterIds::VOL_, 6), 0.3f);
    p.trackInputSources[5] = 104;
    ASSERT_TRUE (p.saveReel (0).wasOk());
    EXPECT_FALSE (p.hasUnsavedChanges());

    // Kept before the state below is spoiled, so the reload can be compared against what was
    // saved.
    const auto saved = p.tracks;
    p.tracks[0].getAudio().clear();
    p.tracks[5].getHead().defects[105].lanes[3] = 0.0f;
    setParameter (p, ParameterIds::forTrack (ParameterIds::VOL_, 6), 0.9f);
    p.trackInputSources[5] = -1;

    ASSERT_TRUE (p.loadReel ("Song", 0));
    ASSERT_EQ (p.tracks.size(), 8u);
    EXPECT_EQ (p.numTracks, 8);
    // The position was set on track 0 but is checked on track 3: the reload sets the same position
    // on every track.
    EXPECT_NEAR (p.tracks[3].getPositionSeconds(), 1.5, 1e-9);
    EXPECT_EQ (p.zeroOffset.load(), 0.5);
    EXPECT_NEAR (raw (p, ParameterIds::forTrack (ParameterIds::VOL_, 6)), 0.3f, 1e-4f);
    EXPECT_EQ (p.trackInputSources[5], 104);
    EXPECT_TRUE (p.reelLoadWarning.isEmpty());

    for (size_t t : {0u, 5u, 7u})
    {
        SCOPED_TRACE ((int)t);
        const auto& a = saved[t].getAudio();
        const auto& b = p.tracks[t].getAudio();
        ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
        EXPECT_EQ (p.tracks[t].recordedLength, saved[t].recordedLength);

        // Every 97th sample is compared, allowing one 16-bit step (1/32768) for the conversion to
        // 16 bits.
        for (int i = 0; i < a.getNumSamples(); i += 97)
            ASSERT_NEAR (a.getSample (0, i), b.getSample (0, i), 1.0f / 32768.0f) << i;

        // The defect maps must come back byte for byte.
        EXPECT_EQ (std::memcmp (saved[t].getHead().defects.data(), p.tracks[t].getHead().defects.data(),
                                saved[t].getHead().defects.size() * sizeof (TapeDefectCell)),
                   0);
    }
}

TEST_F (ReelTest, StoredAttributesAreBoundedOnRead)
{
    // Each case stores only the given attributes. Track counts round up to 8, 16 or 24, and zero
    // or negative counts give 8. An unusable rate gives the device's 44100. A length that is no
    // number gives 600 and a huge one is capped at 3600. The position is clamped into 0 to the
    // length: 99 on a 3-second reel gives 3.
    struct Case
    {
        const char* attributes;
        int tracks;
        double rate, seconds, position;
    };

    // The device runs at 44100 here: an unusable stored rate falls back to it.
    const Case cases[] = {
        {R"(numTracks="16" sampleRate="48000.0" reelLength="2.0")", 16, 48000.0, 2.0, 0.0},
        {R"(numTracks="0" sampleRate="48000.0" reelLength="2.0")", 8, 48000.0, 2.0, 0.0},
        {R"(numTracks="12" sampleRate="48000.0" reelLength="2.0")", 16, 48000.0, 2.0, 0.0},
        {R"(numTracks="1000000" sampleRate="8000.0" reelLength="2.0")", 24, 8000.0, 2.0, 0.0},
        {R"(numTracks="-3" sampleRate="1e12" reelLength="2.0")", 8, 44100.0, 2.0, 0.0},
        {R"(sampleRate="0" reelLength="nan" tapePosition="7.0")", 8, 44100.0, 600.0, 7.0},
        {R"(sampleRate="8000.0" reelLength="1e15" tapePosition="-4")", 8, 8000.0, 3600.0, 0.0},
        {R"(sampleRate="8000.0" reelLength="3.0" tapePosition="99")", 8, 8000.0, 3.0, 3.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attributes);
        // A fresh folder per case, holding only the settings file.
        reel ("Odd").deleteRecursively();
        reel ("Odd").createDirectory();
        reel ("Odd")
            .getChildFile ("settings.xml")
            .replaceWithText (juce::String ("<PARAMETERS ") + c.attributes + "/>");

        ASSERT_TRUE (p.loadReel ("Odd", 0));
        ASSERT_EQ (p.tracks.size(), (size_t)c.tracks);
        EXPECT_EQ (p.numTracks, c.tracks);
        EXPECT_EQ (p.tracks.back().sampleRate, c.rate);
        EXPECT_EQ (p.tracks.back().getAudio().getNumSamples(), TapeTrack::getLengthInSamples (c.rate, c.seconds));
        EXPECT_NEAR (p.tracks[0].getPositionSeconds(), c.position, 1e-9);
        // readReelSampleRate returns 0 for the cases whose stored rate was unusable, which are the
        // ones expecting the device's 44100.
        EXPECT_EQ (p.reelLibrary.readReelSampleRate ("Odd"), c.rate == 44100.0 ? 0.0 : c.rate);
    }
}

TEST_F (ReelTest, ADamagedDefectMapLeavesTheMapsEmptyAndTheReelLoads)
{
    p.reelName = "Song";
    record (0, 0.5);
    ASSERT_TRUE (p.saveReel (0).wasOk());
    const auto defects = reel ("Song").getChildFile ("defects.gz");

    // Replaces the defect map with whatever body writes into a zlib stream.
    const auto writeMap = [&] (const std::function<void (juce::OutputStream&)>& body)
    {
        defects.deleteFile();
        juce::FileOutputStream file (defects);
        juce::GZIPCompressorOutputStream zlib (file, -1, 0);
        body (zlib);
    };

    // A count whose byte size overflows 32 bits, then a record cut short.
    for (const juce::int32 count : {0x7fffffff, 0x08000001, 12000})
    {
        // 0x7fffffff × 32 and 0x08000001 × 32 both exceed 32 bits; 12000 fits but is followed by
        // only 1000 bytes.
        SCOPED_TRACE (count);
        writeMap (
            [count] (juce::OutputStream& out)
            {
                out.writeInt (count);
                juce::HeapBlock<char> cells (1000, true);
                out.write (cells, 1000); // far fewer bytes than the count says
            });

        // Poisons one cell so that the load can be seen to clear every map, not just keep the old
        // values.
        p.tracks[0].getHead().defects[3].lanes[0] = 5.0f;
        ASSERT_TRUE (p.loadReel ("Song", 0));
        EXPECT_TRUE (p.reelLoadWarning.isNotEmpty());
        EXPECT_EQ (p.tracks[0].getHead().defects[3].lanes[0], 0.0f);
        // 0.5 s at 48 kHz is 24000 samples: the damaged map does not stop the audio from loading.
        EXPECT_EQ (p.tracks[0].recordedLength, 24000); // the audio is there
    }

    // Fewer records than tracks is not damage: the rest stay empty. A longer map is cut, a
    // shorter one fills the first cells.
    writeMap (
        [] (juce::OutputStream& out)
        {
            TapeDefectCell cell;
            cell.lanes[1] = 12.0f;
            // Record 0 holds 13000 cells against the track's 12000; the surplus is dropped.
            out.writeInt (13000);

            for (int i = 0; i < 13000; ++i)
                out.write (&cell, sizeof (cell));

            // Record 1 holds two cells; the rest of track 2's cells and all later tracks stay
            // empty.
            out.writeInt (2);
            out.write (&cell, sizeof (cell));
            out.write (&cell, sizeof (cell));
        });

    ASSERT_TRUE (p.loadReel ("Song", 0));
    EXPECT_TRUE (p.reelLoadWarning.isEmpty());
    EXPECT_EQ (p.tracks[0].getHead().defects[11999].lanes[1], 12.0f);
    EXPECT_EQ (p.tracks[1].getHead().defects[1].lanes[1], 12.0f);
    EXPECT_EQ (p.tracks[1].getHead().defects[2].lanes[1], 0.0f);
    EXPECT_EQ (p.tracks[2].getHead().defects[0].lanes[1], 0.0f);
}

TEST_F (ReelTest, DefectValuesThatAreNoNumberOrBeyondEveryKindLoadBounded)
{
    // The values move the tape's read position: one that is no number, or far beyond the
    // strongest drag, would move it out of every range the model works in.
    p.reelName = "Song";
    ASSERT_TRUE (p.saveReel (0).wasOk());
    const auto inf = std::numeric_limits<float>::infinity();
    // Per lane: no number or an infinity loads as 0, 1e30 is bounded to 35 in lane 3, -1e30 to -1
    // in lane 4, and in-range values stay.
    const float stored[TapeDefectCell::numLanes] = {
        std::numeric_limits<float>::quiet_NaN(), inf, -inf, 1.0e30f, -1.0e30f, 7.0f, 25.0f, 15.0f};
    const float loaded[TapeDefectCell::numLanes] = {0.0f, 0.0f, 0.0f, 35.0f, -1.0f, 7.0f, 25.0f, 15.0f};

    {
        const auto defects = reel ("Song").getChildFile ("defects.gz");
        defects.deleteFile();
        juce::FileOutputStream file (defects);
        juce::GZIPCompressorOutputStream zlib (file, -1, 0);
        TapeDefectCell cell;
        std::copy (std::begin (stored), std::end (stored), cell.lanes);
        // Only track 1's record is written: cells 0 and 1 get the values, and cell 2 must stay
        // zero.
        zlib.writeInt (2);
        zlib.write (&cell, sizeof (cell));
        zlib.write (&cell, sizeof (cell));
    }

    ASSERT_TRUE (p.loadReel ("Song", 0));

    for (int lane = 0; lane < TapeDefectCell::numLanes; ++lane)
    {
        EXPECT_EQ (p.tracks[0].getHead().defects[1].lanes[lane], loaded[lane]) << "lane " << lane;
        EXPECT_EQ (p.tracks[0].getHead().defects[2].lanes[lane], 0.0f) << "lane " << lane;
    }
}

namespace
{
/** A mono 16-bit WAV of that many silent samples; a declared length other than -1 is written
    into its data chunk in place of the true one, as a damaged or hostile header would. */
void writeWav (const juce::File& file, double rate, int samples, juce::int64 declared = -1)
{
    juce::AudioBuffer<float> silence (1, samples);
    silence.clear();
    ASSERT_TRUE (Mp3Files::writeWav (file, silence, rate));

    if (declared < 0)
        return;

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto* begin = static_cast<const char*> (bytes.getData());
    // Finds the data chunk's tag within the first 200 bytes of the header.
    const auto at = std::search (begin, begin + 200, "data", "data" + 4) - begin;
    ASSERT_LT (at, 200);
    // Two bytes per 16-bit mono sample, stored little-endian as WAV requires.
    const auto size = juce::ByteOrder::swapIfBigEndian ((juce::uint32) (declared * 2));
    // The chunk's size field follows its four-byte tag.
    std::memcpy (static_cast<char*> (bytes.getData()) + at + 4, &size, sizeof (size));
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
}
} // namespace

// Without "settings.xml" the track files decide the reel: the smallest track count that holds the
// highest file, the shortest reel length that holds the longest (its frames at its rate, and no
// more frames than its bytes hold), and the rate most of them have.
TEST_F (ReelTest, TheTrackFilesOfAFolderWithoutSettingsGiveItsSizes)
{
    // One track file: its 1-based track number, rate and true length in seconds, and an optional
    // forged length in seconds for its header.
    struct File
    {
        int number;
        double rate;
        double seconds;
        double declaredSeconds = -1.0;
    };
    struct Case
    {
        const char* what;
        std::vector<File> files;
        int tracks;
        double length, rate;
        juce::StringArray otherRates;
    };
    // Lengths are rounded up to a reel size: 300.5 s gives 600 and 2701 s gives 3600. A 400 s file
    // at 16000 holds 6.4 million frames, which is 800 s at the common 8000 and so gives 1200. A
    // header claiming 1800 s over 1 s of bytes is sized by its bytes, giving 300.
    const Case cases[] = {
        {"one file", {{3, 8000.0, 1.0}}, 8, 300.0, 8000.0, {}},
        {"track 9", {{1, 8000.0, 1.0}, {9, 8000.0, 1.0}}, 16, 300.0, 8000.0, {}},
        {"track 17", {{17, 8000.0, 1.0}}, 24, 300.0, 8000.0, {}},
        {"track 24", {{24, 8000.0, 1.0}}, 24, 300.0, 8000.0, {}},
        {"past 5:00", {{1, 8000.0, 300.5}}, 8, 600.0, 8000.0, {}},
        {"exactly 10:00", {{1, 8000.0, 600.0}}, 8, 600.0, 8000.0, {}},
        {"past 45:00", {{2, 8000.0, 2701.0}}, 8, 3600.0, 8000.0, {}},
        {"a file at another rate keeps its length",
         {{1, 16000.0, 1.0}, {2, 16000.0, 1.0}, {3, 8000.0, 400.0}},
         8,
         600.0,
         16000.0,
         {"track_3.wav"}},
        {"and every frame of it",
         {{1, 8000.0, 1.0}, {2, 8000.0, 1.0}, {3, 16000.0, 400.0}},
         8,
         1200.0,
         8000.0,
         {"track_3.wav"}},
        {"most common rate",
         {{1, 44100.0, 1.0}, {2, 48000.0, 1.0}, {4, 48000.0, 1.0}},
         8,
         300.0,
         48000.0,
         {"track_1.wav"}},
        {"a header longer than its bytes", {{1, 8000.0, 1.0}, {2, 8000.0, 1.0, 1800.0}}, 8, 300.0, 8000.0, {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto folder = reel ("Lost");
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());

        for (const auto& f : c.files)
            writeWav (folder.getChildFile (ReelFolderFormat::getTrackFileName (f.number - 1)), f.rate,
                      (int)(f.seconds * f.rate),
                      f.declaredSeconds < 0.0 ? -1 : (juce::int64) (f.declaredSeconds * f.rate));

        const auto layout = ReelFolderReader::readTrackFileLayout (folder);
        EXPECT_EQ (layout.numTracks, c.tracks);
        EXPECT_EQ (layout.reelLength, c.length);
        EXPECT_EQ (layout.sampleRate, c.rate);
        // otherRates names the files whose rate differs from the chosen one.
        EXPECT_EQ (layout.otherRates.size(), c.otherRates.size()) << layout.otherRates.joinIntoString (", ");

        for (const auto& name : c.otherRates)
            EXPECT_TRUE (layout.otherRates.joinIntoString (" ").contains (name)) << name;
    }

    // No track file: nothing to size a reel from.
    reel ("Lost").deleteRecursively();
    reel ("Lost").createDirectory();
    // An empty folder gives a track count of 0.
    EXPECT_EQ (ReelFolderReader::readTrackFileLayout (reel ("Lost")).numTracks, 0);
}

// A saved reel that lost its settings opens from its track files at their rate, whatever the
// device's, with the console at its defaults and the user told; a folder with neither settings
// nor track files is not opened at all.
TEST_F (ReelTest, AFolderWithoutSettingsOpensFromItsTrackFilesOrNotAtAll)
{
    // The reel is at 8000 Hz, so the reload must take its rate from the files rather than from the
    // device.
    ASSERT_TRUE (p.prepareReel (8, 4.0, 8000.0).wasOk());
    record (2, 1.0);
    p.reelName = "Song";
    setParameter (p, ParameterIds::MASTER_VOL, 0.0f);
    ASSERT_TRUE (p.saveReel (0).wasOk());
    const auto folder = reel ("Song");
    ASSERT_TRUE (folder.getChildFile (StorageIds::settingsFile).deleteFile());
    // An extra file at 44100 Hz, outside the common rate, which the warning must name.
    writeWav (folder.getChildFile ("track_5.wav"), 44100.0, 4410);
    const auto recorded = p.tracks[2].getAudio().getSample (0, 100);

    ASSERT_TRUE (p.loadReel ("Song", 0)) << p.reelLoadError;
    ASSERT_EQ (p.tracks.size(), 8u);
    EXPECT_EQ (p.tracks[0].sampleRate, 8000.0);
    // 300 × 8000 samples: the 4-second reel reopens as a 5-minute one at 8000 Hz.
    EXPECT_EQ (p.tracks[0].getAudio().getNumSamples(), 300 * 8000);
    EXPECT_NEAR (p.tracks[2].getAudio().getSample (0, 100), recorded, 1.0e-4f);
    EXPECT_TRUE (p.reelLoadWarning.contains ("The settings of 'Song' were missing: it was opened as an 8-track, "
                                             "5-minute reel from its track files"))
        << p.reelLoadWarning;
    EXPECT_TRUE (p.reelLoadWarning.contains ("track_5.wav")) << p.reelLoadWarning;
    // The master volume was saved at 0, but without settings it comes back at its default.
    EXPECT_EQ (raw (p, ParameterIds::MASTER_VOL),
               p.parameters.getParameter (ParameterIds::MASTER_VOL)
                   ->convertFrom0to1 (p.parameters.getParameter (ParameterIds::MASTER_VOL)->getDefaultValue()));

    // Without a rack: the built-in reverb and echo on the returns, no inputs.
    EXPECT_EQ (p.aux1BuiltIn, 1);
    EXPECT_EQ (p.aux2BuiltIn, 2);
    EXPECT_EQ (p.trackInputSources[0], -1);

    // Nothing saved there at all: refused, and the open reel stays as it was.
    reel ("Bare").createDirectory();
    // A folder with neither settings nor track files is refused, with an error message.
    EXPECT_FALSE (p.loadReel ("Bare", 0));
    EXPECT_TRUE (p.reelLoadError.contains ("neither its settings nor any track file")) << p.reelLoadError;
    EXPECT_EQ (p.getReelName(), "Song");
    // The refused load leaves the open reel's name and tape length unchanged.
    EXPECT_EQ (p.tracks[0].getAudio().getNumSamples(), 300 * 8000);
}
