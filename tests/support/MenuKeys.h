#pragma once

#include "tests/support/Waits.h"

#include <juce_gui_basics/juce_gui_basics.h>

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
} // namespace MenuKeys
