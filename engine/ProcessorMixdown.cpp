// The offline mixdown renderer: the playback half of the block callback (tape, track inserts,
// mixer, aux returns, master section) run as fast as the machine allows on the caller's
// thread, written as a stereo 24-bit file.
//
// The file is rendered beside the target under a temporary name and moved over the target
// only when the whole range was written, so a cancelled or failed render never costs the
// user an earlier mixdown.

#include "effects/EqualizerEngine.h"
#include "effects/FetCompEngine.h"
#include "effects/MultiModulatorEngine.h"
#include "effects/OptoCompEngine.h"
#include "engine/HostedPluginPath.h"
#include "engine/ParameterIds.h"
#include "engine/ReelEditGuard.h"
#include "engine/TavrelDelayAudioProcessor.h"
#include "platform/Platform.h"

#include <cmath>

namespace
{
namespace Id = ParameterIds;

// Unbuffered: each write of the renderer reaches the disk or fails where it is made. A buffered
// stream writes its last bytes only as it closes, and a disk that takes part of them then says
// nothing.
constexpr int streamBufferBytes = 0;
constexpr int progressInterval = 50;   // blocks between progress reports
constexpr double prerollSeconds = 0.5; // tape played before the start and not written
constexpr double blockLimitSlackSeconds = 10.0;
constexpr float outputTrim = 0.35f;

float rawValue (juce::AudioProcessorValueTreeState& parameters, const juce::String& id, float fallback) noexcept
{
    if (auto* value = parameters.getRawParameterValue (id))
        return value->load();

    return fallback;
}

bool isAutomationPlaying (int mode) noexcept
{
    return mode == TavrelDelayAudioProcessor::automationRead || mode == TavrelDelayAudioProcessor::automationTouch ||
           mode == TavrelDelayAudioProcessor::automationLatch;
}

float clampOutput (float x) noexcept
{
    if (! std::isfinite (x))
        return 0.0f;

    return juce::jlimit (-1.0f, 1.0f, x);
}

using Processor = TavrelDelayAudioProcessor;

/** A built-in insert effect on a buffer, as the block callback runs it. */
void runBuiltInInsert (Processor& processor, Processor::InsertPlugin& slot, juce::AudioBuffer<float>& buffer) noexcept
{
    processor.runInsertEffect (slot, buffer);
}

/** One aux return's effect on its 2-channel bus: a hosted plug-in of any layout, else the
    built-in reverb or tape echo. */
void renderAuxEffect (Processor& processor, juce::AudioPluginInstance* plugin, int builtInType,
                      juce::AudioBuffer<float>& bus, juce::AudioBuffer<float>& work, juce::MidiBuffer& noMidi)
{
    auto& parameters = processor.parameters;

    if (plugin != nullptr)
    {
        float* sides[] = {bus.getWritePointer (0), bus.getWritePointer (1)};
        HostedPluginPath::process (*plugin, sides, 2, bus.getNumSamples(), work, noMidi);
        return;
    }

    if (builtInType == 1)
    {
        processor.aux1Reverb.setParameters (
            (int)rawValue (parameters, Id::INT_REV_TYPE, 0.0f) + 1, rawValue (parameters, Id::INT_REV_DECAY, 0.5f),
            rawValue (parameters, Id::INT_REV_DAMP, 0.5f), rawValue (parameters, Id::INT_REV_MIX, 0.5f),
            rawValue (parameters, Id::INT_REV_PAN, 0.0f));
        processor.aux1Reverb.process (bus);
    }
    else if (builtInType == 2)
    {
        processor.aux2Echo.setParameters (
            rawValue (parameters, Id::INT_ECHO_TIME, 300.0f), rawValue (parameters, Id::INT_ECHO_FB, 0.4f),
            (int)rawValue (parameters, Id::INT_ECHO_AGE, 0.0f) + 1, rawValue (parameters, Id::INT_ECHO_MIX, 0.5f),
            rawValue (parameters, Id::INT_ECHO_PAN, 0.0f), rawValue (parameters, Id::INT_ECHO_SYNC, 0.0f) > 0.5f,
            processor.bpm, 1.0f);
        processor.aux2Echo.process (bus);
    }
}

/** The master inserts, in chain order, on the output's kept samples. */
void renderMasterInserts (Processor& processor, juce::AudioBuffer<float>& output, juce::AudioBuffer<float>& work,
                          juce::MidiBuffer& noMidi)
{
    const auto n = output.getNumSamples();

    for (auto& slot : processor.masterInserts)
    {
        if (slot == nullptr || slot->bypass || (slot->instance == nullptr && slot->builtInType == 0))
            continue;

        if (auto* plugin = slot->instance.get())
        {
            float* sides[] = {output.getWritePointer (0), output.getWritePointer (juce::jmin (1, output.getNumChannels() - 1))};
            HostedPluginPath::process (*plugin, sides, output.getNumChannels(), n, work, noMidi);
            continue;
        }

        work.setSize (output.getNumChannels(), n, false, false, true);

        for (int ch = 0; ch < output.getNumChannels(); ++ch)
            work.copyFrom (ch, 0, output, ch, 0, n);

        runBuiltInInsert (processor, *slot, work);

        for (int ch = 0; ch < output.getNumChannels(); ++ch)
            output.copyFrom (ch, 0, work, ch, 0, n);
    }
}

/** Empties every effect the render runs: the aux returns' reverb and echo or their plug-ins,
    and the track and master inserts, built-in or hosted. The render runs the live instances, so
    that the tail of the rendered mix would otherwise ring on in the live output once it is over,
    and a tail of the live mix would open the render. Off the audio thread, while the block
    callback is held off: the engines' preparation is what clears them. */
void clearEffectTails (Processor& processor)
{
    const auto rate = processor.getSampleRate();
    const auto clear = [rate] (auto& engine)
    {
        if (engine != nullptr)
            engine->prepare (rate);
    };

    processor.aux1Reverb.prepare (rate);
    processor.aux2Echo.prepare (rate);

    for (auto* plugin : {processor.aux1Plugin.get(), processor.aux2Plugin.get()})
        if (plugin != nullptr)
            plugin->reset();

    for (auto* chain : {&processor.trackInserts, &processor.masterInserts})
    {
        for (auto& slot : *chain)
        {
            if (slot == nullptr)
                continue;

            if (slot->instance != nullptr)
                slot->instance->reset();

            clear (slot->reverbEngine);
            clear (slot->echoEngine);
            clear (slot->optoEngine);
            clear (slot->fetEngine);
            clear (slot->multiEngine);

            if (slot->eqEngine != nullptr)
                for (auto& band : slot->eqEngine->bands)
                    band.reset();
        }
    }
}

/** What a render moves of the live transport: the tracks' state of play, the mechanics with
    their wow, flutter and arm, the commanded speed and the wander with its random source.
    Taken before the render and given back after it, so that the live tape stands where it
    stood, at the speed it had, and goes on as if no render had run. */
struct LiveTransport
{
    explicit LiveTransport (const Processor& processor)
        : mechanics (processor.tapeMechanics),
          speed (processor.speedSmoother),
          wander (processor.speedWander),
          random (processor.wearRandom)
    {
        tracks.reserve (processor.tracks.size());

        for (const auto& track : processor.tracks)
            tracks.push_back (track.copyWithoutTape());
    }

