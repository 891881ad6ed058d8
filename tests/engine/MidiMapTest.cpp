/*
 * Tests the processor's global MIDI map: reading and writing its file in the per-user folder, MIDI
 * learn, dispatch of bound controllers and notes to parameters, commands and instrument settings,
 * and concurrent publishing of the binding table. Each test gets its own temporary user and music
 * folders, so the map file starts absent and a processor built in a test reads whatever the test
 * wrote before constructing it. Learning takes two steps. The block-side dispatch takes the key
 * and disarms, then the message thread binds and saves, so tests pump the message loop before they
 * look at the map. The dispatch helper runs the block callback's MIDI step and returns the events
 * that would reach the instruments.
 */
#include "engine/GlobalMidiMap.h"
#include "engine/ParameterIds.h"
#include "engine/TavrelDelayAudioProcessor.h"
#include "instruments/MonoSynthEngine.h"
#include "instruments/PolySynthEngine.h"
#include "instruments/RhythmEngine.h"
#include "instruments/StageKeyboardEngine.h"
#include "instruments/TannerinEngine.h"
#include "platform/Platform.h"
#include "tests/support/TempDir.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace
{
// Fixture shared by the map tests and, through inheritance, by the instrument tests further down.
class MidiMapTest : public ::testing::Test
{
protected:
    // Declared before the folder override because members are built in declaration order and the
    // override is built from this directory.
    TempDir temp;
    Platform::ScopedFolderOverride folders{temp / "user", temp / "music"};

    // Resolved through Platform on each call, so the path follows the override for as long as the
    // fixture lives.
    juce::File mapFile() const { return Platform::getUserDataFolder().getChildFile ("midi_map.xml"); }

    void writeMapFile (const juce::String& text) const
    {
        // A fresh temporary folder has no user data folder yet, and the file cannot be written
        // without it.
        Platform::getUserDataFolder().createDirectory();
        mapFile().replaceWithText (text);
    }

    // Copies the map in its iteration order: keys ascending, and entries that share a key in the
    // order they were added, which is the order the expected vectors use.
    static std::vector<std::pair<int, juce::String>> entries (const TavrelDelayAudioProcessor& p)
    {
        return {p.midiMap.begin(), p.midiMap.end()};
    }

    static juce::MidiBuffer controller (int number, int value)
    {
        juce::MidiBuffer buffer;
        // Controller on MIDI channel 1 at sample position 0 of the block.
        buffer.addEvent (juce::MidiMessage::controllerEvent (1, number, value), 0);
        return buffer;
    }

    static juce::MidiBuffer note (int number, bool on)
    {
        juce::MidiBuffer buffer;
        // Note-on at velocity 100 or a plain note-off, both on channel 1 at sample 0.
        buffer.addEvent (
            on ? juce::MidiMessage::noteOn (1, number, (juce::uint8)100) : juce::MidiMessage::noteOff (1, number), 0);
        return buffer;
    }

    /** One block's MIDI step, as the block callback runs it; returns what reaches the instruments. */
    static juce::MidiBuffer dispatch (TavrelDelayAudioProcessor& p, const juce::MidiBuffer& incoming)
    {
        juce::MidiBuffer filtered;
        // The processor writes the events it lets through into filtered; learned or bound
        // controllers are left out of it.
        p.dispatchMidiMap (incoming, filtered);
        return filtered;
    }

    static float normalised (TavrelDelayAudioProcessor& p, const char* id)
    {
        // getValue gives the normalised 0 to 1 value, not the value in the parameter's own range.
        return p.parameters.getParameter (id)->getValue();
    }

    /** Runs the message loop until the key learn took has been handed over and bound (its timer
        looks every few milliseconds; a busy machine may take longer). */
    static void letLearnFinish (TavrelDelayAudioProcessor& p)
    {
        // The target is cleared only once the key has been bound, or once learn has been
        // cancelled, so an empty target is the sign that the message thread is done.
        Waits::runMessagesUntil ([&p] { return p.midiLearnTarget.isEmpty(); });
    }

    /** Learns key for target the way the user does: arm, move the control, and let the
        message thread take the key. */
    static void learn (TavrelDelayAudioProcessor& p, const juce::String& target, const juce::MidiBuffer& message)
    {
        // Arming comes first: a message dispatched while nothing is armed binds nothing.
        p.setMidiLearnTarget (target);
        dispatch (p, message);
        letLearnFinish (p);
    }
};
} // namespace

