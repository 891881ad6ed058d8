#include "app/InstanceChannel.h"
#include "engine/ParameterIds.h"
#include "platform/Platform.h"
#include "storage/ReelArchiveWriter.h"
#include "storage/ReelFolderFormat.h"
#include "storage/ReelLibrary.h"
#include "tests/support/FolderContents.h"
#include "tests/support/TempDir.h"
#include "tests/support/Waits.h"
#include "ui/deck/ShortcutActions.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

// The built program itself, started as a child process in the test's display (Xvfb) against the
// JACK server of the test run, with its per-user and music folders in a temp folder.
namespace
{
constexpr const char* appName = "Velmora Dravin 8";

class RunningProgram
{
public:
    struct Options
    {
        juce::String executable = DRAVIN8_PROGRAM_PATH;
        juce::StringArray arguments;
        juce::StringPairArray environment; // set for the child
        juce::StringArray unset;           // removed from the child's environment
        juce::File logFile;
        bool ownProcessGroup = false; // a script and all it starts, interrupted together
    };

    explicit RunningProgram (const Options& options) : group (options.ownProcessGroup)
    {
        std::vector<std::string> args{options.executable.toStdString()};
        for (const auto& a : options.arguments)
            args.push_back (a.toStdString());

        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e)
        {
            const auto name = juce::String (*e).upToFirstOccurrenceOf ("=", false, false);
            if (! options.environment.containsKey (name) && ! options.unset.contains (name))
                env.emplace_back (*e);
        }
        for (const auto& key : options.environment.getAllKeys())
            env.push_back ((key + "=" + options.environment[key]).toStdString());

        std::vector<char*> argv, envp;
        for (auto& a : args)
            argv.push_back (a.data());
        argv.push_back (nullptr);
        for (auto& e : env)
            envp.push_back (e.data());
        envp.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        const auto log = options.logFile.getFullPathName().toStdString();
        posix_spawn_file_actions_addopen (&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2 (&actions, 1, 2);

        posix_spawnattr_t attributes;
        posix_spawnattr_init (&attributes);
        if (group)
        {
            posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETPGROUP);
            posix_spawnattr_setpgroup (&attributes, 0);
        }

        if (posix_spawn (&pid, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0)
            pid = -1;

        posix_spawnattr_destroy (&attributes);
        posix_spawn_file_actions_destroy (&actions);
    }

    ~RunningProgram()
    {
        if (pid > 0 && ! exited)
        {
            ::kill (group ? -pid : pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
    }

    bool started() const { return pid > 0; }
    int getPid() const { return (int)pid; }

    /** Waits for the program to end; its exit code, or -1 when it did not end in time or ended
        by a signal. */
    int waitForExit (int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;
        while (! exited && juce::Time::getMillisecondCounter() < end)
        {
            int status = 0;
            if (::waitpid (pid, &status, WNOHANG) == pid)
            {
                exited = true;
                exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
                break;
            }
            juce::Thread::sleep (20);
        }
        return exited ? exitCode : -1;
    }

    /** Ctrl-C: to the program, or to the script's whole process group. */
    int interruptAndWait (int timeoutMs)
    {
        ::kill (group ? -pid : pid, SIGINT);
        return waitForExit (timeoutMs);
    }

    /** A TERM to the process alone (not its group), as a closed terminal or a kill sends it. */
    int terminateAndWait (int timeoutMs) { return signalAndWait (SIGTERM, timeoutMs); }

    /** A signal to the process alone. */
    int signalAndWait (int signal, int timeoutMs)
    {
        ::kill (pid, signal);
        return waitForExit (timeoutMs);
    }

private:
    const bool group;
    pid_t pid = -1;
    bool exited = false;
    int exitCode = -1;
};

/** True as soon as done() held once, false when the bound passed first: a state seen once (a port
    of the program's device, which the program may reopen) is not asked for again. */
template <typename Predicate> bool waitUntil (Predicate done, int timeoutMs = Waits::patienceMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        juce::Thread::sleep (50);
    }
    return true;
}

/** Runs its function when it goes out of scope (cleaning up after a failed assertion too). */
struct AtScopeEnd
{
    explicit AtScopeEnd (std::function<void()> toRun) : action (std::move (toRun)) {}
    ~AtScopeEnd() { action(); }
    std::function<void()> action;
};

/** A command's output; on another display when one is given. */
juce::String run (const juce::String& command, const juce::String& display = {})
{
    juce::ChildProcess process;
    const auto full = display.isEmpty() ? command : "env DISPLAY=" + display + " " + command;
    return process.start (full) ? process.readAllProcessOutput() : juce::String();
}

struct Window
{
    juce::String id, title;
};

/** The named top-level windows that the given process shows (other tests may show windows of
    the same names on the same display meanwhile). */
std::vector<Window> windowsOf (int pid, const juce::String& display = {})
{
    std::vector<Window> windows;
    for (const auto& line : juce::StringArray::fromLines (run ("xwininfo -root -tree", display)))
    {
        if (! line.contains ("\": ("))
            continue;

        const auto title = line.fromFirstOccurrenceOf ("\"", false, false).upToLastOccurrenceOf ("\": (", false, false);
        const auto id = line.trim().upToFirstOccurrenceOf (" ", false, false);
        const auto owner = run ("xprop -id " + id + " _NET_WM_PID", display).fromLastOccurrenceOf ("=", false, false);
        if (owner.trim().getIntValue() == pid)
            windows.push_back ({id, title});
    }
    return windows;
}

/** A running program that takes each hand-over from its socket but never confirms one, as a
    program whose message thread is stuck does: what it was handed, in order. */
class SilentListener
{
public:
    explicit SilentListener (const juce::File& socketFile)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        socketFile.getFullPathName().copyToUTF8 (address.sun_path, sizeof (address.sun_path));
        socketFile.getParentDirectory().createDirectory();

        listener = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        listening = ::bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0 &&
                    ::listen (listener, 8) == 0;
        if (listening)
            thread = std::thread ([this] { serve(); });
    }

    ~SilentListener()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
        for (const auto fd : connections)
            ::close (fd);
        ::close (listener);
    }

    bool isListening() const { return listening; }

    juce::StringArray received() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return messages;
    }

