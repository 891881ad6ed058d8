#include "engine/HostedPluginWatcher.h"

void HostedPluginWatcher::watch (juce::AudioPluginInstance& instance)
{
    const juce::ScopedLock lock (watchedLock);

    if (watched.insert (&instance).second)
        instance.addListener (this);
}

void HostedPluginWatcher::unwatch (juce::AudioPluginInstance& instance)
{
    const juce::ScopedLock lock (watchedLock);

    if (watched.erase (&instance) > 0)
        instance.removeListener (this);
}

bool HostedPluginWatcher::isWatching (const juce::AudioPluginInstance* instance) const
{
    const juce::ScopedLock lock (watchedLock);
    return watched.count (instance) > 0;
}
