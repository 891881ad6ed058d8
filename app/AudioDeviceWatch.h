#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>

/** Notices when the audio device stops without the program asking: a JACK server that quits or
    is killed, a device that goes away. The device manager then still holds the device, closed or
    no longer playing, and still reports its old set-up, while nothing plays.

    The stopped device is closed in the manager, so that every view of the set-up shows that no
    device runs (and a device chosen again is opened afresh rather than the dead one reused); the
    set-up the user chose stays what the manager would save. Then onStopped gets a description of
    the device. Message thread only. */
class AudioDeviceWatch : private juce::ChangeListener, private juce::Timer
{
public:
    AudioDeviceWatch (juce::AudioDeviceManager& manager, std::function<void (const juce::String&)> onStopped);
    ~AudioDeviceWatch() override;

    /** How long a device must stay stopped before it counts as gone: a driver may still be inside
        its own close when the manager's change message arrives, and a restart the program asked
        for has long finished by then. */
    static constexpr int settleMilliseconds = 250;

    /** The device's name and type as the notice names it, e.g. "system" (JACK). */
    static juce::String describe (juce::AudioIODevice& device);

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    /** The manager holds a device that is not open and playing. */
    bool deviceStopped() const;

    juce::AudioDeviceManager& manager;
    std::function<void (const juce::String&)> onStopped;

    JUCE_DECLARE_NON_COPYABLE (AudioDeviceWatch)
};
