/*
 * Renders a polyphonic electric piano and organ with six models. At the start of each block the
 * MIDI starts, stops and releases voices, and then the block is rendered in chunks of renderChunk
 * samples. For each chunk, every voice that is not idle is gathered and rendered in lane groups by
 * renderVoiceGroup. It adds its output into mixSum and stores each voice's phases, age and release
 * progress back into the voice. The summed mono signal then passes through a two-band tone
 * control, a tanh drive and a tremolo before it is added to the buffer. The voices, tremPhase and
 * the two tone filter states persist across blocks until prepare resets them.
 */
#include "instruments/StageKeyboardEngine.h"

using namespace VoiceHelpers;

namespace
{
// Turns radian-scaled modulation depths into cycles, because the lane oscillators keep their
// phases in cycles.
constexpr float invTwoPi = 1.0f / twoPi;
} // namespace

const char* StageKeyboardEngine::getModelName (int modelIndex) noexcept
{
    static constexpr const char* names[numModels] = {"RHODES",   "WURLI",     "TACK PIANO",
                                                     "FM PIANO", "TONEWHEEL", "TRANSISTOR"};
    // A negative or too-large index returns an empty string instead of reading past the table.
    return juce::isPositiveAndBelow (modelIndex, numModels) ? names[modelIndex] : "";
}

StageKeyboardEngine::StageKeyboardEngine()
{
    random.setSeedRandomly();
    // laneNoise takes its seed from the randomly seeded generator, so each engine gets a different
    // noise sequence.
    laneNoise.seed ((std::uint32_t)random.nextInt());
}

std::unique_ptr<StageKeyboardEngine> makeStageKeyboardEngine()
{
    return std::make_unique<StageKeyboardEngine>();
}

void StageKeyboardEngine::clampSettings() noexcept
{
    // Out-of-range ints clamp to the nearest end, so 9 becomes 5. Non-finite floats take the last
    // argument instead.
    model = clampSetting (model, 0, numModels - 1, 0);
    masterVol = clampSetting (masterVol, 0.0f, 2.0f, 1.0f);
    drive = clampSetting (drive, 0.0f, 1.0f, 0.0f);
    bass = clampSetting (bass, -1.0f, 1.0f, 0.0f);
    treble = clampSetting (treble, -1.0f, 1.0f, 0.0f);
    tremRate = clampSetting (tremRate, 0.1f, 15.0f, 4.0f);
    tremDepth = clampSetting (tremDepth, 0.0f, 1.0f, 0.0f);
}

void StageKeyboardEngine::prepare (double newSampleRate) noexcept
{
    // A non-positive rate falls back to 44100, so the later divisions by sampleRate stay finite.
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;

    // Every voice goes silent at once, with no release tail.
    for (auto& voice : voices)
    {
        voice.state = StageKeyboardVoice::idle;
        voice.note = -1;
        voice.held = false;
    }

    tremPhase = 0.0f;
    lowBand = 0.0f;
    highSplit = 0.0f;
}

int StageKeyboardEngine::getNumSoundingVoices() const noexcept
{
    // Released voices count too, since their tails still sound.
    int count = 0;

    for (const auto& voice : voices)
        if (voice.state != StageKeyboardVoice::idle)
            ++count;

    return count;
}

void StageKeyboardEngine::releaseVoice (StageKeyboardVoice& voice) noexcept
{
    voice.state = StageKeyboardVoice::released;
    // Both counters restart, so the render's release level exp(-rate * releaseSamples /
    // sampleRate) begins at 1.
    voice.releaseTime = 0.0f;
    voice.releaseSamples = 0;
}

