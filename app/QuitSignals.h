#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** The signals that ask a program to end from outside (TERM from a kill or a logout, HUP from a
    closed terminal, INT from Ctrl-C) turned into one call on the message thread, where the
    program can quit in order instead of dying at once.

    The handler only writes a byte into a pipe, which is all a signal handler may safely do; the
    message loop watches the pipe's other end and makes the call. The handlers stay in place
    until the object goes, so that a further signal during a long shutdown cannot cut it short.
    One object at a time; create it on the message thread while the message loop exists. */
class QuitSignals
{
public:
    explicit QuitSignals (std::function<void()> onQuitSignal);

    /** Puts the earlier handlers back. */
    ~QuitSignals();

    /** False when the pipe could not be made: the signals keep their earlier handling. */
    bool isInstalled() const noexcept { return readEnd >= 0; }

private:
    void drain();

    int readEnd = -1;
    int writeEnd = -1;
    std::function<void()> callback;

    JUCE_DECLARE_NON_COPYABLE (QuitSignals)
};