private:
    void serve()
    {
        while (! stop)
        {
            pollfd p{listener, POLLIN, 0};
            if (::poll (&p, 1, 20) <= 0)
                continue;

            const auto fd = ::accept (listener, nullptr, nullptr);
            if (fd < 0)
                continue;

            // The message is read; the connection stays open without a reply.
            connections.push_back (fd);
            juce::MemoryOutputStream bytes;
            char buffer[4096];
            for (pollfd c{fd, POLLIN, 0}; ::poll (&c, 1, 500) > 0;)
            {
                const auto got = ::recv (fd, buffer, sizeof (buffer), 0);
                if (got <= 0)
                    break;
                bytes.write (buffer, (size_t)got);
            }

            // Its size, then the folder and the command line apart by a zero byte.
            auto block = bytes.getMemoryBlock();
            block.removeSection (0, sizeof (juce::uint32));
            for (size_t i = 0; i < block.getSize(); ++i)
                if (block[i] == 0)
                    block[i] = '\n';

            const std::lock_guard<std::mutex> lock (mutex);
            messages.add (block.toString());
        }
    }

    int listener = -1;
    bool listening = false;
    std::atomic<bool> stop{false};
    std::vector<int> connections;
    mutable std::mutex mutex;
    juce::StringArray messages;
    std::thread thread;
};

/** An X display of the test's own (Xvfb on a free display number), with a window manager when
    asked, so that keys, focus and window placement are not shared with other tests. */
class PrivateDisplay
{
public:
    explicit PrivateDisplay (bool withWindowManager)
    {
        // Xvfb picks a free number and writes it to its standard output.
        if (! server.start ("Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp -noreset",
                            juce::ChildProcess::wantStdOut))
            return;

        juce::String number;
        char c = 0;
        while (! number.containsChar ('\n') && server.readProcessOutput (&c, 1) == 1)
            number += juce::String::charToString (c);

        if (number.trim().isEmpty())
            return;

        name = ":" + number.trim();
        ready = ! withWindowManager;

        if (withWindowManager && windowManager.start ("env DISPLAY=" + name + " openbox", 0))
        {
            // The manager announces itself on the root window once it runs.
            ready = waitUntil ([this]
                               { return run ("xprop -root _NET_SUPPORTING_WM_CHECK", name).contains ("window id"); });
        }
    }

    ~PrivateDisplay()
    {
        windowManager.kill();
        server.kill();
    }

    bool isReady() const { return ready; }
    const juce::String& getName() const { return name; }

private:
    juce::ChildProcess server, windowManager;
    juce::String name;
    bool ready = false;
};

class ProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "the program needs a display (run under xvfb-run)";

        environment.set ("DRAVIN8_USER_FOLDER", userFolder.getFullPathName());
        environment.set ("DRAVIN8_MUSIC_FOLDER", musicFolder.getFullPathName());
        environment.set ("DRAVIN8_UPDATE_URL", ""); // no network
        environment.set ("JACK_NO_START_SERVER", "1");
    }

    std::unique_ptr<RunningProgram> start (const juce::StringArray& arguments = {})
    {
        RunningProgram::Options options;
        options.arguments = arguments;
        options.environment = environment;
        options.logFile = sandbox / "program.log";
        auto program = std::make_unique<RunningProgram> (options);
        EXPECT_TRUE (program->started());
        return program;
    }

    juce::File socketFile() const { return InstanceChannel::socketFileFor (userFolder, appName); }

    /** Up and listening for second starts (its start-up is complete then). */
    bool waitUntilRunning() const
    {
        return waitUntil ([this] { return InstanceChannel::send (socketFile(), {"", sandbox.getFile()}, 1000); });
    }

    /** The windows titled with the program's name (the open reel's after it) that the given
        process shows. */
    static int countWindows (int pid, const juce::String& display = {})
    {
        int count = 0;
        for (const auto& window : windowsOf (pid, display))
            if (isMainTitle (window.title))
                ++count;
        return count;
    }

    static bool isMainTitle (const juce::String& title)
    {
        return title == appName || title.startsWith (juce::String (appName) + " - ");
    }

    /** The main window, or an empty one while there is none. */
    static Window mainWindow (int pid, const juce::String& display = {})
    {
        for (const auto& window : windowsOf (pid, display))
            if (isMainTitle (window.title))
                return window;
        return {};
    }

    /** The key pressed in the process's window of that title once it holds the keys, as a user
        presses it once the window is in front of them; false when it never came to hold them. */
    static bool pressIn (int pid, const juce::String& title, const juce::String& key, const juce::String& display)
    {
        const auto holdsTheKeys = [&]
        {
            const auto focused = run ("xdotool getwindowfocus", display).trim().getLargeIntValue();
            for (const auto& window : windowsOf (pid, display))
                if (window.title == title && window.id.getHexValue64() == focused)
                    return true;
            return false;
        };

        if (! waitUntil (holdsTheKeys))
            return false;

        run ("xdotool key " + key, display);
        return true;
    }

    /** What a failure needs to be understood: the process's windows and which one has the keys. */
    static juce::String windowReport (int pid, const juce::String& display)
    {
        juce::String report ("windows:");
        for (const auto& window : windowsOf (pid, display))
            report << " '" << window.title << "' (" << window.id << ")";
        const auto focused = run ("xdotool getwindowfocus", display).trim().getLargeIntValue();
        return report << "; keys with 0x" << juce::String::toHexString (focused) << "\n";
    }

    /** Whether the process shows a window with exactly this title. */
    static bool showsWindow (int pid, const juce::String& title, const juce::String& display = {})
    {
        for (const auto& window : windowsOf (pid, display))
            if (window.title == title)
                return true;
        return false;
    }

    juce::String log() const { return (sandbox / "program.log").loadFileAsString(); }

    /** A reel archive holding what a save cut off by a crash left in the reel folder (a backup
        made by hand or by an older build can hold it). Opening the reel clears it away, which
        shows from outside that the program opened that reel. */
    juce::File makeArchive (const juce::String& reelName, const juce::File& destination)
    {
        const Platform::ScopedFolderOverride folders (userFolder, musicFolder);
        ReelLibrary library;
        EXPECT_TRUE (library.createReel (reelName, 10.0, 48000.0, 8).wasOk());
        const auto folder = library.getReelFolder (reelName);
        folder.getChildFile (leftoverFile).replaceWithText ("cut off");
        destination.getParentDirectory().createDirectory();
        EXPECT_TRUE (ReelArchiveWriter::write (ReelArchiveWriter::listFolder (folder), destination).wasOk());
        library.deleteReelFolder (reelName);
        return destination;
    }

    static constexpr const char* leftoverFile = "track_1.wav.tmp";

    juce::File reelsFolder() const { return musicFolder.getChildFile ("Velmora/Dravin 8/Reels"); }

    /** A new reel in the library; its pointer file. */
    juce::File makeReel (const juce::String& reelName)
    {
        const Platform::ScopedFolderOverride folders (userFolder, musicFolder);
        ReelLibrary library;
        EXPECT_TRUE (library.createReel (reelName, 10.0, 48000.0, 8).wasOk());
        return library.getReelFolder (reelName).getChildFile (reelName + ".reel");
    }

    /** Binds a shortcut action to a key, as the Shortcuts tab would have stored it. */
    void bindShortcut (const char* action, int keyCode)
    {
        namespace S = ShortcutActions;
        juce::XmlElement root (S::rootTag);
        auto* binding = root.createNewChildElement (S::bindingTag);
        binding->setAttribute (S::actionAttribute, action);
        binding->setAttribute (S::codeAttribute, keyCode);
        binding->setAttribute (S::modsAttribute, 0);
        userFolder.createDirectory();
        EXPECT_TRUE (root.writeTo (userFolder.getChildFile (S::fileName)));
    }

    static juce::String titleWith (const juce::String& reelName) { return juce::String (appName) + " - " + reelName; }

    /** The program started in screen on a reel's pointer file, and the reel changed by F9, bound
        to Direct Monitor, pressed after a click on the deck's wooden side, which gives it the
        keyboard; null, the test failed, when it never showed the reel changed. */
    std::unique_ptr<RunningProgram> startWithChangedReel (const juce::File& pointer, const juce::String& screen)
    {
        bindShortcut (ShortcutActions::directMonitor, juce::KeyPress::F9Key);
        const auto reelName = pointer.getFileNameWithoutExtension();
        auto program = start ({pointer.getFullPathName()});
        const auto pid = program->getPid();

        if (! waitUntil ([&] { return mainWindow (pid, screen).title == titleWith (reelName); }))
        {
            ADD_FAILURE() << reelName << " did not open\n" << log();
            return nullptr;
        }

        run ("xdotool mousemove --window " + mainWindow (pid, screen).id + " 60 600 click 1", screen);
        EXPECT_TRUE (pressIn (pid, mainWindow (pid, screen).title, "F9", screen));

        if (! waitUntil ([&] { return mainWindow (pid, screen).title == titleWith (reelName + "*"); }))
        {
            ADD_FAILURE() << reelName << " did not change: " << mainWindow (pid, screen).title;
            return nullptr;
        }

        return program;
    }

    bool opened (const juce::String& reelName) const
    {
        return waitUntil (
            [&]
            {
                const auto folder = reelsFolder().getChildFile (reelName);
                return folder.getChildFile ("settings.xml").existsAsFile() &&
                       ! folder.getChildFile (leftoverFile).exists();
            });
    }

    TempDir sandbox{"dravin8-program"};
    const juce::File userFolder = sandbox / "user";
    const juce::File musicFolder = sandbox / "music";
    juce::StringPairArray environment;
};
} // namespace

