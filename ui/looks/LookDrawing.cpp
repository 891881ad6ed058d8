/*
 * Helpers shared by the looks: HSL lightness, the MIDI learn target test, a raised key drawn in
 * two states, and key label font shrinking with text placement.
 */
#include "ui/looks/LookDrawing.h"

#include "engine/TavrelDelayAudioProcessor.h"

namespace LookDrawing
{
float lightness (juce::Colour colour) noexcept
{
    const auto r = colour.getRed(), g = colour.getGreen(), b = colour.getBlue();
    const int largest = juce::jmax (r, g, b), smallest = juce::jmin (r, g, b);
    // For channels 208, 192, 176: (208 + 176) / 2 / 255 ≈ 0.75.
    return (float)(largest + smallest) / 2.0f / 255.0f;
}

bool isMidiLearnTarget (const juce::Component& component)
{
    auto* editor = component.findParentComponentOfClass<juce::AudioProcessorEditor>();

    if (editor == nullptr)
        return false;

    // An editor of any other processor type never shows a learn target.
    auto* processor = dynamic_cast<TavrelDelayAudioProcessor*> (editor->getAudioProcessor());

    // An empty ID never matches, so controls without IDs are never highlighted.
    return processor != nullptr && processor->midiLearnArmed.load()
           && component.getComponentID().isNotEmpty() && processor->midiLearnTarget == component.getComponentID();
}

void drawRaisedKey (juce::Graphics& g, float width, float height, juce::Colour c, bool down, const RaisedKey& key)
{
    // The face is inset 2 pixels on each side; the floor keeps tiny keys from giving negative
    // sizes.
    const float w = juce::jmax (0.0f, width - 4.0f), h = juce::jmax (0.0f, height - 4.0f);

    g.setColour (key.body);
    g.fillRoundedRectangle (0.0f, 0.0f, width, height, 4.0f);

    if (down)
    {
        // The pressed face sinks to pressedTop and drops the shadow edge and gradient.
        const juce::Rectangle<float> face (2.0f, key.pressedTop, w, h);
        g.setColour (c.darker (0.2f));
        g.fillRoundedRectangle (face, 3.0f);
        g.setColour (key.pressedOutline);
        g.drawRoundedRectangle (face, 3.0f, key.pressedOutlineThickness);
        return;
    }

    g.setColour (c.darker (0.6f));
    // A darker copy at y 5 under the face at y 1 leaves a 4-pixel edge below the raised face.
    g.fillRoundedRectangle (2.0f, 5.0f, w, h, 3.0f);

    const juce::Rectangle<float> face (2.0f, 1.0f, w, h);
    g.setGradientFill (juce::ColourGradient::vertical (c.brighter (0.1f), 1.0f, c.darker (0.1f), h + 1.0f));
    g.fillRoundedRectangle (face, 3.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8)0x4c));
    g.drawRoundedRectangle (face, 3.0f, 1.0f);
}

juce::Font keyLabelFont (const juce::Font& font, const juce::String& label, int keyWidth)
{
    const auto room = (float) keyWidth - 8.0f; // the face's width less the air on each side
    float widest = 0.0f;

    for (const auto& line : juce::StringArray::fromLines (label))
        widest = juce::jmax (widest, font.getStringWidthFloat (line.trim()));

    // Unchanged when every line fits, or when the key is too narrow to leave any room.
    if (widest <= room || room <= 0.0f)
        return font;

    const auto height = font.getHeight();
    const auto smallest = juce::jmin (height, juce::jmax (height * 0.75f, 7.0f));
    // On a 60-pixel key room is 52. A widest line of 65 at height 14 gives 14 * 52 / 65 = 11.2,
    // above the floor of 10.5, so 11.2 is used.
    return font.withHeight (juce::jmax (smallest, height * room / widest));
}

void drawKeyText (juce::Graphics& g, juce::Button& button, const juce::Font& font, juce::Colour colour, bool down,
                  int maxLines)
{
    g.setFont (keyLabelFont (font, button.getButtonText(), button.getWidth()));
    g.setColour (colour);
    // Text moves down 4 pixels when down, with y 5 instead of 1.
    g.drawFittedText (button.getButtonText(), 2, down ? 5 : 1, button.getWidth() - 4, button.getHeight() - 4,
                      juce::Justification::centred, maxLines);
}
} // namespace LookDrawing
