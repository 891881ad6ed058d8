/*
 * Builds a fixed-size, always-on-top window around a PerformanceContent for the given processor.
 * The window deletes itself from its close button, and keys pressed in it are passed to the main
 * window's menu shortcuts.
 */
#include "ui/panels/PerformanceWindow.h"

#include "ui/deck/MenuShortcuts.h"
#include "ui/panels/PerformanceContent.h"

PerformanceWindow::PerformanceWindow (TavrelDelayAudioProcessor& processor, juce::LookAndFeel* look)
    : juce::DocumentWindow ("Performance Monitor", juce::Colours::black, juce::DocumentWindow::closeButton, true)
{
    if (look != nullptr)
        setLookAndFeel (look);

    setContentOwned (new PerformanceContent (processor), true);
    setUsingNativeTitleBar (true);
    setResizable (false, false);
    // Centres the window at the size the content gave it.
    centreWithSize (getWidth(), getHeight());

    constrainer.attachTo (*this);

    // Kept above the main window (the menu bar lowers it while another program is in front).
    setAlwaysOnTop (true);
    setVisible (true);
}

PerformanceWindow::~PerformanceWindow()
{
    // Both are detached first, so the base window holds no pointer to them while it is destroyed.
    setConstrainer (nullptr);
    setLookAndFeel (nullptr);
}

void PerformanceWindow::closeButtonPressed()
{
    delete this;
}

bool PerformanceWindow::keyPressed (const juce::KeyPress& key)
{
    return MenuShortcuts::runInMainWindow (key);
}
