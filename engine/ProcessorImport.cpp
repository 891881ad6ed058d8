// Importing an audio file onto one track, or a stereo file onto two neighbouring tracks, as if
// it had been recorded there: resampled to the reel's rate and written through the record
// chain of a fresh head.

#include "engine/ParameterIds.h"
#include "engine/ReelEditGuard.h"
#include "engine/TavrelDelayAudioProcessor.h"
#include "storage/FiniteSampleReader.h"
#include "storage/GuardedAudioReader.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace
{
/** Samples decoded, resampled and written per step: the file is streamed, never held whole. */
constexpr int importChunk = 65536;

/** Rates closer than this count as the same: the file is copied as it is. */
constexpr double sameRateTolerance = 1.0;
} // namespace

juce::String ImportResult::duration (double seconds)
{
    if (seconds < 1.0)
        return "less than a second";

    const auto whole = (juce::int64)std::llround (seconds);
    return juce::String::formatted ("%02d:%02d", (int)(whole / 60), (int)(whole % 60));
}

juce::String ImportResult::preciseDuration (double seconds)
{
    if (seconds >= 60.0)
        return duration (seconds);

    const auto milliseconds = std::llround (seconds * 1000.0);

    if (milliseconds < 1)
        return "less than 0.001 s";

    return juce::String ((double)milliseconds / 1000.0, 3).trimCharactersAtEnd ("0").trimCharactersAtEnd (".") + " s";
}

juce::String ImportResult::describeShortfall (const juce::String& name) const
{
    juce::StringArray told;

    if (startsOffTape())
        told.add (name + " starts off the tape: " + preciseDuration (offTapeAtStartSeconds) +
                  " at its beginning fell " + (reversed ? "past the end" : "before the start") +
                  " of the tape and was left out.");

    if (wasCut())
        told.add (
            name + " does not fit on the tape from where it starts: " + duration (printedSeconds) +
            " of it was printed, and " +
            (std::isinf (leftOutSeconds) ? juce::String ("the rest") : duration (leftOutSeconds) + " at its end") +
            " was left out.");

    if (endsEarly() && declaredSeconds >= 0.0)
        told.add (name + " ends at " + duration (endsAtSeconds) + ", before the " + duration (declaredSeconds) +
                  " its header gives: the file may have been cut off (a download that broke off). It was "
                  "printed as far as it goes.");
    else if (endsEarly())
        told.add (name + " breaks off at " + duration (endsAtSeconds) +
                  ": the file may have been cut off (a download that broke off) or be damaged there. It was "
                  "printed as far as it goes.");

    if (silencedAny())
        told.add (FiniteSampleReader::describeReplaced (name, silencedSamples, "printed"));

    return told.joinIntoString ("\n\n");
}

