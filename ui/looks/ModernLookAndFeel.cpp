/*
 * A flat look whose seven colour members are read from a theme file at construction and written
 * back by saveTheme. applyThemeColours copies them into the framework's colour IDs, so it must run
 * after any change to the members; the drawing methods read the members directly. Dark or light
 * variants are chosen through isDark. Button fills and knob dots are chosen by component ID
 * prefix, and transport buttons get vector icons over their background.
 */
#include "ui/looks/ModernLookAndFeel.h"

#include "ui/looks/LookDrawing.h"
#include "ui/looks/LookFonts.h"
#include "ui/looks/LookIds.h"
#include "ui/looks/LookImages.h"
#include "ui/looks/ModernCloseButton.h"
#include "ui/looks/ThemeFile.h"

namespace
{
// Shade drawn 2 pixels below inactive buttons, knobs and the fader cap.
const juce::Colour dropShadow (0x26000000);

// Ties a theme attribute to the uint32 member it sets, so loading and saving walk one table.
struct ThemeColour
{
    const char* key;
    juce::uint32 ModernLookAndFeel::*member;
};

// In the order the file is written.
constexpr ThemeColour themeColours[] = {
    {LookIds::cBg, &ModernLookAndFeel::cBg},         {LookIds::cChassis1, &ModernLookAndFeel::cChassis1},
    {LookIds::cChassis2, &ModernLookAndFeel::cChassis2}, {LookIds::cStrip, &ModernLookAndFeel::cStrip},
    {LookIds::cAccent, &ModernLookAndFeel::cAccent}, {LookIds::cDark, &ModernLookAndFeel::cDark},
    {LookIds::cRed, &ModernLookAndFeel::cRed},
};

juce::Font sansBold (float height)
{
    return LookFonts::font ("sans-serif", height, juce::Font::bold);
}

bool idStartsWith (const juce::Component& c, const char* prefix)
{
    return c.getComponentID().startsWith (prefix);
}

// Icons are about 10 pixels across, centred on (cx, cy). An ID matching no transport button draws
// nothing.
void drawTransportIcon (juce::Graphics& g, const juce::String& id, float cx, float cy, juce::Colour icon,
                        juce::Colour red)
{
    g.setColour (icon);

    auto triangle = [&g] (float x1, float y1, float x2, float y2, float x3, float y3)
    {
        juce::Path p;
        p.addTriangle (x1, y1, x2, y2, x3, y3);
        g.fillPath (p);
    };

    if (id == LookIds::playButton)
        triangle (cx - 4, cy - 5, cx + 5, cy, cx - 4, cy + 5);
    else if (id == LookIds::stopButton)
        g.fillRect (cx - 4, cy - 4, 8.0f, 8.0f);
    else if (id == LookIds::recButton)
    {
        // The record dot is always red, active or not.
        g.setColour (red);
        g.fillEllipse (cx - 4, cy - 4, 8.0f, 8.0f);
    }
    else if (id == LookIds::rewButton)
    {
        // Two triangles pointing left, side by side.
        triangle (cx, cy - 5, cx - 5, cy, cx, cy + 5);
        triangle (cx + 5, cy - 5, cx, cy, cx + 5, cy + 5);
    }
    else if (id == LookIds::ffButton)
    {
        triangle (cx, cy - 5, cx + 5, cy, cx, cy + 5);
        triangle (cx - 5, cy - 5, cx, cy, cx - 5, cy + 5);
    }
    else if (id == LookIds::rtzButton)
    {
        // A left-pointing triangle with a bar on its left.
        triangle (cx + 2, cy - 5, cx - 3, cy, cx + 2, cy + 5);
        g.fillRect (cx - 5, cy - 5, 2.0f, 10.0f);
    }
    else if (id == LookIds::zeroButton)
    {
        g.setFont (sansBold (12.0f));
        g.drawText ("0", (int)(cx - 10), (int)(cy - 7), 20, 14, juce::Justification::centred, false);
    }
}
} // namespace

