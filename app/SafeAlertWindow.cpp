#include "app/SafeAlertWindow.h"

namespace
{
constexpr int displayCheckIntervalMs = 300;

const juce::Displays::Display* findMainDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
}

/** The framework's order puts an alert window's buttons first, so a dialog that asks for a name
    would open with the keys going to a button: typing would go nowhere and Return would answer
    with the name unchanged. Here the window's first text field comes first; the text fields
    select their text when they take the focus, so typing replaces it. */
class FieldFirstTraverser : public juce::KeyboardFocusTraverser
{
public:
    explicit FieldFirstTraverser (juce::Component& windowToServe) : window (windowToServe) {}

    juce::Component* getDefaultComponent (juce::Component* parent) override
    {
        if (parent == &window)
            for (auto* child : window.getChildren())
                if (auto* field = dynamic_cast<juce::TextEditor*> (child);
                    field != nullptr && field->isShowing() && field->isEnabled() && field->getWantsKeyboardFocus())
                    return field;

        return juce::KeyboardFocusTraverser::getDefaultComponent (parent);
    }

private:
    juce::Component& window;
};
} // namespace

SafeAlertWindow::SafeAlertWindow (const juce::String& title, const juce::String& message,
                                  juce::MessageBoxIconType iconType)
    : juce::AlertWindow (title, message, iconType, nullptr)
{
    if (auto* display = findMainDisplay())
        lastUserArea = display->userArea;

    setAlwaysOnTop (true);
    startTimer (displayCheckIntervalMs);
}

SafeAlertWindow::~SafeAlertWindow()
{
    focusReturn.giveBack (*this);
}

void SafeAlertWindow::visibilityChanged()
{
    // Before the framework's handling, which brings the window to the front with the focus.
    if (isVisible())
        noteFocusBefore (*this, focusReturn);

    juce::AlertWindow::visibilityChanged();
}

void SafeAlertWindow::noteFocusBefore (const juce::Component& window, KeyboardFocusReturn& focusReturn)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    auto* asking = focused != nullptr ? dynamic_cast<SafeAlertWindow*> (focused->getTopLevelComponent()) : nullptr;

    if (asking != nullptr && asking != &window)
        focusReturn.takeOver (asking->focusReturn);
    else
        focusReturn.noteFocusBefore (window);
}

juce::Button* SafeAlertWindow::findButtonFor (int keyCode) const
{
    for (auto* child : getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->isEnabled()
                                                               && button->isRegisteredForShortcut (juce::KeyPress (keyCode)))
            return button;

    return nullptr;
}

bool SafeAlertWindow::keyPressed (const juce::KeyPress& key)
{
    for (const auto code : {juce::KeyPress::returnKey, juce::KeyPress::escapeKey})
    {
        if (! key.isKeyCode (code))
            continue;

        if (auto* button = findButtonFor (code))
        {
            button->triggerClick();
            return true;
        }
    }

    return juce::AlertWindow::keyPressed (key);
}

void SafeAlertWindow::userTriedToCloseWindow()
{
    if (auto* button = findButtonFor (juce::KeyPress::escapeKey))
    {
        button->triggerClick();
        return;
    }

    juce::AlertWindow::userTriedToCloseWindow();
}

void SafeAlertWindow::timerCallback()
{
    checkMainDisplay (findMainDisplay());
    keepTheKeys();
}

void SafeAlertWindow::keepTheKeys()
{
    // On a busy machine the window's first request for the keys can go out before the window
    // manager has put it on screen, and is lost: the keys stay with the window it blocks, where
    // Return and Escape do nothing. While the user is still in this program, it asks again. A
    // window of another program that has the keys keeps them.
    auto* peer = getPeer();
    if (peer == nullptr || peer->isFocused() || ! isShowing() || juce::Component::getCurrentlyModalComponent() != this)
        return;

    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
    {
        if (auto* other = juce::ComponentPeer::getPeer (i); other != peer && other->isFocused())
        {
            toFront (true); // asks the window system for the keys too
            return;
        }
    }
}

void SafeAlertWindow::checkMainDisplay (const juce::Displays::Display* mainDisplay)
{
    if (mainDisplay == nullptr || mainDisplay->userArea == lastUserArea)
        return;

    lastUserArea = mainDisplay->userArea;

    if (! isVisible())
        return;

    // Centred in the area just seen rather than through the framework's centring, which asks the
    // display list again and could see a layout that changed once more in between.
    const auto area = getParentComponent() != nullptr ? getParentComponent()->getLocalBounds() : lastUserArea;
    setBounds (area.getCentreX() - getWidth() / 2, area.getCentreY() - getHeight() / 2, getWidth(), getHeight());
    repaint();
}

std::unique_ptr<juce::ComponentTraverser> SafeAlertWindow::createKeyboardFocusTraverser()
{
    return std::make_unique<FieldFirstTraverser> (*this);
}
