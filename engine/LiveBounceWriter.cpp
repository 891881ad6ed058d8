// The live bounce's file. The stream is unbuffered: every write reaches the disk or fails where
// it is made, so a full disk is seen at the write it stops, and the file then holds the bounce
// up to that point and nothing after it. The framework's WAV writer writes its header from
// what it was asked to write, not from what reached the disk: the header is set right once
// the file is closed.

#include "engine/LiveBounceWriter.h"

#include <cmath>
#include <cstring>

namespace
{
// The writing thread looks at the queue every idleWaitMs: the audio thread never wakes it, as
// waking a thread takes a lock. The queue holds far more than arrives between two looks.
constexpr int minimumQueueSamples = 32768;
constexpr double queueSeconds = 0.5;
constexpr int idleWaitMs = 10;

int queueSamplesFor (double rate)
{
    // The fifo holds one sample less than its size.
    return juce::jmax (minimumQueueSamples, (int)std::ceil (rate * queueSeconds) + 1);
}

/** Free space under which a failed write is put down to a full disk. */
constexpr juce::int64 fullDiskBytes = 1 << 20;

// Where the sizes stand in the header the framework's writer lays out: "RIFF" and its size,
// or "RF64" with the sizes in the "ds64" chunk that follows "WAVE".
constexpr juce::int64 riffSizeOffset = 4;
constexpr juce::int64 rf64RiffSizeOffset = 20;
constexpr juce::int64 rf64DataSizeOffset = 28;

/** Whether the file starts as the framework's writer starts a WAV file, with the "data" chunk
    header just before dataStart. Sets rf64 for the 64-bit variant. */
bool hasWriterHeader (const juce::File& file, juce::int64 dataStart, bool& rf64)
{
    juce::FileInputStream in (file);
    char riff[4] = {}, wave[4] = {}, data[4] = {};

    if (in.failedToOpen() || dataStart < 20 || in.read (riff, 4) != 4 || ! in.setPosition (8)
        || in.read (wave, 4) != 4 || ! in.setPosition (dataStart - 8) || in.read (data, 4) != 4)
        return false;

    rf64 = std::memcmp (riff, "RF64", 4) == 0;
    return (rf64 || std::memcmp (riff, "RIFF", 4) == 0) && std::memcmp (wave, "WAVE", 4) == 0
           && std::memcmp (data, "data", 4) == 0;
}

/** Cuts the file after dataBytes of audio and writes the RIFF and data sizes for them. */
bool rewriteSizes (const juce::File& file, juce::int64 dataStart, juce::int64 dataBytes)
{
    bool rf64 = false;

    if (! hasWriterHeader (file, dataStart, rf64))
        return false;

    const auto riffSize = dataStart - 8 + dataBytes;

    if (! rf64 && riffSize > (juce::int64)0xffffffffu)
        return false;

    // Unbuffered, so that each write's result is its own.
    juce::FileOutputStream out (file, 0);

    if (out.failedToOpen() || ! out.setPosition (dataStart + dataBytes) || out.truncate().failed())
        return false;

    const auto ok = rf64 ? out.setPosition (rf64RiffSizeOffset) && out.writeInt64 (riffSize)
                               && out.setPosition (rf64DataSizeOffset) && out.writeInt64 (dataBytes)
                         : out.setPosition (riffSizeOffset) && out.writeInt ((int)(juce::uint32)riffSize)
                               && out.setPosition (dataStart - 4) && out.writeInt ((int)(juce::uint32)dataBytes);
    out.flush(); // also syncs the file to the disk
    return ok && out.getStatus().wasOk();
}
} // namespace

std::unique_ptr<LiveBounceWriter> LiveBounceWriter::open (const juce::File& file, double rate,
                                                          juce::TimeSliceThread& thread)
{
    if (file.getFullPathName().isEmpty() || file.isDirectory() || rate <= 0.0)
        return nullptr;

    auto stream = std::make_unique<juce::FileOutputStream> (file, 0);

    // An old file of that name is replaced, but only once the new one can be written.
    if (! stream->openedOk() || ! stream->setPosition (0) || stream->truncate().failed())
        return nullptr;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, (unsigned int)numChannels, bitsPerSample, {}, 0));

    if (writer == nullptr)
        return nullptr;

    auto& opened = *stream.release(); // the writer owns it now

    // The header must be on the disk whole: the audio is found after it.
    if (opened.getStatus().failed() || file.getSize() != opened.getPosition())
    {
        writer.reset();
        file.deleteFile();
        return nullptr;
    }

    return std::unique_ptr<LiveBounceWriter> (
        new LiveBounceWriter (file, thread, std::move (writer), opened, queueSamplesFor (rate)));
}