void StageKeyboardEngine::startNote (int note, int velocity127) noexcept
{
    // Stealing order: the first idle voice, then the first released one, then the oldest held one.
    StageKeyboardVoice* chosen = nullptr;

    for (auto& voice : voices)
    {
        if (voice.state == StageKeyboardVoice::idle)
        {
            chosen = &voice;
            break;
        }
    }

    if (chosen == nullptr)
    {
        for (auto& voice : voices)
        {
            if (voice.state == StageKeyboardVoice::released)
            {
                chosen = &voice;
                break;
            }
        }
    }

    if (chosen == nullptr)
    {
        // Every voice held: take the one that has sounded longest.
        chosen = &voices[0];

        // A strict comparison keeps the first of equal ages. With ages 0.5, 1.2 and 1.2, the
        // second voice is taken.
        for (auto& voice : voices)
            if (voice.age > chosen->age)
                chosen = &voice;
    }

    auto& voice = *chosen;
    voice.note = note;
    voice.held = true;
    // Velocity 0 never arrives here, because decodeMidi turns it into a note-off.
    voice.velocity = (float)velocity127 / 127.0f;
    voice.frequency = noteToFrequency (note);
    voice.state = StageKeyboardVoice::on;
    // A zero age restarts the 5 ms attack ramp and the model envelopes, which are computed from
    // age.
    voice.age = 0.0f;
    voice.ageSamples = 0;
    // The phases restart at zero, so every note begins at the same point of its waveform.
    std::fill (std::begin (voice.modelPhases), std::end (voice.modelPhases), 0.0f);
    std::fill (std::begin (voice.phaseCycles), std::end (voice.phaseCycles), 0.0f);
}

void StageKeyboardEngine::stopNote (int note) noexcept
{
    for (auto& voice : voices)
    {
        // Every held voice playing this note is freed, so repeated presses of one key all end on
        // one note-off.
        if (voice.note != note || ! voice.held)
            continue;

        voice.held = false;

        // With the pedal down the voice stays on but unheld, and the pedal-up handler releases it
        // later.
        if (! sustainPedal && voice.state == StageKeyboardVoice::on)
            releaseVoice (voice);
    }
}

void StageKeyboardEngine::handleMidiEvent (const MidiEvent& event) noexcept
{
    // applyMidiEvent writes bend, wheel and pedal into the fields. The four lambdas handle
    // note-on, note-off, pedal-up and all-notes-off.
    applyMidiEvent (
        event, pitchBend, modWheel, sustainPedal, [this] (int note, int velocity127) { startNote (note, velocity127); },
        [this] (int note) { stopNote (note); },
        [this]
        {
            // Pedal up releases only voices whose keys are already up.
            for (auto& voice : voices)
                if (voice.state == StageKeyboardVoice::on && ! voice.held)
                    releaseVoice (voice);
        },
        [this]
        {
            // All-notes-off also clears the pedal and every held flag. Voices already released
            // keep their tails.
            sustainPedal = false;

            for (auto& voice : voices)
            {
                voice.held = false;

                if (voice.state == StageKeyboardVoice::on)
                    releaseVoice (voice);
            }
        });
}

