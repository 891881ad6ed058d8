// The sharing room against a loopback server: library, tape cache and downloads, the player
// and its mix into the output, transport keys, heartbeats, uploads, the room picture, the
// name setting, layout and drawing.

#include "engine/TavrelDelayAudioProcessor.h"
#include "lounge/LoungeIds.h"
#include "tests/lounge/LoungeTestFiles.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/LoungeRoomTestAccess.h"
#include "tests/support/TempDir.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

#include <atomic>

#include <juce_cryptography/juce_cryptography.h>

namespace
{
using LoungeTestFiles::pumpUntil;

// Each test gets its own loopback server, temp folder and processor at 48 kHz with 512-sample
// blocks, and the server already answers the library request with two tapes. No room exists until
// a test calls open, so a test can serve more paths first.
class LoungeRoomTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every later request depends on the server, so the test stops here rather than running
        // into time-outs one by one.
        ASSERT_TRUE (server.isListening());
        // The player is prepared at this rate: the preparation test sees 48000 after its first
        // block and follows the processor when the rate changes.
        processor.setRateAndBufferSizeDetails (48000.0, 512);
        // Row 0, ann's "Night Drive", has a space in its file path. The first test uses it to tell
        // the escaped request path from the unescaped address that names the cache file.
        server.serveText (LoungeIds::libraryRequest,
                          R"({"tapes":[{"username":"ann","track_name":"Night Drive","file_path":"tapes/night drive.ogg","duration_seconds":1},
                                       {"username":"bo","track_name":"Morning","file_path":"tapes/morning.ogg","duration_seconds":1}]})");
    }

    void TearDown() override
    {
        // Destroying the room first lets its jobs start ending, so the count below can fall to
        // zero while the test waits.
        room.reset();
        // Jobs of the room end within their limits; none may outlive the test.
        EXPECT_TRUE (pumpUntil ([] { return LoungeRoomComponent::getRunningJobs() == 0; }));
        // Extra turns of the message loop deliver messages posted as those jobs ended, while the
        // server and folder still exist.
        Waits::runMessages (20);
    }

    // With withServer false the room gets an empty server address, for tests that need only the
    // player. Calling open again replaces the room, and the access object is replaced with it.
    LoungeRoomComponent& open (bool withServer = true)
    {
        room = LoungeRoomTestAccess::create (processor, LoungeRoomTestAccess::placesIn (folder.getFile(), withServer ? server.getAddress() : juce::String()));
        room->setSize (1280, 720);
        // The access object wraps the room just made, so it must be rebuilt each time the room is.
        access = std::make_unique<LoungeRoomTestAccess> (*room);
        access->stopTimer(); // the tests tick it themselves
        return *room;
    }

    juce::File cacheFileFor (const juce::String& address) const
    {
        // This must name the same cache folder that placesIn gives the room. Otherwise the
        // expected cache file would not be the one the room writes.
        return getLoungeCacheFile (folder / "LoungeCache", address);
    }

    /** Runs one device block of constant level through the room's mix. */
    juce::AudioBuffer<float> block (float level = 0.0f)
    {
        // Two channels of 512 samples, the block size given to the processor in SetUp.
        juce::AudioBuffer<float> output (2, 512);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (output.getWritePointer (ch), level, 512);
        // The room adds the player on top of what is already in the buffer. The fill level is
        // therefore the baseline, for example 0.1 + 0.8 × 0.5 = 0.5 when a 0.5 tape plays over
        // 0.1.
        room->mixIntoOutput (output);
        return output;
    }

    /** The first block that carries the tape to its end. A jump of the tape is read ahead in the
        background: until that has reached the new place, blocks are silent and the tape waits. */
    juce::AudioBuffer<float> tapeBlock (float level = 0.0f)
    {
        juce::AudioBuffer<float> output;
        // Blocks are run one after another until one comes back altered. If none does within the
        // wait, the expectation fails and the last block is returned anyway.
        EXPECT_TRUE (Waits::waitUntil (
            [&]
            {
                output = block (level);
                // Testing the last sample rather than the first also accepts a block in which the
                // tape starts partway through.
                return output.getSample (0, 511) != level;
            }));
        return output;
    }

    void click (const juce::String& id)
    {
        // triggerClick delivers its click through the message queue, so the loop must run before
        // the click has any effect.
        access->button (id).triggerClick();
        Waits::runMessages (30);
    }

    // Members are destroyed in reverse order, so access and room go before the processor, folder
    // and server they use.
    LoopbackHttpServer server;
    // Holds the settings, cache and picture files the room writes during a test.
    TempDir folder { "dravin8-lounge" };
    TavrelDelayAudioProcessor processor;
    std::unique_ptr<LoungeRoomComponent> room;
    std::unique_ptr<LoungeRoomTestAccess> access;
};
} // namespace

