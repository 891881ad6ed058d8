/*
 * Checks how a channel strip binds its controls to one track's parameters and how paging rebinds
 * the same eight strips, then pins the strip and console layout down to the pixel. Each fixture
 * test starts from a fresh processor and a 760 by 1020 console. The two tables pair each parameter
 * prefix with a pointer to the strip member it drives, so one loop covers every slider or toggle.
 * The last test builds a lone strip under the modern look instead of the fixture's skeuomorphic
 * one.
 */
#include "ConsoleTestSupport.h"

#include "ui/looks/ModernLookAndFeel.h"

using namespace ConsoleTest;

namespace
{
juce::Slider& sliderOf (ChannelStripComponent& strip, RightClickSlider ChannelStripComponent::*member)
{
    return strip.*member;
}

// ParameterIds::forTrack joins a prefix and a one-based track number, as VOL_9 for track index 8.
const std::pair<const char*, RightClickSlider ChannelStripComponent::*> sliders[] = {
    {ParameterIds::TRIM_, &ChannelStripComponent::trimKnob},
    {ParameterIds::EQ_HIGH_, &ChannelStripComponent::eqHighKnob},
    {ParameterIds::EQ_MID_FREQ_, &ChannelStripComponent::eqMidFreqKnob},
    {ParameterIds::EQ_MID_GAIN_, &ChannelStripComponent::eqMidGainKnob},
    {ParameterIds::EQ_LOW_, &ChannelStripComponent::eqLowKnob},
    {ParameterIds::AUX1_, &ChannelStripComponent::aux1Knob},
    {ParameterIds::AUX2_, &ChannelStripComponent::aux2Knob},
    {ParameterIds::PAN_, &ChannelStripComponent::panKnob},
    {ParameterIds::VOL_, &ChannelStripComponent::volumeFader},
};

// Toggles bound to on/off parameters; the test switches each one on for track 9 and checks that
// the button follows.
const std::pair<const char*, juce::TextButton ChannelStripComponent::*> toggles[] = {
    {ParameterIds::MUTE_, &ChannelStripComponent::muteButton},
    {ParameterIds::SOLO_, &ChannelStripComponent::soloButton},
    {ParameterIds::PHASE_, &ChannelStripComponent::phaseButton},
    {ParameterIds::EQ_PRE_, &ChannelStripComponent::printEqButton},
};
} // namespace

// Paging rebinds the eight strips instead of building new ones: every component ID and every
// attachment moves to the new track, and the old track's parameters are left alone.
TEST_F (ConsoleFixture, PagingMovesIdsAndAttachmentsToTheNextEightTracks)
{
    // Page 8 puts strip 0 on track index 8, whose IDs carry the one-based number 9; strip 7 lands
    // on index 15, shown as 16.
    console->showTrackPage (8);
    auto& first = strip (0);

    EXPECT_EQ (first.trackIndex, 8);
    EXPECT_EQ (first.volumeFader.getComponentID(), "VOL_9");
    EXPECT_EQ (first.armButton.getComponentID(), "ARM_9");
    EXPECT_EQ (first.monitorButton.getComponentID(), "MON_9");
    EXPECT_EQ (strip (7).volumeFader.getComponentID(), "VOL_16");

    for (const auto& [prefix, member] : sliders)
    {
        SCOPED_TRACE (prefix);
        auto& slider = sliderOf (first, member);
        EXPECT_EQ (slider.getComponentID(), ParameterIds::forTrack (prefix, 9));

        // The parameter moves the control, and the control moves the parameter of track 9 only.
        auto& ninth = parameter (*processor, ParameterIds::forTrack (prefix, 9));
        // Track 1 is what strip 0 held before paging, so its value must not move when the rebound
        // control is set.
        auto& firstTrack = parameter (*processor, ParameterIds::forTrack (prefix, 1));
        const float before = firstTrack.getValue();
        // A host-side change at normalised 0.3 must appear on the slider in the parameter's real
        // units, hence convertFrom0to1.
        ninth.setValueNotifyingHost (0.3f);
        EXPECT_NEAR (slider.getValue(), ninth.convertFrom0to1 (0.3f), 1e-3);
        // Synchronous notification lets the attachment update the parameter before the next line
        // reads it.
        slider.setValue (slider.proportionOfLengthToValue (0.7), juce::sendNotificationSync);
        EXPECT_NEAR (ninth.getValue(), 0.7f, 0.02f);
        EXPECT_FLOAT_EQ (firstTrack.getValue(), before);
    }

    for (const auto& [prefix, member] : toggles)
    {
        SCOPED_TRACE (prefix);
        auto& button = first.*member;
        EXPECT_EQ (button.getComponentID(), ParameterIds::forTrack (prefix, 9));
        parameter (*processor, ParameterIds::forTrack (prefix, 9)).setValueNotifyingHost (1.0f);
        EXPECT_TRUE (button.getToggleState());
        // Only track 9's parameter was switched on; track 1's copy stays at 0.
        EXPECT_EQ (parameter (*processor, ParameterIds::forTrack (prefix, 1)).getValue(), 0.0f);
    }
}

