// The room's worker: waiting requests, heartbeats with the list of users present, uploads,
// and a stop that does not wait for a stalled server.

#include "lounge/LoungeIds.h"
#include "lounge/LoungeWorkerThread.h"
#include "tests/lounge/LoungeTestFiles.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

TEST (LoungeWorker, AWaitingRequestKeepsWhatItWasGivenAndALaterUploadReplacesIt)
{
    // Requests are only stored here, so their fields can be read back as they were given.
    LoungeWorkerThread worker; // not started: requests only wait
    int firstCalls = 0;

    worker.requestHeartbeat ("Ann", "Mac");
    // Changing the name afterwards does not change the name of the heartbeat already waiting.
    worker.setUserName ("Bea");
    worker.startUpload ("/tmp/one.wav", "Ann", "One", 10, [&firstCalls] (bool, juce::String) { ++firstCalls; });
    // The second upload replaces the first in full, including its completion, which is never
    // called.
    worker.startUpload ("/tmp/two.wav", "Cy", "Two", 20, {});

    // The worker's fields are read under its lock.
    const juce::ScopedLock sl (worker.lock);
    EXPECT_EQ (worker.currentUserName, "Bea");
    EXPECT_EQ (worker.heartbeatUserName, "Ann");
    EXPECT_TRUE (worker.heartbeatPending);
    EXPECT_TRUE (worker.uploadPending);
    EXPECT_EQ (worker.uploadFile, "/tmp/two.wav");
    EXPECT_EQ (worker.uploadUserName, "Cy");
    EXPECT_EQ (worker.uploadTitle, "Two");
    EXPECT_EQ (worker.uploadDurationSeconds, 20);
    EXPECT_FALSE ((bool) worker.uploadCompletion);
    EXPECT_EQ (firstCalls, 0);
}

TEST (LoungeWorker, AHeartbeatAnnouncesTheUserAndTakesTheUsersPresent)
{
    LoopbackHttpServer server;
    ASSERT_TRUE (server.isListening());
    server.serveText (LoungeIds::heartbeatRequest, R"({"users":[{"username":"Ann","detail":"Mac"},{"username":"Bo","detail":"Linux"}]})");

    LoungeWorkerThread worker;
    // The address is set before the thread starts, so the first request goes to this server.
    worker.setServerAddress (server.getAddress());
    worker.startThread();
    worker.requestHeartbeat ("Guest", "Mac");

    ASSERT_TRUE (LoungeTestFiles::pumpUntil ([&] { return worker.getOnlineUsers().size() == 2; }));
    // The users are kept in the order the server sent them.
    EXPECT_EQ (worker.getOnlineUsers()[1], std::make_pair (juce::String ("Bo"), juce::String ("Linux")));

    // The first request to reach the server is the heartbeat.
    const auto request = server.getRequests().front();
    EXPECT_EQ (request.method, "POST");
    const auto form = request.body.toString();
    EXPECT_TRUE (form.contains ("username=Guest")) << form;
    EXPECT_TRUE (form.contains ("platform=Mac")) << form;

    // A failed heartbeat keeps the list rather than emptying the room.
    server.serveText (LoungeIds::heartbeatRequest, "not json");
    worker.requestHeartbeat ("Guest", "Mac");
    // Waiting for the second request means its failed answer is on its way before the upload below
    // is asked for.
    ASSERT_TRUE (LoungeTestFiles::pumpUntil ([&] { return server.countRequests (LoungeIds::heartbeatRequest) == 2; }));

    // The worker takes one request after the other: an upload asked for now (of no file, so it
    // ends at once) reports only once the heartbeat's answer has been dealt with.
    bool uploadEnded = false;
    // An empty path names no file, so the upload fails without reaching the server.
    worker.startUpload ({}, "Guest", "Nothing", 1, [&uploadEnded] (bool, juce::String) { uploadEnded = true; });
    ASSERT_TRUE (LoungeTestFiles::pumpUntil ([&] { return uploadEnded; }));
    // By the time the upload has reported, the failed heartbeat has been dealt with and the two
    // users are still listed.
    EXPECT_EQ (worker.getOnlineUsers().size(), 2u);

    EXPECT_TRUE (worker.stopThread (Waits::patienceMs));
}

