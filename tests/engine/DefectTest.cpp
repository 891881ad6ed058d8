/*
 * Tests the defect map that each track's head carries: strokes of each kind painted into one of
 * eight lanes, their parabolic shape, their wrap at the loop's end, clearing, the unsaved-changes
 * flag and random wear. Before each test the fixture prepares an eight-track, 60-second reel at 48
 * kHz, which gives each head a 12000-cell map. The helpers read the heads directly, while all
 * painting goes through the processor, so they check what it wrote into every track.
 */
#include "tests/engine/MechanicsProcessorFixture.h"

namespace
{
using P = TavrelDelayAudioProcessor;

class DefectTest : public MechanicsProcessorTest
{
protected:
    // A fresh processor per test; SetUp must succeed before any helper touches its heads.
    P p;

    void SetUp() override { ASSERT_TRUE (p.prepareReel (8, 60.0, 48000.0).wasOk()); }

    // Reads one track's cell; index must lie in 0..11999 and lane in 0..7, as nothing is checked.
    float cell (size_t track, int index, int lane)
    {
        return p.tracks[track].getHead().defects[(size_t)index].lanes[lane];
    }

    // Writes the same value on every track, mirroring how a stroke lands on all of them.
    void setCell (int index, int lane, float value)
    {
        for (auto& track : p.tracks)
            track.getHead().defects[(size_t)index].lanes[lane] = value;
    }

    // Counts every non-zero lane value, so a stroke's zero-height ends count only when their kind
    // adds a base, as flutter's 10 does.
    int paintedCells (size_t track)
    {
        int count = 0;

        for (const auto& c : p.tracks[track].getHead().defects)
            for (auto value : c.lanes)
                count += value != 0.0f ? 1 : 0;

        return count;
    }

    // Compares each track with track 0 over exactly 12000 cells and 8 lanes, so it assumes every
    // head was prepared with the fixture's reel.
    bool allMapsAlike()
    {
        for (const auto& track : p.tracks)
            for (size_t k = 0; k < 12000; ++k)
                for (int lane = 0; lane < 8; ++lane)
                    if (track.getHead().defects[k].lanes[lane] != p.tracks[0].getHead().defects[k].lanes[lane])
                        return false;

        return true;
    }
};
} // namespace