TEST_F (ProgramTest, StartsWithItsWindowAndQuitsCleanlyOnInterrupt)
{
    auto program = start();
    ASSERT_TRUE (waitUntilRunning()) << log();
    EXPECT_TRUE (waitUntil ([&] { return countWindows (program->getPid()) == 1; })) << log();
    EXPECT_TRUE (userFolder.getChildFile ("session.lock").existsAsFile());

    EXPECT_EQ (program->interruptAndWait (Waits::patienceMs), 0) << log();
    EXPECT_FALSE (userFolder.getChildFile ("session.lock").exists());
    EXPECT_FALSE (socketFile().exists());
}

TEST_F (ProgramTest, OpensTheCommandLineReelAndTakesOverASecondStart)
{
    const auto first = makeArchive ("First Take", sandbox / "Mail/Inbox/First Take.zip");
    const auto second = makeArchive ("Second Take", sandbox / "Mail/Inbox/Second Take.zip");

    auto program = start ({first.getFullPathName()});
    ASSERT_TRUE (waitUntilRunning()) << log();
    EXPECT_TRUE (opened ("First Take")) << log();
    // A received attachment goes once imported, just after the unpacked folder is complete.
    EXPECT_TRUE (waitUntil ([&] { return ! first.exists(); })) << log();

    // The second start hands its file over and ends without a window of its own.
    auto secondStart = start ({second.getFullPathName()});
    EXPECT_EQ (secondStart->waitForExit (Waits::patienceMs), 0) << log();
    EXPECT_TRUE (opened ("Second Take")) << log();
    // The title follows the newly opened reel a moment later: look again until it settles.
    EXPECT_TRUE (waitUntil ([&] { return countWindows (program->getPid()) == 1; })) << log();
    EXPECT_EQ (countWindows (secondStart->getPid()), 0);

    EXPECT_EQ (program->interruptAndWait (Waits::patienceMs), 0) << log();
}

TEST_F (ProgramTest, RunsWithNoAudioDeviceAtAll)
{
    // No JACK server by that name, and an ALSA without configuration offers no device.
    environment.set ("JACK_DEFAULT_SERVER", "dravin8-no-such-server");
    environment.set ("ALSA_CONFIG_PATH", (sandbox / "no-alsa.conf").getFullPathName());

    auto program = start();
    ASSERT_TRUE (waitUntilRunning()) << log();
    EXPECT_TRUE (waitUntil ([&] { return countWindows (program->getPid()) == 1; })) << log();
    EXPECT_EQ (program->interruptAndWait (Waits::patienceMs), 0) << log();
}

