/*
 * Tests here drive one processor, made fresh per test by the HostingTest fixture, through its
 * slot-changing calls, then read its chains and aux members directly to check the result.
 * Table-driven tests walk everySlot: they send a description through add, run the message loop
 * with waitForCreations until nothing is pending, and read the slot back with find and countSlots.
 * Other tests use the same processor to cover removal, the settings setters, built-in instruments,
 * the audio lock and the editor search. TearDown deletes the processor and then runs the remaining
 * messages.
 */
#include "instruments/BuiltInInstruments.h"
#include "instruments/MonoSynthEngine.h"
#include "instruments/PolySynthEngine.h"
#include "instruments/RhythmEngine.h"
#include "instruments/StageKeyboardEngine.h"
#include "instruments/TannerinEngine.h"
#include "rack/EditorConsoleRefresh.h"
#include "tests/hosting/HostingTestSupport.h"
#include "ui/deck/TavrelDelayAudioProcessorEditor.h"

// The processor's hosted slots with our own VST3 plug-ins, loaded for real through JUCE's VST3
// format: asynchronous creation into every kind of slot with its channel layout, removal with
// the slot destroyed later on the message thread, the slots' settings, and the rule of which
// plug-in files may be loaded at all.

namespace
{
using Processor = TavrelDelayAudioProcessor;

// One row of everySlot. The label feeds SCOPED_TRACE, add and find switch on the kind, and only
// trackInsert and auxReturn read the index; the other kinds carry -1.
struct SlotTarget
{
    const char* what;
    TavrelDelayAudioProcessor::HostedSlotKind kind;
    int index; // track for the track chain, aux 0 or 1
};

// One target per slot kind and two for the aux returns. The creation test walks this table in
// order, so each chain ends with one slot per test plug-in, while each aux return holds only the
// last plug-in loaded into it.
const SlotTarget everySlot[] = {
    {"record path", Processor::HostedSlotKind::inputInsert, -1},
    {"track 4 chain", Processor::HostedSlotKind::trackInsert, 3},
    {"master chain", Processor::HostedSlotKind::masterInsert, -1},
    {"aux 1", Processor::HostedSlotKind::auxReturn, 0},
    {"aux 2", Processor::HostedSlotKind::auxReturn, 1},
    {"instrument slot", Processor::HostedSlotKind::instrument, -1},
};

// Adds a per-kind dispatch and readback to the fixture, so a test can treat every slot kind alike.
class HostedPluginSlots : public HostingTest
{
protected:
    // Passes the description to the processor call for the target's kind. Each call only queues an
    // asynchronous creation, so the new slot can be read only after waitForCreations.
    void add (const SlotTarget& target, const juce::PluginDescription& description)
    {
        switch (target.kind)
        {
            case SlotKind::inputInsert:
                processor->addInputInsertPlugin (description);
                break;
            case SlotKind::trackInsert:
                processor->addTrackInsertPlugin (description, target.index);
                break;
            case SlotKind::masterInsert:
                processor->addMasterInsertPlugin (description);
                break;
            case SlotKind::auxReturn:
                processor->loadAuxPlugin (target.index, description);
                break;
            case SlotKind::instrument:
                processor->addInstrumentPlugin (description);
                break;
        }
    }

    /** Slots of every kind, aux returns holding a plug-in counted as one each. */
    int countSlots() const
    {
        // Chains count by size, so a chain with several plug-ins adds several. An aux return adds
        // at most one, so loading into an occupied return leaves the total unchanged.
        return (int)(processor->inputInserts.size() + processor->trackInserts.size() + processor->masterInserts.size() +
                     processor->instruments.size()) +
               (processor->aux1Plugin != nullptr ? 1 : 0) + (processor->aux2Plugin != nullptr ? 1 : 0);
    }

    /** The plug-in the target's slot holds (the last slot of a chain), with the name and path
        the slot shows. */
    struct Found
    {
        // Null when the slot is empty or has no hosted instance.
        juce::AudioPluginInstance* instance = nullptr;
        juce::String name, path;
        // Starts at -2, which no slot reports, so an empty Found never matches an expected -1 or
        // track index.
        int targetTrack = -2;
    };