LiveBounceWriter::LiveBounceWriter (const juce::File& fileToWrite, juce::TimeSliceThread& threadToUse,
                                    std::unique_ptr<juce::AudioFormatWriter> wavWriter, juce::FileOutputStream& output,
                                    int queueSamples)
    : file (fileToWrite),
      thread (threadToUse),
      fifo (queueSamples),
      queue (numChannels, queueSamples),
      writer (std::move (wavWriter)),
      stream (&output),
      dataStart (output.getPosition())
{
    thread.addTimeSliceClient (this);
}

LiveBounceWriter::~LiveBounceWriter()
{
    finish();
}

bool LiveBounceWriter::push (const float* const* channels, int numSamples) noexcept
{
    if (numSamples <= 0 || failed.load())
        return false;

    int start1, size1, start2, size2;
    fifo.prepareToWrite (numSamples, start1, size1, start2, size2);

    if (size1 + size2 < numSamples)
        return false;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        queue.copyFrom (ch, start1, channels[ch], size1);

        if (size2 > 0)
            queue.copyFrom (ch, start2, channels[ch] + size1, size2);
    }

    fifo.finishedWrite (size1 + size2);
    return true;
}

int LiveBounceWriter::useTimeSlice()
{
    return writeQueued() ? 0 : idleWaitMs;
}

bool LiveBounceWriter::writeQueued()
{
    int start1, size1, start2, size2;
    fifo.prepareToRead (fifo.getNumReady(), start1, size1, start2, size2);

    if (size1 + size2 <= 0)
        return false;

    for (const auto& [start, size] : {std::pair{start1, size1}, std::pair{start2, size2}})
    {
        // After a failure the queue is only emptied: the file ends where the disk stopped it.
        if (size <= 0 || failed.load())
            continue;

        framesAttempted += size;

        if (! writer->writeFromAudioSampleBuffer (queue, start, size) || stream->getStatus().failed())
            noteFailure();
        else
            framesWritten += size;
    }

    fifo.finishedRead (size1 + size2);
    return true;
}

void LiveBounceWriter::noteFailure()
{
    // A write the disk took only part of sets no error: the failure still counts.
    problem = stream->getStatus().getErrorMessage();
    failed = true;
}

LiveBounceWriter::Outcome LiveBounceWriter::finish()
{
    if (finished)
        return outcome;

    finished = true;

    // Waits for a slice under way; after it, the queue is this thread's alone.
    thread.removeTimeSliceClient (this);

    while (writeQueued())
    {
    }

    // Closing writes the header as the writer counted, which settleFile checks.
    writer.reset();
    stream = nullptr;
    outcome = settleFile();
    return outcome;
}

LiveBounceWriter::Outcome LiveBounceWriter::settleFile()
{
    Outcome result;
    result.writeFailed = failed.load();
    result.problem = problem;

    // The whole frames the disk holds, and no more than were written: a write cut off part way
    // leaves the frames it got to, a partial frame after them is cut off.
    const auto bytesOnDisk = juce::jmax ((juce::int64)0, file.getSize() - dataStart);
    const auto frames = juce::jmin (framesAttempted, bytesOnDisk / bytesPerFrame);

    // Data lost at the close, after every write had been taken.
    if (frames < framesWritten)
        result.writeFailed = true;

    if (! result.writeFailed && bytesOnDisk == frames * bytesPerFrame)
    {
        result.framesInFile = frames;

        if (frames > 0)
            return result;
    }

    if (result.writeFailed)
        result.diskFull = file.getParentDirectory().getBytesFreeOnVolume() < fullDiskBytes;

    if (frames == 0)
    {
        result.fileRemoved = file.deleteFile();
        return result;
    }

    if (rewriteSizes (file, dataStart, frames * bytesPerFrame))
    {
        result.framesInFile = frames;
        return result;
    }

    // The disk refuses even that: the audio is there, but its header does not say so.
    result.writeFailed = true;
    result.headerWrong = true;
    result.framesInFile = frames;
    return result;
}
