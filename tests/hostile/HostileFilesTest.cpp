// Damaged and hostile files fed through the entry points a user reaches: opening a reel folder,
// a host restoring the state, importing an archive, starting with the per-user files in place.
// Each must finish at once, refusing what it cannot read and loading the rest.

#include "tests/hostile/HostileTestSupport.h"

#include "engine/TavrelDelayAudioProcessor.h"
#include "engine/tape/TapeReelSize.h"
#include "instruments/BuiltInInstruments.h"
#include "instruments/RhythmEngine.h"
#include "platform/AvailableMemory.h"
#include "platform/Platform.h"
#include "storage/GuardedXmlReader.h"
#include "storage/ReelFolderFormat.h"
#include "storage/GuardedAudioReader.h"
#include "storage/StorageIds.h"
#include "tests/storage/ZipBytes.h"
#include "tests/support/AudioFileBytes.h"
#include "tests/support/AudioTestUtils.h"
#include "tests/support/Mp3Files.h"
#include "tests/support/TempDir.h"
#include "tests/support/Waits.h"

#include <sys/resource.h>

using namespace AudioFileBytes;
using namespace HostileBytes;

namespace
{
/** A processor with its library in a temporary folder and a short, saved reel "Hostile". */
class HostileReelTest : public ::testing::Test
{
protected:
    TempDir temp{"dravin8-hostile"};
    Platform::ScopedFolderOverride folders{temp / "user", temp / "music"};
    TavrelDelayAudioProcessor p;

    void SetUp() override
    {
        p.autoSaveTickMilliseconds = 1 << 30;

        if (p.firstRunJob != nullptr)
        {
            ASSERT_TRUE (p.firstRunJob->waitForThreadToExit (Waits::patienceMs));
        }

        ASSERT_TRUE (p.prepareReel (8, 2.0, 48000.0).wasOk());
    }

    juce::File reel() const { return p.reelLibrary.getLibraryRoot().getChildFile ("Hostile"); }

    void saveReel() { ASSERT_TRUE (p.saveReelAs ("Hostile").wasOk()); }

    /** Opens the reel with a watchdog; true when it opened (as far as it could). seconds is
        the processor time it took. */
    bool openReel (double& seconds)
    {
        const Watchdog dog ("opening a reel");
        const auto opened = p.loadReel ("Hostile", ReelFolderFormat::mainSlot);
        seconds = dog.elapsed();
        return opened;
    }

    /** Processor time of opening the reel as it is, the reference of Watchdog::runawayBound. */
    double openIntactReel()
    {
        double seconds = 0.0;
        EXPECT_TRUE (openReel (seconds));
        EXPECT_TRUE (p.reelLoadWarning.isEmpty()) << p.reelLoadWarning;
        return seconds;
    }
};

void write (const juce::File& file, const juce::MemoryBlock& bytes)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
}
} // namespace