// loadTheme must come first so that applyThemeColours pushes the file's colours, not the members'
// initial ones.
ModernLookAndFeel::ModernLookAndFeel()
{
    reelImage = LookImages::get (LookImageId::reel);
    dustCoverImage = LookImages::get (LookImageId::dustCover);
    loadTheme();
    applyThemeColours();
}

ModernLookAndFeel::~ModernLookAndFeel() = default;

// 0xff181818 has lightness 24 / 255 ≈ 0.09, so it counts as dark.
bool ModernLookAndFeel::isDarkBackground (juce::uint32 background) noexcept
{
    return LookDrawing::lightness (juce::Colour (background)) < 0.5f;
}

ModernLookAndFeel* ModernLookAndFeel::getDefault()
{
    // Null when the default look is of another class.
    return dynamic_cast<ModernLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel());
}

void ModernLookAndFeel::loadTheme()
{
    loadTheme (ThemeFile::getFile());
}

void ModernLookAndFeel::loadTheme (const juce::File& file)
{
    const auto theme = ThemeFile::read (file);

    // With no readable theme, the members keep their current values.
    if (theme == nullptr)
        return;

    // Only attributes present in the file replace members; others keep their values.
    for (const auto& colour : themeColours)
        if (theme->hasAttribute (colour.key))
            this->*colour.member = ThemeFile::parseColour (theme->getStringAttribute (colour.key));
}

void ModernLookAndFeel::saveTheme()
{
    saveTheme (ThemeFile::getFile());
}

void ModernLookAndFeel::saveTheme (const juce::File& file)
{
    // Starts from the existing file so its other attributes survive, and creates a new root
    // element only when none can be read.
    auto theme = ThemeFile::read (file);

    if (theme == nullptr)
        theme = std::make_unique<juce::XmlElement> (LookIds::themeRoot);

    for (const auto& colour : themeColours)
        theme->setAttribute (colour.key, ThemeFile::formatColour (this->*colour.member));

    ThemeFile::write (*theme, file, true);
}

void ModernLookAndFeel::setDarkMode (bool dark)
{
    // Replaces all seven colours with a fixed preset, discarding any custom theme, then saves it
    // and reapplies the colour IDs.
    cBg = dark ? 0xff181818 : 0xffe2e5e7;
    cChassis1 = dark ? 0xff222222 : 0xffffffff;
    cChassis2 = dark ? 0xff1e1e1e : 0xffe4e8eb;
    cStrip = dark ? 0xff2a2a2a : 0xffebf0f3;
    cDark = dark ? 0xffe0e0e0 : 0xff34495e;
    cAccent = 0xff1abc9c;
    cRed = 0xffe74c3c;
    saveTheme();
    applyThemeColours();
}

void ModernLookAndFeel::applyThemeColours()
{
    const bool dark = isDark();
    // Fields and lines have their own dark and light values, not taken from the theme.
    const juce::Colour field (dark ? 0xff1a1a1a : 0xffffffff);
    const juce::Colour line (dark ? 0xff444444 : 0xffbdc3c7);
    const juce::Colour bg (cBg), chassis (cChassis1), accent (cAccent), text (cDark);

    setColour (juce::PopupMenu::backgroundColourId, chassis);
    setColour (juce::PopupMenu::textColourId, text);
    setColour (juce::PopupMenu::headerTextColourId, text.withAlpha ((juce::uint8)0x80));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, accent);
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);

    setColour (juce::ComboBox::backgroundColourId, field);
    setColour (juce::ComboBox::textColourId, text);
    setColour (juce::ComboBox::outlineColourId, line);
    setColour (juce::ComboBox::arrowColourId, text);

    setColour (juce::ListBox::backgroundColourId, field);
    setColour (juce::ListBox::textColourId, text);

    setColour (juce::TextEditor::backgroundColourId, field);
    setColour (juce::TextEditor::textColourId, text);
    setColour (juce::TextEditor::outlineColourId, line);
    setColour (juce::TextEditor::focusedOutlineColourId, accent);

    setColour (juce::AlertWindow::backgroundColourId, chassis);
    setColour (juce::AlertWindow::textColourId, text);
    setColour (juce::AlertWindow::outlineColourId, line);

    setColour (juce::ResizableWindow::backgroundColourId, bg);
    setColour (juce::DocumentWindow::textColourId, text);

    // Dark mode uses a fixed button face; light mode uses the strip colour.
    setColour (juce::TextButton::buttonColourId, dark ? juce::Colour (0xff333333) : juce::Colour (cStrip));
    setColour (juce::TextButton::textColourOffId, text);
    setColour (juce::TextButton::textColourOnId, juce::Colours::white);

    setColour (juce::Slider::textBoxTextColourId, text);
    setColour (juce::Label::textColourId, text);
}

