/*
 * Draws the keyboard strip under both looks with three notes held, and then the musical typing
 * window. Each is saved as a PNG when DRAVIN8_SCREENSHOT_DIR is set; otherwise nothing is written
 * and only the drawing runs. The window part needs a display.
 */
#include "engine/TavrelDelayAudioProcessor.h"
#include "tests/support/Waits.h"
#include "ui/instruments/EmbeddedInstrumentKeyboard.h"
#include "ui/instruments/InstrumentUiState.h"
#include "ui/instruments/MusicalTypingWindow.h"
#include "ui/looks/ModernLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
void save (juce::Component& component, const juce::String& fileName)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("DRAVIN8_SCREENSHOT_DIR", {});
    if (folder.isEmpty())
        return;
    const auto file = juce::File (folder).getChildFile (fileName);
    // FileOutputStream appends to an existing file, so the old picture is deleted first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
    juce::PNGImageFormat().writeImageToStream (component.createComponentSnapshot (component.getLocalBounds()), out);
}
} // namespace

// The keyboard strip alone (both looks, notes held) and the musical keyboard window.
TEST (InstrumentKeysScreensDraw, StripAndTypingWindow)
{
    InstrumentUiState::keyWidth = 35;
    TavrelDelayAudioProcessor processor;
    processor.instruments.push_back (makeInstrumentPlugin());
    processor.instruments.back()->name = "Velmora K-7 Mono Synthesizer";

    {
        auto strip = makeEmbeddedInstrumentKeyboard (processor, processor.instruments[0].get());
        strip->setSize (1360, EmbeddedInstrumentKeyboard::preferredHeight);
        // Reporting every key as held keeps the typed notes 60, 67 and 72 down for the picture.
        strip->isKeyPhysicallyDown = [] (int) { return true; };
        for (auto c : {'a', 'g', 'k'})
            strip->keyPressed (juce::KeyPress (c, {}, (juce::juce_wchar)c));
        Waits::runMessages (50);
        save (*strip, "instrument-keyboard-strip.png");

        ModernLookAndFeel modern;
        juce::LookAndFeel::setDefaultLookAndFeel (&modern);
        // The strip is told of the new default look so that its snapshot uses it.
        strip->sendLookAndFeelChange();
        save (*strip, "instrument-keyboard-strip-minimal.png");
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        // Releases the typed notes before the strip is destroyed.
        strip->focusLost (juce::Component::focusChangedDirectly);
    }

    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        return;

    // The window has no owner and is deleted by hand through this pointer at the end.
    juce::Component::SafePointer<MusicalTypingWindow> window (new MusicalTypingWindow (processor));
    window->isKeyPhysicallyDown = [] (int) { return true; };
    window->keyPressed (juce::KeyPress ('d', {}, 'd'));
    Waits::runMessages (100);
    save (*window, "musical-keyboard-window.png");
    delete window.getComponent();
}
