/*
 * Opens the rhythm breakout grid in its own resizable, always-on-top window at a fixed 11 : 7
 * aspect ratio. A static keeps the last sequencer window's size, so the next window opens at it.
 * openBreakoutWindow does the setup for a given window and constrainer: it fits the size to the
 * display, sets limits and ratio, then shows and focuses the content. Closing deletes the window.
 */
#include "ui/instruments/RhythmBreakoutWindow.h"

#include "rack/FocusNextTopLevelWindow.h"
#include "ui/deck/MenuShortcuts.h"
#include "ui/instruments/BuiltInRhythmEditorIds.h"
#include "ui/instruments/RhythmBreakoutComponent.h"

// Only width and height are used; 1100 by 700 is itself 11 : 7.
juce::Rectangle<int> RhythmBreakoutWindow::lastSequencerSize{0, 0, 1100, 700};

RhythmBreakoutWindow::RhythmBreakoutWindow (TavrelDelayAudioProcessor& processor, InstrumentPlugin* slot)
    : juce::DocumentWindow (RhythmEditorIds::sequencerTitle, juce::Colour (0xff2b2b2b), juce::DocumentWindow::allButtons, true)
{
    auto* content = new RhythmBreakoutComponent (processor, slot);
    // The content is sized before being owned with resize-to-fit, so the window takes this size.
    content->setSize (lastSequencerSize.getWidth(), lastSequencerSize.getHeight());
    setContentOwned (content, true);
    openBreakoutWindow (*this, constrainer, lastSequencerSize, {0, 0, 700, 400}, 11.0 / 7.0);
}

RhythmBreakoutWindow::~RhythmBreakoutWindow()
{
    clearContentComponent();
}

void RhythmBreakoutWindow::openBreakoutWindow (juce::DocumentWindow& window, SafeWindowConstrainer& constrainer,
                                               juce::Rectangle<int> size, juce::Rectangle<int> minSize, double aspectRatio)
{
    window.setUsingNativeTitleBar (true);
    // Always on top rather than given the active window as native parent: on Linux a native
    // parent embeds the window inside the other one.
    window.setResizable (true, true);

    int width = size.getWidth();
    int height = size.getHeight();
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
    {
        // Each side is clipped to the display less 40 px. Example: a 1024 by 600 area gives 984 by
        // 560.
        width = juce::jmin (width, display->userArea.getWidth() - 40);
        height = juce::jmin (height, display->userArea.getHeight() - 40);
    }
    window.centreWithSize (width, height);

    // Size limits run from minSize to 3000 by 1600.
    constrainer.setSizeLimits (minSize.getWidth(), minSize.getHeight(), 3000, 1600);
    constrainer.setFixedAspectRatio (aspectRatio);
    window.setConstrainer (&constrainer);
    constrainer.targetWindow = &window;
    constrainer.preferredWidth = window.getWidth();
    constrainer.preferredHeight = window.getHeight();

    window.setBounds (window.getBounds());
    window.setAlwaysOnTop (true);
    window.setVisible (true);
    // Focus goes to the content so keys reach the window's keyPressed.
    if (auto* content = window.getContentComponent())
        content->grabKeyboardFocus();
}

RhythmBreakoutComponent* RhythmBreakoutWindow::getBreakout() const
{
    return dynamic_cast<RhythmBreakoutComponent*> (getContentComponent());
}

void RhythmBreakoutWindow::resized()
{
    juce::DocumentWindow::resized();
    // Only a visible, unminimised window wider than 200 updates the remembered size.
    if (getWidth() > 200 && ! isMinimised() && isVisible())
        lastSequencerSize = {0, 0, getWidth(), getHeight()};
}

bool RhythmBreakoutWindow::keyPressed (const juce::KeyPress& key)
{
    // The keys the main window's menus show work here too.
    return handleSecondaryWindowKey (key, *this) || MenuShortcuts::runInMainWindow (key);
}

void RhythmBreakoutWindow::closeButtonPressed()
{
    // The window owns itself: nothing may touch it after this returns.
    delete this;
}
