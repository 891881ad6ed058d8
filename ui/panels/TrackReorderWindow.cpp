/*
 * Shows a floating window that lists the open reel's tracks as rows, and dragging one row onto
 * another swaps those two tracks in the processor. Each row is both a drag source and a drop
 * target. A drop calls swapRows, which asks the processor to swap, fires the callback and then
 * rebuilds every row asynchronously once the drop handler has returned. A 250 ms timer compares
 * the shown reel name and track count with the processor's. If the reel is gone the window deletes
 * itself, and if another reel is open the rows are rebuilt. Keys the window doesn't handle are
 * forwarded to the main window's menu shortcuts.
 */
#include "ui/panels/TrackReorderWindow.h"

#include "engine/TavrelDelayAudioProcessor.h"
#include "storage/StorageIds.h"
#include "ui/deck/MenuShortcuts.h"
#include "ui/deck/TavrelDelayAudioProcessorEditor.h"

namespace
{
// A reel counts as named when its name is neither empty nor the untitled placeholder; the timer
// uses this to tell an ejected reel from a different one.
bool isNamedReel (const juce::String& name)
{
    return name.isNotEmpty() && name != StorageIds::untitledReelName;
}

/** Brings the next top-level window to the front with keyboard focus. */
void focusNextTopLevelWindow (juce::Component& current)
{
    const int count = juce::TopLevelWindow::getNumTopLevelWindows();

    // Finds this window's index, then walks forward with wrap-around, e.g. with 3 windows and this
    // one at 2 it tries 0 then 1, raising the first visible one; if this window isn't listed
    // nothing happens.
    for (int i = 0; i < count; ++i)
    {
        if (juce::TopLevelWindow::getTopLevelWindow (i) != &current)
            continue;

        for (int step = 1; step < count; ++step)
            if (auto* next = juce::TopLevelWindow::getTopLevelWindow ((i + step) % count);
                next != nullptr && next->isVisible())
            {
                next->toFront (true);
                return;
            }
    }
}
} // namespace

// Rows are built before positioning because rebuildRows sets the window size that the centring
// then uses.
TrackReorderWindow::TrackReorderWindow (TavrelDelayAudioProcessor& p, std::function<void()> callback)
    : juce::DocumentWindow ("Reorder Tracks", juce::Colours::black, juce::DocumentWindow::closeButton, true),
      onTracksSwapped (std::move (callback)), processor (p)
{
    setUsingNativeTitleBar (true);
    rebuildRows();

    setResizable (false, false);
    constrainer.attachTo (*this);

    // Over the middle of the main window the command came from, not in the screen's corner
    // over the menu bar; kept on the screen when that window is partly off it.
    const auto size = getBounds().withZeroOrigin();
    if (auto* editor = TavrelDelayAudioProcessorEditor::findInWindow (&processor))
        setBoundsConstrained (size.withCentre (editor->getTopLevelComponent()->getScreenBounds().getCentre()));
    else
        centreWithSize (getWidth(), getHeight());

    setAlwaysOnTop (true);
    setVisible (true);
    // Polls four times a second whether the open reel still matches what the rows show.
    startTimer (250);
}

// Content is cleared before the rows and holder are freed, because the viewport shows rowHolder
// without owning it.
TrackReorderWindow::~TrackReorderWindow()
{
    stopTimer();
    setConstrainer (nullptr);
    clearContentComponent();
    rows.clear();
    rowHolder.reset();
}

void TrackReorderWindow::rebuildRows()
{
    // The old holder stays alive until the new viewport has replaced the old one as content, since
    // the old viewport still views it.
    auto oldHolder = std::move (rowHolder);
    rowHolder = std::make_unique<juce::Component>();

    auto* viewport = new juce::Viewport();
    viewport->setViewedComponent (rowHolder.get(), false);
    setContentOwned (viewport, false);
    rows.clear();
    oldHolder.reset();

    shownReel = processor.getReelName();
    // Only tracks present in both the count and the container are listed, e.g. numTracks 8 with 6
    // tracks shows 6.
    shownTracks = juce::jmin (processor.numTracks, (int)processor.tracks.size());

    for (int i = 0; i < shownTracks; ++i)
    {
        auto name = processor.parameters.state.getProperty ("TrackName_" + juce::String (i + 1)).toString();
        if (name.isEmpty())
            name = "(Untitled)";

        auto* row = rows.add (new TrackRow (i, name, *this));
        rowHolder->addAndMakeVisible (row);
        row->setBounds (0, rowHeight * i, rowWidth, rowHeight);
    }

    rowHolder->setSize (rowWidth, rowHeight * shownTracks);

    const auto border = getContentComponentBorder();
    // Content height is capped at 800 pixels and the viewport scrolls beyond that, e.g. rows
    // totalling 1200 pixels give an 800-pixel view.
    setSize (rowWidth + border.getLeftAndRight(), juce::jmin (rowHeight * shownTracks, 800) + border.getTopAndBottom());
    constrainer.preferredWidth = getWidth();
    constrainer.preferredHeight = getHeight();
}

