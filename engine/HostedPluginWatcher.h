#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <set>

/** Marks the reel as changed when a hosted plug-in changes what its stored state holds from its
    own side: one of its parameters (moved in its window, or by the plug-in itself), or its state
    beyond them (a preset picked in its browser, a sample loaded: the plug-in says so with
    nonParameterStateChanged). Program and parameter-info notices alone are not changes: a VST3
    plug-in sends them for latency and layout changes too.

    A plug-in calls the listener on whichever thread it likes (its own message thread, the audio
    thread): the callbacks only store the flag. Watching starts once the plug-in has settled in
    its slot (see settleMilliseconds), so what it announces while its stored state is restored
    and it is prepared, or just after, does not count: that is the reel as it was saved. */
class HostedPluginWatcher : public juce::AudioProcessorListener
{
public:
    explicit HostedPluginWatcher (std::atomic<bool>& flagToSet) : flag (flagToSet) {}

    /** How long after a plug-in is put in its slot watching starts. */
    static constexpr int settleMilliseconds = 250;

    /** Starts or stops listening to the plug-in. Any thread but the audio thread. */
    void watch (juce::AudioPluginInstance& instance);
    void unwatch (juce::AudioPluginInstance& instance);

    /** The plug-in is listened to now. */
    bool isWatching (const juce::AudioPluginInstance* instance) const;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { flag.store (true); }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            flag.store (true);
    }

private:
    std::atomic<bool>& flag;
    std::set<const juce::AudioProcessor*> watched;
    juce::CriticalSection watchedLock;

    JUCE_DECLARE_NON_COPYABLE (HostedPluginWatcher)
};
