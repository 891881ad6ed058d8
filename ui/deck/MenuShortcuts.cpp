/*
 * Maps menu commands to the keys the menu shows and back again, from one table of eight items.
 * shownKey decides each item's key: the Shortcuts binding of its action when that has a key code,
 * else its fixed key when no action is bound to that key, else none. keyFor and commandFor both go
 * through shownKey, so a key is run only by the item that shows it.
 */
#include "ui/deck/MenuShortcuts.h"

#include "ui/deck/MenuCommandIds.h"
#include "ui/deck/ShortcutActions.h"
#include "ui/deck/TavrelDelayAudioProcessorEditor.h"

#include <array>

namespace
{
namespace C = MenuCommands;
namespace A = ShortcutActions;

// One row of the menu key table.
struct MenuKey
{
    int command;
    const char* action; // the shortcut action whose binding the item shows, or null
    juce::KeyPress fixedKey;
    // True for items that act on the open reel, which commandFor skips while no reel is named.
    bool needsNamedReel;
};

// The key carries no text character (0), only the code and modifiers.
juce::KeyPress ctrl (int keyCode, bool shift = false)
{
    return juce::KeyPress (keyCode, juce::ModifierKeys::ctrlModifier | (shift ? juce::ModifierKeys::shiftModifier : 0),
                           0);
}

const std::array<MenuKey, 8>& menuKeys()
{
    static const std::array<MenuKey, 8> keys{{
        {C::openReel, nullptr, ctrl ('o'), false},
        {C::saveReel, A::saveReel, ctrl ('s'), true},
        {C::saveAs, nullptr, ctrl ('s', true), true},
        {C::saveState2, A::saveState2, {}, true},
        {C::saveState3, A::saveState3, {}, true},
        {C::loadSlot1, A::loadAutoSave, {}, true},
        {C::loadSlot2, A::loadState2, {}, true},
        {C::loadSlot3, A::loadState3, {}, true},
    }};
    return keys;
}

// Bindings with key code 0 stand for no key and never count as taking a fixed key.
bool isBound (const juce::KeyPress& key, const MenuShortcuts::Bindings& bindings)
{
    for (const auto& [action, binding] : bindings)
        if (binding.getKeyCode() != 0 && binding == key)
            return true;
    return false;
}

juce::KeyPress shownKey (const MenuKey& item, const MenuShortcuts::Bindings& bindings)
{
    // For example, with saveReel's action bound to F5, the Save item shows F5 and Ctrl+S is not
    // shown.
    if (item.action != nullptr)
        if (const auto found = bindings.find (item.action); found != bindings.end() && found->second.getKeyCode() != 0)
            return found->second;

    // If the user bound Ctrl+Shift+S to the loadState2 action, Save As shows nothing and Load Slot
    // 2 shows Ctrl+Shift+S.
    if (item.fixedKey.isValid() && ! isBound (item.fixedKey, bindings))
        return item.fixedKey;

    return {};
}
} // namespace

juce::KeyPress MenuShortcuts::keyFor (int command, const Bindings& bindings)
{
    // An unknown command gives an empty key, whose key code is 0.
    for (const auto& item : menuKeys())
        if (item.command == command)
            return shownKey (item, bindings);
    return {};
}

int MenuShortcuts::commandFor (const juce::KeyPress& key, const Bindings& bindings, bool namedReel)
{
    for (const auto& item : menuKeys())
    {
        if (item.needsNamedReel && ! namedReel)
            continue;

        // Items are tried in table order and the first match wins; an item showing no key never
        // matches, because its key is not valid.
        if (const auto shown = shownKey (item, bindings); shown.isValid() && shown == key)
            return item.command;
    }
    return 0;
}

bool MenuShortcuts::runInMainWindow (const juce::KeyPress& key)
{
    auto* editor = TavrelDelayAudioProcessorEditor::findInWindow();
    // False when no editor is found, or when the editor does not run the key.
    return editor != nullptr && editor->runMenuShortcut (key);
}
