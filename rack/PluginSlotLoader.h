#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

/** Makes a newly created hosted plug-in instance ready for the kind of slot it goes into: the
    processor as its play head, a channel layout the slot can feed, the state it was saved with,
    and preparation at the current audio settings. Runs on the message thread, before the
    instance is put into any slot, so the audio thread never sees an instance half made ready.

    Each kind of slot asks for its channel layouts in order of preference (input / output):

    | kind                          | layouts tried                                   |
    |-------------------------------|-------------------------------------------------|
    | every insert, the aux returns | stereo/stereo, mono/stereo, mono/mono           |
    | instrument                    | its own input with a stereo, then a mono output |

    Only the main buses are asked for (a side-chain stays as the plug-in has it), and only the
    output of a plug-in without an input bus (a generator); a plug-in without an output bus is not
    asked. The first layout it accepts is applied. A plug-in that accepts none keeps its own
    layout: the block callback runs any layout on the slot's path (HostedPluginPath). */
class PluginSlotLoader
{
public:
    enum class SlotKind
    {
        inputInsert,  // the record path, before the tape
        trackInsert,  // a track's chain, after the tape
        masterInsert, // the mix bus
        auxReturn,    // either aux return
        instrument    // an instrument slot
    };

    /** A layout of the main buses; a disabled input leaves the plug-in's input as it is. */
    struct Layout
    {
        juce::AudioChannelSet input, output;
    };

    /** The layouts a kind of slot asks for, most wanted first. */
    static std::vector<Layout> getCandidateLayouts (SlotKind kind);

    /** Applies the first candidate layout of the kind that the processor accepts. Returns false,
        leaving its layout as it was, when it has no output bus or accepts none of them. The
        processor must not be prepared (a prepared VST3 instance is not asked). */
    static bool negotiateBusLayout (juce::AudioProcessor& processor, SlotKind kind);

    /** Play head, layout, state (only when there are state bytes) and preparation at the rate
        and block size given, in that order. */
    static void prepareForSlot (juce::AudioPluginInstance& instance, SlotKind kind, juce::AudioPlayHead* playHead,
                                const juce::MemoryBlock& state, double sampleRate, int blockSize);
};
