/*
 * Draws controls from pictures fetched once in the constructor: knob strips, fader cap, slider
 * thumb, panel keys and transport caps. When a picture is not valid, a method draws a flat key or
 * leaves the control to the framework's V4 drawing. Knob strips are picked by component ID prefix
 * and transport caps by exact ID. Most drawing methods ask LookDrawing whether the control is the
 * armed MIDI learn target and draw a cyan highlight over it last. Every font passes through
 * LookFonts::mapped before a typeface is looked up.
 */
#include "ui/looks/CustomLookAndFeel.h"

#include "ui/looks/LookDrawing.h"
#include "ui/looks/LookFonts.h"
#include "ui/looks/LookIds.h"
#include "ui/looks/LookImages.h"
#include "ui/looks/VintageCloseButton.h"

#include <juce_audio_utils/juce_audio_utils.h>

namespace
{
// Used only for the MIDI learn highlights drawn over buttons, fader caps and knobs.
const juce::Colour cyan (0xff00ffff);
const juce::Colour creamKey (0xffd0c0b0);

// Inset 2 pixels on every side; a 40 x 20 button gets the rectangle (2, 2, 36, 16). The outline is
// drawn first and the 0x4c-alpha fill over it, and callers draw this after the background so it
// lies on top.
void drawButtonHighlight (juce::Graphics& g, const juce::Component& c)
{
    const juce::Rectangle<float> r (2.0f, 2.0f, (float)c.getWidth() - 4.0f, (float)c.getHeight() - 4.0f);
    g.setColour (cyan);
    g.drawRoundedRectangle (r, 4.0f, 3.0f);
    g.setColour (cyan.withAlpha ((juce::uint8)0x4c));
    g.fillRoundedRectangle (r, 4.0f);
}

// Buttons of dialogs, the device selector and the plug-in manager stay plain keys.
bool wantsFlatButton (const juce::Button& button)
{
    if (LookDrawing::hasAncestor<juce::AlertWindow> (button)
        || LookDrawing::hasAncestor<juce::AudioDeviceSelectorComponent> (button))
        return true;

    // The plug-in manager is recognised only by its window's name. A button outside any
    // DocumentWindow, and not in an alert or device selector, gets the panel picture.
    auto* window = button.findParentComponentOfClass<juce::DocumentWindow>();
    return window != nullptr && window->getName() == LookIds::pluginManagerWindow;
}

// Decides which radius rule getSliderThumbRadius applies. The two- and three-value styles count
// too, although drawLinearSlider draws a cap only for LinearVertical.
bool isVerticalStyle (juce::Slider::SliderStyle style)
{
    return style == juce::Slider::LinearVertical || style == juce::Slider::LinearBarVertical
           || style == juce::Slider::TwoValueVertical || style == juce::Slider::ThreeValueVertical;
}

// LinearBar counts as horizontal here, so its thumb radius is half the slider's height.
bool isHorizontalStyle (juce::Slider::SliderStyle style)
{
    return style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearBar
           || style == juce::Slider::TwoValueHorizontal || style == juce::Slider::ThreeValueHorizontal;
}
} // namespace