    // Reads back the slot that the last add for this target filled. Chains append, so their newest
    // slot is at the back. An aux return reports its instance's own name and the path stored
    // beside it.
    Found find (const SlotTarget& target) const
    {
        // Shared by the three insert chains, which hold the same InsertPlugin type. An empty chain
        // yields the default Found with a null instance.
        const auto lastOf = [] (const std::vector<std::shared_ptr<Processor::InsertPlugin>>& chain)
        {
            if (chain.empty())
                return Found{};
            const auto& slot = *chain.back();
            return Found{slot.instance.get(), slot.name, slot.customPath, slot.targetTrack};
        };

        switch (target.kind)
        {
            case SlotKind::inputInsert:
                return lastOf (processor->inputInserts);
            case SlotKind::trackInsert:
                return lastOf (processor->trackInserts);
            case SlotKind::masterInsert:
                return lastOf (processor->masterInserts);
            case SlotKind::auxReturn:
            {
                // Index 0 selects the first return and any other index the second, as
                // loadAuxPlugin does with 7 further down.
                auto& plugin = target.index == 0 ? processor->aux1Plugin : processor->aux2Plugin;
                auto& path = target.index == 0 ? processor->aux1CustomPath : processor->aux2CustomPath;
                // The path is reported even when the return is empty, and the target track is -1
                // because aux returns have none.
                return Found{plugin.get(), plugin != nullptr ? plugin->getName() : juce::String(), path, -1};
            }
            case SlotKind::instrument:
            {
                // This vector also holds built-in instruments, whose slots have no instance.
                if (processor->instruments.empty())
                    return Found{};
                const auto& slot = *processor->instruments.back();
                return Found{slot.instance.get(), slot.name, slot.customPath, -1};
            }
        }

        // Reached only for a kind outside the listed cases; it keeps every path returning a value.
        return Found{};
    }
};
} // namespace

//==============================================================================
TEST_F (HostedPluginSlots, EachPluginIsCreatedIntoEveryKindOfSlotWithItsLayout)
{
    // Not running yet: the plug-ins are prepared at the settings the processor has been given.
    processor->setRateAndBufferSizeDetails (48000.0, 256);

    // Channels (in, out) each test plug-in ends up with in each kind of slot (in the order of
    // everySlot). The gain and state plug-ins take stereo wherever it is asked for; the mono-to-
    // stereo one is asked for its layout only by the record path and keeps it elsewhere; the
    // quad synth has no input bus and keeps its own layout everywhere.
    struct Expected
    {
        Kind plugin;
        int in, out;
    };

    // Four plug-ins times six targets make 24 runs, each with its own trace.
    for (const auto& expected : {Expected{Kind::gain, 2, 2}, Expected{Kind::monoToStereo, 1, 2},
                                 Expected{Kind::quadSynth, 0, 4}, Expected{Kind::state, 2, 2}})
    {
        // describe returns an empty description unless the bundle yields exactly one type, so this
        // assertion stops at a bundle that could not be read.
        const auto description = describe (expected.plugin);
        ASSERT_TRUE (description.name.isNotEmpty());

        for (const auto& target : everySlot)
        {
            SCOPED_TRACE (TestPlugins::displayName (expected.plugin) + " into the " + target.what);
            // Cleared so that the check further down shows that the add itself marked the reel
            // changed.
            processor->unsavedChanges = false;
            const int before = countSlots();

            add (target, description);

            // Nothing is there before the creation has completed on the message thread.
            EXPECT_EQ (processor->pendingPluginCreations, 1);
            EXPECT_EQ (countSlots(), before);

            // Stops the test if the pending count never reaches zero.
            ASSERT_TRUE (waitForCreations());
            const auto found = find (target);
            ASSERT_NE (found.instance, nullptr);

            // After the first plug-in, each aux return already holds the previous one and replaces
            // it, so its count does not grow.
            if (target.kind != SlotKind::auxReturn)
            {
                EXPECT_EQ (countSlots(), before + 1);
            }

            EXPECT_EQ (found.name, TestPlugins::displayName (expected.plugin));
            EXPECT_EQ (found.path, TestPlugins::bundle (expected.plugin).getFullPathName());
            // Only track inserts carry a track index; every other slot reports -1.
            EXPECT_EQ (found.targetTrack, target.kind == SlotKind::trackInsert ? target.index : -1);
            // The processor itself serves as each hosted instance's play head.
            EXPECT_EQ (found.instance->getPlayHead(), processor.get());
            EXPECT_EQ (found.instance->getSampleRate(), 48000.0);
            EXPECT_EQ (found.instance->getBlockSize(), 256);
            EXPECT_EQ (found.instance->getTotalNumInputChannels(), expected.in);
            EXPECT_EQ (found.instance->getTotalNumOutputChannels(), expected.out);
            EXPECT_TRUE (processor->unsavedChanges);
            EXPECT_FALSE (processor->isSuspended());

            // Prepared and working: what the block stage will run.
            const auto output = processOnes (*found.instance);
            const auto last = output.getNumSamples() - 1;

            // processOnes feeds 1.0 on every input channel and a note-on at sample 0. The gain
            // plug-in scales both channels by gainFactor, and the mono-to-stereo plug-in passes
            // the left channel and scales the right. The quad synth has no input, so it is judged
            // only by sound on all four outputs.
            switch (expected.plugin)
            {
                case Kind::gain:
                    EXPECT_FLOAT_EQ (output.getSample (0, last), TestPluginNames::gainFactor);
                    EXPECT_FLOAT_EQ (output.getSample (1, last), TestPluginNames::gainFactor);
                    break;
                case Kind::monoToStereo:
                    EXPECT_FLOAT_EQ (output.getSample (0, last), 1.0f);
                    EXPECT_FLOAT_EQ (output.getSample (1, last), TestPluginNames::monoRightFactor);
                    break;
                case Kind::quadSynth:
                    for (int ch = 0; ch < 4; ++ch)
                        EXPECT_GT (output.getMagnitude (ch, 0, output.getNumSamples()), 0.01f);
                    break;
                default:
                    // Reached only by the state plug-in, which must pass the 1.0 input through on
                    // channel 1.
                    EXPECT_FLOAT_EQ (output.getSample (1, last), 1.0f);
                    break;
            }
        }
    }

    // Every chain and slot now holds one of each plug-in.
    EXPECT_EQ (processor->inputInserts.size(), 4u);
    // Aux returns are left out because they replace their plug-in instead of appending.
    EXPECT_EQ (processor->trackInserts.size(), 4u);
    EXPECT_EQ (processor->masterInserts.size(), 4u);
    EXPECT_EQ (processor->instruments.size(), 4u);
}