juce::Colour ModernLookAndFeel::neutralFace() const
{
    return isDark() ? juce::Colour (0xff2a2a2a) : juce::Colours::white;
}

juce::Colour ModernLookAndFeel::neutralOutline() const
{
    return isDark() ? juce::Colour (0xff444444) : juce::Colour (0x80bdc3c7);
}

// Matches exact ARGB values only. 0xff2b2b2b and 0xffd0c0b0 are the window background and creamKey
// of CustomLookAndFeel, and 0x00ffffff is transparent white; these three become the neutral face.
// Any other colour, including other transparent ones, is drawn as given.
juce::Colour ModernLookAndFeel::getInactiveFace (juce::Colour buttonColour) const
{
    const auto argb = buttonColour.getARGB();

    if (argb == 0xff222222)
        return juce::Colour (isDark() ? 0xff3a3a3a : 0xff2c3e50);

    if (argb == 0xff2b2b2b || argb == 0xffd0c0b0 || argb == 0x00ffffff)
        return neutralFace();

    return buttonColour;
}

void ModernLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                              const juce::Colour& backgroundColour, bool, bool shouldDrawButtonAsDown)
{
    const float w = (float)button.getWidth(), h = (float)button.getHeight();
    // Inset 1 pixel; the floor keeps tiny buttons from giving negative sizes.
    const juce::Rectangle<float> r (1.0f, 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f));
    const bool active = shouldDrawButtonAsDown || button.getToggleState();
    const auto id = button.getComponentID();
    juce::Colour icon;

    if (active)
    {
        juce::Colour activeColour (cAccent);

        // Mute is checked before solo, and solo before monitor or aux, so an ID matching several
        // prefixes takes the first.
        if (id.startsWith (LookIds::mutePrefix) || id == LookIds::loopCut)
            activeColour = juce::Colour (cRed);
        else if (id.startsWith (LookIds::soloPrefix) || id == LookIds::loopClear)
            activeColour = juce::Colour (0xfff1c40f);
        else if (id.startsWith (LookIds::monPrefix) || id.startsWith (LookIds::auxPrefix))
            activeColour = juce::Colour (0xff3498db);

        g.setColour (activeColour);
        g.fillRoundedRectangle (r, 4.0f);
        g.setColour (neutralOutline());
        g.drawRoundedRectangle (r, 4.0f, 1.0f);
        icon = juce::Colours::white;
    }
    else
    {
        g.setColour (dropShadow);
        // The same rectangle at y 3, 2 pixels lower, under the face.
        g.fillRoundedRectangle (r.withY (3.0f), 4.0f);
        g.setColour (getInactiveFace (backgroundColour));
        g.fillRoundedRectangle (r, 4.0f);
        g.setColour (neutralOutline());
        g.drawRoundedRectangle (r, 4.0f, 1.0f);
        icon = juce::Colour (cDark);
    }

    // Called for every button; only transport IDs get an icon.
    drawTransportIcon (g, id, w / 2.0f, h / 2.0f, icon, juce::Colour (cRed));
}

juce::Font ModernLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // Forty percent of the height, clamped to 11..20: a 30-pixel button gets 12, a 20-pixel one
    // 11.
    return sansBold (juce::jlimit (11.0f, 20.0f, (float)buttonHeight * 0.4f));
}

