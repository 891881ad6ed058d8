/*
 * Checks TapeTrack's preparation, recording, playback, looping, copying and memory handling, and
 * checks that its run and group paths match its per-sample path. The helpers in the anonymous
 * namespace build a prepared track with fixed block settings, feed a buffer through process one
 * sample at a time, and measure the RMS of a stretch of tape. Most block tests copy a fully set-up
 * track, drive one copy with process and the other with processBlock or processBlockGroup, and
 * then require output, tape and internal state to agree bit for bit. The register-width switches
 * are static, so each test that changes them sets them back to the widest before it ends.
 */
#include "engine/tape/TapeTrack.h"
#include "engine/tape/TapeTransportModel.h"
#include "tests/support/AudioTestUtils.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/resource.h>

#include <algorithm>
#include <cstring>

using namespace AudioTestUtils;

namespace
{
// The sample rate used for every prepare in this file, and for the seconds-to-samples conversions
// in tapeRms and in the tests; tests that need another rate pass it to prepare directly.
constexpr double rate = 48000.0;

/** The per-block settings the block stage gives a track, in its order: flat console EQ, no
    hiss, no age, the given format and drive. */
void applyBlockSettings (TapeTrack& track, int format = 0, float drive = 1.0f, float hiss = 0.0f)
{
    track.setOutputGain (1.0f);
    track.setTrim (1.0f);
    // Reads the track's own sampleRate, so this helper only makes sense after prepare has set it.
    track.setEq (track.sampleRate, 1.0f, 1.0f, 1000.0f, 1.0f);
    // The bandwidth comes from the transport model for the same format that setFormat receives
    // below, so the head's bandwidth and format agree; age is held at zero and the hiss argument
    // passes straight through.
    track.getHead().setNoiseAndAge (hiss, 0.0f, TapeTransportModel::getFormatBandwidth (format), false);
    track.getHead().setHeadBump (40.0f);
    track.getHead().setFormat (format);
    track.setDrive (drive);
}

// EXPECT_TRUE records a failed prepare without stopping, so the track is still returned and the
// test goes on to report later mismatches. The settings are applied after prepare because setEq
// reads the rate that prepare sets.
TapeTrack makeTrack (double seconds = 3.0)
{
    TapeTrack track;
    EXPECT_TRUE (track.prepare (rate, seconds).wasOk());
    applyBlockSettings (track);
    return track;
}

// Bundles the per-sample arguments of process. Tests brace-initialise it by position, so the order
// speed, head gap, recording, monitor mode, elastic write, sound on sound matters: {1.0, 0.0f,
// true} records at unit speed, and {} plays at speed 1 without recording.
struct Run
{
    double speed = 1.0;
    float headGapMs = 0.0f;
    bool recording = false;
    int monitorMode = 1;
    bool elasticWrite = true;
    bool soundOnSound = false;
};

// Feeds channel 0 through process one sample at a time. Going by the argument order used in the
// block tests, it fixes the record offset at 0, leaves the input monitor unmuted, puts the EQ
// after the tape and takes the rest from the Run.
juce::AudioBuffer<float> run (TapeTrack& track, const juce::AudioBuffer<float>& input, const Run& r)
{
    juce::AudioBuffer<float> out (1, input.getNumSamples());

    for (int i = 0; i < input.getNumSamples(); ++i)
        out.setSample (0, i,
                       track.process (input.getSample (0, i), r.speed, r.headGapMs, r.recording, r.monitorMode, 0,
                                      false, r.elasticWrite, false, r.soundOnSound));

    return out;
}

// A JUCE AudioBuffer's contents are undefined after construction, so the clear is what makes this
// silent.
juce::AudioBuffer<float> silence (int numSamples)
{
    juce::AudioBuffer<float> buffer (1, numSamples);
    buffer.clear();
    return buffer;
}

// Measures the tape itself, not the output. Seconds are truncated to sample indices at the file's
// rate, for example 0.2 to 0.8 s is 28800 samples starting at 9600, so the track must have been
// prepared at that rate.
double tapeRms (const TapeTrack& track, double fromSeconds, double toSeconds)
{
    const auto start = (int)(fromSeconds * rate);
    return rms (track.getAudio(), 0, start, (int)(toSeconds * rate) - start);
}

/** The block path's output and tape against the sample path's, bit for bit. */
void expectSameOutputAndTape (const std::vector<float>& expected, const std::vector<float>& actual,
                              const TapeTrack& reference, const TapeTrack& blockwise)
{
    // Exact float equality. An ASSERT failure returns only from this helper, which is why callers
    // wrap it in ASSERT_NO_FATAL_FAILURE; actual must hold at least as many samples as expected.
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ (expected[i], actual[i]) << "sample " << i;

    const auto* expectedTape = reference.getAudio().getReadPointer (0);
    const auto* actualTape = blockwise.getAudio().getReadPointer (0);

    // Both tracks are copies of one setup, so the reference tape's length bounds both reads.
    for (int i = 0; i < reference.getAudio().getNumSamples(); ++i)
        ASSERT_EQ (expectedTape[i], actualTape[i]) << "tape sample " << i;
}
} // namespace

//==============================================================================
TEST (TapeTrackPrepare, RatesAndLengthsAreMadeSafe)
{
    // One prepare request with the rate and tape length that must result from it.
    struct Case
    {
        double rate, seconds, expectedRate;
        int expectedLength;
    };

    // Rates of zero or below fall back to 44100 Hz. Lengths that are negative or too short, such
    // as 0.001 s (48 samples), are raised to 1024 samples. Rates from 8000 to 192000 Hz are taken
    // as given, with a length of rate times seconds, for example 192000 × 0.5 = 96000.
    const Case cases[] = {
        {0.0, 1.0, 44100.0, 44100},     {-48000.0, 1.0, 44100.0, 44100}, {48000.0, 0.001, 48000.0, 1024},
        {48000.0, -3.0, 48000.0, 1024}, {8000.0, 2.0, 8000.0, 16000},    {192000.0, 0.5, 192000.0, 96000},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, " + juce::String (c.seconds) + " s");
        TapeTrack track;
        // A fresh, unprepared track reports armed; after prepare it reports disarmed.
        EXPECT_TRUE (track.isArmed());
        EXPECT_TRUE (track.prepare (c.rate, c.seconds).wasOk());
        EXPECT_EQ (track.sampleRate, c.expectedRate);
        EXPECT_EQ (track.getAudio().getNumSamples(), c.expectedLength);
        EXPECT_EQ (track.getAudio().getNumChannels(), 1);
        EXPECT_FALSE (track.isArmed());
        // The defect map has the same 12000 entries for every rate and length in the table.
        EXPECT_EQ ((int)track.getHead().defects.size(), 12000);
    }
}

TEST (TapeTrackPrepare, RefusesRatesAndLengthsAReelCannotHaveAndKeepsTheTape)
{
    struct Case
    {
        double rate, seconds;
    };

    // 7999 and 192001 Hz sit just outside the accepted 8000–192000 Hz range, 3600.5 s is just over
    // an hour, and NaN tests that a non-number length is refused rather than converted.
    const Case cases[] = {{7999.0, 1.0}, {192001.0, 1.0}, {48000.0, 3600.5}, {48000.0, std::nan ("")}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, " + juce::String (c.seconds) + " s");
        // The track starts from a 1 s tape at 48 kHz, so keeping the tape means 48000 samples and
        // the old rate survive the refused prepare.
        auto track = makeTrack (1.0);
        const auto result = track.prepare (c.rate, c.seconds);
        EXPECT_TRUE (result.failed());
        EXPECT_FALSE (result.getErrorMessage().isEmpty());
        EXPECT_EQ (track.sampleRate, rate);
        EXPECT_EQ (track.getAudio().getNumSamples(), (int)rate);
    }

    // One hour at the lowest rate, 28.8 million samples, is accepted, so the hour limit includes
    // its end point.
    TapeTrack hour;
    EXPECT_TRUE (hour.prepare (8000.0, 3600.0).wasOk());
    EXPECT_EQ (hour.getAudio().getNumSamples(), 8000 * 3600);
}