TEST_F (LoungeRoomTest, ListsTheLibraryAndPlaysAClickedTapeThroughTheCache)
{
    const auto tape = LoungeTestFiles::oggTape();
    // The served path is the library's file path with its space escaped as %20. The room has to
    // request exactly this form.
    server.serve ("lounge_api/tapes/night%20drive.ogg", tape);
    open();

    // The library arrives in the background, so the loop runs until both rows are known.
    ASSERT_TRUE (pumpUntil ([&] { return access->tapes().size() == 2; }));
    EXPECT_EQ (access->tapeList().getModel()->getNumRows(), 2);

    // The first click on row 0 starts a download. The room stays busy until the file is cached and
    // loaded.
    access->clickRow (0);
    EXPECT_TRUE (access->isBusy());
    ASSERT_TRUE (pumpUntil ([&] { return ! access->isBusy(); }));

    // The cache file is named by the address as the room shows it, before escaping.
    const auto address = server.getAddress() + "lounge_api/tapes/night drive.ogg";
    const auto cache = cacheFileFor (address);
    // The cache name is the MD5 of the unescaped address, not of the %20 form the server was asked
    // for.
    EXPECT_EQ (cache.getFileName(), juce::MD5 (address.toUTF8()).toHexString() + ".ogg");
    // The cache holds the whole download, byte for byte.
    EXPECT_EQ (cache.getSize(), (juce::int64) tape.getSize());
    EXPECT_TRUE (access->isPlaying());
    // oggTape defaults to one second, so this shows the cached file itself was loaded.
    EXPECT_NEAR (access->tapeLength(), 1.0, 0.01);

    // The second click plays from the cache.
    access->clickRow (0);
    // With the cache file already present, the second click loads from disk and never becomes
    // busy.
    EXPECT_FALSE (access->isBusy());
    EXPECT_TRUE (access->isPlaying());
    EXPECT_EQ (server.countRequests ("lounge_api/tapes/night%20drive.ogg"), 1);

    // A row outside the list does nothing.
    access->clickRow (2);
    // After the two clicks the server has seen three requests. A click on a row past the last one
    // adds none.
    EXPECT_EQ (server.getRequests().size(), 3u);
}

TEST (LoungeCacheFile, IsTheLowerCaseMd5HexOfTheAddressPlusOgg)
{
    // The folder is only a path here; the checks compare the file names the helper builds.
    const juce::File folder ("/tmp/cache");
    // Known digests: RFC 1321's "abc", and the UTF-8 bytes of a non-ASCII address.
    EXPECT_EQ (getLoungeCacheFile (folder, "abc"), folder.getChildFile ("900150983cd24fb0d6963f7d28e17f72.ogg"));
    EXPECT_EQ (getLoungeCacheFile (folder, juce::String::fromUTF8 ("\xc3\xa9")).getFileName(), "66ddcd97cfdeabb2f6fb8a999b4bc76f.ogg");
    // The escaped and unescaped forms of one address give different files, so the room must always
    // hash the same form.
    EXPECT_NE (getLoungeCacheFile (folder, "a b.ogg"), getLoungeCacheFile (folder, "a%20b.ogg"));
}

TEST_F (LoungeRoomTest, ACacheFileOf2000BytesIsFetchedAgainAndOneOf2001IsPlayed)
{
    open();
    const auto tape = LoungeTestFiles::oggTape();

    struct Case
    {
        juce::int64 cachedSize;
        bool fetched;
    };

    // 2000 bytes is the largest cached size that is still fetched again; 2001 is the smallest that
    // is played as it stands.
    for (const auto c : { Case { 2000, true }, Case { 2001, false } })
    {
        // Each case gets its own path, so its request count and cache file stay apart from the
        // other case.
        const auto path = "lounge_api/t" + juce::String (c.cachedSize) + ".ogg";
        server.serve (path, tape);
        const auto cache = cacheFileFor (server.getAddress() + path);
        cache.getParentDirectory().createDirectory();
        ASSERT_TRUE (LoungeTestFiles::writeWavOfSize (cache, c.cachedSize)); // playable either way

        // playTape takes the unescaped address, the same one that names the cache file.
        room->playTape (server.getAddress() + path);
        ASSERT_TRUE (pumpUntil ([&] { return ! access->isBusy(); }));

        EXPECT_EQ (server.countRequests (path), c.fetched ? 1 : 0) << c.cachedSize;
        EXPECT_EQ (cache.getSize(), c.fetched ? (juce::int64) tape.getSize() : c.cachedSize) << c.cachedSize;
        EXPECT_TRUE (access->isPlaying()) << c.cachedSize;
    }
}