juce::Colour ModernLookAndFeel::getButtonTextColour (juce::Button& button, bool down) const
{
    const auto id = button.getComponentID();

    // Pressed or on: white, except solo and loop-clear buttons, whose fixed fill gets the theme's
    // dark text.
    if (down || button.getToggleState())
        return (id.startsWith (LookIds::soloPrefix) || id == LookIds::loopClear) ? juce::Colour (cDark)
                                                                                  : juce::Colours::white;

    if (id.startsWith (LookIds::monPrefix))
        return button.findColour (juce::TextButton::textColourOffId);

    // Reads the button's own colour ID, not the colour passed to drawButtonBackground.
    const auto colour = button.findColour (juce::TextButton::buttonColourId);
    const auto argb = colour.getARGB();

    // Exact face values that take the theme's text colour.
    if (argb == 0xffd0c0b0 || argb == 0xff849c82 || argb == 0xff9b59b6)
        return juce::Colour (cDark);

    // Matches the fixed dark face getInactiveFace gives this value.
    if (argb == 0xff222222)
        return juce::Colours::white;

    // 0xff3498db has lightness (52 + 219) / 2 / 255 ≈ 0.53, below 0.6, so white. Transparent
    // colours and 0xff2b2b2b are drawn on the neutral face, so they keep cDark.
    if (LookDrawing::lightness (colour) < 0.6f && colour.getAlpha() != 0 && argb != 0xff2b2b2b)
        return juce::Colours::white;

    return juce::Colour (cDark);
}

void ModernLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool shouldDrawButtonAsDown)
{
    // The floor is 10.5, not getTextButtonFont's 11; text may wrap to two lines.
    g.setFont (sansBold (juce::jlimit (10.5f, 20.0f, (float)button.getHeight() * 0.4f)));
    g.setColour (getButtonTextColour (button, shouldDrawButtonAsDown));
    g.drawFittedText (button.getButtonText(), 2, 2, button.getWidth() - 4, button.getHeight() - 4,
                      juce::Justification::centred, 2);
}

void ModernLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool,
                                          bool shouldDrawButtonAsDown)
{
    const float w = (float)button.getWidth(), h = (float)button.getHeight();
    const juce::Rectangle<float> r (1.0f, 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f));
    const bool active = shouldDrawButtonAsDown || button.getToggleState();

    if (active)
    {
        auto fill = button.findColour (juce::TextButton::buttonOnColourId);
        // Toggles without an on colour, or with a transparent one, fill red.
        g.setColour (fill.isTransparent() ? juce::Colour (cRed) : fill);
        g.fillRoundedRectangle (r, 4.0f);
    }
    else
    {
        g.setColour (dropShadow);
        g.fillRoundedRectangle (r.withY (3.0f), 4.0f);
        g.setColour (neutralFace());
        g.fillRoundedRectangle (r, 4.0f);
    }

    // Outlined in both states, unlike text buttons where only the face changes.
    g.setColour (neutralOutline());
    g.drawRoundedRectangle (r, 4.0f, 1.0f);

    if (button.getButtonText().isNotEmpty())
    {
        g.setFont (sansBold (12.0f));
        g.setColour (active ? juce::Colours::white : juce::Colour (cDark));
        g.drawFittedText (button.getButtonText(), 2, 2, button.getWidth() - 4, button.getHeight() - 4,
                          juce::Justification::centred, 1);
    }
}