// Renders count samples for up to width voices of one model, one voice per lane. It loads each
// lane from its voice, advances all lanes sample by sample, sums them into mixSum and stores the
// state back.
template <int ModelIndex>
VOICE_LANES_INLINE void StageKeyboardEngine::renderVoiceGroup (const int* voiceIndices, int numLanes, float bendFactor,
                                                               int count) noexcept
{
    using namespace VoiceLanes;
    using Voice = StageKeyboardVoice;

    constexpr bool organ = ModelIndex == tonewheel || ModelIndex == transistor;
    const float invSampleRate = (float)(1.0 / sampleRate);

    // Gather up to four voices into lanes. Unused lanes have no level and die at once.
    Float inc{}, v{}, age{}, t1{}, t2{}, t3{}, t4{}, t5{}, noiseState{};
    Float rate1{}, rate2{}, releaseLevel{}, releaseStep{};
    Int releasing{}, alive{}; // unused lanes are neither alive nor releasing, and add nothing

    // The voice ends when exp(-rate * t) drops below 0.001. That takes about 0.58 s at 12/s for
    // the pianos and about 0.14 s at 50/s for the organs.
    const float releaseRate = organ ? 50.0f : 12.0f;

    for (int lane = 0; lane < numLanes; ++lane)
    {
        const auto& voice = voices[voiceIndices[lane]];
        // At 150 Hz k hits its floor of 0.5. At 600 Hz k is 2, so the rhodes rate1 is 1.6/s.
        const float k = juce::jmax (voice.frequency / 300.0f, 0.5f); // higher notes decay faster

        // For example, 440 Hz at 44100 Hz gives about 0.00998 cycles per sample.
        inc[lane] = voice.frequency * bendFactor * invSampleRate; // cycles per sample
        v[lane] = voice.velocity;
        age[lane] = (float)voice.ageSamples * invSampleRate;
        t1[lane] = voice.phaseCycles[0];
        t2[lane] = voice.phaseCycles[1];
        t3[lane] = voice.phaseCycles[2];
        t4[lane] = voice.phaseCycles[3];
        t5[lane] = voice.phaseCycles[4];
        noiseState[lane] = voice.noiseState;
        alive[lane] = -1;
        releasing[lane] = voice.state == Voice::released ? -1 : 0;
        // The level is recomputed from the sample count on every chunk rather than carried over,
        // so it cannot drift.
        releaseLevel[lane] = voice.state == Voice::released
                                 ? std::exp (-releaseRate * (float)voice.releaseSamples * invSampleRate)
                                 : 1.0f;

        // The models' own envelopes, all functions of the voice's age.
        rate1[lane] = ModelIndex == rhodes      ? 0.8f * k
                      : ModelIndex == wurli     ? 1.5f * k
                      : ModelIndex == tackPiano ? 0.6f * k
                      : ModelIndex == fmPiano   ? 0.7f * k
                                                : 200.0f;
        // The organs get rate1 200 and rate2 0. env1 therefore dies within milliseconds and only
        // shapes the tonewheel click, while env2 stays at 1.
        rate2[lane] = ModelIndex == rhodes      ? 10.0f
                      : ModelIndex == wurli     ? 5.0f
                      : ModelIndex == tackPiano ? 30.0f
                      : ModelIndex == fmPiano   ? 3.0f * k
                                                : 0.0f;
    }

    // Multiplying by this factor on each sample follows the same exp curve as the starting level.
    releaseStep = splat (std::exp (-releaseRate * invSampleRate));

    // Exponential decays stepped per sample by multiplication.
    Float env1 = VoiceLanes::exp (-rate1 * age), env2 = VoiceLanes::exp (-rate2 * age);
    // The envelopes are evaluated once at the chunk's start age and then stepped by
    // multiplication.
    const Float step1 = VoiceLanes::exp (-rate1 * invSampleRate), step2 = VoiceLanes::exp (-rate2 * invSampleRate);
    // The organs keep half their level at any velocity. Velocity 0.2 gives 0.6.
    const Float level = ModelIndex == tonewheel || ModelIndex == transistor ? 0.5f * v + 0.5f : v;

    // A lane that never ends advances by the whole chunk. A lane that ends at sample i advances by
    // only i samples.
    int lastAlive[width] = {count, count, count, count};
    const float chunkSeconds = (float)count * invSampleRate;
    // These flags are computed once per chunk, so chunks where no lane needs the branch skip it.
    const bool anyReleasing = laneBits (releasing) != 0;
    const bool anyAttacking = laneBits (age < 0.005f) != 0;
    // The flag allows a margin of one chunk. The per-sample test a < 0.015 below decides which
    // lanes actually click.
    const bool anyClicking = ModelIndex == tonewheel && laneBits (age < 0.015f + chunkSeconds) != 0;

    for (int i = 0; i < count; ++i)
    {
        const Float a = age + (float)i * invSampleRate;

        // Level: a 5 ms attack ramp while on; the release curve while released, ending
        // the voice when it falls below 0.001.
        Float gain = anyAttacking ? min (a * 200.0f, splat (1.0f)) : splat (1.0f);

        if (anyReleasing)
        {
            // Masking with alive records only the first sample at which a lane ends. Once a lane
            // is cleared from alive, it stays cleared.
            const Int ended = releasing & (releaseLevel < 0.001f);

            if (const int bits = laneBits (ended & alive); bits != 0)
                for (int lane = 0; lane < width; ++lane)
                    if ((bits & (1 << lane)) != 0)
                        lastAlive[lane] = i;

            alive &= ~ended;
            gain = select (releasing, releaseLevel, gain);
            // Lanes that are not releasing multiply by 1, so their stored level stays unchanged.
            releaseLevel *= select (releasing, releaseStep, splat (1.0f));
        }

        Float raw;

        if constexpr (ModelIndex == rhodes)
        {
            t1 = advancePhase (t1, inc);
            t2 = wrapPositive (t2 + 14.0f * inc);
            // The modulation index shrinks with env1, so the tone loses brightness as the note
            // decays. The partial at 14 times the fundamental fades faster with env2.
            const Float index = (2.0f * v + 0.5f) * env1 * invTwoPi;
            raw = (sinCycles (t1 + index * sinCycles (2.0f * t1)) * env1 + 0.5f * v * env2 * sinCycles (t2)) * v;
        }
        else if constexpr (ModelIndex == wurli)
        {
            t1 = advancePhase (t1, inc);
            t2 = wrapPositive (t2 + 2.0f * inc);
            // The index falls with env2 toward its floor of 0.8. The squared term adds a second
            // harmonic and an offset.
            const Float index = (2.5f * v * env2 + 0.8f) * invTwoPi;
            const Float x = sinCycles (t1 + index * sinCycles (t2));
            raw = env1 * (x + 0.4f * x * x) * v;
        }
        else if constexpr (ModelIndex == tackPiano)
        {
            t1 = advancePhase (t1, inc);
            // Three carriers, at the pitch and 0.25% above and below it, share the modulator h.
            t2 = wrapPositive (t2 + 1.0025f * inc);
            t3 = advancePhase (t3, 0.9975f * inc);
            t4 = wrapPositive (t4 + 12.5f * inc);
            // Each sample averages the previous state with a fresh draw. One draw serves all four
            // lanes at once.
            noiseState = 0.5f * noiseState + 0.5f * laneNoise.next();
            const Float h = sinCycles (2.0f * t1) * (v + 0.5f) * invTwoPi;
            const Float body = (sinCycles (h + t2) + sinCycles (h + t1) + sinCycles (h + t3)) * 0.33f * env1;
            const Float knock = sinCycles (noiseState * (3.0f * invTwoPi) + t4) * env2 * 1.5f;
            raw = (body + knock) * v;
        }
        else if constexpr (ModelIndex == fmPiano)
        {
            t1 = advancePhase (t1, inc);
            t2 = wrapPositive (t2 + 14.0f * inc);
            t3 = wrapPositive (t3 + 1.001f * inc);
            // The operator at 14 times the fundamental modulates t1. The result then modulates two
            // carriers, the second one 0.1% sharp.
            const Float u = 3.0f * env1 * sinCycles (t1 + 2.0f * v * env2 * invTwoPi * sinCycles (t2)) * invTwoPi;
            raw = (sinCycles (u + t3) + sinCycles (u + t1)) * 0.5f * env1 * v;
        }
        else if constexpr (ModelIndex == tonewheel)
        {
            // Five partials at 0.5, 1, 1.4983, 2 and 2.9966 times the pitch, summed with fixed
            // weights.
            t1 = advancePhase (t1, 0.5f * inc);
            t2 = advancePhase (t2, inc);
            t3 = wrapPositive (t3 + 1.4983f * inc);
            t4 = wrapPositive (t4 + 2.0f * inc);
            t5 = wrapPositive (t5 + 2.9966f * inc);
            const Float drawbars = 0.8f * sinCycles (t1) + sinCycles (t2) + 0.6f * sinCycles (t3) +
                                   0.5f * sinCycles (t4) + 0.4f * sinCycles (t5);
            // The click is noise limited to the first 15 ms and scaled by the fast-falling env1.
            const Float click = anyClicking ? keepWhere (a < 0.015f, env1 * laneNoise.next() * 0.06f) : Float{};
            raw = (0.3f * drawbars + click) * level;
        }
        else // transistor
        {
            t1 = advancePhase (t1, inc);
            t2 = wrapPositive (t2 + 2.0f * inc);
            t3 = wrapPositive (t3 + 3.0f * inc);

            // sin 3x and sin 5x from sin x (exact identities, four sine evaluations fewer)
            const Float s1 = sinCycles (t1), sB = sinCycles (t2);
            const Float q1 = s1 * s1, qB = sB * sB;
            const Float s13 = s1 * (3.0f - 4.0f * q1);
            const Float s15 = s1 * (5.0f + q1 * (-20.0f + 16.0f * q1));
            const Float sB3 = sB * (3.0f - 4.0f * qB);
            const Float harmonics = s1 + 0.33f * s13 + 0.2f * s15 + 0.7f * (sB + 0.33f * sB3);
            raw = (harmonics + 0.4f * sinCycles (t3)) * 0.3f * level;
        }

        // The envelopes are stepped after use, so sample i sees the values at the age a.
        env1 *= step1;
        env2 *= step2;
        // Lanes that have ended, and unused lanes, contribute nothing to the sum.
        mixSum[i] += sum (keepWhere (alive, gain * raw));
    }

    for (int lane = 0; lane < numLanes; ++lane)
    {
        auto& voice = voices[voiceIndices[lane]];
        voice.ageSamples += lastAlive[lane];
        // The age is derived from the sample count in double precision, so it stays the same
        // however the audio is cut into blocks.
        voice.age = (float)((double)voice.ageSamples / sampleRate);
        voice.phaseCycles[0] = t1[lane];
        // modelPhases mirrors the cycle phases in radians.
        voice.modelPhases[0] = t1[lane] * twoPi;
        voice.phaseCycles[1] = t2[lane];
        voice.modelPhases[1] = t2[lane] * twoPi;
        voice.phaseCycles[2] = t3[lane];
        voice.modelPhases[2] = t3[lane] * twoPi;
        voice.phaseCycles[3] = t4[lane];
        voice.modelPhases[3] = t4[lane] * twoPi;
        voice.phaseCycles[4] = t5[lane];
        voice.modelPhases[4] = t5[lane] * twoPi;
        voice.noiseState = noiseState[lane];

        if (voice.state == Voice::released)
        {
            voice.releaseSamples += lastAlive[lane];
            voice.releaseTime = (float)((double)voice.releaseSamples / sampleRate);

            // A lane that ended in this chunk goes idle, so the next chunk's gathering leaves it
            // out.
            if (alive[lane] == 0)
                voice.state = Voice::idle;
        }
    }
}

