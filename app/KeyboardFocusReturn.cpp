#include "app/KeyboardFocusReturn.h"

void KeyboardFocusReturn::noteFocusBefore (const juce::Component& window)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (focused == nullptr || focused == &window || window.isParentOf (focused))
        return;

    component = focused;
    topLevel = focused->getTopLevelComponent();
}

void KeyboardFocusReturn::takeOver (const KeyboardFocusReturn& other)
{
    component = other.component;
    topLevel = other.topLevel;
}

void KeyboardFocusReturn::giveBack (const juce::Component& window) const
{
    // The focus went elsewhere meanwhile (another program, another window): it stays there. A
    // window with nothing in it that takes keys (a progress bar alone) holds only the window
    // system's focus.
    auto* peer = window.getPeer();
    if (! window.hasKeyboardFocus (true) && (peer == nullptr || ! peer->isFocused()))
        return;

    for (int i = 0; i < juce::Component::getNumCurrentlyModalComponents(); ++i)
        if (juce::Component::getCurrentlyModalComponent (i) != &window)
            return;

    auto* target = component.get();
    if (target == nullptr || ! target->isShowing())
        target = topLevel.get();
    if (target == nullptr || ! target->isShowing())
        return;

    target->grabKeyboardFocus();

    // The framework may still count the focus as the target's, its window having lost only the
    // window system's: that is asked back too.
    if (auto* targetPeer = target->getPeer(); targetPeer != nullptr && ! targetPeer->isFocused())
        targetPeer->grabFocus();
}
