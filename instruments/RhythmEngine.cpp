/*
 * Runs a ten-voice drum machine. A factory pattern table fills the step grid, and MIDI notes map
 * to voices. Custom samples are decoded on the message thread and handed to the audio thread
 * without locks, and every block is rendered one sample at a time from the sequencer, synthesized
 * drums and interpolated samples. Loaders take loaderMutex, exchange an atomic pointer in
 * publishedSamples and keep the old sample in retiredSamples. Each renderNextBlock copies the
 * published pointers into activeSamples at its start and bumps renderCount at its end, which tells
 * freeFinishedSamples when a retired sample is no longer read. prepare must set the rate before
 * rendering.
 */
#include "instruments/RhythmEngine.h"

#include "storage/FiniteSampleReader.h"
#include "storage/GuardedAudioReader.h"

using namespace VoiceHelpers;

namespace
{
// Each non-null row is read at indices 0..numSteps-1 by loadPattern, so it needs at least sixteen
// characters.
struct FactoryPattern
{
    const char* name;
    const char* rows[RhythmEngine::numVoices]; // voice order; nullptr = empty row
};

// Rows in voice order: Kik, Sn1, Sn2, Rim, Ch, Oh, Clv, Cb, Th, Tl. 'x' = step on.
const FactoryPattern factoryPatterns[RhythmEngine::numPatterns] = {
    {"ROCK 1",
     {"x...x...x.x.x...", "....x.......x...", nullptr, nullptr, "x.x.x.x.x.x.x.x.", "..............x.", nullptr,
      nullptr, nullptr, nullptr}},
    {"ROCK 2",
     {"x.......x...x...", nullptr, "....x.......x...", nullptr, "xxx.xxx.xxx.xxx.", nullptr, nullptr,
      ".........x......", nullptr, nullptr}},
    {"DISCO",
     {"x...x...x...x...", nullptr, "....x.......x...", nullptr, "x.x.x.x.x.x.x.x.", "..x...x...x...x.", nullptr,
      nullptr, nullptr, nullptr}},
    {"HOUSE",
     {"x...x...x...x...", nullptr, "....x.......x...", nullptr, "xx..xx..xx..xx..", "..x...x...x...x.",
      "........x.x.....", nullptr, nullptr, nullptr}},
    {"BOSSA",
     {"x.....x.x.....x.", nullptr, nullptr, "x..x..x..x..x...", "x.x.x.x.x.x.x.x.", nullptr, nullptr, nullptr, nullptr,
      nullptr}},
    {"MAMBO",
     {"x.......x.......", nullptr, nullptr, ".....x.......x..", "x.x.x.x.x.x.x.x.", nullptr, "x.....x.x.x.....",
      "....x...........", nullptr, "......x........."}},
    {"RUMBA",
     {"x.......x.......", nullptr, nullptr, nullptr, "x.x.x.x.x.x.x.x.", nullptr, "x.....x.x.......",
      ".......x........", ".....x..........", ".........x......"}},
    {"CHA-CHA",
     {"x.....x.x.....x.", nullptr, nullptr, nullptr, "x.x.x.x.x.x.x.x.", nullptr, "x..x.....x..x...", nullptr, nullptr,
      nullptr}},
    {"WALTZ",
     {"x.......x.......", "..x.......x.....", nullptr, nullptr, "x.x.....x.x.....", nullptr, nullptr, nullptr,
      "....x.......x...", nullptr}},
    {"SWING",
     {"x.......x.......", nullptr, "....x.......x...", nullptr, "x.x.x...x.x.x...", nullptr, nullptr, nullptr,
      "....x.......x...", nullptr}},
    {"SHUFFLE",
     {"x.......x.......", nullptr, "....x.......x...", nullptr, "x.x.x...x.x.x...", ".....x.......x..", nullptr,
      nullptr, nullptr, nullptr}},
    {"MARCH",
     {"x...x...x...x...", ".x.x.x.x.x.x.x.x", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"8-BEAT",
     {"x...x...x...x...", "....x.......x...", nullptr, nullptr, "xxxxxxxxxxxxxxxx", nullptr, nullptr, nullptr,
      ".........x......", nullptr}},
    {"16-BEAT",
     {"x.......x.......", nullptr, "....x.......x...", nullptr, "xxxxxxxxxxxxxxxx", nullptr, nullptr, nullptr, nullptr,
      "......x........."}},
    {"ELECTRO",
     {"x.......x.x.x...", nullptr, "....x.......x...", nullptr, "x.x.x.x.x.x.x.x.", ".....x..........", nullptr,
      "..........x.....", ".....x..........", nullptr}},
    {"CUSTOM", {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
};

// Notes outside the voice table, by note mod 12: 0 Kik, 1 Rim, 2 Sn1, 3 Clv, 4 Sn2, 5 Th, 6 Ch, 7 Tl, 8 Oh, 9 Cb.
constexpr int voiceByPitchClass[12] = {0, 3, 1, 6, 2, 8, 4, 9, 5, 7, -1, -1};

// Per-sample decay factors at length 0, 0.5 and 1.
constexpr float decayPoints[RhythmEngine::numVoices][3] = {
    {0.99f, 0.999f, 0.9998f},  // Kik
    {0.988f, 0.998f, 0.9996f}, // Sn1
    {0.985f, 0.998f, 0.9996f}, // Sn2
    {0.96f, 0.98f, 0.995f},    // Rim
    {0.985f, 0.998f, 0.9995f}, // Ch
    {0.995f, 0.999f, 0.9998f}, // Oh
    {0.995f, 0.999f, 0.9998f}, // Clv
    {0.992f, 0.998f, 0.9997f}, // Cb
    {0.993f, 0.998f, 0.9997f}, // Th
    {0.993f, 0.998f, 0.9997f}, // Tl
};

// The drum voices' own value of 2 pi.
constexpr float drumTwoPi = 6.28318f;

// Interpolates linearly between the three points of the voice's row. For example, Kik at length
// 0.25 gives 0.99 + 0.5 × 0.009 = 0.9945, and at 0.75 gives 0.999 + 0.5 × 0.0008 = 0.9994. The
// voice must be 0..9.
float decayFactor (int voice, float length) noexcept
{
    const auto& d = decayPoints[voice];

    if (length < 0.5f)
        return d[0] + 2.0f * length * (d[1] - d[0]);

    return d[1] + 2.0f * (length - 0.5f) * (d[2] - d[1]);
}
} // namespace

//==============================================================================
const char* RhythmEngine::getPatternName (int index) noexcept
{
    // The name is a string literal, so the returned pointer stays valid for the whole program.
    return juce::isPositiveAndBelow (index, numPatterns) ? factoryPatterns[index].name : "";
}

// An exact match in voiceNotes wins. Otherwise the pitch class decides, so note 48 (48 % 12 = 0)
// plays the kick, and note 47 (pitch class 11) plays nothing.
int RhythmEngine::getVoiceForNote (int note) noexcept
{
    for (int v = 0; v < numVoices; ++v)
        if (voiceNotes[v] == note)
            return v;

    // Negative notes are excluded first because % on a negative number gives a negative remainder,
    // which would index before the table.
    return note >= 0 ? voiceByPitchClass[note % 12] : -1;
}

RhythmEngine::RhythmEngine()
{
    // A random seed means each engine produces its own noise sequence for snares and hats.
    random.setSeedRandomly();
    loadPattern (0);
}

// Entries in retiredSamples free themselves through unique_ptr. Only the raw published pointers
// need an explicit delete.
RhythmEngine::~RhythmEngine()
{
    // Destroyed on the message thread once no block is rendering.
    for (auto& published : publishedSamples)
        delete published.exchange (nullptr);
}

std::unique_ptr<RhythmEngine> makeRhythmEngine()
{
    return std::make_unique<RhythmEngine>();
}

// The last argument of each call matches the field's initial value in the header.
void RhythmEngine::clampSettings() noexcept
{
    rmPattern = clampSetting (rmPattern, 0, numPatterns - 1, 0);
    rmVolume = clampSetting (rmVolume, 0.0f, 1.0f, 0.8f);
    rmBpm = clampSetting (rmBpm, 40.0f, 240.0f, 120.0f);
    rmSeqLen = clampSetting (rmSeqLen, 1, numSteps, numSteps);
    rmSwing = clampSetting (rmSwing, 0.0f, 1.0f, 0.0f);

    for (int v = 0; v < numVoices; ++v)
    {
        voiceLevel[v] = clampSetting (voiceLevel[v], 0.0f, 1.0f, 1.0f);
        voiceTune[v] = clampSetting (voiceTune[v], -12.0f, 12.0f, 0.0f);
        // Voices 0..2 (kick and both snares) start at 0.65, as in the header's voiceLength
        // initializer.
        voiceLength[v] = clampSetting (voiceLength[v], 0.0f, 1.0f, v < 3 ? 0.65f : 0.5f);
    }
}

// Phases, activeSamples and the step grid are left as they are. A non-positive rate falls back to
// 44100 so the step length and sample step never divide by zero.
void RhythmEngine::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    samplesSinceStep = 0;
    currentStep = 0;
    playing = false;
    wasRunning = false;

    for (int v = 0; v < numVoices; ++v)
    {
        envelopeLevel[v] = 0.0f;
        // -1 marks a voice's sample as not playing until the next trigger.
        samplePosition[v] = -1.0;
    }
}

// A null row or any character other than 'x' clears the cell, so pattern 15 (all rows null)
// empties the whole grid.
void RhythmEngine::loadPattern (int index) noexcept
{
    if (! juce::isPositiveAndBelow (index, numPatterns))
        return;

    const auto& pattern = factoryPatterns[index];

    for (int v = 0; v < numVoices; ++v)
        for (int s = 0; s < numSteps; ++s)
            steps[v][s] = pattern.rows[v] != nullptr && pattern.rows[v][s] == 'x';
}

//==============================================================================
std::unique_ptr<RhythmEngine::CustomSample> RhythmEngine::readCustomSample (const juce::File& file,
                                                                            juce::AudioFormatManager& formats)
{
    auto reader = GuardedAudioReader::open (formats, file);

    if (reader == nullptr)
        return nullptr;

    const double rate = reader->sampleRate;

    // The negated range test also rejects a NaN rate, since every comparison with NaN is false.
    if (! (rate >= 1000.0 && rate <= 1000000.0) || reader->numChannels < 1 || reader->lengthInSamples < 1)
        return nullptr;

    // The cap is ten seconds at the file's rate: a 48000 Hz file keeps at most 480000 frames, and
    // shorter files keep their own length.
    const auto maxLength = (juce::int64)std::ceil (maxSampleSeconds * rate);
    const auto length = (int)juce::jmin (reader->lengthInSamples, maxLength);

    auto sample = std::make_unique<CustomSample>();
    sample->sourceRate = rate;
    sample->audio.setSize (1, length);

    // Reads only the reader's left (first) channel into the single-channel buffer. On failure the
    // partly filled buffer is discarded.
    if (! reader->read (&sample->audio, 0, length, 0, true, false))
        return nullptr;

    // The reader gave silence for samples that are not numbers.
    sample->silencedSamples = FiniteSampleReader::replacedBy (*reader);
    return sample;
}

// Once the exchange is done, the next block start takes over the new pointer. The old one must
// outlive any block already reading it.
void RhythmEngine::publishSample (int voice, std::unique_ptr<CustomSample> sample)
{
    // Caller holds loaderMutex.
    auto* previous = publishedSamples[voice].exchange (sample.release());

    // A null previous pointer (a voice with no sample) needs no retirement.
    if (previous != nullptr)
    {
        // A block that began before the exchange may still read the old sample: free it
        // only once that block has finished (seen as renderCount moving on).
        RetiredSample retired;
        retired.sample.reset (previous);
        // If no block was rendering at the exchange, the next block reads the new pointer, so the
        // old sample can be freed at once.
        retired.waitForRender = rendering.load();
        retired.renderCountAtRetire = renderCount.load();
        retiredSamples.push_back (std::move (retired));
    }
}

// Removing an entry frees its sample. An entry stays only while it waits for a block and
// renderCount still equals its snapshot. For example, a sample retired at count 7 during a block
// is freed once that block ends and the count reaches 8.
void RhythmEngine::freeFinishedSamples()
{
    // Caller holds loaderMutex.
    retiredSamples.erase (std::remove_if (retiredSamples.begin(), retiredSamples.end(),
                                          [this] (const RetiredSample& r)
                                          { return ! r.waitForRender || renderCount.load() != r.renderCountAtRetire; }),
                          retiredSamples.end());
}

void RhythmEngine::releaseRetiredSamples()
{
    const std::lock_guard<std::mutex> lock (loaderMutex);
    freeFinishedSamples();
}

bool RhythmEngine::loadCustomSample (int voice, const juce::File& file, juce::AudioFormatManager& formats)
{
    if (! juce::isPositiveAndBelow (voice, numVoices))
        return false;

    // A default-constructed File or a folder clears the voice, and its stored path is cleared too.
    if (file == juce::File() || file.isDirectory())
    {
        clearCustomSample (voice);
        return false;
    }

    // clearCustomSample empties samplePath, so the missing file's path is written back afterwards
    // under its own lock to keep it for the reel.
    if (! file.existsAsFile())
    {
        clearCustomSample (voice);
        const std::lock_guard<std::mutex> lock (loaderMutex);
        samplePath[voice] = file.getFullPathName();
        return false;
    }

    // Read before taking any lock: the audio thread never waits for the disk.
    auto sample = readCustomSample (file, formats);

    // An unreadable file returns before any lock is taken, leaving the current sample, name and
    // path untouched.
    if (sample == nullptr)
        return false;

    installCustomSample (voice, std::move (sample), file);
    // Frees the replaced sample right away when no block was rendering at the exchange. Otherwise
    // a later call frees it.
    releaseRetiredSamples();
    return true;
}

// The name is the file's base name in upper case, so "kick_01.wav" shows as "KICK_01".
void RhythmEngine::installCustomSample (int voice, std::unique_ptr<CustomSample> sample, const juce::File& file)
{
    if (! juce::isPositiveAndBelow (voice, numVoices) || sample == nullptr)
        return;

    const std::lock_guard<std::mutex> lock (loaderMutex);
    sampleName[voice] = file.getFileNameWithoutExtension().toUpperCase();
    samplePath[voice] = file.getFullPathName();
    publishSample (voice, std::move (sample));
}

bool RhythmEngine::loadCustomSample (int voice, const juce::String& path, juce::AudioFormatManager& formats)
{
    if (! juce::isPositiveAndBelow (voice, numVoices))
        return false;

    if (path.isEmpty())
    {
        clearCustomSample (voice);
        return false;
    }

    // A relative path is kept as the voice's path, like a missing file, without touching the disk.
    if (! juce::File::isAbsolutePath (path))
    {
        clearCustomSample (voice);
        const std::lock_guard<std::mutex> lock (loaderMutex);
        samplePath[voice] = path;
        return false;
    }

    return loadCustomSample (voice, juce::File (path), formats);
}

// Publishing null makes the next block drop the voice's sample and play its synth sound on the
// next trigger.
void RhythmEngine::clearCustomSample (int voice)
{
    if (! juce::isPositiveAndBelow (voice, numVoices))
        return;

    const std::lock_guard<std::mutex> lock (loaderMutex);
    sampleName[voice].clear();
    samplePath[voice].clear();
    publishSample (voice, nullptr);
}

int RhythmEngine::getCustomSampleLength (int voice) const
{
    if (! juce::isPositiveAndBelow (voice, numVoices))
        return 0;

    // The lock keeps another message-side caller from freeing the sample between the load and the
    // read of its length.
    const std::lock_guard<std::mutex> lock (loaderMutex);
    const auto* sample = publishedSamples[voice].load();
    return sample != nullptr ? sample->audio.getNumSamples() : 0;
}

//==============================================================================
void RhythmEngine::triggerVoice (int voice, float gain) noexcept
{
    if (! juce::isPositiveAndBelow (voice, numVoices))
        return;

    // A non-empty sample takes precedence: it restarts at frame 0 and the synth envelope is not
    // started. An empty sample falls through to the synth sound.
    if (activeSamples[voice] != nullptr && activeSamples[voice]->audio.getNumSamples() > 0)
    {
        samplePosition[voice] = 0.0;
        return;
    }

    // The start level is gain × level. A velocity-127 note (gain 1.0) on a voice at level 0.5
    // starts at 0.5.
    envelopeLevel[voice] = gain * clampSetting (voiceLevel[voice], 0.0f, 1.0f, 1.0f);
    phase[voice] = 0.0f;

    if (voice == cowbell)
        cowbellPhase2 = 0.0f;

    if (voice == kick)
        kickFrequency = 300.0f * std::exp2 (clampSetting (voiceTune[kick], -12.0f, 12.0f, 0.0f) / 12.0f);
}

void RhythmEngine::triggerStep() noexcept
{
    // The clamp keeps the grid index in 0..15 whatever value currentStep holds.
    const int step = juce::jlimit (0, numSteps - 1, currentStep.load (std::memory_order_relaxed));

    for (int v = 0; v < numVoices; ++v)
        if (steps[v][step])
            triggerVoice (v, 1.0f);
}

void RhythmEngine::handleMidiEvent (const MidiEvent& event) noexcept
{
    if (event.kind != MidiEvent::noteOn)
        return;

    // Velocity maps to 0.5..1.0: 0 gives 0.5, 64 gives about 0.752, 127 gives 1.0. An unmapped
    // note gives -1, which triggerVoice ignores.
    triggerVoice (getVoiceForNote (event.number), 0.5f + 0.5f * (float)event.value / 127.0f);
}

// The order is: mark rendering, take over published samples, apply all MIDI, then render sample by
// sample in renderChunk slices through scratch, and finally bump renderCount and clear rendering.
void RhythmEngine::renderNextBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, double projectBpm,
                                    bool transportPlaying) noexcept
{
    const juce::ScopedNoDenormals noDenormals; // decaying voices must not fall into slow denormal arithmetic

    // Set before the published pointers are loaded, so a publishSample that overlaps this block
    // records that it must wait for it.
    rendering.store (true);

    // Take over samples the message thread published since the last block.
    for (int v = 0; v < numVoices; ++v)
    {
        const auto* sample = publishedSamples[v].load();

        if (sample != activeSamples[v])
        {
            activeSamples[v] = sample;
            // A newly taken-over sample stays silent until its voice is triggered again, instead
            // of continuing at the old position.
            samplePosition[v] = -1.0;
        }
    }

    // Every MIDI event in the block fires before the first sample, whatever its timestamp.
    for (const auto metadata : midi)
        handleMidiEvent (decodeMidi (metadata.data, metadata.numBytes));

    const int numSamples = buffer.getNumSamples();

    if (numSamples > 0 && buffer.getNumChannels() > 0)
    {
        // The editors change the settings meanwhile: each is read once for the block.
        const bool followsProject = rmSync;
        const bool running = playing;
        float tempo = rmBpm;

        if (followsProject && std::isfinite (projectBpm) && projectBpm > 0.0)
        {
            tempo = (float)projectBpm;
            // Writing the project tempo back into rmBpm lets the editors show the tempo that is
            // being followed.
            rmBpm = tempo;
        }

        const double bpm = juce::jlimit (20.0, 1000.0, std::isfinite (tempo) ? (double)tempo : 120.0);
        // One step is a sixteenth note: at 120 bpm and 48000 Hz, 60/120 × 48000 × 0.25 = 6000
        // samples.
        const double stepLength = 60.0 / bpm * sampleRate * 0.25;
        const float swing = clampSetting (rmSwing, 0.0f, 1.0f, 0.0f);
        // Swing lengthens even steps and shortens odd ones by the same amount. Swing 0.5 gives
        // 7500 and 4500 samples, so each pair still lasts 12000.
        const double evenStepLength = swing > 0.01f ? stepLength * (1.0 + swing / 2.0) : stepLength;
        const double oddStepLength = swing > 0.01f ? stepLength * (1.0 - swing / 2.0) : stepLength;
        const int sequenceLength = clampSetting (rmSeqLen, 1, numSteps, numSteps);
        // Volume 0.8 gives a drive of 1.2 into the final tanh.
        const float gain = 1.5f * clampSetting (rmVolume, 0.0f, 1.0f, 0.8f);
        const float invSampleRate = (float)(1.0 / sampleRate);

        float tuneFactor[numVoices];
        float decay[numVoices];

        for (int v = 0; v < numVoices; ++v)
        {
            const float length = clampSetting (voiceLength[v], 0.0f, 1.0f, 0.5f);
            // Semitones become a frequency ratio: +12 gives 2, -12 gives 0.5.
            tuneFactor[v] = std::exp2 (clampSetting (voiceTune[v], -12.0f, 12.0f, 0.0f) / 12.0f);
            decay[v] = decayFactor (v, length);

            // A sample keeps its own pitch at any device rate; the tune knob transposes it.
            if (activeSamples[v] != nullptr)
                sampleStep[v] = (float)(tuneFactor[v] * activeSamples[v]->sourceRate / sampleRate);

            sampleLevel[v] = clampSetting (voiceLevel[v], 0.0f, 1.0f, 1.0f) * 1.2f;
            // Length 0.5 gives -0.0025 per source frame, so the sample gain is e^-1 (about 0.37)
            // at frame 400. A length of 0.99 or more plays the sample unfaded.
            sampleFadeRate[v] = length < 0.99f ? -0.005f * (1.0f - length) : 0.0f;
        }

        const float kickFloor = 50.0f * tuneFactor[kick];

        // Slices never exceed renderChunk because scratch holds only that many samples.
        for (int start = 0; start < numSamples; start += renderChunk)
        {
            const int count = juce::jmin (renderChunk, numSamples - start);

            for (int i = 0; i < count; ++i)
            {
                // Sequencer
                bool active;

                if (followsProject)
                {
                    active = running && transportPlaying;

                    // In sync mode, when both the run switch and the transport come on, the
                    // sequencer restarts at step 0 with a fresh count.
                    if (active && ! wasRunning)
                    {
                        samplesSinceStep = 0;
                        currentStep = 0;
                    }

                    wasRunning = active;
                }
                else
                {
                    active = running;
                }

                if (active)
                {
                    const int step = currentStep.load (std::memory_order_relaxed);
                    // The length used is that of the step being counted, so swing alternates
                    // between even and odd steps.
                    const double length = (step % 2 == 0) ? evenStepLength : oddStepLength;

                    // A step is triggered when it is entered. After a reset, the first cell played
                    // is step 1, one step length later, and step 0 sounds when the sequence wraps.
                    if ((double)samplesSinceStep >= length)
                    {
                        samplesSinceStep = 0;
                        // The modulo wraps at the sequence length: with a length of 12, step 11
                        // moves to 0, and a step left at 14 after shortening moves to 15 % 12 = 3.
                        currentStep.store ((juce::jmax (step, 0) + 1) % sequenceLength, std::memory_order_relaxed);
                        triggerStep();
                    }

                    ++samplesSinceStep;
                }

                // Synth voices
                const float n = noise (random);
                float sum = 0.0f;

                // Below 0.001 a voice is treated as silent and its phase and pitch stop advancing
                // until the next trigger.
                if (float e = envelopeLevel[kick]; e > 0.001f)
                {
                    sum += fastSin (drumTwoPi * phase[kick]) * e * 1.2f;
                    envelopeLevel[kick] = e * decay[kick];
                    phase[kick] = wrapPhase (phase[kick] + kickFrequency * invSampleRate);
                    // The gap to the floor shrinks by 0.997 each sample, so it halves about every
                    // 231 samples: 300 Hz falls to 175 Hz with a 50 Hz floor.
                    kickFrequency = (kickFrequency - kickFloor) * 0.997f + kickFloor;
                }

                if (float e = envelopeLevel[snare1]; e > 0.001f)
                {
                    const float p = phase[snare1];
                    // A damped sine plus envelope-weighted noise. The pitch follows the envelope,
                    // from 525 Hz at full level (150 × 3.5) down toward 150 Hz.
                    sum += (fastExp (-2.0f * p) * fastSin (drumTwoPi * p) * 1.2f + (0.6f * e + 0.4f) * n * 0.4f) * e;
                    envelopeLevel[snare1] = e * decay[snare1];
                    phase[snare1] = wrapPhase (p + 150.0f * tuneFactor[snare1] * (1.0f + 2.5f * e) * invSampleRate);
                }

                if (float e = envelopeLevel[snare2]; e > 0.001f)
                {
                    const float p = phase[snare2];
                    // Noise minus a sine, plus a tanh-saturated tone whose pitch sweeps from 550
                    // Hz at full level down toward 220 Hz.
                    sum += ((n - fastSin (10.0f * p)) * 0.4f + fastTanh (2.0f * fastSin (drumTwoPi * p)) * 0.3f) * e;
                    envelopeLevel[snare2] = e * decay[snare2];
                    phase[snare2] = wrapPhase (p + 220.0f * tuneFactor[snare2] * (1.0f + 1.5f * e) * invSampleRate);
                }

                // Rim, claves and both toms share this plain decaying sine with a fixed base
                // frequency scaled by their tune.
                auto tone = [&] (int v, float frequency, float scale) noexcept
                {
                    if (const float e = envelopeLevel[v]; e > 0.001f)
                    {
                        sum += fastSin (drumTwoPi * phase[v]) * e * scale;
                        envelopeLevel[v] = e * decay[v];
                        phase[v] = wrapPhase (phase[v] + frequency * tuneFactor[v] * invSampleRate);
                    }
                };

                tone (rim, 800.0f, 0.8f);

                for (int hat = 0; hat < 2; ++hat)
                {
                    const int v = hat == 0 ? closedHat : openHat;

                    if (const float e = envelopeLevel[v]; e > 0.001f)
                    {
                        // A one-pole low-pass on the shared noise. Subtracting it leaves the high
                        // band, and each hat keeps its own filter state.
                        hatState[hat] = 0.5f * hatState[hat] + 0.5f * n;
                        sum += (n - hatState[hat]) * e * 0.4f;
                        envelopeLevel[v] = e * decay[v];
                    }
                }

                tone (claves, 2200.0f, 0.7f);

                if (const float e = envelopeLevel[cowbell]; e > 0.001f)
                {
                    // Two sine partials at 540 and 800 Hz, both moved by the cowbell's tune.
                    sum += (fastSin (drumTwoPi * phase[cowbell]) + fastSin (drumTwoPi * cowbellPhase2)) * 0.4f * e;
                    envelopeLevel[cowbell] = e * decay[cowbell];
                    phase[cowbell] = wrapPhase (phase[cowbell] + 540.0f * tuneFactor[cowbell] * invSampleRate);
                    cowbellPhase2 = wrapPhase (cowbellPhase2 + 800.0f * tuneFactor[cowbell] * invSampleRate);
                }

                tone (highTom, 160.0f, 0.9f);
                tone (lowTom, 90.0f, 0.9f);

                // Custom samples, linearly interpolated
                for (int v = 0; v < numVoices; ++v)
                {
                    const auto* sample = activeSamples[v];
                    const double position = samplePosition[v];

                    if (sample == nullptr || position < 0.0)
                        continue;

                    const int last = sample->audio.getNumSamples() - 1;

                    // Interpolation reads index + 1, so playback stops before the last frame is
                    // reached.
                    if (! (position < (double)last))
                    {
                        samplePosition[v] = -1.0;
                        continue;
                    }

                    const float* data = sample->audio.getReadPointer (0);
                    const int index = (int)position;
                    const float frac = (float)(position - index);
                    const float x = data[index] + frac * (data[index + 1] - data[index]);
                    // The fade uses the source frame index, so its speed follows the file's frames
                    // rather than output time.
                    sum += x * sampleLevel[v] *
                           (sampleFadeRate[v] != 0.0f ? fastExp (sampleFadeRate[v] * (float)index) : 1.0f);

                    const double next = position + sampleStep[v];
                    samplePosition[v] = next < (double)last ? next : -1.0;
                }

                // The sum is soft-clipped through tanh and scaled by 0.8, so the output stays
                // within ±0.8.
                scratch[i] = fastTanh (gain * sum) * 0.8f;
            }

            addMonoToBuffer (buffer, start, scratch, count);
        }
    }

    // Counted even for empty blocks, so retired samples are still released while the buffer has no
    // samples. The count rises before rendering clears, so freeFinishedSamples sees the block as
    // finished only after its last read.
    renderCount.fetch_add (1);
    rendering.store (false);
}
