#include "storage/StateXmlIds.h"
#include "tests/hosting/HostingTestSupport.h"

// What a hosted plug-in changes from its own side (its window, its preset browser) is part of the
// reel: it marks the reel as changed in every kind of slot, while the plug-in's own notices as a
// reel's rack brings it back do not.
namespace
{
using TestPluginNames::changeOtherState;
using TestPluginNames::changeParameter;

class HostedPluginChanges : public HostingTest
{
protected:
    /** Waits until the slot's plug-in is listened to (it has settled in its slot). */
    bool waitUntilWatched (TavrelDelayAudioProcessor& p, juce::AudioPluginInstance* instance)
    {
        return instance != nullptr
               && Waits::runMessagesUntil ([&] { return p.hostedPluginWatcher.isWatching (instance); });
    }

    /** The state plug-in changes itself one way; whether that marked the reel. */
    static bool changeMarks (TavrelDelayAudioProcessor& p, int what, float value)
    {
        p.clearUnsavedChanges();
        EXPECT_GE (TestPlugins::changeItself (Kind::state, what, value), 1);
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