TEST_F (ConsoleFixture, StripsBeyondTheReelAreDisabledAndDimmed)
{
    // The reel has eight tracks, so page 8 shows tracks 9 to 16, none of which exist.
    ASSERT_EQ (processor->numTracks, 8);
    console->showTrackPage (8);
    for (auto* s : console->strips)
    {
        EXPECT_FALSE (s->isEnabled());
        EXPECT_NEAR (s->getAlpha(), 0.3f, 1.0f / 255.0f); // stored in 8 bits
    }

    // Paging back must restore both the enabled state and full opacity.
    console->showTrackPage (0);
    for (auto* s : console->strips)
    {
        EXPECT_TRUE (s->isEnabled());
        EXPECT_FLOAT_EQ (s->getAlpha(), 1.0f);
    }
}

// The attachment installs the parameter's own text; the strip's decibel text must survive a
// rebinding.
TEST_F (ConsoleFixture, TheFaderReadsDecibelsOnEveryPage)
{
    // 0.0005 and 0.001 both read -inf, so the floor at 0.001 (-60 dB) is inclusive; 0.5 is -6.02
    // dB and 2.0 is +6.02 dB, each rounded to one decimal.
    const std::pair<double, const char*> cases[] = {
        {0.0005, "-inf dB"}, {0.001, "-inf dB"}, {1.0, "0.0 dB"}, {0.5, "-6.0 dB"}, {2.0, "6.0 dB"}};

    // Going to page 16 and then back to 8 rebinds twice, including onto tracks beyond the reel,
    // and the text must survive each time.
    for (int page : {0, 16, 8})
    {
        console->showTrackPage (page);
        for (const auto& [gain, text] : cases)
            EXPECT_EQ (strip (2).volumeFader.getTextFromValue (gain), text) << "page " << page << ", gain " << gain;
    }
}

TEST_F (ConsoleFixture, NameEditsAndRefreshReachTheStateTree)
{
    // Strip index 3 shows track index 3, which is stored under the one-based key TrackName_4.
    strip (3).nameLabel.setText ("Bass", juce::sendNotificationSync);
    EXPECT_EQ (processor->parameters.state.getProperty ("TrackName_4").toString(), "Bass");

    // A change made directly on the state tree reaches the label only once refreshAll runs.
    processor->parameters.state.setProperty ("TrackName_2", "Keys", nullptr);
    console->refreshAll();
    EXPECT_EQ (strip (1).nameLabel.getText(), "Keys");

    // After paging, the same strip edits its new track.
    console->showTrackPage (8);
    // On page 8, strip 3 is track index 11, key TrackName_12, and track 4's earlier name must stay
    // as it was.
    strip (3).nameLabel.setText ("Organ", juce::sendNotificationSync);
    EXPECT_EQ (processor->parameters.state.getProperty ("TrackName_12").toString(), "Organ");
    EXPECT_EQ (processor->parameters.state.getProperty ("TrackName_4").toString(), "Bass");
}

