/*
 * Shows an editable insert chain as a fixed column of numSlots rows in a non-resizable,
 * always-on-top window that deletes itself when closed. Rows map to chain entries through
 * shownPositions: only entries that are non-null and pass shows() get a row, and row k edits chain
 * index positions[k]. A click on the first row past the shown entries opens the library menu,
 * which adds a built-in effect or a plug-in. A click on an occupied row opens a menu to bypass,
 * open the editor or remove the entry. Dragging an occupied row onto another occupied row swaps
 * the two chain entries. Menus run asynchronously and reach the window through a SafePointer, and
 * a timer repaints it so that chain changes made elsewhere appear.
 */
#include "rack/InsertChainWindow.h"

#include "engine/ProcessingHold.h"
#include "rack/FocusNextTopLevelWindow.h"
#include "rack/InternalEffectWindow.h"
#include "rack/PluginLibraryMenu.h"
#include "rack/PluginManagerResult.h"
#include "rack/RackIds.h"
#include "rack/SlotEditorWindows.h"
#include "ui/deck/MenuShortcuts.h"
#include "ui/looks/ModernLookAndFeel.h"

InsertChainWindow::InsertChainWindow (TavrelDelayAudioProcessor& processorToUse, const juce::String& title,
                                      std::vector<std::shared_ptr<InsertPlugin>>& chainToEdit, int track)
    : juce::DocumentWindow (title,
                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::closeButton, true),
      processor (processorToUse),
      chainList (chainToEdit),
      shownTrack (track)
{
    setUsingNativeTitleBar (true);
    setResizable (false, false);
    setSize (windowWidth, windowHeight);

    // Always on top rather than attached to the main window: on Linux attaching to another
    // native window embeds this one inside it.
    setVisible (true);
    // The window is centred after it is made visible, at the same fixed size given to setSize.
    centreWithSize (windowWidth, windowHeight);

    // The constrainer is given this window and the fixed size as its preferred size, and the
    // current bounds are set again once it is installed.
    setConstrainer (&constrainer);
    constrainer.targetWindow = this;
    constrainer.preferredWidth = windowWidth;
    constrainer.preferredHeight = windowHeight;
    setBounds (getBounds());

    setAlwaysOnTop (true);
    // Paint reads the chain directly and nothing here is notified of changes, so a periodic
    // repaint keeps names and bypass states current.
    startTimer (repaintMs);
}

InsertChainWindow::~InsertChainWindow()
{
    stopTimer();
}

//==============================================================================
int InsertChainWindow::slotIndexAt (int y)
{
    // Returns -1 above the first row. Below it, y maps to rows of slotPitch each, so a slot pitch
    // of 40 puts y = firstSlotY + 85 in row 2.
    if (y < firstSlotY)
        return -1;

    const int k = (y - firstSlotY) / slotPitch;
    // A y past the last of the numSlots rows also gives -1, so callers only need to test for a
    // negative result.
    return k < numSlots ? k : -1;
}

juce::Array<int> InsertChainWindow::shownPositions() const
{
    // Each row is translated to a chain index here. A chain [A, null, B] in which both entries are
    // shown gives {0, 2}, so row 1 edits chain[2].
    juce::Array<int> positions;
    const auto& list = chain();

    for (int i = 0; i < (int) list.size(); ++i)
        if (list[(size_t) i] != nullptr && shows (*list[(size_t) i]))
            positions.add (i);

    return positions;
}

std::shared_ptr<InsertChainWindow::InsertPlugin> InsertChainWindow::insertInSlot (int k) const
{
    const auto positions = shownPositions();
    // Rows past the last shown entry, and out-of-range rows, hold no insert and give nullptr.
    if (k < 0 || k >= numSlots || k >= positions.size())
        return nullptr;
    return chain()[(size_t) positions[k]];
}

//==============================================================================
juce::PopupMenu InsertChainWindow::buildPluginLibraryMenu() const
{
    // Every item ID is decoded by handlePluginLibraryChoice: windowScanId opens the manager, the
    // effect ID range selects built-in types, and IDs from firstPluginId up index the plug-in
    // list.
    juce::PopupMenu menu;
    menu.addSectionHeader (RackIds::libraryHeader);
    menu.addItem (RackIds::windowScanId, RackIds::scanManage);
    menu.addSeparator();
    menu.addSectionHeader (RackIds::builtInEffectsHeader);
    for (const auto& item : RackIds::effectItems)
        menu.addItem (item.id, item.text);
    menu.addSeparator();

    // handlePluginLibraryChoice reads a plug-in ID back as firstPluginId plus an index into the
    // same knownPluginList.getTypes() list, so both must see the list in the same order.
    PluginLibraryMenu::addMakerMenus (menu, processor.knownPluginList.getTypes(), false, RackIds::firstPluginId, {});
    return menu;
}