bool TrackReorderWindow::showsOpenReel() const
{
    return processor.getReelName() == shownReel &&
           juce::jmin (processor.numTracks, (int)processor.tracks.size()) == shownTracks;
}

void TrackReorderWindow::swapRows (int sourceIndex, int targetIndex)
{
    // Rejects stale drops made after the reel changed since the rows were built, as well as
    // self-swaps and indices outside the shown range.
    const bool valid = showsOpenReel() && sourceIndex != targetIndex && sourceIndex >= 0 && targetIndex >= 0 &&
                       sourceIndex < shownTracks && targetIndex < shownTracks;

    if (valid)
        processor.swapTracks (sourceIndex, targetIndex);

    // The drop handler of a row runs now: the rows are rebuilt once it has returned.
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<TrackReorderWindow> (this)]
        {
            // The SafePointer yields null if the window was deleted before this runs, so a closed
            // window is never rebuilt.
            if (auto* window = safe.getComponent())
            {
                window->rebuildRows();
                window->repaint();
            }
        });

    // The callback fires only for a real swap, and it runs before the deferred rebuild.
    if (valid && onTracksSwapped)
        onTracksSwapped();
}

void TrackReorderWindow::timerCallback()
{
    if (showsOpenReel())
        return;

    // Ejected: nothing left to reorder. Another reel: show its tracks.
    if (! isNamedReel (processor.getReelName()))
    {
        // The timer stops first so no later tick queues a second delete, and the deletion is
        // deferred out of the timer callback.
        stopTimer();
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<TrackReorderWindow> (this)]
                                         { delete safe.getComponent(); });
        return;
    }

    rebuildRows();
}

void TrackReorderWindow::closeButtonPressed()
{
    // The window deletes itself, so callers must not touch members afterwards.
    delete this;
}

bool TrackReorderWindow::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        closeButtonPressed();
        return true;
    }

    const auto tab = key.getKeyCode() == juce::KeyPress::tabKey;
    // Ctrl+Tab or Alt+Tab cycles to the next visible top-level window instead of reaching the menu
    // shortcuts.
    if (tab && (key.getModifiers().isCtrlDown() || key.getModifiers().isAltDown()))
    {
        focusNextTopLevelWindow (*this);
        return true;
    }

    // Any other key goes to the main window's shortcuts, and their result says whether it was
    // handled.
    return MenuShortcuts::runInMainWindow (key);
}

//==============================================================================
TrackReorderWindow::TrackRow::TrackRow (int index, const juce::String& name, TrackReorderWindow& owner)
    : trackIndex (index), trackName (name), window (owner)
{
    // The ID is the index as text, e.g. "3" for the fourth track.
    setComponentID (juce::String (index));
}

void TrackReorderWindow::TrackRow::paint (juce::Graphics& g)
{
    g.fillAll (highlighted ? juce::Colour (0xffffa500).withAlpha ((juce::uint8)76) : juce::Colour (0xff2b2b2b));
    g.setColour (juce::Colours::black);
    g.drawRect (getLocalBounds(), 1);

    g.setColour (juce::Colours::white);
    g.setFont (14.0f);
    g.drawText ("Track " + juce::String (trackIndex + 1) + ": " + trackName,
                juce::Rectangle<int> (10, 0, getWidth() - 20, getHeight()), juce::Justification::centredLeft);

    g.setColour (juce::Colour (0xff808080));
    // Draws two 2-pixel grey bars, 20 and 24 pixels in from the right, inset 10 pixels top and
    // bottom and clamped at zero height for short rows.
    for (const int x : {getWidth() - 20, getWidth() - 24})
        g.fillRect (juce::Rectangle<int> (x, 10, 2, juce::jmax (0, getHeight() - 20)));
}

void TrackReorderWindow::TrackRow::mouseDown (const juce::MouseEvent&)
{
    // A drag starts only when some parent is a DragAndDropContainer, and a snapshot of the row is
    // used as the drag image.
    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
        container->startDragging (dragDescription, this,
                                  juce::ScaledImage (createComponentSnapshot (getLocalBounds(), true, 1.0f)), false);
}

bool TrackReorderWindow::TrackRow::isInterestedInDragSource (const SourceDetails& details)
{
    // Accepts only drags carrying the rows' description string.
    return details.description.toString() == dragDescription;
}

void TrackReorderWindow::TrackRow::itemDragEnter (const SourceDetails&)
{
    highlighted = true;
    repaint();
}

void TrackReorderWindow::TrackRow::itemDragExit (const SourceDetails&)
{
    highlighted = false;
    repaint();
}

void TrackReorderWindow::TrackRow::itemDropped (const SourceDetails& details)
{
    highlighted = false;
    repaint();

    // Drops from components that are not rows, or onto the row they came from, are ignored.
    auto* source = dynamic_cast<TrackRow*> (details.sourceComponent.get());
    if (source == nullptr || source->trackIndex == trackIndex)
        return;

    window.swapRows (source->trackIndex, trackIndex);
}
