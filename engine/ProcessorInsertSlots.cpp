// The insert slot record, the making of its built-in effect engines, adding a built-in effect
// to a chain, and running a built-in effect on a block.

#include "engine/TavrelDelayAudioProcessor.h"
#include "engine/ProcessingHold.h"

#include "effects/BuiltInEffects.h"
#include "effects/EqualizerEngine.h"
#include "effects/FetCompEngine.h"
#include "effects/LineAmplifier.h"
#include "effects/MultiModulatorEngine.h"
#include "effects/OptoCompEngine.h"

// Defaulted out of line, so the members' engine types need only be complete here.
TavrelDelayAudioProcessor::InsertPlugin::InsertPlugin() = default;

TavrelDelayAudioProcessor::InsertPlugin::~InsertPlugin() = default;

// Builds and prepares the engine matching builtInType, replacing any engine that slot already
// held; other engine pointers are left as they are.
void TavrelDelayAudioProcessor::InsertPlugin::createEngine (double sampleRate)
{
    // A rate of zero or below, as before the host has prepared the processor, falls back to 44100
    // Hz so each engine is prepared at a usable rate.
    const auto rate = sampleRate > 0.0 ? sampleRate : 44100.0;

    // The old engine goes first, so that two never hold their buffers at once.
    switch (builtInType)
    {
        case AnalogReverb:
            reverbEngine.reset();
            reverbEngine = std::make_unique<ReverbEngine>();
            reverbEngine->prepare (rate);
            break;
        case TapeEcho:
            echoEngine.reset();
            echoEngine = makeTapeEchoEngine();
            echoEngine->prepare (rate);
            break;
        case OptoComp:
            optoEngine = std::make_unique<OptoCompEngine>();
            optoEngine->prepare (rate);
            break;
        case LineAmp:
            // The line amplifier has no engine object: a heap float holds its running gain,
            // starting at 1.0 so a new slot begins at unity.
            lineAmpGain = std::make_unique<float> (1.0f);
            break;
        case Equalizer:
            eqEngine = makeEqualizerEngine();
            // The equalizer gets no prepare call; only its sampleRate field is set, and its band
            // settings arrive from runInsertEffect on each block.
            eqEngine->sampleRate = rate;
            break;
        case MultiModulator:
            multiEngine.reset();
            multiEngine = makeMultiModulatorEngine();
            multiEngine->prepare (rate);
            break;
        case FetComp:
            fetEngine = std::make_unique<FetCompEngine>();
            fetEngine->prepare (rate);
            break;
        // An unknown type makes no engine, so runInsertEffect later leaves the buffer as it was.
        default:
            break;
    }
}

// Makes a named slot for the effect type, prepares its engine, and appends it to the input, track
// or master chain picked by the chain argument.
void TavrelDelayAudioProcessor::addBuiltInEffect (int type, int targetTrack, int chain)
{
    auto slot = makeInsertPlugin();
    slot->builtInType = type;
    slot->name = BuiltInEffects::getDeviceName (type);
    slot->targetTrack = targetTrack;

    // The engine is made and prepared before the block callback can see the slot.
    slot->createEngine (getSampleRate() > 0.0 ? getSampleRate() : 44100.0);

    std::vector<std::shared_ptr<InsertPlugin>>* target = nullptr;

    switch (chain)
    {
        case InputInserts:
            target = &inputInserts;
            break;
        case TrackInserts:
            target = &trackInserts;
            break;
        case MasterInserts:
            target = &masterInserts;
            break;
        default:
            return; // no such chain: the slot goes with this call
    }

    {
        // The append runs with processing held and audioLock taken, because push_back may move the
        // vector's storage and no code under that lock may see it half moved.
        const ProcessingHold hold (*this);
        const juce::ScopedLock lock (audioLock);
        target->push_back (std::move (slot));
    }

    // The reel keeps its inserts: whichever window or menu added this one, quitting now asks.
    markUnsaved();
}

// Dispatches on builtInType; when the slot's engine or gain pointer is null, that case does
// nothing and the block passes through unchanged.
void TavrelDelayAudioProcessor::runInsertEffect (InsertPlugin& slot, juce::AudioBuffer<float>& buffer) noexcept
{
    // The settings are pushed every block, so an edit is heard from the next block on. The
    // editors change them meanwhile: each is read once here.
    switch (slot.builtInType)
    {
        case AnalogReverb:
            if (auto* engine = slot.reverbEngine.get())
            {
                // The stored reverb type counts from zero, the engine's from one: a revType of 0
                // is passed as 1.
                engine->setParameters (slot.revType + 1, slot.revDecay, slot.revDamp, slot.revMix, slot.revPan);
                engine->process (buffer);
            }
            break;

        case TapeEcho:
            if (auto* engine = slot.echoEngine.get())
            {
                const float driveDb = slot.echoDrive;
                // Decibels become a linear factor as 10^(dB/20): 0 dB gives 1.0, -6 dB about 0.50,
                // and -100 dB or below gives exactly 0.
                const auto drive = driveDb > -100.0f ? std::pow (10.0f, driveDb * 0.05f) : 0.0f;
                // echoAge is passed one higher in the same way; bpm goes along for the sync
                // setting.
                engine->setParameters (slot.echoTime, slot.echoFb, slot.echoAge + 1, slot.echoMix, slot.echoPan,
                                       slot.echoSync, bpm, drive);
                engine->process (buffer);
            }
            break;

        case OptoComp:
            if (auto* engine = slot.optoEngine.get())
            {
                engine->setParameters (slot.laGain, slot.laReduction, slot.laMode);
                engine->process (buffer);
            }
            break;

        case LineAmp:
            if (auto* gain = slot.lineAmpGain.get())
            {
                // setLineAmpGain receives the stored gain by reference together with the slot's
                // level, and the whole buffer is then scaled by the stored value.
                setLineAmpGain (*gain, slot.gainLevel);
                buffer.applyGain (*gain);
            }
            break;

        case Equalizer:
            if (auto* engine = slot.eqEngine.get())
            {
                // The band shapes are fixed by position, not by the slot: band 0 is a low shelf,
                // band 4 a high shelf, and any other band, say band 2, a peak.
                for (size_t band = 0; band < (size_t)EqualizerEngine::numBands; ++band)
                {
                    engine->freq[band] = slot.eqFreq[band];
                    engine->gainDb[band] = slot.eqGain[band];
                    engine->q[band] = slot.eqQ[band];
                    engine->type[band] =
                        band == 0 ? EqBandFilter::LowShelf : (band == 4 ? EqBandFilter::HighShelf : EqBandFilter::Peak);
                }

                engine->process (buffer);
            }
            break;

        case MultiModulator:
            if (auto* engine = slot.multiEngine.get())
            {
                engine->setParameters (slot.mfxType, slot.mfxP1, slot.mfxP2, slot.mfxSync, bpm);
                engine->process (buffer);
            }
            break;

        case FetComp:
            if (auto* engine = slot.fetEngine.get())
            {
                engine->setParameters (slot.fetInput, slot.fetOutput, slot.fetAttack, slot.fetRelease, slot.fetRatio);
                engine->process (buffer);
            }
            break;

        default:
            break;
    }
}

// The chains hold shared_ptr, so each slot is made with shared ownership.
std::shared_ptr<TavrelDelayAudioProcessor::InsertPlugin> makeInsertPlugin()
{
    return std::make_shared<TavrelDelayAudioProcessor::InsertPlugin>();
}
