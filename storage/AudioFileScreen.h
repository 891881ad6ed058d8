#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** Looks through the chunks of a WAV (RIFF or RF64) or AIFF/AIFC file before JUCE's reader sees
    it. Those readers trust their headers: they allocate chunks at their stated size, loop on
    stated counts, read an AIFF without sound data from an uninitialised start, and give silence
    for frames the file does not hold. The screen walks the chunks the way the readers do, with
    every size and count checked against the bytes there are:
    - a chunk that runs past the file's end, or whose counts or inner chunks do not fit it,
      refuses the file: what follows it cannot be found. Only the sample data may run past the
      end (a file cut off, a broken download): it is held as far as its bytes go;
    - what follows the format and the sample data is not shown to the reader (viewLength), and
      the metadata before them is hidden from it (hiddenChunks), so metadata the program never
      uses costs nothing, however damaged.
    It also finds where the sample data starts and the frame size the reader reads it with, so
    the whole frames the bytes hold are known without reading them. Other files pass as they
    are (container other). */
class AudioFileScreen
{
public:
    enum class Container
    {
        other,
        wav,
        aiff
    };

    AudioFileScreen() = default;

    /** Screens the file the stream holds, from its start; the stream's position is left
        anywhere. */
    explicit AudioFileScreen (juce::InputStream& in);

    Container container = Container::other;
    /** Why the file may not be read (to follow "was not read: "); empty when it may. */
    juce::String problem;
    /** Bytes from the file's start the reader is shown; -1 for all of them. */
    juce::int64 viewLength = -1;
    /** Where the sample data starts; -1 when the file has none. */
    juce::int64 dataStart = -1;
    /** The bytes of one frame as the reader reads them; 0 when not known. */
    juce::int64 frameBytes = 0;
    /** Whole frames the file's bytes hold from dataStart to the end of the sample data, or to
        the file's end when that comes first. */
    juce::int64 heldFrames = 0;
    /** The header gives no size for the sample data (a recorder streaming it writes 0 or all
        ones). */
    bool sizeUnstated = false;
    /** Where the names of the chunks before the audio that the reader need not read start:
        metadata it would allocate, loop on or parse as XML (see HiddenChunkStream). */
    std::vector<juce::int64> hiddenChunks;

    bool refused() const noexcept { return problem.isNotEmpty(); }
    bool knowsLayout() const noexcept { return container != Container::other; }

private:
    void screenWav (juce::InputStream& in, bool rf64);
    void screenAiff (juce::InputStream& in);
    void refuseChunk (const char* id, const juce::String& why);
    /** Whether the reader may be handed a format with these fields: those GuardedAudioReader
        takes; problem says why not. */
    bool acceptFormat (int channels, int bits, double rate);
    void countFrames (juce::int64 dataEnd);

    juce::int64 fileSize = 0;
};