// Pictures are read once here and kept as members. Each drawing method that uses one checks
// isValid first, so an invalid picture leads to the drawn fallback, not to an empty control.
CustomLookAndFeel::CustomLookAndFeel()
{
    using Id = LookImageId;
    knobStripDefault = LookImages::get (Id::knobStripDefault);
    knobStripEq = LookImages::get (Id::knobStripEq);
    knobStripAuxPan = LookImages::get (Id::knobStripAuxPan);
    faderCapImage = LookImages::get (Id::faderCap);
    sliderThumbImage = LookImages::get (Id::sliderThumb);
    panelButtonImage = LookImages::get (Id::panelButton);
    panelButtonLitImage = LookImages::get (Id::panelButtonLit);
    reelImage = LookImages::get (Id::reel);
    playCap = LookImages::get (Id::playCap);
    playCapLit = LookImages::get (Id::playCapLit);
    stopCap = LookImages::get (Id::stopCap);
    stopCapLit = LookImages::get (Id::stopCapLit);
    recCap = LookImages::get (Id::recCap);
    recCapLit = LookImages::get (Id::recCapLit);
    rewCap = LookImages::get (Id::rewCap);
    rewCapLit = LookImages::get (Id::rewCapLit);
    ffCap = LookImages::get (Id::ffCap);
    ffCapLit = LookImages::get (Id::ffCapLit);
    rtzCap = LookImages::get (Id::rtzCap);
    rtzCapLit = LookImages::get (Id::rtzCapLit);
    zeroCap = LookImages::get (Id::zeroCap);
    zeroCapLit = LookImages::get (Id::zeroCapLit);
    dustCoverImage = LookImages::get (Id::dustCover);

    // Components using this look get these colours from findColour unless they set their own.
    const juce::Colour grey (0xff808080);
    setColour (juce::PopupMenu::backgroundColourId, juce::Colours::black.withAlpha ((juce::uint8)0xf2));
    setColour (juce::PopupMenu::textColourId, juce::Colours::white);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xffd6d6d6));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::black);
    setColour (juce::ComboBox::backgroundColourId, juce::Colours::black.withAlpha ((juce::uint8)0x80));
    setColour (juce::ComboBox::textColourId, juce::Colours::white);
    setColour (juce::ComboBox::outlineColourId, juce::Colours::white.withAlpha ((juce::uint8)0x80));
    setColour (juce::ComboBox::arrowColourId, juce::Colours::white);
    setColour (juce::TextButton::buttonColourId, creamKey);
    setColour (juce::TextButton::textColourOffId, juce::Colours::black);
    setColour (juce::TextButton::textColourOnId, juce::Colours::black);
    setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff151515));
    setColour (juce::TextEditor::textColourId, juce::Colours::white);
    setColour (juce::TextEditor::outlineColourId, grey.withAlpha ((juce::uint8)0x80));
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xffffa500));
    setColour (juce::ResizableWindow::backgroundColourId, juce::Colour (0xff2b2b2b));
    setColour (juce::DocumentWindow::textColourId, juce::Colours::white);
    setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff151515));
    setColour (juce::ListBox::textColourId, juce::Colours::white);
    setColour (juce::ListBox::outlineColourId, grey.withAlpha ((juce::uint8)0x80));
    setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xffd3d3d3));
}

CustomLookAndFeel::~CustomLookAndFeel() = default;

// The eq prefix is checked before aux and pan, so an ID starting with it gets the eq strip. Any ID
// matching no prefix gets the default strip.
const juce::Image& CustomLookAndFeel::getKnobStripFor (const juce::String& componentID) const
{
    if (componentID.startsWith (LookIds::eqPrefix))
        return knobStripEq;

    if (componentID.startsWith (LookIds::auxPrefix) || componentID.startsWith (LookIds::panPrefix))
        return knobStripAuxPan;

    return knobStripDefault;
}

// A strip's frames are squares as wide as the strip, stacked downward, so there are height / width
// of them. A 64 x 6400 strip has 100 frames, and proportion 0.5 gives (int) (99 * 0.5) = 49.
// Truncation means only a proportion of exactly 1 reaches frame 99. The clamp keeps proportions
// outside 0..1 in range. A strip shorter than it is wide gives 0 frames and so index 0.
int CustomLookAndFeel::getKnobFrameIndex (const juce::Image& strip, double proportion) noexcept
{
    if (! strip.isValid() || strip.getWidth() <= 0)
        return 0;

    const int frames = strip.getHeight() / strip.getWidth();
    return juce::jlimit (0, juce::jmax (0, frames - 1), (int)((frames - 1) * proportion));
}

// Returns both pointers set or both null. drawButtonBackground reads null as "not a transport
// button".
std::pair<const juce::Image*, const juce::Image*> CustomLookAndFeel::getTransportCaps (const juce::String& id) const
{
    if (id == LookIds::playButton)
        return {&playCap, &playCapLit};
    if (id == LookIds::stopButton)
        return {&stopCap, &stopCapLit};
    if (id == LookIds::recButton)
        return {&recCap, &recCapLit};
    if (id == LookIds::rewButton)
        return {&rewCap, &rewCapLit};
    if (id == LookIds::ffButton)
        return {&ffCap, &ffCapLit};
    if (id == LookIds::rtzButton)
        return {&rtzCap, &rtzCapLit};
    if (id == LookIds::zeroButton)
        return {&zeroCap, &zeroCapLit};

    return {nullptr, nullptr};
}

void CustomLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                              const juce::Colour& backgroundColour, bool, bool shouldDrawButtonAsDown)
{
    const int w = button.getWidth(), h = button.getHeight();
    // Pressed and toggled-on buttons both show the lit picture or the sunken key.
    const bool active = shouldDrawButtonAsDown || button.getToggleState();
    const bool learning = LookDrawing::isMidiLearnTarget (button);
    // The pictures are stretched to the button's size, so smooth scaling matters.
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    const auto caps = getTransportCaps (button.getComponentID());
    // drawImage uses the current opacity, so this resets it to full whatever alpha an earlier
    // colour left.
    g.setOpacity (1.0f);

    // Only the first pointer needs a null check, because getTransportCaps sets both or neither.
    // Both pictures must be valid so that pressing never switches to an empty image.
    if (caps.first != nullptr && caps.first->isValid() && caps.second->isValid())
    {
        g.drawImage (active ? *caps.second : *caps.first, juce::Rectangle<float> (0.0f, 0.0f, (float)w, (float)h));
    }
    else if (wantsFlatButton (button) || ! panelButtonImage.isValid() || ! panelButtonLitImage.isValid())
    {
        // Reached for dialog, device selector and plug-in manager buttons, and for every
        // non-transport button when either panel picture is invalid.
        auto c = backgroundColour;

        // The window background 0xff2b2b2b has lightness 43 / 255 ≈ 0.17, below 0.4, so such a
        // button gets creamKey. A fully transparent colour is replaced whatever its channels.
        if (LookDrawing::lightness (c) < 0.4f || c.getAlpha() == 0)
            c = creamKey;

        // In field order: body colour; the face sinks to y = 4 when pressed; then the pressed
        // outline colour and its 2-pixel thickness.
        const LookDrawing::RaisedKey key{juce::Colour (0xff151515), 4.0f, juce::Colours::black.withAlpha ((juce::uint8)0x4c), 2.0f};
        LookDrawing::drawRaisedKey (g, (float)w, (float)h, c, active, key);
    }
    else
    {
        // Every other button shares the two panel pictures. Only the toggle state or press changes
        // which one is drawn.
        g.drawImage (active ? panelButtonLitImage : panelButtonImage,
                     juce::Rectangle<float> (0.0f, 0.0f, (float)w, (float)h));
    }

    // Drawn after all three branches, so transport caps and flat keys are highlighted too.
    if (learning)
        drawButtonHighlight (g, button);
}

// Sixty percent of the button's height, capped at 16. A 20-pixel button gets 12, a 30-pixel one 16
// rather than 18.
juce::Font CustomLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return juce::Font (juce::jmin (16.0f, (float)buttonHeight * 0.6f));
}

void CustomLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                          bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Without both panel pictures the whole toggle goes to V4, and no MIDI learn highlight is
    // drawn.
    if (! panelButtonImage.isValid() || ! panelButtonLitImage.isValid())
    {
        juce::LookAndFeel_V4::drawToggleButton (g, button, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
        return;
    }

    const bool on = button.getToggleState();
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.setOpacity (1.0f);
    // Stretched over the whole button. Pressing shows the lit picture even while the toggle is
    // off.
    g.drawImage (shouldDrawButtonAsDown || on ? panelButtonLitImage : panelButtonImage,
                 button.getLocalBounds().toFloat());

    if (button.getButtonText().isNotEmpty())
    {
        g.setFont (LookFonts::font ("sans-serif", 14.0f, juce::Font::bold));
        // When on, the text uses the button's own TextButton on colour (black by default in this
        // look); when off, a fixed grey.
        g.setColour (on ? button.findColour (juce::TextButton::textColourOnId) : juce::Colour (0xffbbbbbb));
        // One line, inset 2 pixels, shrunk by drawFittedText if it does not fit.
        g.drawFittedText (button.getButtonText(), 2, 2, button.getWidth() - 4, button.getHeight() - 4,
                          juce::Justification::centred, 1);
    }

    if (LookDrawing::isMidiLearnTarget (button))
        drawButtonHighlight (g, button);
}