TEST (TapeTrackPrepare, SameSizeKeepsTheRecordingAndTheDefectMapAnotherSizeStartsSilent)
{
    auto track = makeTrack (2.0);
    track.setArmed (true);
    // Records one second of a 1 kHz tone at unit speed, armed, so there is real audio to look for
    // after the second prepare.
    run (track, makeSine (1, (int)rate, 1000.0, rate, 0.2f), {1.0, 0.0f, true});
    // Paints a spot at the one-second mark in lane 3, so the defect map holds a value that must
    // survive both prepares below.
    track.getHead().paintSpot (rate, 3, TapeDefectKind::drag, 0.0f, 1.0f);
    const auto recorded = tapeRms (track, 0.2, 0.8);
    const auto position = track.position;
    ASSERT_GT (recorded, 0.05);

    // Preparing again at the same rate and length must leave the recording, the painted cell, the
    // position and the dirty flag as they were.
    EXPECT_TRUE (track.prepare (rate, 2.0).wasOk());
    EXPECT_NEAR (tapeRms (track, 0.2, 0.8), recorded, 1.0e-9);
    EXPECT_FLOAT_EQ (track.getHead().defects[400].lanes[3], 31.0f);
    EXPECT_EQ (track.position, position);
    EXPECT_TRUE (track.dirty.load());

    // A different length gives a silent tape and a zero recorded length, but the painted defect
    // cell is still there.
    EXPECT_TRUE (track.prepare (rate, 3.0).wasOk());
    EXPECT_EQ (tapeRms (track, 0.0, 3.0), 0.0);
    EXPECT_FLOAT_EQ (track.getHead().defects[400].lanes[3], 31.0f);
    EXPECT_EQ (track.recordedLength, 0); // a silent new tape holds no recording
}

//==============================================================================
TEST (TapeTrackRecording, RecordsAndPlaysBackSampleBySample)
{
    // Both write paths must record and play back a tone at the right level and pitch.
    for (const bool elastic : {true, false})
    {
        SCOPED_TRACE (elastic ? "elastic write" : "direct write");
        auto track = makeTrack();
        track.setArmed (true);
        const auto n = (int)rate;

        run (track, makeSine (1, n, 1000.0, rate, 0.1f), {1.0, 0.0f, true, 1, elastic});
        EXPECT_TRUE (track.dirty.load());
        // At speed 1 the position advances one sample per input sample, so one second ends at
        // 48000.
        EXPECT_NEAR (track.position, rate, 1.0e-6);
        // The recorded length may differ from the input count by up to two samples.
        EXPECT_NEAR (track.recordedLength, n, 2);

        track.setPositionSeconds (0.0);
        const auto played = run (track, silence (n), {1.0, 0.0f, false, 1, elastic});
        // Measures only the middle half of the playback, starting a quarter in, so the edges of
        // the recorded tone are left out.
        const auto level = toneAmplitude (played.getReadPointer (0, n / 4), n / 2, 1000.0, rate);
        EXPECT_GT (level, 0.05);
        EXPECT_LT (level, 0.2);
        EXPECT_NEAR (zeroCrossingFrequency (played, 0, rate, n / 4, n / 2), 1000.0, 1.0);
    }
}

TEST (TapeTrackRecording, TheHeadGapDelaysWhatThePlayHeadHears)
{
    auto track = makeTrack();
    track.setArmed (true);
    const auto n = (int)rate;
    auto burst = makeSine (1, n, 1000.0, rate, 0.3f);
    // Only the second half of the buffer carries the tone, so its onset is at a known time.
    burst.clear (0, 0, n / 2); // the tone starts at 0.5 s

    // A 100 ms head gap is 4800 samples between writing and hearing at unit speed.
    const auto out = run (track, burst, {1.0, 100.0f, true, 1});

    int onset = -1;
    // The search starts at 0.35 s so that only an onset after the tone's start at 0.5 s can be
    // found; it takes the first sample above 0.02.
    for (int i = (int)(0.35 * rate); i < n && onset < 0; ++i)
        if (std::abs (out.getSample (0, i)) > 0.02f)
            onset = i;

    // The play head should hear the tone 100 ms after it went in, at 0.6 s, within 5 ms.
    EXPECT_NEAR (onset / rate, 0.6, 0.005);
}

TEST (TapeTrackRecording, SoundOnSoundAddsToTheTapeInsteadOfReplacingIt)
{
    for (const bool elastic : {true, false})
    {
        SCOPED_TRACE (elastic ? "elastic write" : "direct write");

        for (const bool soundOnSound : {false, true})
        {
            SCOPED_TRACE (soundOnSound ? "sound on sound" : "replace");
            auto track = makeTrack();
            track.setArmed (true);
            const auto take = makeSine (1, (int)rate, 500.0, rate, 0.1f);

            // Records the take once, then rewinds and records the same take again over the same
            // stretch.
            run (track, take, {1.0, 0.0f, true, 1, elastic, soundOnSound});
            const auto first = tapeRms (track, 0.2, 0.8);
            track.setPositionSeconds (0.0);
            run (track, take, {1.0, 0.0f, true, 1, elastic, soundOnSound});

            // At speed 1 the second pass lines up in phase with the first, so adding doubles the
            // RMS from 0.2 to 0.8 s, while replacing keeps it, within 2%.
            EXPECT_NEAR (tapeRms (track, 0.2, 0.8) / first, soundOnSound ? 2.0 : 1.0, 0.02);
        }
    }
}

TEST (TapeTrackRecording, WithoutElasticWriteTheRecordingTrackKeepsExactSampleSteps)
{
    struct Case
    {
        bool armed, elastic;
        double expectedStep;
    };

    // At speed 1.3 over 1000 samples, only an armed track writing without the elastic write steps
    // exactly one sample each time (ending at 1000); an unarmed track, or one using the elastic
    // write, follows the speed to 1300.
    const Case cases[] = {{true, false, 1.0}, {false, false, 1.3}, {true, true, 1.3}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int)c.armed) + " armed, " + juce::String ((int)c.elastic) + " elastic");
        auto track = makeTrack();
        track.setArmed (c.armed);
        run (track, silence (1000), {1.3, 0.0f, true, 1, c.elastic});
        EXPECT_NEAR (track.position, 1000.0 * c.expectedStep, 1.0e-6);
    }
}

TEST (TapeTrackRecording, AStandingTapeTakesNoElasticWriteAndHasNoHiss)
{
    auto track = makeTrack();
    // Format 3 with a large hiss argument, so any hiss or write on a standing tape would show.
    applyBlockSettings (track, 3, 1.0f, 10.0f);
    track.setArmed (true);
    track.setPositionSeconds (1.0);

    // Speed 0 with recording on and monitor mode 1, starting at one second into the tape.
    const auto out = run (track, makeSine (1, 4800, 1000.0, rate, 0.5f), {0.0, 0.0f, true, 1});

    // Nothing reaches the tape anywhere, the first 2400 output samples are exactly zero, and the
    // position stays at 48000.
    EXPECT_EQ (tapeRms (track, 0.0, 3.0), 0.0);
    EXPECT_EQ (peak (out, 0, 2400), 0.0f);
    EXPECT_EQ (track.position, rate);
}

//==============================================================================
TEST (TapeTrackLoop, AWrapCrossfadesOverTwoHundredSamplesFromTheHeldOutput)
{
    auto track = makeTrack (1.0);
    // A loop from 0.1 to 0.2 s, samples 4800 to 9600, on a 1 s tape.
    track.setLoop (0.1, 0.2, true);
    track.setPositionSeconds (0.1);
    // Monitor mode 0 with silent input, so the held output before the wrap is zero.
    run (track, silence (2000), {1.0, 0.0f, false, 0}); // settle the smoothers inside the loop

    // Fifty samples before the loop end, so the 50th sample processed (index 49) is the one that
    // wraps.
    track.position = 0.2 * rate - 50.0;
    auto input = silence (400);
    input.clear();
    for (int i = 49; i < 400; ++i)
        input.setSample (0, i, 1.0f); // the input steps up on the sample that wraps

    // Position goes 9550 → 9600, wraps to 4800, then runs 350 more, ending at 5150 = 0.1 s + 350
    // samples.
    const auto out = run (track, input, {1.0, 0.0f, false, 0});

    EXPECT_NEAR (track.position, 0.1 * rate + 350.0, 1.0e-6);
    // The crossfade is linear over 200 samples from the held output (0) to the new signal (1):
    // half-way at 100 samples in, 199/200 at the last fade sample, and fully the new signal at
    // 200.
    EXPECT_NEAR (out.getSample (0, 49), 0.0f, 1.0e-5f);
    EXPECT_NEAR (out.getSample (0, 49 + 100), 0.5f, 1.0e-3f);
    EXPECT_NEAR (out.getSample (0, 49 + 199), 199.0f / 200.0f, 1.0e-3f);
    EXPECT_NEAR (out.getSample (0, 49 + 200), 1.0f, 1.0e-3f);
    // After the fade its counter rests at 200 and the fade is no longer active.
    EXPECT_FALSE (track.spliceFadeActive);
    EXPECT_EQ (track.spliceFadeCount, 200);
}

