// Live bounce: the final output, as the user hears it, written to a WAV file while it plays.
// The audio thread only hands each block to the writer's queue; the "Live Bounce Thread"
// writes the file. Blocks the queue has no room for are counted, and reported afterwards, and
// so is a write the disk refused: the file then ends there, and its header says so.

#include "engine/TavrelDelayAudioProcessor.h"

namespace
{
juce::String seconds (juce::int64 samples, double rate)
{
    return juce::String (rate > 0.0 ? (double)samples / rate : 0.0, 1) + " s";
}
} // namespace

void TavrelDelayAudioProcessor::startLiveBounce (const juce::File& file)
{
    // A bounce already running is finished and its file closed before the next one opens.
    stopLiveBounce();

    const auto rate = getSampleRate();
    auto writer = LiveBounceWriter::open (file, rate, liveBounceThread);

    if (writer == nullptr)
        return;

    liveBounceDroppedBlocks = 0;
    liveBounceDroppedSamples = 0;
    liveBouncePlayedSamples = 0;
    liveBounceRate = rate;
    liveBounceOutcome = {};

    {
        const juce::ScopedLock lock (liveBounceLock);
        liveBounceWriter = std::move (writer);
        liveBounceActive = true;
    }
}

void TavrelDelayAudioProcessor::stopLiveBounce()
{
    if (! liveBounceActive.exchange (false))
        return;

    std::unique_ptr<LiveBounceWriter> finished;

    {
        const juce::ScopedLock lock (liveBounceLock);
        finished = std::move (liveBounceWriter);
    }

    // Writes what is left in its queue, closes the file and sets its header to what it holds.
    if (finished != nullptr)
        liveBounceOutcome = finished->finish();
}

bool TavrelDelayAudioProcessor::pushLiveBounceBlock (const juce::AudioBuffer<float>& output, int numSamples) noexcept
{
    if (! liveBounceActive.load() || numSamples <= 0 || output.getNumChannels() < LiveBounceWriter::numChannels)
        return false;

    const juce::ScopedTryLock lock (liveBounceLock);
    const auto n = juce::jmin (numSamples, output.getNumSamples());
    liveBouncePlayedSamples.fetch_add (n);

    if (lock.isLocked() && liveBounceWriter != nullptr)
    {
        if (liveBounceWriter->push (output.getArrayOfReadPointers(), n))
            return true;

        // After a failed write the file ends where the disk stopped it: told as such, not as gaps.
        if (liveBounceWriter->hasFailed())
            return false;
    }

    // A block the queue has no room for (the disk is too slow) is left out whole, and counted
    // so that the user learns the file has gaps.
    if (liveBounceActive.load())
    {
        liveBounceDroppedBlocks.fetch_add (1);
        liveBounceDroppedSamples.fetch_add (n);
    }

    return false;
}

juce::String TavrelDelayAudioProcessor::getLiveBounceReport() const
{
    juce::StringArray told;
    const auto& outcome = liveBounceOutcome;

    if (outcome.writeFailed)
    {
        const auto cause = outcome.diskFull ? juce::String ("The disk filled while the mix was being written")
                                    : "Writing the mix failed"
                                          + (outcome.problem.isNotEmpty() ? " (" + outcome.problem + ")" : juce::String());
        // The deck ends the mixdown at a failed write: then the file holds all that was played.
        const auto heldText = seconds (outcome.framesInFile, liveBounceRate);
        const auto playedText = seconds (liveBouncePlayedSamples.load(), liveBounceRate);
        const auto held = heldText == playedText
                              ? "the file holds the " + heldText + " played until then, and the mixdown stopped there"
                              : "the file holds " + heldText + " of the " + playedText + " played";

        if (outcome.framesInFile <= 0)
            told.add (cause + " before any of it reached the file" + (outcome.fileRemoved ? ", so no file was kept." : "."));
        else if (outcome.headerWrong)
            told.add (cause + ": " + held + ", but its header could not be set to say so, and some programs will "
                      "read past its end.");
        else
            told.add (cause + ": " + held + ".");
    }

    if (const auto blocks = liveBounceDroppedBlocks.load(); blocks > 0)
        told.add ("The bounce has gaps: the disk could not keep up, and "
                  + juce::String (liveBounceRate > 0.0 ? (double)liveBounceDroppedSamples.load() / liveBounceRate : 0.0, 2)
                  + " seconds of audio (" + juce::String (blocks) + (blocks == 1 ? " block" : " blocks")
                  + ") are missing from the file. Record it again, ideally to a faster disk.");

    return told.joinIntoString ("\n\n");
}
