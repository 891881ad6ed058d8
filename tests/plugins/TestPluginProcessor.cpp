/*
 * Implements one audio processor whose behaviour comes from a TestPluginNames::Kind, taken from
 * the binary's identity when the host creates an instance. The kind fixes the buses, the accepted
 * layouts, the parameters, and what processBlock does to audio and MIDI; the synth kinds apply
 * MIDI events at their sample positions. Every instance joins a locked set when constructed and
 * leaves it when destroyed, so the exported test hook can reach every live instance on the message
 * thread. The same lock guards the prepared flag and the host's component handler, both of which
 * the hook reads.
 */
#include "tests/plugins/TestPluginProcessor.h"

#include "tests/plugins/TestPluginIdentity.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wunused-parameter", "-Wextra")
#include <pluginterfaces/vst/ivsteditcontroller.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

using TestPluginNames::Kind;

namespace
{
/** The live instances of this binary, for the test hook. */
std::mutex instancesLock;
// Raw pointers stay valid because each instance erases itself in its destructor under
// instancesLock.
std::set<TestPluginProcessor*> instances;

/** The meter's sweep: the gain reduction it shows on successive blocks, never its default. */
constexpr int meterSteps = 16;
constexpr float meterLowest = 0.1f, meterHighest = 0.9f;
} // namespace

// busesFor takes the kind as an argument because the kind member is not yet set when the base
// class is built.
TestPluginProcessor::TestPluginProcessor (Kind kindToBe) : juce::AudioProcessor (busesFor (kindToBe)), kind (kindToBe)
{
    // "Level" has range 0 to 1 and default 1, so output equals input until it changes; level stays
    // null for every other kind, which changeItself and the state methods check.
    if (kind == Kind::state || kind == Kind::meter)
    {
        auto parameter = std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID{"level", 1}, TestPluginNames::levelParameterName, 0.0f, 1.0f, 1.0f);
        level = parameter.get();
        addParameter (parameter.release());
    }

    if (kind == Kind::meter)
    {
        auto settingParameter = std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID{"setting", 1}, TestPluginNames::settingParameterName,
            juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f,
            juce::AudioParameterFloatAttributes().withAutomatable (false));
        // Not automatable, so only the plug-in itself changes it, which the changeSetting hook
        // does.
        setting = settingParameter.get();
        addParameter (settingParameter.release());

        // JUCE's VST3 wrapper gives a parameter of a meter category only kIsReadOnly: hosts see
        // it neither writable nor automatable.
        auto meterParameter = std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID{"gainReduction", 1}, TestPluginNames::gainReductionParameterName,
            juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f,
            juce::AudioParameterFloatAttributes()
                .withCategory (juce::AudioProcessorParameter::compressorLimiterGainReductionMeter)
                .withAutomatable (false));
        gainReduction = meterParameter.get();
        addParameter (meterParameter.release());
    }

    // Registered last, once the parameters exist, so the hook never reaches an instance still
    // being built.
    const std::lock_guard<std::mutex> lock (instancesLock);
    instances.insert (this);
}

TestPluginProcessor::~TestPluginProcessor()
{
    const std::lock_guard<std::mutex> lock (instancesLock);
    instances.erase (this);
}

// FUnknownPtr queries for IComponentHandler and holds null if the handler lacks it; the result is
// stored under instancesLock because resendParameters reads it with that lock held.
void TestPluginProcessor::setIComponentHandler (Steinberg::FUnknown* handler)
{
    // Borrowed, as the wrapper hands it over: the host keeps it while it keeps the plug-in.
    const Steinberg::FUnknownPtr<Steinberg::Vst::IComponentHandler> handlerInterface (handler);
    const std::lock_guard<std::mutex> lock (instancesLock);
    componentHandler = handlerInterface.get();
}

bool TestPluginProcessor::resendParameters()
{
    // Only while prepared: the host releases a plug-in before it lets go of its handler.
    if (! prepared || componentHandler == nullptr)
        return false;

    // kParamValuesChanged asks the host to read every parameter's value again from the controller.
    componentHandler->restartComponent (Steinberg::Vst::kParamValuesChanged);
    return true;
}

