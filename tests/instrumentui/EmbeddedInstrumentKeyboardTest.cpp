/*
 * Tests the embedded instrument keyboard strip against a real processor: typed letters map to
 * notes at the strip's octave, held notes end when their key is up, on an octave change, on focus
 * loss or on destruction, and the toolbar sets octave, velocity, key size and a focus lock.
 * StripTest builds a processor with two instrument slots and aims its keyboard at slot 0. It logs
 * every note-on and note-off through a listener on the processor's keyboard state, so assertions
 * read either that log or the keyboard state. Each strip's physical-key check is replaced by a
 * lookup in keysDown, which lets a test decide which keys still count as held. StripWindowTest
 * puts the strip in a desktop window to drive mouse clicks, focus and the lock, and needs a
 * display.
 */
#include "engine/TavrelDelayAudioProcessor.h"
#include "tests/support/Waits.h"
#include "ui/instruments/EmbeddedInstrumentKeyboard.h"
#include "ui/instruments/InstrumentUiState.h"
#include "ui/looks/ModernLookAndFeel.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace
{
// A display counts as present only when the DISPLAY environment variable is non-empty; the window
// tests use this to decide whether they can run.
bool displayAvailable()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}

// Skips the calling test when there is no display, unless DRAVIN8_REQUIRE_DISPLAY is exactly "1",
// in which case the missing display is a failure instead; the fatal FAIL() returns before the skip
// is reached.
#define STRIP_REQUIRE_DISPLAY()                                                                    \
    if (! displayAvailable())                                                                      \
    {                                                                                              \
        if (juce::SystemStats::getEnvironmentVariable ("DRAVIN8_REQUIRE_DISPLAY", {}) == "1")     \
            FAIL() << "window tests need a display";                                              \
        GTEST_SKIP() << "no display";                                                              \
    }

// Runs the message loop for ms milliseconds so that posted button callbacks, timers and repaints
// take effect before the test checks them.
void pump (int ms = 30)
{
    Waits::runMessages (ms);
}

using Waits::runMessagesUntil;

/** Counts note-ons as the processor's keyboard state hands them on. */
struct NoteLog : juce::MidiKeyboardState::Listener
{
    // Each note-on as (note, velocity), with velocity as the float the keyboard state received,
    // for example 0.8 at the strip's starting velocity.
    std::vector<std::pair<int, float>> ons;
    std::vector<int> offs;
    void handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity) override
    {
        // Every note-on the strip sends is expected on MIDI channel 1; one on any other channel
        // fails whichever test produced it.
        EXPECT_EQ (channel, 1);
        ons.emplace_back (note, velocity);
    }
    void handleNoteOff (juce::MidiKeyboardState*, int, int note, float) override { offs.push_back (note); }
};

struct StripTest : ::testing::Test
{
    StripTest()
    {
        // keyWidth is static and outlives each strip and test, so it is reset to the small size
        // here and again in the destructor; the key size test relies on starting at 35.
        InstrumentUiState::keyWidth = 35;
        for (int i = 0; i < 2; ++i)
            processor.instruments.push_back (makeInstrumentPlugin());
        // Slot 0 is the starting target so that a test can see a strip for slot 1 move the target
        // when it plays.
        processor.keyboardTargetSlot = 0;
        processor.keyboardState.addListener (&log);
    }

    ~StripTest() override
    {
        // Members are destroyed after this body in reverse order, log before processor, so the
        // listener is removed here and the keyboard state never calls into a destroyed log.
        processor.keyboardState.removeListener (&log);
        InstrumentUiState::keyWidth = 35;
    }

