#include "rack/PluginSlotLoader.h"

std::vector<PluginSlotLoader::Layout> PluginSlotLoader::getCandidateLayouts (SlotKind kind)
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto asItIs = juce::AudioChannelSet::disabled();

    // Stereo wherever a plug-in can take it; a mono plug-in is still welcome, as the block
    // callback feeds it the path's sum and gives its output to both sides.
    if (kind == SlotKind::instrument)
        return {{asItIs, stereo}, {asItIs, mono}};

    return {{stereo, stereo}, {mono, stereo}, {mono, mono}};
}

bool PluginSlotLoader::negotiateBusLayout (juce::AudioProcessor& processor, SlotKind kind)
{
    if (processor.getBusCount (false) < 1)
        return false;

    const bool hasInput = processor.getBusCount (true) > 0;

    for (const auto& candidate : getCandidateLayouts (kind))
    {
        auto layout = processor.getBusesLayout();

        if (hasInput && ! candidate.input.isDisabled())
            layout.inputBuses.getReference (0) = candidate.input;

        layout.outputBuses.getReference (0) = candidate.output;

        // A plug-in may claim a layout and still refuse to take it: then the next one is tried.
        if (processor.checkBusesLayoutSupported (layout) && processor.setBusesLayout (layout))
            return true;
    }

    return false;
}

void PluginSlotLoader::prepareForSlot (juce::AudioPluginInstance& instance, SlotKind kind,
                                       juce::AudioPlayHead* playHead, const juce::MemoryBlock& state, double sampleRate,
                                       int blockSize)
{
    instance.setPlayHead (playHead);

    // The layout is asked for while the instance is not running.
    instance.releaseResources();
    negotiateBusLayout (instance, kind);

    if (! state.isEmpty())
        instance.setStateInformation (state.getData(), (int)state.getSize());

    instance.prepareToPlay (sampleRate, blockSize);
}
