#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <map>
#include <memory>

/** Marks the reel as changed when a hosted plug-in changes what its stored state holds from its
    own side: one of its parameters (moved in its window, or by the plug-in itself), or its state
    beyond them (a preset picked in its browser, a sample loaded: the plug-in says so with
    nonParameterStateChanged). Program and parameter-info notices alone are not changes: a VST3
    plug-in sends them for latency and layout changes too.

    Only what a user can change counts. A parameter counts when the host may write and automate
    it and its value really moved, or when the plug-in's window moves it inside a gesture (a
    control the user holds, which may be one the host may not automate). A plug-in's output
    parameters (meters, gain reduction: read-only, moved by the plug-in while it plays) never
    count, and neither does the host hearing every parameter again with the value it had (a
    VST3 plug-in's restartComponent with kParamValuesChanged).

    A plug-in calls the listeners on whichever thread it likes (its own message thread, the audio
    thread): the callbacks only read and store atomics. Watching starts once the plug-in has
    settled in its slot (see settleMilliseconds), so what it announces while its stored state is
    restored and it is prepared, or just after, does not count: that is the reel as it was
    saved. */
class HostedPluginWatcher : public juce::AudioProcessorListener
{
public:
    explicit HostedPluginWatcher (std::atomic<bool>& flagToSet);
    ~HostedPluginWatcher() override;

    /** How long after a plug-in is put in its slot watching starts. */
    static constexpr int settleMilliseconds = 250;

    /** Starts or stops listening to the plug-in. Any thread but the audio thread. */
    void watch (juce::AudioPluginInstance& instance);
    void unwatch (juce::AudioPluginInstance& instance);

    /** The plug-in is listened to now. */
    bool isWatching (const juce::AudioPluginInstance* instance) const;

    // Parameter values and gestures come to each plug-in's Parameters (the parameters' own
    // listeners); the plug-in as a whole tells only of its other state.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            flag.store (true);
    }

private:
    class Parameters;

    std::atomic<bool>& flag;
    std::map<const juce::AudioProcessor*, std::unique_ptr<Parameters>> watched;
    juce::CriticalSection watchedLock;

    JUCE_DECLARE_NON_COPYABLE (HostedPluginWatcher)
};
