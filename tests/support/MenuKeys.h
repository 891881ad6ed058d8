#pragma once

#include "tests/support/Waits.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Choosing from a pop-up menu the program has just shown, with the keys a user would press:
    Down to the item (Right into a sub-menu), then Return. The menu must have opened with no item
    under the pointer, as a menu shown at the mouse position does. */
namespace MenuKeys
{
/** The newest menu window on the desktop other than skip, or null. */
inline juce::Component* openMenuWindow (const juce::Component* skip = nullptr)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
    {
        auto* c = desktop.getComponent (i);
        if (c != skip && c->isVisible() && dynamic_cast<juce::TopLevelWindow*> (c) == nullptr
            && dynamic_cast<juce::TooltipWindow*> (c) == nullptr)
            return c;
    }
    return nullptr;
}

/** Whether the program holds the focus as an open menu sees it: a menu closes itself at once
    when it does not. */
inline bool programHasFocus()
{
    if (! juce::Process::isForegroundProcess())
        return false;

    if (juce::Component::getCurrentlyFocusedComponent() != nullptr)
        return true;

    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (juce::ComponentPeer::getPeer (i)->isFocused())
            return true;

    return false;
}

/** Gives the window that holds component the keyboard focus, and waits until the window system
    has given it. An open menu closes itself at once while no window of the program has the focus,
    and after a dialog closes the focus may reach no window at all (there is no window manager to
    hand it on), so a test that opens a menu asks for the focus first. While a menu is open the
    window is not brought forward: that counts as a click beside the menu, which closes it. */
inline bool focusWindowOf (juce::Component& component)
{
    auto* top = component.getTopLevelComponent();
    auto* peer = top != nullptr ? top->getPeer() : nullptr;

    if (peer == nullptr)
        return false;

    juce::uint32 lastAsked = 0;
    return Waits::runMessagesUntil (
        [&]
        {
            if (openMenuWindow() != nullptr ? programHasFocus()
                                            : peer->isFocused() && juce::Process::isForegroundProcess())
                return true;

            // Asked again now and then: a request the window system lost is not waited for.
            if (const auto now = juce::Time::getMillisecondCounter(); lastAsked == 0 || now - lastAsked > 1000)
            {
                top->toFront (true);
                lastAsked = now;
            }

            return false;
        });
}

/** How many Down presses from no highlighted item reach the item with that text (items that
    cannot be chosen are passed over); -1 when the menu has no such item. */
inline int downsTo (const juce::PopupMenu& menu, const juce::String& text)
{
    int downs = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator || item.isSectionHeader || ! item.isEnabled)
            continue;
        ++downs;
        if (item.text == text)
            return downs;
    }
    return -1;
}

inline const juce::PopupMenu* subMenuOf (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
        if (it.getItem().text == text)
            return it.getItem().subMenu.get();
    return nullptr;
}

inline bool press (juce::Component& window, int keyCode, int times = 1)
{
    for (int i = 0; i < times; ++i)
        if (! window.keyPressed (juce::KeyPress (keyCode)))
            return false;
    return true;
}

/** Chooses path[0] of the open menu, which shows menu; with a second text, path[1] of the
    sub-menu path[0] opens. True when the keys reached the item and the menu closed. */
inline bool choose (const juce::PopupMenu& menu, const juce::StringArray& path)
{
    if (! Waits::runMessagesUntil ([] { return openMenuWindow() != nullptr; }))
        return false;

    auto* window = openMenuWindow();
    const int downs = downsTo (menu, path[0]);
    if (downs < 1 || ! press (*window, juce::KeyPress::downKey, downs))
        return false;

    if (path.size() > 1)
    {
        const auto* sub = subMenuOf (menu, path[0]);
        const int subDowns = sub != nullptr ? downsTo (*sub, path[1]) : -1;
        if (subDowns < 1 || ! press (*window, juce::KeyPress::rightKey))
            return false;

        // Right highlights the sub-menu's first item.
        auto* subWindow = openMenuWindow (window);
        if (subWindow == nullptr || ! press (*subWindow, juce::KeyPress::downKey, subDowns - 1))
            return false;
        window = subWindow;
    }

    juce::Component::SafePointer<juce::Component> open (window);
    return press (*window, juce::KeyPress::returnKey)
           && Waits::runMessagesUntil ([&] { return open == nullptr || ! open->isVisible(); });
}

/** Gives the window of owner the focus, runs open (a click that shows a menu) and waits for the
    menu. A menu already open when the click comes takes it and closes, and a new one may follow
    it only a few messages later: the menu waited for is one that was not open before the click.
    A menu shown while the window system takes the focus away closes itself at once, which a
    loaded machine does now and then: the click is made again then, a few times at the most.
    The menu when it shows; null when it did not though the window kept the focus. */
inline juce::Component* openMenu (juce::Component& owner, const std::function<void()>& open)
{
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        if (! focusWindowOf (owner))
            return nullptr;

        const juce::Component::SafePointer<juce::Component> before (openMenuWindow());
        const auto newMenu = [&before]() -> juce::Component*
        {
            if (before != nullptr && before->isVisible())
                return nullptr;
            return openMenuWindow();
        };

        bool focusLost = false;
        open();
        Waits::runMessagesUntil (
            [&]
            {
                focusLost = ! programHasFocus();
                return newMenu() != nullptr || focusLost;
            });

        if (auto* menu = newMenu())
            return menu;

        if (! focusLost)
            return nullptr;
    }

    return nullptr;
}

/** openMenu, then choose. */
inline bool openAndChoose (juce::Component& owner, const std::function<void()>& open, const juce::PopupMenu& menu,
                           const juce::StringArray& path)
{
    return openMenu (owner, open) != nullptr && choose (menu, path);
}
} // namespace MenuKeys