TEST_F (ConsoleFixture, TheMonitorKeyFlipsBetweenTapeAndInput)
{
    auto& monitor = parameter (*processor, "MON_1");
    // Value 1 shows T once updateMonitorButton reads it.
    monitor.setValueNotifyingHost (1.0f);
    strip (0).updateMonitorButton();
    EXPECT_EQ (strip (0).monitorButton.getButtonText(), "T");

    // click waits until the posted click has been handled, so the parameter and label checks below
    // see the flipped state.
    ASSERT_TRUE (click (strip (0).monitorButton));
    EXPECT_EQ (monitor.getValue(), 0.0f);
    EXPECT_EQ (strip (0).monitorButton.getButtonText(), "IN");
    EXPECT_EQ (strip (0).monitorButton.findColour (juce::TextButton::textColourOffId), juce::Colour (0xff6495ed));

    ASSERT_TRUE (click (strip (0).monitorButton));
    EXPECT_EQ (monitor.getValue(), 1.0f);
    EXPECT_EQ (strip (0).monitorButton.findColour (juce::TextButton::textColourOffId), juce::Colour (0xffffa500));
}

// Touch and latch automation read the touch flag: a Ctrl-drag moves the fader untouched.
TEST_F (ConsoleFixture, DraggingTheFaderTouchesItsChannelUnlessCtrlIsHeld)
{
    // On page 8, strip 1 is track index 9, the index that faderTouched uses.
    console->showTrackPage (8);
    auto& fader = strip (1).volumeFader;

    // The drag start reads the global modifier state, so Ctrl is set there rather than passed in
    // an event.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    fader.onDragStart();
    EXPECT_FALSE (processor->faderTouched[9].load());
    // Cleared at once, so the next drag and any later tests see no modifiers.
    juce::ModifierKeys::currentModifiers = {};

    fader.onDragStart();
    EXPECT_TRUE (processor->faderTouched[9].load());
    // Track index 1, which strip 1 shows on page 0, stays untouched.
    EXPECT_FALSE (processor->faderTouched[1].load());
    fader.onDragEnd();
    EXPECT_FALSE (processor->faderTouched[9].load());
}

TEST_F (ConsoleFixture, TheStripsAndAuxSectionsSitWhereTheLayoutPutsThem)
{
    console->resized();
    // Strips are 68 wide starting at x 195, with a 5-pixel gap between the first two; the last one
    // ends at 758, inside the 760 width.
    EXPECT_EQ (strip (0).getBounds(), juce::Rectangle<int> (195, 0, 68, 1020));
    EXPECT_EQ (strip (1).getBounds(), juce::Rectangle<int> (268, 0, 68, 1020));
    EXPECT_EQ (strip (7).getBounds(), juce::Rectangle<int> (690, 0, 68, 1020));

    EXPECT_EQ (console->aux1ReturnFader.getBounds(), juce::Rectangle<int> (35, 625, 44, 110));
    EXPECT_EQ (console->aux2MuteButton.getBounds(), juce::Rectangle<int> (95, 599, 44, 20));
    EXPECT_EQ (console->aux2AutoButton.getBounds(), juce::Rectangle<int> (95, 577, 44, 20));
    EXPECT_EQ (console->aux1PanKnob.getBounds(), juce::Rectangle<int> (41, 751, 32, 32));
    EXPECT_EQ (console->getRackBounds(), juce::Rectangle<int> (3, 275, 188, 275));

    // Classic strip rows: meter 50, source 20 + 4, knob rows of 54 with 44-pixel knobs.
    auto& s = strip (0);
    EXPECT_EQ (s.sourceButton.getBounds(), juce::Rectangle<int> (2, 50, 64, 20));
    EXPECT_EQ (s.trimKnob.getBounds(), juce::Rectangle<int> (12, 74, 44, 44));
    // Pan is the eighth knob row, seven steps down: 74 + 7 * 54 = 452. An x of 12 centres the
    // 44-pixel knob in the 68-pixel strip.
    EXPECT_EQ (s.panKnob.getBounds(), juce::Rectangle<int> (12, 74 + 7 * 54, 44, 44));
    EXPECT_EQ (s.printEqButton.getBounds(), juce::Rectangle<int> (4, 510, 60, 20));
    EXPECT_EQ (s.autoButton.getBounds(), juce::Rectangle<int> (1, 554, 32, 24));
    EXPECT_EQ (s.phaseButton.getBounds(), juce::Rectangle<int> (35, 554, 32, 24));
    EXPECT_EQ (s.armButton.getBounds(), juce::Rectangle<int> (35, 606, 32, 24));
    // The fader runs from 640 down to 160 above the strip's bottom, so it is 220 pixels tall.
    EXPECT_EQ (s.volumeFader.getBounds(), juce::Rectangle<int> (12, 640, 44, 1020 - 160 - 640));
}

