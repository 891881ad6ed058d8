#include "ui/looks/ChooserNameField.h"

namespace
{
juce::Button* findButton (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            return button;
        if (auto* inside = findButton (*child, text))
            return inside;
    }

    return nullptr;
}

/** The framework's field only goes to the folder of a whole path and waits for a second Return;
    a desktop's dialog opens the file named at once. */
void openTypedPathOnReturn (juce::FileChooserDialogBox& chooser, juce::TextEditor& field, int browserFlags)
{
    auto* browser = field.findParentComponentOfClass<juce::FileBrowserComponent>();
    auto* open = browser != nullptr ? findButton (chooser, browser->getActionVerb()) : nullptr;
    if (open == nullptr)
        return;

    // The field, the browser and the button live and die with the chooser, and so does this.
    const bool foldersOnly = (browserFlags & juce::FileBrowserComponent::canSelectFiles) == 0;
    field.onReturnKey = [&field, browser, open, foldersOnly, goToTypedPath = field.onReturnKey]
    {
        // The chooser answers with the field's text taken from its folder, an absolute path as is.
        const auto typed = field.getText();
        const auto named = browser->getRoot().getChildFile (typed);
        const bool opens = typed.isNotEmpty() && (foldersOnly ? named.isDirectory()
                                                              : named.existsAsFile() && browser->isFileSuitable (named));
        if (opens && open->isEnabled())
            open->triggerClick();
        else if (goToTypedPath)
            goToTypedPath();
    };
}
} // namespace

void ChooserNameField::takeKeys (const juce::String& chooserTitle, int browserFlags)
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

    if ((browserFlags & juce::FileBrowserComponent::openMode) != 0)
        openTypedPathOnReturn (*chooser, *field, browserFlags);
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
        if (auto* field = dynamic_cast<juce::TextEditor*> (child))
            return field;
        if (auto* inside = findNameField (*child))
            return inside;
    }

    return nullptr;
}
