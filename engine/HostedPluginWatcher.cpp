#include "engine/HostedPluginWatcher.h"

namespace
{
/** The host may write and automate the parameter. JUCE's VST3 host reads a parameter's
    kCanAutomate flag, which a read-only one (kIsReadOnly: a meter) never has; a meter's
    category says the same in formats that report one. */
bool hostMayWrite (const juce::AudioProcessorParameter& parameter)
{
    switch (parameter.getCategory())
    {
        case juce::AudioProcessorParameter::inputMeter:
        case juce::AudioProcessorParameter::outputMeter:
        case juce::AudioProcessorParameter::compressorLimiterGainReductionMeter:
        case juce::AudioProcessorParameter::expanderGateGainReductionMeter:
        case juce::AudioProcessorParameter::analysisMeter:
        case juce::AudioProcessorParameter::otherMeter:
            return false;
        default:
            break;
    }

    return parameter.isAutomatable();
}
} // namespace

/** One plug-in's parameters as the watcher last heard them. JUCE calls a parameter's listeners
    with that parameter's listener lock held, and removeListener takes the same lock: once
    stopped, no callback runs here any more, and the object may go. */
class HostedPluginWatcher::Parameters final : private juce::AudioProcessorParameter::Listener
{
public:
    Parameters (juce::AudioPluginInstance& instance, std::atomic<bool>& flagToSet)
        : flag (flagToSet), listened (instance.getParameters()), count (listened.size()),
          seen (std::make_unique<Seen[]> ((size_t) count))
    {
        for (int i = 0; i < count; ++i)
        {
            seen[(size_t) i].value = listened[i]->getValue();
            seen[(size_t) i].hostMayWrite = hostMayWrite (*listened[i]);
        }

        for (auto* parameter : listened)
            parameter->addListener (this);
    }

    /** Stops listening. The plug-in still exists. */
    void stop()
    {
        for (auto* parameter : listened)
            parameter->removeListener (this);

        listened.clear();
    }

private:
    struct Seen
    {
        std::atomic<float> value{0.0f};
        std::atomic<bool> held{false}; // inside a gesture of the plug-in's window
        bool hostMayWrite = false;
    };

    void parameterValueChanged (int index, float newValue) override
    {
        if (! juce::isPositiveAndBelow (index, count))
            return;

        // A value heard again is no change, whoever sends it.
        auto& parameter = seen[(size_t) index];
        const auto previous = parameter.value.exchange (newValue);

        if (previous != newValue && (parameter.hostMayWrite || parameter.held.load()))
            flag.store (true);
    }

    void parameterGestureChanged (int index, bool starting) override
    {
        if (juce::isPositiveAndBelow (index, count))
            seen[(size_t) index].held = starting;
    }

    std::atomic<bool>& flag;
    juce::Array<juce::AudioProcessorParameter*> listened;
    const int count;
    std::unique_ptr<Seen[]> seen;
};

HostedPluginWatcher::HostedPluginWatcher (std::atomic<bool>& flagToSet) : flag (flagToSet)
{
}

// The plug-ins went before (see the processor): nothing is left to stop listening to.
HostedPluginWatcher::~HostedPluginWatcher() = default;

void HostedPluginWatcher::watch (juce::AudioPluginInstance& instance)
{
    const juce::ScopedLock lock (watchedLock);

    if (watched.count (&instance) > 0)
        return;

    watched[&instance] = std::make_unique<Parameters> (instance, flag);
    instance.addListener (this);
}

void HostedPluginWatcher::unwatch (juce::AudioPluginInstance& instance)
{
    const juce::ScopedLock lock (watchedLock);
    const auto found = watched.find (&instance);

    if (found == watched.end())
        return;

    instance.removeListener (this);
    found->second->stop();
    watched.erase (found);
}

bool HostedPluginWatcher::isWatching (const juce::AudioPluginInstance* instance) const
{
    const juce::ScopedLock lock (watchedLock);
    return watched.count (instance) > 0;
}
