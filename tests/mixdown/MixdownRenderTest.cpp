#include "tests/mixdown/MixdownFixture.h"

#include "effects/BuiltInEffects.h"
#include "tests/support/AudioTestUtils.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/Waits.h"

namespace
{
namespace Id = ParameterIds;
using namespace AudioTestUtils;
using Outcome = OfflineRenderResult::Outcome;

constexpr double rate = 44100.0;

class MixdownRenderTest : public MixdownProcessorTest
{
protected:
    void SetUp() override
    {
        makeReel (8, 25.0, rate);
        p.prepareToPlay (rate, 512);

        // A steady machine with the playback head at the record head, so that pitch, level and
        // timing can be measured.
        for (auto* id : {Id::WOW, Id::FLUTTER, Id::DIGITAL_FINGER, Id::AGE, Id::NOISE, Id::TIME})
            setParameter (id, 0.0f);

        setParameter (Id::DISABLE_NOISE, 1.0f);

        // The mixdown plays what the tracks monitor: their tapes.
        for (int k = 1; k <= 8; ++k)
            setParameter (Id::forTrack (Id::MON_, k), 1.0f);
    }

    /** Track k's tape: a tone of the frequency from the time on, silence before. */
    void recordTone (int k, double frequency, double fromSeconds, float amplitude = 0.5f)
    {
        auto& track = p.tracks[(size_t)k];
        auto* tape = track.getAudio().getWritePointer (0);
        const auto from = (int)(fromSeconds * rate);

        for (int i = 0; i < track.getAudio().getNumSamples(); ++i)
            tape[i] = i < from ? 0.0f : amplitude * (float)std::sin (twoPi * frequency * (i - from) / rate);

        track.recordedLength = track.getAudio().getNumSamples();
    }

    OfflineRenderResult render (const juce::File& target, double start, double end, bool ignoreVarispeed = true,
                                juce::Array<int> excluded = {}, std::function<bool (float)> progress = {})
    {
        return p.renderOfflineMixdown (target, start, end, std::move (progress), std::move (excluded), ignoreVarispeed);
    }

    /** Names of the files in the temporary folder, to find left-over partial files. */
    juce::StringArray filesInFolder()
    {
        juce::StringArray names;

        for (const auto& entry : juce::RangedDirectoryIterator (
                 temp.getFile(), false, "*", juce::File::findFiles | juce::File::ignoreHiddenFiles * 0))
            names.add (entry.getFile().getFileName());

        names.sort (true);
        return names;
    }
};
} // namespace

TEST_F (MixdownRenderTest, TenSecondsAreExactlyTenSecondsFromTheStartPoint)
{
    recordTone (0, 1000.0, 10.0);
    p.tracks[0].setPositionSeconds (3.0);
    const auto target = temp / "mix.wav";

    const auto result = render (target, 10.0, 20.0);
    ASSERT_TRUE (result.wasFinished()) << result.error;
    EXPECT_EQ (result.samplesWritten, 441000);

    const auto file = readAudioFile (target);
    ASSERT_EQ (file.audio.getNumChannels(), 2);
    EXPECT_EQ (file.audio.getNumSamples(), 441000);
    EXPECT_EQ (file.bits, 24);
    EXPECT_EQ (file.rate, rate);
    EXPECT_TRUE (allFinite (file.audio));

    // The tone starts at 10 s of tape, so the file has it from its first moments (the tape
    // before, rendered as pre-roll, is silent and not written).
    EXPECT_NEAR (zeroCrossingFrequency (file.audio, 0, rate), 1000.0, 5.0);
    const auto steady = rms (file.audio, 0, 200000, 44100);
    EXPECT_GT (steady, 0.01);
    EXPECT_GT (rms (file.audio, 0, 2205, 2205), steady * 0.5);

    // Centre pan: both sides alike. The live tape is back where it was and processing runs.
    EXPECT_NEAR (rms (file.audio, 1, 200000, 44100), steady, steady * 0.01);
    EXPECT_NEAR (p.tracks[0].getPositionSeconds(), 3.0, 1.0e-9);
    EXPECT_FALSE (p.isSuspended());
}

