#pragma once

#include "instruments/InstrumentPresets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The preset menu of a built-in instrument editor's preset button: save the current sound
    under a name, delete the current preset, return to the default sound, or load a preset of
    the instrument's folder. It knows nothing of the instruments: the editor hands it one
    function that builds a "PRESET" element from the engine and one that applies such an
    element (an empty one meaning every default) to the engine and its controls.

    Saving under the name of a preset that exists asks first, and so does deleting. A deleted
    preset's sound stays on the instrument under its name marked unsaved ("Bass*"), so that the
    box never names a sound the knobs do not hold. A right click on the box opens the menu each
    time, also while it is open; a left click on an open menu's box closes it.

    The state lives as long as the menu or its dialogs are shown and holds the button only
    weakly, so closing the editor meanwhile makes every choice do nothing. */
class InstrumentPresetMenu : public std::enable_shared_from_this<InstrumentPresetMenu>,
                             private juce::MouseListener
{
public:
    using CreateXml = std::function<std::unique_ptr<juce::XmlElement>()>;
    using ApplyXml = std::function<void (const juce::XmlElement&)>;

    enum Result
    {
        savePreset = 1,
        deletePreset = 2,
        defaultSound = 10,
        firstPreset = 100
    };

    static constexpr const char* defaultName = "Default";
    static constexpr const char* nameField = "name";
    static constexpr const char* saveTitle = "Save Preset";
    static constexpr const char* replaceTitle = "Replace Preset?";
    static constexpr const char* deleteTitle = "Delete Preset?";
    static constexpr const char* deleteFailedTitle = "Delete Preset";

    /** Marks the name of a sound that is not (or no longer) saved as a preset. It is no legal
        preset name, so the marked name never stands for a preset file. */
    static constexpr const char* unsavedMark = "*";

    InstrumentPresetMenu (juce::Component* presetButton, juce::String& presetName, const juce::String& category,
                          CreateXml createXml, ApplyXml applyXml,
                          const juce::File& userDataFolder = Platform::getUserDataFolder());
    ~InstrumentPresetMenu() override;

    /** Lists the folder (making it when missing) and builds the menu: "Delete Current Preset"
        only while the current name is a preset in the folder. */
    juce::PopupMenu buildMenu();

    /** Builds the menu and shows it asynchronously at the button. */
    void show();

    /** The menu's callback; 0 and unlisted results do nothing. */
    void handlePresetMenuChoice (int result);

    /** Deletes the current preset's file once the question is answered with "Delete"; the
        sound stays and its name is marked unsaved. A failure is reported and changes nothing. */
    void deleteCurrentPreset();

    /** Opens the "Save Preset" dialog, on top and modal; returns it (it deletes itself when
        closed). */
    juce::AlertWindow* openSaveDialog();

    /** The save dialog's callback: saves under the trimmed name for result 1, after asking
        whether to replace a preset of that name. A name that is not a legal file name, or a
        file that cannot be written, is reported in a message box and leaves the preset name as
        it was. */
    void savePresetFromDialog (int result, juce::AlertWindow* dialog);

    /** The message box of the last failed save, while it is open. */
    juce::AlertWindow* getFailureBox() const { return failureBox.getComponent(); }

    const InstrumentPresets& getPresets() const noexcept { return presets; }

    /** Called when the preset name changes (a preset loaded, saved or deleted): the reel keeps
        the name, so it has changed. May be empty. */
    std::function<void()> onNameChanged;

private:
    void setPresetName (const juce::String& name);
    void writePreset (const juce::String& name, const juce::XmlElement& preset);
    void menuClosed (int result);
    void mouseDown (const juce::MouseEvent&) override;

    /** The current name without the unsaved mark. */
    juce::String currentSoundName() const;

    juce::Component::SafePointer<juce::Component> button;
    juce::String& presetName;
    InstrumentPresets presets;
    juce::StringArray names;
    CreateXml createXml;
    ApplyXml applyXml;
    juce::Component::SafePointer<juce::AlertWindow> failureBox;

    // While the menu is shown: whether a right click on the button asked for it again.
    bool watchingClicks = false;
    bool reopenAsked = false;
};

/** Builds the menu and shows it asynchronously at the button; returns at once. presetName is
    the slot's preset name (or the editor's own when it has no slot) and must outlive the
    button. */
void showInstrumentPresetMenu (juce::Component* presetButton, juce::String& presetName, const juce::String& category,
                               InstrumentPresetMenu::CreateXml createXml, InstrumentPresetMenu::ApplyXml applyXml,
                               std::function<void()> onNameChanged = {});
