#include "ui/instruments/InstrumentPresetMenu.h"

#include "app/SafeAlertWindow.h"
#include "ui/deck/FlowDialog.h"

namespace
{
constexpr int warningIcon = 2;

juce::String quoted (const juce::String& name)
{
    return "'" + name + "'";
}
} // namespace

InstrumentPresetMenu::InstrumentPresetMenu (juce::Component* presetButton, juce::String& name,
                                            const juce::String& category, CreateXml create, ApplyXml apply,
                                            const juce::File& userDataFolder)
    : button (presetButton),
      presetName (name),
      presets (category, userDataFolder),
      createXml (std::move (create)),
      applyXml (std::move (apply))
{
}

InstrumentPresetMenu::~InstrumentPresetMenu()
{
    if (watchingClicks)
        juce::Desktop::getInstance().removeGlobalMouseListener (this);
}

juce::PopupMenu InstrumentPresetMenu::buildMenu()
{
    juce::PopupMenu menu;
    menu.addItem (savePreset, "Save Preset...");

    names = presets.listNames();

    // Only a preset that is there can be deleted: not the default sound, not a sound marked
    // unsaved, not a name a reel brought whose file has gone.
    if (presetName != defaultName && presets.findExisting (presetName).isNotEmpty())
        menu.addItem (deletePreset, "Delete Current Preset");

    menu.addSeparator();
    menu.addItem (defaultSound, defaultName);

    for (int i = 0; i < names.size(); ++i)
        menu.addItem (firstPreset + i, names[i], true, names[i] == presetName);

    return menu;
}

void InstrumentPresetMenu::show()
{
    auto* target = button.getComponent();

    if (target == nullptr)
        return;

    // While the menu is open it takes every click, and one on its own button only closes it:
    // right for a left click, but a right click asks for the menu, which would then take a
    // second one. The clicks the menu takes still reach the desktop's listeners.
    reopenAsked = false;
    if (! watchingClicks)
        juce::Desktop::getInstance().addGlobalMouseListener (this);
    watchingClicks = true;

    buildMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (target),
                               [self = shared_from_this()] (int result) { self->menuClosed (result); });
}

void InstrumentPresetMenu::mouseDown (const juce::MouseEvent& e)
{
    auto* target = button.getComponent();

    if (target != nullptr && e.mods.isPopupMenu()
        && (e.eventComponent == target || target->isParentOf (e.eventComponent)))
        reopenAsked = true;
}

void InstrumentPresetMenu::menuClosed (int result)
{
    if (watchingClicks)
        juce::Desktop::getInstance().removeGlobalMouseListener (this);
    watchingClicks = false;

    if (result == 0 && reopenAsked)
    {
        show();
        return;
    }

    handlePresetMenuChoice (result);
}

juce::String InstrumentPresetMenu::currentSoundName() const
{
    return presetName.endsWith (unsavedMark) ? presetName.dropLastCharacters (1).trimEnd() : presetName;
}

void InstrumentPresetMenu::setPresetName (const juce::String& name)
{
    const bool changed = presetName != name;
    presetName = name;

    if (changed && onNameChanged)
        onNameChanged();

    if (auto* b = dynamic_cast<juce::Button*> (button.getComponent()))
        b->setButtonText (name);
}

void InstrumentPresetMenu::handlePresetMenuChoice (int result)
{
    if (button == nullptr)
        return;

    if (result == savePreset)
    {
        openSaveDialog();
    }
    else if (result == deletePreset)
    {
        deleteCurrentPreset();
    }
    else if (result == defaultSound)
    {
        applyXml (juce::XmlElement (InstrumentPresets::presetTag));
        setPresetName (defaultName);
    }
    else if (result >= firstPreset && result - firstPreset < names.size())
    {
        const auto name = names[result - firstPreset];

        // Deleted or broken since the menu opened: nothing changes.
        if (const auto xml = presets.load (name))
        {
            applyXml (*xml);
            setPresetName (name);
        }
    }
}