TEST (TapeTrackLoop, AnEmptyOrInvertedLoopIsIgnoredAndBackwardsPlayWrapsToTheEnd)
{
    auto track = makeTrack (1.0);
    // The start lies after the end, so the loop must be ignored: 4800 samples from 0.15 s reach
    // 0.25 s without wrapping.
    track.setLoop (0.2, 0.1, true);
    track.setPositionSeconds (0.15);
    run (track, silence (4800), {});
    EXPECT_NEAR (track.getPositionSeconds(), 0.25, 1.0e-9);
    EXPECT_FALSE (track.spliceFadeActive);

    track.setLoop (0.1, 0.2, true);
    track.setPositionSeconds (0.1);
    // Playing backwards from the loop start wraps at once to the loop end, so ten samples at speed
    // −1 leave the position at 9600 − 10.
    run (track, silence (10), {-1.0});
    EXPECT_NEAR (track.position, 0.2 * rate - 10.0, 1.0e-6);
}

//==============================================================================
TEST (TapeTrackCopy, ACopyCarriesTheTapeTheDefectsAndEveryFilterState)
{
    auto original = makeTrack();
    // Format 2, drive 2 and hiss 1, then age 0.7, so the head's noise, age and filter states are
    // all in use when the copy is taken.
    applyBlockSettings (original, 2, 2.0f, 1.0f);
    original.setArmed (true);
    original.getHead().setNoiseAndAge (1.0f, 0.7f, 18000.0f, true);
    // Records half a second of noise with a 50 ms head gap, putting audio on the tape and state in
    // every filter.
    run (original, makeNoise (1, 24000, 0.3f), {1.0, 50.0f, true, 1});

    auto copy = original;
    EXPECT_EQ (copy.getAudio().getNumSamples(), original.getAudio().getNumSamples());

    const auto more = makeNoise (1, 4800, 0.3f, 7);
    // The same further input into original and copy must give identical outputs, which only holds
    // if the copy took every piece of internal state.
    const auto a = run (original, more, {1.0, 50.0f, true, 1});
    const auto b = run (copy, more, {1.0, 50.0f, true, 1});

    for (int i = 0; i < more.getNumSamples(); ++i)
        ASSERT_EQ (a.getSample (0, i), b.getSample (0, i)) << "sample " << i;

    // Clearing the copy's tape leaves the original's recording in place, so the copy owns its own
    // audio.
    copy.getAudio().clear();
    EXPECT_GT (tapeRms (original, 0.0, 0.5), 0.01);

    // A moved-to track keeps the tape length and the dirty flag.
    auto moved = std::move (copy);
    EXPECT_EQ (moved.getAudio().getNumSamples(), original.getAudio().getNumSamples());
    EXPECT_TRUE (moved.dirty.load());
}

//==============================================================================
TEST (TapeTrackMemory, ATapeThatDoesNotFitIsReportedAndLeavesAWorkingShortTape)
{
    // Runs in a child process, whose address space is capped just above what it uses.
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    // The cap is the current resident size plus 256 MB. The statm read takes its first field and
    // assumes 4096-byte pages. An hour at 48 kHz needs about 691 MB of floats, so the allocation
    // must fail. The child exits 0 only if the failure is reported with "memory" in its message,
    // the tape falls back to minimumLength rather than keeping its old second, and recording onto
    // that short tape still gives finite output.
    EXPECT_EXIT (
        {
            auto track = makeTrack (1.0);

            rlimit limit{};
            getrlimit (RLIMIT_AS, &limit);
            const auto used = juce::File ("/proc/self/statm").loadFileAsString().getLargeIntValue() * 4096;
            limit.rlim_cur = (rlim_t)(used + 256 * 1024 * 1024);
            setrlimit (RLIMIT_AS, &limit);

            const auto result = track.prepare (rate, 3600.0); // 691 MB
            const bool reported = result.failed() && result.getErrorMessage().contains ("memory");
            const bool shortTape = track.getAudio().getNumSamples() == TapeTrack::minimumLength;
            track.setArmed (true);
            const auto out = run (track, makeSine (1, 4800, 1000.0, rate, 0.1f), {1.0, 0.0f, true, 1});
            std::exit (reported && shortTape && allFinite (out) ? 0 : 1);
        },
        ::testing::ExitedWithCode (0), "");
}

//==============================================================================
namespace
{
/** The elastic write as a plain loop over its 17 taps, each with its own sines and cosines. */
void writeElasticByTheFormula (std::vector<float>& tape, double writePoint, float value, float gate, double speed)
{
    // The tape length is used both to bound the erase and to wrap the taps.
    const auto length = (int)tape.size();
    // The integer part of the write point. Tap offsets are measured from it, and its fraction sets
    // each tap's phase.
    const auto whole = (int)writePoint;
    const auto pi = juce::MathConstants<double>::pi;

    // Erase first: the 20 samples from 10 to 29 ahead of the write, in the direction of travel,
    // are scaled by 1 − gate. Indices off either end of the tape are skipped, not wrapped.
    for (int k = 10; k < 30; ++k)
    {
        const auto index = speed < 0.0 ? whole - k : whole + k;

        if (index >= 0 && index < length)
            tape[(size_t)index] *= 1.0f - gate;
    }

    // Write second: 17 taps from −8 to +8 around the integer part, each index wrapped into the
    // tape. For a write point of 1000.25 the centre tap is at t = −0.25.
    for (int j = -8; j <= 8; ++j)
    {
        auto index = (whole + j) % length;
        index += index < 0 ? length : 0;
        const auto t = j + (whole - writePoint);
        // Near t = 0 the sinc is taken as 1, so sin(0)/0 is never evaluated.
        const auto sinc = std::abs (t) <= 1.0e-4 ? 1.0 : std::sin (pi * t) / (pi * t);
        // A Blackman-style window over a span of 16. It is 1 at t = 0 (0.42 + 0.5 + 0.08) and 0 at
        // t = ±8 (0.42 − 0.5 + 0.08).
        const auto window = 0.42 + 0.5 * std::cos (2.0 * pi * t / 16.0) + 0.08 * std::cos (4.0 * pi * t / 16.0);
        // The amplitude is scaled by |speed| capped at 1, so a head moving slower than one sample
        // per sample deposits proportionally less at each step.
        tape[(size_t)index] += (float)(window * sinc) * value * (float)juce::jmin (std::abs (speed), 1.0);
    }
}
} // namespace