// Sixteen steps span 0.1 to 0.9: block 0 gives 0.1, block 15 gives 0.9, block 16 wraps back to
// 0.1, and each step is about 0.053.
void TestPluginProcessor::moveMeter()
{
    // A sweep, so that the meter moves on silence too.
    const auto step = (float) (meterBlocks++ % meterSteps) / (float) (meterSteps - 1);
    gainReduction->setValueNotifyingHost (meterLowest + (meterHighest - meterLowest) * step);
}

// Returns whether this instance changed, which the hook counts. A resend needs no parameter, so it
// is checked first; changeSetting fails on every kind but the meter, and the other actions fail on
// kinds without Level.
bool TestPluginProcessor::changeItself (int what, float value)
{
    if (what == TestPluginNames::resendParameters)
        return resendParameters();

    const auto turn = [value] (juce::AudioParameterFloat* parameter)
    {
        if (parameter == nullptr)
            return false;

        parameter->beginChangeGesture();
        // value is in the parameter's own range and is normalised for the host; both ranges here
        // are 0 to 1, so 0.4 stays 0.4. The begin and end calls make the change a gesture.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        parameter->endChangeGesture();
        return true;
    };

    if (what == TestPluginNames::changeSetting)
        return turn (setting);

    if (level == nullptr)
        return false;

    if (what == TestPluginNames::changeParameter)
        return turn (level);

    if (what == TestPluginNames::changeOtherState)
    {
        // edits is written into the saved state, so the change shows in what getStateInformation
        // produces.
        ++edits;
        updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
        return true;
    }

    return false;
}

// The kinds that break out of the switch fall through to stereo in and stereo out.
juce::AudioProcessor::BusesProperties TestPluginProcessor::busesFor (Kind kind)
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    switch (kind)
    {
        case Kind::monoToStereo:
        case Kind::monoToStereoUnity:
            return BusesProperties().withInput ("Input", mono).withOutput ("Output", stereo);
        case Kind::quadSynth:
            return BusesProperties().withOutput ("Output", juce::AudioChannelSet::quadraphonic());
        case Kind::monoUnity:
            return BusesProperties().withInput ("Input", mono).withOutput ("Output", mono);
        case Kind::generator:
        case Kind::monoSynth:
            return BusesProperties().withOutput ("Output", mono);
        case Kind::midiOnly:
            return BusesProperties();
        case Kind::gain:
        case Kind::state:
        case Kind::meter:
        case Kind::crash:
        case Kind::hang:
            break;
    }

    return BusesProperties().withInput ("Input", stereo).withOutput ("Output", stereo);
}

const juce::String TestPluginProcessor::getName() const
{
    return TestPluginNames::identityOf (kind).displayName;
}

// Gain accepts mono or stereo as long as input matches output; every other kind accepts only the
// buses busesFor gives it, with an absent bus seen as disabled.
bool TestPluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    switch (kind)
    {
        case Kind::gain:
            return in == out && (out == mono || out == stereo);
        case Kind::monoToStereo:
        case Kind::monoToStereoUnity:
            return in == mono && out == stereo;
        case Kind::quadSynth:
            return in.isDisabled() && out == juce::AudioChannelSet::quadraphonic();
        case Kind::monoUnity:
            return in == mono && out == mono;
        case Kind::generator:
        case Kind::monoSynth:
            return in.isDisabled() && out == mono;
        case Kind::midiOnly:
            return in.isDisabled() && out.isDisabled();
        case Kind::state:
        case Kind::meter:
        case Kind::crash:
        case Kind::hang:
            break;
    }

    return in == stereo && out == stereo;
}

