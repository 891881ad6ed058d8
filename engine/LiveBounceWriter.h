#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>

/** The file of a live bounce: the audio thread queues the output's blocks, a time-slice thread
    writes them as a stereo 24-bit WAV file. A write that fails (the disk is full) ends the
    writing; finish then leaves a file whose header tells the frames really in it, and says
    how much that is. */
class LiveBounceWriter : private juce::TimeSliceClient
{
public:
    static constexpr int numChannels = 2;
    static constexpr int bitsPerSample = 24;
    static constexpr int bytesPerFrame = numChannels * bitsPerSample / 8;

    /** How the file was left. */
    struct Outcome
    {
        juce::int64 framesInFile = 0; // whole frames in the file, as its header now says
        bool writeFailed = false;     // the file holds less than was queued for it
        bool diskFull = false;        // and its disk has no room left
        bool fileRemoved = false;     // it held no audio and was deleted
        bool headerWrong = false;     // its header could not be set to the frames it holds
        juce::String problem;         // why a write failed, in the system's words, when it said
    };

    /** The writer for file, which is made or emptied (only once it can be written), or nullptr
        when it cannot be written. Its blocks are written on thread, which must be running. */
    static std::unique_ptr<LiveBounceWriter> open (const juce::File& file, double rate,
                                                   juce::TimeSliceThread& thread);

    /** Finishes the file when finish was not called. */
    ~LiveBounceWriter() override;

    /** Audio thread: queues numSamples of the two channels. False when the queue has no room
        for the whole block or the writing has failed. Never waits or allocates. */
    bool push (const float* const* channels, int numSamples) noexcept;

    /** True once a write failed: nothing more reaches the file. */
    bool hasFailed() const noexcept { return failed.load(); }

    /** Writes what is queued, closes the file and makes its header tell the whole frames on the
        disk (a partial frame is cut off; a file without any is deleted). Any thread but the
        writing one; the second call returns the first call's outcome. */
    Outcome finish();

private:
    LiveBounceWriter (const juce::File& file, juce::TimeSliceThread& thread,
                      std::unique_ptr<juce::AudioFormatWriter> writer, juce::FileOutputStream& stream,
                      int queueSamples);

    int useTimeSlice() override;

    /** Writes (or, after a failure, drops) what the queue holds; false when it held nothing. */
    bool writeQueued();

    void noteFailure();

    /** Compares the closed file with what was written and corrects its header. */
    Outcome settleFile();

    const juce::File file;
    juce::TimeSliceThread& thread;
    juce::AbstractFifo fifo;
    juce::AudioBuffer<float> queue;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::FileOutputStream* stream; // owned by the writer
    juce::int64 dataStart = 0;       // bytes of the header before the first frame
    juce::int64 framesWritten = 0;   // frames the writes took whole
    juce::int64 framesAttempted = 0; // and the frames of a write that failed part way
    std::atomic<bool> failed{false};
    juce::String problem;
    bool finished = false;
    Outcome outcome;

    JUCE_DECLARE_NON_COPYABLE (LiveBounceWriter)
};