//==============================================================================
TEST_F (HostileReelTest, DamagedReelFilesAreRefusedByNameAndTheRestLoads)
{
    // Each case damages one file of a saved reel; refused files are named in the warning.
    using Damage = juce::MemoryBlock (*) (const juce::MemoryBlock&);

    struct Case
    {
        const char* what;
        juce::String file;
        Damage damage;
        bool refused;
    };

    const Damage instructionThenText = [] (const juce::MemoryBlock& saved)
    {
        // Just before the root's closing tag: the instruction is dropped and the file reads.
        const auto original = saved.toString();
        const auto close = original.lastIndexOf ("</");
        const auto damaged = original.substring (0, close) + "<?x?>b" + original.substring (close);
        return juce::MemoryBlock (damaged.toRawUTF8(), damaged.getNumBytesAsUTF8());
    };
    const Damage strayLeadByte = [] (const juce::MemoryBlock& saved)
    {
        auto damaged = saved;
        damaged.append ("\xf7", 1);
        return damaged;
    };
    const Damage wideFrame = [] (const juce::MemoryBlock&) { return wideFrameWav(); };

    const Case cases[] = {
        {"settings: instruction then text", StorageIds::settingsFile, instructionThenText, false},
        {"settings: invalid UTF-8", StorageIds::settingsFile, strayLeadByte, true},
        {"automation: instruction then text", StorageIds::automationFile, instructionThenText, false},
        {"automation: invalid UTF-8", StorageIds::automationFile, strayLeadByte, true},
        {"track: frame wider than the reader", ReelFolderFormat::getTrackFileName (0), wideFrame, true},
        {"manifest: instruction then text", ReelFolderFormat::manifestFile, instructionThenText, false},
        {"manifest: invalid UTF-8", ReelFolderFormat::manifestFile, strayLeadByte, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        p.tracks[1].getAudio().setSample (0, 10, 0.25f); // a second track that must survive
        p.tracks[1].recordedLength = 100;
        p.tracks[1].dirty = true;
        saveReel();
        const auto intact = openIntactReel();

        const auto file = reel().getChildFile (c.file);
        juce::MemoryBlock saved;
        ASSERT_TRUE (file.loadFileAsData (saved));
        write (file, c.damage (saved));

        double seconds = 0.0;
        EXPECT_TRUE (openReel (seconds));
        EXPECT_LT (seconds, Watchdog::runawayBound (intact));
        EXPECT_EQ (p.reelLoadWarning.contains (c.file), c.refused) << p.reelLoadWarning;
        ASSERT_EQ (p.tracks.size(), 8u);
        EXPECT_EQ (p.tracks[0].getAudio().getNumSamples(), 96000);
        EXPECT_NE (p.tracks[1].getAudio().getSample (0, 10), 0.0f);
    }
}

TEST_F (HostileReelTest, AReelTooLargeForTheAvailableMemoryIsRefusedWithAMessage)
{
    saveReel();
    const auto intact = openIntactReel();
    p.tracks[1].getAudio().setSample (0, 10, 0.25f); // work on the open reel, not yet saved
    p.tracks[1].dirty = true;

    // 62 bytes declaring 8 tracks of 60 minutes at 96 kHz: 11 GB of tape.
    write (reel().getChildFile (StorageIds::settingsFile),
           text ("<PARAMETERS numTracks=\"8\" sampleRate=\"96000\" reelLength=\"3600\"/>"));

    // Not opened at all: a reel on a shortened tape would be saved over the real one.
    const Platform::ScopedAvailableMemoryOverride available ((juce::int64)1 << 30);
    double seconds = 0.0;
    EXPECT_FALSE (openReel (seconds));
    EXPECT_LT (seconds, Watchdog::runawayBound (intact));
    EXPECT_TRUE (p.reelLoadError.contains ("memory")) << p.reelLoadError;
    EXPECT_TRUE (p.reelLoadError.contains ("available")) << p.reelLoadError;
    ASSERT_EQ (p.tracks.size(), 8u);

    for (const auto& track : p.tracks)
        EXPECT_EQ (track.getAudio().getNumSamples(), 96000);

    EXPECT_EQ (p.tracks[1].getAudio().getSample (0, 10), 0.25f);
    EXPECT_TRUE (p.hasUnsavedChanges());
}

TEST (ReelSizeTest, TheOpenReelsMemoryCountsAsAvailable)
{
    const Platform::ScopedAvailableMemoryOverride available ((juce::int64)200 << 20);
    const auto needed = TapeReelSize::getSampleBytes (8, 48000.0, 120.0); // 184 MB

    EXPECT_TRUE (TapeReelSize::checkReel (8, 48000.0, 120.0).failed()); // room is kept for the program
    EXPECT_TRUE (TapeReelSize::checkReel (8, 48000.0, 120.0, needed).wasOk()); // the reel it replaces
    EXPECT_TRUE (TapeReelSize::checkReel (8, 48000.0, 30.0).wasOk());
}

TEST_F (HostileReelTest, ADrumSampleWithAnImpossibleFrameIsNotRead)
{
    for (const auto& name : {"kick.wav", "kick.aiff"})
    {
        SCOPED_TRACE (name);
        const auto sample = temp.getFile().getChildFile (name);
        write (sample, shortWav());

        while (! p.instruments.empty())
            p.removeInstrument (0);

        p.addBuiltInInstrument (BuiltInInstruments::RhythmMachine);
        ASSERT_FALSE (p.instruments.empty());
        ASSERT_NE (p.instruments[0]->rhythmEngine, nullptr);
        p.instruments[0]->rhythmEngine->samplePath[0] = sample.getFullPathName();
        saveReel();
        const auto intact = openIntactReel();

        write (sample, juce::String (name).endsWith (".wav") ? wideFrameWav() : wideFrameAiff());
        double seconds = 0.0;
        EXPECT_TRUE (openReel (seconds));
        EXPECT_LT (seconds, Watchdog::runawayBound (intact));
        ASSERT_FALSE (p.instruments.empty());
        ASSERT_NE (p.instruments[0]->rhythmEngine, nullptr);
    }
}

TEST_F (HostileReelTest, ImportingAFileWithAnImpossibleFrameIsRefusedByName)
{
    for (const auto& [name, bytes] : {std::pair<const char*, juce::MemoryBlock> {"wide.wav", wideFrameWav()},
                                      std::pair<const char*, juce::MemoryBlock> {"wide.aiff", wideFrameAiff()}})
    {
        SCOPED_TRACE (name);
        const auto file = temp.getFile().getChildFile (name);
        write (file, bytes);

        const Watchdog dog ("importing audio");
        const auto result = p.importAudioToTrack (file, 0, 0.0, false, 0.0f, 1.0f, true);
        EXPECT_LT (dog.elapsed(), 1.0);
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains (name)) << result.getErrorMessage();
        EXPECT_TRUE (result.getErrorMessage().contains ("channels")) << result.getErrorMessage();
    }
}