void TestPluginProcessor::prepareToPlay (double newSampleRate, int)
{
    // A zero or negative rate falls back to 44100, which keeps the synth's phase step finite.
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;

    for (auto& voice : voices)
        voice = {};

    heldVelocity = 0.0f;

    // Written under instancesLock because the hook reads prepared under that lock from the message
    // thread.
    const std::lock_guard<std::mutex> lock (instancesLock);
    prepared = true;
}

void TestPluginProcessor::releaseResources()
{
    const std::lock_guard<std::mutex> lock (instancesLock);
    prepared = false;
}

void TestPluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();

    switch (kind)
    {
        case Kind::gain:
            buffer.applyGain (TestPluginNames::gainFactor);
            break;

        case Kind::state:
            buffer.applyGain (level->get());
            break;

        case Kind::meter:
            buffer.applyGain (level->get());
            moveMeter();
            break;

        case Kind::monoToStereo:
            // With two channels, the right side becomes the left halved: a left sample of 0.8
            // gives 0.4 on the right.
            if (buffer.getNumChannels() >= 2)
            {
                buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);
                buffer.applyGain (1, 0, numSamples, TestPluginNames::monoRightFactor);
            }
            break;

        case Kind::quadSynth:
        {
            buffer.clear();
            int position = 0;

            // Audio is rendered up to each event before the event changes the voices, so a note-on
            // at sample 100 stays silent over samples 0 to 99.
            for (const auto metadata : midi)
            {
                // Positions outside the block are clamped, so an event past the end takes effect
                // only after the whole block is rendered.
                const int eventPosition = juce::jlimit (0, numSamples, metadata.samplePosition);
                renderVoices (buffer, position, eventPosition);
                handleMidi (metadata.getMessage());
                position = eventPosition;
            }

            renderVoices (buffer, position, numSamples);
            break;
        }

        case Kind::monoUnity:
        case Kind::midiOnly:
            break;

        case Kind::monoToStereoUnity:
            if (buffer.getNumChannels() >= 2)
                buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);
            break;

        case Kind::generator:
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), TestPluginNames::generatorLevel,
                                                   numSamples);
            break;

        case Kind::monoSynth:
        {
            // A held note is a constant level: exact to check on every channel it reaches.
            int position = 0;

            // hold fills from the current position to end with the velocity then in force, so a
            // note-on at sample 64 with velocity 1 leaves 0 before it and 0.3 from it onwards.
            const auto hold = [&] (int end)
            {
                for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                    juce::FloatVectorOperations::fill (buffer.getWritePointer (channel, position),
                                                       TestPluginNames::monoSynthLevel * heldVelocity, end - position);
            };

            for (const auto metadata : midi)
            {
                const int eventPosition = juce::jlimit (0, numSamples, metadata.samplePosition);
                hold (eventPosition);
                position = eventPosition;
                const auto message = metadata.getMessage();

                // One held level only: a second note-on replaces it, and any note-off silences it
                // whatever its note number.
                if (message.isNoteOn())
                    heldVelocity = message.getFloatVelocity();
                else if (message.isNoteOff() || message.isAllNotesOff() || message.isAllSoundOff())
                    heldVelocity = 0.0f;
            }

            hold (numSamples);
            break;
        }

        case Kind::crash:
        case Kind::hang:
            buffer.clear();
            break;
    }

    // Clearing midi means no kind passes MIDI on to the host.
    midi.clear();
}

// A note-on takes the first voice with a negative note and is dropped if none is free; a note-off
// frees every voice playing that note number.
void TestPluginProcessor::handleMidi (const juce::MidiMessage& message)
{
    if (message.isNoteOn())
    {
        for (auto& voice : voices)
        {
            if (voice.note < 0)
            {
                voice.note = message.getNoteNumber();
                voice.phase = 0.0;
                // For note 69 (440 Hz) at 48000 Hz the step is 2π·440/48000, about 0.0576 radians
                // per sample.
                voice.phaseStep = juce::MathConstants<double>::twoPi *
                                  juce::MidiMessage::getMidiNoteInHertz (voice.note) / sampleRate;
                voice.amplitude = message.getFloatVelocity();
                return;
            }
        }
    }
    else if (message.isNoteOff())
    {
        for (auto& voice : voices)
            if (voice.note == message.getNoteNumber())
                voice.note = -1;
    }
    else if (message.isAllNotesOff() || message.isAllSoundOff())
    {
        for (auto& voice : voices)
            voice.note = -1;
    }
}