    std::unique_ptr<EmbeddedInstrumentKeyboard> makeStrip (int slotIndex = 1)
    {
        // slotIndex indexes instruments directly, so it must be 0 or 1 with the two slots made in
        // the constructor.
        auto strip = makeEmbeddedInstrumentKeyboard (processor, processor.instruments[(size_t)slotIndex].get());
        // The strip asks this hook whether a key code is still held; tying it to keysDown lets a
        // test release keys by editing the set and then calling keyStateChanged.
        strip->isKeyPhysicallyDown = [this] (int c) { return keysDown.count (c) > 0; };
        // With this height the layout test expects the keys at y 30 with a height of 290, so
        // preferredHeight comes to 320.
        strip->setSize (1000, EmbeddedInstrumentKeyboard::preferredHeight);
        return strip;
    }

    template <typename T>
    static T& child (juce::Component& parent, const char* id)
    {
        // Looks up a direct child by component ID and casts it to T; the expectation names the ID
        // when the child is missing or of another type.
        auto* found = dynamic_cast<T*> (parent.findChildWithID (id));
        EXPECT_NE (found, nullptr) << id;
        return *found;
    }

    // Builds a plain key press whose key code and typed character are both c, with no modifiers.
    static juce::KeyPress key (juce::juce_wchar c) { return juce::KeyPress ((int)c, {}, c); }

    TavrelDelayAudioProcessor processor;
    NoteLog log;
    std::set<int> keysDown;
};
} // namespace

TEST_F (StripTest, NoteKeysPlayAtTheOctaveInEitherCase)
{
    // Each case gives note = octave × 12 + 12 + the key's offset: at octave 4, 'a' (offset 0)
    // gives 60 and ';' (offset 16) gives 76, and at octave 8, the apostrophe (offset 17) gives 8 ×
    // 12 + 12 + 17 = 125. Upper and lower case, ';' and ':', and the apostrophe and the double
    // quote each map to the same note.
    const struct
    {
        int octave;
        juce::juce_wchar character;
        int note;
    } cases[] = {{4, 'a', 60}, {4, 'A', 60}, {4, 'k', 72}, {4, ';', 76}, {4, ':', 76},
                 {4, '\'', 77}, {4, '"', 77}, {0, 'a', 12}, {8, '\'', 125}};

    for (const auto& c : cases)
    {
        // A fresh strip starts at octave 4; 'z' steps the octave down and 'x' steps it up until
        // the case's octave is reached.
        auto strip = makeStrip();
        while (strip->getOctave() > c.octave)
            strip->keyPressed (key ('z'));
        while (strip->getOctave() < c.octave)
            strip->keyPressed (key ('x'));

        log.ons.clear();
        EXPECT_TRUE (strip->keyPressed (key (c.character))) << (char)c.character;
        ASSERT_EQ (log.ons.size(), 1u) << (char)c.character;
        EXPECT_EQ (log.ons[0].first, c.note) << (char)c.character;
        // 0.8 is the strip's starting velocity.
        EXPECT_FLOAT_EQ (log.ons[0].second, 0.8f);
        // Ending focus releases the typed note, so the next case starts with nothing held.
        strip->focusLost (juce::Component::focusChangedDirectly);
    }

    auto strip = makeStrip();
    // Keys outside the note map, the octave keys and the velocity keys return false, leaving them
    // to other handlers.
    for (int code : {(int)'b', (int)'q', (int)'1', juce::KeyPress::spaceKey})
        EXPECT_FALSE (strip->keyPressed (juce::KeyPress (code))) << code;
    // keyToNoteOffset also accepts upper case, giving 13 for 'O', and returns -1 for an unmapped
    // key.
    EXPECT_EQ (EmbeddedInstrumentKeyboard::keyToNoteOffset ('O'), 13);
    EXPECT_EQ (EmbeddedInstrumentKeyboard::keyToNoteOffset ('b'), -1);
}