TEST_F (LoungeRoomTest, OnlyAWholeDownloadOfMoreThan100BytesBecomesTheCacheFile)
{
    open();

    struct Case
    {
        const char* name;
        int status, size, bytesToSend;
        bool cached;
    };

    // The body of every case is zeros, so no case is playable audio. Only a 200 answer delivered
    // in full and larger than 100 bytes should be kept. "cut off" sends 2500 of 5000 bytes.
    const Case cases[] = {
        { "100 bytes", 200, 100, -1, false },
        { "101 bytes", 200, 101, -1, true },
        { "error page", 404, 5000, -1, false },
        { "cut off", 200, 5000, 2500, false },
    };

    for (const auto& c : cases)
    {
        const auto path = "lounge_api/" + juce::String (c.name).replace (" ", "_");
        LoopbackHttpServer::Response r;
        r.status = c.status;
        // The true argument zero-fills the body.
        r.body.setSize ((size_t) c.size, true);
        // -1 sends the whole body; any other value stops after that many bytes.
        r.bytesToSend = c.bytesToSend;
        server.serve (path, r);

        const auto cache = cacheFileFor (server.getAddress() + path);
        room->playTape (server.getAddress() + path);
        ASSERT_TRUE (pumpUntil ([&] { return ! access->isBusy(); })) << c.name;

        EXPECT_EQ (cache.existsAsFile(), c.cached) << c.name;
        // The download is written beside the cache file under a .temp name. Whether it is kept or
        // dropped, that file must not remain.
        EXPECT_FALSE (cache.getSiblingFile (cache.getFileName() + ".temp").exists()) << c.name;
        // Even a kept file of zeros is not audio, so nothing may play.
        EXPECT_FALSE (access->isPlaying()) << c.name << ": not audio";
    }
}

TEST_F (LoungeRoomTest, MixIntoOutputAddsThePlayerAtGain08)
{
    open (false);
    const auto file = folder / "level.wav";
    // Two seconds at 0.5, long enough that no block below reaches the end.
    ASSERT_TRUE (LoungeTestFiles::writeWav (file, 48000 * 2, 0.5f));

    // No tape: the output stays as it was.
    EXPECT_FLOAT_EQ (block (0.1f).getSample (0, 100), 0.1f);

    room->playFile (file);
    ASSERT_TRUE (access->isPlaying());

    block (0.1f); // the first block after a load may find the read-ahead still filling
    // Each sample expected is 0.1 already in the buffer plus 0.8 × 0.5 from the tape, which is
    // 0.5.
    const auto out = block (0.1f);

    for (int ch = 0; ch < 2; ++ch)
        for (int s = 0; s < 512; s += 37)
            EXPECT_NEAR (out.getSample (ch, s), 0.1f + 0.8f * 0.5f, 1.0e-4f) << ch << " " << s;

    // A mono output takes the first channel only; a longer block than any before still mixes.
    juce::AudioBuffer<float> mono (1, 4096);
    // Cleared first, so sample 4000 holds only the tape: 0.8 × 0.5 = 0.4. This shows that a
    // 4096-sample block is mixed all the way through.
    mono.clear();
    room->mixIntoOutput (mono);
    EXPECT_NEAR (mono.getSample (0, 4000), 0.4f, 1.0e-4f);
}

