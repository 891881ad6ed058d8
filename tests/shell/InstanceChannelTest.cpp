/*
 * Tests the single-instance channel: the first start claims a Unix-domain socket derived from a
 * user folder and listens on it, and later starts hand their command line and working directory
 * over that socket instead of running. Messages reach the first instance through the callback
 * given to claim, on the message thread, so each test pumps messages before reading what arrived.
 * The fixture supplies a temporary folder, the socket path derived from it and a collector of
 * received messages. Raw POSIX sockets stand in for crashed or stopped instances.
 */
#include "app/InstanceChannel.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/TempDir.h"

#include <atomic>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace
{
class InstanceChannelTest : public ::testing::Test
{
protected:
    // The socket path depends on the folder, so separate folders give separate instances, as the
    // last two tests check.
    juce::File socketFile() const { return InstanceChannel::socketFileFor (folder.getFile(), "Velmora Dravin 8"); }

    TempDir folder{"dravin8-channel"};
    juce::Array<InstanceChannel::Message> received;

    // Appends every delivered message to received; tests then wait on its size.
    std::function<void (const InstanceChannel::Message&)> collect()
    {
        return [this] (const InstanceChannel::Message& m) { received.add (m); };
    }
};
} // namespace

TEST_F (InstanceChannelTest, SecondStartHandsItsCommandLineToTheFirst)
{
    InstanceChannel first (socketFile());
    ASSERT_EQ (first.claim ({"", folder.getFile()}, collect()), InstanceChannel::Outcome::becameFirst);

    // Only the user may reach the socket.
    struct stat info{};
    ASSERT_EQ (::stat (socketFile().getFullPathName().toRawUTF8(), &info), 0);
    // The mask keeps only the permission bits, dropping the file-type bits that st_mode also
    // holds.
    EXPECT_EQ (info.st_mode & 0777, 0600u);

    const auto elsewhere = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    InstanceChannel second (socketFile());
    // The second start's own working directory travels with its command line and must arrive
    // unchanged.
    EXPECT_EQ (second.claim ({"\"My Song.reel\"", elsewhere}, collect()), InstanceChannel::Outcome::handedOver);
    EXPECT_FALSE (second.isListening());

    ASSERT_TRUE (ShellTest::runMessagesUntil ([this] { return received.size() == 1; }));
    EXPECT_EQ (received[0].commandLine, "\"My Song.reel\"");
    EXPECT_EQ (received[0].workingDirectory, elsewhere);

    // An empty command line arrives too (it brings the window to the front).
    EXPECT_TRUE (InstanceChannel::send (socketFile(), {"", elsewhere}));
    EXPECT_TRUE (ShellTest::runMessagesUntil ([this] { return received.size() == 2; }));
}