TEST_F (StripTest, CtrlAndAltKeysAreLeftToTheWindowsShortcuts)
{
    auto strip = makeStrip();
    const auto octave = strip->getOctave();

    // With Ctrl, Alt or Ctrl+Shift held, the note key 'a', the octave keys 'z' and 'x', the
    // velocity key 'c' and 's' are all declined, so nothing plays and the octave stays put.
    for (const int mods : {(int) juce::ModifierKeys::ctrlModifier, (int) juce::ModifierKeys::altModifier,
                           juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier})
        for (const juce::juce_wchar c : {'s', 'a', 'z', 'x', 'c'})
            EXPECT_FALSE (strip->keyPressed (juce::KeyPress ((int)c, juce::ModifierKeys (mods), c))) << (char)c;

    EXPECT_TRUE (log.ons.empty());
    EXPECT_EQ (strip->getOctave(), octave);
    // Shift alone is not treated as a shortcut modifier: Shift+'a' still plays.
    EXPECT_TRUE (strip->keyPressed (juce::KeyPress ('a', juce::ModifierKeys::shiftModifier, 'A')));
    EXPECT_EQ (log.ons.size(), 1u);
}

TEST_F (StripTest, AHeldKeyPlaysOnceAndEndsWhenItsKeyIsUp)
{
    auto strip = makeStrip (1);
    keysDown = {'a'};
    strip->keyPressed (key ('a'));
    strip->keyPressed (key ('a')); // auto-repeat
    // The repeat finds the note already held and sends nothing more.
    EXPECT_EQ (log.ons.size(), 1u);
    // Playing through the slot-1 strip aims the processor's keyboard at that slot.
    EXPECT_EQ (processor.keyboardTargetSlot.load(), 1);

    // keyStateChanged does not consume the event; with 'a' still in keysDown the note stays on.
    EXPECT_FALSE (strip->keyStateChanged (true));
    EXPECT_TRUE (processor.keyboardState.isNoteOn (1, 60));

    // Shift held down on the same key still keeps the note.
    keysDown = {'A'};
    strip->keyStateChanged (false);
    EXPECT_TRUE (processor.keyboardState.isNoteOn (1, 60));

    keysDown.clear();
    // With no key down, the note ends both in the keyboard state and in the strip's own held list.
    EXPECT_FALSE (strip->keyStateChanged (false));
    EXPECT_FALSE (processor.keyboardState.isNoteOn (1, 60));
    EXPECT_TRUE (strip->getHeldNotes().isEmpty());
}

TEST_F (StripTest, AnOctaveChangeEndsTheNoteAtTheNextKeyEvent)
{
    auto strip = makeStrip();
    keysDown = {'a'};
    strip->keyPressed (key ('a'));
    // 'x' is consumed and raises the octave from 4 to 5, so the held 'a' now stands for 72; on the
    // next key-state check note 60 is released although 'a' is still down.
    EXPECT_TRUE (strip->keyPressed (key ('x')));
    EXPECT_EQ (strip->getOctave(), 5);
    strip->keyStateChanged (true);
    EXPECT_FALSE (processor.keyboardState.isNoteOn (1, 60));
}

TEST_F (StripTest, FocusLeavingReleasesEveryTypedNote)
{
    auto strip = makeStrip();
    // At octave 4, 'a', 'g' and 'k' give 60, 67 and 72, each kept held through keysDown until
    // focus leaves.
    keysDown = {'a', 'g', 'k'};
    for (auto c : {'a', 'g', 'k'})
        strip->keyPressed (key ((juce::juce_wchar)c));
    strip->focusLost (juce::Component::focusChangedByMouseClick);
    for (int note : {60, 67, 72})
        EXPECT_FALSE (processor.keyboardState.isNoteOn (1, note)) << note;
    EXPECT_TRUE (strip->getHeldNotes().isEmpty());
}

TEST_F (StripTest, AStripDestroyedWhileAKeyIsDownEndsItsNote)
{
    auto strip = makeStrip();
    keysDown = {'a'};
    strip->keyPressed (key ('a'));
    ASSERT_TRUE (processor.keyboardState.isNoteOn (1, 60));
    // Destroying the strip releases the note even though the hook still reports 'a' as down.
    strip.reset();
    EXPECT_FALSE (processor.keyboardState.isNoteOn (1, 60));
}

