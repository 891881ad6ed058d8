/*
 * Keeps no list of slot editor windows: each window carries a component ID made from the address
 * of what it edits, and every lookup searches the framework's list of top-level windows for that
 * ID. openHostedEditor builds the editor and the window and stamps the ID on it. find and
 * bringToFront look the window up, and closeLast and closeAll hide and delete the windows that
 * match. Keys a slot window does not use are passed through mainEditorKeys to the processor's
 * editor.
 */
#include "rack/SlotEditorWindows.h"

#include "engine/TavrelDelayAudioProcessor.h"
#include "rack/PluginEditorWindow.h"
#include "rack/RackIds.h"
#include "ui/deck/TavrelDelayAudioProcessorEditor.h"

juce::String SlotEditorWindows::windowId (const void* edited)
{
    // The address goes through pointer_sized_int so the cast is valid on 32- and 64-bit builds,
    // then widens to int64 so both print alike; one address always gives one ID, which is how a
    // window is found again.
    return RackIds::editorWindowPrefix + juce::String ((juce::int64) (juce::pointer_sized_int) edited);
}

juce::TopLevelWindow* SlotEditorWindows::find (const juce::String& id)
{
    // The search runs from index 0, so with duplicate IDs the earliest listed window wins, while
    // closeLast searches from the end.
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* window = juce::TopLevelWindow::getTopLevelWindow (i); window != nullptr && window->getComponentID() == id)
            return window;

    return nullptr;
}

bool SlotEditorWindows::bringToFront (const juce::String& id)
{
    if (auto* window = find (id))
    {
        window->toFront (true);
        return true;
    }

    return false;
}

void SlotEditorWindows::closeLast (const juce::String& id)
{
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
    {
        if (auto* window = juce::TopLevelWindow::getTopLevelWindow (i); window != nullptr && window->getComponentID() == id)
        {
            window->setVisible (false);
            // Only one match goes: the return ends the search right after the delete, because the
            // window list has changed under the index.
            delete window;
            return;
        }
    }
}

void SlotEditorWindows::closeAll (const juce::String& id)
{
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
    {
        // Deleting a window shortens the list: look again from the (new) end.
        if (i >= juce::TopLevelWindow::getNumTopLevelWindows())
            continue;

        if (auto* window = juce::TopLevelWindow::getTopLevelWindow (i); window != nullptr && window->getComponentID() == id)
        {
            window->setVisible (false);
            delete window;
        }
    }
}

std::function<bool (const juce::KeyPress&)> SlotEditorWindows::mainEditorKeys (TavrelDelayAudioProcessor& processor)
{
    // The main window's editor is made with createEditor, so the framework does not know it as
    // the processor's active editor: it is found as the main window's content.
    return [weak = juce::WeakReference<TavrelDelayAudioProcessor> (&processor)] (const juce::KeyPress& key)
    {
        // Through the weak reference, a key pressed after the processor is deleted gives false
        // instead of touching freed memory.
        if (auto* p = weak.get())
        {
            juce::Component* editor = p->getActiveEditor();
            if (editor == nullptr)
                editor = TavrelDelayAudioProcessorEditor::findInWindow (p);
            if (editor != nullptr)
                return editor->keyPressed (key);
        }
        return false;
    };
}

juce::Component* SlotEditorWindows::openHostedEditor (TavrelDelayAudioProcessor& processor,
                                                      juce::AudioPluginInstance* instance, const juce::String& id)
{
    if (instance == nullptr)
        return nullptr;

    juce::AudioProcessorEditor* editor = nullptr;
    // When the plug-in already has an active editor, createEditor makes an extra one that the
    // processor does not record as active.
    if (instance->getPluginDescription().manufacturerName != "Apple" && instance->hasEditor())
        // Made the active editor when none is, so the processor sees that one is open.
        editor = instance->getActiveEditor() == nullptr ? instance->createEditorIfNeeded() : instance->createEditor();
    if (editor == nullptr)
        editor = new juce::GenericAudioProcessorEditor (*instance);

    auto* window = createPluginEditorWindow (processor, editor, instance, mainEditorKeys (processor));
    // The ID is set only on a window that was made; without it, find, bringToFront and both close
    // functions would never see this window.
    if (window != nullptr)
        window->setComponentID (id);
    return window;
}

void closePluginEditorWindow (juce::AudioPluginInstance* instance)
{
    // The ID comes from the instance's address, so the window can be closed from the pointer
    // alone, even while the slot is being replaced.
    if (instance != nullptr)
        SlotEditorWindows::closeLast (SlotEditorWindows::windowId (instance));
}