ImportResult TavrelDelayAudioProcessor::importAudioToTrack (const juce::File& file, int track, double startSeconds,
                                                            bool splitStereo, float drive, float inputGain,
                                                            bool ignoreReverse)
{
    if (! juce::isPositiveAndBelow (track, numTracks))
        return juce::Result::fail ("There is no track " + juce::String (track + 1) + " on this reel.");

    juce::String refused;
    auto reader = GuardedAudioReader::open (audioFormatManager, file, &refused);

    if (reader == nullptr)
        return juce::Result::fail (refused);

    const auto fileChannels = (int)reader->numChannels;

    if (fileChannels < 1 || reader->sampleRate <= 0.0)
        return juce::Result::fail ("The file \"" + file.getFileName() + "\" holds no audio.");

    const ReelEditGuard guard (*this);

    if (! juce::isPositiveAndBelow (track, juce::jmin (numTracks, (int)tracks.size())))
        return juce::Result::fail ("There is no track " + juce::String (track + 1) + " on this reel.");

    // Targets: the first two channels on two tracks, or every channel mixed onto one.
    const bool split = splitStereo && fileChannels > 1 && track < numTracks - 1 && track + 1 < (int)tracks.size();
    const int numTargets = split ? 2 : 1;
    const int channelsRead = split ? 2 : fileChannels;

    const auto reelRate = tracks[(size_t)track].sampleRate;
    const auto tapeLength = tracks[(size_t)track].getAudio().getNumSamples();
    const auto start = (juce::int64) (reelRate * startSeconds);
    const bool reverse = ! ignoreReverse && parameters.getRawParameterValue (ParameterIds::REVERSE)->load() > 0.5f;

    const bool resample = std::abs (reader->sampleRate - reelRate) >= sameRateTolerance;
    const auto ratio = resample ? reader->sampleRate / reelRate : 1.0;

    // The input holds what one step of the tape takes from the file: from a higher rate the
    // steps are shorter, so it stays near importChunk samples a channel. A rate so high that a
    // single sample of tape takes more than that is refused before anything is sized from it.
    const auto step = (int)juce::jlimit (1.0, (double)importChunk, std::floor (importChunk / ratio));
    const auto inputSize = (juce::int64)std::ceil (step * ratio) + 8;

    if (! (ratio > 0.0) || inputSize > 2 * (juce::int64)importChunk + 8)
        return juce::Result::fail ("The file \"" + file.getFileName() + "\" was not read: its sample rate of " +
                                   juce::String (reader->sampleRate, 0) + " Hz cannot be brought to the reel's.");

    // Only what lands on the tape is decoded: forwards up to its end, backwards down to its start.
    const auto fits = reverse ? start + 1 : (juce::int64)tapeLength - start;

    if (fits < 1)
        return juce::Result::fail ("The file \"" + file.getFileName() + "\" starts " +
                                   (reverse ? "before the start" : "beyond the end") + " of the tape.");

    // The file is read through before the tape is touched: its audio may end before or after
    // its header says (an MP3's length is an estimate), and a file that breaks off leaves the
    // tape as it was. A few samples past what fits feed the resampler's last steps.
    const auto inputWanted = resample ? (juce::int64)std::ceil ((double)fits * ratio) + 8 : fits;
    GuardedAudioReader::Extent extent;

    if (const auto measured = GuardedAudioReader::measure (audioFormatManager, file, inputWanted, extent);
        measured.failed())
        return juce::Result::fail (measured.getErrorMessage() + " Nothing was written to the tape.");

    const auto toReel = [resample, ratio] (juce::int64 fileSamples)
    { return resample ? (juce::int64) ((double)fileSamples / ratio) : fileSamples; };
    // The decoder's and the encoder's delay before the audio are passed over; the file's
    // positions below count from there.
    const auto fileLength = extent.length;
    const auto convertedLength = toReel (fileLength);
    const auto count = juce::jmin (convertedLength, fits);

    if (count < 1)
        return juce::Result::fail ("The file \"" + file.getFileName() + "\" holds no audio.");

    // A start before the tape (past its end, reversed) still runs the file from its beginning,
    // so that what lands lines up; what falls off the tape there is left out, not printed.
    const auto offTape = juce::jlimit ((juce::int64)0, count, reverse ? start - (tapeLength - 1) : -start);

    if (offTape >= count)
        return juce::Result::fail ("The file \"" + file.getFileName() + "\" " +
                                   (reverse ? "starts beyond the end" : "ends before the start") + " of the tape.");

    ImportResult outcome;
    outcome.printedSeconds = (double)(count - offTape) / reelRate;
    outcome.offTapeAtStartSeconds = (double)offTape / reelRate;
    outcome.reversed = reverse;

    if (extent.total >= 0)
        outcome.leftOutSeconds = (double)juce::jmax ((juce::int64)0, toReel (extent.total) - count) / reelRate;
    else if (convertedLength > fits)
        outcome.leftOutSeconds = std::numeric_limits<double>::infinity();

    if (extent.endsEarly())
    {
        outcome.endsAtSeconds = (double)juce::jmax ((juce::int64)0, extent.total) / reader->sampleRate;
        outcome.declaredSeconds = extent.declared >= 0 ? (double)extent.declared / reader->sampleRate : -1.0;
    }

    juce::AudioBuffer<float> input (channelsRead, (int)inputSize);
    juce::AudioBuffer<float> converted (numTargets, importChunk);
    juce::LagrangeInterpolator interpolators[2];
    std::unique_ptr<TapeHeadModel> heads[2];

    for (int t = 0; t < numTargets; ++t)
    {
        heads[t] = std::make_unique<TapeHeadModel>();
        heads[t]->prepare (reelRate);
        // Settled on silence, as a head that has been idle: the import starts without a thump
        // from the bias.
        heads[t]->skipRecordSample();
        tracks[(size_t)(track + t)].getAudio().setNotClear();
    }

    // The file is decoded strictly forwards: what the resampler has not used yet is kept at the
    // front of the input rather than read again (a decoder moved back re-syncs, with a click).
    // The delays before the audio are decoded too, and dropped.
    bool readFailed = false;

    for (juce::int64 skipped = 0; skipped < extent.lead;)
    {
        const auto n = (int)juce::jmin ((juce::int64)input.getNumSamples(), extent.lead - skipped);

        if (! reader->read (&input, 0, n, skipped, true, true))
            readFailed = true;

        skipped += n;
    }

    // The reader gives silence for samples that are not numbers; those of the file's audio are told.
    const auto silencedInLead = FiniteSampleReader::replacedBy (*reader);
    const auto lead = extent.lead;
    juce::int64 filePosition = 0;
    int held = 0;

    for (juce::int64 done = 0; done < count;)
    {
        const auto n = (int)juce::jmin ((juce::int64)step, count - done);
        const auto wanted = resample ? juce::jmin (input.getNumSamples(), (int)std::ceil (n * ratio) + 4) : n;
        const auto inputNeeded = juce::jmax (wanted, held);
        const auto fresh =
            (int)juce::jlimit ((juce::int64)0, (juce::int64) (inputNeeded - held), fileLength - filePosition);

        if (fresh > 0)
        {
            if (! reader->read (&input, held, fresh, lead + filePosition, true, true))
                readFailed = true;

            filePosition += fresh;

            if (! split && channelsRead > 1)
            {
                for (int ch = 1; ch < channelsRead; ++ch)
                    input.addFrom (0, held, input, ch, held, fresh);

                input.applyGain (0, held, fresh, 1.0f / (float)channelsRead);
            }
        }

        // Past the end of the file's audio the resampler is fed silence.
        for (int t = 0; t < numTargets; ++t)
            input.clear (t, held + fresh, inputNeeded - held - fresh);

        int consumed = n;

        for (int t = 0; t < numTargets; ++t)
        {
            if (resample)
                consumed = interpolators[t].process (ratio, input.getReadPointer (t), converted.getWritePointer (t), n,
                                                     inputNeeded, 0);
            else
                converted.copyFrom (t, 0, input, t, 0, n);
        }

        consumed = juce::jmin (consumed, inputNeeded);
        held = inputNeeded - consumed;

        for (int t = 0; t < numTargets; ++t)
            std::memmove (input.getWritePointer (t), input.getReadPointer (t, consumed), sizeof (float) * (size_t)held);

        for (int t = 0; t < numTargets; ++t)
        {
            auto& head = *heads[t];
            auto* tape = tracks[(size_t)(track + t)].getAudio().getWritePointer (0);
            const auto* source = converted.getReadPointer (t);

            for (int i = 0; i < n; ++i)
            {
                const auto offset = done + i;
                const auto index = reverse ? start - offset : start + offset;
                const auto value = head.recordSample (source[i] * inputGain, drive, 1.0f);

                if (index >= 0 && index < tapeLength)
                    tape[index] = value;
            }
        }

        done += n;
    }

    const auto reach = (int)juce::jmin ((juce::int64)tapeLength, reverse ? start : start + count);

    for (int t = 0; t < numTargets; ++t)
    {
        auto& target = tracks[(size_t)(track + t)];
        target.recordedLength = juce::jmax (target.recordedLength.load(), reach);
        target.dirty = true;

        if (auto* monitor = parameters.getParameter (ParameterIds::forTrack (ParameterIds::MON_, track + t + 1)))
            monitor->setValueNotifyingHost (monitor->convertTo0to1 (1.0f));
    }

    outcome.silencedSamples = FiniteSampleReader::replacedBy (*reader) - silencedInLead;

    // Only when the file changed on disk after it was read through.
    if (readFailed)
        return juce::Result::fail ("The file \"" + file.getFileName() +
                                   "\" changed while it was imported: part of it could not be read.");

    return outcome;
}