TEST_F (StripTest, OctaveAndVelocityStopAtTheirLimitsAndReachTheProcessor)
{
    auto strip = makeStrip();
    auto& octaveValue = child<juce::Label> (*strip, EmbeddedInstrumentKeyboard::octaveValueId);
    auto& velocityValue = child<juce::Label> (*strip, EmbeddedInstrumentKeyboard::velocityValueId);
    EXPECT_EQ (octaveValue.getText(), "4");
    // 102 is the starting 0.8 shown on the 0 to 127 scale: 0.8 × 127 = 101.6, rounded.
    EXPECT_EQ (velocityValue.getText(), "102");

    // From octave 4, six presses of 'X' reach the top value 8 after four, and the last two change
    // nothing; each press still returns true, and the value reaches both the label and the
    // processor.
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE (strip->keyPressed (key ('X')));
    EXPECT_EQ (strip->getOctave(), 8);
    EXPECT_EQ (octaveValue.getText(), "8");
    EXPECT_EQ (processor.keyboardOctave.load(), 8);

    // The button's click is delivered asynchronously, so the message loop is pumped before the
    // octave is read.
    child<juce::TextButton> (*strip, EmbeddedInstrumentKeyboard::octaveDownButtonId).triggerClick();
    pump();
    EXPECT_EQ (strip->getOctave(), 7);

    // Down from 0.8 by tenths, to the floor and past it.
    const juce::StringArray expected{"89", "76", "64", "51", "38", "25", "13", "13"};
    // Each 'c' lowers velocity by 0.1, and the label shows velocity × 127 rounded: 0.7 gives 88.9,
    // shown as 89; 0.5 gives 63.5, shown as 64; 0.1 gives 12.7, shown as 13. The last press is
    // already at the floor of 0.1 and still shows 13.
    for (const auto& shown : expected)
    {
        EXPECT_TRUE (strip->keyPressed (key ('c')));
        EXPECT_EQ (velocityValue.getText(), shown);
    }
    EXPECT_FLOAT_EQ (processor.keyboardVelocity.load(), 0.1f);

    auto& up = child<juce::TextButton> (*strip, EmbeddedInstrumentKeyboard::velocityUpButtonId);
    // Twelve clicks from 0.1 would pass 1.0 by far; velocity stops at 1.0, shown as 127.
    for (int i = 0; i < 12; ++i)
        up.triggerClick();
    pump();
    EXPECT_EQ (velocityValue.getText(), "127");
    EXPECT_FLOAT_EQ (strip->getVelocity(), 1.0f);

    log.ons.clear();
    strip->keyPressed (key ('a'));
    ASSERT_EQ (log.ons.size(), 1u);
    // At octave 7, 'a' plays 7 × 12 + 12 = 96 at full velocity.
    EXPECT_EQ (log.ons[0].first, 7 * 12 + 12);
    EXPECT_FLOAT_EQ (log.ons[0].second, 1.0f);
}

