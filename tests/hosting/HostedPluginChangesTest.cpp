#include "storage/StateXmlIds.h"
#include "tests/block/BlockTestFixture.h"
#include "tests/hosting/HostingTestSupport.h"
#include "tests/hosting/ParameterDeliveries.h"

#include <optional>

// What a hosted plug-in changes from its own side (its window, its preset browser) is part of the
// reel: it marks the reel as changed in every kind of slot, while the plug-in's own notices as a
// reel's rack brings it back do not, and neither do its meters nor its parameters sent again.
namespace
{
using TestPluginNames::changeOtherState;
using TestPluginNames::changeParameter;
using TestPluginNames::changeSetting;
using TestPluginNames::resendParameters;

class HostedPluginChanges : public HostingTest
{
protected:
    /** Waits until the slot's plug-in is listened to (it has settled in its slot). */
    bool waitUntilWatched (TavrelDelayAudioProcessor& p, juce::AudioPluginInstance* instance)
    {
        return instance != nullptr
               && Waits::runMessagesUntil ([&] { return p.hostedPluginWatcher.isWatching (instance); });
    }

    /** The plug-in changes itself one way; whether that marked the reel. */
    static bool changeMarks (TavrelDelayAudioProcessor& p, int what, float value, Kind kind = Kind::state)
    {
        p.clearUnsavedChanges();
        EXPECT_GE (TestPlugins::changeItself (kind, what, value), 1);
        return p.hasUnsavedChanges();
    }

    static float levelOf (juce::AudioPluginInstance& instance)
    {
        auto* level = findParameter (instance, TestPluginNames::levelParameterName);
        return level != nullptr ? level->getValue() : -1.0f;
    }
};
} // namespace

TEST_F (HostedPluginChanges, APluginsOwnEditsMarkTheReelInEveryKindOfSlot)
{
    auto& p = *processor;
    const auto state = describe (Kind::state);

    struct Slot
    {
        const char* name;
        std::function<void()> add;
        std::function<juce::AudioPluginInstance*()> instance;
        std::function<void()> remove;
    };

    const auto lastOf = [] (const auto& list) -> juce::AudioPluginInstance*
    { return list.empty() ? nullptr : list.back()->instance.get(); };

    const Slot slots[] = {
        {"record-path insert", [&] { p.addInputInsertPlugin (state); }, [&] { return lastOf (p.inputInserts); },
         [&] { p.removeInputInsert (0); }},
        {"track insert", [&] { p.addTrackInsertPlugin (state, 2); }, [&] { return lastOf (p.trackInserts); },
         [&] { p.removeTrackInsert (0); }},
        {"master insert", [&] { p.addMasterInsertPlugin (state); }, [&] { return lastOf (p.masterInserts); },
         [&] { p.removeMasterInsert (0); }},
        {"aux return 1", [&] { p.loadAuxPlugin (0, state); }, [&] { return p.aux1Plugin.get(); },
         [&] { p.setAuxBuiltIn (0, 1); }},
        {"aux return 2", [&] { p.loadAuxPlugin (1, state); }, [&] { return p.aux2Plugin.get(); },
         [&] { p.setAuxBuiltIn (1, 2); }},
        {"instrument", [&] { p.addInstrumentPlugin (state); }, [&] { return lastOf (p.instruments); },
         [&] { p.removeInstrument (0); }},
    };

    float value = 0.1f;
    for (const auto& slot : slots)
    {
        SCOPED_TRACE (slot.name);
        slot.add();
        ASSERT_TRUE (waitForCreations());
        auto* instance = slot.instance();
        ASSERT_TRUE (waitUntilWatched (p, instance));

        value += 0.1f;
        EXPECT_TRUE (changeMarks (p, changeParameter, value));
        EXPECT_NEAR (levelOf (*instance), value, 1.0e-4f);
        EXPECT_TRUE (changeMarks (p, changeOtherState, 0.0f));

        // Out of its slot (its window may still show it a moment), the plug-in is no part of the
        // reel any more.
        p.clearUnsavedChanges();
        slot.remove();
        EXPECT_TRUE (p.hasUnsavedChanges());
        EXPECT_FALSE (p.hostedPluginWatcher.isWatching (instance));
        p.clearUnsavedChanges();
        TestPlugins::changeItself (Kind::state, changeParameter, 0.05f);
        TestPlugins::changeItself (Kind::state, changeOtherState, 0.0f);
        EXPECT_FALSE (p.hasUnsavedChanges());
        runMessages (50);
    }

    EXPECT_EQ (p.aux1BuiltIn, 1);
    EXPECT_EQ (p.aux2BuiltIn, 2);
    EXPECT_TRUE (p.instruments.empty());
}