TEST_F (MixdownRenderTest, HalfSpeedDoublesTheLengthAndHalvesThePitch)
{
    recordTone (0, 1000.0, 0.0);
    setParameter (Id::VARISPEED, 0.5f);
    const auto target = temp / "slow.wav";

    const auto result = render (target, 2.0, 4.0, false);
    ASSERT_TRUE (result.wasFinished()) << result.error;

    const auto file = readAudioFile (target);
    EXPECT_EQ (file.audio.getNumSamples(), 176400);
    EXPECT_NEAR (zeroCrossingFrequency (file.audio, 0, rate), 500.0, 5.0);

    // Ignoring the varispeed gives the nominal length and pitch.
    ASSERT_TRUE (render (target, 2.0, 4.0, true).wasFinished());
    const auto nominal = readAudioFile (target);
    EXPECT_EQ (nominal.audio.getNumSamples(), 88200);
    EXPECT_NEAR (zeroCrossingFrequency (nominal.audio, 0, rate), 1000.0, 5.0);
}

TEST_F (MixdownRenderTest, CancelStopsAndLeavesTheOldFileAlone)
{
    recordTone (0, 1000.0, 0.0);
    const auto target = temp / "mix.wav";
    ASSERT_TRUE (target.replaceWithText ("an earlier mixdown"));
    const auto before = filesInFolder();

    int calls = 0;
    const auto result = render (target, 0.0, 20.0, true, {},
                                [&] (float fraction)
                                {
                                    EXPECT_GE (fraction, 0.0f);
                                    EXPECT_LE (fraction, 1.0f);
                                    return ++calls < 2;
                                });

    EXPECT_TRUE (result.wasCancelled());
    EXPECT_EQ (calls, 2);
    EXPECT_EQ (result.samplesWritten, 100 * 512 - (int)(0.0 * rate)); // two reports of 50 blocks
    EXPECT_EQ (target.loadFileAsString(), "an earlier mixdown");
    EXPECT_EQ (filesInFolder(), before);
    EXPECT_FALSE (p.isSuspended());

    // Without an earlier file, a cancel leaves none.
    const auto fresh = temp / "fresh.wav";
    EXPECT_TRUE (render (fresh, 0.0, 20.0, true, {}, [] (float) { return false; }).wasCancelled());
    EXPECT_FALSE (fresh.exists());
    EXPECT_EQ (filesInFolder(), before);
}

TEST_F (MixdownRenderTest, ImpossibleRendersAreRefusedWithoutTouchingTheTarget)
{
    recordTone (0, 1000.0, 0.0);
    const auto target = temp / "mix.wav";
    ASSERT_TRUE (target.replaceWithText ("an earlier mixdown"));

    setParameter (Id::REVERSE, 1.0f);
    auto result = render (target, 0.0, 1.0, false);
    EXPECT_TRUE (result.failed());
    EXPECT_FALSE (result.error.isEmpty());
    EXPECT_EQ (target.loadFileAsString(), "an earlier mixdown");
    setParameter (Id::REVERSE, 0.0f);

    // A folder that does not exist.
    result = render ((temp / "missing").getChildFile ("mix.wav"), 0.0, 1.0);
    EXPECT_TRUE (result.failed());
    EXPECT_FALSE ((temp / "missing").exists());
    EXPECT_FALSE (p.isSuspended());
}

TEST_F (MixdownRenderTest, ARenderTheDiskCannotHoldFailsAndLeavesTheOldFile)
{
    recordTone (0, 1000.0, 0.0);
    const auto reference = temp / "reference.wav";
    ASSERT_TRUE (render (reference, 0.0, 1.0).wasFinished());
    const auto wholeFile = reference.getSize();
    ASSERT_TRUE (reference.deleteFile());

    const auto target = temp / "mix.wav";
    ASSERT_TRUE (target.replaceWithText ("an earlier mixdown"));
    const auto before = filesInFolder();

    // The disk fills half way, or with the last bytes of the audio, which a buffered stream
    // would only write as it closed.
    for (const auto room : {wholeFile / 2, wholeFile - 100})
    {
        SCOPED_TRACE (room);
        OfflineRenderResult result;
        {
            const FileSizeLimit disk (room);
            ASSERT_TRUE (disk.isSet());
            result = render (target, 0.0, 1.0);
        }

        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.error.contains ("is the disk full?")) << result.error;
        EXPECT_EQ (target.loadFileAsString(), "an earlier mixdown");
        EXPECT_EQ (filesInFolder(), before);
    }
}