TEST_F (InstanceChannelTest, OnlyNobodyListeningCountsAsNoInstanceRunning)
{
    using Delivery = InstanceChannel::Delivery;
    const InstanceChannel::Message message{"Song.zip", folder.getFile()};

    EXPECT_EQ (InstanceChannel::deliver (socketFile(), message, 300), Delivery::nobodyListening) << "no socket";

    const auto bindSocket = [this]
    {
        // Creates the socket file the way a real instance would, without the channel class, so its
        // states can be staged by hand.
        const auto fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // copyToUTF8 is bounded by sun_path's size; the unlink clears an earlier file so bind does
        // not fail on an existing path.
        socketFile().getFullPathName().copyToUTF8 (address.sun_path, sizeof (address.sun_path));
        ::unlink (address.sun_path);
        EXPECT_EQ (::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
        return fd;
    };

    ::close (bindSocket()); // what a killed instance leaves
    EXPECT_EQ (InstanceChannel::deliver (socketFile(), message, 300), Delivery::nobodyListening) << "stale socket";

    // A stopped instance: it listens but takes no connection. Its queue holds the first one; the
    // next connect has to wait for room. Neither may pass for "nobody", nor wait without end.
    auto listener = bindSocket();
    // A backlog of 0 with no accept: per the comment above, the first connect queues and the
    // second has to wait for room.
    ASSERT_EQ (::listen (listener, 0), 0);

    for (const auto* attempt : {"queued", "queue full"})
    {
        std::atomic<int> outcome{-1};
        std::thread sender ([&] { outcome = (int)InstanceChannel::deliver (socketFile(), message, 300); });
        // If deliver has not returned in time, closing the listener releases a blocked connect so
        // the thread can be joined; the failure is then reported through ended.
        const auto ended = Waits::waitUntil ([&] { return outcome.load() >= 0; });

        if (! ended && listener >= 0)
            ::close (std::exchange (listener, -1)); // lets a connect that waits for ever go
        sender.join();

        EXPECT_TRUE (ended) << attempt;
        EXPECT_EQ (outcome.load(), (int)Delivery::notConfirmed) << attempt;
    }

    if (listener >= 0)
        ::close (listener);
}

TEST_F (InstanceChannelTest, StaleSocketOfACrashedRunIsTakenOver)
{
    // A socket file nobody listens on, as a killed instance leaves it.
    {
        const auto fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        socketFile().getFullPathName().copyToUTF8 (address.sun_path, sizeof (address.sun_path));
        ASSERT_EQ (::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
        ::close (fd);
    }
    ASSERT_TRUE (socketFile().exists());

    InstanceChannel channel (socketFile());
    // A socket file with nobody listening must not block the claim; the later send proves the
    // claim replaced it with a live listener.
    EXPECT_EQ (channel.claim ({"", folder.getFile()}, collect()), InstanceChannel::Outcome::becameFirst);
    EXPECT_TRUE (InstanceChannel::send (socketFile(), {"x.reel", folder.getFile()}));
}

TEST_F (InstanceChannelTest, ClosingRemovesTheSocketAndNoMessageArrivesAfterwards)
{
    {
        InstanceChannel channel (socketFile());
        ASSERT_EQ (channel.claim ({"", folder.getFile()}, collect()), InstanceChannel::Outcome::becameFirst);
        // The send only posts the message; the channel is destroyed before any messages run, so
        // the callback must never fire.
        EXPECT_TRUE (InstanceChannel::send (socketFile(), {"late.reel", folder.getFile()}));
    } // the posted message is still in the queue

    ShellTest::runMessages (100);
    EXPECT_TRUE (received.isEmpty());
    EXPECT_FALSE (socketFile().exists());
    EXPECT_FALSE (InstanceChannel::send (socketFile(), {"", folder.getFile()}));
}

TEST_F (InstanceChannelTest, FoldersInOtherUserFoldersAreSeparateInstances)
{
    TempDir other{"dravin8-channel-other"};
    InstanceChannel first (socketFile());
    InstanceChannel second (InstanceChannel::socketFileFor (other.getFile(), "Velmora Dravin 8"));

    EXPECT_EQ (first.claim ({"", folder.getFile()}, collect()), InstanceChannel::Outcome::becameFirst);
    EXPECT_EQ (second.claim ({"", other.getFile()}, collect()), InstanceChannel::Outcome::becameFirst);
}

TEST (InstanceChannelPath, LongFolderPathsGetAShortPrivateSocket)
{
    // Eight repeats of a 17-character name give 136 characters, longer than a sun_path can hold.
    const auto deep = juce::File ("/tmp").getChildFile (juce::String::repeatedString ("long folder name ", 8));
    const auto socket = InstanceChannel::socketFileFor (deep, "Velmora Dravin 8");

    // The short path must fit in sun_path; a different folder must still map to a different
    // socket.
    EXPECT_LT (socket.getFullPathName().getNumBytesAsUTF8(), 100);
    EXPECT_NE (socket, InstanceChannel::socketFileFor (deep.getChildFile ("x"), "Velmora Dravin 8"));

    InstanceChannel channel (socket);
    juce::Array<InstanceChannel::Message> got;
    ASSERT_EQ (channel.claim ({"", deep}, [&got] (const InstanceChannel::Message& m) { got.add (m); }),
               InstanceChannel::Outcome::becameFirst);

    struct stat info{};
    // lstat examines the parent directory itself, not what a symlink there points to; 0700 keeps
    // it private to the user.
    ASSERT_EQ (::lstat (socket.getParentDirectory().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0700u);
}