TEST_F (HostedPluginSlots, TwoRequestsInARowBothArrive)
{
    // Three requests are queued before any message runs, so the pending count holds all of them at
    // once.
    processor->addMasterInsertPlugin (describe (Kind::gain));
    processor->addMasterInsertPlugin (describe (Kind::state));
    processor->addInstrumentPlugin (describe (Kind::quadSynth));
    EXPECT_EQ (processor->pendingPluginCreations, 3);

    ASSERT_TRUE (waitForCreations());
    // Only the two master requests land in the master chain; the synth goes to the instruments.
    ASSERT_EQ (processor->masterInserts.size(), 2u);

    // In the order the creations complete, which here is the order asked.
    EXPECT_EQ (processor->masterInserts[0]->name, TestPlugins::displayName (Kind::gain));
    EXPECT_EQ (processor->masterInserts[1]->name, TestPlugins::displayName (Kind::state));
    EXPECT_EQ (processor->instruments.size(), 1u);
}

TEST_F (HostedPluginSlots, APluginThatCannotBeCreatedChangesNothing)
{
    auto gone = describe (Kind::gain);
    // A bundle name that does not exist in the test folder, so creation fails.
    gone.fileOrIdentifier = TestPlugins::folder().getChildFile ("Missing.vst3").getFullPathName();

    auto wrongFormat = describe (Kind::gain);
    // A format name other than the VST3 format that the bundle was described with.
    wrongFormat.pluginFormatName = "AudioUnit";

    for (const auto& description : {gone, wrongFormat})
    {
        for (const auto& target : everySlot)
        {
            SCOPED_TRACE (description.fileOrIdentifier + " " + description.pluginFormatName + " into the " +
                          target.what);
            // A marker value, so a failed aux load can be seen not to overwrite the first return's
            // path.
            processor->aux1CustomPath = "kept";
            processor->unsavedChanges = false;

            add (target, description);
            ASSERT_TRUE (waitForCreations());

            // The total stays 0 across all twelve runs, since nothing was ever created.
            EXPECT_EQ (countSlots(), 0);
            EXPECT_EQ (processor->aux1CustomPath, "kept");
            // A failed creation does not count as a change of the reel.
            EXPECT_FALSE (processor->unsavedChanges);
            EXPECT_FALSE (processor->isSuspended());
        }
    }
}

