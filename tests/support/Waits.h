#pragma once

#include <juce_events/juce_events.h>

#include <chrono>
#include <memory>
#include <thread>

/** The tests' waits for what the message loop or another thread brings about. A wait ends as
    soon as its condition holds; its bound only ends a test whose condition never comes, and lies
    far beyond what the most loaded machine needs, so that no test depends on the machine's speed.
    A wait that must pass a set time (nothing may happen meanwhile) is a plain runMessages. */
namespace Waits
{
/** The bound of every wait for something that will happen. */
constexpr int patienceMs = 120000;

/** Runs the message loop until done() holds (true) or the bound has passed (false). */
template <typename Predicate>
bool runMessagesUntil (Predicate&& done, int timeoutMs = patienceMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        // A loop told to quit dispatches nothing more.
        if (juce::Time::getMillisecondCounter() > end
            || ! juce::MessageManager::getInstance()->runDispatchLoopUntil (5))
            return done();
    }
    return true;
}

/** Runs the message loop until every message posted before the call has been handled (the
    queue is first in, first out): an asynchronous notification or a posted call made so far has
    arrived, however slowly the machine runs. */
inline bool runPostedMessages()
{
    auto handled = std::make_shared<bool> (false);
    if (! juce::MessageManager::callAsync ([handled] { *handled = true; }))
        return false;
    return runMessagesUntil ([&handled] { return *handled; });
}

/** Runs the message loop for a time, and on until what was posted before the call has been
    handled: on a loaded machine the time may pass before the loop got to it. */
inline void runMessages (int milliseconds)
{
    if (juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds))
        runPostedMessages();
}

/** Waits off the message loop (or while it is not needed) until done() holds, or the bound. */
template <typename Predicate>
bool waitUntil (Predicate&& done, int timeoutMs = patienceMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    while (! done())
    {
        if (std::chrono::steady_clock::now() > end)
            return done();
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}
} // namespace Waits