//==============================================================================
TEST_F (MidiMapTest, TheMapFileIsReadAndWrittenInItsFormat)
{
    // Any child tag is read, entries without an id are skipped, duplicates stay, and the
    // root tag is compared ignoring case.
    writeMapFile ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<global_midi_map>\n"
                  "  <BINDING cc=\"188\" id=\"play_button\"/>\n"
                  "  <BINDING cc=\"7\" id=\"MASTER_VOL\"/>\n"
                  "  <OTHER cc=\"7\" id=\"VOL_1\"/>\n"
                  "  <BINDING cc=\"21\"/>\n"
                  "  <BINDING cc=\"x\" id=\"loop_toggle\"/>\n"
                  "  <BINDING cc=\"7\" id=\"MASTER_VOL\"/>\n"
                  "</global_midi_map>\n");

    // Construction is what reads the map file, so the file had to exist before this line.
    TavrelDelayAudioProcessor p;
    // The child without an id is dropped, cc="x" reads as 0, the OTHER tag counts like BINDING,
    // and the duplicate MASTER_VOL on 7 is kept.
    const std::vector<std::pair<int, juce::String>> expected{
        {0, "loop_toggle"}, {7, "MASTER_VOL"}, {7, "VOL_1"}, {7, "MASTER_VOL"}, {188, "play_button"}};
    EXPECT_EQ (entries (p), expected);

    // Saving writes CRLF line endings and an upper-case root tag whatever the file read in used.
    p.saveGlobalMidiMap();
    const auto text = mapFile().loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_TRUE (text.contains ("\r\n<GLOBAL_MIDI_MAP>\r\n"));

    const auto xml = juce::parseXML (mapFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "GLOBAL_MIDI_MAP");
    // Five children, one per map entry, duplicates included.
    ASSERT_EQ (xml->getNumChildElements(), 5);

    int index = 0;

    for (const auto* binding : xml->getChildIterator())
    {
        EXPECT_EQ (binding->getTagName(), "BINDING");
        // Each written binding carries only cc and id, in the map's own order.
        EXPECT_EQ (binding->getNumAttributes(), 2);
        EXPECT_EQ (binding->getIntAttribute ("cc", -1), expected[(size_t)index].first);
        EXPECT_EQ (binding->getStringAttribute ("id"), expected[(size_t)index].second);
        ++index;
    }

    // Read back by a later start, the map is the same.
    TavrelDelayAudioProcessor later;
    EXPECT_EQ (entries (later), expected);
}

TEST_F (MidiMapTest, AMissingOrForeignFileGivesAnEmptyMap)
{
    // An empty string means no file at all; the other two are unreadable XML and a readable file
    // whose root tag is not the map's.
    for (const auto* text : {"", "not xml at all <", "<MIDI_MAP><BINDING cc=\"7\" id=\"MASTER_VOL\"/></MIDI_MAP>"})
    {
        SCOPED_TRACE (text);
        // Deleting first keeps one iteration's file from being read by the next.
        mapFile().deleteRecursively();

        if (juce::String (text).isNotEmpty())
            writeMapFile (text);

        TavrelDelayAudioProcessor p;
        EXPECT_TRUE (p.midiMap.empty());
    }

    // A folder in the file's place is no map either.
    mapFile().deleteFile();
    // A directory at the file's path cannot be read as a file, and the processor must start with
    // an empty map.
    mapFile().createDirectory();
    TavrelDelayAudioProcessor p;
    EXPECT_TRUE (p.midiMap.empty());
}

