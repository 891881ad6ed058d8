#include "app/AudioDeviceWatch.h"

AudioDeviceWatch::AudioDeviceWatch (juce::AudioDeviceManager& managerToWatch,
                                    std::function<void (const juce::String&)> onDeviceStopped)
    : manager (managerToWatch), onStopped (std::move (onDeviceStopped))
{
    // Every stop of the device, asked for or not, ends in a change message of the manager.
    manager.addChangeListener (this);
}

AudioDeviceWatch::~AudioDeviceWatch()
{
    manager.removeChangeListener (this);
    stopTimer();
}

juce::String AudioDeviceWatch::describe (juce::AudioIODevice& device)
{
    return "\"" + device.getName() + "\" (" + device.getTypeName() + ")";
}

bool AudioDeviceWatch::deviceStopped() const
{
    auto* device = manager.getCurrentAudioDevice();
    return device != nullptr && ! (device->isOpen() && device->isPlaying());
}

void AudioDeviceWatch::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (deviceStopped())
        startTimer (settleMilliseconds);
    else
        stopTimer();
}

void AudioDeviceWatch::timerCallback()
{
    stopTimer();

    if (! deviceStopped())
        return;

    const auto description = describe (*manager.getCurrentAudioDevice());

    // Listeners (the device window's selector) learn that no device runs now.
    manager.closeAudioDevice();
    manager.sendChangeMessage();

    if (onStopped)
        onStopped (description);
}
