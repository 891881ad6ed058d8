/*
 * Builds the program's alert dialogs and finds the ones already open. create makes a
 * SafeAlertWindow whose "bodyText" property holds the message, addButton gives it buttons with
 * Return and Escape keys, and show runs it modally and deletes it after its callback; ask and
 * notify chain these three steps. checkBeforeAnswering replaces a button's click so that a refusal
 * text keeps the dialog open. The two find functions walk the modal component stack from the top
 * to pick out alert windows.
 */
#include "ui/deck/FlowDialog.h"

#include "app/KeyboardFocusReturn.h"

#include <memory>

namespace FlowDialog
{
// Any number other than 1, 2 or 3 (negatives included) falls to the default and gives no icon.
juce::MessageBoxIconType iconFor (int iconType) noexcept
{
    switch (iconType)
    {
        case 1:
            return juce::MessageBoxIconType::QuestionIcon;
        case 2:
            return juce::MessageBoxIconType::WarningIcon;
        case 3:
            return juce::MessageBoxIconType::InfoIcon;
        default:
            return juce::MessageBoxIconType::NoIcon;
    }
}

SafeAlertWindow* create (const juce::String& title, const juce::String& message, int iconType, juce::LookAndFeel* look)
{
    // The caller owns the new dialog until it is handed to show, which takes over its deletion.
    auto* dialog = new SafeAlertWindow (title, message, iconFor (iconType));
    dialog->getProperties().set (SafeAlertWindow::bodyTextProperty, message);

    if (look != nullptr)
        dialog->setLookAndFeel (look);

    return dialog;
}

void addButton (SafeAlertWindow& dialog, const juce::String& text, int result, bool returnKey)
{
    // Return goes to result 1 even when returnKey is false; for example, result 2 with returnKey
    // false gets neither key.
    const auto first = result == 1 || returnKey ? juce::KeyPress (juce::KeyPress::returnKey) : juce::KeyPress();
    // Only the button that answers 0 takes Escape, so a dialog without one cannot be dismissed by
    // Escape.
    const auto second = result == 0 ? juce::KeyPress (juce::KeyPress::escapeKey) : juce::KeyPress();
    dialog.addButton (text, result, first, second);
}

void show (SafeAlertWindow* dialog, std::function<void (int, SafeAlertWindow&)> onResult)
{
    // The framework is told not to delete the dialog (the last argument is false); the unique_ptr
    // in the callback deletes it once the callback has returned.
    dialog->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [dialog, callback = std::move (onResult)] (int result)
                                 {
                                     const std::unique_ptr<SafeAlertWindow> owned (dialog);
                                     // The look is taken away before the callback runs, so the
                                     // dialog no longer refers to it when it is deleted.
                                     owned->setLookAndFeel (nullptr);
                                     if (callback)
                                         callback (result, *owned);
                                 }),
                             false);
}

void checkBeforeAnswering (SafeAlertWindow& dialog, int result, std::function<juce::String()> refusal)
{
    // The text is read once, when this is called, so each refusal builds on the first message: two
    // refusals in a row show the message and the second reason, not both reasons.
    const auto message = dialog.getProperties()[SafeAlertWindow::bodyTextProperty].toString();

    for (auto* child : dialog.getChildren())
    {
        auto* button = dynamic_cast<juce::TextButton*> (child);

        // A button is matched by its command ID, which holds the result it was added with; any
        // other child is left alone.
        if (button == nullptr || button->getCommandID() != result)
            continue;

        // The button's own click would close the dialog; this one closes it only when nothing
        // is refused. The dialog owns the button, so it outlives this handler.
        button->onClick = [&dialog, result, message, refusal]
        {
            // An empty refusal function counts as no reason, so the button answers as usual.
            const auto reason = refusal ? refusal() : juce::String();

            if (reason.isEmpty())
            {
                dialog.exitModalState (result);
                return;
            }

            const auto body = message + "\n\n" + reason;
            dialog.getProperties().set (SafeAlertWindow::bodyTextProperty, body);
            dialog.setMessage (body); // lays the fields out below the longer text
            dialog.repaint();

            // Focus goes to the first text editor among the dialog's children, in child order;
            // without one, focus stays where it was.
            for (auto* field : dialog.getChildren())
                if (auto* editor = dynamic_cast<juce::TextEditor*> (field))
                {
                    editor->grabKeyboardFocus();
                    break;
                }
        };
    }
}

void ask (const juce::String& title, const juce::String& message, int iconType, const juce::String& yesText,
          juce::LookAndFeel* look, std::function<void()> onYes)
{
    auto* dialog = create (title, message, iconType, look);
    addButton (*dialog, yesText, 1);
    addButton (*dialog, "Cancel", 0);
    show (dialog,
          [yes = std::move (onYes)] (int result, SafeAlertWindow&)
          {
              // Escape and Cancel answer 0, so onYes runs only for the yesText button.
              if (result == 1 && yes)
                  yes();
          });
}

void notify (const juce::String& title, const juce::String& message, int iconType, juce::LookAndFeel* look,
             std::function<void()> onDismissed)
{
    auto* dialog = create (title, message, iconType, look);
    // Both keys go to the one button, so Return and Escape both dismiss the notice, and
    // onDismissed runs whatever the result.
    dialog->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
    show (dialog,
          [done = std::move (onDismissed)] (int, SafeAlertWindow&)
          {
              if (done)
                  done();
          });
}

void systemNotice (const juce::String& title, const juce::String& message, juce::MessageBoxIconType icon)
{
    // The notice is a plain juce::AlertWindow, entered with deletion on dismissal (the last
    // argument is true), so nothing here deletes it.
    auto* notice = new juce::AlertWindow (title, message, icon);
    notice->getProperties().set (SafeAlertWindow::bodyTextProperty, message);
    notice->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));

    // Dismissed, it gives the keys back as the program's own notices do (before it is deleted).
    KeyboardFocusReturn focusReturn;
    focusReturn.noteFocusBefore (*notice);
    notice->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [focusReturn, closing = juce::Component::SafePointer<juce::Component> (notice)] (int)
                                 {
                                     if (closing != nullptr)
                                         focusReturn.giveBack (*closing);
                                 }),
                             true);
}

juce::AlertWindow* findOpenDialog (const juce::String& title)
{
    // Index 0 is the dialog on top.
    auto* modal = juce::ModalComponentManager::getInstance();
    for (int i = 0; i < modal->getNumModalComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (modal->getModalComponent (i)))
            if (title.isEmpty() || alert->getName() == title)
                return alert;

    return nullptr;
}

juce::AlertWindow* findOpenQuestion()
{
    auto* modal = juce::ModalComponentManager::getInstance();
    for (int i = 0; i < modal->getNumModalComponents(); ++i)
    {
        // Modal components that are not alert windows, such as file dialogs, are skipped.
        auto* alert = dynamic_cast<juce::AlertWindow*> (modal->getModalComponent (i));
        if (alert == nullptr)
            continue;

        // Its message is a label of the framework's (for screen readers).
        int buttons = 0;
        bool onlyButtonsAndText = true;
        for (auto* child : alert->getChildren())
        {
            if (dynamic_cast<juce::Button*> (child) != nullptr)
                ++buttons;
            else if (dynamic_cast<juce::Label*> (child) == nullptr)
                onlyButtonsAndText = false;
        }

        // Exactly one button with only labels beside it is a notice and is passed over. A window
        // with no buttons (a progress window without Cancel) or with extra children such as text
        // fields counts as a question.
        if (buttons != 1 || ! onlyButtonsAndText)
            return alert;
    }

    return nullptr;
}
} // namespace FlowDialog
