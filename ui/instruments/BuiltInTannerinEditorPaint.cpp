/*
 * Lays out, paints and recolours the slide instrument's editor. resized derives a content frame
 * from the editor's size with frameFor, fills sectionAreas for six sections, and places the
 * buttons, choice boxes and knob rows inside them. paint draws those same section rectangles and
 * the keyboard picture, so it depends on resized having run first. When
 * ModernLookAndFeel::getDefault returns a look, its colours are used and the editor drops its own
 * look; otherwise customLook, a fixed palette and the background image are used.
 * lookAndFeelChanged reapplies the colours, and it also runs whenever the editor's parent
 * hierarchy changes.
 */
#include "ui/instruments/BuiltInTannerinEditor.h"

#include "instruments/TannerinEngine.h"
#include "ui/instruments/SlideKeyboardPicture.h"
#include "ui/instruments/TannerinIds.h"
#include "ui/looks/LookFonts.h"
#include "ui/looks/ModernLookAndFeel.h"

// Layout, drawing and looks of the slide editor.

namespace
{
// Content frame in pixels: x0 is the left edge, cw the usable width and y0 the top edge.
struct Frame
{
    int x0, cw, y0;
};

// The faceplate's content frame: the picture's margins scaled to the editor's size.
Frame frameFor (int w, int h)
{
    // Each value is truncated toward zero: a 1200-wide editor gives x0 = 100, and an 800-high one
    // gives y0 = 61 (from 61.79).
    return {(int)((float)w * 0.083333336f), (int)((float)w * 0.8333333f), (int)((float)h * 0.07723996f)};
}
} // namespace

void BuiltInTannerinEditor::resized()
{
    // Without an engine nothing is placed; paint returns early in that case too, so sectionAreas
    // are never drawn unset.
    if (engine() == nullptr)
        return;

    const int W = getWidth(), H = getHeight();
    const auto [X0, CW, Y0] = frameFor (W, H);

    // Right-aligned header buttons: PRESET is 130 wide and ends 20 px inside the frame; LEARN is
    // 90 wide and ends 10 px to its left.
    presetButton.setBounds (X0 + CW - 150, Y0 + 10, 130, 20);
    learnButton.setBounds (X0 + CW - 250, Y0 + 10, 90, 20);
    // The glass pane covers the whole editor; learnControl hides it briefly to find the control
    // beneath a click.
    glassPane.setBounds (0, 0, W, H);

    sectionAreas[globalSection] = {X0 + 15, Y0 + 45, 430, 180};
    // The slide section takes the rest of the top row, starting 15 px after the global section (15
    // + 430 + 15 = 460) and keeping a 15 px right margin, hence CW - 475.
    sectionAreas[slideSection] = {X0 + 460, Y0 + 45, CW - 475, 180};

    const auto slide = sectionAreas[slideSection];
    const int sx = slide.getX(), sy = slide.getY(), sw = slide.getWidth();
    slideSlider.setBounds (sx + 20, sy + 105, sw - 40, 40);
    // Three 65 px toggles packed from the section's right edge, 10 px in, with 5 px gaps.
    touchButton.setBounds (sx + sw - 215, sy + 8, 65, 24);
    lightsButton.setBounds (sx + sw - 145, sy + 8, 65, 24);
    keyboardButton.setBounds (sx + sw - 75, sy + 8, 65, 24);

    const auto global = sectionAreas[globalSection];
    gateButton.setBounds (global.getX() + 115, global.getY() + 45, 120, 24);
    latchButton.setBounds (global.getX() + 245, global.getY() + 45, 70, 24);
    // Six knobs starting at index master, with their captions from caption index 3 (0 to 2 belong
    // to the choice boxes).
    layoutKnobRow (global, master, 6, 3, 100);

    // The bottom row gives o and t widths in a 4:3 ratio, so that 5 margins of 15 px + o + 3t = CW
    // before truncation. For CW = 1000: o = 284 and t = 213, and truncation leaves the row 2 px
    // short.
    const int o = (4 * CW - 300) / 13;
    const int t = (3 * CW - 225) / 13;
    sectionAreas[oscillatorSection] = {X0 + 15, Y0 + 240, o, 150};
    sectionAreas[filterSection] = {X0 + o + 30, Y0 + 240, t, 150};
    sectionAreas[filterEnvSection] = {X0 + o + t + 45, Y0 + 240, t, 150};
    sectionAreas[ampEnvSection] = {X0 + o + 2 * t + 60, Y0 + 240, t, 150};

    const auto osc = sectionAreas[oscillatorSection];
    // The box is 80 x 22 and centred on centreX; the captionLabels entry sits in a 20 px band just
    // above it.
    const auto placeBox = [this] (juce::ComboBox& box, int caption, int centreX, int top)
    {
        box.setBounds (centreX - 40, top + 45, 80, 22);
        captionLabels[caption]->setBounds (centreX - 40, top + 27, 80, 20);
    };
    // Centres at 1/8 and 7/8 of the width match the first and last of the four knob cells below,
    // so each wave box sits over a knob column.
    placeBox (wave1Box, 0, osc.getX() + o / 8, osc.getY());
    placeBox (wave2Box, 1, osc.getX() + 7 * o / 8, osc.getY());
    layoutKnobRow (osc, level1, 4, 9, 86);

    const auto filter = sectionAreas[filterSection];
    placeBox (filterTypeBox, 2, filter.getX() + t / 2, filter.getY());
    layoutKnobRow (filter, cutoff, 3, 13, 86);

    // Caption indices run on without gaps: oscillator 9 to 12, filter 13 to 15, filter envelope 16
    // to 19, amp envelope 20 to 23.
    layoutKnobRow (sectionAreas[filterEnvSection], filterAttack, 4, 16, 86);
    layoutKnobRow (sectionAreas[ampEnvSection], ampAttack, 4, 20, 86);
}