TEST (LoungeWorker, AnUploadSendsTheFileAndReportsOnceOnTheMessageThread)
{
    LoopbackHttpServer server;
    ASSERT_TRUE (server.isListening());
    const TempDir folder;
    const auto mixdown = folder / "mix.wav";
    // 4800 samples of 16-bit stereo is a tenth of a second, enough to check the file is carried in
    // the body.
    ASSERT_TRUE (LoungeTestFiles::writeWav (mixdown, 4800, 0.25f, 16));

    LoungeWorkerThread worker;
    worker.setServerAddress (server.getAddress());
    worker.startThread();

    struct Outcome
    {
        int calls = 0;
        bool success = false, onMessageThread = false;
        juce::String message;
    };

    // Each upload waits for its first report, then runs the loop longer so a second report, if
    // any, would be counted.
    const auto upload = [&] (const juce::File& file, Outcome& outcome)
    {
        worker.startUpload (file.getFullPathName(), "Ann", "Ann - Song", 7, [&outcome] (bool success, juce::String message)
        {
            ++outcome.calls;
            outcome.success = success;
            outcome.message = message;
            outcome.onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        });
        LoungeTestFiles::pumpUntil ([&] { return outcome.calls > 0; });
        Waits::runMessages (100); // no second call
    };

    server.serveText (LoungeIds::uploadRequest, R"({"ok":true,"message":"Thanks, Ann!"})");
    Outcome accepted;
    upload (mixdown, accepted);
    EXPECT_EQ (accepted.calls, 1);
    EXPECT_TRUE (accepted.success);
    EXPECT_TRUE (accepted.onMessageThread);
    EXPECT_EQ (accepted.message, "Thanks, Ann!");

    const auto sent = server.getRequests().back();
    const auto body = sent.body.toString();
    // The request path is the upload path with a leading slash.
    EXPECT_EQ (sent.path, "/" + juce::String (LoungeIds::uploadRequest));
    EXPECT_TRUE (sent.headers.containsIgnoreCase ("multipart/form-data"));
    for (auto part : { "Ann - Song", "name=\"duration_seconds\"", "name=\"username\"", "filename=\"mix.wav\"" })
        EXPECT_TRUE (body.contains (part)) << part;
    // The multipart body carries the whole file, so it is at least as large as the file.
    EXPECT_GE (sent.body.getSize(), (size_t) mixdown.getSize());

    // Refused by the server, and a file that is not there: failures with a message.
    server.serveText (LoungeIds::uploadRequest, R"({"ok":false,"message":"Full up."})");
    Outcome refused;
    upload (mixdown, refused);
    EXPECT_EQ (refused.calls, 1);
    EXPECT_FALSE (refused.success);
    EXPECT_EQ (refused.message, "Full up.");

    Outcome missing;
    // A file that does not exist fails with a message of its own.
    upload (folder / "gone.wav", missing);
    EXPECT_EQ (missing.calls, 1);
    EXPECT_FALSE (missing.success);
    EXPECT_TRUE (missing.message.isNotEmpty());

    EXPECT_TRUE (worker.stopThread (Waits::patienceMs));
}

TEST (LoungeWorker, StopsWithoutWaitingForAStalledServer)
{
    LoopbackHttpServer server;
    ASSERT_TRUE (server.isListening());
    LoopbackHttpServer::Response stalled;
    // The stall is twice the patience, so a stop that waited for the answer would run past its
    // limit.
    stalled.stallMs = 2 * Waits::patienceMs; // ends when the server goes
    server.serve (LoungeIds::heartbeatRequest, stalled);

    LoungeWorkerThread worker;
    worker.setServerAddress (server.getAddress());
    worker.startThread();
    worker.requestHeartbeat ("Guest", "Mac");
    // Waiting until the server has the request means the worker is in the middle of it when it is
    // stopped.
    ASSERT_TRUE (LoungeTestFiles::pumpUntil ([&] { return server.countRequests (LoungeIds::heartbeatRequest) == 1; }));

    // The stop must end within the patience even though the request is still unanswered.
    EXPECT_TRUE (worker.stopThread (Waits::patienceMs));
}