TEST_F (LoungeRoomTest, ItsBlocksAllocateNothingWhilePlayingNorAtTheEnd)
{
#if DRAVIN8_COUNT_ALLOCATIONS
    open (false);
    const auto file = folder / "level.wav";
    ASSERT_TRUE (LoungeTestFiles::writeWav (file, 48000 * 2, 0.5f));
    room->playFile (file);

    // The buffer is reused and never cleared; only the allocation count matters here.
    juce::AudioBuffer<float> output (2, 512);
    const auto countBlocks = [&] (int blocks)
    {
        // The counter is reset and turned on around the blocks alone, so allocations made in setup
        // are not counted.
        allocationCount = 0;
        countingAllocations = true;
        for (int i = 0; i < blocks; ++i)
            room->mixIntoOutput (output);
        countingAllocations = false;
        return allocationCount;
    };

    // Twenty blocks of steady playback must not allocate.
    EXPECT_EQ (countBlocks (20), 0);
    EXPECT_TRUE (access->player().isPlaying());

    access->player().setPosition (5.0); // past the end: the next block ends the stream
    EXPECT_EQ (countBlocks (3), 0);
    // The block that ends the stream also stops the player, still without allocating.
    EXPECT_FALSE (access->player().isPlaying());
#else
    GTEST_SKIP() << "allocations cannot be counted in this build";
#endif
}

TEST_F (LoungeRoomTest, TheEndOfATapeRewindsItAndShowsStopAndPlayStartsItAgain)
{
    open (false);
    const auto file = folder / "ten.wav";
    // A ten-second tape leaves room for the rewind and forward steps below.
    ASSERT_TRUE (LoungeTestFiles::writeWav (file, 48000 * 10, 0.5f));
    room->playFile (file);
    // One block starts the read-ahead before the tape is moved.
    block();

    // Back from 3 s goes to 0, not before it.
    access->player().setPosition (3.0);
    click (LoungeIds::rewButtonId);
    EXPECT_NEAR (access->position(), 0.0, 0.02);

    // Forward from 8 s passes the end; the next block ends the stream and mixes nothing.
    access->player().setPosition (8.0);
    click (LoungeIds::ffButtonId);
    // Forward moves the tape on by 5 s even past the 10 s end. The place is not clamped to the
    // tape's length.
    EXPECT_NEAR (access->position(), 13.0, 0.02);
    // The block that meets the end adds nothing, so the sample keeps its fill level of 0.1.
    EXPECT_FLOAT_EQ (block (0.1f).getSample (0, 10), 0.1f);
    // The tick notices the ended stream, rewinds to 0 and sets the stop button.
    access->tick();

    EXPECT_FALSE (access->isPlaying());
    EXPECT_FALSE (access->button (LoungeIds::playButtonId).getToggleState());
    EXPECT_TRUE (access->button (LoungeIds::stopButtonId).getToggleState());
    EXPECT_NEAR (access->position(), 0.0, 0.02);

    click (LoungeIds::playButtonId);
    EXPECT_TRUE (access->isPlaying());
    EXPECT_TRUE (access->button (LoungeIds::playButtonId).getToggleState());
    // The block and the wait for the tape let the read-ahead reach 0 again. Sample 300 is then 0.8
    // × 0.5 = 0.4 on top of silence.
    block();
    EXPECT_NEAR (tapeBlock().getSample (1, 300), 0.4f, 1.0e-4f);
    // Playing again starts from the beginning, not from the place where the tape ended.
    EXPECT_LT (access->position(), 0.1);

    // The tape running out by itself ends it the same way.
    access->player().setPosition (10.0 - 0.015);
    EXPECT_TRUE (Waits::waitUntil (
        [&]
        {
            block();
            return ! access->player().isPlaying();
        }));
    // Ending by itself needs the same tick to rewind the tape and update the buttons.
    access->tick();
    EXPECT_FALSE (access->isPlaying());
    EXPECT_TRUE (access->button (LoungeIds::stopButtonId).getToggleState());
    EXPECT_NEAR (access->position(), 0.0, 0.02);

    // A file no reader takes, loaded over a playing tape, leaves the player empty and stopped.
    click (LoungeIds::playButtonId);
    ASSERT_TRUE (access->isPlaying());
    const auto junk = folder / "junk.ogg";
    // 5000 bytes of text under an .ogg name: no reader takes it.
    ASSERT_TRUE (junk.replaceWithText (juce::String::repeatedString ("not audio ", 500)));
    room->playFile (junk);
    block();
    access->tick();
    EXPECT_FALSE (access->isPlaying());
    EXPECT_FALSE (access->button (LoungeIds::playButtonId).getToggleState());
    click (LoungeIds::playButtonId);
    // With no tape loaded, Play does not start the player.
    EXPECT_FALSE (access->isPlaying()) << "no tape: play does nothing";
}

