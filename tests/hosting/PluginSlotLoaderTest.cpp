/*
 * Checks PluginSlotLoader's channel-layout negotiation and slot preparation against
 * LayoutProcessor. LayoutProcessor is an AudioPluginInstance that accepts only the main-bus input
 * and output pairs it is built with, and records each release, state and prepare call as a string
 * tagged with its layout at that moment. The first test runs a table of starting buses, accepted
 * pairs and slot kinds through negotiateBusLayout, then compares the returned flag and the
 * resulting main sets. The second test calls prepareForSlot and checks the play head it installs
 * and the exact order of the recorded calls.
 */
#include "rack/PluginSlotLoader.h"

#include <gtest/gtest.h>

// Channel-layout negotiation per kind of slot, on processors whose accepted layouts the test
// chooses (the test plug-ins cover only a few of the shapes plug-ins come in).

namespace
{
using SlotKind = PluginSlotLoader::SlotKind;
using Set = juce::AudioChannelSet;

// One accepted pair of main input and main output sets; a disabled set stands for a side with no
// bus, as in the no-input and no-output cases.
struct InOut
{
    Set in, out;
};

/** A plug-in that accepts exactly the main-bus layouts it is given, and notes what the host
    does to it. */
class LayoutProcessor : public juce::AudioPluginInstance
{
public:
    using juce::AudioProcessor::BusesProperties;

    LayoutProcessor (const BusesProperties& buses, std::vector<InOut> acceptedLayouts)
        : juce::AudioPluginInstance (buses), accepted (std::move (acceptedLayouts))
    {
    }

    void fillInPluginDescription (juce::PluginDescription&) const override {}

    // Only the main buses are compared, so an extra bus such as a side-chain input never changes
    // acceptance. When several pairs fit, the pair that wins is the one the loader tries first.
    bool isBusesLayoutSupported (const BusesLayout& layout) const override
    {
        for (const auto& candidate : accepted)
            if (layout.getMainInputChannelSet() == candidate.in && layout.getMainOutputChannelSet() == candidate.out)
                return true;

        return false;
    }

    const juce::String getName() const override { return "Layouts"; }
    void prepareToPlay (double rate, int block) override
    {
        // Rate, block size and the layout current at the time of the call are all recorded, so the
        // test sees whether the layout was applied before preparation.
        calls.add ("prepare " + juce::String (rate) + " " + juce::String (block) + " " + layout());
    }

    void releaseResources() override { calls.add ("release " + layout()); }
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int size) override
    {
        calls.add ("state " + juce::String (size) + " " + layout());
    }

    juce::String layout() const
    {
        // Counts channels over all buses, so "stereo" means exactly two in and two out in total;
        // mono in with stereo out, or mono in and mono out, both read "other".
        return getTotalNumInputChannels() == 2 && getTotalNumOutputChannels() == 2 ? "stereo" : "other";
    }

    juce::StringArray calls;

private:
    std::vector<InOut> accepted;
};

juce::String describe (const Set& set)
{
    // Turns a set into a comparable string, with "none" for a disabled set, so expectations for a
    // missing bus read plainly in failure messages.
    return set.isDisabled() ? juce::String ("none") : set.getDescription();
}
} // namespace

