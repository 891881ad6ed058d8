#include "engine/tape/TapeHeadModel.h"
#include "engine/tape/TapeTransportModel.h"
#include "tests/support/AudioTestUtils.h"

#include <gtest/gtest.h>

using namespace AudioTestUtils;

namespace
{
constexpr double rate = 48000.0;

/** A head prepared at 48 kHz with the per-block settings the block stage gives it. */
TapeHeadModel makeHead (int format = 0, float hiss = 0.0f, bool noisePrint = false, double sampleRate = rate)
{
    TapeHeadModel head;
    head.prepare (sampleRate);
    head.setNoiseAndAge (hiss, 0.0f, TapeTransportModel::getFormatBandwidth (format), noisePrint);
    head.setHeadBump (40.0f);
    head.setFormat (format);
    return head;
}

/** Plays a tape through the head at the given speed from its start. */
juce::AudioBuffer<float> play (TapeHeadModel& head, const juce::AudioBuffer<float>& tape, int numSamples,
                               double speed = 1.0, int recordedLength = 1)
{
    juce::AudioBuffer<float> out (1, numSamples);
    double position = 0.0;

    for (int i = 0; i < numSamples; ++i)
    {
        out.setSample (0, i, head.playbackSample (tape, position, position / head.sampleRate, speed, recordedLength));
        position += speed;
    }

    return out;
}

/** Runs a signal through the record chain. */
juce::AudioBuffer<float> record (TapeHeadModel& head, const juce::AudioBuffer<float>& in, float drive, float gate)
{
    juce::AudioBuffer<float> out (1, in.getNumSamples());

    for (int i = 0; i < in.getNumSamples(); ++i)
        out.setSample (0, i, head.recordSample (in.getSample (0, i), drive, gate));

    return out;
}

double toneAt (const juce::AudioBuffer<float>& buffer, double frequency, int start)
{
    return toneAmplitude (buffer.getReadPointer (0, start), buffer.getNumSamples() - start, frequency, rate);
}

void fillAllCells (TapeHeadModel& head, int lane, float value)
{
    for (auto& cell : head.defects)
        cell.lanes[lane] = value;
}

bool sameMap (const TapeHeadModel& a, const TapeHeadModel& b)
{
    if (a.defects.size() != b.defects.size())
        return false;

    for (size_t c = 0; c < a.defects.size(); ++c)
        for (int lane = 0; lane < TapeDefectCell::numLanes; ++lane)
            if (a.defects[c].lanes[lane] != b.defects[c].lanes[lane])
                return false;

    return true;
}

std::vector<TapeBandFilterBank::Vec> makeGains (const std::array<float, TapeHeadModel::numBands>& gains)
{
    std::vector<TapeBandFilterBank::Vec> vecs (TapeBandFilterBank::numVecs);

    for (size_t band = 0; band < gains.size(); ++band)
        vecs[band / TapeBandFilterBank::lanesPerVec][band % TapeBandFilterBank::lanesPerVec] = gains[band];

    return vecs;
}

int countMarkedCells (const TapeHeadModel& head)
{
    int marked = 0;

    for (const auto& cell : head.defects)
        for (auto value : cell.lanes)
            if (value != 0.0f)
                ++marked;

    return marked;
}
} // namespace

//==============================================================================
TEST (TapeHeadBands, CentresRunFrom60HzTo16kHzAndEachBandPassesItsCentre)
{
    const float expected[] = {60.0f, 133.27f, 296.00f, 657.43f, 1460.22f, 3243.29f, 7203.66f, 16000.0f};
    auto head = makeHead();

    for (int band = 0; band < TapeHeadModel::numBands; ++band)
    {
        SCOPED_TRACE (band);
        const auto centre = TapeHeadModel::getBandCentreFrequency (band);
        EXPECT_NEAR (centre, expected[band], 0.01f);

        // Only this band open: a sine at its centre comes through at unity gain.
        std::array<float, TapeHeadModel::numBands> open{};
        open[(size_t)band] = 1.0f;
        const auto gains = makeGains (open);
        const auto in = makeSine (1, (int)rate, centre, rate);
        juce::AudioBuffer<float> out (1, in.getNumSamples());

        for (int i = 0; i < in.getNumSamples(); ++i)
            out.setSample (0, i, head.bandFilters.process (in.getSample (0, i), gains.data()));

        EXPECT_NEAR (toneAt (out, centre, (int)rate / 2), 1.0, 0.02);
    }
}