TEST_F (StripTest, KeySizesCycleAndScrollToTheOctave)
{
    auto strip = makeStrip();
    auto& sizeButton = child<juce::TextButton> (*strip, EmbeddedInstrumentKeyboard::keySizeButtonId);
    auto& keys = child<juce::MidiKeyboardComponent> (*strip, EmbeddedInstrumentKeyboard::keysId);

    EXPECT_EQ (sizeButton.getButtonText(), "Key Size: S");
    // At the small size and octave 4, the keyboard's lowest visible key is 48.
    EXPECT_EQ (keys.getLowestVisibleKey(), 48);

    const struct
    {
        float width;
        const char* text;
        int lowest;
    } steps[] = {{55, "Key Size: M", 60}, {75, "Key Size: L", 60}, {95, "Key Size: XL", 60}, {35, "Key Size: S", 48}};
    // Each click moves to the next width in the cycle 35, 55, 75, 95 and back to 35. It updates
    // the label, the shared keyWidth and the scroll position, which is 60 at the three larger
    // widths and 48 again at the smallest.
    for (const auto& step : steps)
    {
        sizeButton.triggerClick();
        pump();
        EXPECT_EQ (keys.getKeyWidth(), step.width);
        EXPECT_EQ (sizeButton.getButtonText(), step.text);
        EXPECT_EQ (keys.getLowestVisibleKey(), step.lowest);
        EXPECT_EQ (InstrumentUiState::keyWidth, (int)step.width);
    }

    // A strip made later starts with the remembered size; octave 0 never scrolls below the range.
    sizeButton.triggerClick();
    // Two clicks from S leave L, width 75, in the shared keyWidth, which the next strip picks up.
    sizeButton.triggerClick();
    pump();
    auto later = makeStrip();
    EXPECT_EQ (child<juce::MidiKeyboardComponent> (*later, EmbeddedInstrumentKeyboard::keysId).getKeyWidth(), 75.0f);
    EXPECT_EQ (child<juce::TextButton> (*later, EmbeddedInstrumentKeyboard::keySizeButtonId).getButtonText(), "Key Size: L");

    // Five presses of 'z' take the octave from 4 to its floor of 0; the fifth changes nothing.
    for (int i = 0; i < 5; ++i)
        strip->keyPressed (key ('z'));
    sizeButton.triggerClick(); // XL
    sizeButton.triggerClick(); // S
    pump();
    // Back at S with octave 0, the lowest visible key is 0 rather than anything below the range.
    EXPECT_EQ (keys.getLowestVisibleKey(), 0);
}

TEST_F (StripTest, ToolbarLaysOutFromTheRightAndKeysFillTheRest)
{
    auto strip = makeStrip();
    const auto bounds = [&] (const char* id) { return strip->findChildWithID (id)->getBounds(); };

    // At width 1000 the toolbar is 30 high, with controls 26 high at y 2, placed from the right.
    // The key size button ends 10 short of the edge, the lock sits against it, and a 20-pixel gap
    // separates the lock from the velocity controls.
    EXPECT_EQ (bounds (EmbeddedInstrumentKeyboard::keySizeButtonId), juce::Rectangle<int> (890, 2, 100, 26));
    EXPECT_EQ (bounds (EmbeddedInstrumentKeyboard::lockButtonId), juce::Rectangle<int> (850, 2, 40, 26));
    EXPECT_EQ (bounds (EmbeddedInstrumentKeyboard::velocityUpButtonId), juce::Rectangle<int> (805, 2, 25, 26));
    EXPECT_EQ (bounds (EmbeddedInstrumentKeyboard::velocityValueId), juce::Rectangle<int> (765, 2, 40, 26));
    EXPECT_EQ (bounds ("VELOCITY_CAPTION"), juce::Rectangle<int> (670, 2, 70, 26));
    EXPECT_EQ (bounds (EmbeddedInstrumentKeyboard::octaveUpButtonId), juce::Rectangle<int> (615, 2, 25, 26));
    EXPECT_EQ (bounds ("OCTAVE_CAPTION"), juce::Rectangle<int> (500, 2, 60, 26));
    // The keys take the full width and everything below the toolbar: 320 − 30 = 290.
    EXPECT_EQ (bounds (EmbeddedInstrumentKeyboard::keysId), juce::Rectangle<int> (0, 30, 1000, 290));

    // Narrow and low: widths shrink to what is left, never below nothing.
    strip->setSize (200, 20);
    // At 200 × 20 the controls keep their widths from the right until space runs out, so the
    // velocity up button gets only 20 of its 25 and the octave caption gets none. The toolbar
    // takes the whole height, with buttons 20 − 4 = 16 high, leaving the keys 0 high at y 20.
    EXPECT_EQ (bounds (EmbeddedInstrumentKeyboard::keySizeButtonId), juce::Rectangle<int> (90, 2, 100, 16));
    EXPECT_EQ (bounds (EmbeddedInstrumentKeyboard::lockButtonId), juce::Rectangle<int> (50, 2, 40, 16));
    EXPECT_EQ (bounds (EmbeddedInstrumentKeyboard::velocityUpButtonId), juce::Rectangle<int> (10, 2, 20, 16));
    EXPECT_EQ (bounds ("OCTAVE_CAPTION").getWidth(), 0);
    EXPECT_EQ (bounds (EmbeddedInstrumentKeyboard::keysId), juce::Rectangle<int> (0, 20, 200, 0));
}

