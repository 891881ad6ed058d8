#include "engine/TavrelDelayAudioProcessor.h"
#include "rack/BuiltInEffectEditor.h"
#include "tests/looks/LookTestSupport.h"
#include "tests/rackui/RackUiTestSupport.h"
#include "ui/instruments/InstrumentEditorFactory.h"
#include "ui/instruments/InstrumentUiState.h"
#include "ui/looks/ModernLookAndFeel.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
void forEachShownKnob (juce::Component& parent, const std::function<void (juce::Slider&)>& visit)
{
    for (auto* child : parent.getChildren())
    {
        if (! child->isVisible())
            continue;
        if (auto* slider = dynamic_cast<juce::Slider*> (child))
            visit (*slider);
        forEachShownKnob (*child, visit);
    }
}

/** The knob's value box, when it shows one. */
juce::Label* valueBox (juce::Slider& knob)
{
    if (knob.getTextBoxPosition() == juce::Slider::NoTextBox)
        return nullptr;
    for (auto* child : knob.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;
    return nullptr;
}

/** What the box draws of its text, laid out as the looks draw a label (squeezed as far as the
    label allows, then cut with an ellipsis), without spaces. */
juce::String drawnText (juce::Label& box)
{
    auto& look = box.getLookAndFeel();
    const auto font = look.getLabelFont (box);
    const auto area = look.getLabelBorderSize (box).subtractedFrom (box.getLocalBounds()).toFloat();
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (font, box.getText(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                          box.getJustificationType(), juce::jmax (1, (int)(area.getHeight() / font.getHeight())),
                          box.getMinimumHorizontalScale());
    juce::String drawn;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        if (! glyphs.getGlyph (i).isWhitespace())
            drawn << juce::String::charToString (glyphs.getGlyph (i).getCharacter());
    return drawn;
}

/** Each knob at the ends of its range: the value texts its box cannot show whole. */
juce::StringArray cutValueTexts (juce::Component& editor)
{
    juce::StringArray cut;
    forEachShownKnob (editor,
                      [&] (juce::Slider& knob)
                      {
                          for (const auto end : {knob.getMinimum(), knob.getMaximum()})
                          {
                              knob.setValue (end, juce::sendNotificationSync);
                              if (auto* box = valueBox (knob); box != nullptr)
                                  if (const auto drawn = drawnText (*box); drawn != box->getText().removeCharacters (" "))
                                      cut.add ("\"" + box->getText() + "\" drawn as \"" + drawn + "\"");
                          }
                      });
    return cut;
}
} // namespace

// Every built-in instrument's and effect's editor, in both looks, with each knob at both ends of
// its range: every value under a knob is shown whole ("20.0 kHz", not "20....").
TEST (KnobValueTexts, AreShownWholeAtBothEndsOfEveryKnob)
{
    ModernLookAndFeel modern;

    for (const bool minimal : {false, true})
    {
        std::unique_ptr<LookTest::ScopedDefaultLook> look;
        if (minimal)
            look = std::make_unique<LookTest::ScopedDefaultLook> (modern);
        const juce::String inLook (minimal ? " (minimal look)" : " (skeuomorphic look)");

        for (int type = 1; type <= 5; ++type)
        {
            TavrelDelayAudioProcessor processor;
            auto slot = makeInstrumentPlugin();
            slot->builtInType = type;
            slot->createEngine (48000.0);
            processor.instruments.push_back (slot);
            const auto kind = InstrumentEditorFactory::describe (type);
            auto editor = InstrumentEditorFactory::createEditor (processor, *slot, {});
            editor->setSize (kind.designWidth, InstrumentEditorFactory::designHeight (kind));

            EXPECT_EQ (cutValueTexts (*editor).joinIntoString ("; "), juce::String()) << kind.windowTitle << inLook;
        }

        for (int type = 1; type <= 7; ++type)
        {
            TavrelDelayAudioProcessor processor;
            auto slot = makeInsertPlugin();
            slot->builtInType = type;
            slot->createEngine (48000.0);
            BuiltInEffectEditor editor (processor, type, slot.get());
            editor.setSize (BuiltInEffectEditor::designWidth, BuiltInEffectEditor::designHeight);

            EXPECT_EQ (cutValueTexts (editor).joinIntoString ("; "), juce::String()) << BuiltInEffectEditor::windowTitle (type) << inLook;
        }
    }
}