// Inlined into both the baseline and the wide-target caller, so each compiles the groups
// with its own instruction set.
VOICE_LANES_INLINE void StageKeyboardEngine::renderInGroups (int modelIndex, const int* voiceIndices, int numSounding,
                                                             float bendFactor, int count) noexcept
{
    for (int first = 0; first < numSounding; first += VoiceLanes::width)
    {
        const int* group = voiceIndices + first;
        // With width 4, ten sounding voices are rendered in groups of 4, 4 and 2.
        const int lanes = juce::jmin (VoiceLanes::width, numSounding - first);

        switch (modelIndex)
        {
            case rhodes:
                renderVoiceGroup<rhodes> (group, lanes, bendFactor, count);
                break;
            case wurli:
                renderVoiceGroup<wurli> (group, lanes, bendFactor, count);
                break;
            case tackPiano:
                renderVoiceGroup<tackPiano> (group, lanes, bendFactor, count);
                break;
            case fmPiano:
                renderVoiceGroup<fmPiano> (group, lanes, bendFactor, count);
                break;
            case tonewheel:
                renderVoiceGroup<tonewheel> (group, lanes, bendFactor, count);
                break;
            case transistor:
                renderVoiceGroup<transistor> (group, lanes, bendFactor, count);
                break;
            default:
                // Voices are not advanced here, so their state stays unchanged.
                break; // an unknown model is silent
        }
    }
}

