/*
 * Top-level window that holds the drum pads. It remembers its size in the static lastPadsSize,
 * which all instances share, so a reopened window comes back at the last size. The constructor
 * sizes the content from that value and hands setup to RhythmBreakoutWindow::openBreakoutWindow,
 * with a 500 x 200 minimum and a 16:7 aspect ratio. Closing the window deletes it.
 */
#include "ui/instruments/DrumPadsWindow.h"

#include "rack/FocusNextTopLevelWindow.h"
#include "ui/deck/MenuShortcuts.h"
#include "ui/instruments/BuiltInRhythmEditorIds.h"
#include "ui/instruments/DrumPadsComponent.h"
#include "ui/instruments/RhythmBreakoutWindow.h"

// 800 x 350 is used until a window has been resized.
juce::Rectangle<int> DrumPadsWindow::lastPadsSize{0, 0, 800, 350};

DrumPadsWindow::DrumPadsWindow (TavrelDelayAudioProcessor& processor, InstrumentPlugin* slot)
    : juce::DocumentWindow (RhythmEditorIds::padsTitle, juce::Colour (0xff2b2b2b), juce::DocumentWindow::allButtons, true)
{
    auto* content = new DrumPadsComponent (processor, slot);
    content->setSize (lastPadsSize.getWidth(), lastPadsSize.getHeight());
    // The window owns the pads component from here on.
    setContentOwned (content, true);
    RhythmBreakoutWindow::openBreakoutWindow (*this, constrainer, lastPadsSize, {0, 0, 500, 200}, 16.0 / 7.0);
}

DrumPadsWindow::~DrumPadsWindow()
{
    // Deletes the owned pads before the DocumentWindow base is destroyed.
    clearContentComponent();
}

DrumPadsComponent* DrumPadsWindow::getPads() const
{
    return dynamic_cast<DrumPadsComponent*> (getContentComponent());
}

void DrumPadsWindow::resized()
{
    juce::DocumentWindow::resized();
    // Only sizes wider than 200 px from a visible, unminimised window are remembered, so hiding or
    // minimising does not overwrite the stored size.
    if (getWidth() > 200 && ! isMinimised() && isVisible())
        lastPadsSize = {0, 0, getWidth(), getHeight()};
}

bool DrumPadsWindow::keyPressed (const juce::KeyPress& key)
{
    // The keys the main window's menus show work here too.
    return handleSecondaryWindowKey (key, *this) || MenuShortcuts::runInMainWindow (key);
}

void DrumPadsWindow::closeButtonPressed()
{
    // The window must have been created with new, and nothing may use it after it is closed.
    delete this;
}