void InstrumentPresetMenu::deleteCurrentPreset()
{
    const auto name = presets.findExisting (presetName);

    if (name.isEmpty())
        return;

    // The sound stays: the instrument in the reel keeps sounding as it does, and the sound can
    // be saved again. Only the preset file goes, which a factory preset does not for long.
    juce::String message = "Do you want to delete the preset " + quoted (name) + "?\nThe instrument keeps its sound, shown as "
                           + quoted (name + unsavedMark) + " until you save it as a preset.";

    if (presets.isFactoryPreset (name))
        message << "\n\n" << quoted (name) << " is a factory preset: it comes back, with its factory sound, at the next start.";

    FlowDialog::ask (deleteTitle, message, warningIcon, "Delete", nullptr,
                     [self = shared_from_this(), name]
                     {
                         if (self->button == nullptr)
                             return;

                         const auto removed = self->presets.remove (name);

                         if (removed.failed())
                         {
                             FlowDialog::notify (deleteFailedTitle, removed.getErrorMessage(), warningIcon);
                             return;
                         }

                         self->setPresetName (name + unsavedMark);
                     });
}

juce::AlertWindow* InstrumentPresetMenu::openSaveDialog()
{
    const juce::String message ("Enter a name for this preset:");
    auto* dialog = new SafeAlertWindow (saveTitle, message, juce::MessageBoxIconType::NoIcon);
    dialog->getProperties().set (SafeAlertWindow::bodyTextProperty, message);
    const auto offered = currentSoundName();
    dialog->addTextEditor (nameField, offered == defaultName || offered.isEmpty() ? juce::String ("My Preset") : offered);
    dialog->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    dialog->setAlwaysOnTop (true);

    juce::Component::SafePointer<juce::AlertWindow> safeDialog (dialog);
    dialog->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [self = shared_from_this(), safeDialog] (int result)
                                 { self->savePresetFromDialog (result, safeDialog.getComponent()); }),
                             true);
    return dialog;
}

void InstrumentPresetMenu::savePresetFromDialog (int result, juce::AlertWindow* dialog)
{
    if (result != 1 || button == nullptr || dialog == nullptr)
        return;

    const auto name = dialog->getTextEditorContents (nameField).trim();

    if (name.isEmpty())
        return;

    // The sound as it is when Save is pressed, whatever happens while the question is open.
    std::shared_ptr<const juce::XmlElement> xml = createXml();

    if (xml == nullptr)
        return;

    const auto existing = presets.findExisting (name);

    if (existing.isEmpty())
    {
        writePreset (name, *xml);
        return;
    }

    juce::String message = "A preset named " + quoted (existing) + " already exists.\nDo you want to replace it with the current sound?";

    if (presets.isFactoryPreset (existing))
        message << "\n\n" << quoted (existing) << " is a factory preset: its factory sound comes back only when you delete this preset and start again.";

    // The replaced file keeps its name as the folder lists it (a file system that ignores
    // letter case would otherwise show one name in the box and another in the menu).
    FlowDialog::ask (replaceTitle, message, warningIcon, "Replace", nullptr,
                     [self = shared_from_this(), existing, xml]
                     {
                         if (self->button != nullptr)
                             self->writePreset (existing, *xml);
                     });
}

void InstrumentPresetMenu::writePreset (const juce::String& name, const juce::XmlElement& preset)
{
    const auto saved = presets.save (name, preset);

    if (saved.wasOk())
    {
        setPresetName (name);
        return;
    }

    // The current name stays: it still names what is on disk.
    auto* box = new SafeAlertWindow (saveTitle, saved.getErrorMessage(), juce::MessageBoxIconType::WarningIcon);
    box->getProperties().set (SafeAlertWindow::bodyTextProperty, saved.getErrorMessage());
    box->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
    box->setAlwaysOnTop (true);
    box->enterModalState (true, nullptr, true);
    failureBox = box;
}

void showInstrumentPresetMenu (juce::Component* presetButton, juce::String& presetName, const juce::String& category,
                               InstrumentPresetMenu::CreateXml createXml, InstrumentPresetMenu::ApplyXml applyXml,
                               std::function<void()> onNameChanged)
{
    if (presetButton == nullptr)
        return;

    auto menu = std::make_shared<InstrumentPresetMenu> (presetButton, presetName, category, std::move (createXml),
                                                        std::move (applyXml));
    menu->onNameChanged = std::move (onNameChanged);
    menu->show();
}