void TestPluginProcessor::renderVoices (juce::AudioBuffer<float>& buffer, int start, int end)
{
    // At most four channels, one for each entry of quadSynthChannelGains.
    const int numChannels = juce::jmin (buffer.getNumChannels(), 4);

    for (auto& voice : voices)
    {
        if (voice.note < 0)
            continue;

        for (int i = start; i < end; ++i)
        {
            // Voices add into the buffer, so held notes sum; at velocity 1 a voice peaks at 0.125
            // on channel 0 and 0.5 on channel 3.
            const auto value = voice.amplitude * (float)std::sin (voice.phase);
            voice.phase += voice.phaseStep;

            for (int channel = 0; channel < numChannels; ++channel)
                buffer.addSample (channel, i, value * TestPluginNames::quadSynthChannelGains[channel]);
        }

        // Wrapping keeps the phase small, so sin stays precise over long notes.
        voice.phase = std::fmod (voice.phase, juce::MathConstants<double>::twoPi);
    }
}

void TestPluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Only kinds with Level have state; the others write nothing.
    if (level == nullptr)
        return;

    juce::XmlElement state ("DRAVIN_TEST_STATE");
    state.setAttribute ("marker", TestPluginNames::stateMarker);
    state.setAttribute ("level", (double)level->get());
    state.setAttribute ("edits", edits);
    copyXmlToBinary (state, destData);
}

void TestPluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (level == nullptr)
        return;

    // Data without the expected tag and marker is ignored and leaves Level and edits unchanged; a
    // missing attribute gives 1.0 or 0.
    if (auto state = getXmlFromBinary (data, sizeInBytes))
        if (state->hasTagName ("DRAVIN_TEST_STATE") &&
            state->getStringAttribute ("marker") == TestPluginNames::stateMarker)
        {
            *level = (float)state->getDoubleAttribute ("level", 1.0);
            edits = state->getIntAttribute ("edits", 0);
        }
}

// The test hook (TestPluginNames::changeItselfSymbol): the change runs on the plug-in's own
// message thread, where an edit in its window would run, and this waits for it.
extern "C" __attribute__ ((visibility ("default"))) int dravinTestPluginChangeItself (int what, float value)
{
    auto changeAll = [what, value]
    {
        const std::lock_guard<std::mutex> lock (instancesLock);
        int changed = 0;
        for (auto* instance : instances)
            if (instance->changeItself (what, value))
                ++changed;
        return changed;
    };

    // On the message thread the change runs directly, because posting and then waiting there would
    // block the thread that has to run it.
    auto* messages = juce::MessageManager::getInstance();
    if (messages->isThisTheMessageThread())
        return changeAll();

    // Shared, so the posted call still has valid storage if it runs after the wait has timed out
    // and this function has returned.
    auto result = std::make_shared<std::atomic<int>> (-1);
    auto done = std::make_shared<juce::WaitableEvent>();
    juce::MessageManager::callAsync ([changeAll, result, done]
                                     {
                                         *result = changeAll();
                                         done->signal();
                                     });
    // Waits up to 60 seconds; on a timeout the result is -1 even if the change runs later.
    return done->wait (60000) ? result->load() : -1;
}

// The plug-in entry JUCE's wrapper calls whenever the host creates an instance, scans included.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The kind comes from the binary's file name; crash and hang never return an instance, so a
    // host creating either one, scans included, meets an abort or a call that never returns.
    const auto kind = getTestPluginIdentity().kind;

    if (kind == Kind::crash)
        std::abort();

    if (kind == Kind::hang)
        for (;;)
            std::this_thread::sleep_for (std::chrono::seconds (1));

    return new TestPluginProcessor (kind);
}