TEST (TapeHeadBands, ABandBelowTheGainThresholdFreezesItsState)
{
    auto head = makeHead();
    const auto open = makeGains ({1, 1, 1, 1, 1, 1, 1, 1});
    const auto closed = makeGains ({1, 1, 0.0009f, 1, 1, 1, 1, 1});

    for (int i = 0; i < 100; ++i)
        head.bandFilters.process (std::sin ((float)i * 0.1f), open.data());

    const auto v1 = head.bandFilters.getState1 (2), v2 = head.bandFilters.getState2 (2);
    const auto neighbour = head.bandFilters.getState1 (3);
    ASSERT_NE (v1, 0.0f);

    for (int i = 0; i < 100; ++i)
        head.bandFilters.process (std::sin ((float)i * 0.1f), closed.data());

    EXPECT_EQ (head.bandFilters.getState1 (2), v1);
    EXPECT_EQ (head.bandFilters.getState2 (2), v2);
    EXPECT_NE (head.bandFilters.getState1 (3), neighbour);
}

//==============================================================================
TEST (TapeHeadAge, HalfAgePaintsExactlyFourHundredSeededSpots)
{
    auto head = makeHead();
    head.setNoiseAndAge (0.0f, 0.5f, 18000.0f, false);
    ASSERT_EQ ((int)head.defects.size(), TapeHeadModel::defaultCellCount);
    EXPECT_GT (countMarkedCells (head), 400);

    // The same 400 strokes, drawn in the documented order from a generator seeded with 12345.
    auto byHand = makeHead();
    juce::Random spots (12345);

    for (int s = 0; s < 400; ++s)
    {
        const auto position = spots.nextDouble() * (rate * 30.0);
        const auto lane = spots.nextInt (8);
        const auto kind = spots.nextFloat() > 0.98f ? TapeDefectKind::splice : TapeDefectKind::dropout;
        const auto halfWidth = spots.nextFloat() * 0.1f + 0.01f;
        const auto strength = spots.nextFloat() * 0.8f + 0.2f;
        byHand.paintSpot (position, lane, kind, halfWidth, strength);

        if (s == 398)
        {
            EXPECT_FALSE (sameMap (head, byHand)) << "399 spots must not be enough";
        }
    }

    EXPECT_TRUE (sameMap (head, byHand));

    // The map is the same at any rate: positions are drawn over 30 s of tape.
    auto other = makeHead (0, 0.0f, false, 44100.0);
    other.setNoiseAndAge (0.0f, 0.5f, 18000.0f, false);
    EXPECT_TRUE (sameMap (head, other));
}

TEST (TapeHeadAge, SmallChangesKeepTheMapAndZeroAgeWipesPaintedDefects)
{
    auto head = makeHead();
    head.setNoiseAndAge (0.0f, 0.5f, 18000.0f, false);
    head.paintSpot (15.0 * rate, 7, TapeDefectKind::drag, 0.0f, 1.0f);
    const auto painted = head;

    head.setNoiseAndAge (0.0f, 0.54f, 18000.0f, false); // moved by 0.05 at most: nothing happens
    EXPECT_TRUE (sameMap (head, painted));
    EXPECT_FLOAT_EQ (head.lastAge, 0.5f);

    head.setNoiseAndAge (0.0f, 0.0005f, 18000.0f, false);
    EXPECT_EQ (countMarkedCells (head), 0);
}