TEST_F (LoungeRoomTest, StopReturnsAtOnceWhileTheDeviceRuns)
{
    open (false);
    const auto file = folder / "level.wav";
    ASSERT_TRUE (LoungeTestFiles::writeWav (file, 48000 * 10, 0.5f));
    room->playFile (file);

    // A device calling the room every 10 ms, as the console stage does. It notes the first block
    // that fades the player out (loud at its start, near silent at its end).
    struct Device : juce::Thread
    {
        explicit Device (LoungeRoomComponent& r) : juce::Thread ("device"), room (r) {}
        void run() override
        {
            juce::AudioBuffer<float> buffer (2, 512);
            while (! threadShouldExit())
            {
                // The block's number is taken before its mix, so it can be compared with the count
                // seen when stop returns.
                const int block = blocksStarted++;
                buffer.clear();
                room.mixIntoOutput (buffer);
                const auto first = std::abs (buffer.getSample (0, 0));
                const auto last = std::abs (buffer.getSample (0, buffer.getNumSamples() - 1));
                // A steady block is 0.4 at both ends (0.8 × 0.5). A fading block starts above 0.01
                // and ends below a tenth of its start. Only the first such block is noted.
                if (fadeBlock < 0 && first > 0.01f && last < first * 0.1f)
                    fadeBlock = block;
                // 10 ms is a little less than the 10.7 ms that 512 samples take at 48 kHz.
                sleep (10);
            }
        }
        LoungeRoomComponent& room;
        std::atomic<int> blocksStarted{0}, fadeBlock{-1};
    } device (*room);

    device.startThread();
    // More than ten blocks ensures steady playback, about 0.1 s of tape, before the stop.
    ASSERT_TRUE (Waits::waitUntil ([&] { return device.blocksStarted > 10; }));

    // The stop comes back once the device's next block has faded the player out, not after its
    // own time-out of a second: the fading block began before it returned.
    access->button (LoungeIds::stopButtonId).onClick();
    const int startedWhenStopReturned = device.blocksStarted;
    EXPECT_TRUE (Waits::waitUntil ([&] { return device.fadeBlock >= 0; })) << "the player was faded out";
    device.stopThread (Waits::patienceMs);

    EXPECT_FALSE (access->isPlaying());
    // A fading block numbered below the count at return had already begun before stop came back.
    EXPECT_LT (device.fadeBlock.load(), startedWhenStopReturned) << "the stop waited for a block that fades it out";
    // Over ten blocks of about 10.7 ms each have passed, so a kept place lies past 0.05 s.
    EXPECT_GT (access->position(), 0.05) << "stop keeps the place";
}

TEST_F (LoungeRoomTest, ThePlayerIsPreparedAgainOnlyForARateChangeAboveOneHertz)
{
    open (false);
    block();
    EXPECT_EQ (access->preparedRate(), 48000.0);

    // A change of 0.5 Hz is not above 1 Hz, so the player keeps its 48000 preparation.
    processor.setRateAndBufferSizeDetails (48000.5, 512);
    block();
    EXPECT_EQ (access->preparedRate(), 48000.0);

    // A change of 3900 Hz prepares it again at the new rate.
    processor.setRateAndBufferSizeDetails (44100.0, 512);
    block();
    EXPECT_EQ (access->preparedRate(), 44100.0);
}

TEST_F (LoungeRoomTest, The167thTickAnnouncesTheRoomNameOrGuest)
{
    server.serveText (LoungeIds::heartbeatRequest, R"({"users":[{"username":"Ann","detail":"Mac"}]})");
    open();
    // The tick counter outlives any one room, so it is reset here. This makes the count start at
    // zero whatever earlier tests ticked.
    LoungeRoomTestAccess::resetHeartbeatCounter();
    // An empty name is announced as "Guest".
    access->nameEditor().setText ({});

    const auto heartbeats = [this] { return server.countRequests (LoungeIds::heartbeatRequest); };

    for (int round = 1; round <= 2; ++round)
    {
        // After 166 ticks there must still be no heartbeat.
        for (int i = 0; i < 166; ++i)
            access->tick();

        // These turns of the loop give any heartbeat sent too early time to reach the server
        // before the count is checked.
        Waits::runMessages (150);
        EXPECT_EQ (heartbeats(), round - 1);

        // The 167th tick sends one. The second round shows the count then starts again, so the
        // next comes 167 ticks later.
        access->tick();
        ASSERT_TRUE (pumpUntil ([&] { return heartbeats() == round; }));
    }

    const auto form = server.getRequests().back().body.toString();
    EXPECT_TRUE (form.contains ("username=Guest")) << form;
    EXPECT_TRUE (form.contains ("platform=Mac")) << form;
    // The one user in the server's answer becomes the list of users present.
    EXPECT_TRUE (pumpUntil ([&] { return access->worker().getOnlineUsers().size() == 1; }));
}