TEST_F (HostileReelTest, ImportingAnMp3WithALyingOrBrokenHeaderFinishesAtOnce)
{
    // A mono file from lame: its first frame is the Info frame, the frame count 29 bytes in and
    // the LAME tag's delay and padding 162 bytes in.
    const auto made = temp.getFile().getChildFile ("made.mp3");
    ASSERT_TRUE (Mp3Files::encodeSine (made, 1, 44100.0, 2.0, {"-b", "128"})) << "lame is needed";
    juce::MemoryBlock intact;
    ASSERT_TRUE (made.loadFileAsData (intact));
    ASSERT_GT (intact.getSize(), (size_t)2000);

    const auto patched = [&intact] (int offset, std::initializer_list<int> values)
    {
        auto bytes = intact;
        for (auto v : values)
            bytes[offset++] = (char)v;
        return bytes;
    };

    auto falseFrames = intact;
    falseFrames.setSize (2000);
    for (int i = 0; i < 1 << 20; ++i)
        falseFrames.append (i % 417 == 0 ? "\xff\xfb\x90\x64" : "\0", i % 417 == 0 ? 4 : 1);

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        {"a count of 2^32 frames, the largest delay and padding",
         [&]
         {
             auto bytes = patched (29, {0xff, 0xff, 0xff, 0xff});
             bytes[162] = bytes[163] = bytes[164] = (char)0xff;
             return bytes;
         }()},
        {"no frames counted", patched (29, {0, 0, 0, 0})},
        {"cut off inside its Info frame",
         [&]
         {
             auto bytes = intact;
             bytes.setSize (100);
             return bytes;
         }()},
        {"a megabyte of false frame headers after its audio", falseFrames},
    };

    for (const auto& [what, bytes] : cases)
    {
        SCOPED_TRACE (what);
        const auto file = temp.getFile().getChildFile ("hostile.mp3");
        write (file, bytes);

        const Watchdog dog ("importing an mp3");
        const auto result = p.importAudioToTrack (file, 0, 0.0, false, 1.0f, 1.0f, true);
        EXPECT_LT (dog.elapsed(), 10.0);

        if (result.failed())
            EXPECT_TRUE (result.getErrorMessage().contains ("hostile.mp3")) << result.getErrorMessage();
        else
        {
            const auto& tape = p.tracks[0].getAudio();
            const auto range = juce::FloatVectorOperations::findMinAndMax (tape.getReadPointer (0), tape.getNumSamples());
            EXPECT_TRUE (std::isfinite (range.getStart()) && std::isfinite (range.getEnd()));
            EXPECT_LE (range.getLength(), 4.0f);
        }

        EXPECT_FALSE (p.isSuspended());
    }
}

