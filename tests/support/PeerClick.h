#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A left click at a point of target, as the window system delivers it: through the peer of
    the window that holds it. Each click comes well after the last, so no two make a double
    click. */
inline void clickThroughPeer (juce::Component& target, juce::Point<float> pointInTarget)
{
    auto* window = target.getTopLevelComponent();
    auto* peer = window->getPeer();

    if (peer == nullptr)
        return;

    const auto at = window->getLocalPoint (&target, pointInTarget);
    static juce::int64 now = juce::Time::currentTimeMillis();
    now += 5000;
    const auto mouse = juce::MouseInputSource::InputSourceType::mouse;
    peer->handleMouseEvent (mouse, at, {}, 0.0f, 0.0f, now);
    peer->handleMouseEvent (mouse, at, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, now + 1);
    peer->handleMouseEvent (mouse, at, {}, 0.0f, 0.0f, now + 60);
}

/** A key as the window system delivers it: to the window that has its focus, and to none while
    no window has it. Whether a component used it. */
inline bool pressInFocusedWindow (const juce::KeyPress& key)
{
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (auto* peer = juce::ComponentPeer::getPeer (i); peer->isFocused())
            return peer->handleKeyPress (key);

    return false;
}