//==============================================================================
TEST_F (HostedPluginSlots, OnlyFilesInAStandardFolderOrTheKnownListAreLoaded)
{
    const auto description = describe (Kind::gain);
    // With no standard folders left, only the known list can allow the file.
    processor->pluginLoadPolicy.standardFolders.clear();

    EXPECT_FALSE (processor->isPluginPathAllowed (description.fileOrIdentifier));
    processor->addMasterInsertPlugin (description);
    ASSERT_TRUE (waitForCreations());
    // The request was refused, yet the wait still finishes: a refused request leaves nothing
    // pending.
    EXPECT_TRUE (processor->masterInserts.empty());

    // Scanned by the user: known, so loaded from anywhere.
    processor->knownPluginList.addType (description);
    // Adding the description to the known list is enough to allow the same path.
    EXPECT_TRUE (processor->isPluginPathAllowed (description.fileOrIdentifier));
    processor->addMasterInsertPlugin (description);
    ASSERT_TRUE (waitForCreations());
    EXPECT_EQ (processor->masterInserts.size(), 1u);

    // Crashed a scan since: never again, known or not.
    writeBlockedPlugins ({TestPlugins::bundleName (Kind::gain)});
    EXPECT_FALSE (processor->isPluginPathAllowed (description.fileOrIdentifier));
    processor->addMasterInsertPlugin (description);
    ASSERT_TRUE (waitForCreations());
    EXPECT_EQ (processor->masterInserts.size(), 1u);
}

TEST_F (HostedPluginSlots, ABlockedPluginIsNeverOpened)
{
    // The crashing plug-in lies in a standard folder; opening it would abort this test program.
    writeBlockedPlugins ({"Something Else.vst3", TestPlugins::bundleName (Kind::crash)});
    // A description that would really create the crashing plug-in, built without loading it. It is
    // added to the known list, so only the block list can stop it.
    const auto crash = describeCrashWithoutLoading();
    processor->knownPluginList.addType (crash);

    for (const auto& target : everySlot)
    {
        SCOPED_TRACE (target.what);
        // Six requests in a row; the test would abort if any one of them opened the file.
        add (target, crash);
    }

    ASSERT_TRUE (waitForCreations());
    EXPECT_EQ (countSlots(), 0);
}

//==============================================================================
TEST_F (HostedPluginSlots, ARemovedSlotIsDestroyedLaterOnTheMessageThread)
{
    // Two slots per chain: the track chain holds slots for tracks 0 and 1 in one vector, and the
    // instruments hold a hosted synth plus a built-in one.
    processor->addInputInsertPlugin (describe (Kind::gain));
    processor->addInputInsertPlugin (describe (Kind::state));
    processor->addTrackInsertPlugin (describe (Kind::gain), 0);
    processor->addTrackInsertPlugin (describe (Kind::state), 1);
    processor->addMasterInsertPlugin (describe (Kind::gain));
    processor->addMasterInsertPlugin (describe (Kind::state));
    processor->addInstrumentPlugin (describe (Kind::quadSynth));
    // A built-in instrument is appended at once, without a creation.
    processor->addBuiltInInstrument (BuiltInInstruments::PolySynth);
    ASSERT_TRUE (waitForCreations());

    struct Chain
    {
        const char* what;
        // Weak pointers let the test watch each slot's lifetime without keeping it alive.
        std::function<std::vector<std::weak_ptr<void>>()> slots;
        std::function<void (int)> remove;
    };

    // Converts any vector of shared_ptr to weak_ptr<void>, so the four differently typed chains
    // fit one Chain type.
    const auto weakSlots = [] (const auto& list)
    {
        std::vector<std::weak_ptr<void>> result;
        for (const auto& slot : list)
            result.push_back (slot);
        return result;
    };

    Processor& p = *processor;
    const Chain chains[] = {
        {"record path", [&] { return weakSlots (p.inputInserts); }, [&] (int i) { p.removeInputInsert (i); }},
        {"track chains", [&] { return weakSlots (p.trackInserts); }, [&] (int i) { p.removeTrackInsert (i); }},
        {"master chain", [&] { return weakSlots (p.masterInserts); }, [&] (int i) { p.removeMasterInsert (i); }},
        {"instruments", [&] { return weakSlots (p.instruments); }, [&] (int i) { p.removeInstrument (i); }},
    };

    for (const auto& chain : chains)
    {
        SCOPED_TRACE (chain.what);
        const auto before = chain.slots();
        ASSERT_EQ (before.size(), 2u);

        // Outside the list: nothing happens.
        p.unsavedChanges = false;
        // -1 is below the list and 2 equals its size, so both are rejected without a change.
        chain.remove (-1);
        chain.remove (2);
        EXPECT_EQ (chain.slots().size(), 2u);
        EXPECT_FALSE (p.unsavedChanges);

        chain.remove (0);

        // Out of the list at once, the next slot moved up; the slot itself (and its plug-in)
        // still lives until the posted message has been delivered.
        const auto after = chain.slots();
        ASSERT_EQ (after.size(), 1u);
        // The second slot has moved up to index 0; comparing the locked pointers shows it is the
        // same object, not a copy.
        EXPECT_EQ (after[0].lock(), before[1].lock());
        // The removed slot is still alive, held by the posted message rather than by the list.
        EXPECT_FALSE (before[0].expired());
        EXPECT_TRUE (p.unsavedChanges);
        EXPECT_FALSE (p.isSuspended());

        // The slot expires only once the message loop has delivered that message.
        EXPECT_TRUE (Waits::runMessagesUntil ([&] { return before[0].expired(); }));
    }
}

