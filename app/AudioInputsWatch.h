#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

/** Keeps every input of the audio device available as a track source whenever the device set-up
    leaves the inputs to the device's default: at start-up (a saved set-up without a channel mask,
    or none) and after a device is picked in the audio settings, where the selector asks for the
    default inputs. The framework takes those to be as many inputs as the last set-up needed,
    two after a start from a saved set-up, which would silently take the other inputs away from
    the tracks. A set-up in which the user ticked particular inputs keeps them. Message thread
    only. */
class AudioInputsWatch : private juce::ChangeListener
{
public:
    explicit AudioInputsWatch (juce::AudioDeviceManager& manager);
    ~AudioInputsWatch() override;

    /** When the manager's set-up uses the default inputs of an input device and its open device
        has inputs that are off, switches every input on, as a chosen set-up (which the settings
        window then stores with its mask). A device that refuses them keeps the inputs it had,
        as a chosen set-up too, so that no later change tries again. Returns the refusal, empty
        when the inputs opened or nothing was to be done. */
    static juce::String enableEveryInput (juce::AudioDeviceManager& manager);

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::AudioDeviceManager& manager;

    JUCE_DECLARE_NON_COPYABLE (AudioInputsWatch)
};