    void restore (Processor& processor) const
    {
        for (size_t i = 0; i < processor.tracks.size() && i < tracks.size(); ++i)
            processor.tracks[i].restorePlayState (tracks[i]);

        processor.tapeMechanics = mechanics;
        processor.speedSmoother = speed;
        processor.speedWander = wander;
        processor.wearRandom = random;
    }

    std::vector<TapeTrack> tracks;
    TapeTransportModel mechanics;
    juce::SmoothedValue<float> speed;
    float wander;
    juce::Random random;
};

OfflineRenderResult failure (const juce::String& message)
{
    OfflineRenderResult result;
    result.outcome = OfflineRenderResult::Outcome::failed;
    result.error = message;
    return result;
}
} // namespace

OfflineRenderResult TavrelDelayAudioProcessor::renderOfflineMixdown (const juce::File& target, double start, double end,
                                                                     std::function<bool (float)> progress,
                                                                     juce::Array<int> excluded, bool ignoreVarispeed)
{
    //==============================================================================
    // What to render, checked before anything is touched.
    auto speed = 1.0;

    if (! ignoreVarispeed)
    {
        speed = rawValue (parameters, Id::VARISPEED, 1.0f);

        if (rawValue (parameters, Id::REVERSE, 0.0f) > 0.5f)
            speed = -speed;
    }

    if (! (speed > 0.0))
        return failure ("A mixdown cannot be rendered while the tape runs backwards or stands still.");

    if (target.getFullPathName().isEmpty() || target.isDirectory())
        return failure ("No file to write the mixdown to was given.");

    auto* format = audioFormatManager.findFormatForFileExtension (target.getFileExtension().substring (1));

    if (format == nullptr)
        format = audioFormatManager.findFormatForFileExtension ("wav");

    if (format == nullptr)
        return failure ("No audio format can write the mixdown.");

    const juce::TemporaryFile partial (target, juce::TemporaryFile::useHiddenFile);
    std::unique_ptr<juce::AudioFormatWriter> writer;

    //==============================================================================
    // Everything below owns the reel: no save, edit or block callback runs meanwhile.
    OfflineRenderResult result;
    {
        const ReelEditGuard guard (*this);

        const auto rate = tracks.empty() ? getSampleRate() : tracks.front().sampleRate;

        // The effect engines and the mechanics are made ready when the device starts.
        if (rate <= 0.0 || getSampleRate() <= 0.0)
            return failure ("The audio device has not started yet.");

        {
            auto stream = std::make_unique<juce::FileOutputStream> (partial.getFile(), streamBufferBytes);

            if (stream->openedOk())
                writer.reset (format->createWriterFor (stream.get(), rate, 2, 24, {}, 0));

            if (writer == nullptr)
                return failure ("The file \"" + target.getFullPathName() + "\" cannot be written.");

            stream.release(); // the writer owns it now
        }

        const auto blockSize = getBlockSize() >= 1 ? getBlockSize() : 512;
        const auto activeTracks = juce::jmin (numTracks, (int)tracks.size());
        // The range is in seconds of tape, as the panels hold it; only the automation rows
        // count from the zero point.
        const auto zero = zeroOffset.load();
        const auto total = (juce::int64) (juce::jmax (0.01, end - start) / juce::jmax (0.01, speed) * rate);
        const auto prerollStart = juce::jmax (0.0, start - prerollSeconds);

        // The loop is bounded in blocks: twice the blocks the pre-roll and the range need, and
        // ten seconds more for the mechanics to settle.
        const auto expectedSamples = (double)total + (start - prerollStart) / speed * rate;
        const auto maxBlocks = 2 * (juce::int64)std::ceil (expectedSamples / blockSize) +
                               (juce::int64)std::ceil (blockLimitSlackSeconds * rate / blockSize);

        // Working buffers, owned by the call.
        juce::AudioBuffer<float> mix (2, blockSize), aux1 (2, blockSize), aux2 (2, blockSize), output (2, blockSize);
        juce::AudioBuffer<float> trackBuffers (juce::jmax (1, activeTracks), blockSize);
        // As wide as any plug-in the path runs, so that running one never allocates.
        juce::AudioBuffer<float> insertBuffer (HostedPluginPath::maxChannels, blockSize);
        std::vector<double> speeds ((size_t)blockSize);
        const std::vector<float> noInput ((size_t)blockSize, 0.0f);
        std::vector<double> positions ((size_t)blockSize);
        std::vector<bool> keep ((size_t)blockSize);
        juce::MidiBuffer noMidi;

        const LiveTransport live (*this);
        clearEffectTails (*this);

        for (auto& track : tracks)
        {
            track.setPositionSeconds (prerollStart);
            // The render plays straight through, whatever the live loop says.
            track.setLoop (0.0, 0.0, false);
        }

        // Taken once for the whole render.
        const auto masterVolume = rawValue (parameters, Id::MASTER_VOL, 1.0f);
        std::array<bool, maxTracks> silenced{};
        std::array<int, maxTracks> monitorModes{};
        bool anySolo = false;

        for (int k = 0; k < activeTracks; ++k)
            anySolo = anySolo || rawValue (parameters, Id::forTrack (Id::SOLO_, k + 1), 0.0f) > 0.5f;

        for (int k = 0; k < activeTracks; ++k)
        {
            const auto muted = rawValue (parameters, Id::forTrack (Id::MUTE_, k + 1), 0.0f) > 0.5f;
            const auto soloed = rawValue (parameters, Id::forTrack (Id::SOLO_, k + 1), 0.0f) > 0.5f;
            silenced[(size_t)k] = muted || (anySolo && ! soloed) || excluded.contains (k);
            monitorModes[(size_t)k] = (int)rawValue (parameters, Id::forTrack (Id::MON_, k + 1), 0.0f);
        }

        tapeMechanics.targetSpeed = speed;
        speedSmoother.setCurrentAndTargetValue ((float)speed);

        // A channel's gain: its automation lane while the lane plays, else its fader.
        auto* const automationRows = automationData.getNumSamples() > 0 ? &automationData : nullptr;

        std::array<juce::RangedAudioParameter*, numChannels> faderParameters{};
        std::array<std::atomic<float>*, numChannels> faderValues{};
        std::array<bool, numChannels> lanePlays{};

        for (int channel = 0; channel < numChannels; ++channel)
        {
            const auto id = Id::forChannelVolume (channel);
            faderParameters[(size_t)channel] = parameters.getParameter (id);
            faderValues[(size_t)channel] = parameters.getRawParameterValue (id);
            lanePlays[(size_t)channel] = automationRows != nullptr && channel < automationRows->getNumChannels() &&
                                         faderParameters[(size_t)channel] != nullptr &&
                                         isAutomationPlaying (automationModes[(size_t)channel]);
        }

        auto channelGain = [&] (int channel, double seconds, float fallback)
        {
            if (lanePlays[(size_t)channel])
            {
                const auto row =
                    juce::jlimit (0, automationRows->getNumSamples() - 1, (int)(seconds * automationPointsPerSecond));
                return faderParameters[(size_t)channel]->convertFrom0to1 (automationRows->getSample (channel, row));
            }

            auto* value = faderValues[(size_t)channel];
            return value != nullptr ? value->load() : fallback;
        };

        const auto ramp = std::floor (rate * 0.02);
        std::array<juce::SmoothedValue<float>, maxTracks> volumes;

        for (int k = 0; k < activeTracks; ++k)
        {
            volumes[(size_t)k].reset (rate, ramp / rate);
            volumes[(size_t)k].setCurrentAndTargetValue (channelGain (k, start - zero, 1.0f));
        }

        juce::SmoothedValue<float> returnGains[2];
        returnGains[0].reset (rate, ramp / rate);
        returnGains[1].reset (rate, ramp / rate);
        returnGains[0].setCurrentAndTargetValue (channelGain (maxTracks, start - zero, 0.0f));
        returnGains[1].setCurrentAndTargetValue (channelGain (maxTracks + 1, start - zero, 0.0f));

        //==============================================================================
        juce::int64 written = 0;
        auto outcome = OfflineRenderResult::Outcome::failed;
        juce::String error = "The render never reached its start point.";

        for (juce::int64 u = 1; u <= maxBlocks; ++u)
        {
            mix.clear();
            aux1.clear();
            aux2.clear();
            output.clear();

            // Tape settings of the block.
            const auto flutterKnob = rawValue (parameters, Id::FLUTTER, 0.0f);
            const auto wow = rawValue (parameters, Id::WOW, 0.0f);
            const auto tapeFormat = (int)rawValue (parameters, Id::FORMAT, 0.0f);
            const auto flutter = flutterKnob * (tapeFormat == 3 ? 0.7f : 1.0f);
            const auto syncLock = rawValue (parameters, Id::SYNC_LOCK, 0.0f) > 0.5f;
            const auto digitalFinger = rawValue (parameters, Id::DIGITAL_FINGER, 0.0f);
            const auto age = rawValue (parameters, Id::AGE, 0.0f);
            const auto autoWear = rawValue (parameters, Id::DEGRADE_ON, 0.0f) > 0.5f;
            const auto noise = rawValue (parameters, Id::NOISE, 0.0f);
            const auto drive = rawValue (parameters, Id::DRIVE, 1.0f);
            const auto noisePrint = rawValue (parameters, Id::DISABLE_NOISE, 0.0f) <= 0.5f;
            const auto headBump = tapeFormat == 0 ? 40.0f : tapeFormat == 1 ? 50.0f : tapeFormat == 2 ? 60.0f : 80.0f;
            const auto headGap = rawValue (parameters, Id::TIME, 0.0f);

            for (int k = 0; k < activeTracks; ++k)
            {
                auto& track = tracks[(size_t)k];
                const auto n = k + 1;
                track.setOutputGain (1.0f);
                track.setEq (rate, rawValue (parameters, Id::forTrack (Id::EQ_HIGH_, n), 0.0f),
                             rawValue (parameters, Id::forTrack (Id::EQ_MID_GAIN_, n), 0.0f),
                             rawValue (parameters, Id::forTrack (Id::EQ_MID_FREQ_, n), 1000.0f),
                             rawValue (parameters, Id::forTrack (Id::EQ_LOW_, n), 0.0f));
                track.getHead().setNoiseAndAge (tapeMechanics.getHissFactor() / 0.00015f * noise, age,
                                                tapeMechanics.getBandwidth(), noisePrint);
                track.getHead().setHeadBump (headBump);
                track.getHead().setFormat (tapeFormat);
                track.setDrive (drive);
            }

            // The mechanics, sample by sample; the tape time under the head before each sample.
            auto p = tracks.empty() ? 0.0 : tracks.front().position;
            const auto referenceRate = tracks.empty() ? rate : tracks.front().sampleRate;
            int kept = 0;

            for (int l = 0; l < blockSize; ++l)
            {
                const auto drag = (tracks.empty() ? 0.0f : tracks.front().getHead().dragAmount) * 5.0f + digitalFinger;

                if (drag > 0.01f)
                    speedWander = ((wearRandom.nextFloat() - 0.5f) * 0.2f * drag + speedWander) * 0.9999f;
                else
                    speedWander *= 0.98f;

                const auto wanderGain = age * 0.95f + (autoWear ? 0.05f : 0.0f);

                if (wanderGain > 0.05f && wearRandom.nextFloat() < wanderGain * 0.0001f)
                {
                    const auto kick = (wearRandom.nextFloat() + 0.5f) * (wanderGain * 10.0f + 2.0f);
                    speedWander += wearRandom.nextFloat() > 0.5f ? kick : -kick;
                }

                speedWander = juce::jlimit (-100.0f, 100.0f, speedWander);

                tapeMechanics.targetSpeed = speed;
                tapeMechanics.advance (false, 0.0f, wow, flutter, tapeFormat, speedWander, syncLock);
                speeds[(size_t)l] = tapeMechanics.getSpeed();
                positions[(size_t)l] = p / referenceRate;
                p += speeds[(size_t)l];

                const auto keepThis = positions[(size_t)l] >= start && written + kept < total;
                keep[(size_t)l] = keepThis;
                kept += keepThis ? 1 : 0;
            }

            // The tapes, with no input and nothing recorded.
            for (int k = 0; k < activeTracks; ++k)
            {
                TapeTrack::RunSettings settings;
                settings.headGapMs = headGap;
                settings.monitorMode = monitorModes[(size_t)k];
                settings.elasticWrite = false;
                settings.eqBeforeTape = rawValue (parameters, Id::forTrack (Id::EQ_PRE_, k + 1), 0.0f) > 0.5f;
                tracks[(size_t)k].processBlock (noInput.data(), speeds.data(), trackBuffers.getWritePointer (k),
                                                blockSize, settings);
            }

            // Track inserts, in chain order.
            for (auto& slot : trackInserts)
            {
                if (slot == nullptr || slot->bypass || (slot->instance == nullptr && slot->builtInType == 0))
                    continue;

                const int t = slot->targetTrack;

                if (! juce::isPositiveAndBelow (t, activeTracks))
                    continue;

                if (auto* plugin = slot->instance.get())
                {
                    float* track[] = {trackBuffers.getWritePointer (t)};
                    HostedPluginPath::process (*plugin, track, 1, blockSize, insertBuffer, noMidi);
                    continue;
                }

                // A built-in effect is stereo: the track on both sides, the average back.
                insertBuffer.setSize (2, blockSize, false, false, true);
                insertBuffer.copyFrom (0, 0, trackBuffers, t, 0, blockSize);
                insertBuffer.copyFrom (1, 0, trackBuffers, t, 0, blockSize);
                runBuiltInInsert (*this, *slot, insertBuffer);
                trackBuffers.copyFrom (t, 0, insertBuffer, 0, 0, blockSize);
                trackBuffers.addFrom (t, 0, insertBuffer, 1, 0, blockSize);
                trackBuffers.applyGain (t, 0, blockSize, 0.5f);
            }

            // The mixer.
            for (int k = 0; k < activeTracks; ++k)
            {
                const auto n = k + 1;
                const auto pan = rawValue (parameters, Id::forTrack (Id::PAN_, n), 0.0f);
                const auto q = (pan + 1.0f) * 0.5f * 1.5708f;
                const auto leftGain = std::cos (q), rightGain = std::sin (q);
                const auto send1 = rawValue (parameters, Id::forTrack (Id::AUX1_, n), 0.0f);
                const auto send2 = rawValue (parameters, Id::forTrack (Id::AUX2_, n), 0.0f);
                const auto silent = silenced[(size_t)k];
                const auto* source = trackBuffers.getReadPointer (k);
                auto& volume = volumes[(size_t)k];

                for (int l = 0; l < blockSize; ++l)
                {
                    volume.setTargetValue (channelGain (k, positions[(size_t)l] - zero, 1.0f));
                    const auto gain = volume.getNextValue();
                    const auto x = silent ? 0.0f : gain * source[l];

                    mix.addSample (0, l, x * leftGain);
                    mix.addSample (1, l, x * rightGain);
                    aux1.addSample (0, l, x * send1);
                    aux1.addSample (1, l, x * send1);
                    aux2.addSample (0, l, x * send2);
                    aux2.addSample (1, l, x * send2);
                }
            }

            // Aux returns.
            renderAuxEffect (*this, aux1Plugin.get(), aux1BuiltIn, aux1, insertBuffer, noMidi);
            renderAuxEffect (*this, aux2Plugin.get(), aux2BuiltIn, aux2, insertBuffer, noMidi);

            {
                const char* muteIds[] = {Id::AUX1_MUTE, Id::AUX2_MUTE};
                const char* panIds[] = {Id::AUX1_PAN, Id::AUX2_PAN};
                juce::AudioBuffer<float>* buses[] = {&aux1, &aux2};

                for (int r = 0; r < 2; ++r)
                {
                    const auto muted = rawValue (parameters, muteIds[r], 0.0f) > 0.5f;
                    const auto pan = rawValue (parameters, panIds[r], 0.0f);
                    const auto leftPan = pan < 0.0f ? 1.0f : 1.0f - pan;
                    const auto rightPan = pan > 0.0f ? 1.0f : 1.0f + pan;
                    auto& bus = *buses[r];

                    for (int l = 0; l < blockSize; ++l)
                    {
                        const auto value = channelGain (maxTracks + r, positions[(size_t)l] - zero, 0.0f);
                        returnGains[r].setTargetValue (muted ? 0.0f : value);
                        const auto g = returnGains[r].getNextValue();
                        bus.setSample (0, l, bus.getSample (0, l) * g * leftPan);
                        bus.setSample (1, l, bus.getSample (1, l) * g * rightPan);
                    }
                }
            }

            // The kept samples, in order, through the master section into the file.
            if (kept > 0)
            {
                int h = 0;

                for (int l = 0; l < blockSize; ++l)
                {
                    if (! keep[(size_t)l])
                        continue;

                    for (int ch = 0; ch < 2; ++ch)
                        output.setSample (ch, h,
                                          (mix.getSample (ch, l) + aux1.getSample (ch, l) + aux2.getSample (ch, l)) *
                                              outputTrim);

                    ++h;
                }

                juce::AudioBuffer<float> keptOutput (output.getArrayOfWritePointers(), 2, kept);
                renderMasterInserts (*this, keptOutput, insertBuffer, noMidi);

                for (int ch = 0; ch < 2; ++ch)
                {
                    auto* samples = keptOutput.getWritePointer (ch);

                    for (int i = 0; i < kept; ++i)
                        samples[i] = clampOutput (samples[i] * masterVolume);
                }

                if (! writer->writeFromFloatArrays (keptOutput.getArrayOfReadPointers(), 2, kept))
                {
                    error = "Writing the file \"" + target.getFullPathName() + "\" failed (is the disk full?).";
                    break;
                }

                written += kept;
            }

            if (written >= total)
            {
                outcome = OfflineRenderResult::Outcome::finished;
                break;
            }

            if (u % progressInterval == 0 && progress && ! progress ((float)((double)written / (double)total)))
            {
                outcome = OfflineRenderResult::Outcome::cancelled;
                break;
            }
        }

        live.restore (*this);
        clearEffectTails (*this);

        result.outcome = outcome;
        result.samplesWritten = written;

        if (outcome == OfflineRenderResult::Outcome::failed)
            result.error = error;
    }

    // Closing the writer finishes the file; only a complete one replaces the target.
    writer.reset();

    if (result.wasFinished())
    {
        if (progress)
            progress (1.0f);

        if (! Platform::replaceFile (partial.getFile(), target))
            return failure ("The mixdown could not be moved to \"" + target.getFullPathName() + "\".");
    }

    return result;
}