//==============================================================================
namespace
{
/** Half a second of a tone at 48 kHz, as 16-bit samples. */
juce::MemoryBlock toneSamples (bool bigEndian)
{
    return pcm16 (AudioTestUtils::makeSine (1, 24000, 441.0, 48000.0, 0.5f), bigEndian);
}

/** A chunk whose header claims 4 GB, holding a few bytes. */
Chunk claimingFourGigabytes (const char* id)
{
    return chunk (id, juce::MemoryBlock (16, true), 0xffffffffLL);
}

/** A "LIST" "adtl" chunk of many labels stated empty: each would make the reader read the rest
    of the file. */
juce::MemoryBlock emptyLabels (int count)
{
    juce::MemoryOutputStream out;
    out.write ("adtl", 4);

    for (int i = 0; i < count; ++i)
    {
        out.write ("labl", 4);
        out.writeInt (0);
    }

    return out.getMemoryBlock();
}

/** An AIFF "MARK" or "COMT" chunk that counts 65535 entries and holds none. */
Chunk countingEntries (const char* id)
{
    juce::MemoryOutputStream out;
    out.writeShortBigEndian ((short)0xffff);
    return chunk (id, out.getMemoryBlock());
}

juce::MemoryBlock wavAround (Chunk extra)
{
    return wav ({chunk ("fmt ", fmt (1, 48000, 16)), std::move (extra), chunk ("data", toneSamples (false))});
}

juce::MemoryBlock aiffAround (Chunk extra)
{
    return aiff ({chunk ("COMM", comm (1, 24000, 16, 48000.0)), std::move (extra),
                  chunk ("SSND", ssnd (toneSamples (true)))});
}

/** An AIFF whose "COMM" chunk ends before its rate: the reader would take the rate from the
    sound chunk's header. */
juce::MemoryBlock rateBeyondComm()
{
    auto format = comm (1, 24000, 16, 48000.0);
    format.setSize (8);
    return aiff ({chunk ("COMM", std::move (format)), chunk ("SSND", ssnd (toneSamples (true)))});
}
} // namespace

TEST_F (HostileReelTest, AudioChunksThatClaimMoreThanTheFileHoldsAreRefusedByEveryOpen)
{
    // JUCE's readers allocate such chunks at their stated size, loop on their counts and parse
    // their XML; each file must be refused (or, when only metadata is damaged, read) at once and
    // in little memory wherever the user meets it.
    saveReel();
    const auto intact = openIntactReel(); // the dearest of the opens below, on the intact files
    const auto trackFile = reel().getChildFile (ReelFolderFormat::getTrackFileName (0));

    // A whole file whose last chunk, a list of labels after the audio, broke off: the audio is
    // read, and the reader never walks the labels past the file's end.
    auto tailCut = wav ({chunk ("fmt ", fmt (1, 48000, 16)), chunk ("data", toneSamples (false)),
                         chunk ("LIST", emptyLabels (2), 1 << 20)});

    // Sizes near 2^63 in an RF64 file's ds64 chunk: added to a position, they overflow.
    const auto nearTop = (juce::uint64)0x7ffffffffffffff0LL;

    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
        bool refused;
        const char* why = ""; // what a refusal says besides the file's name
    } cases[] = {
        {"bext.wav", wavAround (claimingFourGigabytes ("bext")), true},
        {"smpl.wav", wavAround (claimingFourGigabytes ("smpl")), true},
        {"inst.wav", wavAround (claimingFourGigabytes ("inst")), true},
        {"cue.wav", wavAround (claimingFourGigabytes ("cue ")), true},
        {"labels.wav", wavAround (chunk ("LIST", emptyLabels (8192))), true},
        {"tail.wav", tailCut, false},
        // Metadata the reader would parse as XML with JUCE's parser, which loops on it for ever:
        // the audio is read, the metadata never.
        {"iXML.wav", wavAround (chunk ("iXML", processingInstructionThenText())), false},
        {"axml.wav", wavAround (chunk ("axml", processingInstructionThenText())), false},
        {"INST.aiff", aiffAround (claimingFourGigabytes ("INST")), true},
        {"COMT.aiff", aiffAround (countingEntries ("COMT")), true},
        {"MARK.aiff", aiffAround (countingEntries ("MARK")), true},
        // Headers whose arithmetic traps or overflows in the reader.
        {"ones.wav", rateOfAllOnes(), true, "sample rate of 4294967295 Hz"},
        {"short-fmt.wav", rateOfAllOnes (12), true, "too short"},
        {"ds64.wav",
         rf64 (nearTop, nearTop,
               {chunk ("fmt ", fmt (1, 48000, 16)), chunk ("data", toneSamples (false), 0xffffffffLL)}),
         true, "ds64"},
        {"short-COMM.aiff", rateBeyondComm(), true, "too short"},
    };

    // The readers allocate what the chunks claim; a child process capped at a gigabyte more
    // than it uses fails such an allocation where it would be granted (and never touched) here.
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    const auto child = [&, this]
    {
        rlimit limit{};
        getrlimit (RLIMIT_AS, &limit);
        const auto used = juce::File ("/proc/self/statm").loadFileAsString().getLargeIntValue() * 4096;
        limit.rlim_cur = (rlim_t)(used + ((juce::int64)1 << 30));
        setrlimit (RLIMIT_AS, &limit);

        juce::StringArray wrong;
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();

        for (const auto& c : cases)
        {
            const Watchdog dog (c.name);
            const auto file = temp.getFile().getChildFile (c.name);
            file.replaceWithData (c.bytes.getData(), c.bytes.getSize());

            // Imported at the tape's start.
            const auto imported = p.importAudioToTrack (file, 1, 0.0, false, 1.0f, 1.0f, true);

            const auto& message = imported.getErrorMessage();

            if (imported.failed() != c.refused ||
                (c.refused && ! (message.contains (c.name) && message.contains (c.why))))
                wrong.add (juce::String (c.name) + " imported: " + message);

            if (! c.refused && p.tracks[1].recordedLength != 24000)
                wrong.add (juce::String (c.name) + " printed " + juce::String (p.tracks[1].recordedLength.load()));

            // As a drum sample is opened.
            juce::String problem;

            if ((GuardedAudioReader::open (formats, file, &problem) == nullptr) != c.refused)
                wrong.add (juce::String (c.name) + " opened: " + problem);

            // As the reel's first track file (those are WAV files).
            if (file.hasFileExtension ("wav"))
            {
                trackFile.replaceWithData (c.bytes.getData(), c.bytes.getSize());

                // Any changed track file is named (it no longer matches the save); a refused one
                // brings no audio.
                const auto opened = p.loadReel ("Hostile", ReelFolderFormat::mainSlot);
                const auto named = p.reelLoadWarning.contains (ReelFolderFormat::getTrackFileName (0));
                const auto heard = p.tracks[0].getAudio().getSample (0, 100) != 0.0f;

                if (! opened || ! named || heard == c.refused)
                    wrong.add (juce::String (c.name) + " as a track: " + p.reelLoadWarning);
            }

            if (dog.elapsed() > Watchdog::runawayBound (intact))
                wrong.add (juce::String (c.name) + " took " + juce::String (dog.elapsed(), 2)
                           + " s of processor time; the intact reel opened in " + juce::String (intact, 2) + " s");
        }

        std::fprintf (stderr, "%s\n", wrong.joinIntoString ("\n").toRawUTF8());
        std::exit (wrong.isEmpty() ? 0 : 1);
    };

    EXPECT_EXIT (child(), ::testing::ExitedWithCode (0), "");
}