TEST_F (ProgramTest, ASecondStartAsksBeforeReplacingAReelWithUnsavedChanges)
{
    const PrivateDisplay display (true);
    ASSERT_TRUE (display.isReady()) << "needs Xvfb and openbox";
    const auto& screen = display.getName();
    environment.set ("DISPLAY", screen);

    const auto second = makeReel ("Second Take");
    const auto program = startWithChangedReel (makeReel ("First Take"), screen);
    ASSERT_NE (program, nullptr);
    const auto pid = program->getPid();

    // Cancel keeps the changed reel; Save writes it, then the other reel opens.
    const std::pair<const char*, const char*> answers[] = {{"Escape", "First Take*"}, {"Return", "Second Take"}};
    for (const auto& [key, openAfterwards] : answers)
    {
        auto secondStart = start ({second.getFullPathName()});
        EXPECT_EQ (secondStart->waitForExit (Waits::patienceMs), 0) << log();
        ASSERT_TRUE (waitUntil ([&] { return showsWindow (pid, "Open Reel", screen); })) << log();
        EXPECT_EQ (mainWindow (pid, screen).title, titleWith ("First Take*")); // nothing replaced while it asks

        EXPECT_TRUE (pressIn (pid, "Open Reel", key, screen)) << key;
        EXPECT_TRUE (waitUntil (
            [&, expected = openAfterwards] {
                return ! showsWindow (pid, "Open Reel", screen) &&
                       mainWindow (pid, screen).title == titleWith (expected);
            }))
            << key << ": " << mainWindow (pid, screen).title << "\n" << windowReport (pid, screen) << log();
    }

    // The change reached the reel's folder, and no recovery copy is left to offer as a crash.
    const auto settings = juce::parseXML (reelsFolder().getChildFile ("First Take/settings.xml"));
    ASSERT_NE (settings, nullptr);
    const auto* directMonitor = settings->getChildByAttribute ("id", "DIRECT_MON");
    ASSERT_NE (directMonitor, nullptr);
    EXPECT_EQ (directMonitor->getDoubleAttribute ("value"), 1.0);
    EXPECT_FALSE (reelsFolder().getChildFile ("First Take/Recovery").exists());

    EXPECT_EQ (program->interruptAndWait (Waits::patienceMs), 0) << log();
}

// The user's report: the quit question is open when a second start hands over another reel. No
// question stacks over it, and the file waits for the answer: Cancel keeps the program and takes
// the file up (it asks about the changed reel first); Save writes the open reel and quits, and the
// files handed over meanwhile, another reel and a received backup, are left exactly as they were.
TEST_F (ProgramTest, ASecondStartWhileTheQuitQuestionIsOpenWaitsForItsAnswer)
{
    const PrivateDisplay display (true);
    ASSERT_TRUE (display.isReady()) << "needs Xvfb and openbox";
    const auto& screen = display.getName();
    environment.set ("DISPLAY", screen);

    const auto second = makeReel ("Second Take");
    const auto secondFiles = folderContents (second.getParentDirectory());
    const auto backup = makeArchive ("Third Take", sandbox / "Mail/Inbox/Third Take.zip");
    juce::MemoryBlock backupBytes;
    ASSERT_TRUE (backup.loadFileAsData (backupBytes));

    const auto program = startWithChangedReel (makeReel ("First Take"), screen);
    ASSERT_NE (program, nullptr);
    const auto pid = program->getPid();

    // The window manager's close (Alt+F4), which the title bar's close button sends too.
    const auto askToQuit = [&]
    {
        run ("xdotool key alt+F4", screen);
        return waitUntil ([&] { return showsWindow (pid, "Save Changes?", screen); });
    };
    const auto handOver = [&] (const juce::File& file)
    {
        auto secondStart = start ({file.getFullPathName()});
        return secondStart->waitForExit (Waits::patienceMs) == 0;
    };

    // Cancel: the reel handed over is taken up, and asks about the changed reel first.
    ASSERT_TRUE (askToQuit()) << log();
    EXPECT_TRUE (handOver (second)) << log();
    EXPECT_TRUE (pressIn (pid, "Save Changes?", "Escape", screen));
    ASSERT_TRUE (waitUntil ([&] { return showsWindow (pid, "Open Reel", screen) && ! showsWindow (pid, "Save Changes?", screen); }))
        << log();
    EXPECT_TRUE (pressIn (pid, "Open Reel", "Escape", screen)); // Cancel: the changed reel stays
    ASSERT_TRUE (waitUntil ([&] { return ! showsWindow (pid, "Open Reel", screen); })) << windowReport (pid, screen) << log();
    EXPECT_EQ (mainWindow (pid, screen).title, titleWith ("First Take*"));

    // Save: nothing is opened or imported while the question is open, and nothing after it.
    ASSERT_TRUE (askToQuit()) << log();
    EXPECT_TRUE (handOver (second)) << log();
    EXPECT_TRUE (handOver (backup)) << log();
    EXPECT_FALSE (showsWindow (pid, "Open Reel", screen));
    EXPECT_TRUE (backup.existsAsFile());
    EXPECT_TRUE (pressIn (pid, "Save Changes?", "Return", screen));
    EXPECT_EQ (program->waitForExit (Waits::patienceMs), 0) << windowReport (pid, screen) << log();

    const auto settings = juce::parseXML (reelsFolder().getChildFile ("First Take/settings.xml"));
    const auto* directMonitor = settings != nullptr ? settings->getChildByAttribute ("id", ParameterIds::DIRECT_MON) : nullptr;
    ASSERT_NE (directMonitor, nullptr);
    EXPECT_EQ (directMonitor->getDoubleAttribute ("value"), 1.0);
    EXPECT_TRUE (folderContents (second.getParentDirectory()) == secondFiles);
    juce::MemoryBlock backupNow;
    EXPECT_TRUE (backup.loadFileAsData (backupNow) && backupNow == backupBytes);
    EXPECT_FALSE (reelsFolder().getChildFile ("Third Take").exists());
}