TEST_F (LoungeRoomTest, AnUploadGoesOutAsAnonymousWithItsLengthAndRefreshesTheListWhenConfirmed)
{
    // The result opens a message box: a window, which needs a display.
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
    {
        // Setting DRAVIN8_REQUIRE_DISPLAY to 1 turns the skip into a failure.
        if (juce::SystemStats::getEnvironmentVariable ("DRAVIN8_REQUIRE_DISPLAY", {}) == "1")
            FAIL() << "no display";
        GTEST_SKIP() << "no display";
    }

    server.serveText (LoungeIds::uploadRequest, R"({"ok":true,"message":"Your tape is in the Lounge."})");
    open();
    // Waiting for the first library request ensures that a second one, counted below, can only be
    // the refresh after the upload.
    ASSERT_TRUE (pumpUntil ([&] { return server.countRequests (LoungeIds::libraryRequest) == 1; }));
    // An empty name is sent as "Anonymous" in an upload, where a heartbeat would say "Guest".
    access->nameEditor().setText ({});

    const auto mixdown = folder / "mixdown.wav";
    // 48000 × 3 + 100 samples is about 3.002 s, so the length sent must start with 3.
    ASSERT_TRUE (LoungeTestFiles::writeWav (mixdown, 48000 * 3 + 100, 0.2f, 16));

    room->uploadMixdown (mixdown.getFullPathName(), "Ann - Night Drive");
    EXPECT_TRUE (access->isBusy());

    // Looks through the top-level windows for the first alert window; it returns null if none is
    // open.
    const auto findAlert = []() -> juce::AlertWindow*
    {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                return alert;
        return nullptr;
    };

    ASSERT_TRUE (pumpUntil ([&] { return findAlert() != nullptr; }));
    // The room stops being busy once the result is shown.
    EXPECT_FALSE (access->isBusy());
    EXPECT_EQ (findAlert()->getName(), LoungeIds::uploadComplete);

    const auto form = server.getRequests().back().body.toString();
    for (auto part : { "Anonymous", "Ann - Night Drive", "filename=\"mixdown.wav\"" })
        EXPECT_TRUE (form.contains (part)) << part;
    // The text that follows the duration field's name must begin with the whole seconds, 3.
    EXPECT_TRUE (form.fromFirstOccurrenceOf ("name=\"duration_seconds\"", false, false).trim().startsWith ("3"));

    // Closing the alert is the confirmation. Only then is the library fetched again.
    findAlert()->exitModalState (1);
    EXPECT_TRUE (pumpUntil ([&] { return server.countRequests (LoungeIds::libraryRequest) == 2; }));
    EXPECT_TRUE (pumpUntil ([&] { return findAlert() == nullptr; }));
}

TEST_F (LoungeRoomTest, TheRoomPictureIsFetchedWhenMissingOrDamagedAndOnlyWhenWhole)
{
    const auto picture = LoungeTestFiles::roomPicture();
    ASSERT_GT (picture.getSize(), 4000u);
    // The room keeps its picture in the temp folder under this name.
    const auto file = folder / "lounge_bgv2.png";

    struct Case
    {
        const char* name;
        int existingBytes;  // -1: no file yet
        int bytesToSend;    // -1: all of it
        bool shown;
    };

    // A file already on disk that is shorter than the picture counts as damaged and is fetched
    // again. A download the server cuts off is neither kept nor shown. A whole file on disk causes
    // no request, so its bytesToSend of 0 is never used.
    const Case cases[] = {
        { "missing", -1, -1, true },
        { "truncated on disk", (int) picture.getSize() / 2, -1, true },
        { "cut off by the server", -1, (int) picture.getSize() / 2, false },
        { "whole on disk", (int) picture.getSize(), 0, true }, // never asked for
    };

    for (const auto& c : cases)
    {
        // Each case starts without the file the previous case may have left.
        file.deleteFile();
        if (c.existingBytes >= 0)
        {
            ASSERT_TRUE (file.replaceWithData (picture.getData(), (size_t) c.existingBytes));
        }

        LoopbackHttpServer::Response r;
        r.body = picture;
        r.contentType = "image/png";
        r.bytesToSend = c.bytesToSend;
        server.serve (LoungeIds::pictureRequest, r);
        const auto before = server.countRequests (LoungeIds::pictureRequest);

        // Opening replaces the previous case's room, and the new room checks the picture on disk
        // when it is created.
        open();
        // Waiting for the jobs ensures any fetch has ended before the file and the shown picture
        // are checked.
        ASSERT_TRUE (pumpUntil ([] { return LoungeRoomComponent::getRunningJobs() == 0; })) << c.name;
        Waits::runMessages (30);

        EXPECT_EQ (access->background().isValid(), c.shown) << c.name;
        // A picture that is not shown leaves a file of zero bytes; one that is shown leaves the
        // whole picture.
        EXPECT_EQ (file.getSize(), c.shown ? (juce::int64) picture.getSize() : 0) << c.name;
        // One request is expected in every case except when the whole picture was already on disk.
        EXPECT_EQ (server.countRequests (LoungeIds::pictureRequest) - before, c.existingBytes == (int) picture.getSize() ? 0 : 1) << c.name;
        EXPECT_FALSE (file.getSiblingFile ("lounge_bgv2.png.temp").exists()) << c.name;
    }
}

