// Audio files whose chunks claim more than the file holds, or count more entries than they
// hold, met where a user meets them: imported, as a reel's track file, as a drum sample. JUCE's
// readers allocate such chunks at their stated size and loop on their counts; each file must be
// refused (or, when only metadata after the audio is damaged, read) at once and in little memory.

#include "tests/hostile/HostileTestSupport.h"

#include "engine/TavrelDelayAudioProcessor.h"
#include "platform/Platform.h"
#include "storage/GuardedAudioReader.h"
#include "storage/ReelFolderFormat.h"
#include "tests/support/AudioFileBytes.h"
#include "tests/support/AudioTestUtils.h"
#include "tests/support/TempDir.h"
#include "tests/support/Waits.h"

#include <sys/resource.h>

using namespace AudioFileBytes;

namespace
{
class HostileAudioFileTest : public ::testing::Test
{
protected:
    TempDir temp{"dravin8-hostile-audio"};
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
        ASSERT_TRUE (p.saveReelAs ("Hostile").wasOk());
    }

    juce::File trackFile() const
    {
        return p.reelLibrary.getLibraryRoot().getChildFile ("Hostile").getChildFile (
            ReelFolderFormat::getTrackFileName (0));
    }
};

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
} // namespace

TEST_F (HostileAudioFileTest, ChunksThatClaimMoreThanTheFileHoldsAreRefusedByEveryOpen)
{
    // A whole file whose last chunk, a list of labels after the audio, broke off: the audio is
    // read, and the reader never walks the labels past the file's end.
    auto tailCut = wav ({chunk ("fmt ", fmt (1, 48000, 16)), chunk ("data", toneSamples (false)),
                         chunk ("LIST", emptyLabels (2), 1 << 20)});

    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
        bool refused;
    } cases[] = {
        {"bext.wav", wavAround (claimingFourGigabytes ("bext")), true},
        {"smpl.wav", wavAround (claimingFourGigabytes ("smpl")), true},
        {"inst.wav", wavAround (claimingFourGigabytes ("inst")), true},
        {"cue.wav", wavAround (claimingFourGigabytes ("cue ")), true},
        {"labels.wav", wavAround (chunk ("LIST", emptyLabels (8192))), true},
        {"tail.wav", tailCut, false},
        {"INST.aiff", aiffAround (claimingFourGigabytes ("INST")), true},
        {"COMT.aiff", aiffAround (countingEntries ("COMT")), true},
        {"MARK.aiff", aiffAround (countingEntries ("MARK")), true},
    };

    // The readers allocate what the chunks claim; a child process capped at a gigabyte more
    // than it uses fails such an allocation where it would be granted (and never touched) here.
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    const auto child = [&]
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
            const Watchdog dog (c.name, 60.0);
            const auto file = temp.getFile().getChildFile (c.name);
            file.replaceWithData (c.bytes.getData(), c.bytes.getSize());

            // Imported at the tape's start.
            const auto imported = p.importAudioToTrack (file, 1, 0.0, false, 1.0f, 1.0f, true);

            if (imported.failed() != c.refused || (c.refused && ! imported.getErrorMessage().contains (c.name)))
                wrong.add (juce::String (c.name) + " imported: " + imported.getErrorMessage());

            if (! c.refused && p.tracks[1].recordedLength != 24000)
                wrong.add (juce::String (c.name) + " printed " + juce::String (p.tracks[1].recordedLength.load()));

            // As a drum sample is opened.
            juce::String problem;

            if ((GuardedAudioReader::open (formats, file, &problem) == nullptr) != c.refused)
                wrong.add (juce::String (c.name) + " opened: " + problem);

            // As the reel's first track file (those are WAV files).
            if (file.hasFileExtension ("wav"))
            {
                trackFile().replaceWithData (c.bytes.getData(), c.bytes.getSize());

                // Any changed track file is named (it no longer matches the save); a refused one
                // brings no audio.
                const auto opened = p.loadReel ("Hostile", ReelFolderFormat::mainSlot);
                const auto named = p.reelLoadWarning.contains (ReelFolderFormat::getTrackFileName (0));
                const auto heard = p.tracks[0].getAudio().getSample (0, 100) != 0.0f;

                if (! opened || ! named || heard == c.refused)
                    wrong.add (juce::String (c.name) + " as a track: " + p.reelLoadWarning);
            }

            if (dog.elapsed() > 1.0)
                wrong.add (juce::String (c.name) + " took " + juce::String (dog.elapsed(), 2) + " s of processor time");
        }

        std::fprintf (stderr, "%s\n", wrong.joinIntoString ("\n").toRawUTF8());
        std::exit (wrong.isEmpty() ? 0 : 1);
    };

    EXPECT_EXIT (child(), ::testing::ExitedWithCode (0), "");
}
