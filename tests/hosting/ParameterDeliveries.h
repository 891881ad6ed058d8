#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** Counts the values a host hands one parameter's listeners, the watcher of the reel's changes
    among them: a wait on the count ends once what a plug-in sent has been delivered. */
class ParameterDeliveries : private juce::AudioProcessorParameter::Listener
{
public:
    explicit ParameterDeliveries (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~ParameterDeliveries() override { parameter.removeListener (this); }

    int count() const { return delivered.load(); }

private:
    void parameterValueChanged (int, float) override { ++delivered; }
    void parameterGestureChanged (int, bool) override {}

    juce::AudioProcessorParameter& parameter;
    std::atomic<int> delivered{0};

    JUCE_DECLARE_NON_COPYABLE (ParameterDeliveries)
};