//==============================================================================
TEST_F (HostileReelTest, ADamagedStateBlobLeavesTheStateAsItWas)
{
    auto* volume = p.parameters.getParameter ("VOL_1");
    ASSERT_NE (volume, nullptr);
    volume->setValueNotifyingHost (0.25f);

    const std::pair<juce::MemoryBlock, bool> cases[] = {
        {processingInstructionThenText(), false}, // a root that is not the parameters: ignored
        {truncatedUtf8(), false},
        {HostileBytes::text ("<PARAMETERS>\xaf<PARAM id=\"VOL_1\" value=\"1\"/></PARAMETERS>"), false},
        {HostileBytes::text ("<PARAMETERS><?x?>b<PARAM id=\"VOL_1\" value=\"1\"/></PARAMETERS>"), true},
    };

    for (const auto& [text, restores] : cases)
    {
        SCOPED_TRACE (juce::String::toHexString (text.getData(), (int)text.getSize()));
        volume->setValueNotifyingHost (0.25f);
        const auto blob = stateBlob (text);
        const Watchdog dog ("restoring a state");
        p.setStateInformation (blob.getData(), (int)blob.getSize());
        EXPECT_LT (dog.elapsed(), 1.0);
        EXPECT_EQ (volume->getValue() != 0.25f, restores);
    }

    volume->setValueNotifyingHost (0.25f);

    // The blob the processor writes itself still restores.
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    volume->setValueNotifyingHost (0.75f);
    p.setStateInformation (saved.getData(), (int)saved.getSize());
    EXPECT_FLOAT_EQ (volume->getValue(), 0.25f);
}