TEST (TapeTrackRecording, TheElasticWriteMatchesTheWindowedSincTapByTapAcrossTheWrap)
{
    // Varispeed and wow sweep the fractional write position through every phase, forwards
    // across the tape's end and backwards across its start, the record gate opening on the
    // way (2400 samples) and fully open when the write crosses the end of the tape.
    for (const double direction : {1.0, -1.0})
    {
        for (const bool blockwise : {false, true})
        {
            SCOPED_TRACE (juce::String (direction > 0.0 ? "forwards" : "backwards") +
                          (blockwise ? ", in runs" : ", sample by sample"));
            // A 0.1 s tape is 4800 samples, so 3600 samples at speeds around 1 ± 0.3 carry the
            // write across a tape end.
            auto track = makeTrack (0.1);
            track.setArmed (true);
            const auto length = track.getAudio().getNumSamples();
            const auto n = 3600;
            const auto input = makeNoise (1, n, 0.3f, 9);

            // Settle the drive ramp with the tape standing, then record from well before the wrap.
            run (track, input, {0.0, 0.0f, false, 1});
            // Forwards starts 3000.5 samples before the end and backwards starts 3000.25 after the
            // start, so the write crosses the wrap with a fractional phase.
            track.position = direction > 0.0 ? length - 3000.5 : 3000.25;
            // auto makes a copy of the head model. The reference can then step its record chain
            // sample by sample without advancing the track's own head, which starts from the same
            // state.
            auto head = track.getHead();
            juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gate;
            // A linear ramp over 0.05 s, 2400 samples, for the record gate the formula must
            // follow.
            gate.reset ((int)std::floor (rate * 0.05));
            // An earlier take on the tape, for the erase ahead of the write to clear.
            std::vector<float> expected ((size_t)length, 0.0f);
            // The same seeded take goes onto the tape and into the expected copy, so the erase has
            // identical material to clear in both.
            juce::Random earlierTake (5);

            for (int i = 0; i < length; ++i)
            {
                expected[(size_t)i] = 0.2f * (2.0f * earlierTake.nextFloat() - 1.0f);
                track.getAudio().setSample (0, i, expected[(size_t)i]);
            }

            auto position = track.position;
            std::vector<double> speeds ((size_t)n);
            std::vector<float> out ((size_t)n);

            for (int i = 0; i < n; ++i)
            {
                // Direction times a slow ±30% sweep plus a faster 2% wobble, so the fractional
                // write position passes through every phase.
                speeds[(size_t)i] = direction * (1.0 + 0.3 * std::sin (i * 0.01) + 0.02 * std::sin (i * 0.3));
                const auto x = input.getSample (0, i);
                // Inputs below 1e-8 in magnitude are passed to the record chain as exact zeros.
                const auto recorded = head.recordSample (std::abs (x) > 1.0e-8f ? x : 0.0f, 1.0f, 1.0f);
                gate.setTargetValue (1.0f);
                const auto e = gate.getNextValue();

                // The reference writes only while the gate value is above 1e-4, and both the value
                // written and the erase are scaled by the gate.
                if (e > 1.0e-4f)
                    writeElasticByTheFormula (expected, position, e * recorded, e, speeds[(size_t)i]);

                // The write happens at the current position before the position moves by this
                // sample's speed.
                position += speeds[(size_t)i];
            }

            if (blockwise)
            {
                TapeTrack::RunSettings settings;
                settings.recording = true;
                // 2.5 ms matches the head gap given to the per-sample path below.
                settings.headGapMs = 2.5f;
                settings.monitorMode = 1;

                // Runs of 256 samples; the last one is 3600 − 3584 = 16 samples.
                for (int start = 0; start < n; start += 256)
                    track.processBlock (input.getReadPointer (0, start), speeds.data() + start, out.data() + start,
                                        std::min (256, n - start), settings);
            }
            else
            {
                for (int i = 0; i < n; ++i)
                    track.process (input.getSample (0, i), speeds[(size_t)i], 2.5f, true, 1, 0, false, true, false,
                                   false);
            }

            const auto* tape = track.getAudio().getReadPointer (0);
            double written = 0.0;

            for (int i = 0; i < length; ++i)
            {
                // A tolerance of 1e-6 allows for float rounding between the track's kernels and
                // this double-precision formula.
                ASSERT_NEAR (tape[i], expected[(size_t)i], 1.0e-6) << "tape sample " << i;
                written += std::abs (expected[(size_t)i]);
            }

            // The summed magnitude must exceed 10, so the comparison cannot pass on a tape left
            // silent.
            EXPECT_GT (written, 10.0);
            // The track's final position must equal the running sum of all speeds.
            EXPECT_NEAR (track.position, position, 1.0e-9);
        }
    }
}

TEST (TapeTrackRecording, EveryRegisterWidthWritesTheTapeBitForBitAsSampleBySample)
{
    // The elastic write's kernels come from the widest registers the processor has, and a steady
    // run of writes goes onto the tape in one sweep. Sweeps that meet every fractional phase,
    // both directions across the tape's ends, and whole samples at exactly one sample per sample
    // (where the centre tap alone is 1), over an earlier take that the erase turns into +0 and
    // -0: with every width the processor has, runs must leave the tape bit for bit as
    // sample-by-sample processing does, signs of zeros included.
    struct Case
    {
        const char* name;
        double from, speed, wow;
    };

    const Case cases[] = {
        {"varispeed and wow, forwards across the end", -2000.5, 1.0, 0.3},
        {"varispeed and wow, backwards across the start", 2000.25, -1.0, 0.3},
        {"whole samples at speed 1", 100.0, 1.0, 0.0},
        {"fast forwards", 200.5, 7.5, 0.0},
        {"slow, backwards", 3000.75, -0.2, 0.05},
    };
    using Registers = TapeTrack::WriteRegisters;
    // Counts negative zeros on the sample-by-sample tapes only, to show that the bitwise
    // comparison really meets signed zeros.
    juce::int64 negativeZeros = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<float> expected;

        // The first SSE pass, with expected still empty, is the per-sample reference; the second
        // SSE pass and the AVX pass are runs checked against it.
        for (const auto registers : {Registers::sse, Registers::sse, Registers::avx})
        {
            const bool sampleBySample = expected.empty();
            TapeTrack::setWidestWriteRegisters (registers);
            auto track = makeTrack (0.1);
            track.setArmed (true);
            const auto length = track.getAudio().getNumSamples();
            juce::Random earlierTake (5);

            for (int i = 0; i < length; ++i)
                track.getAudio().setSample (0, i, 0.2f * (2.0f * earlierTake.nextFloat() - 1.0f));

            const auto n = 3000;
            const auto input = makeNoise (1, n, 0.3f, 9);
            // A negative start counts back from the tape's end: −2000.5 on the 4800-sample tape
            // gives 2799.5.
            track.position = c.from < 0.0 ? length + c.from : c.from;
            std::vector<double> speeds ((size_t)n);
            std::vector<float> out ((size_t)n);

            // With wow 0 the speed is constant, so "whole samples at speed 1" keeps every write
            // point an integer.
            for (int i = 0; i < n; ++i)
                speeds[(size_t)i] = c.speed * (1.0 + c.wow * std::sin (i * 0.01) + 0.07 * c.wow * std::sin (i * 0.3));

            TapeTrack::RunSettings settings;
            settings.recording = true;
            settings.headGapMs = 2.5f;
            settings.monitorMode = 1;

            for (int start = 0; start < n; start += 256)
            {
                const auto count = std::min (256, n - start);

                if (sampleBySample)
                {
                    for (int i = start; i < start + count; ++i)
                        track.process (input.getSample (0, i), speeds[(size_t)i], 2.5f, true, 1, 0, false, true,
                                       false, false);
                }
                else
                {
                    track.processBlock (input.getReadPointer (0, start), speeds.data() + start, out.data() + start,
                                        count, settings);
                }
            }

            const auto* tape = track.getAudio().getReadPointer (0);

            if (sampleBySample)
            {
                // The tape left by the per-sample pass becomes the reference for both run passes
                // of this case.
                expected.assign (tape, tape + length);
                negativeZeros += std::count_if (tape, tape + length,
                                                [] (float x) { return x == 0.0f && std::signbit (x); });
                continue;
            }

            // memcmp compares bit patterns, so +0 and −0 count as different here, unlike with ==.
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (std::memcmp (&expected[(size_t)i], tape + i, sizeof (float)), 0)
                    << "tape sample " << i << ": " << expected[(size_t)i] << " against " << tape[i]
                    << ", register width " << (int)registers;
        }
    }

    // The erase ahead of the last writes left some.
    EXPECT_GT (negativeZeros, 10);
    // The width is a static setting, so it is put back to the widest before later tests run.
    TapeTrack::setWidestWriteRegisters (Registers::avx);
}