// Same layout as CustomLookAndFeel's alert: a 45-pixel title band, here with a 1-pixel rule at y
// 44.
void ModernLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert,
                                      const juce::Rectangle<int>& textArea, juce::TextLayout& textLayout)
{
    const float w = (float)alert.getWidth(), h = (float)alert.getHeight();
    const bool dark = isDark();
    const juce::Colour rule (0xffbdc3c7);

    g.setColour (juce::Colour (cChassis1));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 6.0f);
    g.setColour (rule);
    g.drawRoundedRectangle (0.0f, 0.0f, w, h, 6.0f, 1.0f);

    g.setColour (dark ? juce::Colour (0xff343a40) : juce::Colour (cStrip));
    g.fillRoundedRectangle (0.0f, 0.0f, w, 40.0f, 6.0f);
    g.fillRect (0.0f, 20.0f, w, 25.0f);

    g.setFont (sansBold (16.0f));
    g.setColour (dark ? juce::Colours::white : juce::Colour (cDark));
    g.drawText (alert.getName(), 0, 0, alert.getWidth(), 45, juce::Justification::centred, true);
    g.setColour (rule);
    g.fillRect (0.0f, 44.0f, w, 1.0f);

    const auto body = alert.getProperties()[LookIds::bodyText].toString();

    if (body.isNotEmpty())
    {
        auto area = juce::Rectangle<int> (0, 0, alert.getWidth(), alert.getHeight() - 60);
        area.removeFromTop (juce::jmin (65, juce::jmax (0, area.getHeight())));
        g.setFont (LookFonts::font ("sans-serif", 16.0f));
        g.setColour (juce::Colour (cDark).withAlpha ((juce::uint8)0xe6));
        g.drawFittedText (body, area.reduced (15, 0), juce::Justification::centredTop, 10);
    }
    else
    {
        auto area = textArea.toFloat();
        area = area.withTop (area.getY() + 10.0f).withHeight (juce::jmax (0.0f, area.getHeight() - 10.0f));
        g.setColour (juce::Colour (cDark));
        textLayout.draw (g, area);
    }
}

int ModernLookAndFeel::getAlertBoxWindowFlags()
{
    // No desktop style flags: no drop shadow or taskbar entry from the peer.
    return 0;
}

void ModernLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    g.setColour (juce::Colour (isDark() ? 0xff6c757d : 0xffbdc3c7));
    // A 2-pixel frame drawn inside the menu's bounds.
    g.drawRect (0, 0, width, height, 2);
}

juce::Font ModernLookAndFeel::getPopupMenuFont()
{
    return juce::Font (17.0f);
}

void ModernLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float, float, juce::Slider::SliderStyle style, juce::Slider&)
{
    // Every style except LinearVertical draws nothing here, not even the framework's slider.
    if (style != juce::Slider::LinearVertical)
        return;

    const bool dark = isDark();
    g.setColour (juce::Colour (dark ? 0xff151515 : 0xffdfe4e8));
    // A 4-pixel track centred across the slider's full height.
    g.fillRoundedRectangle ((float)x + (float)(width - 4) / 2.0f, (float)y, 4.0f, (float)height, 2.0f);

    // A 26 x 14 cap centred on sliderPos, with a 20 x 2 line across its middle.
    const float cx = (float)x + (float)(width - 26) / 2.0f, cy = sliderPos - 7.0f;
    g.setColour (dropShadow);
    g.fillRoundedRectangle (cx, cy + 2.0f, 26.0f, 14.0f, 3.0f);
    g.setColour (dark ? juce::Colour (0xff333333) : juce::Colours::white);
    g.fillRoundedRectangle (cx, cy, 26.0f, 14.0f, 3.0f);
    g.setColour (juce::Colour (dark ? 0xff555555 : 0x80bdc3c7));
    g.drawRoundedRectangle (cx, cy, 26.0f, 14.0f, 3.0f, 1.0f);
    g.setColour (juce::Colour (cDark));
    g.fillRect (cx + 3.0f, cy + 6.0f, 20.0f, 2.0f);
}

juce::Label* ModernLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    // A 1-pixel border on every side; everything else comes from V4.
    label->setBorderSize ({1, 1, 1, 1});
    return label;
}

void ModernLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The base sets the label's font from getComboBoxFont on each call, so the shrink below never
    // compounds.
    juce::LookAndFeel_V4::positionComboBoxText (box, label);

    // The widest item decides, so the text keeps its size whichever item is chosen.
    const auto font = label.getFont();
    const auto room = (float) (label.getWidth() - label.getBorderSize().getLeftAndRight());
    float widest = 0.0f;

    for (int i = 0; i < box.getNumItems(); ++i)
        widest = juce::jmax (widest, font.getStringWidthFloat (box.getItemText (i)));

    // Room 80, widest item 100, height 14: 14 * 80 / 100 = 11.2, above the floor of 10.5, so 11.2.
    // Nothing changes when every item fits or there is no room.
    if (room > 0.0f && widest > room)
        label.setFont (font.withHeight (juce::jmax (font.getHeight() * 0.75f, font.getHeight() * room / widest)));
}

int ModernLookAndFeel::getSliderThumbRadius (juce::Slider&)
{
    // The same for every slider: the fader cap's half height is 7, so it stays inside the travel.
    return 8;
}

void ModernLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                          juce::Slider& slider)
{
    const bool dark = isDark();
    // The face sits 2 pixels inside the area. A 50 x 40 area gives radius 18, centred in the area.
    const float w = (float)juce::jmax (0, width - 4), h = (float)juce::jmax (0, height - 4);
    const float radius = juce::jmin (w, h) / 2.0f;
    const float cx = (float)x + 2.0f + w / 2.0f, cy = (float)y + 2.0f + h / 2.0f;
    // Angles run clockwise from straight up, as in the dot position below.
    const float angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

    g.setColour (dropShadow);
    g.fillEllipse (cx - radius, cy - radius + 2.0f, radius * 2.0f, radius * 2.0f);
    g.setColour (dark ? juce::Colour (0xff2d2d2d) : juce::Colours::white);
    g.fillEllipse (cx - radius, cy - radius, radius * 2.0f, radius * 2.0f);
    g.setColour (juce::Colour (dark ? 0xff444444 : 0x80bdc3c7));
    g.drawEllipse (cx - radius, cy - radius, radius * 2.0f, radius * 2.0f, 1.0f);

    juce::Colour dot (cDark);

    // Eq is checked before aux and pan; any other ID gets the theme's text colour.
    if (idStartsWith (slider, LookIds::eqPrefix))
        dot = juce::Colour (cRed);
    else if (idStartsWith (slider, LookIds::auxPrefix))
        dot = juce::Colour (0xfff1c40f);
    else if (idStartsWith (slider, LookIds::panPrefix))
        dot = juce::Colour (0xff3498db);

    // The dot sits at 65% of the radius: 11.7 pixels out for radius 18.
    const float dx = cx + std::sin (angle) * radius * 0.65f, dy = cy - std::cos (angle) * radius * 0.65f;
    g.setColour (dot);
    g.fillEllipse (dx - 3.5f, dy - 3.5f, 7.0f, 7.0f);
}

void ModernLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                                    int titleSpaceX, int titleSpaceW, const juce::Image*, bool)
{
    const bool dark = isDark();
    g.setColour (dark ? juce::Colour (0xff343a40) : juce::Colour (cStrip));
    // A filled bar with a 1-pixel line along its bottom; the window's icon and active state are
    // not drawn.
    g.fillRect (0, 0, w, h);
    g.setColour (juce::Colour (dark ? 0xff111111 : 0xffbdc3c7));
    g.fillRect (0, h - 1, w, 1);
    g.setFont (sansBold (16.0f));
    g.setColour (juce::Colour (cDark));
    // Centred in the space the framework leaves between the title bar buttons.
    g.drawText (window.getName(), titleSpaceX, 0, titleSpaceW, h, juce::Justification::centred, true);
}

juce::Button* ModernLookAndFeel::createDocumentWindowButton (int buttonType)
{
    // The window takes the returned button; every other title bar button comes from V4.
    if (buttonType == juce::DocumentWindow::closeButton)
        return new ModernCloseButton ("close");

    return juce::LookAndFeel_V4::createDocumentWindowButton (buttonType);
}

juce::Typeface::Ptr ModernLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // Every font drawn with this look is mapped before its typeface is looked up.
    return juce::LookAndFeel_V4::getTypefaceForFont (LookFonts::mapped (font));
}