TEST_F (HostedPluginSlots, ASecondPluginInAnAuxReturnReplacesTheFirst)
{
    processor->loadAuxPlugin (0, describe (Kind::gain));
    ASSERT_TRUE (waitForCreations());
    ASSERT_NE (processor->aux1Plugin, nullptr);
    EXPECT_EQ (processor->aux1Plugin->getName(), TestPlugins::displayName (Kind::gain));

    // The element a restored return was read from is obsolete once it holds a plug-in again.
    processor->aux1StoredPluginXml = std::make_shared<juce::XmlElement> ("AUX1");

    processor->loadAuxPlugin (0, describe (Kind::state));
    ASSERT_TRUE (waitForCreations());
    ASSERT_NE (processor->aux1Plugin, nullptr);
    EXPECT_EQ (processor->aux1Plugin->getName(), TestPlugins::displayName (Kind::state));
    EXPECT_EQ (processor->aux1CustomPath, TestPlugins::bundle (Kind::state).getFullPathName());
    // Loading into the return drops the stored element.
    EXPECT_EQ (processor->aux1StoredPluginXml, nullptr);
    EXPECT_EQ (processor->aux2Plugin, nullptr);
    EXPECT_TRUE (processor->aux2CustomPath.isEmpty());

    // Any index other than 0 is the second return.
    processor->loadAuxPlugin (7, describe (Kind::gain));
    ASSERT_TRUE (waitForCreations());
    ASSERT_NE (processor->aux2Plugin, nullptr);
    EXPECT_EQ (processor->aux2Plugin->getName(), TestPlugins::displayName (Kind::gain));
    // The second return's load leaves the first return untouched.
    EXPECT_EQ (processor->aux1Plugin->getName(), TestPlugins::displayName (Kind::state));
}

TEST_F (HostedPluginSlots, AProcessorDeletedWhileAPluginIsCreatedTakesItWithIt)
{
    processor->addMasterInsertPlugin (describe (Kind::gain));
    processor->loadAuxPlugin (0, describe (Kind::state));
    processor->addTrackInsertPlugin (describe (Kind::gain), 30); // no such track: nothing asked
    // Two, because the request for track 30 was dropped without queuing a creation.
    EXPECT_EQ (processor->pendingPluginCreations, 2);

    // No expectation follows: the test passes if deleting the processor with two creations
    // pending, and then running messages, completes.
    processor.reset();
    runMessages (200); // the creations' messages go with the processor's plug-in formats
}