//==============================================================================
TEST_F (HostileReelTest, AnArchiveEntryNameThatIsNotUtf8IsRefused)
{
    ZipBytes zip;
    zip.add ("a~", "x");
    zip.add ("settings.xml", "<PARAMETERS/>");
    auto bytes = zip.build();

    // The placeholder "~" becomes the lone continuation byte 0xAF, in both headers.
    auto* data = static_cast<char*> (bytes.getData());

    for (size_t i = 0; i + 1 < bytes.getSize(); ++i)
        if (data[i] == 'a' && data[i + 1] == '~')
            data[i + 1] = (char)0xaf;

    const auto archive = temp.getFile().getChildFile ("broken.zip");
    write (archive, bytes);

    const auto before = p.reelLibrary.getLibraryRoot().findChildFiles (juce::File::findFilesAndDirectories, false);
    juce::String reason;
    juce::String name;

    {
        const Watchdog dog ("importing an archive");
        name = p.reelLibrary.importReelArchive (archive, &reason);
        EXPECT_LT (dog.elapsed(), 1.0);
    }

    EXPECT_TRUE (name.isEmpty());
    EXPECT_TRUE (reason.contains ("name")) << reason;
    EXPECT_EQ (p.reelLibrary.getLibraryRoot().findChildFiles (juce::File::findFilesAndDirectories, false).size(),
               before.size());
}

//==============================================================================
TEST (HostileUserFilesTest, TheProgramStartsWithDamagedPerUserFilesInPlace)
{
    TempDir temp{"dravin8-hostile"};
    const Platform::ScopedFolderOverride folders{temp / "user", temp / "music"};
    const auto user = temp / "user";
    const auto root = (temp / "music").getChildFile ("Velmora").getChildFile ("Dravin 8").getChildFile ("Reels");

    for (const auto& damaged : {truncatedUtf8(), processingInstructionThenText()})
    {
        for (const auto* file : {"global_settings.xml", "midi_map.xml", "known_plugins.xml"})
            write (user.getChildFile (file), damaged);

        write (root.getChildFile (StorageIds::shelfLayoutFile), damaged);

        const Watchdog dog ("starting with damaged per-user files");
        TavrelDelayAudioProcessor p;

        if (p.firstRunJob != nullptr)
        {
            ASSERT_TRUE (p.firstRunJob->waitForThreadToExit (Waits::patienceMs));
        }

        p.loadGlobalSettings();
        p.loadKnownPluginList();
        EXPECT_EQ (p.knownPluginList.getNumTypes(), 0);
        p.reelLibrary.loadShelf();
    }
}

//==============================================================================
// The guard must let every document the program writes through unchanged in meaning.
TEST (GuardedXmlReaderTest, AcceptsWellFormedDocumentsAndRefusesWhatTripsTheParser)
{
    struct Case
    {
        const char* text;
        bool accepted;
    };

    const Case cases[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<A b=\"1 &amp; &lt;2&gt; &quot;&apos;\">\r\n  <C/>\r\n</A>\r\n", true},
        {"\xef\xbb\xbf<A/>", true},
        {"<A><!-- <?x?> & --><![CDATA[<?y?>&]]>text &#233; &#x1F600;</A>", true},
        {"<A name=\"caf\xc3\xa9 \xe2\x99\xaa\"/>", true},
        {"<A><?x?>b</A>", true}, // the instruction is dropped
        {"<!DOCTYPE A [<!ENTITY e \"x\">]><A>&e;</A>", false},
        {"<A>&e;</A>", false},
        {"<A>&#x110000;</A>", false},
        {"<A>&#xD800;</A>", false},
        {"<A>&#0;</A>", false},
        {"<A>&#x</A>", false},
        {"<A><?x</A>", false},
        {"<A><!-- </A>", false},
        {"<A b=\"1", false},
        {"<A><B c='1'\r\n   d=\"2\"/></A>", true},
        {"<A><B c=d\" <?x?>e\"/></A>", false}, // the parser ends the tag early and loops on the rest
        {"<A><B c=\"<?x?>\"/></A>", false},
        {"<A>\xc0\xaf</A>", false}, // overlong
        {"<A>\xed\xa0\x80</A>", false}, // surrogate
        {"<A>\xaf</A>", false},
        {"", false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::toHexString (c.text, (int)std::strlen (c.text))); // some are not text
        juce::String problem;
        const auto xml = GuardedXmlReader::parseBytes (c.text, std::strlen (c.text), "The test", &problem);
        EXPECT_EQ (xml != nullptr, c.accepted) << problem;
        EXPECT_EQ (problem.isEmpty(), c.accepted) << problem;
    }

    juce::String deep;

    for (int i = 0; i < 10000; ++i)
        deep << "<a>";

    juce::String problem;
    EXPECT_EQ (GuardedXmlReader::parseText (deep, &problem), nullptr);
    EXPECT_TRUE (problem.contains ("nested")) << problem;

    const auto kept = GuardedXmlReader::parseBytes ("<A><?x?>b</A>", 13, "The test");
    ASSERT_NE (kept, nullptr);
    EXPECT_EQ (kept->getAllSubText(), "b");
}