TEST (TapeTrackRecording, APunchInStartsFromTheStateTheInputLeftInTheRecordFilters)
{
    // A track armed only at the punch-in writes what a track armed all along writes: the record
    // filters ran on the input of both before recording started.
    for (const bool blockwise : {false, true})
    {
        SCOPED_TRACE (blockwise ? "in runs" : "sample by sample");
        auto armedAllAlong = makeTrack();
        applyBlockSettings (armedAllAlong, 2, 3.0f);
        // Copied before arming, so both tracks carry identical settings and filter state.
        auto punchedIn = armedAllAlong;
        armedAllAlong.setArmed (true);

        const auto input = makeNoise (1, 9600, 0.5f, 4);
        const auto recordFrom = 4800;
        std::vector<double> speeds (9600, 1.0);
        std::vector<float> out (9600);

        for (auto* track : {&armedAllAlong, &punchedIn})
        {
            for (int start = 0; start < input.getNumSamples(); start += 480)
            {
                // Recording starts at sample 4800, the start of the 11th 480-sample run.
                const bool recording = start >= recordFrom;

                // The punched-in track is armed only here, at the first recording run, after its
                // record filters have already seen 4800 samples of input.
                if (recording)
                    track->setArmed (true);

                if (blockwise)
                {
                    TapeTrack::RunSettings settings;
                    settings.recording = recording;
                    settings.monitorMode = 1;
                    settings.headGapMs = 2.5f;
                    track->processBlock (input.getReadPointer (0, start), speeds.data() + start, out.data() + start,
                                         480, settings);
                }
                else
                {
                    for (int i = start; i < start + 480; ++i)
                        track->process (input.getSample (0, i), 1.0, 2.5f, recording, 1, 0, false, true, false, false);
                }
            }
        }

        const auto* expected = armedAllAlong.getAudio().getReadPointer (0);
        const auto* actual = punchedIn.getAudio().getReadPointer (0);

        for (int i = 0; i < armedAllAlong.getAudio().getNumSamples(); ++i)
            ASSERT_NEAR (actual[i], expected[i], 1.0e-6f) << "tape sample " << i;

        // At speed 1 from position 0, the recording from sample 4800 to 9600 lands on 0.1 to 0.2 s
        // of tape, so that stretch must hold signal.
        EXPECT_GT (tapeRms (punchedIn, 0.1, 0.2), 0.01);
    }
}

//==============================================================================
TEST (TapeTrackBlock, ARunGivesExactlyWhatSampleBySampleProcessingGives)
{
    struct Case
    {
        const char* name;
        float age;
        bool loop, eqOn, eqBefore, mute, armed, recordInMiddle;
        int monitorMode;
        bool elastic, soundOnSound;
        int recordOffset;
        double direction;
    };

    // Each case switches a different part of the track: loop, EQ and its place, input muting,
    // arming, monitor mode, write path, sound on sound, record offset and direction.
    const Case cases[] = {
        {"plain playback", 0.0f, false, false, false, false, false, false, 1, true, false, 0, 1.0},
        {"aged tape with painted defects and a loop", 0.7f, true, true, false, false, false, false, 1, true, false, 0,
         1.0},
        {"input monitoring, EQ before the tape, muted input", 0.3f, false, true, true, true, false, false, 0, true,
         false, 0, 1.0},
        {"armed track, recording in the middle", 0.5f, true, false, false, false, true, true, 1, true, false, 0, 1.0},
        {"recording with a latency offset, the write behind the play head", 0.5f, true, true, false, false, true,
         true, 1, true, false, 300, 1.0},
        {"recording backwards, sound on sound", 0.2f, true, false, false, false, true, true, 1, true, true, 40, -1.0},
        {"direct write under varispeed", 0.0f, false, false, false, false, true, true, 1, false, false, 0, 1.0},
        {"direct write backwards, sound on sound", 0.5f, true, false, true, false, true, true, 0, false, true, 0, -1.0},
        {"creeping backwards, across the slowest speed the head gap follows", 0.3f, false, false, false, false, false,
         false, 1, true, false, 0, -0.05},
    };

    // Both paths of the band bank and the noise's runs: the eight bands in one wide register
    // where the processor has one, and in two narrow ones.
    for (const bool wide : {true, false})
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + (wide ? ", wide registers" : ", narrow registers"));
        // Static switches that choose the register width for the head's band bank and for the
        // noise; they stay in force until set again.
        TapeHeadModel::setWideRegistersAllowed (wide);
        TapeNoise::setWideRegistersAllowed (wide);
        auto reference = makeTrack (2.0);
        // Format 3, drive 2.5 and hiss 1 for every case, before the case's EQ, age and spots are
        // layered on.
        applyBlockSettings (reference, 3, 2.5f, 1.0f);

        if (c.eqOn)
            reference.setEq (rate, 1.5f, 0.7f, 800.0f, 1.3f);

        reference.getHead().setNoiseAndAge (1.0f, c.age, 14000.0f, true);
        // Three spots of different kinds in different lanes, at 0.3, 0.5 and 0.7 s, so the run
        // crosses defect cells.
        reference.getHead().paintSpot (0.3 * rate, 2, TapeDefectKind::flutter, 0.05f, 0.8f);
        reference.getHead().paintSpot (0.5 * rate, 5, TapeDefectKind::crinkle, 0.05f, 0.8f);
        reference.getHead().paintSpot (0.7 * rate, 0, TapeDefectKind::drag, 0.02f, 1.0f);
        // The loop sits from 0.25 to 0.6 s and is switched on only where the case asks.
        reference.setLoop (0.25, 0.6, c.loop);
        reference.setArmed (c.armed);

        auto* tape = reference.getAudio().getWritePointer (0);
        juce::Random random (3);

        // A seeded noise tape, so playback reads real material.
        for (int i = 0; i < reference.getAudio().getNumSamples(); ++i)
            tape[i] = 0.3f * (2.0f * random.nextFloat() - 1.0f);

        // Marks nearly the whole tape as recorded.
        reference.recordedLength = reference.getAudio().getNumSamples() - 1;
        // Copied after every setting and the tape are in place, so both tracks start in the same
        // state.
        auto blockwise = reference;

        const auto n = (int)(0.9 * rate);
        const auto input = makeNoise (1, n, 0.2f, 11);
        std::vector<double> speeds ((size_t)n);

        for (int i = 0; i < n; ++i)
            speeds[(size_t)i] = c.direction * (1.0 + 0.3 * std::sin (i * 0.0003) + (i > n / 2 ? -0.5 : 0.0));

        std::vector<float> expected ((size_t)n), actual ((size_t)n);

        // Runs of uneven length, with the head gap and the recording changing between runs, the
        // controls ramping from one run into the next, and later a hiss ramp without the noise
        // print (which steps the hiss twice per sample).
        for (int start = 0, run = 0; start < n; ++run)
        {
            // Run lengths cycle through 300, 437, 574, 711 and 848.
            const auto length = std::min (n - start, 300 + 137 * (run % 5));

            for (auto* track : {&reference, &blockwise})
            {
                // Both tracks change gain, drive and trim at run 8, so the smoothers are still
                // ramping across run boundaries.
                if (run == 8)
                {
                    track->setOutputGain (0.6f);
                    track->setDrive (1.7f);
                    track->setTrim (1.3f);
                }

                // Run 30 falls about 17000 samples in, well inside the 43200-sample run, so the
                // hiss ramp really happens.
                if (run == 30)
                    track->getHead().setNoiseAndAge (0.4f, c.age, 14000.0f, false);
            }
            TapeTrack::RunSettings settings;
            // The head gap alternates between 40 and 120 ms from run to run, so it is always
            // gliding.
            settings.headGapMs = run % 2 == 0 ? 40.0f : 120.0f;
            // Recording covers runs 20 to 24 only, in the cases that ask for it.
            settings.recording = c.recordInMiddle && run >= 20 && run < 25;
            settings.monitorMode = c.monitorMode;
            settings.muteInputMonitor = c.mute;
            settings.eqBeforeTape = c.eqBefore;
            settings.elasticWrite = c.elastic;
            settings.soundOnSound = c.soundOnSound;
            settings.recordOffsetSamples = c.recordOffset;

            // The reference receives exactly the run settings, through process's arguments in the
            // same order.
            for (int i = start; i < start + length; ++i)
                expected[(size_t)i] = reference.process (
                    input.getSample (0, i), speeds[(size_t)i], settings.headGapMs, settings.recording,
                    settings.monitorMode, settings.recordOffsetSamples, settings.muteInputMonitor, settings.elasticWrite,
                    settings.eqBeforeTape, settings.soundOnSound);

            blockwise.processBlock (input.getReadPointer (0, start), speeds.data() + start, actual.data() + start,
                                    length, settings);
            start += length;
        }

        ASSERT_NO_FATAL_FAILURE (expectSameOutputAndTape (expected, actual, reference, blockwise));

        // Beyond output and tape, the position, held output, meter, the head's wander and its
        // random seed must all end equal.
        EXPECT_EQ (reference.position, blockwise.position);
        EXPECT_EQ (reference.lastOutput, blockwise.lastOutput);
        EXPECT_EQ (reference.meterLevel, blockwise.meterLevel);
        EXPECT_EQ (reference.getHead().wander, blockwise.getHead().wander);
        EXPECT_EQ (reference.getHead().random.getSeed(), blockwise.getHead().random.getSeed());
        EXPECT_EQ (reference.recordedLength, blockwise.recordedLength);
        EXPECT_GT (rms (input, 0), 0.0);
    }

    // Puts both static switches back to wide for later tests.
    TapeHeadModel::setWideRegistersAllowed (true);
    TapeNoise::setWideRegistersAllowed (true);
}