TEST_F (ProgramTest, AFileThatCannotBeOpenedIsNamedAtTheFirstAndASecondStart)
{
    const auto downloads = sandbox / "Downloads";
    ASSERT_TRUE (downloads.getChildFile ("Song.zip").createDirectory());
    ASSERT_TRUE (downloads.getChildFile ("Broken.zip").replaceWithText ("half a download"));

    auto program = start ({downloads.getChildFile ("Missing.zip").getFullPathName()});
    const auto pid = program->getPid();
    ASSERT_TRUE (waitUntilRunning()) << log();
    EXPECT_TRUE (waitUntil ([&] { return showsWindow (pid, "Cannot Open File"); })) << log();

    const auto countNotices = [pid] (const juce::String& title)
    {
        const auto windows = windowsOf (pid);
        return (int)std::count_if (windows.begin(), windows.end(), [&] (const Window& w) { return w.title == title; });
    };

    for (const auto* name : {"Song.zip", "Broken.zip"})
    {
        auto secondStart = start ({downloads.getChildFile (name).getFullPathName()});
        EXPECT_EQ (secondStart->waitForExit (Waits::patienceMs), 0) << log();
    }

    EXPECT_TRUE (
        waitUntil ([&] { return countNotices ("Cannot Open File") == 2 && countNotices ("Not a Reel Backup") == 1; }))
        << log();
    EXPECT_EQ (mainWindow (pid).title, appName); // no reel opened

    EXPECT_EQ (program->interruptAndWait (Waits::patienceMs), 0) << log();
}

TEST_F (ProgramTest, TheMainWindowOpensWithItsTitleBarOnTheScreenUnderAWindowManager)
{
    const PrivateDisplay display (true);
    ASSERT_TRUE (display.isReady()) << "needs Xvfb and openbox";
    const auto& screen = display.getName();
    environment.set ("DISPLAY", screen);

    auto program = start();
    const auto pid = program->getPid();
    juce::String geometry;

    // Once the window manager has framed the window, frame and title bar lie on the 1920 x 1080
    // screen, and the window fills most of it.
    const auto frameOnScreen = [&]
    {
        const auto id = mainWindow (pid, screen).id;
        if (id.isEmpty())
            return false;

        const auto info = run ("xwininfo -id " + id, screen);
        const auto value = [&info] (const char* label)
        { return info.fromFirstOccurrenceOf (label, false, false).trim().getIntValue(); };
        const auto extents = juce::StringArray::fromTokens (
            run ("xprop -id " + id + " _NET_FRAME_EXTENTS", screen).fromFirstOccurrenceOf ("=", false, false), ",", {});

        const int x = value ("Absolute upper-left X:"), y = value ("Absolute upper-left Y:");
        const int w = value ("Width:"), h = value ("Height:");
        geometry = juce::String (x) + "," + juce::String (y) + " " + juce::String (w) + "x" + juce::String (h) +
                   " frame " + extents.joinIntoString (",");

        if (extents.size() != 4)
            return false;

        const int left = extents[0].getIntValue(), right = extents[1].getIntValue();
        const int top = extents[2].getIntValue(), bottom = extents[3].getIntValue();
        return top > 0 && x - left >= 0 && y - top >= 0 && x + w + right <= 1920 && y + h + bottom <= 1080 &&
               w >= 1800 && h >= 1000;
    };

    EXPECT_TRUE (waitUntil (frameOnScreen)) << geometry << "\n" << log();
    EXPECT_EQ (program->interruptAndWait (Waits::patienceMs), 0) << log();
}

TEST_F (ProgramTest, RunScriptEndsWithTheProgramsStatusAndStopsItsServer)
{
    if (! juce::File ("/dev/snd").findChildFiles (juce::File::findFiles, false, "pcm*").isEmpty())
        GTEST_SKIP() << "with a sound card the script starts no JACK server";

    // A program that fails at once, before the script's first look at it: a crash at start must
    // not be reported as a clean end.
    const auto buildDir = sandbox / "failing-build";
    const auto program = buildDir.getChildFile ("Dravin8");
    ASSERT_TRUE (buildDir.createDirectory());
    ASSERT_TRUE (program.replaceWithText ("#!/bin/sh\nexit 3\n", false, false, "\n"));
    ASSERT_TRUE (program.setExecutePermission (true));

    RunningProgram::Options options;
    options.executable = "/bin/bash";
    options.arguments = {juce::File (DRAVIN8_SOURCE_ROOT).getChildFile ("scripts/run.sh").getFullPathName()};
    options.environment = environment;
    options.environment.set ("DISPLAY", ":dravin8-unused"); // the stand-in draws nothing
    options.environment.set ("DRAVIN8_SKIP_BUILD", "1");
    options.environment.set ("BUILD_DIR", buildDir.getFullPathName());
    options.unset = {"JACK_DEFAULT_SERVER"};
    options.logFile = sandbox / "run-failing.log";
    options.ownProcessGroup = true;

    RunningProgram script (options);
    EXPECT_EQ (script.waitForExit (Waits::patienceMs), 3) << options.logFile.loadFileAsString();
    const auto log = options.logFile.loadFileAsString();
    const auto server = log.fromFirstOccurrenceOf ("JACK server ", false, false).upToFirstOccurrenceOf (" ", false, false);
    EXPECT_TRUE (server.isNotEmpty() && log.contains ("JACK server " + server + " stopped")) << log;
}

