#include "ui/deck/MultiFileChooser.h"
#include "ui/looks/ChooserNameField.h"

#include <memory>

namespace
{
constexpr int multiFileFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles |
                               juce::FileBrowserComponent::canSelectMultipleItems;

/** JUCE's browser for several files, whose read-only name field becomes an ordinary one when the
    user types or pastes into it. The read-only field passes the key up to here. */
class TypedPathBrowser final : public juce::FileBrowserComponent
{
public:
    TypedPathBrowser (const juce::File& start, const juce::FileFilter* filter)
        : FileBrowserComponent (multiFileFlags, start, filter, nullptr)
    {
        for (auto* child : getChildren())
        {
            if (auto* box = dynamic_cast<juce::TextEditor*> (child))
                nameBox = box;
            if (auto* shown = dynamic_cast<juce::DirectoryContentsDisplayComponent*> (child))
                list = shown;
        }
    }

    bool isTyping() const { return nameBox != nullptr && ! nameBox->isReadOnly(); }

    /** The files the dialog was confirmed with: the typed one, or those picked in the list. */
    juce::Array<juce::File> confirmedFiles() const
    {
        juce::Array<juce::File> files;
        const auto count = isTyping() ? juce::jmin (1, getNumSelectedFiles()) : getNumSelectedFiles();

        for (int i = 0; i < count; ++i)
            if (const auto file = getSelectedFile (i); file.existsAsFile())
                files.addIfNotAlreadyThere (file);

        return files;
    }

    bool keyPressed (const juce::KeyPress& key) override
    {
        const auto paste = key == juce::KeyPress ('v', juce::ModifierKeys::commandModifier, 0);
        // X11 gives Delete the character DEL, which types nothing.
        const auto typed = juce::CharacterFunctions::isPrintable (key.getTextCharacter()) &&
                           ! key.getModifiers().isCommandDown() && ! key.getModifiers().isAltDown();

        if (nameBox != nullptr && nameBox->isReadOnly() && nameBox->hasKeyboardFocus (false) && (typed || paste))
        {
            startTyping();

            if (paste)
                nameBox->paste();
            else
                nameBox->insertTextAtCaret (juce::String::charToString (key.getTextCharacter()));

            return true;
        }

        return FileBrowserComponent::keyPressed (key);
    }

    void selectionChanged() override
    {
        // Files picked in the list again: the field lists them, as JUCE's own does.
        if (nameBox != nullptr && list != nullptr && list->getNumSelectedFiles() > 0)
            nameBox->setReadOnly (true);

        FileBrowserComponent::selectionChanged();
    }

private:
    void startTyping()
    {
        // The list's pick would otherwise come back as the field's text when it loses the focus.
        deselectAllFiles();
        nameBox->setReadOnly (false);
        nameBox->clear();
    }

    juce::TextEditor* nameBox = nullptr;
    juce::DirectoryContentsDisplayComponent* list = nullptr;
};

/** The dialog and everything it shows, alive until its answer has been handed on. */
struct OwnDialog
{
    OwnDialog (const juce::String& title, const juce::File& start, const juce::String& patterns)
        : filter (patterns, "*", {}), browser (start, &filter),
          box (title, {}, browser, false, browser.findColour (juce::AlertWindow::backgroundColourId))
    {
    }

    juce::WildcardFileFilter filter;
    TypedPathBrowser browser;
    juce::FileChooserDialogBox box;
};
} // namespace

void MultiFileChooser::launch (const juce::String& title, const juce::File& start, const juce::String& patterns,
                               Callback chosen)
{
    if (juce::FileChooser::isPlatformDialogAvailable())
    {
        auto chooser = std::make_shared<juce::FileChooser> (title, start, patterns);
        chooser->launchAsync (multiFileFlags,
                              [chooser, chosen = std::move (chosen)] (const juce::FileChooser& done)
                              {
                                  juce::Array<juce::File> files;
                                  for (const auto& file : done.getResults())
                                      if (file.existsAsFile())
                                          files.add (file);
                                  chosen (files);
                              });
        return;
    }

    auto dialog = std::make_shared<OwnDialog> (title, start, patterns);
    dialog->box.centreWithDefaultSize (nullptr);
    dialog->box.enterModalState (true,
                                 juce::ModalCallbackFunction::create (
                                     [dialog, chosen = std::move (chosen)] (int result) mutable
                                     {
                                         chosen (result != 0 ? dialog->browser.confirmedFiles()
                                                             : juce::Array<juce::File>());
                                         // Deleted after the modal manager is done with the box.
                                         juce::MessageManager::callAsync ([done = std::move (dialog)] {});
                                     }),
                                 false);
    // A path typed at once goes to the field, and Return on a file named there opens it.
    ChooserNameField::takeKeys (title, multiFileFlags);
}