TEST_F (LoungeRoomTest, TheRoomNameIsKeptInTheRoomsSettings)
{
    open (false);
    // With no saved name the editor shows "Guest".
    EXPECT_EQ (access->nameEditor().getText(), "Guest");

    access->nameEditor().setText ("Ann");
    // Saving passes the name to the worker, read here under the worker's lock, and writes it to
    // the room's settings.
    room->saveUserName();
    {
        const juce::ScopedLock sl (access->worker().lock);
        EXPECT_EQ (access->worker().currentUserName, "Ann");
    }

    // A new room reads the saved name back from the settings file.
    open (false);
    EXPECT_EQ (access->nameEditor().getText(), "Ann");
    const auto xml = juce::XmlDocument::parse (folder / "Velmora_Lounge.settings");
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->toString().contains ("lounge_username"));
}

TEST_F (LoungeRoomTest, LayoutFollowsTheDesignScaledToTheHeightAndCentred)
{
    open (false);
    room->setSize (2000, 1000); // twice as wide as high: the height sets the scale
    // The design is 1920 × 1080 and the height sets the scale, so s = 1000 / 1080 ≈ 0.926. The
    // design is then centred across the 2000-pixel width.
    const auto s = 1000.0f / 1080.0f;
    // The sizes are rounded down after scaling: b = 46, g = 7, h = 27.
    const auto b = (int) (50 * s), g = (int) (8 * s), h = (int) (30 * s);
    // The row of five buttons is centred on a design panel that starts at x 745 and is 435 wide:
    // 111.1 + 689.8 + 201.4 − 129 gives x0 = 873.
    const auto x0 = (int) ((2000 - 1920 * s) / 2 + 745 * s + 435 * s / 2 - (5 * b + 4 * g) / 2.0f);
    // The buttons sit 60 design pixels above y 830 and take their own height: 768 − 55 − 27 = 686.
    const auto y = (int) ((1000 - 1080 * s) / 2 + 830 * s) - (int) (60 * s) - h;

    const char* order[] = { LoungeIds::rtzButtonId, LoungeIds::rewButtonId, LoungeIds::stopButtonId, LoungeIds::playButtonId, LoungeIds::ffButtonId };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (access->button (order[i]).getBounds(), juce::Rectangle<int> (x0 + i * (b + g), y, b, h)) << order[i];

    // The list is 150 high and full width at the bottom, whatever the scale.
    EXPECT_EQ (access->tapeList().getBounds(), juce::Rectangle<int> (0, 850, 2000, 150));
    EXPECT_EQ (access->exitButton().getBounds(), juce::Rectangle<int> (20, 20, 100, 30));
    EXPECT_EQ (access->nameEditor().getBounds(), juce::Rectangle<int> (1830, 20, 150, 24));
    EXPECT_EQ (access->exitButton().getButtonText(), "Exit Room");

    room->setSize (400, 100); // shorter than the list
    // When the room is shorter than 150, the list fills the whole room.
    EXPECT_EQ (access->tapeList().getBounds(), juce::Rectangle<int> (0, 0, 400, 100));

    access->exitButton().triggerClick();
    // The exit button hides the room; the wait lets that click arrive through the message queue.
    EXPECT_TRUE (pumpUntil ([&] { return ! room->isVisible(); }));
}

