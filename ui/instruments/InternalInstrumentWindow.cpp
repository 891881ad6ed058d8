/*
 * Shows a built-in instrument's editor in its own always-on-top window. The editor sits in a
 * scaling wrapper at its design size, and a fixed-aspect constrainer holds the window at those
 * proportions. Each kind's width is kept in a file-level array indexed by the kind's
 * rememberIndex: the constructor reads it to open there, and resized and resizeKeepingAspect write
 * it. The editor calls back into resizeKeepingAspect when its design height changes with the
 * keyboard strip. A timer closes the window once the processor no longer lists the shown slot, and
 * closing deletes the window itself.
 */
#include "ui/instruments/InternalInstrumentWindow.h"

#include "rack/FocusNextTopLevelWindow.h"
#include "ui/deck/MenuShortcuts.h"
#include "ui/instruments/InstrumentScalingWrapper.h"
#include "ui/instruments/InstrumentUiState.h"

#include <array>

namespace
{
// Widths at or below this are neither remembered nor reused, so an unset entry (0) falls back to
// the kind's default width.
constexpr int rememberThreshold = 200;
// Pixels kept free inside the display's user area when the window is fitted to it.
constexpr int displayMargin = 100;

// One width per rememberIndex, 0 meaning none yet; the index is used unchecked, so it must stay
// below the array's size of 5.
std::array<int, 5> rememberedWidths{};

// Sizes at the design proportions, truncated. Multiplying first keeps exact proportions exact
// (1350 wide at 1350 : 500 is 500 high, not 499.99...).
int heightAt (int width, int designWidth, int designHeight)
{
    return (int)((double)width * designHeight / designWidth);
}

int widthAt (int height, int designWidth, int designHeight)
{
    // Example: 500 high at 1350 : 500 gives 1350 wide.
    return (int)((double)height * designWidth / designHeight);
}
} // namespace

// When set, this replaces the primary display's user area in all fitting below.
std::function<juce::Rectangle<int>()> InternalInstrumentWindow::mainDisplayUserArea;

// An empty rectangle comes back when there is neither a hook nor a primary display; callers then
// skip fitting to the display.
juce::Rectangle<int> InternalInstrumentWindow::userArea()
{
    if (mainDisplayUserArea)
        return mainDisplayUserArea();
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea;
    return {};
}

int InternalInstrumentWindow::getRememberedWidth (int builtInType)
{
    // Returns 0 for a kind whose window has not yet been wider than rememberThreshold.
    return rememberedWidths[(size_t)InstrumentEditorFactory::describe (builtInType).rememberIndex];
}

void InternalInstrumentWindow::forgetRememberedWidths()
{
    rememberedWidths.fill (0);
}

InternalInstrumentWindow::InternalInstrumentWindow (TavrelDelayAudioProcessor& processorToUse, InstrumentPlugin& slotToShow)
    : juce::DocumentWindow (InstrumentEditorFactory::describe (slotToShow.builtInType).windowTitle,
                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::closeButton),
      slot (&slotToShow),
      kind (InstrumentEditorFactory::describe (slotToShow.builtInType)),
      processor (&processorToUse)
{
    // The window holds the processor's own entry for this slot, so the slot outlives the editor
    // (see the destructor); if the slot is not listed, heldSlot stays null and no timer runs.
    for (const auto& entry : processorToUse.instruments)
        if (entry.get() == slot)
            heldSlot = entry;

    // The editor may call back after the window is gone; the safe pointer then turns the call into
    // nothing.
    juce::Component::SafePointer<InternalInstrumentWindow> self (this);
    auto editor = InstrumentEditorFactory::createEditor (processorToUse, slotToShow,
                                                         [self, dw = kind.designWidth, bh = kind.baseHeight]
                                                         {
                                                             if (self != nullptr)
                                                                 self->resizeKeepingAspect (dw, bh);
                                                         });

    const int designWidth = kind.designWidth;
    const int designHeight = InstrumentEditorFactory::designHeight (kind);

    // The native title bar first, so the window fits the editor's design size exactly.
    setUsingNativeTitleBar (true);
    setContentOwned (new InstrumentScalingWrapper (std::move (editor), designWidth, designHeight), true);

    // Always on top rather than attached to the main window: on Linux attaching to another
    // native window embeds this one inside it.

    const double ratio = (double)designWidth / (double)designHeight;
    constrainer.setFixedAspectRatio (ratio);

    const int remembered = rememberedWidths[(size_t)kind.rememberIndex];
    // Example: with nothing remembered and a keyboard strip at design width 1000, the window opens
    // 750 wide; a remembered 900 opens at 900.
    int width = remembered > rememberThreshold ? remembered
              : kind.hasKeyboardStrip        ? (int)(0.75 * designWidth)
                                             : designWidth;
    int height = heightAt (width, designWidth, designHeight);

    const auto area = userArea();
    if (! area.isEmpty())
    {
        // Width is fitted first, then height, each recomputing the other. Example: on a 1280 by
        // 800 area at 1350 : 500, width 1350 becomes 1180 and height 437, which already fits under
        // 700.
        if (width > area.getWidth() - displayMargin)
        {
            width = area.getWidth() - displayMargin;
            height = heightAt (width, designWidth, designHeight);
        }
        if (height > area.getHeight() - displayMargin)
        {
            height = area.getHeight() - displayMargin;
            width = widthAt (height, designWidth, designHeight);
        }
    }

    // Limits go in before the constrainer is attached and the bounds are set, so the first size is
    // already checked against them.
    setLimits (designWidth, designHeight);
    setConstrainer (&constrainer);
    setResizable (true, true);

    if (! area.isEmpty())
        setBounds (area.withSizeKeepingCentre (width, height));
    else
        centreWithSize (width, height);

    // The constrainer learns its window and the size it aims for; resizeKeepingAspect later
    // updates that size.
    constrainer.targetWindow = this;
    constrainer.preferredWidth = getWidth();
    constrainer.preferredHeight = getHeight();
    setAlwaysOnTop (true);
    setVisible (true);

    if (auto* shown = getEditor())
        shown->grabKeyboardFocus();

    // Without a held slot there is nothing to watch.
    if (heldSlot != nullptr)
        startTimer (slotCheckIntervalMs);
}