TEST_F (DefectTest, ABrushWritesItsKindIntoOneLaneOfEveryTrack)
{
    // before is put in cell 6000 of lane 3 and after is expected there. The cases show each kind's
    // range: dropout 0 to 1, splice -1, flutter 10 to 11, crinkle 20 and up, drag 30 to 35.
    struct Case
    {
        const char* name;
        float before;
        int kind;
        float strength;
        float after;
    };

    // Half-width 0: the centre cell alone, by the full strength.
    const Case cases[] = {
        {"dropout", 0.0f, TapeDefectKind::dropout, 0.4f, 0.4f},
        {"dropout adds up", 0.5f, TapeDefectKind::dropout, 0.3f, 0.8f},
        {"dropout at most 1", 0.9f, TapeDefectKind::dropout, 0.5f, 1.0f},
        {"dropout over flutter", 10.5f, TapeDefectKind::dropout, 0.3f, 0.3f},
        {"splice at any strength", 0.7f, TapeDefectKind::splice, 0.01f, -1.0f},
        {"splice over drag", 33.0f, TapeDefectKind::splice, 1.0f, -1.0f},
        {"flutter over dropout", 0.3f, TapeDefectKind::flutter, 0.4f, 10.4f},
        {"flutter adds up", 10.8f, TapeDefectKind::flutter, 0.5f, 11.0f},
        {"crinkle", 0.0f, TapeDefectKind::crinkle, 0.5f, 20.5f},
        {"crinkle keeps a flutter cell", 16.0f, TapeDefectKind::crinkle, 0.5f, 16.5f},
        {"drag", 0.0f, TapeDefectKind::drag, 0.75f, 30.75f},
        {"drag up to 35", 34.5f, TapeDefectKind::drag, 1.0f, 35.0f},
        {"drag over crinkle", 20.5f, TapeDefectKind::drag, 1.0f, 31.0f},
        {"unknown kind", 0.25f, 9, 1.0f, 0.25f},
        {"no kind", 0.25f, 0, 1.0f, 0.25f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        p.clearAllTapeDefects();
        // Position 0.5 of 12000 cells is cell 6000; only lane 3 gets the prior value.
        setCell (6000, 3, c.before);

        p.paintTapeDefect (0.5f, 3, c.kind, 0.0f, c.strength);

        // The neighbours in time and the neighbouring lane must stay zero, proving a half-width of
        // 0 touches one cell.
        for (size_t track = 0; track < 8; ++track)
        {
            EXPECT_FLOAT_EQ (cell (track, 6000, 3), c.after) << "track " << track + 1;
            EXPECT_EQ (cell (track, 5999, 3), 0.0f);
            EXPECT_EQ (cell (track, 6001, 3), 0.0f);
            EXPECT_EQ (cell (track, 6000, 2), 0.0f);
        }
    }
}

TEST_F (DefectTest, AStrokeIsAParabolaAcrossItsWidth)
{
    // 10 ms either side: 4 cells, heights 1 - (i/4)^2.
    p.paintTapeDefect (0.25f, 0, TapeDefectKind::dropout, 0.01f, 0.8f);
    // Position 0.25 of 12000 cells.
    const int centre = 3000;
    const float heights[] = {0.0f, 0.4375f, 0.75f, 0.9375f, 1.0f, 0.9375f, 0.75f, 0.4375f, 0.0f};

    // For example i = 2 gives 1 - (2/4)^2 = 0.75, so the cell holds 0.8 x 0.75 = 0.6.
    for (int i = -4; i <= 4; ++i)
        EXPECT_FLOAT_EQ (cell (0, centre + i, 0), 0.8f * heights[i + 4]) << i;

    EXPECT_EQ (cell (0, centre - 5, 0), 0.0f);
    EXPECT_EQ (cell (0, centre + 5, 0), 0.0f);
    // Nine cells are reached but both ends have height 0 and a dropout adds no base, so seven are
    // non-zero.
    EXPECT_EQ (paintedCells (0), 7);
    EXPECT_TRUE (allMapsAlike());

    // Lanes outside 0..7 are taken as the nearest lane.
    p.clearAllTapeDefects();
    p.paintTapeDefect (0.25f, -3, TapeDefectKind::splice, 0.0f, 1.0f);
    p.paintTapeDefect (0.25f, 12, TapeDefectKind::splice, 0.0f, 1.0f);
    // Lane -3 lands in lane 0 and lane 12 in lane 7.
    EXPECT_EQ (cell (0, centre, 0), -1.0f);
    EXPECT_EQ (cell (0, centre, 7), -1.0f);
    EXPECT_EQ (paintedCells (0), 2);
}

TEST_F (DefectTest, AStrokeAtTheEndOfTheLoopWrapsToItsStart)
{
    // 20 ms half-width (8 cells) around cell 11996 reaches cells 0 to 4 of the next pass; the
    // stroke's two ends have no height but are flutter cells all the same.
    p.paintTapeDefect (11996.0f / 12000.0f, 5, TapeDefectKind::flutter, 0.02f, 1.0f);

    EXPECT_EQ (cell (0, 11987, 5), 0.0f);
    // 11996 - 8 = 11988 is the stroke's first cell: height 0, so it holds only flutter's base of
    // 10.
    EXPECT_EQ (cell (0, 11988, 5), 10.0f);
    EXPECT_GT (cell (0, 11989, 5), 10.0f);
    EXPECT_FLOAT_EQ (cell (0, 11996, 5), 11.0f);
    EXPECT_GT (cell (0, 11999, 5), 10.0f);
    EXPECT_GT (cell (0, 3, 5), 10.0f);
    EXPECT_EQ (cell (0, 4, 5), 10.0f);
    EXPECT_EQ (cell (0, 5, 5), 0.0f);
    // Cells 11988 to 11999 are twelve and cells 0 to 4 are five after the wrap: 17 in all.
    EXPECT_EQ (paintedCells (0), 17);
    EXPECT_TRUE (allMapsAlike());

    // A position outside 0..1 lands on the loop all the same, and a strange one paints nothing.
    p.clearAllTapeDefects();
    // 1.25 lands where 0.25 does (cell 3000) and -0.25 where 0.75 does (cell 9000).
    p.paintTapeDefect (1.25f, 0, TapeDefectKind::splice, 0.0f, 1.0f);
    p.paintTapeDefect (-0.25f, 1, TapeDefectKind::splice, 0.0f, 1.0f);
    EXPECT_EQ (cell (0, 3000, 0), -1.0f);
    EXPECT_EQ (cell (0, 9000, 1), -1.0f);
    // The count stays at the two splices above, so a NaN position writes no cell anywhere.
    p.paintTapeDefect (std::numeric_limits<float>::quiet_NaN(), 0, TapeDefectKind::splice, 0.0f, 1.0f);
    EXPECT_EQ (paintedCells (0), 2);
}

// The map is saved with the reel: the user's strokes and clears change it, the wear of a tape
// played with Auto-Wear on does not.
TEST_F (DefectTest, ClearingEmptiesEveryMapAndStrokesAndClearsChangeTheReel)
{
    for (float position : {0.1f, 0.4f, 0.9f})
        p.paintTapeDefect (position, 2, TapeDefectKind::crinkle, 0.05f, 1.0f);

    ASSERT_GT (paintedCells (7), 0);

    // Reset first so the flag seen next comes from the clear alone.
    p.clearUnsavedChanges();
    p.clearAllTapeDefects();
    for (size_t track = 0; track < 8; ++track)
        EXPECT_EQ (paintedCells (track), 0);
    EXPECT_TRUE (p.hasUnsavedChanges());

    p.clearUnsavedChanges();
    p.paintTapeDefect (0.3f, 2, TapeDefectKind::drag, 0.05f, 1.0f);
    EXPECT_TRUE (p.hasUnsavedChanges());

    p.clearUnsavedChanges();
    // A fixed seed makes the fifty rounds of wear repeatable.
    p.wearRandom.setSeed (5);
    for (int i = 0; i < 50; ++i)
        p.generateRandomDefects (1.0f);
    EXPECT_GT (paintedCells (0), 0);
    EXPECT_FALSE (p.hasUnsavedChanges());

    // A track whose head was never prepared has no map: it is passed over.
    p.tracks.emplace_back();
    p.paintTapeDefect (0.5f, 0, TapeDefectKind::dropout, 0.01f, 1.0f);
    p.clearAllTapeDefects();
    EXPECT_EQ (paintedCells (0), 0);
}

TEST_F (DefectTest, RandomWearPaintsAtItsRate)
{
    struct Case
    {
        float rate;
        double paintedShare;
    };

    // Each case pairs a rate with the share of calls expected to paint, within 0.04 over 2000
    // calls.
    for (const auto& c : {Case{1.0f, 1.0}, Case{0.5f, 0.5}, Case{0.1f, 0.1}, Case{0.0f, 0.0}})
    {
        SCOPED_TRACE (c.rate);
        p.clearAllTapeDefects();
        p.wearRandom.setSeed (99);
        int strokes = 0;
        float wander = 0.0f;
        p.speedWander = 0.0f;

        for (int i = 0; i < 2000; ++i)
        {
            // Each stroke also kicks the speed wander, by at most 0.1 x rate.
            const auto before = p.speedWander;
            p.generateRandomDefects (c.rate);

            // A call that painted is told apart from one that did not only by a change in
            // speedWander.
            if (p.speedWander != before)
            {
                ++strokes;
                EXPECT_LE (std::abs (p.speedWander - before), 0.1f * c.rate + 1.0e-6f);
            }

            wander = p.speedWander;
        }

        EXPECT_NEAR (strokes / 2000.0, c.paintedShare, 0.04);
        EXPECT_TRUE (allMapsAlike());

        // At rate 0 no call may paint or move the wander, so the kind checks below would have
        // nothing to count.
        if (c.rate == 0.0f)
        {
            EXPECT_EQ (paintedCells (0), 0);
            EXPECT_EQ (wander, 0.0f);
            continue;
        }

        // Mostly dropouts, a splice now and then, nothing of the other kinds.
        int dropouts = 0, splices = 0, others = 0;

        for (const auto& cellValues : p.tracks[0].getHead().defects)
            for (auto value : cellValues.lanes)
            {
                // -1 marks a splice, (0, 1] a dropout; any other non-zero value would be some
                // other kind.
                if (value == -1.0f)
                    ++splices;
                else if (value > 0.0f && value <= 1.0f)
                    ++dropouts;
                else if (value < -1.0f || value > 1.0f)
                    ++others;
            }

        EXPECT_GT (dropouts, 0);
        EXPECT_EQ (others, 0);

        // Only at the full rate are there strokes enough to expect a splice, and splices must stay
        // under a fifth of the dropouts.
        if (c.rate == 1.0f)
        {
            EXPECT_GT (splices, 0);
            EXPECT_LT (splices, dropouts / 5);
        }
    }
}