TEST_F (MidiMapTest, LearnBindsTheNextControllerOrNoteAndSavesTheMap)
{
    TavrelDelayAudioProcessor p;

    // Arming sets both the flag the block side reads and the target id the message thread binds
    // to.
    p.setMidiLearnTarget ("VARISPEED");
    EXPECT_TRUE (p.midiLearnArmed);
    EXPECT_EQ (p.midiLearnTarget, "VARISPEED");

    // The audio thread only takes the key: learn is disarmed at once, the map and the file
    // change on the message thread.
    const auto passed = dispatch (p, controller (20, 90));
    EXPECT_FALSE (p.midiLearnArmed);
    EXPECT_TRUE (passed.isEmpty());
    EXPECT_TRUE (p.midiMap.empty());
    // No file yet: saving happens on the message thread with the binding.
    EXPECT_FALSE (mapFile().exists());

    // From here the message loop has run, the key is bound and the target is cleared.
    letLearnFinish (p);
    EXPECT_EQ (entries (p), (std::vector<std::pair<int, juce::String>>{{20, "VARISPEED"}}));
    EXPECT_TRUE (p.midiLearnTarget.isEmpty());
    ASSERT_TRUE (mapFile().existsAsFile());
    EXPECT_TRUE (mapFile().loadFileAsString().contains ("cc=\"20\" id=\"VARISPEED\""));

    // The binding drives the parameter: value / 127 as a normalised value.
    dispatch (p, controller (20, 127));
    EXPECT_FLOAT_EQ (normalised (p, ParameterIds::VARISPEED), 1.0f);
    dispatch (p, controller (20, 0));
    EXPECT_FLOAT_EQ (normalised (p, ParameterIds::VARISPEED), 0.0f);

    // A note is bound under 128 + its number, and still reaches the instruments.
    p.setMidiLearnTarget ("MASTER_VOL");
    // Unlike a controller, a learned note is still passed through.
    const auto notePassed = dispatch (p, note (60, true));
    EXPECT_EQ (notePassed.getNumEvents(), 1);
    // Calls the capture handler directly instead of pumping the loop, so the binding is in place
    // when this returns.
    p.globalMidiMap.handleCapturedKeys();
    // Note 60 is stored under key 128 + 60 = 188.
    EXPECT_EQ (p.midiMap.count (188), 1u);
    EXPECT_EQ (p.midiMap.find (188)->second, "MASTER_VOL");
}

TEST_F (MidiMapTest, TheModulationWheelAndSustainPedalCancelLearnAndAreNeverBound)
{
    TavrelDelayAudioProcessor p;

    // Controllers 1 and 64 are the modulation wheel and the sustain pedal in the MIDI standard.
    for (int key : {1, 64})
    {
        SCOPED_TRACE (key);
        // Finishes because cancelling also clears the target, even though no binding is made.
        learn (p, "VARISPEED", controller (key, 100));

        EXPECT_FALSE (p.midiLearnArmed);
        // Both the processor's flag and the map object's own armed state must be cleared.
        EXPECT_FALSE (p.globalMidiMap.isArmed());
        EXPECT_TRUE (p.midiLearnTarget.isEmpty());
        EXPECT_TRUE (p.midiMap.empty());
        EXPECT_FALSE (mapFile().exists());

        // Not armed any more: the next controller binds nothing.
        dispatch (p, controller (20, 100));
        // Gives a stray bind ten milliseconds of message loop in which to show up.
        Waits::runMessages (10);
        EXPECT_TRUE (p.midiMap.empty());
    }

    // Cancelling by hand does the same.
    p.setMidiLearnTarget ("VARISPEED");
    // Clearing by hand must disarm without any MIDI arriving.
    p.clearMidiLearnTarget();
    EXPECT_FALSE (p.midiLearnArmed);
    dispatch (p, controller (20, 100));
    Waits::runMessages (10);
    EXPECT_TRUE (p.midiMap.empty());
}

TEST_F (MidiMapTest, OneKeyDrivesSeveralTargetsAndAPairIsBoundOnce)
{
    TavrelDelayAudioProcessor p;
    // Two learns on controller 7 with different targets give two entries under the same key.
    learn (p, ParameterIds::MASTER_VOL, controller (7, 10));
    learn (p, "VOL_2", controller (7, 10));
    EXPECT_EQ (p.midiMap.count (7), 2u);

    // Learning the same pair again adds nothing but writes the file again.
    mapFile().deleteFile();
    learn (p, ParameterIds::MASTER_VOL, controller (7, 10));
    EXPECT_EQ (p.midiMap.count (7), 2u);
    EXPECT_TRUE (mapFile().existsAsFile());

    // Re-arming replaces the target.
    p.setMidiLearnTarget ("VOL_3");
    learn (p, "VOL_4", controller (9, 10));
    EXPECT_EQ (p.midiMap.find (9)->second, "VOL_4");

    // A single message moves every target bound to its key.
    dispatch (p, controller (7, 127));
    EXPECT_FLOAT_EQ (normalised (p, ParameterIds::MASTER_VOL), 1.0f);
    EXPECT_FLOAT_EQ (normalised (p, "VOL_2"), 1.0f);
}

