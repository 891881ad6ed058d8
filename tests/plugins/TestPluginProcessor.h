#pragma once

#include "tests/plugins/TestPluginNames.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace Steinberg::Vst
{
class IComponentHandler;
}

/** The audio processor of every test plug-in; what it does depends on the kind it is made as
    (see TestPluginNames). Small and exact, so hosting tests can check numbers on its output.
    It takes the host's component handler (VST3ClientExtensions) to re-send its parameters as
    plug-ins of other makers do. */
class TestPluginProcessor : public juce::AudioProcessor, public juce::VST3ClientExtensions
{
public:
    explicit TestPluginProcessor (TestPluginNames::Kind kind);
    ~TestPluginProcessor() override;

    const juce::String getName() const override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override
    {
        return kind == TestPluginNames::Kind::quadSynth || kind == TestPluginNames::Kind::midiOnly ||
               kind == TestPluginNames::Kind::monoSynth;
    }
    bool producesMidi() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    void setIComponentHandler (Steinberg::FUnknown* handler) override;

    /** The plug-in's own edit (see TestPluginNames::changeItselfSymbol): true when this
        instance has something of that kind to change. Its message thread, with the instances'
        lock held. */
    bool changeItself (int what, float value);

private:
    struct Voice
    {
        int note = -1;
        double phase = 0.0, phaseStep = 0.0;
        float amplitude = 0.0f;
    };

    static BusesProperties busesFor (TestPluginNames::Kind kind);
    void handleMidi (const juce::MidiMessage& message);
    void renderVoices (juce::AudioBuffer<float>& buffer, int start, int end);
    void moveMeter();
    bool resendParameters();

    const TestPluginNames::Kind kind;
    juce::AudioParameterFloat* level = nullptr;
    juce::AudioParameterFloat* setting = nullptr;       // the meter plug-in's, not automatable
    juce::AudioParameterFloat* gainReduction = nullptr; // the meter plug-in's output parameter
    Steinberg::Vst::IComponentHandler* componentHandler = nullptr; // the host's, while it holds this
    bool prepared = false;                                         // guarded by the instances' lock
    int meterBlocks = 0;
    double sampleRate = 44100.0;
    std::array<Voice, 16> voices;
    float heldVelocity = 0.0f; // the mono synth's held note, 0 when none
    int edits = 0;             // state beyond the parameters, kept in the saved state

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestPluginProcessor)
};
