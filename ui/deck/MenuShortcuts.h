#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

/** The keys the menu bar shows beside its items, and the commands those keys run: one table, so
    a key the menu shows always does what its item does. An item shows the key the Shortcuts tab
    bound to its action, else its fixed key (Ctrl+O, Ctrl+S, Ctrl+Shift+S). A binding keeps
    priority: a fixed key that the user bound to any action is that action's key, and its item
    then shows none. */
class MenuShortcuts
{
public:
    using Bindings = std::map<juce::String, juce::KeyPress>;

    /** The key shown beside a menu command; key code 0 when it shows none. */
    static juce::KeyPress keyFor (int command, const Bindings& bindings);

    /** The menu command whose shown key is key, or 0. The items of an open reel (all but "Open
        Reel...") count only while namedReel. */
    static int commandFor (const juce::KeyPress& key, const Bindings& bindings, bool namedReel);

    /** A menu key pressed in one of the program's other windows (insert, instrument, plug-in
        manager windows): the main window's editor runs it as if it had been pressed there.
        False when the key is no menu key or no main window is open. */
    static bool runInMainWindow (const juce::KeyPress& key);
};