TEST_F (MidiMapTest, CommandsRunOnValuesOf64AndAboveAndControllersNeverReachTheInstruments)
{
    TavrelDelayAudioProcessor p;
    // 188 is note 60. ARM_9 and no_such_thing name no track or command on this eight-track reel.
    p.midiMap = {{30, "ARM_3"}, {188, "ARM_1"}, {31, "ARM_9"}, {32, "no_such_thing"}, {33, "ARM_8"}};
    // Every test that sets midiMap directly saves it before dispatching.
    p.saveGlobalMidiMap();

    // Track numbers in command names start at 1, while the track vector is indexed from 0.
    const auto armed = [&p] (int track) { return p.tracks[(size_t)track - 1].isArmed(); };
    // Arming toggles, so each check compares with the state at the start rather than with a fixed
    // value.
    const bool start3 = armed (3), start1 = armed (1), start8 = armed (8);

    // 63 is just under the threshold and leaves the track alone; 64 toggles it.
    dispatch (p, controller (30, 63));
    EXPECT_EQ (armed (3), start3);
    dispatch (p, controller (30, 64));
    EXPECT_NE (armed (3), start3);

    // A note bound to a command acts on its note-on only.
    dispatch (p, note (60, true));
    EXPECT_NE (armed (1), start1);
    // The note-off leaves track 1 as the note-on left it, so it is not toggled back.
    dispatch (p, note (60, false));
    EXPECT_NE (armed (1), start1);

    // Track 8 is the last that MIDI arms; names that name nothing do nothing.
    dispatch (p, controller (33, 127));
    EXPECT_NE (armed (8), start8);
    dispatch (p, controller (31, 127));
    dispatch (p, controller (32, 127));

    // Controller 30 is bound but its value 0 runs no command, and controller 74 is unbound. Both
    // are dropped just the same, while the note, pitch wheel and sysex keep their sample
    // positions.
    juce::MidiBuffer mixed;
    mixed.addEvent (juce::MidiMessage::controllerEvent (1, 30, 0), 0);
    mixed.addEvent (juce::MidiMessage::controllerEvent (1, 74, 50), 1);
    mixed.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8)90), 2);
    mixed.addEvent (juce::MidiMessage::pitchWheel (1, 9000), 3);
    mixed.addEvent (juce::MidiMessage::noteOff (1, 64), 4);
    const juce::uint8 sysex[] = {0xf0, 0x7e, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0xf7};
    mixed.addEvent (sysex, (int)sizeof (sysex), 5);

    const auto passed = dispatch (p, mixed);
    std::vector<int> positions;

    for (const auto metadata : passed)
    {
        EXPECT_FALSE (metadata.getMessage().isController());
        positions.push_back (metadata.samplePosition);
    }

    // Positions 0 and 1 held the two controllers. Note 64 is key 192, which is unbound, so its
    // note-on and note-off pass at 2 and 4.
    EXPECT_EQ (positions, (std::vector<int>{2, 3, 4, 5}));
}

TEST_F (MidiMapTest, TheClickToggleRunsOnTheMessageThread)
{
    TavrelDelayAudioProcessor p;
    p.midiMap = {{40, "click_toggle"}};
    p.saveGlobalMidiMap();
    // A tempo and signature of zero, which starting the click has to replace.
    p.bpm = 0.0; // as an odd reel might leave it
    p.timeSigNumerator = 0;

    // The command only posts work: right after dispatch no click track exists yet.
    dispatch (p, controller (40, 127));
    EXPECT_EQ (p.clickTrack, nullptr);

    ASSERT_TRUE (Waits::runMessagesUntil ([&] { return p.clickTrack != nullptr; }));
    // Starting the click puts a usable tempo and signature of 120 and 4 in place of the zeros.
    EXPECT_EQ (p.bpm, 120.0);
    EXPECT_EQ (p.timeSigNumerator, 4);

    // A second press toggles the click off again, also by way of the message thread.
    dispatch (p, controller (40, 127));

    EXPECT_TRUE (Waits::runMessagesUntil ([&] { return p.clickTrack == nullptr; }));
}

//==============================================================================
namespace
{
// Base fixture members are built before p, so the folder override is already active when the
// processor is constructed.
class MidiInstrumentTest : public MidiMapTest
{
protected:
    TavrelDelayAudioProcessor p;