TEST_F (MixdownRenderTest, TheExtensionChoosesTheFormat)
{
    recordTone (0, 1000.0, 0.0);

    for (auto [name, formatName] :
         {std::pair{"mix.flac", "FLAC file"}, std::pair{"mix.aiff", "AIFF file"}, std::pair{"mix.xyz", "WAV file"}})
    {
        SCOPED_TRACE (name);
        ASSERT_TRUE (render (temp / name, 1.0, 2.0).wasFinished());
        const auto file = readAudioFile (temp / name);
        EXPECT_EQ (file.formatName, formatName);
        EXPECT_EQ (file.audio.getNumSamples(), 44100);
        EXPECT_EQ (file.bits, 24);
    }
}

TEST_F (MixdownRenderTest, MuteSoloAndExclusion)
{
    recordTone (0, 1000.0, 0.0);
    recordTone (1, 300.0, 0.0);
    const auto target = temp / "mix.wav";

    auto levelOf = [&] (juce::Array<int> excluded)
    {
        EXPECT_TRUE (render (target, 1.0, 2.0, true, excluded).wasFinished());
        const auto file = readAudioFile (target);
        return rms (file.audio, 0, 4410, 30000);
    };

    const auto both = levelOf ({});
    EXPECT_GT (both, 0.01);

    // Excluding track 1 leaves track 2's tone.
    ASSERT_TRUE (render (target, 1.0, 2.0, true, {0}).wasFinished());
    EXPECT_NEAR (zeroCrossingFrequency (readAudioFile (target).audio, 0, rate), 300.0, 5.0);

    // A soloed track that is excluded: nothing plays at all.
    setParameter (Id::forTrack (Id::SOLO_, 1), 1.0f);
    EXPECT_LT (levelOf ({0}), 1.0e-4);
    setParameter (Id::forTrack (Id::SOLO_, 1), 0.0f);

    setParameter (Id::forTrack (Id::MUTE_, 1), 1.0f);
    setParameter (Id::forTrack (Id::MUTE_, 2), 1.0f);
    EXPECT_LT (levelOf ({}), 1.0e-4);
}

TEST_F (MixdownRenderTest, AutomatedFaderPlaysItsLane)
{
    recordTone (0, 1000.0, 0.0);
    const auto target = temp / "mix.wav";

    ASSERT_TRUE (render (target, 1.0, 2.0).wasFinished());
    const auto atUnity = rms (readAudioFile (target).audio, 0, 4410, 30000);

    // The fader says half; the lane in read mode says 0.75786 (gain 1.0 on the fader's scale).
    setParameter (Id::forTrack (Id::VOL_, 1), 0.5f);
    p.automationData.clear (0, 0, p.automationData.getNumSamples());
    juce::FloatVectorOperations::fill (p.automationData.getWritePointer (0), 0.75786f,
                                       p.automationData.getNumSamples());
    p.automationModes[0] = TavrelDelayAudioProcessor::automationRead;

    ASSERT_TRUE (render (target, 1.0, 2.0).wasFinished());
    EXPECT_NEAR (toDecibels (rms (readAudioFile (target).audio, 0, 4410, 30000)), toDecibels (atUnity), 0.05);

    // The range is in seconds of tape and the lane counts from the zero point: with zero at
    // 1 s, a render from 1 s of tape reads row 0, and the tape before plays the lane's start.
    juce::FloatVectorOperations::fill (p.automationData.getWritePointer (0), 0.0f, p.automationData.getNumSamples());
    p.automationData.setSample (0, 0, 0.75786f);
    p.automationData.setSample (0, 1, 0.75786f);
    p.zeroOffset = 1.0;
    ASSERT_TRUE (render (target, 1.0, 1.005).wasFinished());
    EXPECT_GT (rms (readAudioFile (target).audio, 0, 0, 100), 0.01);
    ASSERT_TRUE (render (target, 0.5, 0.505).wasFinished());
    EXPECT_GT (rms (readAudioFile (target).audio, 0, 0, 100), 0.01);
    ASSERT_TRUE (render (target, 2.0, 2.005).wasFinished());
    EXPECT_LT (rms (readAudioFile (target).audio, 0, 0, 100), 1.0e-4);
}

