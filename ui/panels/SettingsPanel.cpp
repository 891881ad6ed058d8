/*
 * Lays out the settings panel: a tab bar with the audio, metronome, system and shortcuts pages,
 * and a close button below it that calls onClose. The system page reaches the editor only through
 * a safe pointer, so a folder chosen after the editor is gone does nothing. The editor's minimal
 * flag picks the tab colour and decides whether the panel's own tab and button looks are applied.
 * The destructor removes the pages before detaching those looks.
 */
#include "ui/panels/SettingsPanel.h"

#include "ui/deck/TavrelDelayAudioProcessorEditor.h"
#include "ui/looks/ModernLookAndFeel.h"
#include "ui/panels/AudioTab.h"
#include "ui/panels/ClickTab.h"
#include "ui/panels/SettingsPanelTexts.h"
#include "ui/panels/ShortcutsTab.h"
#include "ui/panels/SystemTab.h"

namespace T = SettingsPanelTexts;

SettingsPanel::SettingsPanel (TavrelDelayAudioProcessor& processor, TavrelDelayAudioProcessorEditor& editor,
                              std::function<void()> onCloseToUse, int initialTab)
    : onClose (std::move (onCloseToUse))
{
    const bool minimal = editor.useModernUI;
    auto& look = editor.getLookAndFeel(); // the editor's own, a parent's, or the default

    juce::Colour tabColour (0xff181818);
    if (minimal)
    {
        auto* modern = dynamic_cast<ModernLookAndFeel*> (&look);
        // Falls back to a fixed light colour when the editor's look is not a ModernLookAndFeel.
        tabColour = modern != nullptr ? juce::Colour (modern->cChassis1) : juce::Colour (0xfff8f9fa);
    }
    else
    {
        tabs.setLookAndFeel (&tabLook);
    }

    tabs.addTab (T::audioTab, tabColour, new AudioTab (processor, look, minimal), true);
    tabs.addTab (T::clickTab, tabColour, new ClickTab (processor), true);
    tabs.addTab (T::systemTab, tabColour,
                 new SystemTab (processor,
                                [safe = juce::Component::SafePointer<TavrelDelayAudioProcessorEditor> (&editor)] (
                                    const juce::File& folder)
                                {
                                    if (auto* target = safe.getComponent())
                                        target->changeLibraryFolder (folder);
                                }),
                 true);
    tabs.addTab (T::shortcutsTab, tabColour, new ShortcutsTab (editor), true);

    // The bar shows its first tab as soon as it has one; an index out of range shows none.
    tabs.setCurrentTabIndex (juce::isPositiveAndBelow (initialTab, tabs.getNumTabs()) ? initialTab : -1, false);
    addAndMakeVisible (tabs);

    closeButton.setButtonText (T::closeButton);
    closeButton.onClick = [this]
    {
        // With no onClose set, the button does nothing.
        if (onClose)
            onClose();
    };
    if (! minimal)
    {
        closeButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xffd0c0b0));
        closeButton.setColour (juce::TextButton::textColourOffId, juce::Colours::black);
        closeButton.setLookAndFeel (&buttonLook);
    }
    addAndMakeVisible (closeButton);

    setSize (500, 550);
}

SettingsPanel::~SettingsPanel()
{
    // The pages go with the tabs, before the looks they may use.
    tabs.clearTabs();
    tabs.setLookAndFeel (nullptr);
    closeButton.setLookAndFeel (nullptr);
}

void SettingsPanel::paint (juce::Graphics& g)
{
    // Colours come from the default ModernLookAndFeel when there is one; otherwise the panel gets
    // a fixed dark fill and a faint white border.
    if (auto* modern = ModernLookAndFeel::getDefault())
    {
        g.fillAll (juce::Colour (modern->cChassis1));
        g.setColour (juce::Colour (modern->cDark).withAlpha (0.2f));
    }
    else
    {
        g.fillAll (juce::Colour (0xff181818));
        g.setColour (juce::Colours::white.withAlpha (0.1f));
    }
    g.drawRect (getLocalBounds(), 1);
}

void SettingsPanel::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // The bottom strip is 50 pixels, or the whole height when the panel is shorter. For example,
    // at 500 by 550 the button sits at (10, 510) sized 480 by 30, and the tabs at (10, 10) sized
    // 480 by 480.
    const int b = juce::jmin (50, h);
    closeButton.setBounds (10, h - b + 10, juce::jmax (0, w - 20), juce::jmax (0, b - 20));
    tabs.setBounds (10, 10, juce::jmax (0, w - 20), juce::jmax (0, h - b - 20));
}