TEST_F (ProgramTest, RunScriptHandsASecondRunToTheFirstAndStopsOnlyTheServerItStarted)
{
    if (! juce::File ("/dev/snd").findChildFiles (juce::File::findFiles, false, "pcm*").isEmpty())
        GTEST_SKIP() << "with a sound card the script starts no JACK server";

    // A display of its own: every window on it is this test's.
    const PrivateDisplay display (false);
    ASSERT_TRUE (display.isReady()) << "needs Xvfb";
    environment.set ("DISPLAY", display.getName());
    environment.set ("DRAVIN8_SKIP_BUILD", "1");
    environment.set ("BUILD_DIR", juce::File (DRAVIN8_PROGRAM_PATH).getParentDirectory().getFullPathName());

    const auto first = makeReel ("First Take");
    const auto second = makeReel ("Second Take");

    const auto runScript = [&] (const juce::File& reel, const juce::File& logFile)
    {
        RunningProgram::Options options;
        options.executable = "/bin/bash";
        options.arguments = {juce::File (DRAVIN8_SOURCE_ROOT).getChildFile ("scripts/run.sh").getFullPathName(),
                             reel.getFullPathName()};
        options.environment = environment;
        options.unset = {"JACK_DEFAULT_SERVER"}; // as a user runs it: the script names its server
        options.logFile = logFile;
        options.ownProcessGroup = true;
        return std::make_unique<RunningProgram> (options);
    };

    struct Run
    {
        std::unique_ptr<RunningProgram> script;
        juce::File logFile;
        juce::String server;
        int serverPid = 0;
        bool serverRuns() const { return ::kill (serverPid, 0) == 0; }
    };

    // A run that starts the program on a reel and a JACK server of its own for it.
    const auto startFirst = [&] (const juce::String& logName) -> Run
    {
        Run r;
        r.logFile = sandbox / logName;
        r.script = runScript (first, r.logFile);
        if (! waitUntilRunning())
            return r;

        // "JACK server NAME started (pid N)"
        const auto started = r.logFile.loadFileAsString().fromFirstOccurrenceOf ("JACK server ", false, false);
        r.server = started.upToFirstOccurrenceOf (" started (pid ", false, false);
        r.serverPid = started.fromFirstOccurrenceOf (" started (pid ", false, false).getIntValue();
        return r;
    };

    // Whatever happens below, the test leaves no server behind.
    std::vector<int> serverPids;
    const AtScopeEnd stopServers (
        [&]
        {
            for (const auto pid : serverPids)
                if (::kill (pid, 0) == 0 && run ("cat /proc/" + juce::String (pid) + "/cmdline").contains ("jackd"))
                    ::kill (pid, SIGTERM);
        });

    // The program ended cleanly, and then the script stopped the server it started.
    const auto expectEndedWithItsServer = [&] (const Run& r, int exitCode)
    {
        EXPECT_EQ (exitCode, 0) << r.logFile.loadFileAsString();
        EXPECT_FALSE (userFolder.getChildFile ("session.lock").exists());
        EXPECT_TRUE (waitUntil ([&] { return ! r.serverRuns(); }));
        EXPECT_TRUE (r.logFile.loadFileAsString().contains ("JACK server " + r.server + " stopped"))
            << r.logFile.loadFileAsString();
    };

    auto firstRun = startFirst ("run-1.log");
    ASSERT_GT (firstRun.serverPid, 0) << firstRun.logFile.loadFileAsString();
    serverPids.push_back (firstRun.serverPid);
    EXPECT_NE (firstRun.server, "default");

    // The program it started plays through that server.
    EXPECT_TRUE (waitUntil ([&] { return run ("jack_lsp -s " + firstRun.server).contains ("JUCEJack:in_1"); }))
        << firstRun.logFile.loadFileAsString() << "\nports: " << run ("jack_lsp -s " + firstRun.server)
        << "\nwindows: " << run ("xwininfo -root -tree", display.getName());

    // A second run hands its reel to the first and ends, starting and stopping no server.
    const auto secondLog = sandbox / "run-2.log";
    auto secondRun = runScript (second, secondLog);
    EXPECT_EQ (secondRun->waitForExit (Waits::patienceMs), 0) << secondLog.loadFileAsString();
    EXPECT_FALSE (secondLog.loadFileAsString().contains ("JACK server")) << secondLog.loadFileAsString();
    EXPECT_TRUE (waitUntil (
        [&] { return run ("xwininfo -root -tree", display.getName()).contains (titleWith ("Second Take")); }));
    EXPECT_TRUE (firstRun.serverRuns());

    // A TERM to the script alone (a closed terminal, a kill) quits the program as Ctrl-C does;
    // the server outlives it.
    expectEndedWithItsServer (firstRun, firstRun.script->terminateAndWait (Waits::patienceMs));

    // Ctrl-C, which reaches the script and the program together, ends a run the same way.
    auto thirdRun = startFirst ("run-3.log");
    ASSERT_GT (thirdRun.serverPid, 0) << thirdRun.logFile.loadFileAsString();
    serverPids.push_back (thirdRun.serverPid);
    expectEndedWithItsServer (thirdRun, thirdRun.script->interruptAndWait (Waits::patienceMs));
}

TEST_F (ProgramTest, AJackServerThatGoesAwayIsToldAboutAndTheReelStaysOpenWithItsChanges)
{
    const PrivateDisplay display (true);
    ASSERT_TRUE (display.isReady()) << "needs Xvfb and openbox";
    const auto& screen = display.getName();
    environment.set ("DISPLAY", screen);

    // A JACK server of the test's own, for it is killed below; the test leaves none behind.
    const auto server = "dravin8-stop-" + juce::String (::getpid());
    const auto serverState = sandbox / "jack";
    const auto jackServer = [&] (const juce::String& action)
    {
        return run ("env JACK_DEFAULT_SERVER=" + server + " bash " +
                    juce::File (DRAVIN8_SOURCE_ROOT).getChildFile ("scripts/jack-server.sh").getFullPathName() + " " +
                    action + " " + serverState.getFullPathName());
    };
    const AtScopeEnd stopServer ([&] { jackServer ("stop"); });
    ASSERT_TRUE (jackServer ("start").contains ("started"))
        << serverState.getChildFile ("jackd.log").loadFileAsString();
    environment.set ("JACK_DEFAULT_SERVER", server);

    bindShortcut (ShortcutActions::directMonitor, juce::KeyPress::F9Key);
    auto program = start ({makeReel ("First Take").getFullPathName()});
    const auto pid = program->getPid();
    ASSERT_TRUE (waitUntil ([&] { return mainWindow (pid, screen).title == titleWith ("First Take"); })) << log();
    ASSERT_TRUE (waitUntil ([&] { return run ("jack_lsp -s " + server).contains ("JUCEJack:out_1"); })) << log();

    // A change of the reel, not saved yet.
    run ("xdotool mousemove --window " + mainWindow (pid, screen).id + " 60 600 click 1", screen);
    EXPECT_TRUE (pressIn (pid, mainWindow (pid, screen).title, "F9", screen));
    ASSERT_TRUE (waitUntil ([&] { return mainWindow (pid, screen).title == titleWith ("First Take*"); }));

    // As "kill" or a crash of the server's session ends it. (A KILL would leave its entry in the
    // machine's JACK server registry, which holds only a few.)
    ::kill (serverState.getChildFile ("jackd.pid").loadFileAsString().getIntValue(), SIGTERM);
    ASSERT_TRUE (waitUntil ([&] { return showsWindow (pid, "Audio Device Stopped", screen); })) << log();
    EXPECT_EQ (mainWindow (pid, screen).title, titleWith ("First Take*"));

    // Dismissed, the reel is still there to save, with the change.
    EXPECT_TRUE (pressIn (pid, "Audio Device Stopped", "Escape", screen));
    ASSERT_TRUE (waitUntil ([&] { return ! showsWindow (pid, "Audio Device Stopped", screen); }))
        << windowReport (pid, screen) << log();
    run ("xdotool mousemove --window " + mainWindow (pid, screen).id + " 60 600 click 1", screen);
    EXPECT_TRUE (pressIn (pid, mainWindow (pid, screen).title, "ctrl+s", screen));

    const auto directMonitorSaved = [&]
    {
        const auto settings = juce::parseXML (reelsFolder().getChildFile ("First Take/settings.xml"));
        const auto* directMonitor = settings != nullptr ? settings->getChildByAttribute ("id", "DIRECT_MON") : nullptr;
        return directMonitor != nullptr && directMonitor->getDoubleAttribute ("value") == 1.0;
    };
    EXPECT_TRUE (waitUntil ([&] { return directMonitorSaved() && ! showsWindow (pid, "Saving Reel...", screen); }))
        << log();
    EXPECT_EQ (mainWindow (pid, screen).title, titleWith ("First Take"));

    EXPECT_EQ (program->interruptAndWait (Waits::patienceMs), 0) << log();
}

