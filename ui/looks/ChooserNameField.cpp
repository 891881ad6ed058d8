#include "ui/looks/ChooserNameField.h"

void ChooserNameField::takeKeys (const juce::String& chooserTitle)
{
    auto* chooser = findChooser (chooserTitle);
    auto* field = chooser != nullptr ? findNameField (*chooser) : nullptr;
    if (field == nullptr)
        return;

    // The window takes no keys itself but passes them to its first control in focus order, the
    // field, also when the window system gives it the focus later.
    chooser->setWantsKeyboardFocus (false);
    field->setExplicitFocusOrder (1);
    chooser->grabKeyboardFocus();
}

juce::FileChooserDialogBox* ChooserNameField::findChooser (const juce::String& chooserTitle)
{
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::TopLevelWindow::getTopLevelWindow (i));
            box != nullptr && box->getName() == chooserTitle)
            return box;

    return nullptr;
}

juce::TextEditor* ChooserNameField::findNameField (juce::Component& chooser)
{
    for (auto* child : chooser.getChildren())
    {
        if (auto* field = dynamic_cast<juce::TextEditor*> (child); field != nullptr && ! field->isReadOnly())
            return field;
        if (auto* inside = findNameField (*child))
            return inside;
    }

    return nullptr;
}
