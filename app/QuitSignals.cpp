#include "app/QuitSignals.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{
constexpr std::array<int, 3> handledSignals{SIGTERM, SIGHUP, SIGINT};

// Read inside the handler: it must need no lock.
static_assert (std::atomic<int>::is_always_lock_free);
std::atomic<int> signalPipe{-1};

std::array<struct sigaction, handledSignals.size()> earlierActions{};

void handleQuitSignal (int)
{
    // write is async-signal-safe; a full pipe already holds a request, so a failed write
    // loses nothing. errno belongs to the code the signal interrupted.
    const auto savedErrno = errno;
    const char request = 1;

    if (const auto fd = signalPipe.load(); fd >= 0)
    {
        const auto written = ::write (fd, &request, 1);
        juce::ignoreUnused (written);
    }

    errno = savedErrno;
}
} // namespace

QuitSignals::QuitSignals (std::function<void()> onQuitSignal) : callback (std::move (onQuitSignal))
{
    int ends[2];
    if (::pipe2 (ends, O_NONBLOCK | O_CLOEXEC) != 0)
        return;

    readEnd = ends[0];
    writeEnd = ends[1];
    signalPipe = writeEnd;

    // A signal that came before the message loop ran waits in the pipe until it does.
    juce::LinuxEventLoop::registerFdCallback (readEnd, [this] (int) { drain(); });

    struct sigaction action{};
    action.sa_handler = handleQuitSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART; // file writes of a save under way go on undisturbed

    for (size_t i = 0; i < handledSignals.size(); ++i)
        ::sigaction (handledSignals[i], &action, &earlierActions[i]);
}

QuitSignals::~QuitSignals()
{
    if (! isInstalled())
        return;

    for (size_t i = 0; i < handledSignals.size(); ++i)
        ::sigaction (handledSignals[i], &earlierActions[i], nullptr);

    signalPipe = -1;
    juce::LinuxEventLoop::unregisterFdCallback (readEnd);
    ::close (readEnd);
    ::close (writeEnd);
}

void QuitSignals::drain()
{
    char requests[64];
    while (::read (readEnd, requests, sizeof (requests)) > 0)
    {
    }

    // Every signal so far is answered by this one call.
    if (callback)
        callback();
}
