/*
 * Runs handed-over steps from a deque in order, each only once isFree allows it and its notBefore
 * time has come; add and addNext try at once, and a timer retries every checkIntervalMs while any
 * step still waits.
 */
#include "app/HandOverQueue.h"

HandOverQueue::HandOverQueue (std::function<bool()> isFreeNow) : isFree (std::move (isFreeNow)) {}

HandOverQueue::~HandOverQueue()
{
    stopTimer();
}

void HandOverQueue::add (std::function<void()> step)
{
    steps.push_back ({std::move (step), juce::Time::getMillisecondCounter()});
    runWhileFree();
}

void HandOverQueue::addNext (std::function<void()> step, int delayMs)
{
    steps.push_front ({std::move (step), juce::Time::getMillisecondCounter() + (juce::uint32)juce::jmax (0, delayMs)});
    runWhileFree();
}

void HandOverQueue::timerCallback()
{
    runWhileFree();
}

void HandOverQueue::runWhileFree()
{
    // Each step may open a question (or put its rest first): the next one asks again.
    while (! steps.empty() && (isFree == nullptr || isFree())
           && (juce::int32)(juce::Time::getMillisecondCounter() - steps.front().notBefore) >= 0)
    {
        // The step is taken out before it runs, so a step that calls addNext puts the rest of its
        // work ahead of the steps behind it, not behind itself.
        auto step = std::move (steps.front().run);
        steps.pop_front();

        if (step)
            step();
    }

    if (steps.empty())
        stopTimer();
    else if (! isTimerRunning())
        startTimer (checkIntervalMs);
}