TEST (TapeTrackBlock, ARecordingRunReadsWhatTheWritesBeforeEachSampleLeft)
{
    // A run may do its writes before its reads only where no read can reach a sample a later
    // write touches. Play heads close behind the record head and far behind it, with defects
    // that pull the read position back and forth (flutter, drag, dropouts all over the lanes),
    // in both directions: every run must give what sample-by-sample processing gives.
    struct Case
    {
        const char* name;
        float gapMs;
        // The defect layouts are coded as 0 to 3; the branches below paint each one.
        int defects; // 0 none, 1 flutter and drag, 2 dropouts in every lane, 3 flutter in lone cells
        double direction;
        int recordOffset;
    };

    const Case cases[] = {
        {"play head 2.5 ms behind, clean tape", 2.5f, 0, 1.0, 0},
        {"play head 2.5 ms behind, flutter and drag", 2.5f, 1, 1.0, 0},
        {"play head 2.5 ms behind, dropouts", 2.5f, 2, 1.0, 0},
        {"play head 0.8 ms behind, flutter and drag", 0.8f, 1, 1.0, 0},
        {"play head 0.25 ms behind, flutter and drag", 0.25f, 1, 1.0, 0},
        {"play head at the record head", 0.0f, 0, 1.0, 0},
        {"backwards, 2.5 ms, flutter and drag", 2.5f, 1, -1.0, 0},
        {"backwards, 0.5 ms, clean", 0.5f, 0, -1.0, 0},
        {"backwards, 0.8 ms, dropouts", 0.8f, 2, -1.0, 0},
        {"write 100 samples behind the record head", 1.0f, 1, 1.0, 100},
        // A run of reads spans four or five cells: with flutter in every seventh cell alone,
        // many runs have it only in the cell under their first read.
        {"play head 0.8 ms behind, flutter in lone cells", 0.8f, 3, 1.0, 0},
        {"backwards, 0.8 ms, flutter in lone cells", 0.8f, 3, -1.0, 0},
    };

    for (const bool wide : {true, false})
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + (wide ? ", wide registers" : ", narrow registers"));
        TapeHeadModel::setWideRegistersAllowed (wide);
        TapeNoise::setWideRegistersAllowed (wide);
        auto reference = makeTrack (1.0);
        applyBlockSettings (reference, 2, 2.0f, 1.0f);
        reference.setArmed (true);
        auto& head = reference.getHead();

        // Paints at 0.05, 0.15 and so on every 0.1 s to 0.85 s across the 1 s tape.
        for (double at = 0.05; at < 0.95; at += 0.1)
        {
            if (c.defects == 1)
            {
                // Four lanes of flutter swing the read up to 40 samples either way.
                for (const int lane : {1, 3, 4, 5})
                    head.paintSpot (at * rate, lane, TapeDefectKind::flutter, 0.03f, 1.0f);

                // Drag 0.05 s after each flutter spot, in lane 6.
                head.paintSpot ((at + 0.05) * rate, 6, TapeDefectKind::drag, 0.02f, 1.0f);
            }
            else if (c.defects == 2)
            {
                for (int lane = 0; lane < TapeDefectCell::numLanes; ++lane)
                    head.paintSpot (at * rate, lane, TapeDefectKind::dropout, 0.04f, 1.0f);
            }
        }

        if (c.defects == 3)
        {
            // Flutter of zero width in the middle of every seventh cell, from cell 3, in the same
            // four lanes.
            for (int cell = 3; cell < (int)TapeHeadModel::cellsPerSecond; cell += 7)
                for (const int lane : {1, 3, 4, 5})
                    head.paintSpot ((cell + 0.5) / TapeHeadModel::cellsPerSecond * rate, lane,
                                    TapeDefectKind::flutter, 0.0f, 1.0f);
        }

        // Forwards starts at 0.1 s and backwards at 0.9 s, leaving room for the 0.6 s run at
        // speeds around 1.
        reference.setPositionSeconds (c.direction > 0.0 ? 0.1 : 0.9);
        auto blockwise = reference;

        const auto n = (int)(0.6 * rate);
        const auto input = makeNoise (1, n, 0.3f, 21);
        std::vector<double> speeds ((size_t)n);

        for (int i = 0; i < n; ++i)
            speeds[(size_t)i] = c.direction * (1.0 + 0.3 * std::sin (i * 0.0005) + 0.02 * std::sin (i * 0.3));

        std::vector<float> expected ((size_t)n), actual ((size_t)n);
        TapeTrack::RunSettings settings;
        settings.headGapMs = c.gapMs;
        settings.recording = true;
        settings.monitorMode = 1;
        settings.recordOffsetSamples = c.recordOffset;

        // Runs of 512 samples; the last of the 28800 is 128 long.
        for (int start = 0; start < n; start += 512)
        {
            const auto length = std::min (512, n - start);

            for (int i = start; i < start + length; ++i)
                expected[(size_t)i] = reference.process (input.getSample (0, i), speeds[(size_t)i], c.gapMs, true, 1,
                                                         c.recordOffset, false, true, false, false);

            blockwise.processBlock (input.getReadPointer (0, start), speeds.data() + start, actual.data() + start,
                                    length, settings);
        }

        ASSERT_NO_FATAL_FAILURE (expectSameOutputAndTape (expected, actual, reference, blockwise));

        // The output must carry real level, so the bitwise match cannot pass on silence.
        EXPECT_GT (rms (actual.data(), n), 0.01);
    }

    TapeHeadModel::setWideRegistersAllowed (true);
    TapeNoise::setWideRegistersAllowed (true);
}

TEST (TapeTrackBlock, APrintedNoiseWithTheWanderAtItsLimitsGivesWhatSampleBySampleGives)
{
    // The walk of the worn bands' wander stays inside [-1, 1] by itself; a wander that starts
    // outside it (or at its edge) is held there by the clamp. The printed noise follows the
    // wander: output and tape must match sample-by-sample processing bit for bit, with the
    // head on the tape all along and with it running off the start of the tape.
    struct Case
    {
        const char* name;
        float wander;
        double startSeconds, direction;
    };

    const Case cases[] = {
        {"far above", 5.0f, 0.5, 1.0},
        {"far below", -3.0f, 0.5, 1.0},
        {"at the top", 1.0f, 0.5, 1.0},
        {"just inside the bottom", -0.9999f, 0.5, 1.0},
        {"far above, the play head running off the start", 4.0f, 0.02, -1.0},
    };

    for (const bool wide : {true, false})
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + (wide ? ", wide registers" : ", narrow registers"));
        TapeNoise::setWideRegistersAllowed (wide);
        auto reference = makeTrack (1.0);
        applyBlockSettings (reference, 2, 2.0f, 1.0f);
        reference.getHead().setNoiseAndAge (1.0f, 0.0f, 14000.0f, true);
        reference.getHead().hissLevel.setCurrentAndTargetValue (1.0f); // the steady hiss of a running reel
        reference.setArmed (true);
        // Backwards runs start at 0.02 s, sample 960, so the 2048 steps at speed −1 pass the start
        // of the tape about halfway through.
        reference.setPositionSeconds (c.startSeconds);
        // Set directly after setNoiseAndAge, so the run starts with the wander where the case puts
        // it, even outside [−1, 1].
        reference.getHead().wander = c.wander;
        auto blockwise = reference;

        const auto n = 2048;
        const auto input = makeNoise (1, n, 0.3f, 8);
        std::vector<double> speeds ((size_t)n, c.direction);
        std::vector<float> expected ((size_t)n), actual ((size_t)n);
        TapeTrack::RunSettings settings;
        settings.headGapMs = 2.5f;
        settings.recording = true;
        settings.monitorMode = 1;

        // The reference runs all 2048 samples in one loop, while the copy goes through four runs
        // of 512.
        for (int i = 0; i < n; ++i)
            expected[(size_t)i] = reference.process (input.getSample (0, i), c.direction, 2.5f, true, 1, 0, false,
                                                     true, false, false);

        for (int start = 0; start < n; start += 512)
            blockwise.processBlock (input.getReadPointer (0, start), speeds.data() + start, actual.data() + start, 512,
                                    settings);

        ASSERT_NO_FATAL_FAILURE (expectSameOutputAndTape (expected, actual, reference, blockwise));

        EXPECT_EQ (reference.getHead().wander, blockwise.getHead().wander);
        // Whatever it started at, the wander must end within [−1, 1].
        EXPECT_LE (std::abs (blockwise.getHead().wander), 1.0f);
        EXPECT_EQ (reference.getHead().random.getSeed(), blockwise.getHead().random.getSeed());
    }

    TapeNoise::setWideRegistersAllowed (true);
}