    void SetUp() override
    {
        // Slots: 0 poly, 1 mono, 2 poly, 3 rhythm, 4 slide, 5 stage keyboard, 6 empty.
        for (int type : {3, 1, 3, 2, 4, 5})
        {
            auto slot = makeInstrumentPlugin();
            slot->builtInType = type;
            // Each slot gets its engine at 48 kHz before going into the rack.
            slot->createEngine (48000.0);
            p.instruments.push_back (slot);
        }

        // An empty slot at index 6 checks that bindings and settings step over a null entry.
        p.instruments.push_back (nullptr);
    }
};
} // namespace

TEST_F (MidiInstrumentTest, InstrumentBindingsReachTheKeyboardSlotOrEverySlotOfTheType)
{
    // The number after INST_ matches the builtInType that SetUp gives each slot: 3 poly, 2 rhythm,
    // 5 stage keyboard.
    p.midiMap = {{50, "INST_3_PMOD_FA"}, {51, "INST_2_V_3"}, {52, "INST_5_TREMRATE"}};
    p.saveGlobalMidiMap();

    // The keyboards play slot 2, a poly synthesizer: only it follows.
    p.keyboardTargetSlot = 2;
    dispatch (p, controller (50, 127));
    // Full value 127 sets the poly-mod filter-envelope amount to 24, and only on slot 2.
    EXPECT_FLOAT_EQ (p.instruments[2]->polyEngine->polyModFEnvFreqA, 24.0f);
    EXPECT_FLOAT_EQ (p.instruments[0]->polyEngine->polyModFEnvFreqA, 0.0f);
    EXPECT_FLOAT_EQ (p.instruments[2]->polyEngine->fEnvA, 5.0f); // "PMOD_FA" is not the envelope's "FA"

    // The keyboards play the mono synthesizer: every poly synthesizer follows.
    p.keyboardTargetSlot = 1;
    // Clears the flag so the check below shows that a MIDI-driven instrument setting marks the
    // reel unsaved.
    p.clearUnsavedChanges();
    // With the keyboards on the mono synthesizer, both poly slots 0 and 2 take the value.
    dispatch (p, controller (50, 0));
    EXPECT_FLOAT_EQ (p.instruments[0]->polyEngine->polyModFEnvFreqA, 0.0f);
    EXPECT_FLOAT_EQ (p.instruments[2]->polyEngine->polyModFEnvFreqA, 0.0f);
    EXPECT_TRUE (p.hasUnsavedChanges());

    // No keyboard target at all; the rhythm machine, the only one of its type, still takes the
    // binding.
    p.keyboardTargetSlot = -1;
    dispatch (p, controller (51, 127));
    EXPECT_FLOAT_EQ (p.instruments[3]->rhythmEngine->voiceLevel[3], 1.0f);
    dispatch (p, controller (51, 0));
    EXPECT_FLOAT_EQ (p.instruments[3]->rhythmEngine->voiceLevel[3], 0.0f);
    // V_3 moves voiceLevel[3] only, and voiceLevel[2] keeps its level of 1.0.
    EXPECT_FLOAT_EQ (p.instruments[3]->rhythmEngine->voiceLevel[2], 1.0f);

    dispatch (p, controller (52, 127));
    EXPECT_FLOAT_EQ (p.instruments[5]->keyboardEngine->tremRate, 15.0f);

    // Removing an instrument from the rack takes its bindings with it, and only its own.
    p.midiMap.emplace (53, "INST_30_VOL");
    // Matches the INST_3_ prefix including its underscore, so INST_30_VOL stays, and the saved
    // file loses the removed bindings too.
    p.eraseInstrumentMidiBindings (3);
    EXPECT_EQ (entries (p), (std::vector<std::pair<int, juce::String>>{
                                {51, "INST_2_V_3"}, {52, "INST_5_TREMRATE"}, {53, "INST_30_VOL"}}));
    EXPECT_FALSE (mapFile().loadFileAsString().contains ("INST_3_"));
}