TEST (LoungeRoomTime, FormatsMinutesAndSeconds)
{
    // Seconds are cut, not rounded, so 187.9 shows as 03:07. Minutes go past two digits: 6000 s
    // shows as 100:00.
    const std::pair<double, const char*> cases[] = {
        { 0.0, "00:00" }, { 65.0, "01:05" }, { 187.9, "03:07" }, { 5999.0, "99:59" }, { 6000.0, "100:00" },
    };

    for (auto [seconds, text] : cases)
        EXPECT_EQ (LoungeRoomComponent::formatTime (seconds), text) << seconds;
}

TEST_F (LoungeRoomTest, DrawsTheMachineWithTheCounterAndTheUsersPresent)
{
    server.serveText (LoungeIds::heartbeatRequest, R"({"users":[{"username":"Ann","detail":"Mac"},{"username":"Bo","detail":"Linux"}]})");
    open();
    room->setSize (1920, 1080);
    ASSERT_TRUE (pumpUntil ([&] { return access->tapes().size() == 2; }));
    access->tapeList().selectRow (0);
    // The heartbeat is asked for directly instead of ticking 167 times.
    access->worker().requestHeartbeat ("Guest", "Mac");
    ASSERT_TRUE (pumpUntil ([&] { return access->worker().getOnlineUsers().size() == 2; }));

    // A tape of 3:07, 65 seconds in, running.
    const auto file = folder / "long.wav";
    // 187 s at 8 kHz, 8-bit mono, makes a 3:07 tape of about 1.5 MB.
    ASSERT_TRUE (LoungeTestFiles::writeWav (file, 8000 * 187, 0.1f, 8, 1, 8000.0));
    room->playFile (file);
    block();
    access->player().setPosition (65.0);
    // Forty ticks after the jump to 65 s let the room update what the counter shows.
    for (int i = 0; i < 40; ++i)
        access->tick();

    const auto image = room->createComponentSnapshot (room->getLocalBounds());

    // Plain room colour where nothing is drawn; the black counter with its red digits.
    EXPECT_EQ (image.getPixelAt (600, 200).getARGB(), 0xff321e0fu);
    // The spot where the counter is drawn at 1920 × 1080.
    const auto counterX = 962, counterY = 320 + 360 + 3;
    EXPECT_EQ (image.getPixelAt (counterX - 66, counterY).getARGB(), 0xff000000u);

    int red = 0;
    // The loop counts pixels with red above 150 and green below 80 in a 120 × 30 box under the
    // counter's centre.
    for (int x = counterX - 60; x < counterX + 60; ++x)
        for (int y = counterY; y < counterY + 30; ++y)
            red += image.getPixelAt (x, y).getRed() > 150 && image.getPixelAt (x, y).getGreen() < 80 ? 1 : 0;
    EXPECT_GT (red, 50);
    EXPECT_EQ (LoungeRoomComponent::formatTime (access->position()) + " / " + LoungeRoomComponent::formatTime (access->tapeLength()),
               "01:05 / 03:07");

    // Setting DRAVIN8_SCREENSHOT_DIR saves the picture as lounge.png in that folder.
    if (const auto dir = juce::SystemStats::getEnvironmentVariable ("DRAVIN8_SCREENSHOT_DIR", {}); dir.isNotEmpty())
    {
        const auto png = juce::File (dir).getChildFile ("lounge.png");
        png.deleteFile();
        juce::FileOutputStream out (png);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}

TEST (LoungePlaces, TheServerAddressIsASettingBesideTheRoomName)
{
    // The test main points the per-user folder into a sandbox; the maker's folder is above it.
    auto places = LoungePlaces::standard();
    EXPECT_EQ (places.settingsFile.getFileName(), "Velmora_Lounge.settings");
    EXPECT_EQ (places.settingsFile.getParentDirectory(), LoungePlacesFiles::getMakerFolder());
    EXPECT_EQ (places.cacheFolder, LoungePlacesFiles::getMakerFolder().getChildFile ("LoungeCache"));
    EXPECT_TRUE (places.serverAddress.isEmpty()) << "no server unless one is set";

    // The setting is written to the sandboxed settings file, and the next call to standard() reads
    // it again.
    LoungePlacesFiles::openSettings (places.settingsFile)->setValue (LoungeIds::serverSetting, "http://127.0.0.1:9/");
    EXPECT_EQ (LoungePlaces::standard().serverAddress, "http://127.0.0.1:9/");

    EXPECT_TRUE (getLoungeCacheFolder().isDirectory());
    // Deleting the file leaves no server setting behind for later tests.
    places.settingsFile.deleteFile();
}