void InsertChainWindow::showPluginLibraryMenu()
{
    // The menu can finish after the window has been closed. The SafePointer then gives null and
    // the choice is dropped.
    juce::Component::SafePointer<InsertChainWindow> window (this);
    buildPluginLibraryMenu().showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                                            [window] (int result)
                                            {
                                                if (auto* self = window.getComponent())
                                                    self->handlePluginLibraryChoice (result);
                                            });
}

void InsertChainWindow::handlePluginLibraryChoice (int result)
{
    // A result of zero means the menu was dismissed without a choice.
    if (result <= 0)
        return;

    if (result == RackIds::windowScanId)
    {
        PluginManagerResult::openManager (processor);
        return;
    }

    if (result >= RackIds::firstEffectId && result <= RackIds::lastEffectId)
    {
        // The effect IDs map to types starting at 1, so firstEffectId adds type 1. Type 0 means a
        // hosted plug-in elsewhere in this code.
        addBuiltInEffect (result - RackIds::firstEffectId + 1);
        repaint();

        // The new effect is looked for at the end of the chain, and its editor opens only when the
        // last entry is a built-in one.
        const auto& list = chain();
        if (! list.empty() && list.back() != nullptr && list.back()->builtInType != 0)
            openSlotEditor (list.back());
        return;
    }

    // IDs between the effect range and firstPluginId select nothing.
    if (result < RackIds::firstPluginId)
        return;

    const auto types = processor.knownPluginList.getTypes();
    const int k = result - RackIds::firstPluginId;
    // This guards an index that falls outside the plug-in list as it is read now.
    if (k >= types.size())
        return;

    // The editor that opens is the one of the plug-in this request added, when it arrives,
    // whatever else reached the chain meanwhile.
    addPlugin (types.getReference (k),
               [weak = juce::WeakReference<TavrelDelayAudioProcessor> (&processor)] (std::shared_ptr<InsertPlugin> slot)
               {
                   // The processor is held weakly because the slot is delivered later. If the
                   // processor is gone by then, or the slot arrived without an instance, no editor
                   // opens.
                   if (auto* p = weak.get(); p != nullptr && slot != nullptr && slot->instance != nullptr)
                   {
                       const auto id = SlotEditorWindows::windowId (slot.get());
                       // An editor already open for this slot is brought forward instead of
                       // opening a second one.
                       if (! SlotEditorWindows::bringToFront (id))
                           SlotEditorWindows::openHostedEditor (*p, slot->instance.get(), id);
                   }
               });
    repaint();
}

void InsertChainWindow::applyPluginManagerResult (const juce::StringArray& filesToScan,
                                                  const juce::StringArray& filesToForget)
{
    PluginManagerResult::apply (processor, filesToScan, filesToForget);
}

//==============================================================================
juce::PopupMenu InsertChainWindow::buildSlotMenu (int index) const
{
    juce::PopupMenu menu;
    const auto& list = chain();
    // For an invalid or empty chain index the menu is empty.
    if (index < 0 || index >= (int) list.size() || list[(size_t) index] == nullptr)
        return menu;

    menu.addItem (RackIds::bypassId, list[(size_t) index]->bypass ? "Unbypass" : "Bypass");
    menu.addItem (RackIds::openEditorId, "Open Editor");
    menu.addSeparator();
    menu.addItem (RackIds::removeId, "Remove Plugin");
    return menu;
}

void InsertChainWindow::showSlotMenu (int index)
{
    // The index here is a chain index, not a row. It is checked again in the handler because the
    // chain can change while the menu is open.
    if (index < 0 || index >= (int) chain().size())
        return;

    juce::Component::SafePointer<InsertChainWindow> window (this);
    buildSlotMenu (index).showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                                         [window, index] (int result)
                                         {
                                             if (auto* self = window.getComponent())
                                                 self->handleSlotMenuChoice (index, result);
                                         });
}

void InsertChainWindow::handleSlotMenuChoice (int index, int result)
{
    // The time is stamped for every result, including a dismissal. mouseUp ignores clicks within
    // menuClickGuardMs of it, so a mouse-up that arrives just as a menu closes doesn't open
    // another.
    lastSlotMenuTime = juce::Time::getMillisecondCounter();

    auto& list = chain();
    if (index < 0 || index >= (int) list.size() || list[(size_t) index] == nullptr)
        return;

    // This local shared_ptr keeps its own reference, so the slot stays valid through the remove
    // branch after removeInsert takes it out of the chain.
    const auto slot = list[(size_t) index];

    if (result == RackIds::bypassId)
    {
        slot->bypass = ! slot->bypass;
        // The bypass is kept with the reel, so toggling it counts as an unsaved change.
        processor.unsavedChanges = true; // the bypass is kept with the reel
    }
    else if (result == RackIds::openEditorId)
    {
        openSlotEditor (slot);
    }
    else if (result == RackIds::removeId)
    {
        // Its editor goes first: the slot's plug-in or settings go with the slot.
        SlotEditorWindows::closeAll (SlotEditorWindows::windowId (slot.get()));
        removeInsert (index);
    }

    repaint();
}