TEST_F (MidiInstrumentTest, EachInstrumentSettingTakesItsRangeFromTheControllerValue)
{
    auto& poly = *p.instruments[0]->polyEngine;
    auto& mono = *p.instruments[1]->monoEngine;
    auto& rhythm = *p.instruments[3]->rhythmEngine;
    auto& slide = *p.instruments[4]->tannerinEngine;
    auto& keys = *p.instruments[5]->keyboardEngine;

    // Maps v in 0 to 1 onto a to b with the curve v^(1/0.3). For example CUTOFF at 0.5 gives
    // 0.5^3.33 ≈ 0.099, so 20 + 19980 × 0.099 ≈ 2002 Hz.
    const auto skewed = [] (float a, float b, float v) { return a + (b - a) * std::pow (v, 1.0f / 0.3f); };

    struct Case
    {
        int slot;
        const char* name;
        float value;
        std::function<float()> setting;
        float expected;
    };

    // Cases run in order on the same engines, so a case may depend on an earlier one. The last
    // case expects the masterVol of 1.0 that the VOL case just before it set.
    const Case cases[] = {
        {1, "OCTAVE", 0.0f, [&] { return (float)mono.globalOctave; }, -3.0f},
        {1, "OCTAVE", 0.1f, [&] { return (float)mono.globalOctave; }, -2.0f}, // truncated toward zero
        {1, "TUNE2", 0.25f, [&] { return mono.osc2Tune; }, -12.0f},
        {1, "WAVE1", 0.99f, [&] { return (float)mono.osc1Wave; }, 1.0f},
        {1, "LFOTARGET", 0.99f, [&] { return (float)mono.lfoTarget; }, 0.0f},
        {1, "LFOTARGET", 1.0f, [&] { return (float)mono.lfoTarget; }, 1.0f},
        {1, "LFORATE", 0.5f, [&] { return mono.lfoRate; }, 25.05f},
        {1, "CUTOFF", 0.5f, [&] { return mono.synthCutoff; }, skewed (20.0f, 20000.0f, 0.5f)},
        {1, "AA", 0.7f, [&] { return mono.aEnvA; }, skewed (2.0f, 5000.0f, 0.7f)},
        {1, "FS", 0.3f, [&] { return mono.fEnvS; }, 0.3f},
        {3, "BPM", 0.5f, [&] { return rhythm.rmBpm; }, 140.0f},
        {3, "STEPS", 0.5f, [&] { return (float)rhythm.rmSeqLen; }, 8.0f},
        {3, "PLAY", 0.6f, [&] { return rhythm.playing ? 1.0f : 0.0f; }, 1.0f},
        {3, "SYNC", 0.4f, [&] { return rhythm.rmSync ? 1.0f : 0.0f; }, 0.0f},
        {3, "T_9", 1.0f, [&] { return rhythm.voiceTune[9]; }, 12.0f},
        {3, "L_0", 0.25f, [&] { return rhythm.voiceLength[0]; }, 0.25f},
        {3, "V_12", 0.0f, [&] { return rhythm.voiceLevel[1]; }, 1.0f}, // no voice 12: nothing changes
        {0, "VOL", 0.75f, [&] { return poly.masterVol; }, 1.5f},
        {0, "O1OCT", 0.0f, [&] { return (float)poly.osc1Octave; }, -2.0f},
        {0, "O1PW", 1.0f, [&] { return poly.osc1PW; }, 0.95f},
        {0, "O2MODE", 0.4f, [&] { return (poly.osc2LfoMode ? 2.0f : 0.0f) + (poly.osc2KeyTrack ? 1.0f : 0.0f); }, 3.0f},
        {0, "O2MODE", 0.7f, [&] { return (poly.osc2LfoMode ? 2.0f : 0.0f) + (poly.osc2KeyTrack ? 1.0f : 0.0f); }, 0.0f},
        {0, "O2MODE", 1.0f, [&] { return (poly.osc2LfoMode ? 2.0f : 0.0f) + (poly.osc2KeyTrack ? 1.0f : 0.0f); }, 2.0f},
        {0, "LFOTARGET", 0.6f, [&] { return (float)poly.lfoTarget; }, 1.0f},
        {0, "LFORATE", 1.0f, [&] { return poly.lfoRate; }, 50.0f},
        {0, "PMOD_PW", 0.4f, [&] { return poly.polyModOscBPW; }, 0.4f},
        {0, "TRACK", 0.2f, [&] { return poly.filterKeyTrack; }, 0.2f},
        {4, "SLIDE", 0.5f, [&] { return slide.slidePitch; }, 60.0f},
        {4, "LFOAMT", 0.5f, [&] { return slide.lfoAmt; }, 1.0f},
        {4, "FILTTYPE", 0.6f, [&] { return (float)slide.filterType; }, 1.0f},
        {4, "AR", 0.5f, [&] { return slide.aEnvR; }, skewed (10.0f, 2000.0f, 0.5f)},
        {5, "BASS", 0.25f, [&] { return keys.bass; }, -0.5f},
        {5, "VOL", 0.5f, [&] { return keys.masterVol; }, 1.0f},
        {5, "CUTOFF", 1.0f, [&] { return keys.masterVol; }, 1.0f}, // not a setting of the keyboard
    };

    // Each case takes the slot index, the setting name without its INST_ prefix, and a normalised
    // value.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.slot) + " " + c.name + " " + juce::String (c.value));
        p.setInstrumentParameterFromMidi (c.slot, c.name, c.value);
        // The tolerance is absolute 1e-3 up to magnitude 1 and relative beyond it: an expected
        // 20000 allows ±20.
        EXPECT_NEAR (c.setting(), c.expected, 1.0e-3f * std::max (1.0f, std::abs (c.expected)));
    }

    // Slots that hold no instrument, or do not exist, are left alone.
    p.setInstrumentParameterFromMidi (6, "VOL", 1.0f);
    p.setInstrumentParameterFromMidi (7, "VOL", 1.0f);
    p.setInstrumentParameterFromMidi (-1, "VOL", 1.0f);
}