TEST_F (StripTest, PaintsDarkUnderTheVintageLookAndThemeColoursUnderTheMinimalOne)
{
    auto strip = makeStrip();
    auto vintage = strip->createComponentSnapshot (strip->getLocalBounds());
    // Under the default look the edge pixels are black and the inside at (4, 4) shows the dark
    // fill.
    EXPECT_EQ (vintage.getPixelAt (0, 0), juce::Colours::black);
    EXPECT_EQ (vintage.getPixelAt (1, 10), juce::Colours::black);
    EXPECT_EQ (vintage.getPixelAt (4, 4), juce::Colour (0xff151515));

    ModernLookAndFeel modern;
    // Distinct chassis and dark colours show which one the strip paints with under the modern
    // look.
    modern.cChassis1 = 0xff205080;
    modern.cDark = 0xff000000;
    juce::LookAndFeel::setDefaultLookAndFeel (&modern);
    auto minimal = strip->createComponentSnapshot (strip->getLocalBounds());
    // The default is restored right after the snapshot, so the local modern object is not left
    // installed once it is destroyed.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    EXPECT_EQ (minimal.getPixelAt (4, 4), juce::Colour (0xff205080));
    // The left edge is the chassis colour with a translucent black drawn over it; only green and
    // blue are compared, each within 1 for rounding.
    const auto edge = minimal.getPixelAt (0, 4), expectedEdge = juce::Colour (0xff205080).overlaidWith (juce::Colour (0x33000000));
    EXPECT_NEAR (edge.getGreen(), expectedEdge.getGreen(), 1);
    EXPECT_NEAR (edge.getBlue(), expectedEdge.getBlue(), 1);
    EXPECT_EQ (minimal.getPixelAt (1, 4), juce::Colour (0xff205080));
}

TEST_F (StripTest, AStripWithoutASlotPlaysWithoutChangingTheTarget)
{
    processor.keyboardTargetSlot = 1;
    // With no slot the strip still plays on channel 1 but leaves keyboardTargetSlot at 1.
    EmbeddedInstrumentKeyboard strip (processor, nullptr);
    strip.keyPressed (key ('a'));
    EXPECT_TRUE (processor.keyboardState.isNoteOn (1, 60));
    EXPECT_EQ (processor.keyboardTargetSlot.load(), 1);
    // Ends the typed note before the strip goes out of scope.
    strip.focusLost (juce::Component::focusChangedDirectly);
}

// ---- In a real window: mouse, focus and the lock ----

namespace
{
struct StripWindowTest : StripTest
{
    // When there is no display the macro's GTEST_SKIP returns from SetUp, so strip stays null and
    // the test body does not run.
    void SetUp() override
    {
        STRIP_REQUIRE_DISPLAY();
        strip = makeStrip (1);
        // The host holds the strip's 1000 × 320 plus a 40-pixel band below it for elsewhere, a
        // second focusable component that focus can move to.
        host.setBounds (100, 100, 1000, 320 + 40);
        host.addAndMakeVisible (*strip);
        host.addAndMakeVisible (elsewhere);
        strip->setTopLeftPosition (0, 0);
        elsewhere.setBounds (0, 320, 100, 40);
        elsewhere.setWantsKeyboardFocus (true);
        // Putting the host on the desktop gives it a native peer whose mouse and key handlers the
        // tests call directly.
        host.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        host.setVisible (true);
        // Lets the window appear and settle before the first event.
        pump (100);
    }