TEST_F (HostedPluginChanges, APluginBroughtBackWithARackChangesNothingUntilItChangesItself)
{
    auto& p = *processor;
    p.addMasterInsertPlugin (describe (Kind::state));
    ASSERT_TRUE (waitForCreations());
    ASSERT_EQ (p.masterInserts.size(), 1u);
    findParameter (*p.masterInserts[0]->instance, TestPluginNames::levelParameterName)->setValueNotifyingHost (0.3f);

    juce::MemoryBlock blob;
    p.getStateInformation (blob);

    // A second studio takes the state: the plug-in's state is restored (its parameter set, which
    // the plug-in reports) and it is prepared, without changing the reel.
    TavrelDelayAudioProcessor other;
    other.pluginLoadPolicy.standardFolders = {TestPlugins::folder()};
    other.setStateInformation (blob.getData(), (int) blob.getSize());
    other.clearUnsavedChanges();
    ASSERT_TRUE (waitForCreations (other));
    ASSERT_EQ (other.masterInserts.size(), 1u);
    auto* restored = other.masterInserts[0]->instance.get();
    ASSERT_NE (restored, nullptr);
    EXPECT_NEAR (levelOf (*restored), 0.3f, 1.0e-4f);
    ASSERT_TRUE (waitUntilWatched (other, restored));
    runMessages (HostedPluginWatcher::settleMilliseconds);
    EXPECT_FALSE (other.hasUnsavedChanges());

    // The same plug-in turned in its own window afterwards is a change.
    EXPECT_TRUE (changeMarks (other, changeParameter, 0.7f));
    EXPECT_TRUE (changeMarks (other, changeOtherState, 0.0f));

    // Both studios' plug-ins go before the second studio does.
    other.removeMasterInsert (0);
    runMessages (50);
}

// An aux return emptied while the plug-in of a just-opened reel is still on its way stays empty:
// the plug-in is dropped when it arrives, and the next save no longer holds it.
TEST_F (HostedPluginChanges, AnAuxReturnEmptiedWhileItsPluginLoadsStaysEmpty)
{
    auto& p = *processor;
    p.loadAuxPlugin (0, describe (Kind::state));
    ASSERT_TRUE (waitForCreations());
    const auto rack = p.createRackStateXml();
    ASSERT_NE (rack->getChildByName (StateXmlIds::AUX1), nullptr);

    p.restoreRackState (*rack);
    EXPECT_EQ (p.aux1Plugin, nullptr);
    EXPECT_TRUE (p.aux1CustomPath.isNotEmpty()); // the rack shows it loading

    p.clearUnsavedChanges();
    p.setAuxBuiltIn (0, 1);
    EXPECT_TRUE (p.hasUnsavedChanges());
    ASSERT_TRUE (waitForCreations());
    runMessages (50);

    EXPECT_EQ (p.aux1Plugin, nullptr);
    EXPECT_TRUE (p.aux1CustomPath.isEmpty());
    EXPECT_EQ (p.aux1BuiltIn, 1);
    EXPECT_EQ (p.createRackStateXml()->getChildByName (StateXmlIds::AUX1), nullptr);
}

