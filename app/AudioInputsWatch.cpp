#include "app/AudioInputsWatch.h"

AudioInputsWatch::AudioInputsWatch (juce::AudioDeviceManager& managerToWatch) : manager (managerToWatch)
{
    // Every set-up the selector applies ends in a change message of the manager.
    manager.addChangeListener (this);
}

AudioInputsWatch::~AudioInputsWatch()
{
    manager.removeChangeListener (this);
}

juce::String AudioInputsWatch::enableEveryInput (juce::AudioDeviceManager& manager)
{
    auto* device = manager.getCurrentAudioDevice();
    auto setup = manager.getAudioDeviceSetup();

    // Inputs ticked one by one are the user's choice; "<< none >>" has no inputs to open.
    if (device == nullptr || ! setup.useDefaultInputChannels || setup.inputDeviceName.isEmpty())
        return {};

    const auto inputs = device->getInputChannelNames().size();
    if (device->getActiveInputChannels().countNumberOfSetBits() >= inputs)
        return {};

    auto every = setup;
    every.inputChannels.clear();
    every.inputChannels.setRange (0, inputs, true);
    every.useDefaultInputChannels = false;

    const auto refusal = manager.setAudioDeviceSetup (every, true);

    // A refusal leaves no device open: the one that ran comes back with the inputs it had.
    if (refusal.isNotEmpty())
    {
        setup.useDefaultInputChannels = false;
        manager.setAudioDeviceSetup (setup, true);
    }

    return refusal;
}

void AudioInputsWatch::changeListenerCallback (juce::ChangeBroadcaster*)
{
    enableEveryInput (manager);
}