void InternalInstrumentWindow::timerCallback()
{
    // The window closes when the processor is gone or no longer lists the held entry; the timer
    // stops first because closeButtonPressed deletes this.
    if (processor != nullptr)
        for (const auto& entry : processor->instruments)
            if (entry == heldSlot)
                return;

    stopTimer();
    closeButtonPressed();
}

InternalInstrumentWindow::~InternalInstrumentWindow()
{
    // The timer stops first so no callback runs on a half-destroyed window; the slot reference is
    // released last.
    stopTimer();
    // The editor goes before the slot it shows.
    clearContentComponent();
    heldSlot.reset();
}

void InternalInstrumentWindow::setLimits (int designWidth, int designHeight)
{
    // Limits are half to twice the design size, with the maximum clipped to the user area.
    // Example: 1350 by 500 gives a minimum of 675 by 250 and a maximum of 2700 by 1000, which
    // becomes 1920 by 1000 on a 1920 by 1080 area; jmax keeps the maximum from dropping below the
    // minimum on a small display.
    const int minWidth = designWidth / 2;
    const int minHeight = heightAt (minWidth, designWidth, designHeight);
    int maxWidth = 2 * designWidth;
    int maxHeight = heightAt (maxWidth, designWidth, designHeight);

    const auto area = userArea();
    if (! area.isEmpty())
    {
        maxWidth = juce::jmin (maxWidth, area.getWidth());
        maxHeight = juce::jmin (maxHeight, area.getHeight());
    }

    constrainer.setSizeLimits (minWidth, minHeight, juce::jmax (minWidth, maxWidth), juce::jmax (minHeight, maxHeight));
}

InstrumentScalingWrapper* InternalInstrumentWindow::getWrapper() const
{
    // Null when the content is not the wrapper, as after clearContentComponent.
    return dynamic_cast<InstrumentScalingWrapper*> (getContentComponent());
}

juce::Component* InternalInstrumentWindow::getEditor() const
{
    auto* wrapper = getWrapper();
    return wrapper != nullptr ? wrapper->getContent() : nullptr;
}

void InternalInstrumentWindow::resized()
{
    juce::DocumentWindow::resized();

    // A hidden, minimised or tiny window leaves the remembered width alone.
    if (getWidth() > rememberThreshold && isVisible() && ! isMinimised())
        rememberedWidths[(size_t)kind.rememberIndex] = getWidth();
}

void InternalInstrumentWindow::resizeKeepingAspect (int designWidth, int baseHeight)
{
    const int remembered = rememberedWidths[(size_t)kind.rememberIndex];
    // The width stays and the height follows the new design proportions. Example: at width 1000
    // and a design of 1000 by 400, the height becomes 400.
    int width = remembered > rememberThreshold ? remembered : getWidth();

    const int designHeight = baseHeight + (InstrumentUiState::keyboardShown ? InstrumentEditorFactory::keyboardStripHeight : 0);
    const double ratio = (double)designWidth / (double)designHeight;

    // The wrapper's design size, the aspect ratio and the limits change before the resize, so the
    // constrainer accepts the new proportions.
    if (auto* wrapper = getWrapper())
        wrapper->setDesignSize (designWidth, designHeight);
    constrainer.setFixedAspectRatio (ratio);

    int height = heightAt (width, designWidth, designHeight);
    setLimits (designWidth, designHeight);

    const auto area = userArea();
    // Only the height is fitted here; the width then follows from it.
    if (! area.isEmpty() && height > area.getHeight() - displayMargin)
    {
        height = area.getHeight() - displayMargin;
        width = widthAt (height, designWidth, designHeight);
    }

    auto bounds = getBounds().withSize (width, height);
    // The window moves up just enough to keep its bottom on the display, never above the area's
    // top.
    if (! area.isEmpty() && bounds.getBottom() > area.getBottom())
        bounds.setY (juce::jmax (area.getY(), area.getBottom() - height));

    // A later change of display refits the window at its new proportions.
    constrainer.preferredWidth = width;
    constrainer.preferredHeight = height;
    setBoundsConstrained (bounds);

    rememberedWidths[(size_t)kind.rememberIndex] = width;
}

// The secondary-window handler goes first, then the main window's menu shortcuts; false lets the
// key travel on.
bool InternalInstrumentWindow::keyPressed (const juce::KeyPress& key)
{
    // The keys the main window's menus show work here too.
    return handleSecondaryWindowKey (key, *this) || MenuShortcuts::runInMainWindow (key);
}

void InternalInstrumentWindow::closeButtonPressed()
{
    // The window owns itself: nothing may touch it after this returns.
    delete this;
}
