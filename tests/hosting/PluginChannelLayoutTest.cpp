#include "engine/HostedPluginPath.h"
#include "tests/block/BlockTestFixture.h"
#include "tests/block/FakePlugin.h"
#include "tests/hosting/HostingTestSupport.h"
#include "tests/support/AudioTestUtils.h"

#include <cmath>
#include <optional>

// Plug-ins of every channel layout in every kind of slot, loaded through JUCE's VST3 format and
// run by the block callback, with the level of each output side checked: a unity plug-in keeps
// the path's level on every channel, a mono one on a stereo path hears the sum of the two sides
// and gives its output to both, a generator adds to the path, and the audio passes around a
// plug-in that has no audio output.

namespace
{
using namespace ParameterIds;

enum class Slot
{
    recordPath,
    trackInsert,
    auxReturn,
    masterInsert,
    instrument
};

// Track 1 plays device input 1 hard left, track 2 device input 2 hard right: the two sides of the
// mix differ, so a side lost, moved or changed in level shows. Through the aux return both
// tracks are sent in full; through the instrument slot the slot's pair plays on tracks 1 and 2.
constexpr float in1 = 0.4f, in2 = 0.2f;
constexpr float trim = 0.35f; // the console's output trim before the master inserts
constexpr float gen = TestPluginNames::generatorLevel;
constexpr float synth = TestPluginNames::monoSynthLevel;
constexpr float sent = in1 + in2; // the aux bus, the same on both sides

constexpr float left = trim * in1, right = trim * in2;
constexpr float bothSides = trim * (in1 + in2) / 2.0f;
constexpr float auxLeft = trim * (in1 + sent), auxRight = trim * (in2 + sent);

struct Case
{
    TestPluginNames::Kind plugin;
    Slot slot;
    float expectedLeft, expectedRight;
};

using Kind = TestPluginNames::Kind;

const Case cases[] = {
    // Stereo in and out, unity.
    {Kind::state, Slot::recordPath, left, right},
    {Kind::state, Slot::trackInsert, left, right},
    {Kind::state, Slot::auxReturn, auxLeft, auxRight},
    {Kind::state, Slot::masterInsert, left, right},
    {Kind::state, Slot::instrument, 0.0f, 0.0f},

    // Mono in and out, unity: a track keeps its level; the mix's two sides are summed into it.
    {Kind::monoUnity, Slot::recordPath, left, right},
    {Kind::monoUnity, Slot::trackInsert, left, right},
    {Kind::monoUnity, Slot::auxReturn, auxLeft, auxRight},
    {Kind::monoUnity, Slot::masterInsert, bothSides, bothSides},
    {Kind::monoUnity, Slot::instrument, 0.0f, 0.0f},

    // Mono in, stereo out, both sides unity.
    {Kind::monoToStereoUnity, Slot::recordPath, left, right},
    {Kind::monoToStereoUnity, Slot::trackInsert, left, right},
    {Kind::monoToStereoUnity, Slot::auxReturn, auxLeft, auxRight},
    {Kind::monoToStereoUnity, Slot::masterInsert, bothSides, bothSides},
    {Kind::monoToStereoUnity, Slot::instrument, 0.0f, 0.0f},

    // No input, mono out: the path passes and the generator joins it on every side.
    {Kind::generator, Slot::recordPath, trim * (in1 + gen), right},
    {Kind::generator, Slot::trackInsert, trim * (in1 + gen), right},
    {Kind::generator, Slot::auxReturn, trim * (in1 + sent + gen), trim * (in2 + sent + gen)},
    {Kind::generator, Slot::masterInsert, left + gen, right + gen},
    {Kind::generator, Slot::instrument, trim * gen, trim * gen},

    // No audio at all: the path passes around it.
    {Kind::midiOnly, Slot::recordPath, left, right},
    {Kind::midiOnly, Slot::trackInsert, left, right},
    {Kind::midiOnly, Slot::auxReturn, auxLeft, auxRight},
    {Kind::midiOnly, Slot::masterInsert, left, right},
    {Kind::midiOnly, Slot::instrument, 0.0f, 0.0f},

    // An instrument with one output, a note held: heard on both tracks of its pair.
    {Kind::monoSynth, Slot::instrument, trim * synth, trim * synth},
};

const char* slotName (Slot slot)
{
    switch (slot)
    {
        case Slot::recordPath:
            return "RecordPath";
        case Slot::trackInsert:
            return "TrackInsert";
        case Slot::auxReturn:
            return "AuxReturn";
        case Slot::masterInsert:
            return "MasterInsert";
        case Slot::instrument:
            return "Instrument";
    }

    return "";
}

/** A prepared processor with the layout plug-ins loadable, tracks 1 and 2 panned hard left and
    hard right, driven block by block through rig. */
class PluginLayoutRig : public HostingTest
{
protected:
    void SetUp() override
    {
        HostingTest::SetUp();

        if (IsSkipped())
            return;

        processor->pluginLoadPolicy.standardFolders.add (TestPlugins::layoutFolder());
        rig.emplace (*processor);
        rig->quietTape();
        rig->prepare();
        rig->setTrack (PAN_, 1, -1.0f);
        rig->setTrack (PAN_, 2, 1.0f);
    }

    void TearDown() override
    {
        rig.reset();
        HostingTest::TearDown();
    }