void StageKeyboardEngine::renderSoundingVoices (int modelIndex, const int* voiceIndices, int numSounding,
                                                float bendFactor, int count) noexcept
{
#if VOICE_LANES_HAS_WIDE_TARGET
    // This is a runtime check. Both paths run the same renderInGroups, compiled for different
    // instruction sets.
    if (VoiceLanes::hasWideTarget())
    {
        renderSoundingVoicesWide (modelIndex, voiceIndices, numSounding, bendFactor, count);
        return;
    }
#endif

    renderInGroups (modelIndex, voiceIndices, numSounding, bendFactor, count);
}

#if VOICE_LANES_HAS_WIDE_TARGET
VOICE_LANES_WIDE_TARGET void StageKeyboardEngine::renderSoundingVoicesWide (int modelIndex, const int* voiceIndices,
                                                                            int numSounding, float bendFactor,
                                                                            int count) noexcept
{
    // The wide-target attribute on this function makes the inlined groups compile with that
    // instruction set.
    renderInGroups (modelIndex, voiceIndices, numSounding, bendFactor, count);
}
#endif

void StageKeyboardEngine::renderNextBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept
{
    const juce::ScopedNoDenormals noDenormals; // decaying states must not fall into slow denormal arithmetic

    // All of the block's MIDI takes effect at the block's start, not at each event's sample
    // position.
    for (const auto metadata : midi)
        handleMidiEvent (decodeMidi (metadata.data, metadata.numBytes));

    const int numSamples = buffer.getNumSamples();

    // The MIDI above has already been applied even when there is nothing to render.
    if (numSamples <= 0 || buffer.getNumChannels() <= 0)
        return;

    const int chosenModel = model; // read once: the editor may change it meanwhile
    const int modelIndex = juce::isPositiveAndBelow (chosenModel, numModels) ? chosenModel : -1;
    // A bend of +2 semitones gives 2^(2/12), about 1.122.
    const float bendFactor = std::exp2 (clampSetting (pitchBend, -2.0f, 2.0f, 0.0f) / 12.0f);
    // The drive maps 0..1 onto a gain of 1..5 ahead of the soft clipper.
    const float driveGain = 4.0f * clampSetting (drive, 0.0f, 1.0f, 0.0f) + 1.0f;
    // In radians per sample. 4 Hz at 44100 Hz gives about 0.00057.
    const float tremIncrement =
        (float)(clampSetting (tremRate, 0.1f, 15.0f, 4.0f) * juce::MathConstants<double>::twoPi / sampleRate);
    // The wheel and the depth setting add together, capped at 1. For example, 0.7 plus 0.5 gives
    // 1.
    const float depth = juce::jlimit (
        0.0f, 1.0f, clampSetting (modWheel, 0.0f, 1.0f, 0.0f) + clampSetting (tremDepth, 0.0f, 1.0f, 0.0f));
    const float outputGain = clampSetting (masterVol, 0.0f, 2.0f, 1.0f);

    auto bandGain = [] (float setting) noexcept
    {
        // The setting spans ±12 dB. A setting of 1 gives a gain of about 3.98, and -1 gives about
        // 0.251.
        const float dB = 12.0f * clampSetting (setting, -1.0f, 1.0f, 0.0f);
        return dB <= -100.0f ? 0.0f : std::pow (10.0f, dB / 20.0f);
    };

    // Subtracting 1 means a setting of zero adds nothing to the dry signal.
    const float lowGain = bandGain (bass) - 1.0f;
    const float highGain = bandGain (treble) - 1.0f;

    for (int start = 0; start < numSamples; start += renderChunk)
    {
        const int count = juce::jmin (renderChunk, numSamples - start);
        std::fill (mixSum, mixSum + count, 0.0f);

        // Sounding voices run four at a time in lanes.
        int sounding[numVoices];
        int numSounding = 0;

        // The list is rebuilt for every chunk, so voices that went idle in the previous chunk drop
        // out.
        for (int v = 0; v < numVoices; ++v)
            if (voices[v].state != StageKeyboardVoice::idle)
                sounding[numSounding++] = v;

        renderSoundingVoices (modelIndex, sounding, numSounding, bendFactor, count);

        for (int i = 0; i < count; ++i)
        {
            tremPhase += tremIncrement;
            if (tremPhase >= twoPi)
                tremPhase -= twoPi;

            // The gain swings between 1 and 1 - depth. At depth 1 it reaches silence once per
            // cycle.
            const float tremolo = 1.0f - (0.5f * fastSin (tremPhase) + 0.5f) * depth;

            const float x = mixSum[i];
            // Both filters are one-pole smoothers with fixed per-sample coefficients. x -
            // highSplit is the high band.
            lowBand += (x - lowBand) * 0.05f;
            highSplit += (x - highSplit) * 0.4f;
            // With bass at 1, about 2.98 times the low band is added to the dry signal.
            const float y = x + lowGain * lowBand + highGain * (x - highSplit);

            // Full drive gives tanh(0.75 * y). Quiet signals stay nearly linear.
            mixSum[i] = fastTanh (0.15f * driveGain * y) * tremolo * outputGain;
        }

        // The result is added to, not written over, channels 0 and 1.
        addMonoToBuffer (buffer, start, mixSum, count);
    }
}