// Paints the whole alert, including the title the framework would otherwise lay out.
void CustomLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert,
                                      const juce::Rectangle<int>& textArea, juce::TextLayout& textLayout)
{
    const float w = (float)alert.getWidth(), h = (float)alert.getHeight();

    g.setColour (juce::Colour (0xff2b2b2b));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 5.0f);
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (0.0f, 0.0f, w, h, 5.0f, 2.0f);

    g.setColour (creamKey);
    // The rounded 40-pixel band plus the rectangle from y 20 to 45 square off the band's bottom
    // corners. The result is a 45-pixel band rounded only at the top.
    g.fillRoundedRectangle (0.0f, 0.0f, w, 40.0f, 5.0f);
    g.fillRect (0.0f, 20.0f, w, 25.0f);

    g.setFont (LookFonts::font ("Sans-Serif", 18.0f, juce::Font::bold));
    g.setColour (juce::Colours::black);
    // The alert's name is centred in the band's 45 pixels and clipped with an ellipsis if too
    // long.
    g.drawText (alert.getName(), 0, 0, alert.getWidth(), 45, juce::Justification::centred, true);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8)0x4c));
    // A 2-pixel shade along the band's bottom edge, y 43 to 45.
    g.fillRect (0.0f, 43.0f, w, 2.0f);

    // A body text stored in the alert's properties replaces the framework's text layout.
    const auto body = alert.getProperties()[LookIds::bodyText].toString();

    if (body.isNotEmpty())
    {
        // The bottom 60 pixels and the top 65 are left out. A 300-pixel alert gets text from y 65
        // to 240. The clamps keep a short alert from producing a negative height.
        auto area = juce::Rectangle<int> (0, 0, alert.getWidth(), alert.getHeight() - 60);
        area.removeFromTop (juce::jmin (65, juce::jmax (0, area.getHeight())));
        g.setFont (LookFonts::font ("Segoe UI", 18.0f));
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8)0xe6));
        // Indented 15 pixels on each side and wrapped onto at most 10 lines.
        g.drawFittedText (body, area.reduced (15, 0), juce::Justification::centredTop, 10);
    }
    else
    {
        auto area = textArea.toFloat();
        // The framework's text moves down 10 pixels with its bottom edge unchanged, and its height
        // never goes below 0.
        area = area.withTop (area.getY() + 10.0f).withHeight (juce::jmax (0.0f, area.getHeight() - 10.0f));
        g.setColour (juce::Colours::white);
        textLayout.draw (g, area);
    }
}

int CustomLookAndFeel::getAlertBoxWindowFlags()
{
    // No desktop style flags, so the alert window's peer gets no drop shadow or taskbar entry;
    // drawAlertBox paints its frame.
    return 0;
}

juce::Font CustomLookAndFeel::getPopupMenuFont()
{
    return juce::Font (17.0f);
}

juce::Font CustomLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    // The same size whatever the box's height.
    return juce::Font (juce::Font::getDefaultMonospacedFontName(), 11.5f, juce::Font::bold);
}

void CustomLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label fills the box less a 1-pixel border. Its font is set here because the label
    // otherwise keeps its own.
    label.setBounds (1, 1, box.getWidth() - 2, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

juce::Font CustomLookAndFeel::getLabelFont (juce::Label& label)
{
    // Only a slider's own text box gets the monospaced font. Every other label keeps the font it
    // was given.
    if (dynamic_cast<juce::Slider*> (label.getParentComponent()) != nullptr)
        return juce::Font (juce::Font::getDefaultMonospacedFontName(), 11.0f, juce::Font::plain);

    return label.getFont();
}

void CustomLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                          juce::Slider& slider)
{
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.setOpacity (1.0f);

    // Only LinearVertical uses the cap; other vertical styles go to V4. No track is drawn, only
    // the cap.
    if (style == juce::Slider::LinearVertical && faderCapImage.isValid())
    {
        // The cap keeps a 90:136 width-to-height ratio: a 45-pixel-wide slider gets a cap 68 high,
        // centred on sliderPos.
        const float capHeight = (float)width / 90.0f * 136.0f;
        const float capTop = sliderPos - capHeight * 0.5f;
        g.drawImage (faderCapImage, juce::Rectangle<float> ((float)x, capTop, (float)width, capHeight));

        if (LookDrawing::isMidiLearnTarget (slider))
        {
            // The highlight is inset 5 pixels at the sides and 1 at top and bottom, filled
            // translucent with a solid outline.
            const juce::Rectangle<float> r ((float)x + 5.0f, capTop + 1.0f, (float)width - 10.0f, capHeight - 2.0f);
            g.setColour (cyan.withAlpha ((juce::uint8)0x80));
            g.fillRoundedRectangle (r, 2.0f);
            g.setColour (cyan);
            g.drawRoundedRectangle (r, 2.0f, 1.0f);
        }

        return;
    }

    if (style == juce::Slider::LinearHorizontal && sliderThumbImage.isValid())
    {
        const float side = (float)height;
        // A square thumb as tall as the slider, centred on sliderPos, with no track.
        g.drawImage (sliderThumbImage, juce::Rectangle<float> (sliderPos - side * 0.5f, (float)y, side, side));
        return;
    }

    juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style,
                                            slider);
}