void InsertChainWindow::openSlotEditor (const std::shared_ptr<InsertPlugin>& slot)
{
    // The window ID comes from the slot's address, so each slot has at most one editor that
    // bringToFront and closeAll can find.
    const auto id = SlotEditorWindows::windowId (slot.get());
    if (SlotEditorWindows::bringToFront (id))
        return;

    if (slot->builtInType != 0)
    {
        auto* window = new InternalEffectWindow (processor, slot->builtInType, slot.get());
        // The built-in editor window is tagged with the slot's ID so that bringToFront and
        // closeAll can locate it later.
        window->setComponentID (id);
        return;
    }

    SlotEditorWindows::openHostedEditor (processor, slot->instance.get(), id);
}

//==============================================================================
void InsertChainWindow::dropSlot (int from, int to)
{
    // from and to are row indices. A drop outside the rows (-1) or onto the source row changes
    // nothing.
    if (to < 0 || to == from)
        return;

    const auto positions = shownPositions();
    const bool fromHolds = from >= 0 && from < positions.size();
    // Rows past the shown entries are empty. Dropping there calls droppedOntoEmptySlot instead of
    // swapping.
    const bool toHolds = to < positions.size();

    if (! toHolds)
    {
        droppedOntoEmptySlot();
        repaint();
        return;
    }

    processor.unsavedChanges = true;

    if (fromHolds)
    {
        auto& list = chain();
        // The hold is taken before the audio lock, and the swap runs under both, so processing
        // never sees the chain half-changed. With positions {0, 2, 3}, dragging row 0 onto row 2
        // swaps chain[0] with chain[3], and hidden entries stay where they are.
        const ProcessingHold hold (processor);
        const juce::ScopedLock lock (processor.audioLock);
        std::swap (list[(size_t) positions[from]], list[(size_t) positions[to]]);
    }

    repaint();
}

bool InsertChainWindow::isInterestedInDragSource (const SourceDetails& details)
{
    // Only drags that carry this window's description are accepted.
    return details.description.toString() == dragDescription();
}

void InsertChainWindow::itemDragEnter (const SourceDetails&)
{
    repaint();
}

void InsertChainWindow::itemDragExit (const SourceDetails&)
{
    repaint();
}

void InsertChainWindow::itemDropped (const SourceDetails& details)
{
    auto* source = details.sourceComponent.get();
    if (source == nullptr)
        return;

    // The source is this window. mouseDrag stored the dragged row in its properties, and a missing
    // property reads as row 0.
    const int from = (int) source->getProperties().getWithDefault (RackIds::slotIndexProperty, 0);
    dropSlot (from, slotIndexAt (details.localPosition.y));
}

//==============================================================================
void InsertChainWindow::mouseDown (const juce::MouseEvent& e)
{
    // A press on a row only opens the library menu, and only from the first empty row. Occupied
    // rows act on mouse-up or drag.
    const int k = slotIndexAt (e.y);

    if (k >= 0)
    {
        if (k == shownPositions().size())
            showPluginLibraryMenu();
        return;
    }

    // A press outside the rows, on the title area, starts moving the window itself.
    dragger.startDraggingComponent (this, e);
}

void InsertChainWindow::mouseDrag (const juce::MouseEvent& e)
{
    // No drag starts until the mouse has moved, and no second one starts while a drag-and-drop is
    // already running.
    if (! e.mouseWasDraggedSinceMouseDown() || isDragAndDropActive())
        return;

    // The row is taken from the press position, so the row the mouse went down on is the one
    // dragged, wherever the pointer is now.
    const int k = slotIndexAt (e.getMouseDownPosition().roundToInt().y);

    if (k < 0)
    {
        // A drag that began outside the rows keeps moving the window.
        dragger.dragComponent (this, e, nullptr);
        return;
    }

    const auto slot = insertInSlot (k);
    if (slot == nullptr)
        return;

    // The row is stored here for itemDropped to read back as the source row.
    getProperties().set (RackIds::slotIndexProperty, k);

    // The drag image spans the row width inside the 10-pixel margins and is at least 1 pixel wide,
    // so a very narrow window still gives a valid image.
    const int w = juce::jmax (1, getWidth() - 20);
    juce::Image image (juce::Image::ARGB, w, slotHeight, true);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colour (0xff90ee90).withAlpha ((juce::uint8) 128));
        g.fillRoundedRectangle (image.getBounds().toFloat(), 4.0f);
        g.setColour (juce::Colours::white);
        g.setFont (14.0f);
        g.drawText (slot->name, image.getBounds(), juce::Justification::centred, true);
    }

    startDragging (dragDescription(), this, juce::ScaledImage (image), false);
}