TEST_F (MixdownRenderTest, BuiltInMasterInsertsShapeTheRender)
{
    recordTone (0, 1000.0, 0.0);
    const auto target = temp / "mix.wav";

    auto level = [&]
    {
        EXPECT_TRUE (render (target, 1.0, 2.0).wasFinished());
        return rms (readAudioFile (target).audio, 0, 4410, 30000);
    };

    const auto open = level();
    ASSERT_GT (open, 0.01);

    // A line amplifier on the master chain at -100 dB mutes the render; at +6 dB it doubles it.
    p.addBuiltInEffect (4, -1, 5);
    ASSERT_EQ (p.masterInserts.size(), 1u);
    p.masterInserts.back()->gainLevel = -100.0f;
    EXPECT_LT (level(), 1.0e-5);

    p.masterInserts.back()->gainLevel = 6.0f;
    EXPECT_NEAR (level() / open, std::pow (10.0, 6.0 / 20.0), 0.05);
}

namespace
{
/** A processor with the fixture's reel and machine, but wow and flutter on and varispeed at 0.8,
    so that a render runs the mechanics otherwise than the live tape does. */
void makeWobblyMachine (TavrelDelayAudioProcessor& processor)
{
    const auto set = [&processor] (const juce::String& id, float value)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    };

    ASSERT_TRUE (processor.prepareReel (8, 25.0, rate).wasOk());
    processor.setRateAndBufferSizeDetails (rate, 512);
    processor.prepareToPlay (rate, 512);

    for (auto* id : {Id::DIGITAL_FINGER, Id::AGE, Id::NOISE, Id::TIME})
        set (id, 0.0f);

    set (Id::WOW, 2.0f);
    set (Id::FLUTTER, 0.5f);
    set (Id::VARISPEED, 0.8f);
    set (Id::DISABLE_NOISE, 1.0f);
    set (Id::DISABLE_SFX, 1.0f);

    for (int k = 1; k <= 8; ++k)
        set (Id::forTrack (Id::MON_, k), 1.0f);

    for (auto& track : processor.tracks)
    {
        auto* tape = track.getAudio().getWritePointer (0);

        for (int i = 0; i < track.getAudio().getNumSamples(); ++i)
            tape[i] = 0.5f * (float)std::sin (twoPi * 440.0 * i / rate);

        track.recordedLength = track.getAudio().getNumSamples();
        track.setPositionSeconds (10.0);
    }
}

/** The block callback for a second, as the device runs it; what it put out on the left. */
std::vector<float> runLiveSecond (TavrelDelayAudioProcessor& processor)
{
    juce::AudioBuffer<float> block (processor.getTotalNumInputChannels(), 512);
    juce::MidiBuffer midi;
    std::vector<float> heard;

    for (int done = 0; done < (int)rate; done += block.getNumSamples())
    {
        block.clear();
        processor.processBlock (block, midi);
        heard.insert (heard.end(), block.getReadPointer (0), block.getReadPointer (0) + block.getNumSamples());
    }

    return heard;
}

/** Where each track's head stands, in samples of tape. */
std::vector<double> positionsOf (const TavrelDelayAudioProcessor& processor)
{
    std::vector<double> positions;

    for (const auto& track : processor.tracks)
        positions.push_back (track.position);

    return positions;
}
} // namespace

