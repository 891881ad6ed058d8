// Writes the starting corpus of every fuzz target from files the program writes itself: a
// saved reel (with a drum machine naming a sample, automation and defects), the processor's
// state blobs, a backup archive of that reel and the embedded demo reel, and the per-user files;
// and, for the import, small audio files as other programs write them: WAV and AIFF made here
// byte by byte, FLAC by JUCE's writer, MP3 by lame when it is installed, and MP3 frames of a kind
// lame never writes (intensity stereo) made bit by bit.
//
// Usage: dravin8_fuzz_seeds <corpus folder>   (makes reel/, state/, archive/, userfiles/,
// import/ and readers/ in it)

#include "fuzz/FuzzEnvironment.h"

#include "engine/GlobalMidiMap.h"
#include "instruments/BuiltInInstruments.h"
#include "instruments/RhythmEngine.h"
#include "resources/DemoReelArchive.h"
#include "storage/ReelFolderFormat.h"
#include "storage/StorageIds.h"
#include "tests/support/IntensityStereoMp3.h"

#include <cmath>
#include <cstring>
#include <iostream>

namespace
{
juce::MemoryBlock load (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

juce::MemoryBlock asBytes (const juce::XmlElement& xml)
{
    juce::MemoryOutputStream out;
    xml.writeTo (out);
    return out.getMemoryBlock();
}

/** The automation store always spans an hour: its lanes would make seeds of megabytes, far
    beyond what a fuzzer mutates usefully. Each lane is cut to a few points. */
void shortenLanes (juce::XmlElement& xml)
{
    if (xml.hasAttribute ("data"))
    {
        const float points[] = { 0.5f, 0.6f, 0.7f, 0.7f, 0.2f, 0.0f, 1.0f, 0.5f };
        xml.setAttribute ("data", juce::MemoryBlock (points, sizeof (points)).toBase64Encoding());
    }

    for (auto* child : xml.getChildIterator())
        shortenLanes (*child);
}

juce::MemoryBlock shortened (const juce::MemoryBlock& document)
{
    auto xml = juce::parseXML (document.toString());

    if (xml == nullptr)
        return document;

    shortenLanes (*xml);
    return asBytes (*xml);
}

void writeSeed (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& bytes)
{
    FuzzEnvironment::write (folder.getChildFile (name), bytes);
}

/** Numbers and chunks of the RIFF and AIFF containers, little- or big-endian. */
class ChunkWriter
{
public:
    explicit ChunkWriter (bool bigEndianToUse) : bigEndian (bigEndianToUse) {}

    ChunkWriter& id (const char* fourCharacters)
    {
        out.write (fourCharacters, 4);
        return *this;
    }

    ChunkWriter& number (juce::int64 value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            out.writeByte ((char) ((value >> (8 * (bigEndian ? bytes - 1 - i : i))) & 0xff));

        return *this;
    }

    /** Text in a field of a fixed width, padded with zeros. */
    ChunkWriter& text (const char* characters, int width)
    {
        const auto n = juce::jmin ((int)std::strlen (characters), width);
        out.write (characters, (size_t)n);
        out.writeRepeatedByte (0, (size_t) (width - n));
        return *this;
    }

    /** An AIFF string: a count, the characters, and a zero that makes the whole even. */
    ChunkWriter& pascalText (const char* characters)
    {
        const auto n = (int)std::strlen (characters);
        out.writeByte ((char)n);
        return text (characters, n + ((n + 1) & 1));
    }

    /** The 80-bit extended number an AIFF gives its rate in. */
    ChunkWriter& extended (int value)
    {
        int top = 31;

        while (top > 0 && (value >> top) == 0)
            --top;

        number (16383 + top, 2);
        return number ((juce::int64) ((juce::uint64)value << (63 - top)), 8);
    }

    ChunkWriter& chunk (const char* name, const juce::MemoryBlock& body)
    {
        id (name).number ((juce::int64)body.getSize(), 4);
        out.write (body.getData(), body.getSize());

        if ((body.getSize() & 1) != 0)
            out.writeByte (0);

        return *this;
    }

    juce::MemoryBlock get() const { return out.getMemoryBlock(); }

private:
    bool bigEndian;
    juce::MemoryOutputStream out;
};

juce::MemoryBlock textBlock (const char* characters)
{
    return juce::MemoryBlock (characters, std::strlen (characters) + 1);
}

/** A tone a channel, at half scale. */
float seedSample (int frame, int channel, double rate)
{
    return 0.5f * (float)std::sin (juce::MathConstants<double>::twoPi * (440.0 + 220.0 * channel) * frame / rate);
}

juce::AudioBuffer<float> seedAudio (int channels, double rate, int frames)
{
    juce::AudioBuffer<float> audio (channels, frames);

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            audio.setSample (ch, i, seedSample (i, ch, rate));

    return audio;
}

/** Interleaved samples: integers of the given width (8-bit ones unsigned when a WAV holds them)
    or 32-bit floats. */
juce::MemoryBlock interleaved (int channels, int bits, bool isFloat, bool bigEndian, bool unsigned8, double rate,
                               int frames)
{
    ChunkWriter out (bigEndian);
    const auto full = (double) ((1LL << (bits - 1)) - 1);

    for (int i = 0; i < frames; ++i)
    {
        for (int ch = 0; ch < channels; ++ch)
        {
            const auto value = seedSample (i, ch, rate);

            if (isFloat)
            {
                juce::uint32 raw;
                std::memcpy (&raw, &value, 4);
                out.number (raw, 4);
            }
            else
            {
                out.number ((juce::int64)std::lround (value * full) + (bits == 8 && unsigned8 ? 128 : 0), bits / 8);
            }
        }
    }

    return out.get();
}

juce::MemoryBlock makeWav (int channels, int bits, bool isFloat, int rate, int frames, bool broadcast, bool info)
{
    ChunkWriter format (false);
    format.number (isFloat ? 3 : 1, 2).number (channels, 2).number (rate, 4);
    format.number ((juce::int64)rate * channels * bits / 8, 4).number (channels * bits / 8, 2).number (bits, 2);

    ChunkWriter body (false);
    body.id ("WAVE").chunk ("fmt ", format.get());

    if (broadcast)
    {
        ChunkWriter bext (false);
        bext.text ("Dravin 8 fuzz seed", 256).text ("Dravin 8", 32).text ("SEED0001", 32);
        bext.text ("2024-05-01", 10).text ("12:00:00", 8).number (48000, 4).number (0, 4).number (1, 2);
        bext.text ("", 64 + 10 + 180).text ("A=PCM,F=48000,W=24,M=stereo\r\n", 29);
        body.chunk ("bext", bext.get());
    }

    if (info)
    {
        ChunkWriter list (false);
        list.id ("INFO").chunk ("INAM", textBlock ("Seed")).chunk ("ISFT", textBlock ("Dravin 8"));
        body.chunk ("LIST", list.get());
    }

    body.chunk ("data", interleaved (channels, bits, isFloat, false, true, rate, frames));
    return ChunkWriter (false).chunk ("RIFF", body.get()).get();
}

/** An AIFF file, or an AIFC one of the given compression type ("NONE", "sowt" or "fl32"), with
    markers, an instrument and a comment on them when asked. */
juce::MemoryBlock makeAiff (int channels, int bits, int rate, int frames, const char* compression, bool markers)
{
    const bool compressed = compression != nullptr;
    const bool littleEndian = compressed && std::strcmp (compression, "sowt") == 0;
    const bool isFloat = compressed && std::strcmp (compression, "fl32") == 0;

    ChunkWriter body (true);
    body.id (compressed ? "AIFC" : "AIFF");

    if (compressed)
        body.chunk ("FVER", ChunkWriter (true).number (0xa2805140, 4).get());

    ChunkWriter common (true);
    common.number (channels, 2).number (frames, 4).number (bits, 2).extended (rate);

    if (compressed)
        common.id (compression).pascalText (isFloat ? "32-bit floating point" : "not compressed");

    body.chunk ("COMM", common.get());

    if (markers)
    {
        ChunkWriter marks (true);
        marks.number (2, 2).number (1, 2).number (0, 4).pascalText ("Start");
        marks.number (2, 2).number (frames / 2, 4).pascalText ("Loop");
        body.chunk ("MARK", marks.get());

        ChunkWriter instrument (true);
        instrument.number (60, 1).number (0, 1).number (0, 1).number (127, 1).number (1, 1).number (127, 1);
        instrument.number (0, 2).number (1, 2).number (1, 2).number (2, 2).number (0, 2).number (0, 2).number (0, 2);
        body.chunk ("INST", instrument.get());

        ChunkWriter comments (true);
        comments.number (1, 2).number (0, 4).number (1, 2).number (12, 2).text ("Dravin seed.", 12);
        body.chunk ("COMT", comments.get());
    }

    ChunkWriter sound (true);
    sound.number (0, 4).number (0, 4);
    const auto samples = interleaved (channels, bits, isFloat, ! littleEndian, false, rate, frames);
    const auto data = sound.get();
    juce::MemoryBlock ssnd (data);
    ssnd.append (samples.getData(), samples.getSize());
    body.chunk ("SSND", ssnd);
    return ChunkWriter (true).chunk ("FORM", body.get()).get();
}

juce::MemoryBlock makeFlac (int channels, int bits, int rate, int frames)
{
    juce::MemoryBlock bytes;
    auto* stream = new juce::MemoryOutputStream (bytes, false);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::FlacAudioFormat().createWriterFor (stream, rate, (unsigned int)channels, bits, {}, 0));

    if (writer == nullptr)
    {
        delete stream;
        return {};
    }

    writer->writeFromAudioSampleBuffer (seedAudio (channels, rate, frames), 0, frames);
    writer.reset();
    return bytes;
}

/** A 16-bit WAV encoded by lame with the options; empty when lame is not installed or fails. */
juce::MemoryBlock makeMp3 (const juce::File& scratch, int channels, int rate, int frames,
                           const juce::StringArray& options)
{
    const auto in = scratch.getChildFile ("lame-in.wav");
    const auto out = scratch.getChildFile ("lame-out.mp3");
    FuzzEnvironment::write (in, makeWav (channels, 16, false, rate, frames, false, false));
    out.deleteFile();

    juce::StringArray command { "lame", "--silent" };
    command.addArray (options);
    command.add (in.getFullPathName());
    command.add (out.getFullPathName());

    juce::ChildProcess lame;

    if (! lame.start (command, 0) || ! lame.waitForProcessToFinish (60000) || lame.getExitCode() != 0)
        return {};

    return load (out);
}

/** An audio file of the seeds, with the extension it is written under (0 .wav, 1 .aiff, 2 .flac,
    3 .mp3). */
struct AudioSeed
{
    const char* name;
    int extension, channels;
    juce::MemoryBlock bytes;
};

/** The audio files the import and reader targets start from; empty ones where lame is missing. */
std::vector<AudioSeed> makeAudioSeeds (const juce::File& scratch)
{
    return {
        { "wav16-mono-44k", 0, 1, makeWav (1, 16, false, 44100, 1200, false, false) },
        { "wav24-stereo-48k-bext-list", 0, 2, makeWav (2, 24, false, 48000, 400, true, true) },
        { "wav32-stereo-44k", 0, 2, makeWav (2, 32, false, 44100, 300, false, true) },
        { "wavfloat-mono-48k-list", 0, 1, makeWav (1, 32, true, 48000, 600, false, true) },
        { "wav16-stereo-22k", 0, 2, makeWav (2, 16, false, 22050, 600, false, false) },
        { "wav8-mono-48k-bext", 0, 1, makeWav (1, 8, false, 48000, 1000, true, false) },
        { "aiff16-stereo-44k-marks", 1, 2, makeAiff (2, 16, 44100, 500, nullptr, true) },
        { "aiff24-mono-48k", 1, 1, makeAiff (1, 24, 48000, 600, nullptr, false) },
        { "aifc-none-stereo-48k", 1, 2, makeAiff (2, 16, 48000, 500, "NONE", true) },
        { "aifc-sowt-mono-44k", 1, 1, makeAiff (1, 16, 44100, 800, "sowt", false) },
        { "aifc-fl32-mono-22k", 1, 1, makeAiff (1, 32, 22050, 400, "fl32", false) },
        { "flac16-stereo-44k", 2, 2, makeFlac (2, 16, 44100, 4000) },
        { "flac24-mono-48k", 2, 1, makeFlac (1, 24, 48000, 3000) },
        { "mp3-cbr-info-id3-44k", 3, 1,
          makeMp3 (scratch, 1, 44100, 22050,
                   { "-b", "32", "--resample", "44.1", "--add-id3v2", "--tt", "Seed", "--ta", "Dravin 8" }) },
        { "mp3-vbr-noinfo-id3-48k", 3, 2,
          makeMp3 (scratch, 2, 48000, 19200, { "-V", "9", "--resample", "48", "-t", "--add-id3v2", "--tt", "Seed" }) },
        { "mp3-cbr-22k", 3, 1, makeMp3 (scratch, 1, 22050, 11025, { "-b", "24", "--resample", "22.05" }) },
        { "mp3-intensity-stereo-44k", 3, 2, IntensityStereoMp3::frames (8) },
    };
}

void writeSeedWithMode (const juce::File& folder, const AudioSeed& seed, int mode)
{
    const auto first = (uint8_t)mode;
    juce::MemoryBlock input;
    input.append (&first, 1);
    input.append (seed.bytes.getData(), seed.bytes.getSize());
    writeSeed (folder, juce::String (seed.name) + "-" + juce::String::toHexString (mode), input);
}

/** The import target's seeds: the first byte of each chooses the extension, the insert time and
    the mode (see fuzz/FuzzAudioImport.cpp). Each file is written twice: printed plainly from the
    tape's start, and in one of a few other modes. */
void writeImportSeeds (const juce::File& folder, const std::vector<AudioSeed>& seeds)
{
    // Other modes: near the end reversed, the middle on the last track, just after the start
    // reversed and driven hard, the start reversed on the last track.
    const int otherModes[] = { (2 << 2) | 0x20, (1 << 2) | 0x40, (3 << 2) | 0x20 | 0x80, 0x20 | 0x40 };
    int index = 0;

    for (const auto& seed : seeds)
    {
        if (seed.bytes.isEmpty())
        {
            std::cerr << "No seed " << seed.name << " (is lame installed?)\n";
            continue;
        }

        const auto split = seed.channels > 1 ? 0x10 : 0;
        const int modes[] = { seed.extension | split, seed.extension | split | otherModes[index++ % 4] };

        for (const auto mode : modes)
            writeSeedWithMode (folder, seed, mode);
    }
}

/** The reader target's seeds: the same files, each opened and measured by its extension with the
    second block read at the start, and opened by content and from memory with it read further in
    (see fuzz/FuzzAudioReaders.cpp). */
void writeReaderSeeds (const juce::File& folder, const std::vector<AudioSeed>& seeds)
{
    int index = 0;

    for (const auto& seed : seeds)
    {
        if (seed.bytes.isEmpty())
            continue;

        writeSeedWithMode (folder, seed, seed.extension | 0x08);
        writeSeedWithMode (folder, seed, seed.extension | 0x04 | 0x08 | ((1 + index++ % 15) << 4));
    }
}

/** Records a little signal and a painted defect on the first two tracks. */
void record (TavrelDelayAudioProcessor& p)
{
    for (int t = 0; t < 2; ++t)
    {
        auto& track = p.tracks[(size_t)t];

        for (int i = 0; i < 1000; ++i)
            track.getAudio().setSample (0, i, 0.5f * std::sin (0.03f * (float)(i + 50 * t)));

        track.recordedLength = 1000;
        track.dirty = true;
        track.getHead().defects[(size_t)(10 + t)].lanes[2] = 0.5f;
    }
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: " << argv[0] << " <corpus folder>\n";
        return 2;
    }

