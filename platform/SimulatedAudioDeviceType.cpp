/*
 * Offers one simulated device per configuration and matches devices by name when they are created
 * or looked up. When inputs and outputs are picked apart, the chosen input's name is stored on the
 * device, so the input side can be reported separately.
 */
#include "platform/SimulatedAudioDeviceType.h"

SimulatedAudioDeviceType::SimulatedAudioDeviceType (juce::Array<SimulatedAudioDevice::Config> deviceConfigs,
                                                    bool separateInputsAndOutputs)
    : juce::AudioIODeviceType (typeName), configs (std::move (deviceConfigs)), separate (separateInputsAndOutputs)
{
}

// Nothing to scan: the list is fixed by the configurations.
void SimulatedAudioDeviceType::scanForDevices() {}

juce::StringArray SimulatedAudioDeviceType::getDeviceNames (bool) const
{
    juce::StringArray names;
    for (auto& config : configs)
        names.add (config.name);
    return names;
}

int SimulatedAudioDeviceType::getDefaultDeviceIndex (bool) const
{
    return configs.isEmpty() ? -1 : 0;
}

int SimulatedAudioDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    if (device == nullptr)
        return -1;

    // With separate lists, the input side is found by the stored input name; an empty one ("<<
    // none >>") gives -1.
    if (auto* simulated = dynamic_cast<SimulatedAudioDevice*> (device); simulated != nullptr && separate && asInput)
        return getDeviceNames().indexOf (simulated->inputDeviceName);

    return getDeviceNames().indexOf (device->getName());
}

bool SimulatedAudioDeviceType::hasSeparateInputsAndOutputs() const
{
    return separate;
}

juce::AudioIODevice* SimulatedAudioDeviceType::createDevice (const juce::String& outputDeviceName,
                                                             const juce::String& inputDeviceName)
{
    // The output name wins, and the input name is used only when there is no output. A name no
    // configuration has gives nullptr.
    const auto& wanted = outputDeviceName.isNotEmpty() ? outputDeviceName : inputDeviceName;

    for (auto& config : configs)
        if (config.name == wanted)
        {
            auto* device = new SimulatedAudioDevice (config);
            device->inputDeviceName = separate ? inputDeviceName : config.name;
            return device;
        }

    return nullptr;
}