//==============================================================================
namespace
{
/** The meter plug-in (a compressor showing its gain reduction) as a master insert of a prepared
    processor, listened to, with the reel unchanged. */
class MeterPluginChanges : public HostedPluginChanges
{
protected:
    void SetUp() override
    {
        HostedPluginChanges::SetUp();

        if (IsSkipped())
            return;

        auto& p = *processor;
        p.pluginLoadPolicy.standardFolders.add (TestPlugins::layoutFolder());
        rig.emplace (p);
        rig->quietTape();
        rig->prepare();

        p.addMasterInsertPlugin (describe (Kind::meter));
        ASSERT_TRUE (waitForCreations());
        ASSERT_EQ (p.masterInserts.size(), 1u);
        instance = p.masterInserts[0]->instance.get();
        ASSERT_TRUE (waitUntilWatched (p, instance));

        level = findParameter (*instance, TestPluginNames::levelParameterName);
        meter = findParameter (*instance, TestPluginNames::gainReductionParameterName);
        ASSERT_NE (level, nullptr);
        ASSERT_NE (meter, nullptr);
        ASSERT_FALSE (meter->isAutomatable()); // read-only, as the host sees it
        levelDeliveries.emplace (*level);
        meterAtStart = meter->getValue();
        p.clearUnsavedChanges();
    }

    void TearDown() override
    {
        levelDeliveries.reset();
        rig.reset();
        HostedPluginChanges::TearDown();
    }

    /** The plug-in re-sends every parameter; true once the host has delivered them (to the
        watcher too), so that no re-send is left for an instance gone. */
    bool resendDelivered()
    {
        const auto before = levelDeliveries->count();
        return TestPlugins::changeItself (Kind::meter, resendParameters, 0.0f) >= 1
               && Waits::runMessagesUntil ([&] { return levelDeliveries->count() > before; });
    }

    std::optional<BlockRig> rig;
    juce::AudioPluginInstance* instance = nullptr;
    juce::AudioProcessorParameter* level = nullptr;
    juce::AudioProcessorParameter* meter = nullptr;
    std::optional<ParameterDeliveries> levelDeliveries;
    float meterAtStart = 0.0f;
};
} // namespace

// The plug-in sends the host every parameter again, each with the value it had: nothing changed.
// What the user does in its window still changes the reel, a setting the host may not automate
// included.
TEST_F (MeterPluginChanges, ParametersSentAgainChangeNothingWhileItsOwnEditsDo)
{
    auto& p = *processor;
    ASSERT_TRUE (resendDelivered());
    EXPECT_FALSE (p.hasUnsavedChanges());

    const struct
    {
        const char* edit;
        int what;
        float value;
    } edits[] = {
        {"its level turned", changeParameter, 0.4f},
        {"a setting the host may not automate", changeSetting, 1.0f},
        {"its state beyond the parameters", changeOtherState, 0.0f},
    };

    for (const auto& edit : edits)
    {
        SCOPED_TRACE (edit.edit);
        EXPECT_TRUE (changeMarks (p, edit.what, edit.value, Kind::meter));
    }
}

// Playing through a compressor whose gain reduction is an output parameter: the meter moves on
// every block, and the host hears of it when the plug-in sends its parameters again. None of it
// changes what the reel holds.
TEST_F (MeterPluginChanges, PlayingThroughItChangesNothing)
{
    auto& p = *processor;
    p.transportState = TavrelDelayAudioProcessor::transportPlay;

    // A second played, the message loop running between the blocks as the host's timers need.
    ASSERT_TRUE (Waits::runMessagesUntil (
        [&]
        {
            rig->run (rig->blockSize);
            return rig->samplesRun >= (juce::int64) rig->rate;
        }));
    ASSERT_TRUE (resendDelivered());
    ASSERT_NE (meter->getValue(), meterAtStart); // the moved meter has reached the watcher
    EXPECT_FALSE (p.hasUnsavedChanges());

    EXPECT_TRUE (changeMarks (p, changeParameter, 0.4f, Kind::meter));
}

// The offline export runs the plug-in as fast as it can, the meter moving on every block: the
// reel is no more changed than by playing.
TEST_F (MeterPluginChanges, AnOfflineExportThroughItChangesNothing)
{
    auto& p = *processor;
    ASSERT_TRUE (p.renderOfflineMixdown (temp / "mix.wav", 0.0, 2.0, {}, {}, true).wasFinished());

    ASSERT_TRUE (resendDelivered());
    ASSERT_NE (meter->getValue(), meterAtStart);
    EXPECT_FALSE (p.hasUnsavedChanges());

    EXPECT_TRUE (changeMarks (p, changeParameter, 0.4f, Kind::meter));
}
