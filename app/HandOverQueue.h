#pragma once

#include <juce_events/juce_events.h>

#include <deque>
#include <functional>

/** What second starts handed over and is still to be done, one step at a time in the order it
    came. A step runs only while the program is free to take it (no question or progress window
    up, no quit under way), so that a file handed over never opens a question over one that
    is still being answered, nor acts on a reel that answer is about. Steps that still wait when
    the queue goes (the program quits) never run: their files are left as they are.

    A step may put the rest of its work first, after a delay (a file's reel opens a moment after
    the file was read); the steps behind it wait for that too. Message thread only. */
class HandOverQueue : private juce::Timer
{
public:
    /** isFree says whether the program may take up the next step now. */
    explicit HandOverQueue (std::function<bool()> isFree);
    ~HandOverQueue() override;

    /** Adds a step at the end; it runs at once when it is the only one and the program is free. */
    void add (std::function<void()> step);

    /** Puts a step before all others, to run once delayMs have passed and the program is free. */
    void addNext (std::function<void()> step, int delayMs);

    /** How often a waiting queue asks whether the program is free. */
    static constexpr int checkIntervalMs = 100;

private:
    struct Step
    {
        std::function<void()> run;
        juce::uint32 notBefore = 0;
    };

    void timerCallback() override;
    void runWhileFree();

    std::function<bool()> isFree;
    std::deque<Step> steps;

    JUCE_DECLARE_NON_COPYABLE (HandOverQueue)
};