// The slider keeps its travel this far in from each end, so the thumb drawn at either extreme
// stays inside the bounds.
int CustomLookAndFeel::getSliderThumbRadius (juce::Slider& slider)
{
    const auto style = slider.getSliderStyle();

    if (isVerticalStyle (style) && faderCapImage.isValid())
        return (int)((float)slider.getWidth() / 90.0f * 136.0f * 0.5f);

    if (isHorizontalStyle (style))
        return slider.getHeight() / 2;

    // Rotary and other styles get half the width, at most 12.
    return juce::jmin (12, (int)((float)slider.getWidth() * 0.5f));
}

void CustomLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                          juce::Slider& slider)
{
    const float cx = (float)x + (float)width / 2.0f, cy = (float)y + (float)height / 2.0f;
    const float d = (float)juce::jmin (width, height);
    // The scale starts and ends 0.25 radians inside the rotary range.
    const float first = rotaryStartAngle + 0.25f, last = rotaryEndAngle - 0.25f;

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8)0x99));

    // Eleven ticks for i = 0..10, evenly spaced. Angles run clockwise from straight up (x uses
    // sin, y uses -cos). With d = 50 each tick runs from radius 22 to radius 26.
    for (int i = 0; i <= 10; ++i)
    {
        const float a = first + (float)i / 10.0f * (last - first);
        const float inner = d / 2.0f - 3.0f, outer = d / 2.0f + 1.0f;
        g.drawLine (cx + std::sin (a) * inner, cy - std::cos (a) * inner, cx + std::sin (a) * outer,
                    cy - std::cos (a) * outer, 1.0f);
    }

    const auto& strip = getKnobStripFor (slider.getComponentID());

    // Without a strip only the scale is drawn, and there is no learn highlight.
    if (! strip.isValid())
        return;

    const int side = strip.getWidth();
    const int index = getKnobFrameIndex (strip, sliderPosProportional);
    // A round knob in the middle of its area, never stretched when the area is wider than high
    // (a knob wide enough for its value text).
    const auto face = juce::Rectangle<int> (x, y, width, height).withSizeKeepingCentre ((int)d, (int)d);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.setOpacity (1.0f); // pictures take the opacity of the current colour: the scale's is not theirs
    // Source square index * side down the strip, scaled into the d x d face.
    g.drawImage (strip, face.getX(), face.getY(), face.getWidth(), face.getHeight(), 0, index * side, side, side);

    if (LookDrawing::isMidiLearnTarget (slider))
    {
        // Two rings on the face inset 5 pixels: a solid 3-pixel one, then a wider translucent
        // 5-pixel one over it.
        const auto r = face.toFloat().reduced (5.0f);
        g.setColour (cyan);
        g.drawEllipse (r, 3.0f);
        g.setColour (cyan.withAlpha ((juce::uint8)0x66));
        g.drawEllipse (r, 5.0f);
    }
}

juce::Font CustomLookAndFeel::getSliderPopupFont (juce::Slider&)
{
    return juce::Font (11.0f, juce::Font::bold);
}

juce::Button* CustomLookAndFeel::createDocumentWindowButton (int buttonType)
{
    // The window takes the returned button; every other title bar button comes from V4.
    if (buttonType == juce::DocumentWindow::closeButton)
        return new VintageCloseButton ("close");

    return juce::LookAndFeel_V4::createDocumentWindowButton (buttonType);
}

juce::Typeface::Ptr CustomLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // Mapping here covers every font drawn with this look, including plain juce::Font values
    // created in this file.
    return juce::LookAndFeel_V4::getTypefaceForFont (LookFonts::mapped (font));
}
