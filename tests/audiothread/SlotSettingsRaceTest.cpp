// The rack's slot settings change on the message thread while blocks run on the audio thread:
// a record-path insert's target track, the bypass switches, an instrument's MIDI channel and the
// routing of its outputs to tracks. ThreadSanitizer (scripts/tsan.sh) reports a race here when
// any of them is a plain value; in any build the block must follow the last setting made.

#include "tests/audiothread/AudioThreadSupport.h"

#include <atomic>
#include <thread>

namespace
{
TEST_F (AudioThreadTest, SlotSettingsChangedWhileBlocksRunReachTheBlock)
{
    quietTape();
    prepare();

    const auto makeInsert = [] (int targetTrack)
    {
        auto slot = makeInsertPlugin();
        slot->targetTrack = targetTrack;
        slot->instance = std::make_unique<FakePlugin> (1, 1);
        return slot;
    };

    p.inputInserts.push_back (makeInsert (0));
    p.trackInserts.push_back (makeInsert (0));
    p.masterInserts.push_back (makeInsert (-1));

    std::atomic<int> notesHeard{0};
    auto instrument = makeInstrumentPlugin();
    instrument->instance = std::make_unique<FakePlugin> (0, 1,
                                                         [&notesHeard] (juce::AudioBuffer<float>&, juce::MidiBuffer& midi)
                                                         {
                                                             for (const auto metadata : midi)
                                                                 if (metadata.getMessage().isNoteOn())
                                                                     ++notesHeard;
                                                         });
    p.instruments.push_back (instrument);
    settle();

    std::atomic<bool> done{false};
    std::atomic<int> blocks{0};

    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (24, blockSize);
            juce::MidiBuffer deviceMidi;

            while (! done)
            {
                buffer.clear();
                const juce::ScopedLock callback (p.getCallbackLock());
                p.processBlock (buffer, deviceMidi);
                ++blocks;
            }
        });

    // The rack and the insert windows, as fast as a user never could.
    for (int i = 0; i < 2000 || blocks < 20; ++i)
    {
        p.setInputInsertTarget (0, i % 2);
        p.setTrackInsertBypass (0, i % 3 == 0);
        p.setMasterInsertBypass (0, i % 5 == 0);
        p.setInstrumentMidiChannel (0, i % 17);
        p.trackInputSources[(size_t)(i % 8)] = 100 + i % 2;
    }

    // Where the user left them.
    p.setInputInsertTarget (0, 1);
    p.setTrackInsertBypass (0, true);
    p.setMasterInsertBypass (0, false);
    p.setInstrumentMidiChannel (0, 2);
    done = true;
    audio.join();

    auto& trackPlugin = dynamic_cast<FakePlugin&> (*p.trackInserts[0]->instance);
    auto& masterPlugin = dynamic_cast<FakePlugin&> (*p.masterInserts[0]->instance);
    const auto trackBlocks = trackPlugin.blocksProcessed;
    const auto masterBlocks = masterPlugin.blocksProcessed;
    notesHeard = 0;

    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    midi.addEvent (juce::MidiMessage::noteOn (2, 62, 1.0f), 0);
    run (blockSize);

    EXPECT_EQ (trackPlugin.blocksProcessed, trackBlocks);
    EXPECT_EQ (masterPlugin.blocksProcessed, masterBlocks + 1);
    EXPECT_EQ (notesHeard, 1) << "only the note on the instrument's channel";
}
} // namespace