void BuiltInTannerinEditor::layoutKnobRow (juce::Rectangle<int> area, int firstKnob, int count, int firstCaption,
                                           int offset)
{
    // Each knob gets an equal share of the area's width; centres are floored separately from the
    // cell offset and the half-cell.
    const float cell = (float)area.getWidth() / (float)count;
    // As wide as the caption where the cell allows, so the value under the knob ("20.0 kHz") has
    // room; the knob itself stays 40 pixels, the height of its face.
    const int knobWidth = juce::jlimit (40, 70, (int)cell);
    for (int k = 0; k < count; ++k)
    {
        // Example: width 430 with 6 knobs gives cell = 71.67 and knobWidth = 70; knob 1 is centred
        // at x + 71 + 35 = x + 106.
        const int cx = (int)std::floor ((float)k * cell) + area.getX() + (int)std::floor (cell / 2.0f);
        knobs[(size_t)(firstKnob + k)].setBounds (cx - knobWidth / 2, area.getY() + offset, knobWidth, 56);
        // Captions are 70 px wide, centred on the knob, and end 2 px into its 56 px box; a null
        // caption entry is skipped.
        if (auto* caption = captionLabels[firstCaption + k])
            caption->setBounds (cx - 35, area.getY() + offset - 18, 70, 20);
    }
}

// The picture sits 20 px inside each side of the slide section and 40 px below its top. For the
// 180 px section the height is 120 - 65 = 55, ending at y + 95, just above the slider at y + 105.
juce::Rectangle<float> BuiltInTannerinEditor::pictureArea() const
{
    const auto s = sectionAreas[slideSection];
    return SlideKeyboardPicture::makeArea ((float)s.getX() + 20.0f, (float)s.getY() + 40.0f, (float)s.getWidth() - 40.0f,
                                           (float)(juce::jmax (s.getHeight() - 60, 0) - 65));
}

//==============================================================================
void BuiltInTannerinEditor::paint (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    auto* modern = ModernLookAndFeel::getDefault();

    // The modern look fills with its background colour; otherwise the image is stretched over the
    // editor if it loaded, and the editor is left unfilled if it did not.
    if (modern != nullptr)
        g.fillAll (juce::Colour (modern->cBg));
    else if (background.isValid())
        g.drawImage (background, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);

    if (engine() == nullptr)
        return;

    const auto [X0, CW, Y0] = frameFor (W, H);
    // The title band is 40 px high unless the editor is shorter than about 48 px.
    const int th = juce::jmin ((int)((float)H * 0.84963953f), 40);

    g.setColour (modern != nullptr ? juce::Colour (modern->cDark) : juce::Colour (0xffd0c0b0));
    g.setFont (LookFonts::font ("Sans-Serif", 18.0f, juce::Font::bold));
    g.drawText (TannerinIds::title, X0, Y0, CW, th, juce::Justification::centred, true);

    g.setColour ((modern != nullptr ? juce::Colour (modern->cDark) : juce::Colours::black).withAlpha ((juce::uint8)0x33));
    // A 2 px rule at 0x33 alpha, inset 20 px, runs under the title band.
    g.fillRect (X0 + 20, Y0 + th, CW - 40, 2);

    // sectionTitles is indexed in step with sectionAreas, so both must keep the same section
    // order.
    for (int s = 0; s < 6; ++s)
        drawSection (g, sectionAreas[(size_t)s], sectionTitles[s]);

    const auto area = pictureArea();
    // The off-white fill lies behind the picture; the picture's glow is taken from the engine's
    // current state.
    g.setColour (juce::Colour (0xfff5f5f0));
    g.fillRect (area);
    SlideKeyboardPicture::draw (g, area, SlideKeyboardPicture::editorTicks, SlideKeyboardPicture::glowFor (engine()));
}