TEST (TapeTrackBlock, AGroupGivesEveryTrackExactlyWhatItsOwnRunGives)
{
    // Tracks of one group in every state the shared filter chains meet: the usual case side
    // by side, and tracks that leave it (a format with a flat section, a bandwidth ramp, a
    // loop's splice thump, a play head off the tape, a recording, a tape that is missing).
    // The reads go two heads in one loop: worn tapes with cells changing mid-run, a loop's
    // wrap, and recordings whose play head is close enough to read each write at once (which
    // read alone, write by write) or far enough to read after all the writes.
    struct Member
    {
        int format;
        float age;
        bool loop, recording, eq, noTape;
        double startSeconds;
        float recordGapMs = 2.5f;
    };

    // Four groups of four, three, two and four members. They mix formats 0, 2 and 3, loops,
    // recording, EQ, a track never prepared, a start of 0.001 s and a 0.2 ms record gap, so the
    // group path meets each case it has to leave.
    const std::vector<std::vector<Member>> groups = {
        {{2, 0.0f, false, false, false, false, 0.5}, {3, 0.5f, false, false, true, false, 0.6},
         {2, 0.3f, true, false, false, false, 0.4}, {3, 0.0f, false, true, true, false, 0.7}},
        {{2, 0.2f, false, false, true, false, 0.5}, {0, 0.0f, false, false, false, false, 0.5},
         {3, 0.0f, false, false, false, false, 0.001}},
        {{3, 0.4f, false, false, false, false, 0.8}, {2, 0.0f, false, false, false, true, 0.5}},
        {{2, 0.5f, false, true, false, false, 0.5, 0.2f}, {3, 0.5f, true, false, true, false, 0.46},
         {2, 0.5f, false, true, false, false, 0.6}, {0, 0.5f, false, false, false, false, 0.7}},
    };

    for (const bool wide : {true, false})
    for (size_t g = 0; g < groups.size(); ++g)
    {
        SCOPED_TRACE ("group " + juce::String ((int)g) + (wide ? ", wide registers" : ", narrow registers"));
        TapeHeadModel::setWideRegistersAllowed (wide);
        const auto& members = groups[g];
        const auto count = (int)members.size();
        std::vector<TapeTrack> alone, together;

        for (const auto& m : members)
        {
            TapeTrack track;

            // A member without tape is never prepared; it is still set up and run with the others.
            if (! m.noTape)
            {
                EXPECT_TRUE (track.prepare (rate, 2.0).wasOk());
                auto* tape = track.getAudio().getWritePointer (0);
                // Each member's tape uses its own seed, 17 plus its place in the group.
                juce::Random random (17 + (int)alone.size());

                for (int i = 0; i < track.getAudio().getNumSamples(); ++i)
                    tape[i] = 0.3f * (2.0f * random.nextFloat() - 1.0f);

                track.recordedLength = track.getAudio().getNumSamples() - 1;
            }

            // Applied to unprepared members as well, with the track's default sample rate.
            applyBlockSettings (track, m.format, 2.0f, 1.0f);
            track.getHead().setNoiseAndAge (1.0f, m.age, 12000.0f, true);

            if (m.eq)
                track.setEq (rate, 1.4f, 0.8f, 900.0f, 1.2f);

            // Every member has the same loop bounds; only some switch it on.
            track.setLoop (0.45, 0.55, m.loop);
            track.setArmed (m.recording);
            track.setPositionSeconds (m.startSeconds);
            alone.push_back (track);
            together.push_back (track);
        }

        const auto n = (int)(0.3 * rate);
        std::vector<juce::AudioBuffer<float>> inputs;
        std::vector<std::vector<float>> expected ((size_t)count, std::vector<float> ((size_t)n)),
            actual ((size_t)count, std::vector<float> ((size_t)n));

        for (int t = 0; t < count; ++t)
            inputs.push_back (makeNoise (1, n, 0.2f, 30 + t));

        std::vector<double> speeds ((size_t)n);

        for (int i = 0; i < n; ++i)
            speeds[(size_t)i] = 1.0 + 0.2 * std::sin (i * 0.001) + 0.01 * std::sin (i * 0.07);

        // Scratch sized for the largest group, handed to processBlockGroup and reused across all
        // its runs.
        std::vector<TapeTrack::RunScratch> scratch (TapeTrack::maxGroup);

        // Runs of uneven length (some not a multiple of four), the bandwidth moving midway.
        for (int start = 0, run = 0; start < n; ++run)
        {
            // Run lengths cycle through 97, 158, 219 and 280, two of which are not multiples of
            // four.
            const auto length = std::min (n - start, 97 + 61 * (run % 4));
            std::vector<TapeTrack::RunSettings> settings ((size_t)count);
            std::vector<TapeTrack*> group;
            std::vector<const float*> in;
            std::vector<float*> out;

            for (int t = 0; t < count; ++t)
            {
                auto& s = settings[(size_t)t];
                // Recording members use their short record gap and the others use 60 ms.
                s.headGapMs = members[(size_t)t].recording ? members[(size_t)t].recordGapMs : 60.0f;
                // Recording members start writing at run 3.
                s.recording = members[(size_t)t].recording && run >= 3;
                // Monitor modes alternate between members, so a group mixes them.
                s.monitorMode = t % 2 == 0 ? 1 : 0;

                // The bandwidth moves to 8000 Hz on both copies at run 10.
                if (run == 10)
                {
                    alone[(size_t)t].getHead().setNoiseAndAge (1.0f, members[(size_t)t].age, 8000.0f, true);
                    together[(size_t)t].getHead().setNoiseAndAge (1.0f, members[(size_t)t].age, 8000.0f, true);
                }

                // Each lone copy runs through processBlock, while the pointers of the group copies
                // are collected for one group call.
                alone[(size_t)t].processBlock (inputs[(size_t)t].getReadPointer (0, start), speeds.data() + start,
                                               expected[(size_t)t].data() + start, length, s);
                group.push_back (&together[(size_t)t]);
                in.push_back (inputs[(size_t)t].getReadPointer (0, start));
                out.push_back (actual[(size_t)t].data() + start);
            }

            // All members share one speed slice; each has its own input, output and settings.
            TapeTrack::processBlockGroup (group.data(), in.data(), speeds.data() + start, out.data(), settings.data(),
                                          count, length, scratch.data());
            start += length;
        }

        for (int t = 0; t < count; ++t)
        {
            SCOPED_TRACE ("track " + juce::String (t));

            for (int i = 0; i < n; ++i)
                ASSERT_EQ (expected[(size_t)t][(size_t)i], actual[(size_t)t][(size_t)i]) << "sample " << i;

            const auto& a = alone[(size_t)t];
            const auto& b = together[(size_t)t];
            EXPECT_EQ (a.position, b.position);
            EXPECT_EQ (a.lastOutput, b.lastOutput);
            EXPECT_EQ (a.meterLevel, b.meterLevel);
            // The head's filter states and bandwidth smoother must end equal too, not only the
            // audio.
            EXPECT_EQ (a.getHead().bandwidthState, b.getHead().bandwidthState);
            EXPECT_EQ (a.getHead().formatHighShelf.v1, b.getHead().formatHighShelf.v1);
            EXPECT_EQ (a.getHead().deEmphasisFilter.v2, b.getHead().deEmphasisFilter.v2);
            EXPECT_EQ (a.getHead().bandwidth.getCurrentValue(), b.getHead().bandwidth.getCurrentValue());
            EXPECT_EQ (a.recordedLength, b.recordedLength);

            for (int i = 0; i < a.getAudio().getNumSamples(); ++i)
                ASSERT_EQ (a.getAudio().getSample (0, i), b.getAudio().getSample (0, i)) << "tape sample " << i;
        }

        // Wraps track 0's output in a buffer that refers to it without copying; the temporary
        // pointer vector lasts to the end of the statement.
        EXPECT_GT (rms (juce::AudioBuffer<float> (std::vector<float*> {actual[0].data()}.data(), 1, n), 0), 0.001);
    }

    TapeHeadModel::setWideRegistersAllowed (true);
}