void InsertChainWindow::mouseUp (const juce::MouseEvent& e)
{
    // The end of a drag is not a click and opens no menu.
    if (e.mouseWasDraggedSinceMouseDown())
        return;

    // The unsigned subtraction stays correct when the millisecond counter wraps around.
    if (juce::Time::getMillisecondCounter() - lastSlotMenuTime < menuClickGuardMs)
        return;

    const auto positions = shownPositions();
    const int k = slotIndexAt (e.y);
    if (k >= 0 && k < positions.size())
        showSlotMenu (positions[k]);
}

int InsertChainWindow::hoverSlot() const
{
    // A row is highlighted only while a drag-and-drop is running, taken from the current pointer
    // position.
    if (! isDragAndDropActive())
        return -1;
    return slotIndexAt (getMouseXYRelative().y);
}

void InsertChainWindow::paint (juce::Graphics& g)
{
    const int W = getWidth();
    auto* modern = ModernLookAndFeel::getDefault();
    const bool light = modern != nullptr && ! modern->isDark();
    const auto text = light ? juce::Colour (0xff000000) : juce::Colour (0xffffffff);

    // The light theme, the dark modern theme and the absence of a modern look each get their own
    // background.
    g.fillAll (light ? juce::Colour (0xfff8f9fa) : modern != nullptr ? juce::Colour (modern->cChassis1) : juce::Colour (0xff222222));

    g.setColour (text);
    g.setFont (juce::Font ("sans-serif", 16.0f, juce::Font::bold));
    g.drawText (getName(), 0, 0, W, 40, juce::Justification::centred, true);

    g.setColour (text.withAlpha ((juce::uint8) 26));
    g.fillRect (10, 40, W - 20, 1);

    g.setFont (juce::Font ("sans-serif", 14.0f, juce::Font::bold));

    const int hover = hoverSlot();
    const auto positions = shownPositions();
    const auto& list = chain();

    // All numSlots rows are drawn whether or not they hold an entry.
    for (int k = 0; k < numSlots; ++k)
    {
        const int y = firstSlotY + slotPitch * k;
        const juce::Rectangle<float> body (10.0f, (float) y, (float) (W - 20), (float) slotHeight);

        g.setColour (modern == nullptr ? juce::Colour (0xff151515) : light ? juce::Colour (0xffffffff) : juce::Colour (0xff1a1a1a));
        g.fillRoundedRectangle (body, 4.0f);

        if (k == hover)
        {
            g.setColour (juce::Colour (0xffffa500).withAlpha ((juce::uint8) 76));
            g.drawRoundedRectangle (body, 4.0f, 2.0f);
        }
        else
        {
            g.setColour (modern == nullptr ? juce::Colour (0xff808080) : light ? juce::Colour (0xffbdc3c7) : juce::Colour (0xff444444));
            g.drawRoundedRectangle (body, 4.0f, 1.0f);
        }

        // An occupied row gets a tinted fill: red while bypassed, green otherwise. The name is
        // drawn on the left and the state on the right.
        if (k < positions.size() && list[(size_t) positions[k]] != nullptr)
        {
            const auto& slot = *list[(size_t) positions[k]];
            g.setColour (slot.bypass ? juce::Colour (0xffff0000).withAlpha ((juce::uint8) 128)
                                     : juce::Colour (0xff90ee90).withAlpha ((juce::uint8) 51));
            g.fillRoundedRectangle (12.0f, (float) y + 2.0f, (float) juce::jmax (0, W - 24), 31.0f, 3.0f);

            g.setColour (slot.bypass ? juce::Colour (0xff808080) : text);
            g.drawText (slot.name, 20, y, juce::jmax (0, W - 40), slotHeight, juce::Justification::centredLeft, true);
            g.setFont (12.0f);
            g.drawText (slot.bypass ? "[BYP]" : "[ON]", 15, y, juce::jmax (0, W - 30), slotHeight,
                        juce::Justification::centredRight, false);
            g.setFont (14.0f);
        }
        else
        {
            // Every empty row shows the add caption, though mouseDown opens the library only from
            // the first one.
            g.setColour (juce::Colour (0xff808080));
            g.drawText (RackIds::addInsert, body, juce::Justification::centred, true);
        }
    }
}

bool InsertChainWindow::keyPressed (const juce::KeyPress& key)
{
    // The keys the main window's menus show work here too.
    return handleSecondaryWindowKey (key, *this) || MenuShortcuts::runInMainWindow (key);
}

void InsertChainWindow::closeButtonPressed()
{
    // The window owns itself, so nothing may use it after this point.
    delete this;
}

void InsertChainWindow::timerCallback()
{
    // This repaint drives the polling set up in the constructor.
    repaint();
}