//==============================================================================
TEST_F (MidiMapTest, ClearingTheMapEmptiesTheFileAndStopsTheBindings)
{
    TavrelDelayAudioProcessor p;
    learn (p, ParameterIds::MASTER_VOL, controller (7, 10));
    // Sets MASTER_VOL to 0 through the binding, so a binding that survived the clear would show as
    // 1.0 below.
    dispatch (p, controller (7, 0));

    // Clearing saves as well: the file is left as a readable map with no children.
    p.clearMidiMap();
    EXPECT_TRUE (p.midiMap.empty());
    const auto xml = juce::parseXML (mapFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), 0);

    dispatch (p, controller (7, 127));
    EXPECT_FLOAT_EQ (normalised (p, ParameterIds::MASTER_VOL), 0.0f);
}

TEST (GlobalMidiMapTest, TheAudioThreadReadsWhileTheMapIsReplaced)
{
    // The audio thread walks the published table while the message thread replaces it over
    // and over; a table freed too early would be read after its release.
    std::atomic<bool> armed{false};
    // The map object takes the armed flag by reference; no second argument is given here.
    GlobalMidiMap map (armed, nullptr);
    juce::AudioParameterFloat parameter ("P", "P", 0.0f, 1.0f, 0.5f);
    // Resolves only the id "P", so any target that is not this parameter counts as bad.
    const auto find = [&] (const juce::String& id) -> juce::AudioProcessorParameter*
    { return id == "P" ? &parameter : nullptr; };

    std::atomic<bool> done{false};
    std::atomic<int> badTargets{0};
    std::atomic<long> reads{0};

    std::thread audio (
        [&]
        {
            while (! done)
            {
                // The reader keeps the table it found for as long as it is in scope, and every
                // key's targets are walked under it.
                const GlobalMidiMap::ScopedReader reader (map);

                for (int key = 0; key < GlobalMidiMap::numKeys; ++key)
                    for (auto* t = reader.begin (key); t != reader.end (key); ++t)
                        if (t->kind != GlobalMidiMap::Kind::parameter || t->parameter != &parameter)
                            ++badTargets;

                ++reads;
            }
        });

    // Publishing waits for at least one full read, so replacing the table overlaps reading from
    // the start.
    while (reads == 0)
        std::this_thread::yield();

    for (int round = 0; round < 2000; ++round)
    {
        GlobalMidiMap::Bindings bindings;

        // Round r binds 1 + r % 40 keys spread over 0 to 255. Round 41, for example, binds 2 keys:
        // 41 and 48.
        for (int key = 0; key < 1 + round % 40; ++key)
            bindings.emplace ((key * 7 + round) % 256, "P");

        // Each publish resolves the ids through find and replaces the table the reader walks.
        map.publish (bindings, find);
    }

    done = true;
    audio.join();
    EXPECT_EQ (badTargets, 0);
}