TEST (TapeTrackBlock, ATrackTakesTheMotionOfTheTrackBeforeItOnlyWhenItMovesAlike)
{
    // Two tracks run one after the other through the same scratch, as the groups of a reel do:
    // alike, the second takes the first one's motion; differing in any one thing the motion
    // follows from, it must work out its own. Either way each gives exactly its own run.
    struct Case
    {
        const char* name;
        // Alters the second track, its settings or its speeds before the runs, so that it differs
        // from the first in exactly one respect.
        std::function<void (TapeTrack&, TapeTrack::RunSettings&, std::vector<double>&)> change;
        bool recording = false;
        double startSeconds = 0.5;
        bool loop = true;
    };

    // Leaves the second track identical to the first.
    const auto alike = [] (TapeTrack&, TapeTrack::RunSettings&, std::vector<double>&) {};
    const std::vector<Case> cases = {
        {"alike", alike},
        {"alike and recording", alike, true},
        {"alike, reading off the end of the tape", alike, false, 1.97, false},
        {"a quarter sample further on",
         [] (TapeTrack& t, TapeTrack::RunSettings&, std::vector<double>&)
         { t.position += 0.25; }},
        {"not looping", [] (TapeTrack& t, TapeTrack::RunSettings&, std::vector<double>&) { t.setLoop (0.45, 0.55, false); }},
        {"another loop end",
         [] (TapeTrack& t, TapeTrack::RunSettings&, std::vector<double>&) { t.setLoop (0.45, 0.5501, true); }},
        {"another head gap", [] (TapeTrack&, TapeTrack::RunSettings& s, std::vector<double>&) { s.headGapMs = 59.0f; }},
        {"the same head gap, still gliding to it",
         [] (TapeTrack& t, TapeTrack::RunSettings&, std::vector<double>&) { t.headGapMs.setCurrentAndTargetValue (50.0f); }},
        {"a longer tape",
         [] (TapeTrack& t, TapeTrack::RunSettings&, std::vector<double>&)
         {
             // The position is saved and put back around the prepare, so the tape length is the
             // only thing that differs.
             const auto at = t.position;
             EXPECT_TRUE (t.prepare (rate, 2.1).wasOk());
             t.position = at;
         },
         false, 1.97, false},
        {"recording without the elastic write",
         [] (TapeTrack&, TapeTrack::RunSettings& s, std::vector<double>&) { s.elasticWrite = false; }, true},
        // Moving alike, but writing where its play head reads: it may not take the first
        // track's word that its reads stay clear of its writes.
        {"recording with the write point back at the play head",
         [] (TapeTrack&, TapeTrack::RunSettings& s, std::vector<double>&)
         { s.recordOffsetSamples = (int)(0.06 * rate); },
         true},
        {"one speed a little off",
         [] (TapeTrack&, TapeTrack::RunSettings&, std::vector<double>& speeds)
         { speeds[300] += 1.0e-3; }},
    };

    // 12000 samples, with a speed that drifts by ±20% and wobbles by 1%.
    const auto n = (int)(0.25 * rate);
    std::vector<double> speeds ((size_t)n);

    for (int i = 0; i < n; ++i)
        speeds[(size_t)i] = 1.0 + 0.2 * std::sin (i * 0.001) + 0.01 * std::sin (i * 0.07);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TapeTrack first;
        EXPECT_TRUE (first.prepare (rate, 2.0).wasOk());
        auto* tape = first.getAudio().getWritePointer (0);
        juce::Random random (5);

        for (int i = 0; i < first.getAudio().getNumSamples(); ++i)
            tape[i] = 0.3f * (2.0f * random.nextFloat() - 1.0f);

        first.recordedLength = first.getAudio().getNumSamples() - 1;
        applyBlockSettings (first, 2, 2.0f, 1.0f);
        first.setArmed (c.recording);
        first.setLoop (0.45, 0.55, c.loop);
        first.setPositionSeconds (c.startSeconds);

        TapeTrack::RunSettings firstSettings;
        firstSettings.headGapMs = 60.0f;
        firstSettings.recording = c.recording;
        firstSettings.monitorMode = 1;

        // The head gap settles with the tape standing, so that the tracks move alike from the start.
        {
            // 1024 samples at speed 0 without recording, so the head gap's smoother reaches 60 ms
            // before the copy is taken.
            auto settling = firstSettings;
            settling.recording = false;
            const std::vector<double> still (1024, 0.0);
            std::vector<float> in (still.size()), out (still.size());
            first.processBlock (in.data(), still.data(), out.data(), (int)still.size(), settling);
        }

        // Copied after settling, then changed by the case.
        auto second = first;
        auto secondSettings = firstSettings;
        auto secondSpeeds = speeds;
        c.change (second, secondSettings, secondSpeeds);

        std::vector<TapeTrack> alone = {first, second};
        std::vector<TapeTrack> inTurn = {first, second};
        const std::vector<TapeTrack::RunSettings> settings = {firstSettings, secondSettings};
        const std::vector<const std::vector<double>*> trackSpeeds = {&speeds, &secondSpeeds};
        const auto input = makeNoise (1, n, 0.2f, 3);
        std::vector<std::vector<float>> expected (2, std::vector<float> ((size_t)n)),
            actual (2, std::vector<float> ((size_t)n));
        // One scratch shared by both tracks, so the second group call can see what the first one
        // left in it.
        std::vector<TapeTrack::RunScratch> scratch (TapeTrack::maxGroup);

        for (int start = 0, run = 0; start < n; ++run)
        {
            // Run lengths cycle through 97, 150 and 203.
            const auto length = std::min (n - start, 97 + 53 * (run % 3));

            for (int t = 0; t < 2; ++t)
            {
                const auto* in = input.getReadPointer (0, start);
                const auto* at = trackSpeeds[(size_t)t]->data() + start;
                auto* out = actual[(size_t)t].data() + start;
                auto* track = &inTurn[(size_t)t];
                // Each track is run alone through processBlock for the reference, and its twin
                // through a one-member group call.
                alone[(size_t)t].processBlock (in, at, expected[(size_t)t].data() + start, length, settings[(size_t)t]);
                // The first track's group call goes before the second's in every run, using the
                // same scratch, as successive groups of a reel would.
                TapeTrack::processBlockGroup (&track, &in, at, &out, &settings[(size_t)t], 1, length, scratch.data());
            }

            start += length;
        }

        for (int t = 0; t < 2; ++t)
        {
            SCOPED_TRACE ("track " + juce::String (t));

            for (int i = 0; i < n; ++i)
                ASSERT_EQ (expected[(size_t)t][(size_t)i], actual[(size_t)t][(size_t)i]) << "sample " << i;

            EXPECT_EQ (alone[(size_t)t].position, inTurn[(size_t)t].position);
            EXPECT_EQ (alone[(size_t)t].lastOutput, inTurn[(size_t)t].lastOutput);

            for (int i = 0; i < alone[(size_t)t].getAudio().getNumSamples(); ++i)
                ASSERT_EQ (alone[(size_t)t].getAudio().getSample (0, i), inTurn[(size_t)t].getAudio().getSample (0, i))
                    << "tape sample " << i;
        }

        // The second track's output must carry signal, so the equality checks cannot pass on
        // silence.
        EXPECT_GT (rms (juce::AudioBuffer<float> (std::vector<float*> {actual[1].data()}.data(), 1, n), 0), 0.001);
    }
}