// A render plays the live tracks from elsewhere on the tape at a speed of its own. Afterwards the
// tape stood where it had stood, but the speed the render had run at stayed with the mechanics:
// a stopped tape coasted on by a sixth of a second, and a playing one caught up with its own
// speed. Each case runs beside a twin that renders nothing.
TEST_F (MixdownRenderTest, AfterARenderTheLiveTapeGoesOnAsIfNoneHadRun)
{
    ASSERT_TRUE (p.firstRunJob == nullptr || p.firstRunJob->waitForThreadToExit (Waits::patienceMs));

    const struct
    {
        const char* name;
        bool playing, bounce;
    } cases[] = {{"a stopped tape, an export", false, false},
                 {"a stopped tape, a bounce", false, true},
                 {"a playing tape, an export", true, false},
                 {"a playing tape, a bounce", true, true}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto rendered = std::make_unique<TavrelDelayAudioProcessor>();
        auto twin = std::make_unique<TavrelDelayAudioProcessor>();

        for (auto* processor : {rendered.get(), twin.get()})
        {
            ASSERT_TRUE (processor->firstRunJob == nullptr || processor->firstRunJob->waitForThreadToExit (Waits::patienceMs));
            makeWobblyMachine (*processor);

            if (c.playing)
                processor->setTransportState (TavrelDelayAudioProcessor::transportPlay);
        }

        // Both tapes hear the same noise and wander, so that only the render can part them.
        for (size_t k = 0; k < rendered->tracks.size(); ++k)
            twin->tracks[k].getHead().random = rendered->tracks[k].getHead().random;

        twin->wearRandom = rendered->wearRandom;

        runLiveSecond (*rendered);
        runLiveSecond (*twin);
        const auto before = rendered->tracks.front().position;

        ASSERT_TRUE (rendered->renderOfflineMixdown (temp / "mix.wav", 2.0, 4.0, {}, {}, c.bounce).wasFinished());
        EXPECT_EQ (rendered->tracks.front().position, before);

        const auto heard = runLiveSecond (*rendered);
        const auto heardByTwin = runLiveSecond (*twin);

        if (! c.playing)
        {
            EXPECT_EQ (rendered->tracks.front().position, 10.0 * rate);
        }

        EXPECT_EQ (positionsOf (*rendered), positionsOf (*twin));

        EXPECT_EQ (rendered->tapeMechanics.getSpeed(), twin->tapeMechanics.getSpeed());
        EXPECT_EQ (rendered->tapeMotion.position.load(), twin->tapeMotion.position.load());
        EXPECT_TRUE (heard == heardByTwin) << "the live tape sounds otherwise after the render";
    }
}

// A render runs the live effect instances: the aux returns' reverb and echo and the inserts.
// The tail of the rendered mix they held rang on in the live output once the render was over,
// a burst of reverb and echo out of a stopped, silent machine.
TEST_F (MixdownRenderTest, TheTailOfARenderNeverReachesTheLiveOutput)
{
    ASSERT_TRUE (p.firstRunJob == nullptr || p.firstRunJob->waitForThreadToExit (Waits::patienceMs));

    // A tone that stops half a second before the end of the range, sent to both aux returns at a
    // long decay and a high feedback, through an echo on its track and a reverb on the master.
    recordTone (0, 1000.0, 0.0);
    p.tracks[0].getAudio().clear (0, (int)(3.5 * rate), p.tracks[0].getAudio().getNumSamples() - (int)(3.5 * rate));
    setParameter (Id::forTrack (Id::AUX1_, 1), 1.0f);
    setParameter (Id::forTrack (Id::AUX2_, 1), 1.0f);
    setParameter (Id::INT_REV_DECAY, 1.0f);
    setParameter (Id::INT_ECHO_FB, 0.8f);
    p.addBuiltInEffect (TapeEcho, 0, TavrelDelayAudioProcessor::TrackInserts);
    p.addBuiltInEffect (AnalogReverb, -1, TavrelDelayAudioProcessor::MasterInserts);
    ASSERT_EQ (p.trackInserts.size(), 1u);
    ASSERT_EQ (p.masterInserts.size(), 1u);

    // The tape stands where it holds nothing, and the machine is silent.
    for (auto& track : p.tracks)
        track.setPositionSeconds (10.0);

    const auto peak = [] (const std::vector<float>& heard)
    {
        float largest = 0.0f;

        for (auto x : heard)
            largest = std::max (largest, std::abs (x));

        return largest;
    };

    const auto quiet = peak (runLiveSecond (p));
    ASSERT_LT (quiet, 1.0e-4f);

    const auto target = temp / "mix.wav";
    ASSERT_TRUE (render (target, 2.0, 4.0).wasFinished());
    const auto mix = readAudioFile (target).audio;
    ASSERT_GT (rms (mix, 0, (int)(1.6 * rate), (int)(0.4 * rate)), 0.01) << "the render ends in a tail";

    EXPECT_LT (peak (runLiveSecond (p)), 1.0e-4f);
    EXPECT_LT (peak (runLiveSecond (p)), 1.0e-4f);
}