TEST (PluginSlotLoader, EachKindOfSlotAsksForItsLayoutsInOrder)
{
    const auto mono = Set::mono();
    const auto stereo = Set::stereo();
    const auto surround = Set::create5point1();

    // The starting layout matters wherever negotiation fails, because the processor then keeps it,
    // as in the surround and no-input cases.
    const auto oneInOneOut = [] (Set in, Set out)
    { return LayoutProcessor::BusesProperties().withInput ("In", in).withOutput ("Out", out); };

    struct Case
    {
        const char* what;
        LayoutProcessor::BusesProperties buses;
        std::vector<InOut> accepted;
        SlotKind kind;
        bool applied;
        InOut expected;
    };

    // With stereo in and out accepted, every insert slot ends on it. This shows stereo in and out
    // is the pair those slots try first.
    const std::vector<InOut> everything{{stereo, stereo}, {mono, stereo}, {mono, mono}};
    // Without stereo in and out, the insert slots fall to mono in with stereo out, their next
    // choice.
    const std::vector<InOut> monoInOnly{{mono, stereo}, {mono, mono}};

    // An instrument keeps its mono input and only has its output widened to stereo. A layout that
    // fits nothing returns false and leaves the starting buses as they were.
    const Case cases[] = {
        {"record path, stereo wanted first",
         oneInOneOut (mono, mono),
         everything,
         SlotKind::inputInsert,
         true,
         {stereo, stereo}},
        {"record path, mono in and stereo out",
         oneInOneOut (mono, mono),
         monoInOnly,
         SlotKind::inputInsert,
         true,
         {mono, stereo}},
        {"record path, mono only",
         oneInOneOut (stereo, stereo),
         {{mono, mono}},
         SlotKind::inputInsert,
         true,
         {mono, mono}},
        {"track chain, stereo wanted first",
         oneInOneOut (mono, mono),
         everything,
         SlotKind::trackInsert,
         true,
         {stereo, stereo}},
        {"track chain, mono in and stereo out",
         oneInOneOut (stereo, stereo),
         monoInOnly,
         SlotKind::trackInsert,
         true,
         {mono, stereo}},
        {"master chain, stereo", oneInOneOut (mono, mono), everything, SlotKind::masterInsert, true, {stereo, stereo}},
        {"master chain, mono in and stereo out",
         oneInOneOut (mono, mono),
         monoInOnly,
         SlotKind::masterInsert,
         true,
         {mono, stereo}},
        {"aux return, mono only", oneInOneOut (stereo, stereo), {{mono, mono}}, SlotKind::auxReturn, true, {mono, mono}},
        {"surround only keeps its own",
         oneInOneOut (surround, surround),
         {{surround, surround}},
         SlotKind::inputInsert,
         false,
         {surround, surround}},
        {"an instrument is asked for its output only",
         oneInOneOut (mono, mono),
         everything,
         SlotKind::instrument,
         true,
         {mono, stereo}},
        {"a side-chain input does not stop the asking",
         oneInOneOut (mono, mono).withInput ("Side", stereo),
         everything,
         SlotKind::inputInsert,
         true,
         {stereo, stereo}},
        {"no input bus: its output is asked for",
         LayoutProcessor::BusesProperties().withOutput ("Out", Set::quadraphonic()),
         {{Set::disabled(), mono}},
         SlotKind::masterInsert,
         true,
         {Set::disabled(), mono}},
        {"no input bus, nothing fits",
         LayoutProcessor::BusesProperties().withOutput ("Out", Set::quadraphonic()),
         everything,
         SlotKind::instrument,
         false,
         {Set::disabled(), Set::quadraphonic()}},
        {"no output bus is not asked",
         LayoutProcessor::BusesProperties().withInput ("In", mono),
         {{stereo, Set::disabled()}},
         SlotKind::inputInsert,
         false,
         {mono, Set::disabled()}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LayoutProcessor processor (c.buses, c.accepted);

        // The flag alone is not enough, so the two checks below also read back the layout the
        // processor actually holds.
        EXPECT_EQ (PluginSlotLoader::negotiateBusLayout (processor, c.kind), c.applied);
        EXPECT_EQ (describe (processor.getBusesLayout().getMainInputChannelSet()), describe (c.expected.in));
        EXPECT_EQ (describe (processor.getBusesLayout().getMainOutputChannelSet()), describe (c.expected.out));
    }
}

TEST (PluginSlotLoader, AnInstanceGetsItsLayoutAndStateBeforeItIsPrepared)
{
    // Reports no position; only its address is compared against the instance's play head.
    struct : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override { return {}; }
    } playHead;

    const auto mono = Set::mono();
    const auto buses = LayoutProcessor::BusesProperties().withInput ("In", mono).withOutput ("Out", mono);
    const std::vector<InOut> everything{{Set::stereo(), Set::stereo()}, {mono, mono}};

    {
        LayoutProcessor instance (buses, everything);
        // Three bytes, so the recorded "state 3" shows the block's size reached
        // setStateInformation.
        const char bytes[] = {1, 2, 3};
        PluginSlotLoader::prepareForSlot (instance, SlotKind::masterInsert, &playHead,
                                          juce::MemoryBlock (bytes, sizeof (bytes)), 48000.0, 128);

        EXPECT_EQ (instance.getPlayHead(), &playHead);
        // Release comes first while the buses are still mono ("other"). The state is set after the
        // stereo layout is in place, and prepare runs last with the given rate and block size.
        EXPECT_EQ (instance.calls, juce::StringArray ({"release other", "state 3 stereo", "prepare 48000 128 stereo"}));
    }

    {
        // No state bytes: the plug-in is not given an empty state.
        LayoutProcessor instance (buses, everything);
        // The accepted list has no mono-in, stereo-out pair, so the instrument slot is not
        // prepared as two in and two out. Because the bytes are empty, no state call appears
        // between release and prepare.
        PluginSlotLoader::prepareForSlot (instance, SlotKind::instrument, &playHead, {}, 44100.0, 512);
        EXPECT_EQ (instance.calls, juce::StringArray ({"release other", "prepare 44100 512 other"}));
    }
}