    /** Loads the plug-in into the slot and routes the tracks to the slot it is in. */
    void load (Kind plugin, Slot slot)
    {
        auto& p = *processor;
        const auto description = describe (plugin);
        ASSERT_TRUE (description.name.isNotEmpty());

        p.trackInputSources[0] = 0;
        p.trackInputSources[1] = 1;

        switch (slot)
        {
            case Slot::recordPath:
                p.addInputInsertPlugin (description);
                break;
            case Slot::trackInsert:
                p.addTrackInsertPlugin (description, 0);
                break;
            case Slot::auxReturn:
                p.loadAuxPlugin (0, description);
                rig->setTrack (AUX1_, 1, 1.0f);
                rig->setTrack (AUX1_, 2, 1.0f);
                break;
            case Slot::masterInsert:
                p.addMasterInsertPlugin (description);
                break;
            case Slot::instrument:
                p.addInstrumentPlugin (description);
                p.trackInputSources[0] = 100;
                p.trackInputSources[1] = 101;
                break;
        }

        ASSERT_TRUE (waitForCreations());

        if (slot == Slot::recordPath)
        {
            ASSERT_EQ (p.inputInserts.size(), 1u);
            p.setInputInsertTarget (0, 0);
        }
    }

    std::optional<BlockRig> rig;
};

class PluginChannelLayouts : public PluginLayoutRig, public ::testing::WithParamInterface<Case>
{
};

TEST_P (PluginChannelLayouts, EachSideKeepsItsLevel)
{
    const auto& c = GetParam();
    load (c.plugin, c.slot);

    const BlockRig::InputFunction input = [] (int channel, juce::int64)
    { return channel == 0 ? in1 : channel == 1 ? in2 : 0.0f; };

    rig->midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    rig->settle (input);
    const auto output = rig->run (rig->blockSize, input);

    const auto expectLevel = [] (float actual, float expected, const char* side)
    {
        if (expected == 0.0f)
        {
            EXPECT_LT (std::abs (actual), 1.0e-6f) << side;
            return;
        }

        ASSERT_GT (actual * expected, 0.0f) << side << ": " << actual << " against " << expected;
        EXPECT_LT (std::abs (juce::Decibels::gainToDecibels (actual / expected)), 0.1f)
            << side << ": " << actual << " against " << expected;
    };

    expectLevel (BlockRig::last (output, 0), c.expectedLeft, "left");
    expectLevel (BlockRig::last (output, 1), c.expectedRight, "right");
}

INSTANTIATE_TEST_SUITE_P (EverySlot, PluginChannelLayouts, ::testing::ValuesIn (cases),
                          [] (const ::testing::TestParamInfo<Case>& param)
                          {
                              return juce::String (TestPluginNames::identityOf (param.param.plugin).binaryName)
                                         .fromFirstOccurrenceOf ("DravinTest", false, false)
                                         .toStdString() +
                                     "In" + slotName (param.param.slot);
                          });

//==============================================================================
using PluginLayoutMixdown = PluginLayoutRig;

TEST_F (PluginLayoutMixdown, TheOfflineMixdownRunsAMonoMasterPluginAsTheBlockDoes)
{
    // Track 1's tape holds a tone, track 2's silence: the mix is all on the left.
    for (int k = 1; k <= 2; ++k)
        rig->setTrack (MON_, k, 1.0f);

    rig->set (TIME, 0.0f);
    auto& track = processor->tracks[0];
    auto* tape = track.getAudio().getWritePointer (0);

    for (int i = 0; i < (int)(rig->rate * 3.0); ++i)
        tape[i] = 0.5f * (float)std::sin (AudioTestUtils::twoPi * 1000.0 * i / rig->rate);

    track.recordedLength = track.getAudio().getNumSamples();
    const auto target = temp / "mix.wav";

    const auto render = [&]
    {
        EXPECT_TRUE (processor->renderOfflineMixdown (target, 1.0, 2.0, {}, {}, true).wasFinished());
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (target));
        juce::AudioBuffer<float> audio (2, (int)rig->rate / 2);

        if (reader != nullptr)
            reader->read (&audio, 0, audio.getNumSamples(), (juce::int64)rig->rate / 4, true, true);

        return std::pair{AudioTestUtils::rms (audio, 0), AudioTestUtils::rms (audio, 1)};
    };

    const auto [dryLeft, dryRight] = render();
    ASSERT_GT (dryLeft, 0.01);
    ASSERT_LT (dryRight, 1.0e-6);

    load (Kind::monoUnity, Slot::masterInsert);
    const auto [left, right] = render();

    // As in the block: the mono plug-in hears both sides summed and feeds both.
    EXPECT_NEAR (juce::Decibels::gainToDecibels (left / (dryLeft / 2.0)), 0.0, 0.1);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (right / (dryLeft / 2.0)), 0.0, 0.1);
}
} // namespace

// A plug-in wider than the work buffer would be handed channels past its end: the path passes
// around it instead.
TEST (HostedPluginPathWidth, APluginWiderThanTheWorkBufferIsPassedAround)
{
    constexpr int n = 64;
    juce::AudioBuffer<float> work (HostedPluginPath::maxChannels, n);
    juce::MidiBuffer midi;

    for (const auto outputs : {8, HostedPluginPath::maxChannels + 8})
    {
        SCOPED_TRACE (outputs);
        FakePlugin plugin (2, outputs,
                           [] (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) { buffer.applyGain (0.5f); });
        std::vector<float> left ((size_t)n, in1), right ((size_t)n, in2);
        float* path[] = {left.data(), right.data()};

        HostedPluginPath::process (plugin, path, 2, n, work, midi);

        const bool wide = outputs > HostedPluginPath::maxChannels;
        EXPECT_EQ (plugin.blocksProcessed, wide ? 0 : 1);
        EXPECT_FLOAT_EQ (left[10], wide ? in1 : in1 / 2.0f);
        EXPECT_FLOAT_EQ (right[10], wide ? in2 : in2 / 2.0f);
    }
}