// Each section is a panel with 6 px rounded corners, and its title sits in a 20 px band 10 px
// below the top. The classic look uses a translucent dark fill with a faint light outline so the
// background image shows through.
void BuiltInTannerinEditor::drawSection (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title) const
{
    const auto r = area.toFloat();
    juce::Colour titleColour (0xffb0b0b0);

    if (auto* modern = ModernLookAndFeel::getDefault())
    {
        g.setColour (juce::Colour (modern->cChassis1));
        g.fillRoundedRectangle (r, 6.0f);
        g.setColour (juce::Colour (modern->cDark).withAlpha ((juce::uint8)0x33));
        g.drawRoundedRectangle (r, 6.0f, 1.0f);
        titleColour = juce::Colour (modern->cDark);
    }
    else
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8)0x1f));
        g.fillRoundedRectangle (r, 6.0f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8)0x14));
        g.drawRoundedRectangle (r, 6.0f, 1.0f);
    }

    g.setColour (titleColour);
    g.setFont (LookFonts::font ("Sans-Serif", 12.0f, juce::Font::bold));
    g.drawText (title, area.getX(), area.getY() + 10, area.getWidth(), 20, juce::Justification::centred, true);
}

//==============================================================================
void BuiltInTannerinEditor::parentHierarchyChanged()
{
    // The default look can differ once the editor has a parent, so the colours are reapplied here
    // as well.
    lookAndFeelChanged();
}

void BuiltInTannerinEditor::lookAndFeelChanged()
{
    // The recolouring is skipped while the editor is closing.
    if (isClosing)
        return;

    auto* modern = ModernLookAndFeel::getDefault();
    // With a modern look the editor's own look is cleared to nullptr, so it inherits from its
    // parents or the default. setLookAndFeel calls lookAndFeelChanged again, so the look is
    // changed only when it differs from the one wanted.
    juce::LookAndFeel* wanted = modern != nullptr ? static_cast<juce::LookAndFeel*> (modern) : &customLook;
    if (&getLookAndFeel() != wanted)
        setLookAndFeel (modern != nullptr ? nullptr : &customLook);

    const bool dark = modern != nullptr && modern->isDark();
    const juce::Colour textColour = modern != nullptr ? juce::Colour (modern->cDark) : juce::Colours::white;

    for (auto* caption : captionLabels)
        caption->setColour (juce::Label::textColourId,
                            modern != nullptr ? juce::Colour (modern->cDark) : juce::Colour (0xffe0e0e0));
    // Only sliders that are direct children of the editor get the text-box colour.
    for (auto* child : getChildren())
        if (auto* slider = dynamic_cast<juce::Slider*> (child))
            slider->setColour (juce::Slider::textBoxTextColourId, textColour);

    // Classic look: black lettering. Dark modern look: white. Light modern look: the look's dark
    // colour.
    const juce::Colour buttonText = modern == nullptr ? juce::Colours::black
                                                      : (dark ? juce::Colours::white : juce::Colour (modern->cDark));
    for (auto* button : {&learnButton, &keyboardButton})
    {
        // KBD sits on a dark key like TOUCH and LIGHTS: black lettering would vanish there.
        const auto colour = modern == nullptr && button == &keyboardButton ? juce::Colours::white : buttonText;
        button->setColour (juce::TextButton::textColourOffId, colour);
        button->setColour (juce::TextButton::textColourOnId, colour);
    }

    // All three choice boxes share one palette with three variants: classic, dark modern and light
    // modern.
    for (auto* box : {&wave1Box, &wave2Box, &filterTypeBox})
    {
        box->setColour (juce::ComboBox::backgroundColourId,
                        modern == nullptr ? juce::Colour (0xff151515) : (dark ? juce::Colour (0xff222222) : juce::Colours::white));
        box->setColour (juce::ComboBox::textColourId, modern != nullptr ? juce::Colour (modern->cDark) : juce::Colour (0xfffff0dd));
        box->setColour (juce::ComboBox::outlineColourId,
                        modern == nullptr ? juce::Colours::black.withAlpha ((juce::uint8)0x80)
                                          : (dark ? juce::Colour (0xff444444) : juce::Colour (0xffbdc3c7)));
    }
}
