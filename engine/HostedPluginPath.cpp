#include "engine/HostedPluginPath.h"

namespace
{
using Vectors = juce::FloatVectorOperations;

/** The channels a bus brings to the process buffer: none when it is missing or disabled. */
int activeChannels (const juce::AudioProcessor& plugin, bool isInput, int busIndex) noexcept
{
    const auto* bus = plugin.getBus (isInput, busIndex);
    return bus != nullptr && bus->isEnabled() ? bus->getNumberOfChannels() : 0;
}

/** to = from, or to += from when adding. */
void put (float* to, const float* from, bool adding, int numSamples) noexcept
{
    if (adding)
        Vectors::add (to, from, numSamples);
    else
        Vectors::copy (to, from, numSamples);
}
} // namespace

int HostedPluginPath::bufferChannels (const juce::AudioProcessor& plugin) noexcept
{
    return juce::jlimit (1, maxChannels,
                         juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()));
}

void HostedPluginPath::process (juce::AudioProcessor& plugin, float* const* path, int pathChannels, int numSamples,
                                juce::AudioBuffer<float>& work, juce::MidiBuffer& midi) noexcept
{
    // A plug-in wider than the work buffer would be handed channels past its end: the path
    // passes around it.
    if (juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()) > maxChannels)
        return;

    const auto n = numSamples;
    const bool stereo = pathChannels > 1;
    const auto* left = path[0];
    const auto* right = stereo ? path[1] : path[0];
    const auto width = bufferChannels (plugin);

    work.setSize (width, n, false, false, true);
    work.clear();

    // The input buses fill the buffer's channels in bus order, each from the whole path.
    for (int bus = 0, first = 0; bus < plugin.getBusCount (true); ++bus)
    {
        const auto channels = activeChannels (plugin, true, bus);

        if (channels == 1 && first < width)
        {
            auto* in = work.getWritePointer (first);
            Vectors::copyWithMultiply (in, left, stereo ? 0.5f : 1.0f, n);

            if (stereo)
                Vectors::addWithMultiply (in, right, 0.5f, n);
        }
        else if (channels >= 2 && first + 1 < width)
        {
            Vectors::copy (work.getWritePointer (first), left, n);
            Vectors::copy (work.getWritePointer (first + 1), right, n);
        }

        first += channels;
    }

    plugin.processBlock (work, midi);

    const auto outputs = activeChannels (plugin, false, 0);

    if (outputs == 0)
        return;

    const bool adding = activeChannels (plugin, true, 0) == 0;
    const auto* y0 = work.getReadPointer (0);
    const auto* y1 = outputs > 1 ? work.getReadPointer (1) : y0;

    if (stereo)
    {
        put (path[0], y0, adding, n);
        put (path[1], y1, adding, n);
        return;
    }

    if (outputs == 1)
    {
        put (path[0], y0, adding, n);
        return;
    }

    if (! adding)
        Vectors::clear (path[0], n);

    Vectors::addWithMultiply (path[0], y0, 0.5f, n);
    Vectors::addWithMultiply (path[0], y1, 0.5f, n);
}