//==============================================================================
TEST_F (HostedPluginSlots, SlotSettingsChangeOnlySlotsThatExist)
{
    processor->addInputInsertPlugin (describe (Kind::gain));
    // The only track slot, so it sits at index 0 of trackInserts even though it targets track 2.
    processor->addTrackInsertPlugin (describe (Kind::gain), 2);
    processor->addMasterInsertPlugin (describe (Kind::gain));
    // A built-in instrument, so the instrument slot exists without waiting for a creation.
    processor->addBuiltInInstrument (BuiltInInstruments::MonoSynth);
    ASSERT_TRUE (waitForCreations());

    // References into the slots, which the setters change in place.
    auto& input = *processor->inputInserts[0];
    auto& track = *processor->trackInserts[0];
    auto& master = *processor->masterInserts[0];
    auto& instrument = *processor->instruments[0];

    struct Case
    {
        const char* what;
        std::function<void (int index)> set;
        std::function<bool()> changed;
    };

    const Case cases[] = {
        {"record path target", [&] (int i) { processor->setInputInsertTarget (i, 5); },
         [&] { return input.targetTrack == 5; }},
        {"track chain bypass", [&] (int i) { processor->setTrackInsertBypass (i, true); },
         [&] { return track.bypass; }},
        {"master chain bypass", [&] (int i) { processor->setMasterInsertBypass (i, true); },
         [&] { return master.bypass; }},
        {"instrument MIDI channel", [&] (int i) { processor->setInstrumentMidiChannel (i, 3); },
         [&] { return instrument.midiChannel == 3; }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        processor->unsavedChanges = false;

        // -1 and 1 both fall outside these one-slot chains, so neither call may touch the slot or
        // mark the reel.
        c.set (-1);
        c.set (1);
        EXPECT_FALSE (c.changed());
        EXPECT_FALSE (processor->unsavedChanges);

        // The setting is stored in the reel: changing it is a change of the reel.
        c.set (0);
        EXPECT_TRUE (c.changed());
        EXPECT_TRUE (processor->unsavedChanges);
    }

    // Bypass can also be switched back off.
    processor->setTrackInsertBypass (0, false);
    EXPECT_FALSE (track.bypass);

    // The MIDI channel is clamped to 0 through 16: 17 is stored as 16 and -3 as 0.
    for (const auto& [channel, stored] : {std::pair{0, 0}, {16, 16}, {17, 16}, {-3, 0}})
    {
        processor->setInstrumentMidiChannel (0, channel);
        EXPECT_EQ (instrument.midiChannel, stored) << channel;
    }
}

TEST_F (HostedPluginSlots, BuiltInInstrumentsAreMadePreparedAndAppendedAtOnce)
{
    using namespace BuiltInInstruments;
    // An unusual rate, so an engine prepared at a default rate would show up.
    processor->setRateAndBufferSizeDetails (96000.0, 128);

    struct Case
    {
        int type;
        const char* name;
    };

    // Types 0 and 9 lie outside 1 to 5; both still make a slot named after the poly synth.
    const Case cases[] = {{MonoSynth, monoSynthName}, {RhythmMachine, rhythmMachineName}, {PolySynth, polySynthName},
                          {Tannerin, tannerinName},   {StageKeyboard, stageKeyboardName}, {0, polySynthName},
                          {9, polySynthName}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        processor->unsavedChanges = false;
        processor->addBuiltInInstrument (c.type);

        ASSERT_FALSE (processor->instruments.empty());
        const auto& slot = *processor->instruments.back();
        // The slot keeps the type number as given, out-of-range values included.
        EXPECT_EQ (slot.builtInType, c.type);
        EXPECT_EQ (slot.name, c.name);
        // Built-in slots host no plug-in instance.
        EXPECT_EQ (slot.instance, nullptr);
        EXPECT_TRUE (processor->unsavedChanges);
        EXPECT_FALSE (processor->isSuspended());

        // Exactly the engine of the type, prepared at the processor's rate (by type, 1 to 5).
        const double rates[] = {slot.monoEngine != nullptr ? slot.monoEngine->sampleRate : 0.0,
                                slot.rhythmEngine != nullptr ? slot.rhythmEngine->sampleRate : 0.0,
                                slot.polyEngine != nullptr ? slot.polyEngine->sampleRate : 0.0,
                                slot.tannerinEngine != nullptr ? slot.tannerinEngine->sampleRate : 0.0,
                                slot.keyboardEngine != nullptr ? slot.keyboardEngine->sampleRate : 0.0};

        // Types run 1 to 5, so rates is indexed by type minus one. For types 0 and 9 every entry
        // must be 0.0: none of the five engines is present at 96000.
        for (int type = MonoSynth; type <= StageKeyboard; ++type)
            EXPECT_EQ (rates[type - 1], type == c.type ? 96000.0 : 0.0) << "engine of type " << type;
    }

    // Seven cases, one appended slot each.
    EXPECT_EQ (processor->instruments.size(), 7u);
}

TEST_F (HostedPluginSlots, ChangesMadeWhileProcessingIsHeldLeaveItHeld)
{
    processor->addMasterInsertPlugin (describe (Kind::gain));
    processor->addMasterInsertPlugin (describe (Kind::gain));
    ASSERT_TRUE (waitForCreations());

    // As while a reel's rack is being restored.
    processor->suspendProcessing (true);

    // Neither an immediate change nor a later asynchronous creation resumes processing.
    processor->addBuiltInInstrument (BuiltInInstruments::MonoSynth);
    EXPECT_TRUE (processor->isSuspended());
    processor->removeMasterInsert (0);
    EXPECT_TRUE (processor->isSuspended());
    processor->addInputInsertPlugin (describe (Kind::gain));
    ASSERT_TRUE (waitForCreations());
    EXPECT_EQ (processor->inputInserts.size(), 1u);
    EXPECT_TRUE (processor->isSuspended());

    // Resumed here, before TearDown deletes the processor.
    processor->suspendProcessing (false);
}

TEST_F (HostedPluginSlots, SlotChangesWaitForABlockInProgress)
{
    processor->addBuiltInInstrument (BuiltInInstruments::MonoSynth);

    // A block callback holds the audio lock: a slot change waits for it, and nothing changes
    // while it holds it.
    std::atomic<bool> holding{false}, release{false};
    // Stands in for a block callback: it holds the audio lock until release is set.
    std::thread audio (
        [&]
        {
            const juce::ScopedLock lock (processor->audioLock);
            holding = true;
            while (! release)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        });

    // Spins until the lock is surely held, so the removal below must wait for it.
    while (! holding)
        std::this_thread::yield();

    const auto start = juce::Time::getMillisecondCounterHiRes();
    // After 100 ms, checks that the removal is still blocked, then lets the audio thread go.
    std::thread releaser (
        [&]
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
            EXPECT_EQ (processor->instruments.size(), 1u); // still unchanged while the lock is held
            release = true;
        });

    processor->removeInstrument (0);
    // 99 rather than 100 leaves a millisecond for timer rounding.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - start, 99.0);
    EXPECT_TRUE (processor->instruments.empty());

    // Both threads are joined before the locals they capture go out of scope.
    audio.join();
    releaser.join();
}