// A label that runs to the edges of its key reads as cut off: each sits inside the key's face
// with air on both sides, at the font the strip draws it in.
TEST_F (ConsoleFixture, KeyLabelsSitInsideTheirKeys)
{
    console->resized();
    auto& s = strip (0);
    struct Key
    {
        juce::TextButton& button;
        const char* text;
    };
    // The auto key appears three times because it shows a different word for each mode, and every
    // word must fit.
    const Key keys[] = {
        {s.muteButton, "MUTE"}, {s.soloButton, "SOLO"}, {s.printEqButton, "PRINT EQ"}, {s.insertButton, "INS"},
        {s.autoButton, "LTCH"}, {s.autoButton, "READ"}, {s.autoButton, "OFF"},
    };

    for (const auto& key : keys)
    {
        SCOPED_TRACE (key.text);
        auto& button = key.button;
        button.setButtonText (key.text);
        button.setColour (juce::TextButton::textColourOffId, juce::Colours::red); // the label's ink, found below
        // The snapshot is taken at scale 1, so its pixel columns match the key's width.
        const auto picture = button.createComponentSnapshot (button.getLocalBounds(), true, 1.0f);

        // left starts past the right edge and right starts below zero, so any red pixel pulls both
        // inward; right stays -1 when no label was drawn.
        int left = picture.getWidth(), right = -1;
        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
                if (const auto c = picture.getPixelAt (x, y); c.getRed() > 120 && c.getGreen() < 100 && c.getBlue() < 100)
                {
                    left = juce::jmin (left, x);
                    right = juce::jmax (right, x);
                }

        ASSERT_GE (right, 0) << "no label drawn";
        // This needs at least four clear columns on the left and four on the right, since the last
        // column is width - 1.
        EXPECT_GE (left, 4);
        EXPECT_LE (right, picture.getWidth() - 5);
    }
}

TEST (ConsoleMinimalLayout, TheFaderSpansFromTheButtonRowsToTheBottomZone)
{
    ModernLookAndFeel modern;
    // The modern look becomes the default before the strip is built. The inner scope destroys the
    // strip and processor before the default is cleared, so the look outlives every component that
    // uses it.
    juce::LookAndFeel::setDefaultLookAndFeel (&modern);
    {
        TavrelDelayAudioProcessor processor;
        ChannelStripComponent strip (0, processor);
        strip.setSize (93, 1000);

        const int buttonRowsEnd = strip.armButton.getBottom();
        // The fader starts 10 pixels below the lowest button row and ends where the 42-pixel name
        // label begins, at 958.
        EXPECT_EQ (strip.volumeFader.getY(), buttonRowsEnd + 10);
        EXPECT_EQ (strip.volumeFader.getBottom(), 1000 - 42);
        EXPECT_EQ (strip.volumeFader.getWidth(), 64);
        EXPECT_EQ (strip.nameLabel.getBounds(), juce::Rectangle<int> (0, 958, 93, 42));
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
