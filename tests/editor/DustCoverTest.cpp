/*
 * Tests the dust cover that lies over the deck. It checks that the cover takes clicks only inside
 * its lid rectangle and that only a single left click lifts it. It checks that a lift fades the
 * cover out while sliding it, and that a drop part-way reverses the fade without firing onLifted.
 * It checks that a lifted cover is saved as showDustCover="0" in the theme file while the file's
 * other attributes are kept. Simple cases call hitTest or mouseDown directly, while the deck test
 * sends raw events through a real window peer so that JUCE's own routing picks the target.
 */
#include "EditorTestSupport.h"

#include "ui/deck/DustCoverComponent.h"

using EditorTest::EditorFixture;

namespace
{
/** Runs the cover's animation to its end (48 ticks of 16 ms, with room to spare). */
bool waitUntilSettled (DustCoverComponent& cover, float alpha)
{
    // A tolerance is used instead of == because the animated float alpha may land only near the
    // target.
    return EditorTest::runMessagesUntil ([&] { return std::abs (cover.getCurrentAlpha() - alpha) < 0.001f; });
}

juce::MouseEvent pressAt (juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods, int clicks)
{
    // Builds a press for calling mouseDown directly: the target is both the event and the
    // originating component, and the press position doubles as the mouse-down position. The clicks
    // argument lets a test present a second click of a double click.
    return {juce::Desktop::getInstance().getMainMouseSource(),
            position,
            mods,
            juce::MouseInputSource::defaultPressure,
            juce::MouseInputSource::defaultOrientation,
            juce::MouseInputSource::defaultRotation,
            juce::MouseInputSource::defaultTiltX,
            juce::MouseInputSource::defaultTiltY,
            &target,
            &target,
            juce::Time::getCurrentTime(),
            position,
            juce::Time::getCurrentTime(),
            clicks,
            false};
}

/** Clicks the editor's window at a point of the editor, as the mouse would: JUCE finds the
    component under it through the deck's transform and the hit tests. */
void clickEditorAt (juce::Component& editor, juce::Point<float> position)
{
    auto* peer = editor.getPeer();
    ASSERT_NE (peer, nullptr);
    // Each click a few seconds after the last, so no two make a double click.
    static juce::int64 now = juce::Time::currentTimeMillis();
    // The static time survives between calls, so each call moves 5000 ms past the previous one
    // whatever the real clock says.
    now += 5000;
    const auto source = juce::MouseInputSource::InputSourceType::mouse;
    // A move comes first so the peer knows the component under the pointer, then the button goes
    // down at now+1 and up at now+60.
    peer->handleMouseEvent (source, position, {}, 0.0f, 0.0f, now);
    peer->handleMouseEvent (source, position, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, now + 1);
    peer->handleMouseEvent (source, position, {}, 0.0f, 0.0f, now + 60);
    // Pumps the message loop so that anything the click posted runs before the caller checks the
    // result.
    EditorTest::runMessages (20);
}
} // namespace

TEST (DustCover, TakesClicksOnlyOnItsLid)
{
    // Each pair of cases sits one pixel either side of a lid edge: x 900/901 and 1459/1460, y
    // 71/72 and 362/363.
    const struct
    {
        int x, y;
        bool onLid;
    } cases[] = {
        {900, 100, false}, {901, 100, true},  {1459, 100, true}, {1460, 100, false},
        {1000, 71, false}, {1000, 72, true},  {1000, 362, true}, {1000, 363, false},
    };

    DustCoverComponent cover;
    // This is the same size the deck test gives the editor at scale 1, so these coordinates match
    // that test's clicks.
    cover.setSize (1699, 1133);

    for (const auto& c : cases)
        EXPECT_EQ (cover.hitTest (c.x, c.y), c.onLid) << c.x << ", " << c.y;
}

TEST_F (EditorFixture, AClickOnTheDeckPassesBesideTheLidAndLiftsItOnTheLid)
{
    // Without DISPLAY the test is skipped, unless DRAVIN8_REQUIRE_DISPLAY is "1", in which case it
    // fails.
    if (! EditorTest::displayAvailable())
    {
        if (EditorTest::displayRequired())
            FAIL() << "this test clicks a real window: run it under xvfb-run";
        GTEST_SKIP() << "no display";
    }

    auto& editor = makeEditor();
    editor.setSize (1699, 1133); // scale 1: editor points are deck points
    showDeck();
    editor.addToDesktop (0);
    editor.setVisible (true);
    // A null native handle would mean there is no real window for the peer to route clicks
    // through.
    ASSERT_NE (editor.getPeer()->getNativeHandle(), nullptr);
    ASSERT_TRUE (EditorTest::runMessagesUntil ([&] { return editor.isShowing(); }));
    EditorTest::runMessages (100);

    auto& cover = *editor.dustCover;
    ASSERT_TRUE (cover.isVisible());

    // By the hit-test table, x 900 lies one pixel left of the lid, so this click must reach the
    // deck and leave the cover down.
    clickEditorAt (editor, {900.0f, 100.0f});
    EXPECT_FALSE (cover.isLifted()) << "a click beside the lid reaches the deck";

    clickEditorAt (editor, {901.0f, 100.0f});
    EXPECT_TRUE (cover.isLifted());

    ASSERT_TRUE (waitUntilSettled (cover, 0.0f));
    EXPECT_FALSE (cover.isVisible());
    // At alpha 0 the cover has slid 40 down; the drop test shows it back at offset 0 when fully
    // shown.
    EXPECT_NEAR (cover.getCurrentYOffset(), 40.0f, 0.001f);

    // Lifting is remembered: the theme file says so and the next editor starts without the cover.
    const auto theme = juce::parseXML (EditorTest::themeFile());
    ASSERT_NE (theme, nullptr);
    EXPECT_EQ (theme->getStringAttribute ("showDustCover"), "0");

    editor.removeFromDesktop();
    // makeEditor destroys the first editor and builds a new one, which reads the theme file just
    // written.
    auto& next = makeEditor();
    showDeck();
    EXPECT_FALSE (next.dustCover->isVisible());
    EXPECT_TRUE (next.dustCover->isLifted());
}