//==============================================================================
TEST_F (HostedPluginSlots, TheEditorIsFoundInTheTopLevelWindows)
{
    // Tree: outer holds unrelated and middle, and middle holds the editor.
    TavrelDelayAudioProcessorEditor editor (*processor);
    juce::Component outer, middle, unrelated;
    outer.addChildComponent (unrelated);
    outer.addChildComponent (middle);
    middle.addChildComponent (editor);

    // The search descends through children, and finds the editor itself when given it directly.
    EXPECT_EQ (findProcessorEditor (&outer), &editor);
    EXPECT_EQ (findProcessorEditor (&editor), &editor);
    EXPECT_EQ (findProcessorEditor (&unrelated), nullptr);
    EXPECT_EQ (findProcessorEditor (nullptr), nullptr);

    // No top-level window holds the tree yet, so nothing is found.
    EXPECT_EQ (refreshEditorConsole(), nullptr);

    {
        // Windows that are not on the desktop still count as top-level windows: no display needed.
        juce::DocumentWindow other ("Other", juce::Colours::black, 0, false);
        juce::DocumentWindow main ("Main", juce::Colours::black, 0, false);
        // Non-owned content, so the window never deletes outer, which lives on the stack.
        main.setContentNonOwned (&outer, false);

        EXPECT_EQ (refreshEditorConsole(), &editor);
        // Detaches outer before the window is destroyed at the end of the block.
        main.clearContentComponent();
    }

    // Detaches the editor from middle before the stack components are destroyed.
    middle.removeChildComponent (&editor);
}
