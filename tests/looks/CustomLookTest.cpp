/*
 * Tests paint real JUCE components with the custom look and feel and read their pixels back
 * through the LookTest helpers. Most tests swap the look's pictures for solid or numbered images,
 * so a sampled colour shows which picture was drawn and, for knobs, which frame of which strip.
 * The fixture's knobCentre builds a knob from a component ID and a value and samples its centre:
 * the ID chooses the strip and the value chooses the frame. The last test instead checks the
 * pictures a default-constructed look loads for itself.
 */
#include "tests/looks/LookTestSupport.h"
#include "ui/looks/CustomLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
/** Frame k of the test strips is filled with a colour that names k and the strip. */
juce::Colour frameColour (int strip, int k)
{
    // Red is k and blue is 255 - k, so each of the 128 frames has its own colour. Green is 40, 100
    // or 160 for strips 0, 1 and 2, so one pixel tells both the strip and the frame.
    return juce::Colour ((juce::uint8)k, (juce::uint8)(40 + 60 * strip), (juce::uint8)(255 - k));
}

// The strip is 16 pixels wide with 128 square 16x16 frames stacked downwards, so frame k fills
// rows 16k to 16k + 15.
juce::Image numberedStrip (int strip)
{
    juce::Image image (juce::Image::ARGB, 16, 16 * 128, false);

    for (int k = 0; k < 128; ++k)
        image.clear ({0, 16 * k, 16, 16}, frameColour (strip, k));

    return image;
}

struct CustomLookFixture : public ::testing::Test
{
    CustomLookAndFeel look;

    // Each call builds a fresh 64x64 knob, so the look is attached only for the call. The ID picks
    // the strip, and pixel (32, 32) falls inside whatever frame is drawn.
    juce::Colour knobCentre (const juce::String& id, double value)
    {
        juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        knob.setComponentID (id);
        knob.setLookAndFeel (&look);
        knob.setRange (0.0, 1.0);
        knob.setValue (value);
        knob.setSize (64, 64);
        return LookTest::pixel (knob, 32, 32);
    }
};
} // namespace

TEST_F (CustomLookFixture, KnobsShowTheFrameOfTheirPositionFromTheirStrip)
{
    look.knobStripDefault = numberedStrip (0);
    look.knobStripEq = numberedStrip (1);
    look.knobStripAuxPan = numberedStrip (2);

    struct Case
    {
        const char* id;
        double value;
        int strip, frame;
    };

    // The expected frames are value × 127 with the fraction dropped: 0.999 gives 126.87, so 126;
    // 0.5 gives 63; 0.25 gives 31. Only exactly 1.0 reaches 127. EQ_LOW_2 uses strip 1, PAN_4 and
    // AUX1_3 use strip 2, and DRIVE and VARISPEED use the default strip.
    const Case cases[] = {{"DRIVE", 1.0, 0, 127}, {"DRIVE", 0.999, 0, 126}, {"DRIVE", 0.0, 0, 0},
                          {"DRIVE", 0.5, 0, 63},  {"EQ_LOW_2", 1.0, 1, 127}, {"PAN_4", 0.0, 2, 0},
                          {"AUX1_3", 1.0, 2, 127}, {"VARISPEED", 0.25, 0, 31}};

    // A tolerance of 1 allows for rounding while drawing. The failure message paints the knob
    // again to show the colour it actually got.
    for (const auto& c : cases)
        EXPECT_TRUE (LookTest::near (knobCentre (c.id, c.value), frameColour (c.strip, c.frame), 1))
            << c.id << " at " << c.value << " shows " << knobCentre (c.id, c.value).toString();

    // The static frame index is checked on its own at the top boundary: 127 only for 1.0, and 126
    // just below it.
    EXPECT_EQ (CustomLookAndFeel::getKnobFrameIndex (look.knobStripDefault, 1.0), 127);
    EXPECT_EQ (CustomLookAndFeel::getKnobFrameIndex (look.knobStripDefault, 0.999), 126);
}

// A knob wider than high (room for its value text) shows its picture square in the middle, not
// stretched across the width.
TEST_F (CustomLookFixture, AWideKnobKeepsItsPictureSquareInTheMiddle)
{
    look.knobStripDefault = numberedStrip (0);
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setLookAndFeel (&look);
    knob.setRange (0.0, 1.0);
    knob.setValue (0.0);
    // On a 70x40 knob a centred 40-pixel square spans x 15 to 55. So x = 17, 35 and 52 fall inside
    // the picture, and 5, 12, 58 and 65 fall outside it.
    knob.setSize (70, 40);

    const auto picture = frameColour (0, 0);
    EXPECT_TRUE (LookTest::near (LookTest::pixel (knob, 35, 20), picture, 1));
    EXPECT_TRUE (LookTest::near (LookTest::pixel (knob, 17, 20), picture, 1));
    EXPECT_TRUE (LookTest::near (LookTest::pixel (knob, 52, 20), picture, 1));
    // Beyond the 40-pixel square: only the scale's ticks, never the picture.
    for (const int x : {5, 12, 58, 65})
        EXPECT_FALSE (LookTest::near (LookTest::pixel (knob, x, 20), picture, 30)) << x;
}

