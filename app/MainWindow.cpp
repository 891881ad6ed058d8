/*
 * Creates the single document window around the processor's editor and keeps its resize limits
 * equal to the editor's, widened by the border around the content. It sizes the window so that the
 * window and its frame together fill the primary display's user area. The window manager reports
 * the frame only after the shown window has been framed, so fitToWorkArea fits once and, while the
 * frame is still unknown, the timer polls until the frame appears or the polls run out.
 */
#include "app/MainWindow.h"

#include "engine/TavrelDelayAudioProcessor.h"

namespace
{
// How long a shown window waits for the window manager's frame: without a window manager (or
// with one that draws no frame) there is none to wait for.
constexpr int framePollIntervalMs = 100;
// Fifty polls at 100 ms give up after five seconds.
constexpr int framePolls = 50;
} // namespace

MainWindow::MainWindow (const juce::String& title, TavrelDelayAudioProcessor& processor)
    : juce::DocumentWindow (title, juce::Colour (0xff000000), juce::DocumentWindow::allButtons, true)
{
    setUsingNativeTitleBar (true);
    setResizable (true, true);

    // Owned content: the window deletes the editor with itself.
    setContentOwned (processor.createEditor(), true);
    applyContentLimits();

    fitToWorkArea();
    setVisible (true);
}

void MainWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplication::getInstance())
        app->systemRequestedQuit();
}

void MainWindow::focusGained (FocusChangeType)
{
    // hasKeyboardFocus (false) is true only when the window itself, not a child, holds the focus,
    // so focus already inside the editor is left where it is.
    if (auto* content = getContentComponent(); content != nullptr && content->isShowing() && hasKeyboardFocus (false))
        content->grabKeyboardFocus();
}

void MainWindow::minimisationStateChanged (bool isNowMinimised)
{
    // Insert, plug-in, instrument and device windows go and come back with the main window; one
    // the user minimised stays minimised.
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
        if (auto* window = juce::TopLevelWindow::getTopLevelWindow (i);
            window != nullptr && window != this && ! MinimisedWindowWatch::isHiddenWhileMinimised (*window))
            window->setVisible (! isNowMinimised);
}

void MainWindow::resized()
{
    juce::DocumentWindow::resized();

    // The menu bar comes and goes after construction; the content keeps its own minimum.
    applyContentLimits();
}

void MainWindow::applyContentLimits()
{
    auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (getContentComponent());
    auto* limits = editor != nullptr ? editor->getConstrainer() : nullptr;

    if (limits == nullptr)
        return;

    // The border holds the menu bar and any other space around the content; an editor minimum of
    // 800 x 600 with a 24-pixel menu bar on top gives 800 x 624.
    const auto border = getContentComponentBorder();
    const auto width = border.getLeftAndRight();
    const auto height = border.getTopAndBottom();
    // Returns when the window's limits already match, so repeated resized calls do not set the
    // same limits again.
    if (const auto* own = getConstrainer();
        own != nullptr && own->getMinimumWidth() == limits->getMinimumWidth() + width
        && own->getMinimumHeight() == limits->getMinimumHeight() + height
        && own->getMaximumWidth() == limits->getMaximumWidth() + width
        && own->getMaximumHeight() == limits->getMaximumHeight() + height)
        return;

    setResizeLimits (limits->getMinimumWidth() + width, limits->getMinimumHeight() + height,
                     limits->getMaximumWidth() + width, limits->getMaximumHeight() + height);
}

void MainWindow::fitToWorkArea()
{
    // While the frame is unknown, getKnownFrame is empty and the window takes the whole user area
    // itself.
    setBounds (getKnownFrame().subtractedFrom (getMainUserArea()));

    if (getKnownFrame().isEmpty())
    {
        framePollsLeft = framePolls;
        startTimer (framePollIntervalMs);
    }
}

void MainWindow::timerCallback()
{
    if (! getKnownFrame().isEmpty())
    {
        stopTimer();
        setBounds (getKnownFrame().subtractedFrom (getMainUserArea()));
        return;
    }

    // After the last poll the timer stops and the first fit stays in place.
    if (--framePollsLeft <= 0)
        stopTimer();
}

juce::BorderSize<int> MainWindow::getKnownFrame() const
{
    if (auto* peer = getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
            return *frame;

    return {};
}

juce::Rectangle<int> MainWindow::getMainUserArea()
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea;

    // A fixed area is used when no primary display is reported.
    return {0, 0, 1280, 800};
}