    const juce::File corpus (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    FuzzEnvironment env ("seeds");
    auto& p = env.getProcessor();
    const auto sample = FuzzEnvironment::getBaseFolder().getChildFile ("reel").getChildFile ("sample.wav");

    // Two reels: a plain one, and one with a drum machine, automation and a second track count.
    for (int variant = 0; variant < 2; ++variant)
    {
        const auto name = "Seed" + juce::String (variant);

        if (! p.prepareReel (variant == 0 ? 8 : 16, 0.25, 8000.0).wasOk())
            return 1;

        record (p);

        if (variant == 1)
        {
            p.addBuiltInInstrument (BuiltInInstruments::RhythmMachine);

            if (! p.instruments.empty() && p.instruments[0]->rhythmEngine != nullptr)
                p.instruments[0]->rhythmEngine->samplePath[0] = sample.getFullPathName();

            p.setAutomationMode (0, 1);
        }

        if (auto saved = p.saveReelAs (name); saved.failed())
        {
            std::cerr << saved.getErrorMessage() << "\n";
            return 1;
        }

        const auto reel = p.reelLibrary.getLibraryRoot().getChildFile (name);
        const auto track = load (reel.getChildFile (ReelFolderFormat::getTrackFileName (0)));
        writeSeed (corpus.getChildFile ("reel"), name,
                   FuzzEnvironment::join ({load (reel.getChildFile (StorageIds::settingsFile)),
                                           shortened (load (reel.getChildFile (StorageIds::automationFile))), track,
                                           load (reel.getChildFile (StorageIds::defectsFile)), track,
                                           load (reel.getChildFile (ReelFolderFormat::manifestFile))}));

        juce::MemoryBlock state;
        p.getStateInformation (state);

        if (auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int)state.getSize()))
        {
            shortenLanes (*xml);
            juce::AudioProcessor::copyXmlToBinary (*xml, state);
        }