TEST_F (CustomLookFixture, KnobWithoutItsStripDrawsOnlyTheScale)
{
    // With an empty default strip the centre stays fully transparent, so the scale does not reach
    // the middle of the knob.
    look.knobStripDefault = {};
    const auto centre = knobCentre ("DRIVE", 0.5);
    EXPECT_EQ (centre.getAlpha(), 0);
}

TEST_F (CustomLookFixture, TransportKeysShowTheirCapsLitWhenOn)
{
    // The play_button ID makes the look use playCap and playCapLit. The two caps have clearly
    // different colours, so the sample shows which one is drawn.
    look.playCap = LookTest::solid (100, 70, juce::Colour (0xff505050));
    look.playCapLit = LookTest::solid (100, 70, juce::Colour (0xfff0e0c0));

    juce::TextButton play;
    play.setComponentID ("play_button");
    play.setLookAndFeel (&look);
    // A transparent button colour means any colour at the sample point must come from a picture.
    play.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentWhite);
    play.setSize (50, 35);

    EXPECT_TRUE (LookTest::near (LookTest::pixel (play, 25, 17), juce::Colour (0xff505050)));
    play.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (LookTest::near (LookTest::pixel (play, 25, 17), juce::Colour (0xfff0e0c0)));

    // Without its lit cap the key is a panel button, and without those a flat cream key.
    look.playCapLit = {};
    // Once playCapLit is cleared, the key falls back to the panel pictures even while off,
    // although playCap is still set.
    look.panelButtonImage = LookTest::solid (96, 60, juce::Colour (0xff401040));
    look.panelButtonLitImage = LookTest::solid (96, 60, juce::Colour (0xff104040));
    play.setToggleState (false, juce::dontSendNotification);
    EXPECT_TRUE (LookTest::near (LookTest::pixel (play, 25, 17), juce::Colour (0xff401040)));

    // With no lit panel picture either, the key is drawn flat: a dark edge at x = 0 and a bright
    // face in the middle.
    look.panelButtonLitImage = {};
    const auto image = LookTest::snapshot (play);
    EXPECT_TRUE (LookTest::near (image.getPixelAt (0, 17), juce::Colour (0xff151515)));
    EXPECT_GT (image.getPixelAt (25, 17).getBrightness(), 0.6f);
}

TEST_F (CustomLookFixture, PanelButtonsUseThePicturesButDialogButtonsStayFlat)
{
    DRAVIN8_LOOKS_NEED_DISPLAY();

    look.panelButtonImage = LookTest::solid (96, 60, juce::Colour (0xff401040));
    look.panelButtonLitImage = LookTest::solid (96, 60, juce::Colour (0xff104040));

    juce::TextButton panel;
    panel.setLookAndFeel (&look);
    panel.setSize (96, 30);
    EXPECT_TRUE (LookTest::near (LookTest::pixel (panel, 48, 3), juce::Colour (0xff401040)));
    panel.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (LookTest::near (LookTest::pixel (panel, 48, 3), juce::Colour (0xff104040)));

    // In an alert window the same button is a raised key; a dark colour turns cream.
    juce::AlertWindow alert ("Question", {}, juce::MessageBoxIconType::NoIcon);
    // The look recognises the dialog through the button's parent, so the button must be inside the
    // alert before the snapshot. The alert does not own the child, so it is removed before it is
    // deleted.
    auto* inDialog = new juce::TextButton();
    inDialog->setLookAndFeel (&look);
    inDialog->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff202020));
    inDialog->setSize (96, 30);
    alert.addAndMakeVisible (inDialog);
    const auto image = LookTest::snapshot (*inDialog);
    EXPECT_TRUE (LookTest::near (image.getPixelAt (0, 15), juce::Colour (0xff151515)));

    const auto face = image.getPixelAt (48, 14);
    EXPECT_GT (face.getRed(), face.getBlue()); // cream, not the panel picture or the dark colour
    EXPECT_GT (face.getBrightness(), 0.6f);
    alert.removeChildComponent (inDialog);
    delete inDialog;
}

