/*
 * Tests how ReelList turns shelf entries into display rows: text read from each reel's settings
 * file, damage and missing-file notes, folder sizes, fixed English dates, name search, sorting and
 * exact lookup by name. Each test writes reels under the fixture's temp folder with writeReel or
 * fills files directly, wraps the folders with entryFor, and checks the rows that makeRow or
 * buildRows returns.
 */
#include "storage/ReelList.h"
#include "tests/storage/StorageTestSupport.h"

namespace
{
using ReelListTest = LibraryTest;

// Builds the entry the shelf would hold for a folder: its name, the folder itself and its
// modification time in milliseconds, with 0 as the last field.
ShelfEntry entryFor (const juce::File& folder)
{
    return {folder.getFileName(), folder, folder.getLastModificationTime().toMilliseconds(), 0};
}

TEST_F (ReelListTest, RowTextsComeFromTheSettingsFile)
{
    struct Case
    {
        std::vector<std::pair<const char*, const char*>> attributes;
        const char *tracks, *rate, *length, *ram;
    };

    // The expected RAM matches four bytes per sample counted in mebibytes, e.g. 16 × 48000 × 1200
    // × 4 = 3,686,400,000 bytes / 1,048,576 = 3515.6 MB. Cases that set only some attributes
    // expect 8 Tracks, 44.1 kHz and 10 Min for the rest. Length rounds down to whole minutes, so
    // 59 s shows "0 Min".
    const Case cases[] = {
        {{{"numTracks", "16"}, {"sampleRate", "48000.0"}, {"reelLength", "1200.0"}},
         "16 Tracks",
         "48.0 kHz",
         "20 Min",
         "3515.6 MB"},
        {{{"sampleRate", "96000.0"}}, "8 Tracks", "96.0 kHz", "10 Min", "1757.8 MB"},
        {{{"reelLength", "90.0"}}, "8 Tracks", "44.1 kHz", "1 Min", "121.1 MB"},
        {{{"reelLength", "59.0"}}, "8 Tracks", "44.1 kHz", "0 Min", "79.4 MB"},
        {{{"numTracks", "24"}, {"sampleRate", "44100.0"}, {"reelLength", "3600.0"}},
         "24 Tracks",
         "44.1 kHz",
         "60 Min",
         "14534.9 MB"},
    };

    const auto root = temp / "lib";

    for (const auto& c : cases)
    {
        juce::StringPairArray attributes;

        for (const auto& [key, value] : c.attributes)
            attributes.set (key, value);

        SCOPED_TRACE (attributes.getDescription());
        // Every case writes a reel named "Song" into the same root, so the previous case's reel is
        // removed first.
        root.deleteRecursively();
        const auto row = ReelList::makeRow (entryFor (writeReel (root, "Song", &attributes)));

        EXPECT_EQ (row.name, "Song");
        EXPECT_EQ (row.trackCountText, c.tracks);
        EXPECT_EQ (row.sampleRateText, c.rate);
        EXPECT_EQ (row.lengthText, c.length);
        EXPECT_EQ (row.ramText, c.ram);
    }
}

TEST_F (ReelListTest, ReelWithoutOrWithBrokenSettings)
{
    const auto root = temp / "lib";
    const auto bare = writeReel (root, "Bare", nullptr);
    const auto broken = writeReel (root, "Broken", nullptr);
    // Cuts the XML off inside an attribute so that it cannot be parsed. The broken row then
    // expects empty texts and no damage note, unlike the bare reel.
    broken.getChildFile ("settings.xml").replaceWithText ("<PARAMETERS numTracks=\"16");

    // Without settings and without track files: damaged, with no sizes to show.
    const auto bareRow = ReelList::makeRow (entryFor (bare));
    EXPECT_EQ (bareRow.damageText, ReelList::settingsMissingText);
    EXPECT_EQ (bareRow.trackCountText, "");
    EXPECT_EQ (bareRow.sampleRateText, "");
    EXPECT_EQ (bareRow.lengthText, "");
    EXPECT_EQ (bareRow.ramText, "Unknown RAM");
    EXPECT_EQ (bareRow.noTapeText, ReelList::noTrackFilesText);

    const auto brokenRow = ReelList::makeRow (entryFor (broken));
    EXPECT_EQ (brokenRow.trackCountText, "");
    EXPECT_EQ (brokenRow.sampleRateText, "");
    EXPECT_EQ (brokenRow.lengthText, "");
    EXPECT_EQ (brokenRow.ramText, "");
    EXPECT_EQ (brokenRow.sizeText, "0 MB");
    EXPECT_EQ (brokenRow.damageText, "");
}

TEST_F (ReelListTest, SizeCountsEveryFileInWholeMebibytes)
{
    const auto fill = [] (const juce::File& f, size_t bytes)
    {
        f.getParentDirectory().createDirectory();
        juce::MemoryBlock block (bytes, true);
        f.replaceWithData (block.getData(), block.getSize());
    };

    const auto small = temp / "Small";
    // One byte short of a mebibyte still shows "0 MB", so sizes round down.
    fill (small.getChildFile ("track_1.wav"), 1048575);
    EXPECT_EQ (ReelList::makeRow (entryFor (small)).sizeText, "0 MB");

    const auto spread = temp / "Spread";
    fill (spread.getChildFile ("track_1.wav"), 1048576);
    // A hidden file and a file in a subfolder both count toward the 3 MB.
    fill (spread.getChildFile (".hidden"), 1048576);
    fill (spread.getChildFile ("Recovery").getChildFile ("track_1.wav"), 1048576);
    EXPECT_EQ (ReelList::makeRow (entryFor (spread)).sizeText, "3 MB");
}

TEST_F (ReelListTest, DateTextIsFixedEnglishInLocalTime)
{
    // juce::Time months count from zero, so month 3 is April. Hour 0 shows as 12 AM and hour 12 as
    // 12 PM.
    EXPECT_EQ (ReelList::formatDate (juce::Time (2026, 3, 15, 13, 53)), "Apr 15, 2026  -  01:53 PM");
    EXPECT_EQ (ReelList::formatDate (juce::Time (2025, 0, 2, 0, 5)), "Jan 02, 2025  -  12:05 AM");
    EXPECT_EQ (ReelList::formatDate (juce::Time (2025, 11, 31, 12, 0)), "Dec 31, 2025  -  12:00 PM");

    const juce::Time when (2024, 6, 4, 9, 7);
    // The entry is built by hand, so the date comes from its milliseconds field alone; its folder
    // is never created.
    const ShelfEntry entry{"Song", temp / "Song", when.toMilliseconds(), 0};
    EXPECT_EQ (ReelList::makeRow (entry).dateText, "Jul 04, 2024  -  09:07 AM");
}

TEST_F (ReelListTest, SearchKeepsNamesHoldingTheTextInAnyCase)
{
    juce::Array<ShelfEntry> shelf;

    for (auto name : {"Demo", "My DEMO Take", "demolition", "Dem o", "Song"})
        shelf.add ({name, temp / name, 0, 0});

    // Sorts the names so that the check ignores the order the rows come in.
    const auto names = [] (const juce::Array<ReelInfo>& rows)
    {
        juce::StringArray result;

        for (const auto& r : rows)
            result.add (r.name);

        result.sort (true);
        return result;
    };

    // Surrounding spaces in the query are trimmed and matching ignores case, so "Dem o" is left
    // out. A query of spaces alone keeps all five.
    EXPECT_EQ (names (ReelList::buildRows (shelf, "  demo ", ReelList::sortByName)),
               juce::StringArray ({"Demo", "demolition", "My DEMO Take"}));
    EXPECT_TRUE (ReelList::buildRows (shelf, "zzz", ReelList::sortByName).isEmpty());
    EXPECT_EQ (ReelList::buildRows (shelf, "   ", ReelList::sortByName).size(), 5);
}

TEST_F (ReelListTest, SortsByNameIgnoringCaseOrNewestFirst)
{
    juce::Array<ShelfEntry> shelf;
    shelf.add ({"gamma", temp / "gamma", 300, 0});
    shelf.add ({"alpha", temp / "alpha", 100, 1});
    shelf.add ({"Beta", temp / "Beta", 200, 2});

    const auto order = [] (const juce::Array<ReelInfo>& rows)
    {
        juce::StringArray result;

        for (const auto& r : rows)
            result.add (r.name);

        return result;
    };

    // Name sorting ignores case: "Beta" falls between "alpha" and "gamma". Recency sorting puts
    // the largest time field first (300, 200, 100).
    EXPECT_EQ (order (ReelList::buildRows (shelf, {}, ReelList::sortByName)),
               juce::StringArray ({"alpha", "Beta", "gamma"}));
    EXPECT_EQ (order (ReelList::buildRows (shelf, {}, ReelList::sortByRecent)),
               juce::StringArray ({"gamma", "Beta", "alpha"}));
    EXPECT_EQ (order (ReelList::buildRows (shelf, {}, 0)), juce::StringArray ({"gamma", "Beta", "alpha"}))
        << "nothing selected sorts by recency";
}

TEST_F (ReelListTest, RowsOfTheLibraryLeaveScratchReelsOutAndFindNamesExactly)
{
    const auto library = makeLibrary();
    writeReel (library->libraryRoot, "Song");
    writeReel (library->libraryRoot, "Untitled");
    writeReel (library->libraryRoot, "Song (Recovered)");

    // "Untitled" and "Song (Recovered)" are scratch names and get no row.
    const auto rows = ReelList::buildRows (library->loadShelf(), {}, ReelList::sortByRecent);

    ASSERT_EQ (rows.size(), 1);
    EXPECT_EQ (rows[0].trackCountText, "8 Tracks");
    EXPECT_EQ (rows[0].sampleRateText, "48.0 kHz");
    EXPECT_EQ (ReelList::indexOfReel (rows, "Song"), 0);
    // Lookup matches case exactly and returns -1 for a name with no row.
    EXPECT_EQ (ReelList::indexOfReel (rows, "song"), -1);
    EXPECT_EQ (ReelList::indexOfReel (rows, "Untitled"), -1);
}
} // namespace