TEST_F (ProgramTest, RunScriptBuildsTheCurrentSourcesAndStartsAProgramOnlyWhenNobodyListens)
{
    // The script in a source tree of stand-ins that note what they do: the installer, the build
    // (which puts the current program in place), and that program, whose hand-over-only run ends
    // as the case says. A program of an older build ignores the hand-over-only mode and would
    // start whole, and end when the user quits it.
    struct Case
    {
        const char* what;
        bool olderBuildInPlace;
        const char* handOverEnds; // shell
        int scriptStatus;
        const char* events;
    };
    const Case cases[] = {
        {"an older build in place, nobody running", true, "exit 3", 0, "deps|build|hand-over Song.zip|program Song.zip"},
        {"a running program took the file", false, "exit 0", 0, "deps|build|hand-over Song.zip"},
        {"a running program did not confirm in time", false, "exit 4", 0, "deps|build|hand-over Song.zip"},
        {"the hand-over crashed", false, "kill -SEGV $$", 128 + SIGSEGV, "deps|build|hand-over Song.zip"},
    };

    int number = 0;
    for (const auto& c : cases)
    {
        const auto root = sandbox / ("source-" + juce::String (++number));
        const auto events = root.getChildFile ("events.log");
        const auto note = [&events] (const juce::String& line)
        { return "echo \"" + line + "\" >> '" + events.getFullPathName() + "'\n"; };
        const auto writeScript = [] (const juce::File& file, const juce::String& body)
        {
            file.getParentDirectory().createDirectory();
            return file.replaceWithText ("#!/bin/bash\n" + body, false, false, "\n") && file.setExecutePermission (true);
        };

        const auto current = root.getChildFile ("current-program");
        const auto program = root.getChildFile ("build/Dravin8");
        ASSERT_TRUE (writeScript (root.getChildFile ("scripts/install-deps.sh"), note ("deps")));
        ASSERT_TRUE (juce::File (DRAVIN8_SOURCE_ROOT).getChildFile ("scripts/run.sh").copyFileTo (root.getChildFile ("scripts/run.sh")));
        ASSERT_TRUE (writeScript (root.getChildFile ("scripts/build.sh"),
                                  note ("build") + "mkdir -p '" + program.getParentDirectory().getFullPathName() +
                                      "'\ncp '" + current.getFullPathName() + "' '" + program.getFullPathName() + "'\n"));
        ASSERT_TRUE (writeScript (root.getChildFile ("scripts/jack-server.sh"), "exit 0\n"));
        ASSERT_TRUE (writeScript (current, "if [ \"${DRAVIN8_HAND_OVER_ONLY:-}\" = 1 ]; then\n" + note ("hand-over $*") +
                                               c.handOverEnds + "\nfi\n" + note ("program $*")));
        if (c.olderBuildInPlace)
        {
            ASSERT_TRUE (writeScript (program, note ("older program $*")));
        }

        RunningProgram::Options options;
        options.executable = "/bin/bash";
        options.arguments = {root.getChildFile ("scripts/run.sh").getFullPathName(), "Song.zip"};
        options.environment = environment;
        options.environment.set ("DISPLAY", ":dravin8-unused"); // the stand-ins draw nothing
        options.unset = {"BUILD_DIR", "DRAVIN8_SKIP_BUILD", "JACK_DEFAULT_SERVER"};
        options.logFile = root.getChildFile ("run.log");
        options.ownProcessGroup = true;

        RunningProgram script (options);
        EXPECT_EQ (script.waitForExit (Waits::patienceMs), c.scriptStatus) << c.what << "\n" << options.logFile.loadFileAsString();
        EXPECT_EQ (juce::StringArray::fromLines (events.loadFileAsString().trim()).joinIntoString ("|"), juce::String (c.events)) << c.what;
    }
}

TEST_F (ProgramTest, RunScriptStartsNoSecondProgramBesideOneThatDoesNotConfirm)
{
    // A running program that takes the file but does not confirm in time has it: a second
    // program would hand it over once more (a backup imported twice) and start servers for
    // nothing.
    const SilentListener running (socketFile());
    ASSERT_TRUE (running.isListening());

    RunningProgram::Options options;
    options.executable = "/bin/bash";
    options.arguments = {juce::File (DRAVIN8_SOURCE_ROOT).getChildFile ("scripts/run.sh").getFullPathName(),
                         (sandbox / "Downloads/Song.zip").getFullPathName()};
    options.environment = environment;
    options.environment.set ("DISPLAY", ":dravin8-unused");
    options.environment.set ("DRAVIN8_SKIP_BUILD", "1");
    options.environment.set ("BUILD_DIR", juce::File (DRAVIN8_PROGRAM_PATH).getParentDirectory().getFullPathName());
    options.unset = {"JACK_DEFAULT_SERVER"};
    options.logFile = sandbox / "run-unconfirmed.log";
    options.ownProcessGroup = true;

    RunningProgram script (options);
    EXPECT_EQ (script.waitForExit (Waits::patienceMs), 0) << options.logFile.loadFileAsString();

    const auto received = running.received();
    ASSERT_EQ (received.size(), 1) << received.joinIntoString ("\n---\n");
    EXPECT_TRUE (received[0].endsWith ("Song.zip")) << received[0];
    EXPECT_FALSE (options.logFile.loadFileAsString().contains ("JACK server")) << options.logFile.loadFileAsString();
}

