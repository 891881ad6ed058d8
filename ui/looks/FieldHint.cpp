/*
 * A hint bubble that show adds to the field's parent when needed and places under the field, or
 * above it when there is no room. Its timer hides it after showMilliseconds, and each new show
 * restarts that timer. CharacterFilter guards a text editor twice: as key listener it swallows
 * typed keys, and as input filter it rejects inserted text such as pastes. Either way it calls
 * show with its refusal text. It holds the hint and the field through SafePointers, so once either
 * is deleted it refuses silently.
 */
#include "ui/looks/FieldHint.h"

namespace
{
// Padding is added around the text; gap is the space between field and hint.
constexpr int padding = 6;
constexpr int gap = 3;
} // namespace

FieldHint::FieldHint()
{
    // Starts hidden; only show makes it visible.
    setInterceptsMouseClicks (false, false);
    setVisible (false);
}

FieldHint::~FieldHint()
{
    stopTimer();
}

void FieldHint::show (juce::Component& field, const juce::String& newText)
{
    auto* parent = field.getParentComponent();
    if (parent == nullptr)
        return;

    // Reparented only when the field's parent differs. addChildComponent leaves it hidden until
    // setVisible below.
    if (getParentComponent() != parent)
        parent->addChildComponent (this);

    text = newText;
    // Readable beside the field whatever its size: the field's text height, within limits.
    font = juce::Font (juce::jlimit (11.0f, 16.0f, (float)field.getHeight() * 0.5f));

    const auto area = parent->getLocalBounds();
    // The text's width plus padding, never wider than the parent.
    const int width = juce::jmin (area.getWidth(), font.getStringWidth (text) + 2 * padding);
    const int height = juce::roundToInt (font.getHeight()) + padding;
    const auto fieldBounds = field.getBounds();
    const int below = fieldBounds.getBottom() + gap;
    // Field bottom 100, height 20, gap 3: the hint goes at y 103 if 123 fits within the parent,
    // otherwise at the field's top minus 23.
    const int y = below + height <= area.getBottom() ? below : fieldBounds.getY() - gap - height;

    // Centred horizontally on the field, then pushed inside the parent so a field near an edge
    // moves the hint inward.
    setBounds (juce::Rectangle<int> (width, height)
                   .withCentre ({fieldBounds.getCentreX(), 0})
                   .withY (y)
                   .constrainedWithin (area));
    setVisible (true);
    toFront (false);
    repaint();
    // Restarted on each show, so repeated refusals keep the hint up for the full time.
    startTimer (showMilliseconds);
}

void FieldHint::hide()
{
    stopTimer();
    setVisible (false);
}

void FieldHint::timerCallback()
{
    hide();
}

void FieldHint::paint (juce::Graphics& g)
{
    // Dark with a warm edge: legible on the dark deck, the light minimal theme and the panels.
    const auto bounds = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (juce::Colour (0xf0202020));
    g.fillRoundedRectangle (bounds, 4.0f);
    g.setColour (juce::Colour (0xffffa500));
    g.drawRoundedRectangle (bounds, 4.0f, 1.0f);
    g.setColour (juce::Colours::white);
    g.setFont (font);
    g.drawText (text, getLocalBounds().reduced (padding / 2, 0), juce::Justification::centred, true);
}

void FieldHint::CharacterFilter::attach (juce::TextEditor& editor, FieldHint& hint, juce::Component& field,
                                         juce::String allowed, juce::String refusal)
{
    auto* filter = new CharacterFilter (hint, field, std::move (allowed), std::move (refusal));
    // The editor deletes the filter with itself, and its listener list with it.
    editor.setInputFilter (filter, true);
    // The same object also sees raw key presses, before the editor inserts anything.
    editor.addKeyListener (filter);
}

FieldHint::CharacterFilter::CharacterFilter (FieldHint& hintToShow, juce::Component& fieldToMark,
                                             juce::String allowedCharacters, juce::String refusalText)
    : hint (&hintToShow), field (&fieldToMark), allowed (std::move (allowedCharacters)),
      refusal (std::move (refusalText))
{
}

bool FieldHint::CharacterFilter::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Only keys that would type a character; editing keys (X11 gives Delete the character DEL)
    // and Ctrl combinations pass.
    const auto typed = key.getTextCharacter();
    // Returning false lets the editor handle the key. Returning true consumes it, so the text and
    // selection stay unchanged.
    if (! juce::CharacterFunctions::isPrintable (typed) || allowed.containsChar (typed))
        return false;

    sayWhy();
    return true;
}

juce::String FieldHint::CharacterFilter::filterNewText (juce::TextEditor&, const juce::String& newInput)
{
    // The whole insertion is refused if any character is outside allowed, not filtered character
    // by character. An empty insertion (a deletion) passes.
    if (newInput.containsOnly (allowed))
        return newInput;

    sayWhy();
    return {};
}

void FieldHint::CharacterFilter::sayWhy()
{
    // Silent once the hint or the field has been deleted.
    if (hint != nullptr && field != nullptr)
        hint->show (*field, refusal);
}