TEST_F (CustomLookFixture, SlidersDrawOnlyTheirCapOrThumb)
{
    // The thumb is green and the fader cap cream, so a sample tells which picture was drawn.
    look.sliderThumbImage = LookTest::solid (50, 50, juce::Colour (0xff30a030));
    look.faderCapImage = LookTest::solid (90, 136, juce::Colour (0xffe0d0b0));

    juce::Slider horizontal (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    horizontal.setLookAndFeel (&look);
    horizontal.setRange (0.0, 1.0);
    horizontal.setValue (0.5);
    horizontal.setSize (300, 30);
    // At value 0.5 on a 300-pixel slider the thumb sits at x = 150. The transparent pixels at 40
    // and 260 show that no track is drawn.
    const auto h = LookTest::snapshot (horizontal);
    EXPECT_TRUE (LookTest::near (h.getPixelAt (150, 15), juce::Colour (0xff30a030)));
    EXPECT_EQ (h.getPixelAt (40, 15).getAlpha(), 0);  // no track
    EXPECT_EQ (h.getPixelAt (260, 15).getAlpha(), 0);

    // The fader cap is as wide as the fader, with the picture's aspect, centred on the value.
    juce::Slider fader (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    fader.setLookAndFeel (&look);
    fader.setRange (0.0, 1.0);
    fader.setValue (0.5);
    fader.setSize (45, 300);
    // The cap is scaled to the fader's 45-pixel width: 45 / 90 × 136 = 68 pixels high, so the
    // radius is 34.
    EXPECT_EQ (look.getSliderThumbRadius (fader), 34); // 45 / 90 x 136 / 2
    const auto v = LookTest::snapshot (fader);
    // x = 2 near the left edge shows the cap spans the full width. Row 60 lies above the cap,
    // which covers about 150 ± 34.
    EXPECT_TRUE (LookTest::near (v.getPixelAt (2, 150), juce::Colour (0xffe0d0b0)));
    EXPECT_EQ (v.getPixelAt (22, 60).getAlpha(), 0); // no track above the cap
}

TEST_F (CustomLookFixture, AlertBoxHasACreamTitleBandAndDrawsTheBodyText)
{
    DRAVIN8_LOOKS_NEED_DISPLAY();

    // The alert's message is empty, so any ink in the body can only come from the bodyText
    // property set later.
    juce::AlertWindow alert ("Scanning Plugins", {}, juce::MessageBoxIconType::NoIcon);
    alert.setLookAndFeel (&look);
    alert.setSize (400, 220);

    // Body area: below the title band, above the buttons' strip.
    const auto inkInBody = [&alert]
    {
        // Ink is any pixel brighter than half, counted in a box from x 20 to 380 and y 70 to 150.
        return LookTest::countPixels (alert, {20, 70, 360, 80}, [] (juce::Colour c) { return c.getBrightness() > 0.5f; });
    };

    EXPECT_EQ (inkInBody(), 0);
    alert.getProperties().set ("bodyText", "Scanning: Reverb.vst3 (3 of 12)");
    EXPECT_GT (inkInBody(), 50);
    // The cream sample is in the title band near the top, and the dark sample is in the buttons'
    // strip near the bottom.
    EXPECT_TRUE (LookTest::near (LookTest::pixel (alert, 200, 5), juce::Colour (0xffd0c0b0)));
    EXPECT_TRUE (LookTest::near (LookTest::pixel (alert, 200, 180), juce::Colour (0xff2b2b2b)));
}

// Each of the 23 listed pictures must be valid straight after default construction, with no test
// images set.
TEST (CustomLook, LoadsEveryPictureFromTheEmbeddedData)
{
    CustomLookAndFeel look;

    for (const auto* image : {&look.knobStripDefault, &look.knobStripEq, &look.knobStripAuxPan, &look.faderCapImage,
                              &look.sliderThumbImage, &look.panelButtonImage, &look.panelButtonLitImage, &look.reelImage,
                              &look.playCap, &look.playCapLit, &look.stopCap, &look.stopCapLit, &look.recCap,
                              &look.recCapLit, &look.rewCap, &look.rewCapLit, &look.ffCap, &look.ffCapLit, &look.rtzCap,
                              &look.rtzCapLit, &look.zeroCap, &look.zeroCapLit, &look.dustCoverImage})
        EXPECT_TRUE (image->isValid());

    // Shared with every other look through the image cache: one copy of the pixels.
    CustomLookAndFeel second;
    // Both looks point to the same pixel data, which shows the image is shared rather than decoded
    // twice.
    EXPECT_EQ (look.reelImage.getPixelData(), second.reelImage.getPixelData());
}