    void TearDown() override
    {
        // The strip is destroyed while the host is still on the desktop.
        strip.reset();
        host.removeFromDesktop();
    }

    void click (juce::Point<float> position)
    {
        auto* peer = host.getPeer();
        ASSERT_NE (peer, nullptr);
        // Each click's time moves 5 seconds past the last, so consecutive clicks are never taken
        // as a double click; a move without buttons comes before the press so the peer sees the
        // pointer arrive first.
        static juce::int64 now = juce::Time::currentTimeMillis();
        now += 5000;
        const auto source = juce::MouseInputSource::InputSourceType::mouse;
        peer->handleMouseEvent (source, position, {}, 0.0f, 0.0f, now);
        peer->handleMouseEvent (source, position, juce::ModifierKeys::leftButtonModifier, 0.5f, 0.0f, now + 1);
        pump (20);
    }

    void release (juce::Point<float> position)
    {
        // Release times start far above any click time, keeping each release later than the press
        // it ends.
        static juce::int64 now = juce::Time::currentTimeMillis() + 1000000;
        now += 5000;
        host.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, {}, 0.0f, 0.0f, now);
        pump (20);
    }

    juce::Component host, elsewhere;
    std::unique_ptr<EmbeddedInstrumentKeyboard> strip;
};
} // namespace

TEST_F (StripWindowTest, AClickOnAPianoKeyPlaysItForThisSlotOnly)
{
    ASSERT_NE (host.getPeer(), nullptr);
    ASSERT_NE (host.getPeer()->getNativeHandle(), nullptr);

    auto& keys = child<juce::MidiKeyboardComponent> (*strip, EmbeddedInstrumentKeyboard::keysId);
    // The target starts at slot 0, so the click must move it to this strip's slot 1.
    processor.keyboardTargetSlot = 0;
    const float x = keys.getKeyStartPosition (60) + 10.0f;
    // x is 10 pixels into the key for note 60, and y 300 lies in the lower part of the keys, which
    // start at y 30.
    const juce::Point<float> onC4 (x, 30.0f + 270.0f);
    click (onC4);

    EXPECT_EQ (processor.keyboardTargetSlot.load(), 1);
    EXPECT_TRUE (processor.keyboardState.isNoteOn (1, 60));
    release (onC4);
    EXPECT_FALSE (processor.keyboardState.isNoteOn (1, 60));

    // The click leaves the focus with the strip, not the piano: typing then plays at the
    // strip's octave (the piano's own key map would play "a" two octaves higher).
    EXPECT_NE (juce::Component::getCurrentlyFocusedComponent(), &keys);
    ASSERT_TRUE (strip->hasKeyboardFocus (false));
    // The key goes through the peer, so whichever component holds focus handles it; hearing 60
    // rather than 72 shows that the strip handled it.
    host.getPeer()->handleKeyPress (key ('a'));
    EXPECT_TRUE (processor.keyboardState.isNoteOn (1, 60));
    EXPECT_FALSE (processor.keyboardState.isNoteOn (1, 72));
}