TEST_F (ProgramTest, TermHangupAndInterruptQuitWithARecoveryCopyOfUnsavedChanges)
{
    const PrivateDisplay display (true);
    ASSERT_TRUE (display.isReady()) << "needs Xvfb and openbox";
    const auto& screen = display.getName();
    environment.set ("DISPLAY", screen);

    // Direct Monitor on a key of its own: one key press changes the reel.
    bindShortcut (ShortcutActions::directMonitor, juce::KeyPress::F9Key);

    const auto directMonitorIn = [] (const juce::File& settingsFile)
    {
        const auto settings = juce::parseXML (settingsFile);
        const auto* parameter = settings != nullptr ? settings->getChildByAttribute ("id", ParameterIds::DIRECT_MON) : nullptr;
        return parameter != nullptr ? parameter->getDoubleAttribute ("value", -1.0) : -1.0;
    };

    const std::pair<int, const char*> quits[] = {{SIGTERM, "Take Term"}, {SIGHUP, "Take Hangup"}, {SIGINT, "Take Interrupt"}};
    for (const auto& [signal, reelName] : quits)
    {
        auto program = start ({makeReel (reelName).getFullPathName()});
        const auto pid = program->getPid();
        ASSERT_TRUE (waitUntil ([&, name = reelName] { return mainWindow (pid, screen).title == titleWith (name); })) << log();

        // A click on the deck's wooden side gives it the keyboard.
        run ("xdotool mousemove --window " + mainWindow (pid, screen).id + " 60 600 click 1", screen);
        EXPECT_TRUE (pressIn (pid, mainWindow (pid, screen).title, "F9", screen));
        ASSERT_TRUE (waitUntil ([&, name = reelName]
                                { return mainWindow (pid, screen).title == titleWith (juce::String (name) + "*"); }));

        EXPECT_EQ (program->signalAndWait (signal, Waits::patienceMs), 0) << reelName << "\n" << log();
        EXPECT_FALSE (userFolder.getChildFile ("session.lock").exists()) << reelName;
        EXPECT_FALSE (socketFile().exists()) << reelName;

        // The change is in the recovery copy, which the next open offers; the reel is as saved.
        const auto folder = reelsFolder().getChildFile (reelName);
        const auto recovery = ReelFolderFormat::getSlotFolder (folder, ReelFolderFormat::recoverySlot);
        EXPECT_EQ (directMonitorIn (recovery.getChildFile ("settings.xml")), 1.0) << reelName;
        EXPECT_NE (directMonitorIn (folder.getChildFile ("settings.xml")), 1.0) << reelName;
    }
}

// A second start hands over a reel whose crash copy is newer than the reel: the running program
// asks before it opens anything, and the recovered session's work is in the recovery copy after
// a TERM.
TEST_F (ProgramTest, ASecondStartAsksAboutANewerCrashCopyAndATermKeepsTheRecoveredSession)
{
    const PrivateDisplay display (true);
    ASSERT_TRUE (display.isReady()) << "needs Xvfb and openbox";
    const auto& screen = display.getName();
    environment.set ("DISPLAY", screen);
    bindShortcut (ShortcutActions::directMonitor, juce::KeyPress::F9Key);

    // What a crash left: a recovery copy written after the reel's last save.
    const auto pointer = makeReel ("Crash Take");
    const auto folder = pointer.getParentDirectory();
    const auto recovery = ReelFolderFormat::getSlotFolder (folder, ReelFolderFormat::recoverySlot);
    ASSERT_TRUE (recovery.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("settings.xml").copyFileTo (recovery.getChildFile ("settings.xml")));
    folder.getChildFile ("settings.xml").setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1));

    auto program = start();
    const auto pid = program->getPid();
    ASSERT_TRUE (waitUntilRunning()) << log();

    auto secondStart = start ({pointer.getFullPathName()});
    EXPECT_EQ (secondStart->waitForExit (Waits::patienceMs), 0) << log();
    ASSERT_TRUE (waitUntil ([&] { return showsWindow (pid, "Crash Recovery", screen); })) << log();
    EXPECT_EQ (mainWindow (pid, screen).title, juce::String (appName)); // nothing opened while it asks

    EXPECT_TRUE (pressIn (pid, "Crash Recovery", "Return", screen)); // Recover
    ASSERT_TRUE (waitUntil ([&] { return mainWindow (pid, screen).title == titleWith ("Crash Take (Recovered)"); }))
        << mainWindow (pid, screen).title;

    // A click on the deck's wooden side gives it the keyboard.
    run ("xdotool mousemove --window " + mainWindow (pid, screen).id + " 60 600 click 1", screen);
    EXPECT_TRUE (pressIn (pid, mainWindow (pid, screen).title, "F9", screen));
    ASSERT_TRUE (waitUntil ([&] { return mainWindow (pid, screen).title == titleWith ("Crash Take (Recovered)*"); }));

    EXPECT_EQ (program->signalAndWait (SIGTERM, Waits::patienceMs), 0) << log();
    EXPECT_FALSE (userFolder.getChildFile ("session.lock").exists());

    const auto settings = juce::parseXML (recovery.getChildFile ("settings.xml"));
    ASSERT_NE (settings, nullptr);
    const auto* directMonitor = settings->getChildByAttribute ("id", ParameterIds::DIRECT_MON);
    ASSERT_NE (directMonitor, nullptr);
    EXPECT_EQ (directMonitor->getDoubleAttribute ("value"), 1.0);
}