//==============================================================================
TEST (TapeHeadSpots, EachKindWritesItsRangeAndStopsAtItsCeiling)
{
    struct Case
    {
        int kind;
        float firstValue, ceiling;
    };

    const Case cases[] = {
        {TapeDefectKind::dropout, 0.5f, 1.0f},   {TapeDefectKind::splice, -1.0f, -1.0f},
        {TapeDefectKind::flutter, 10.5f, 11.0f}, {TapeDefectKind::crinkle, 20.5f, 21.0f},
        {TapeDefectKind::drag, 30.5f, 35.0f},    {9, 0.0f, 0.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        auto head = makeHead();
        const auto position = 10.0 * rate; // cell 4000
        head.paintSpot (position, 2, c.kind, 0.0f, 0.5f);
        EXPECT_FLOAT_EQ (head.defects[4000].lanes[2], c.firstValue);
        EXPECT_EQ (head.defects[4001].lanes[2], 0.0f);

        for (int i = 0; i < 20; ++i)
            head.paintSpot (position, 2, c.kind, 0.0f, 0.5f);

        EXPECT_FLOAT_EQ (head.defects[4000].lanes[2], c.ceiling);
    }
}

TEST (TapeHeadSpots, AStrokeIsAParabolaThatWrapsAroundTheLoopAndTakesOverOtherKinds)
{
    auto head = makeHead();
    head.defects[1].lanes[0] = 10.5f; // a flutter mark where the dropout lands

    // Half-width 0.01 s = 4 cells, centred on the last cell of the 30-s loop.
    head.paintSpot (head.sampleRate * 30.0 - 1.0, 0, TapeDefectKind::dropout, 0.01f, 0.8f);

    EXPECT_FLOAT_EQ (head.defects[11999].lanes[0], 0.8f);
    EXPECT_FLOAT_EQ (head.defects[11997].lanes[0], 0.8f * 0.75f);
    EXPECT_FLOAT_EQ (head.defects[1].lanes[0], 0.8f * 0.75f); // wrapped, and the flutter mark replaced
    EXPECT_EQ (head.defects[3].lanes[0], 0.0f);               // i = 4: the parabola reaches 0
    EXPECT_EQ (head.defects[11995].lanes[0], 0.0f);

    // Lanes out of range land on the nearest lane.
    head.paintSpot (rate, 12, TapeDefectKind::splice, 0.0f, 1.0f);
    EXPECT_EQ (head.defects[400].lanes[7], -1.0f);
}

//==============================================================================
TEST (TapeHeadRecord, PreEmphasisLiftsTheTrebleBySixDecibelsAndTheBiasIsRemoved)
{
    auto head = makeHead();
    const auto n = (int)rate;
    const auto low = record (head, makeSine (1, n, 100.0, rate, 0.01f), 1.0f, 0.0f);
    head.prepare (rate);
    const auto high = record (head, makeSine (1, n, 15000.0, rate, 0.01f), 1.0f, 0.0f);

    EXPECT_NEAR (toneAt (low, 100.0, n / 2), 0.01, 0.0005);
    EXPECT_NEAR (toDecibels (toneAt (high, 15000.0, n / 2) / 0.01), 6.0, 0.5);

    double mean = 0.0;
    for (int i = n / 2; i < n; ++i)
        mean += low.getSample (0, i);
    EXPECT_NEAR (mean / (n / 2), 0.0, 1.0e-4);
}

TEST (TapeHeadRecord, DriveSaturatesSoftlyAndAsymmetrically)
{
    const auto n = (int)rate;
    const auto in = makeSine (1, n, 1000.0, rate, 0.5f);

    auto gentle = makeHead();
    const auto clean = record (gentle, makeSine (1, n, 1000.0, rate, 0.01f), 1.0f, 0.0f);
    auto hot = makeHead();
    const auto driven = record (hot, in, 10.0f, 0.0f);

    EXPECT_LT (peak (driven, 0, n / 2), 1.1f);
    EXPECT_TRUE (allFinite (driven));

    // The bias makes the curve asymmetric: a second harmonic appears when driven hard.
    const auto secondDriven = toneAt (driven, 2000.0, n / 2) / toneAt (driven, 1000.0, n / 2);
    const auto secondClean = toneAt (clean, 2000.0, n / 2) / toneAt (clean, 1000.0, n / 2);
    EXPECT_GT (secondDriven, 0.02);
    EXPECT_LT (secondClean, 0.001);
}

TEST (TapeHeadRecord, NoiseIsPrintedOnlyWhileTheRecordGateIsOpen)
{
    const auto n = (int)rate;
    juce::AudioBuffer<float> silence (1, n);
    silence.clear();

    auto recording = makeHead (2, 1.0f, true);
    const auto withGate = record (recording, silence, 1.0f, 1.0f);
    auto idle = makeHead (2, 1.0f, true);
    const auto withoutGate = record (idle, silence, 1.0f, 0.0f);

    EXPECT_GT (rms (withGate, 0, n / 2), 1.0e-4);
    EXPECT_LT (rms (withoutGate, 0, n / 2), rms (withGate, 0, n / 2) * 0.1);
}

TEST (TapeHeadRecord, RecordChainsRunTogetherGiveEveryHeadExactlyItsOwnRun)
{
    // Heads in every state a group's record step meets: driven into the clip with printed
    // noise, quiet without it, an idle chain that settles on its first sample, a chain fed
    // silence (resting after a while), and a loud input fading to values below the flush.
    struct Member
    {
        const char* name;
        float level, drive;
        bool noise, idle, fading;
    };

    const Member members[] = {
        {"driven into the clip, printed noise", 2.0f, 4.0f, true, false, false},
        {"quiet, no noise", 0.05f, 1.0f, false, false, false},
        {"idle chain, settles first", 0.5f, 2.0f, true, true, false},
        {"silence", 0.0f, 1.5f, false, false, false},
        {"fading below the flush", 0.8f, 3.0f, false, false, true},
    };

    // Whole groups, short ones and a group where one head alone runs the lanes' case.
    const std::vector<std::vector<int>> groups = {{0, 1, 2, 4}, {1, 3}, {3, 0}, {4, 2, 3}, {0}};

    for (const auto& group : groups)
    {
        const auto count = (int)group.size();
        std::vector<TapeHeadModel> alone, together;
        std::vector<juce::AudioBuffer<float>> inputs;
        juce::Random random (91);

        for (const auto index : group)
        {
            const auto& m = members[index];
            auto head = makeHead (2, 1.0f, m.noise);

            if (m.idle)
                head.skipRecordSample();

            alone.push_back (head);
            together.push_back (head);
            auto input = makeNoise (1, 1000, m.level, 40 + index);

            if (m.fading)
                for (int i = 0; i < input.getNumSamples(); ++i)
                    input.setSample (0, i, input.getSample (0, i) * std::pow (1.0e-4f, (float)i / 40.0f));

            inputs.push_back (input);
        }

        // Runs of uneven length (tails not a multiple of four), the drive ramping in one.
        for (int start = 0, run = 0; start < 1000; ++run)
        {
            const auto length = std::min (1000 - start, 3 + 97 * (run % 3));
            std::vector<std::vector<float>> drives, before, after, expected, actual;

            for (int t = 0; t < count; ++t)
            {
                const auto& m = members[group[(size_t)t]];
                std::vector<float> d ((size_t)length, m.drive), u ((size_t)length), v ((size_t)length);

                if (run == 2)
                    for (int i = 0; i < length; ++i)
                        d[(size_t)i] = m.drive * (1.0f + 0.5f * (float)i / (float)length);

                for (int i = 0; i < length; ++i)
                {
                    u[(size_t)i] = 0.001f * (2.0f * random.nextFloat() - 1.0f);
                    v[(size_t)i] = 0.0005f * (2.0f * random.nextFloat() - 1.0f);
                }

                drives.push_back (d);
                before.push_back (u);
                after.push_back (v);
                expected.emplace_back ((size_t)length);
                actual.emplace_back ((size_t)length);
            }

            std::vector<TapeHeadModel*> heads;
            std::vector<const float*> in, d, u, v;
            std::vector<float*> out;

            for (int t = 0; t < count; ++t)
            {
                const auto noise = members[group[(size_t)t]].noise;
                const auto* input = inputs[(size_t)t].getReadPointer (0, start);
                alone[(size_t)t].recordRun (input, drives[(size_t)t].data(), noise ? before[(size_t)t].data() : nullptr,
                                            noise ? after[(size_t)t].data() : nullptr, expected[(size_t)t].data(),
                                            length);
                heads.push_back (&together[(size_t)t]);
                in.push_back (input);
                d.push_back (drives[(size_t)t].data());
                u.push_back (noise ? before[(size_t)t].data() : nullptr);
                v.push_back (noise ? after[(size_t)t].data() : nullptr);
                out.push_back (actual[(size_t)t].data());
            }

            TapeHeadModel::recordRunTogether (heads.data(), in.data(), d.data(), u.data(), v.data(), out.data(), count,
                                              length);

            for (int t = 0; t < count; ++t)
                for (int i = 0; i < length; ++i)
                    ASSERT_EQ (expected[(size_t)t][(size_t)i], actual[(size_t)t][(size_t)i])
                        << members[group[(size_t)t]].name << ", sample " << start + i;

            start += length;
        }

        for (int t = 0; t < count; ++t)
        {
            SCOPED_TRACE (members[group[(size_t)t]].name);
            const auto& a = alone[(size_t)t];
            const auto& b = together[(size_t)t];
            EXPECT_EQ (a.emphasisFilter.v1, b.emphasisFilter.v1);
            EXPECT_EQ (a.emphasisFilter.v2, b.emphasisFilter.v2);
            EXPECT_EQ (a.dcBlocker.v1, b.dcBlocker.v1);
            EXPECT_EQ (a.dcBlocker.v2, b.dcBlocker.v2);
        }
    }

    // The clip was reached: a hot head's output sits near the saturation's ceiling.
    auto hot = makeHead();
    const auto loud = makeSine (1, 2000, 1000.0, rate, 2.0f);
    std::vector<float> drives (2000, 4.0f), out (2000);
    hot.recordRun (loud.getReadPointer (0), drives.data(), nullptr, nullptr, out.data(), 2000);
    EXPECT_GT (*std::max_element (out.begin() + 1000, out.end()), 0.9f);
}

//==============================================================================
TEST (TapeHeadPlayback, AnUnrecordedTapePlaysOnlyHissThatFadesWithTheSpeed)
{
    const auto hiss = 0.5f * (TapeTransportModel::getFormatHissFactor (2) / 0.00015f);
    const auto expectedRms = hiss * 0.0004 / std::sqrt (3.0);
    const auto tape = makeSine (1, (int)rate, 1000.0, rate, 0.5f); // audio that must not be heard

    for (const auto speed : {1.0, 0.5, 0.0, -2.0})
    {
        SCOPED_TRACE (speed);
        auto head = makeHead (2, hiss);
        const auto out = play (head, tape, (int)rate / 2, speed, 0);
        const auto measured = rms (out, 0, (int)rate / 4);
        EXPECT_NEAR (measured, expectedRms * std::min (1.0, std::abs (speed)), expectedRms * 0.05);
        EXPECT_LT (toneAt (out, 1000.0, (int)rate / 4), 1.0e-3); // the buffer's 0.5 sine is not heard
    }
}

TEST (TapeHeadPlayback, CassetteLosesTheTrebleThatTheMasterFormatKeeps)
{
    auto level = [] (int format, double frequency)
    {
        auto head = makeHead (format);
        const auto tape = makeSine (1, (int)rate, frequency, rate, 0.1f);
        const auto out = play (head, tape, (int)rate);
        return toneAt (out, frequency, (int)rate / 2);
    };

    const auto master = toDecibels (level (0, 12000.0) / level (0, 1000.0));
    const auto cassette = toDecibels (level (3, 12000.0) / level (3, 1000.0));
    EXPECT_LT (cassette, master - 6.0);

    // The resonant head bump cuts below its frequency.
    EXPECT_LT (level (3, 30.0), level (3, 150.0) * 0.5);
}

TEST (TapeHeadPlayback, ADropoutInALaneTakesOutThatBand)
{
    const auto centre = TapeHeadModel::getBandCentreFrequency (3);
    const auto tape = makeSine (1, (int)rate, centre, rate, 0.1f);

    auto clean = makeHead();
    const auto reference = toneAt (play (clean, tape, (int)rate), centre, (int)rate / 2);

    auto worn = makeHead();
    fillAllCells (worn, 3, 1.0f);
    const auto dropped = toneAt (play (worn, tape, (int)rate), centre, (int)rate / 2);

    EXPECT_LT (toDecibels (dropped / reference), -3.0);
    EXPECT_FLOAT_EQ (worn.laneEnvelope[2], 0.0f);
    EXPECT_NEAR (worn.laneEnvelope[3], 0.8f, 1.0e-3f);
}

TEST (TapeHeadPlayback, SpliceMarksSilenceTheTapeAndShiftTheReadPositionUnlessDragOverrides)
{
    const auto tape = makeSine (1, (int)rate, 1000.0, rate, 0.1f);

    auto spliced = makeHead();
    for (int lane = 0; lane < 8; ++lane)
        fillAllCells (spliced, lane, -1.0f);

    const auto out = play (spliced, tape, 4800);
    EXPECT_NEAR (spliced.spliceOffset, 4.0, 0.01);
    EXPECT_LT (rms (out, 0, 2400), 1.0e-4);
    EXPECT_EQ (spliced.dragAmount, 0.0f);

    auto dragged = makeHead();
    fillAllCells (dragged, 1, -1.0f);
    fillAllCells (dragged, 6, 30.5f);
    play (dragged, tape, 4800);
    EXPECT_NEAR (dragged.spliceOffset, 0.0, 1.0e-6);
    EXPECT_FLOAT_EQ (dragged.dragAmount, 0.5f);
}

TEST (TapeHeadPlayback, TheSpliceThumpDecaysByItself)
{
    auto head = makeHead();
    juce::AudioBuffer<float> tape (1, (int)rate);
    tape.clear();
    head.spliceThump = 1.0f;

    const auto out = play (head, tape, 2000, 1.0, 0);
    EXPECT_GT (peak (out, 0, 0, 400), 0.04f);
    EXPECT_LT (head.spliceThump, 0.001f);
    EXPECT_EQ (out.getSample (0, 1999), 0.0f);
}

TEST (TapeHeadPlayback, LowRatesStayStableAcrossTheWholeBank)
{
    for (const auto sampleRate : {8000.0, 22050.0, 192000.0})
    {
        SCOPED_TRACE (sampleRate);
        auto head = makeHead (0, 1.0f, false, sampleRate);
        const auto tape = makeNoise (1, (int)sampleRate, 0.5f);
        const auto out = play (head, tape, (int)sampleRate);
        EXPECT_TRUE (allFinite (out));
        EXPECT_LT (peak (out, 0), 2.0f);
        EXPECT_GT (rms (out, 0), 0.01);
    }
}

/** A worn head reading a tape from start at a speed (under a wow), for the reads together. */
struct WornReader
{
    float age;
    bool painted;
    double start, speed;
    int recordedLength;
};

/** Reads the heads together, run after run (runs[k][h]: head h's samples in run k), with both
    register widths, and expects every band sum and every running state to be what the steps
    give one by one. Returns the heads that stepped, wide registers last. */
std::vector<TapeHeadModel> expectReadsTogetherAreTheSteps (const std::vector<WornReader>& readers,
                                                           const std::vector<std::vector<int>>& runs)
{
    const auto numReaders = (int)readers.size();
    const auto tape = makeNoise (1, 3000, 0.4f, 5);
    std::vector<TapeHeadModel> stepped;

    for (const bool wide : {false, true})
    {
        SCOPED_TRACE (wide ? "wide registers" : "narrow registers");
        TapeHeadModel::setWideRegistersAllowed (wide);
        std::vector<TapeHeadModel> together;
        stepped.clear();

        for (const auto& r : readers)
        {
            auto head = makeHead (2);
            head.regenerateAgeDefects (r.age);

            // Spots of every kind where the reads pass (the map's cells are 120 samples long).
            if (r.painted)
            {
                head.paintSpot (r.start + 30.0 * r.speed, 1, TapeDefectKind::flutter, 0.001f, 0.9f);
                head.paintSpot (r.start + 110.0 * r.speed, 3, TapeDefectKind::dropout, 0.001f, 0.8f);
                head.paintSpot (r.start + 190.0 * r.speed, 5, TapeDefectKind::splice, 0.001f, 1.0f);
                head.paintSpot (r.start + 250.0 * r.speed, 6, TapeDefectKind::drag, 0.001f, 1.0f);
                head.paintSpot (r.start + 380.0 * r.speed, 2, TapeDefectKind::crinkle, 0.001f, 0.7f);
            }

            together.push_back (head);
            stepped.push_back (head);
        }

        std::vector<double> done ((size_t)numReaders, 0.0);
        juce::Random random (9);

        for (const auto& lengths : runs)
        {
            std::vector<std::vector<double>> points (numReaders), seconds (numReaders), speeds (numReaders);
            std::vector<std::vector<float>> noise (numReaders), expected (numReaders), actual (numReaders);
            std::vector<TapeHeadModel::ReadJob> jobs;

            for (int h = 0; h < numReaders; ++h)
            {
                const auto& r = readers[(size_t)h];
                const auto n = (size_t)lengths[(size_t)h];

                for (size_t i = 0; i < n; ++i)
                {
                    const auto speed = r.speed * (1.0 + 0.1 * std::sin (0.01 * done[(size_t)h]));
                    const auto position = r.start + done[(size_t)h] * r.speed;
                    points[(size_t)h].push_back (position);
                    seconds[(size_t)h].push_back (position / rate);
                    speeds[(size_t)h].push_back (speed);
                    noise[(size_t)h].push_back (random.nextFloat());
                    done[(size_t)h] += 1.0;
                }

                auto& head = stepped[(size_t)h];

                for (size_t i = 0; i < n; ++i)
                {
                    const auto offset = head.advanceDefects (seconds[(size_t)h][i], speeds[(size_t)h][i]);
                    const auto x = head.readTape (tape, points[(size_t)h][i], offset);
                    expected[(size_t)h].push_back (head.filterBands (x, noise[(size_t)h][i], r.recordedLength));
                }

                actual[(size_t)h].assign (n + 1, -7.0f);
                jobs.push_back ({&together[(size_t)h], &tape, points[(size_t)h].data(), seconds[(size_t)h].data(),
                                 speeds[(size_t)h].data(), noise[(size_t)h].data(), r.recordedLength,
                                 actual[(size_t)h].data(), (int)n});
            }

            TapeHeadModel::readRunTogether (jobs.data(), numReaders);

            for (int h = 0; h < numReaders; ++h)
            {
                SCOPED_TRACE ("head " + juce::String (h));

                for (size_t i = 0; i < expected[(size_t)h].size(); ++i)
                    EXPECT_EQ (expected[(size_t)h][i], actual[(size_t)h][i]) << "sample " << i;

                EXPECT_EQ (actual[(size_t)h].back(), -7.0f) << "wrote past the run";

                const auto& a = stepped[(size_t)h];
                const auto& b = together[(size_t)h];
                EXPECT_EQ (a.wander, b.wander);
                EXPECT_EQ (a.wobblePhase, b.wobblePhase);
                EXPECT_EQ (a.spliceOffset, b.spliceOffset);
                EXPECT_EQ (a.dropoutLag, b.dropoutLag);
                EXPECT_EQ (a.dragAmount, b.dragAmount);

                for (int band = 0; band < TapeHeadModel::numBands; ++band)
                {
                    EXPECT_EQ (a.laneEnvelope[(size_t)band], b.laneEnvelope[(size_t)band]);
                    EXPECT_EQ (a.bandFilters.getState1 (band), b.bandFilters.getState1 (band));
                    EXPECT_EQ (a.bandFilters.getState2 (band), b.bandFilters.getState2 (band));
                }
            }

            if (::testing::Test::HasFailure())
                return stepped;
        }
    }

    TapeHeadModel::setWideRegistersAllowed (true);
    return stepped;
}

TEST (TapeHeadPlayback, HeadsReadTogetherGiveEachExactlyTheStepsOneSampleAtATime)
{
    // Worn heads read side by side (two in one loop, an odd one alone, a tape never written,
    // an empty run), over runs of uneven length, across the tape's end both ways, under a
    // wow.
    const auto stepped = expectReadsTogetherAreTheSteps (
        {
            {0.5f, true, 2800.25, 1.0, 1}, // crosses the tape's end forwards
            {0.3f, true, 150.5, -0.9, 1},  // crosses its start backwards
            {0.5f, false, 100.0, 1.0, 0},  // never written
            {0.0f, false, 2952.5, 1.0, 1}, // clean, across the end
            {0.7f, true, 1200.0, 0.5, 1},  // read alone
        },
        {{200, 131, 200, 0, 97}, {64, 300, 5, 64, 1}, {1, 7, 0, 9, 150}});
    TapeHeadModel::setWideRegistersAllowed (true);

    // The reads met the defects they were meant to.
    EXPECT_NE (stepped[0].laneEnvelope[1], 0.0f);
    EXPECT_NE (stepped[1].dropoutLag, 0.0);
}

TEST (TapeHeadPlayback, FourHeadsReadInLanesGiveEachExactlyTheStepsOneSampleAtATime)
{
    // Four written heads with runs of one length go through one loop, a head per lane; a
    // fifth after them reads alone. Every kind of defect passes under some head, in lanes
    // beside heads on clean tape, at the tape's ends both ways.
    const std::vector<std::vector<int>> runs = {{200, 200, 200, 200, 200}, {64, 64, 64, 64, 64},
                                                {1, 1, 1, 1, 1}, {137, 137, 137, 137, 137}};
    const auto stepped = expectReadsTogetherAreTheSteps (
        {
            {0.5f, true, 2800.25, 1.0, 1}, // crosses the tape's end forwards
            {0.3f, true, 355.5, -0.9, 1},  // crosses its start backwards, late
            {0.0f, false, 2952.5, 1.0, 1}, // clean, across the end
            {0.5f, true, 2480.5, 1.3, 1},  // across the end near the last samples
            {0.7f, true, 1200.0, 0.5, 1},  // read alone
        },
        runs);
    TapeHeadModel::setWideRegistersAllowed (true);

    // The splice mark still pulls the first head's read, and the dropouts lag the second's.
    EXPECT_NE (stepped[0].spliceOffset, 0.0);
    EXPECT_NE (stepped[1].dropoutLag, 0.0);

    // A head too far out for the map looks at its cell every sample; its reads of the tape
    // wrap in every lane.
    expectReadsTogetherAreTheSteps ({{0.5f, true, 1.0e12, 1.0, 1},
                                     {0.5f, true, 2800.25, 1.0, 1},
                                     {0.0f, false, 2952.5, -1.0, 1},
                                     {0.3f, true, 10.5, -0.9, 1}},
                                    runs);
    TapeHeadModel::setWideRegistersAllowed (true);
}

TEST (TapeHeadNoise, AFilledRunIsExactlyTheDrawsOneByOneAndLeavesTheSameSeed)
{
    // Runs shorter and longer than the interleaved generators' strides, seeds of every sign
    // and width the constructor can give, and a seed whose twelfth draw maps onto the top of
    // the range (a state of all ones, where the conversion rounds up to 1 and is held below
    // it), all through the wide registers and the narrow path.
    constexpr juce::uint64 multiplier = 0x5deece66dULL, increment = 11, mask = 0xffffffffffffULL;
    auto inverse = multiplier;

    for (int i = 0; i < 6; ++i)
        inverse *= 2 - multiplier * inverse;

    auto topOfRange = mask;

    for (int i = 0; i < 12; ++i)
        topOfRange = ((topOfRange - increment) * inverse) & mask;

    for (const bool wide : {true, false})
    {
        TapeNoise::setWideRegistersAllowed (wide);

        for (const juce::int64 seed : {(juce::int64)0, (juce::int64)1, (juce::int64)-7,
                                       (juce::int64)0x7fffffffffffffffLL, (juce::int64)0xabcdef123456LL,
                                       (juce::int64)topOfRange})
        {
            for (const int length : {0, 1, 7, 8, 9, 13, 16, 31, 32, 33, 47, 48, 52, 512})
            {
                SCOPED_TRACE (juce::String (wide ? "wide" : "narrow") + ", seed " + juce::String (seed) + ", " +
                              juce::String (length) + " draws");
                TapeNoise oneByOne (seed), filled (seed);
                std::vector<float> expected ((size_t)length), actual ((size_t)length);

                for (auto& value : expected)
                    value = oneByOne.nextFloat();

                filled.fill (actual.data(), length);

                for (int i = 0; i < length; ++i)
                    ASSERT_EQ (expected[(size_t)i], actual[(size_t)i]) << "draw " << i;

                if (seed == (juce::int64)topOfRange && length >= 12)
                {
                    EXPECT_EQ (1.0f - std::numeric_limits<float>::epsilon(), actual[11]);
                }

                EXPECT_EQ (oneByOne.getSeed(), filled.getSeed());

                // The visited fill: the same draws, and each visit finds the values it is told
                // of already in place, in steps that end at the run's end.
                TapeNoise visited (seed);
                std::vector<float> walked ((size_t)length, -1.0f);
                int seen = 0;
                visited.fillVisiting (walked.data(), length, [&] (int numValues)
                {
                    EXPECT_GT (numValues, seen);
                    EXPECT_LE (numValues, length);

                    for (; seen < numValues; ++seen)
                        EXPECT_EQ (expected[(size_t)seen], walked[(size_t)seen]) << "draw " << seen;
                });
                EXPECT_EQ (length, seen);
                EXPECT_EQ (oneByOne.getSeed(), visited.getSeed());

                EXPECT_EQ (oneByOne.nextFloat(), filled.nextFloat());
            }
        }
    }

    TapeNoise::setWideRegistersAllowed (true);
}