TEST_F (StripWindowTest, AClickOnTheToolbarTakesFocusAndFocusLeavingEndsTypedNotes)
{
    elsewhere.grabKeyboardFocus();
    processor.keyboardTargetSlot = 0;
    click ({300.0f, 15.0f}); // the toolbar's empty left part
    release ({300.0f, 15.0f});
    // A click on the toolbar also aims the keyboard at this strip's slot and gives the strip
    // keyboard focus.
    EXPECT_EQ (processor.keyboardTargetSlot.load(), 1);
    ASSERT_TRUE (strip->hasKeyboardFocus (false));

    keysDown = {'a'};
    strip->keyPressed (key ('a'));
    ASSERT_TRUE (processor.keyboardState.isNoteOn (1, 60));
    // Moving focus away runs the strip's focus-lost handling, which releases the held note even
    // though keysDown still has 'a'.
    elsewhere.grabKeyboardFocus();
    EXPECT_FALSE (processor.keyboardState.isNoteOn (1, 60));
}

TEST_F (StripWindowTest, TheLockKeepsTheWindowOnTopModalAndFocusedUntilUnlocked)
{
    auto& lock = child<juce::TextButton> (*strip, EmbeddedInstrumentKeyboard::lockButtonId);
    // The lock button shows one glyph when unlocked and another when locked; both are compared as
    // UTF-8 strings.
    EXPECT_EQ (lock.getButtonText(), juce::String::fromUTF8 ("\xf0\x9f\x94\x93"));
    EXPECT_EQ (lock.getTooltip(), "Lock Keyboard Focus");

    // Locking makes the host window always on top and modal and pulls keyboard focus to the strip,
    // which can take a few passes of the message loop.
    lock.triggerClick();
    pump();
    EXPECT_TRUE (strip->isFocusLocked());
    EXPECT_EQ (lock.getButtonText(), juce::String::fromUTF8 ("\xf0\x9f\x94\x92"));
    EXPECT_TRUE (host.isAlwaysOnTop());
    EXPECT_TRUE (host.isCurrentlyModal (false));
    EXPECT_TRUE (runMessagesUntil ([&] { return strip->hasKeyboardFocus (false); }));

    // Focus wandering off comes back within a tick or two.
    elsewhere.grabKeyboardFocus();
    // Focus does move away at first; the lock then takes it back.
    EXPECT_FALSE (strip->hasKeyboardFocus (false));
    EXPECT_TRUE (runMessagesUntil ([&] { return strip->hasKeyboardFocus (false); }));

    lock.triggerClick();
    pump();
    EXPECT_FALSE (host.isCurrentlyModal (false));
    EXPECT_FALSE (host.isAlwaysOnTop());
    elsewhere.grabKeyboardFocus();
    // Waiting 350 ms gives any remaining pull time to act; focus must stay away.
    pump (350);
    EXPECT_FALSE (strip->hasKeyboardFocus (false)) << "unlocked, the strip no longer pulls the focus back";

    // A strip destroyed while locked leaves no modal window behind.
    lock.triggerClick();
    pump();
    ASSERT_TRUE (host.isCurrentlyModal (false));
    // Destroying the strip while it is locked ends the host's modal state.
    strip.reset();
    EXPECT_FALSE (host.isCurrentlyModal (false));
}

TEST_F (StripTest, AWindowClosedWhileItsStripIsLockedLeavesNothingModal)
{
    STRIP_REQUIRE_DISPLAY();
    // The window owns the strip through setContentOwned and is deleted by hand below, so deleting
    // it destroys the strip while it is locked.
    auto* window = new juce::DocumentWindow ("Instrument", juce::Colours::black, juce::DocumentWindow::closeButton, true);
    window->setContentOwned (makeStrip().release(), true);
    window->setVisible (true);
    auto* strip = dynamic_cast<EmbeddedInstrumentKeyboard*> (window->getContentComponent());
    ASSERT_NE (strip, nullptr);

    dynamic_cast<juce::Button*> (strip->findChildWithID (EmbeddedInstrumentKeyboard::lockButtonId))->triggerClick();
    pump();
    ASSERT_TRUE (window->isCurrentlyModal (false));
    EXPECT_TRUE (window->isAlwaysOnTop());

    delete window;
    pump();
    // No modal component may remain once the window and its locked strip are gone.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}