        writeSeed (corpus.getChildFile ("state"), name, state);

        const auto archive = env.getFolder().getChildFile (name + ".zip");

        if (p.reelLibrary.zipReel (name, archive).wasOk())
            writeSeed (corpus.getChildFile ("archive"), name, load (archive));
    }

    if (const auto demo = getEmbeddedDemoReelArchive(); ! demo.isEmpty())
        writeSeed (corpus.getChildFile ("archive"), "Demo", juce::MemoryBlock (demo.data, demo.size));

    // The per-user files, as the program writes them.
    juce::XmlElement settings ("GLOBAL_SETTINGS");
    settings.setAttribute ("enable3rdPartyPlugins", 1);
    settings.setAttribute ("momentaryTransport", 1);
    settings.setAttribute ("disableAutoDisarm", 0);
    settings.setAttribute ("varispeedMusicalSnap", 1);

    GlobalMidiMap::Bindings bindings { { 7, "VOL_1" }, { 0x100 + 10, "PAN_2" } };
    const auto midiMap = env.getFolder().getChildFile ("midi_map.xml");
    GlobalMidiMap::writeFile (bindings, midiMap);

    juce::KnownPluginList plugins;
    juce::PluginDescription description;
    description.name = "Seed Plug-in";
    description.pluginFormatName = "VST3";
    description.fileOrIdentifier = "/usr/lib/vst3/Seed.vst3";
    description.manufacturerName = "Velmora";
    description.uniqueId = 1234;
    plugins.addType (description);

    p.reelLibrary.loadShelf(); // writes the layout of the two reels
    const auto layout = load (p.reelLibrary.getLibraryRoot().getChildFile (StorageIds::shelfLayoutFile));

    writeSeed (corpus.getChildFile ("userfiles"), "all",
               FuzzEnvironment::join ({asBytes (settings), load (midiMap), asBytes (*plugins.createXml()), layout}));

    const auto audioSeeds = makeAudioSeeds (env.getFolder());
    writeImportSeeds (corpus.getChildFile ("import"), audioSeeds);
    writeReaderSeeds (corpus.getChildFile ("readers"), audioSeeds);
    return 0;
}
