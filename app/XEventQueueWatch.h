#pragma once

#include <juce_events/juce_events.h>

/** Hands the framework's X event handler the events that wait in the X library's queue with
    nothing on the connection to wake it.

    The framework handles X events only when the connection has bytes to read. Its own round
    trips (a paint waiting for the server, a look at who holds the keys) read whatever the server
    sent into the library's queue, and such an event then waited there until a later one came.
    On a busy machine that could be minutes, and a question ignored Return and Escape. */
class XEventQueueWatch : private juce::Timer
{
public:
    XEventQueueWatch();
    ~XEventQueueWatch() override;

    /** Has the events that wait in the queue handled now; true when any waited. */
    static bool handleWaitingEvents();

    /** Often enough that a key never waits noticeably, rarely enough to cost nothing. */
    static constexpr int intervalMs = 20;

private:
    void timerCallback() override;
};