TEST (DustCover, IgnoresRightClicksAndSecondClicks)
{
    DustCoverComponent cover;
    cover.setSize (1699, 1133);

    // The same lid point is pressed three times so that only the button and the click count
    // change.
    cover.mouseDown (pressAt (cover, {1000.0f, 100.0f}, juce::ModifierKeys::rightButtonModifier, 1));
    EXPECT_FALSE (cover.isLifted());

    cover.mouseDown (pressAt (cover, {1000.0f, 100.0f}, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_FALSE (cover.isLifted());

    cover.mouseDown (pressAt (cover, {1000.0f, 100.0f}, juce::ModifierKeys::leftButtonModifier, 1));
    EXPECT_TRUE (cover.isLifted());
}

TEST (DustCover, ADropDuringALiftReversesItWithoutReportingALift)
{
    DustCoverComponent cover;
    cover.setSize (1699, 1133);
    cover.setVisible (true);
    int lifts = 0;
    cover.onLifted = [&] { ++lifts; };

    cover.lift();
    // Waits until the fade is under way, so the drop lands mid-lift rather than before or after
    // it.
    ASSERT_TRUE (EditorTest::runMessagesUntil ([&] { return cover.getCurrentAlpha() < 0.6f; }));
    const float alphaWhenDropped = cover.getCurrentAlpha();
    EXPECT_GT (alphaWhenDropped, 0.0f);

    cover.drop();
    // Waits for any change rather than a fixed number of ticks, then checks the direction of that
    // change.
    ASSERT_TRUE (EditorTest::runMessagesUntil ([&] { return cover.getCurrentAlpha() != alphaWhenDropped; }));
    EXPECT_GT (cover.getCurrentAlpha(), alphaWhenDropped) << "rises back from where it was";

    ASSERT_TRUE (waitUntilSettled (cover, 1.0f));
    EXPECT_NEAR (cover.getCurrentYOffset(), 0.0f, 0.001f);
    EXPECT_TRUE (cover.isVisible());
    EXPECT_FALSE (cover.isLifted());
    EXPECT_EQ (lifts, 0);

    // A whole lift reports once and hides the cover.
    cover.lift();
    ASSERT_TRUE (waitUntilSettled (cover, 0.0f));
    // Extra messages after alpha settles give a report that follows the last frame time to arrive
    // before lifts is counted.
    EditorTest::runMessages (40);
    EXPECT_EQ (lifts, 1);
    EXPECT_FALSE (cover.isVisible());
}

TEST (DustCover, DrawsNothingWithALookThatHasNoCoverPicture)
{
    DustCoverComponent cover;
    juce::LookAndFeel_V4 plainLook;
    cover.setLookAndFeel (&plainLook);
    cover.setSize (1699, 1133);

    // The second argument leaves child components out, so the pixels come from the cover's own
    // painting.
    const auto picture = cover.createComponentSnapshot (cover.getLocalBounds(), false);
    EXPECT_EQ (picture.getPixelAt (1000, 200).getAlpha(), 0);
    EXPECT_EQ (picture.getPixelAt (100, 1000).getAlpha(), 0);
    EXPECT_TRUE (cover.hitTest (1000, 200)) << "it still takes clicks on its lid";

    // Clears the look before plainLook, a local, is destroyed while the cover still refers to it.
    cover.setLookAndFeel (nullptr);
}

TEST_F (EditorFixture, TheCoverLiesOnlyOnTheSkeuomorphicDeck)
{
    auto& editor = makeEditor();
    showDeck();
    EXPECT_TRUE (editor.dustCover->isVisible());
    // The cover must span the whole deck panel.
    EXPECT_EQ (editor.dustCover->getBounds(), editor.deckPanel.getLocalBounds());

    switchInterface (true);
    EXPECT_FALSE (editor.dustCover->isVisible());

    switchInterface (false);
    // Only a lift hides the cover for good; switching interfaces alone does not.
    EXPECT_TRUE (editor.dustCover->isVisible()) << "a cover that was never lifted comes back";
}

TEST_F (EditorFixture, PuttingTheCoverAwayKeepsTheRestOfTheThemeFile)
{
    // SetUp only deletes the file, so the user data folder may not exist yet.
    EditorTest::themeFile().getParentDirectory().createDirectory();
    juce::XmlElement theme ("THEME");
    theme.setAttribute ("cBg", "ff202020");
    theme.setAttribute ("showDustCover", "1");
    ASSERT_TRUE (theme.writeTo (EditorTest::themeFile()));

    makeEditor().hideDustCoverPermanently();

    const auto written = juce::parseXML (EditorTest::themeFile());
    ASSERT_NE (written, nullptr);
    EXPECT_EQ (written->getTagName(), "THEME");
    EXPECT_EQ (written->getStringAttribute ("cBg"), "ff202020");
    EXPECT_EQ (written->getStringAttribute ("showDustCover"), "0");

    // A file that does not parse is replaced by one holding only the switch.
    ASSERT_TRUE (EditorTest::themeFile().replaceWithText ("<THEME broken"));
    // This reuses the editor made above, so the broken file is read only by
    // hideDustCoverPermanently.
    editor->hideDustCoverPermanently();
    const auto replaced = juce::parseXML (EditorTest::themeFile());
    ASSERT_NE (replaced, nullptr);
    EXPECT_EQ (replaced->getStringAttribute ("showDustCover"), "0");
}
