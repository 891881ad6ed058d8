/*
 * Draws the editor in two layers: a background image rebuilt only when the pixel size changes, and
 * the deck drawn fresh on every paint. paint copies the cached background and stops there while
 * the tape room shows. Otherwise it applies the DeckLayout fit transform and the deck origin, so
 * everything after it works in deck design units. It then copies a second cache holding the fixed
 * head block, keyed by size, look, theme and scale, and draws the moving parts and knob captions
 * over it. The moving parts read the processor's counter, transport state, arm angle, reel phase
 * and parameters on every paint. paintOverChildren outlines the MIDI-learn target above the child
 * components.
 */
#include "ui/deck/DeckLayout.h"
#include "ui/deck/DeckControls.h"
#include "ui/deck/TavrelDelayAudioProcessorEditor.h"

#include "engine/ParameterIds.h"
#include "engine/TavrelDelayAudioProcessor.h"
#include "ui/looks/LookDrawing.h"
#include "ui/looks/NoiseTexture.h"

#include <cmath>

namespace
{
/** The machine's moving parts are drawn with the origin here, in design units. */
constexpr int deckOriginX = 102;
// These are the same 102 and 65 the mouse handling subtracts when it maps presses into deck space,
// so drawing and hit areas stay aligned only while the two agree.
constexpr int deckOriginY = 65;

/** The head-block centre: the minimal deck sits 100 units further right. */
float deckCentre (bool minimal)
{
    // Returns 1240 for the minimal deck and 1140 otherwise; the mouse code's deckMid holds the
    // same pair, so the reels and arm it grabs sit where these are drawn.
    return minimal ? 1240.0f : 1140.0f;
}

/** Reel angles and the reel phase they follow: one set for the process, so the reels of a
    second editor turn with the first. */
struct ReelMotion
{
    // Radians, held between 0 and two pi by wrapAngle; each reel keeps its own angle because the
    // two turn at different speeds.
    float leftAngle = 0.0f;
    float rightAngle = 0.0f;
    // The reelPhase value read on the previous paint; the reels advance by the difference from it.
    float lastPhase = 0.0f;
    // False until the first paint takes a phase, so the first frame turns the reels by zero rather
    // than by the whole phase.
    bool phaseTaken = false;
};

// A function-local static, created on first call and shared by every caller in the process.
ReelMotion& reelMotion()
{
    static ReelMotion motion;
    return motion;
}

/** The grain that shows the tape moving in the skeuomorphic deck, made once. */
const juce::Image& tapeGrain()
{
    // Built on first use and kept for the rest of the process; the arguments go to
    // createNoiseTexture as they stand.
    static const juce::Image grain = createNoiseTexture (64, 0.15f);
    return grain;
}

// Wraps by a single turn only: 7.0 becomes about 0.717 and -0.5 becomes about 5.783. One step is
// enough here because each reel step is at most two pi (pi times 50 over the smallest pack of 25).
float wrapAngle (float angle)
{
    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    if (angle > twoPi)
        angle -= twoPi;
    else if (angle < 0.0f)
        angle += twoPi;
    return angle;
}

// Reads the parameter's atomic value directly; when the ID is not registered it returns the
// fallback, so a flag tested against 0.5 reads as off.
float rawParameter (TavrelDelayAudioProcessor& processor, const char* id, float fallback = 0.0f)
{
    auto* value = processor.parameters.getRawParameterValue (id);
    return value != nullptr ? value->load() : fallback;
}

// Bounds of a circle around a centre, for example circle (10, 20, 5) gives x 5, y 15, width 10,
// height 10.
juce::Rectangle<float> circle (float x, float y, float radius)
{
    return {x - radius, y - radius, radius * 2.0f, radius * 2.0f};
}

/** A tape head: mounting plate, screws, head body and face (the skeuomorphic one), or a plain
    block with its gap (the minimal one); a gap mark in markColour when it is not transparent. */
void paintHead (juce::Graphics& g, float x, float y, const juce::String& label, bool minimal, bool dark,
                juce::Colour markColour)
{
    // In both styles y is the foot of the head and the label sits about 50 units above it.
    if (minimal)
    {
        g.setColour (juce::Colour (dark ? 0xff444444 : 0xff34495e));
        g.fillRoundedRectangle (x + 6.0f, y - 36.0f, 28.0f, 36.0f, 2.0f);
        // A transparent mark falls back to grey on the dark theme and white on the light one, so
        // the minimal heads always show a gap.
        g.setColour (markColour.isTransparent() ? (dark ? juce::Colour (0xff808080) : juce::Colours::white) : markColour);
        g.fillRect (x + 19.0f, y - 8.0f, 2.0f, 8.0f);
        g.setColour (juce::Colour (dark ? 0xff888888 : 0xff7f8c8d));
        g.setFont (juce::Font (10.0f, juce::Font::bold));
        g.drawText (label, juce::Rectangle<int> ((int) (x - 10.0f), (int) (y - 52.0f), 60, 12), juce::Justification::centred);
        return;
    }

    // The mounting plate runs from y - 30 to y - 6, with its two screws drawn as plain dots.
    g.setColour (juce::Colour (0xffb0b0b0));
    g.fillRoundedRectangle (x, y - 30.0f, 40.0f, 24.0f, 2.0f);
    g.setColour (juce::Colour (0xff555555));
    g.fillEllipse (x + 3.0f, y - 20.0f, 4.0f, 4.0f);
    g.fillEllipse (x + 33.0f, y - 20.0f, 4.0f, 4.0f);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff888888), x + 8.0f, y - 36.0f, juce::Colour (0xff666666),
                                             x + 32.0f, y, false));
    g.fillRoundedRectangle (x + 8.0f, y - 36.0f, 24.0f, 36.0f, 1.0f);

    // The quadratic's control point at y + 3 makes the face bulge below the foot: its midpoint
    // lands at y + 0.5.
    juce::Path face;
    face.startNewSubPath (x + 8.0f, y - 12.0f);
    face.lineTo (x + 8.0f, y - 2.0f);
    face.quadraticTo (x + 20.0f, y + 3.0f, x + 32.0f, y - 2.0f);
    face.lineTo (x + 32.0f, y - 12.0f);
    face.closeSubPath();
    g.setColour (juce::Colour (0xff444444));
    g.fillPath (face);

    // drawTapeHead passes transparent black, so ERASE and REC get no gap mark here; only the PLAY
    // head gets its gold one.
    if (! markColour.isTransparent())
    {
        g.setColour (markColour);
        g.fillRect (x + 19.0f, y - 10.0f, 2.0f, 10.0f);
    }

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 230));
    g.setFont (10.0f);
    g.drawText (label, juce::Rectangle<int> ((int) (x - 10.0f), (int) (y - 50.0f), 60, 10), juce::Justification::centred);
}
/** Draws the backdrop behind the tape room: the picture covering the editor, darkened towards
    the corners. */
void drawTapeRoomBackground (juce::Graphics& g, const juce::Image& backdrop, juce::Rectangle<float> area)
{
    // Without a valid picture the area becomes flat dark grey and the vignette is skipped.
    if (! backdrop.isValid())
    {
        g.fillAll (juce::Colour (0xff1a1a1a));
        return;
    }

    // fillDestination keeps the picture's proportions and crops whatever overflows the area.
    g.drawImage (backdrop, area, juce::RectanglePlacement::centred | juce::RectanglePlacement::fillDestination);
    // A radial gradient from the centre out to the top-left corner: every corner is that same
    // distance away, so all four reach 60% black.
    g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, area.getCentre(),
                                             juce::Colours::black.withAlpha (0.6f), {}, true));
    g.fillRect (area);
}
} // namespace

void TavrelDelayAudioProcessorEditor::paint (juce::Graphics& g)
{
    // The background is drawn once per size, at the screen's pixel density, and then only copied:
    // the deck repaints many times a second over it.
    const float pixelScale = juce::jmax (0.1f, g.getInternalContext().getPhysicalPixelScaleFactor());
    // Cache size in device pixels, for example an 800-pixel-wide editor at pixel scale 2 gives
    // 1600. ceil keeps a fractional scale from losing the last pixel, and the minimum of 1 keeps a
    // zero-size editor from making an invalid image.
    const int cacheWidth = juce::jmax (1, (int) std::ceil ((float) getWidth() * pixelScale));
    const int cacheHeight = juce::jmax (1, (int) std::ceil ((float) getHeight() * pixelScale));

    // The rebuild condition is an invalid image or a different pixel size and nothing else, so a
    // change that alters the background at the same size must reset backgroundCache to be seen.
    if (! backgroundCache.isValid() || backgroundCache.getWidth() != cacheWidth
        || backgroundCache.getHeight() != cacheHeight)
    {
        // A cleared ARGB image; the scale transform lets paintBackground draw in ordinary
        // component coordinates.
        backgroundCache = juce::Image (juce::Image::ARGB, cacheWidth, cacheHeight, true);
        juce::Graphics cache (backgroundCache);
        cache.addTransform (juce::AffineTransform::scale (pixelScale));
        paintBackground (cache);
    }

    // Drawing into the local bounds scales the cache back down, so each cache pixel lands on one
    // device pixel.
    g.drawImage (backgroundCache, getLocalBounds().toFloat());

    // The tape room is carried entirely by the background, so no deck parts are drawn over it.
    if (tapeRoomShowing)
        return;

    // The fit transform is applied first and the origin second, so the 102/65 offset is in design
    // units.
    const auto fit = DeckLayout::fitInto (getWidth(), getHeight());
    const juce::Graphics::ScopedSaveState state (g);
    g.addTransform (fit.getTransform());
    g.setOrigin (deckOriginX, deckOriginY);

    // The head block never moves: drawn once per size and look at the screen's resolution.
    const float u = deckCentre (useModernUI) - 110.0f;
    // The head block drawn by paintHeadBlock must fit inside this region: guide rollers reach from
    // u - 61 to u + 303 with their shadow, and the labels rise to about y 257.
    const juce::Rectangle<float> headRegion (u - 70.0f, 250.0f, 390.0f, 100.0f);
    // Device pixels per design unit, for example a fit scale of 0.5 at pixel scale 2 gives 1.0 and
    // a 390 by 100 image.
    const float k = juce::jmax (0.05f, fit.scale * pixelScale);
    // k is written with four decimals, so scale changes smaller than that reuse the old image.
    const auto key = juce::String (getWidth()) + "x" + juce::String (getHeight()) + (useModernUI ? "m" : "v")
                     + (isDarkTheme() ? "d" : "l") + juce::String (k, 4);
    if (! overlayCache.isValid() || key != overlayCacheKey)
    {
        overlayCache = juce::Image (juce::Image::ARGB, juce::jmax (1, (int) std::ceil (headRegion.getWidth() * k)),
                                    juce::jmax (1, (int) std::ceil (headRegion.getHeight() * k)), true);
        juce::Graphics cache (overlayCache);
        // Translating first and scaling second maps the region's top-left corner to the image
        // origin.
        cache.addTransform (
            juce::AffineTransform::translation (-headRegion.getX(), -headRegion.getY()).scaled (k));
        paintHeadBlock (cache);
        overlayCacheKey = key;
    }
    // The deck transform scales the image back into headRegion's design units.
    g.drawImage (overlayCache, headRegion);

    // Moving parts go over the head block, and captions come last so they sit above the tape and
    // reels.
    paintMovingParts (g);
    paintCaptions (g);
}

// Called only from paint while the cache is rebuilt, so whatever it draws changes only when the
// cache does.
void TavrelDelayAudioProcessorEditor::paintBackground (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();

    if (tapeRoomShowing)
    {
        drawTapeRoomBackground (g, tapeRoomBackdrop, area);
        return;
    }

    const auto fit = DeckLayout::fitInto (getWidth(), getHeight());
    // The deck's rectangle in component pixels: the fit offset plus the design size times the
    // scale.
    const juce::Rectangle<float> deck (fit.offsetX, fit.offsetY, DeckLayout::designWidth * fit.scale,
                                       DeckLayout::designHeight * fit.scale);

    if (useModernUI)
    {
        // The minimal deck: a rounded chassis in the theme's colours on the theme's background.
        const bool dark = modernLook.isDark();
        g.fillAll (juce::Colour (modernLook.cBg));
        // Two soft shadows, 8 and 3 pixels down, sit under the chassis, with a light inner edge
        // and a dark outer edge drawn over it.
        g.setColour (juce::Colours::black.withAlpha (0.1f));
        g.fillRoundedRectangle (deck.translated (0.0f, 8.0f), 16.0f);
        g.setColour (juce::Colours::black.withAlpha (0.05f));
        g.fillRoundedRectangle (deck.translated (0.0f, 3.0f), 12.0f);
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (modernLook.cChassis1), deck.getY(),
                                                           juce::Colour (modernLook.cChassis2), deck.getBottom()));
        g.fillRoundedRectangle (deck, 10.0f);
        g.setColour (dark ? juce::Colour (0xff3a3a3a) : juce::Colours::white);
        g.drawRoundedRectangle (deck.reduced (1.0f), 10.0f, 1.5f);
        g.setColour (dark ? juce::Colour (0xff151515) : juce::Colour (0xffd1d8dd));
        g.drawRoundedRectangle (deck, 10.0f, 1.5f);
        return;
    }

    // The skeuomorphic deck: the cabinet behind, the deck's artwork in its scaled rectangle, and
    // the masking tape over the console when it is on.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xffc0c0c0), 0.0f, juce::Colour (0xff555555),
                                                       (float) getHeight()));
    g.fillAll();

    // A missing picture leaves only the cabinet gradient; the masking tape is drawn over the same
    // rectangle.
    if (deckArtwork.isValid())
        g.drawImage (deckArtwork, deck, juce::RectanglePlacement::stretchToFit);
    if (maskingTapeVisible && maskingTapeArtwork.isValid())
        g.drawImage (maskingTapeArtwork, deck, juce::RectanglePlacement::stretchToFit);
}

//==============================================================================
void drawScrew (juce::Graphics& g, float x, float y, float size)
{
    // The head is size units across (radius size * 0.5), lit from the top-left by a gradient
    // spanning twice that.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffdddddd), x - size, y - size, juce::Colour (0xff555555),
                                             x + size, y + size, false));
    g.fillEllipse (circle (x, y, size * 0.5f));

    // The cross slot reaches 0.3 of size from the centre each way, 2.4 units for a size of 8.
    const float h = size * 0.3f;
    const auto slot = juce::Colour (0xff555555);
    // The slot colour is two thirds of the 0x55 grey per channel, about 57 of 255.
    g.setColour (juce::Colour::fromFloatRGBA (slot.getFloatRed() * 2.0f / 3.0f, slot.getFloatGreen() * 2.0f / 3.0f,
                                              slot.getFloatBlue() * 2.0f / 3.0f, 1.0f));
    g.drawLine (x - h, y - h, x + h, y + h, 2.0f);
    g.drawLine (x - h, y + h, x + h, y - h, 2.0f);
}

// Reads modernLook even while the skeuomorphic deck is shown, and the result is part of the
// head-block cache key.
bool TavrelDelayAudioProcessorEditor::isDarkTheme() const
{
    return modernLook.isDark();
}

// Drawn only into overlayCache, so a change here appears only after the cache key changes. The
// block is 220 wide from u, 110 left of the deck centre; the PLAY head moves, so paintMovingParts
// draws it.
void TavrelDelayAudioProcessorEditor::paintHeadBlock (juce::Graphics& g)
{
    const float u = deckCentre (useModernUI) - 110.0f;
    const bool dark = isDarkTheme();

    if (useModernUI)
    {
        g.setColour (juce::Colour (dark ? 0xff333333 : 0xffbdc3c7));
        g.fillRoundedRectangle (u - 2.0f, 273.0f, 224.0f, 49.0f, 4.0f);
        g.setColour (juce::Colour (dark ? 0xff222222 : 0xffecf0f1));
        g.fillRoundedRectangle (u, 275.0f, 220.0f, 45.0f, 4.0f);
    }
    else
    {
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.fillRoundedRectangle (u, 279.0f, 220.0f, 45.0f, 4.0f);
        g.setColour (juce::Colour (0xff222222));
        g.fillRoundedRectangle (u, 275.0f, 220.0f, 45.0f, 4.0f);
        drawScrew (g, u + 8.0f, 283.0f, 8.0f);
        drawScrew (g, u + 212.0f, 283.0f, 8.0f);
        drawScrew (g, u + 8.0f, 312.0f, 8.0f);
        drawScrew (g, u + 212.0f, 312.0f, 8.0f);
    }

    drawTapeHead (g, u + 12.0f, 307.0f, "ERASE");
    drawTapeHead (g, u + 62.0f, 307.0f, "REC");
    drawGuideRoller (g, u - 45.0f, 277.0f, 16.0f);
    drawGuideRoller (g, u + 285.0f, 277.0f, 16.0f);

    g.setColour (juce::Colour (useModernUI ? 0xffbdc3c7 : 0xffc0c0c0));
    // The capstan, centred on u + 245, the same x as the pinch roller drawn in paintMovingParts.
    g.fillEllipse (u + 241.0f, 297.0f, 8.0f, 8.0f);
}

void TavrelDelayAudioProcessorEditor::paintMovingParts (juce::Graphics& g)
{
    auto& p = audioProcessor;
    const bool minimal = useModernUI;
    const bool dark = isDarkTheme();
    const float c = deckCentre (minimal);
    const float u = c - 110.0f;
    const int transport = p.transportState.load();
    const bool stopped = transport == TavrelDelayAudioProcessor::transportStop;
    const double counter = DeckControls::counterSeconds (p);

    // 1. Tape packs follow the counter: all on the left at the zero point, all on the right at
    //    the end of the tape.
    const double length = DeckControls::tapeLengthSeconds (p);
    // For example 30 seconds into a 120-second tape gives 0.25, so the left pack is 62.5 and the
    // right 37.5. Each pack stays between 25 and 75 and the two always sum to 100; a zero length
    // leaves all the tape on the left.
    const float fraction = length > 0.0 ? (float) juce::jlimit (0.0, 1.0, counter / length) : 0.0f;
    const float leftPack = (1.0f - fraction) * 50.0f + 25.0f;
    const float rightPack = fraction * 50.0f + 25.0f;

    // 2. The play head slides with the head gap; punch-in puts it on the record head.
    const float gap = rawParameter (p, ParameterIds::PUNCH_IN) > 0.5f
                          ? 0.0f
                          : juce::jlimit (0.0f, 1.0f, rawParameter (p, ParameterIds::TIME) / 1000.0f);
    const float playX = u + 106.0f + 66.0f * gap;
    if (minimal)
    {
        g.setColour (juce::Colour (dark ? 0xff444444 : 0xff34495e));
        g.fillRoundedRectangle (playX + 6.0f, 271.0f, 28.0f, 36.0f, 2.0f);
        g.setColour (juce::Colour (0xff1abc9c));
        g.fillRect (playX + 19.0f, 299.0f, 2.0f, 8.0f);
        g.setColour (juce::Colour (0xff7f8c8d));
        g.setFont (juce::Font (10.0f, juce::Font::bold));
        g.drawText ("PLAY", juce::Rectangle<int> ((int) (playX - 10.0f), 255, 60, 12), juce::Justification::centred);
    }
    else
    {
        paintHead (g, playX, 307.0f, "PLAY", false, dark, juce::Colour (0xffffd700));
    }

    // 4. Arm angles and roller ends.
    const float armAngle = (float) p.tapeMotion.armAngle.load();
    // Each arm sits 0.5 radians off the shared angle. The roller end is 70 units down the arm
    // rotated about its pivot, the same point drawTensionArm draws: at arm angle 0 the left roller
    // is near (c - 278.6, 296.4).
    const float leftArm = armAngle + 0.5f;
    const float rightArm = armAngle - 0.5f;
    const float lx = (c - 245.0f) - 70.0f * std::sin (leftArm);
    const float ly = 235.0f + 70.0f * std::cos (leftArm);
    const float rx = (c + 245.0f) - 70.0f * std::sin (rightArm);
    const float ry = 235.0f + 70.0f * std::cos (rightArm);

    // 3. The tape from the left pack round the arm, guide and heads to the right pack.
    juce::Path tape;
    // The tape leaves the left pack at its outer edge, passes 9 below each arm roller, runs along
    // y 307 across the head feet and the capstan, and ends at the right pack's edge.
    tape.startNewSubPath (c - 185.0f - leftPack + 2.0f, 175.0f);
    tape.quadraticTo (lx - 22.0f, ly + 10.0f, lx, ly + 9.0f);
    tape.cubicTo (lx + 22.0f, ly + 9.0f, u - 85.0f, 263.0f, u - 45.0f, 261.0f);
    tape.cubicTo (u - 15.0f, 261.0f, u - 10.0f, 307.0f, u + 10.0f, 307.0f);
    tape.lineTo (u + 245.0f, 307.0f);
    tape.cubicTo (u + 285.0f, 307.0f, u + 255.0f, 261.0f, u + 285.0f, 261.0f);
    tape.cubicTo (u + 325.0f, 263.0f, rx - 22.0f, ry + 9.0f, rx, ry + 9.0f);
    tape.quadraticTo (rx + 22.0f, ry + 10.0f, c + 185.0f + rightPack - 2.0f, 175.0f);

    // 5. The tape, with a pattern travelling 120 units per second of counter time while it runs.
    const int travel = (int) (std::abs (counter) * 120.0);
    if (minimal)
    {
        const auto tapeColour = juce::Colour (dark ? 0xff151515 : 0xff34495e);
        if (stopped)
        {
            g.setColour (tapeColour);
            g.strokePath (tape, juce::PathStrokeType (4.0f));
        }
        else
        {
            // A 20-unit tile, half lighter, gives stripes 10 wide; it is rebuilt on every running
            // paint.
            juce::Image stripes (juce::Image::ARGB, 20, 20, true);
            {
                juce::Graphics sg (stripes);
                sg.fillAll (tapeColour);
                sg.setColour (juce::Colour (dark ? 0xff333333 : 0xffbdc3c7));
                sg.fillRect (0, 0, 10, 20);
            }
            juce::Path band;
            // Stroking into a band confines the tiled fill to the 4-unit tape width.
            juce::PathStrokeType (4.0f).createStrokedPath (band, tape);
            g.setTiledImageFill (stripes, (int) (counter * 120.0), 0, 1.0f);
            g.fillPath (band);
        }
    }
    else
    {
        // The shadow is wider and offset 5 down; the grain is drawn only while the tape runs, so a
        // stopped tape is plain brown.
        g.setColour (juce::Colours::black.withAlpha (0.3f));
        g.strokePath (tape, juce::PathStrokeType (6.0f), juce::AffineTransform::translation (0.0f, 5.0f));
        g.setColour (juce::Colour (0xff3e2723));
        g.strokePath (tape, juce::PathStrokeType (5.0f));
        if (! stopped)
        {
            juce::Path band;
            juce::PathStrokeType (3.0f).createStrokedPath (band, tape);
            g.setTiledImageFill (tapeGrain(), travel, 0, 1.0f);
            g.fillPath (band);
        }
    }

    // 6. Tension arms.
    drawTensionArm (g, c - 245.0f, 235.0f, 70.0f, leftArm);
    drawTensionArm (g, c + 245.0f, 235.0f, 70.0f, rightArm);

    // 7. Reels turn with the tape: a smaller pack turns faster at the same tape speed.
    auto& motion = reelMotion();
    const auto phase = (float) p.tapeMotion.reelPhase.load();
    // The first paint adopts the current phase, so that frame turns the reels by zero.
    if (! motion.phaseTaken)
    {
        motion.lastPhase = phase;
        motion.phaseTaken = true;
    }
    // The difference is brought into the range minus pi to pi, so a phase passing the wrap point,
    // say from 6.2 to 0.1, reads as about +0.18 rather than -6.1.
    float turned = phase - motion.lastPhase;
    if (turned > juce::MathConstants<float>::pi)
        turned -= juce::MathConstants<float>::twoPi;
    else if (turned < -juce::MathConstants<float>::pi)
        turned += juce::MathConstants<float>::twoPi;
    motion.lastPhase = phase;
    // A non-finite difference leaves both reel angles where they were.
    if (std::isfinite (turned))
    {
        // The factor 50 over the pack radius is 2 at the smallest pack of 25, 1 at 50 and about
        // 0.67 at 75.
        motion.leftAngle = wrapAngle (motion.leftAngle + turned * 50.0f / leftPack);
        motion.rightAngle = wrapAngle (motion.rightAngle + turned * 50.0f / rightPack);
    }

    // 8. Reels.
    drawReel (g, c - 185.0f, 160.0f, -motion.leftAngle, 85.0f, leftPack);
    drawReel (g, c + 185.0f, 160.0f, -motion.rightAngle, 85.0f, rightPack);

    // 9. The pinch roller presses the tape against the capstan while the tape runs.
    const float rollerY = stopped ? 327.0f : 324.0f;
    g.setColour (juce::Colour (minimal ? 0xff34495e : 0xff222222));
    g.fillEllipse (circle (u + 245.0f, rollerY, 13.0f));
    g.setColour (juce::Colour (minimal ? 0xffe74c3c : 0xffc0c0c0));
    g.fillEllipse (circle (u + 245.0f, rollerY, minimal ? 3.0f : 6.0f));
}

void TavrelDelayAudioProcessorEditor::paintCaptions (juce::Graphics& g)
{
    const bool light = rawParameter (audioProcessor, ParameterIds::LIGHT_GUI) > 0.5f;
    g.setFont (juce::Font ("Impact", 14.0f, juce::Font::plain));

    // Each caption is tied to its knob; drawKnobCaption skips hidden knobs and places the text
    // relative to the knob's bounds.
    const struct
    {
        const char* text;
        juce::Component& knob;
    } captions[] = {
        {"VARI-SPEED", varispeedKnob}, {"WOW", wowKnob},          {"FLUTTER", flutterKnob},       {"INPUT DRIVE", driveKnob},
        {"TAPE AGE", ageKnob},         {"HISS", noiseKnob},       {"STICKINESS", stickinessKnob}, {"HEAD GAP", headGapKnob},
    };
    // This runs under the fit transform and deck origin set in paint, so the fixed offsets from
    // component bounds here are taken in that space.
    for (const auto& caption : captions)
        drawKnobCaption (g, caption.text, caption.knob, light);

    // The two small rotaries of the tool row are named above them.
    for (const auto& small : {std::pair<const char*, juce::Component*> ("AMOUNT", &wearRateKnob),
                              std::pair<const char*, juce::Component*> ("ZOOM", &zoomSlider)})
    {
        if (! small.second->isVisible())
            continue;

        const auto b = small.second->getBounds();
        // Placed 81 units above the knob on the minimal deck and 77 on the other, in a box
        // starting 122 to its left and 40 wider than it.
        const int top = useModernUI ? b.getY() - 81 : b.getY() - 77;
        if (useModernUI)
        {
            g.setFont (juce::Font (10.0f, juce::Font::bold));
            g.setColour (juce::Colour (modernLook.cDark));
        }
        else
        {
            g.setFont (juce::Font ("Impact", 11.0f, juce::Font::plain));
            g.setColour (juce::Colour (0xffe6e6e6));
        }
        g.drawText (small.first, juce::Rectangle<int> (b.getX() - 122, top, b.getWidth() + 40, 12),
                    juce::Justification::centredBottom);
    }

    if (rawParameter (audioProcessor, ParameterIds::REVERSE) > 0.5f)
    {
        g.setColour (juce::Colour (0xffe74c3c));
        g.setFont (juce::Font ("Courier New", 18.0f, juce::Font::bold));
        // 100 wide on the deck centre, between the reels, whose inner flange edges sit 100 either
        // side of it.
        g.drawText ("REVERSE", juce::Rectangle<int> ((int) deckCentre (useModernUI) - 50, 136, 100, 20),
                    juce::Justification::centred);
    }

    const auto counterColour = juce::Colour (useModernUI ? 0xffe74c3c : 0xffff0000);
    // Compared first so the label is restyled only when the look changes, not on every frame.
    if (counterLabel.findColour (juce::Label::textColourId) != counterColour)
        counterLabel.setColour (juce::Label::textColourId, counterColour);
}

// Draws only while MIDI learn is armed and a highlight target is set.
void TavrelDelayAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    auto* target = midiLearnHighlight.get();
    if (! audioProcessor.midiLearnArmed.load() || target == nullptr)
        return;

    // The target's bounds in editor coordinates, shrunk 2 each side and clamped at zero for very
    // small targets.
    auto area = getLocalArea (target, target->getLocalBounds()).toFloat();
    area = area.withSizeKeepingCentre (juce::jmax (0.0f, area.getWidth() - 4.0f), juce::jmax (0.0f, area.getHeight() - 4.0f));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xcc));
    g.drawRoundedRectangle (area, 6.0f, 2.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x33));
    g.fillRoundedRectangle (area, 6.0f);
}

//==============================================================================
void TavrelDelayAudioProcessorEditor::drawGuideRoller (juce::Graphics& g, float x, float y, float r)
{
    if (useModernUI)
    {
        const bool dark = isDarkTheme();
        g.setColour (juce::Colour (dark ? 0xff2a2a2a : 0xffecf0f1));
        g.fillEllipse (circle (x, y, r));
        g.setColour (juce::Colour (dark ? 0xff444444 : 0xff95a5a6));
        g.drawEllipse (circle (x, y, r), 2.0f);
        g.setColour (juce::Colour (dark ? 0xff111111 : 0xff34495e));
        g.fillEllipse (circle (x, y, r * 0.4f));
        return;
    }

    // The shadow sits 2 right and 4 down; the radial gradient is centred on the top-left of the
    // roller's box, so the light comes from that side.
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillEllipse (circle (x + 2.0f, y + 4.0f, r));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffe8e8e8), x - r, y - r, juce::Colour (0xff666666), x + r,
                                             y + r, true));
    g.fillEllipse (circle (x, y, r));
    g.setColour (juce::Colour (0xffd3d3d3));
    g.drawEllipse (circle (x, y, r * 0.65f), 1.0f);
    drawScrew (g, x, y, 8.0f);
}

void TavrelDelayAudioProcessorEditor::drawTapeHead (juce::Graphics& g, float x, float y, const juce::String& label)
{
    // Passing transparent black means no gap mark on the skeuomorphic heads, while the minimal
    // ones get the grey or white fallback.
    paintHead (g, x, y, label, useModernUI, isDarkTheme(), juce::Colours::transparentBlack);
}

// The arm is built pointing straight down from the pivot, 12 wide there and 8 at the end, then
// turned about the pivot by angle; the roller of radius 8 sits at the free end.
void TavrelDelayAudioProcessorEditor::drawTensionArm (juce::Graphics& g, float px, float py, float length, float angle)
{
    // Restores the graphics state on return, so the rotation does not reach later drawing.
    const juce::Graphics::ScopedSaveState state (g);
    g.addTransform (juce::AffineTransform::rotation (angle, px, py));

    juce::Path arm;
    arm.startNewSubPath (px - 6.0f, py);
    arm.lineTo (px + 6.0f, py);
    arm.lineTo (px + 4.0f, py + length);
    arm.lineTo (px - 4.0f, py + length);
    arm.closeSubPath();

    const auto roller = circle (px, py + length, 8.0f);

    if (useModernUI)
    {
        const bool dark = isDarkTheme();
        g.setColour (juce::Colour (dark ? 0xff333333 : 0xffbdc3c7));
        g.fillPath (arm);
        g.setColour (juce::Colour (dark ? 0xff444444 : 0xff95a5a6));
        g.strokePath (arm, juce::PathStrokeType (1.5f));
        g.setColour (juce::Colour (dark ? 0xff1a1a1a : 0xff34495e));
        g.fillEllipse (circle (px, py, 8.0f));
        g.setColour (dark ? juce::Colour (0xff555555) : juce::Colours::white);
        g.fillEllipse (circle (px, py, 3.0f));
        g.setColour (juce::Colour (0xff1abc9c));
        g.fillEllipse (roller);
        g.setColour (juce::Colour (0xff16a085));
        g.drawEllipse (roller, 1.5f);
        return;
    }

    g.setColour (juce::Colours::black.withAlpha (0.3f));
    // The shadow offset is applied inside the rotation, so it turns with the arm.
    g.fillPath (arm, juce::AffineTransform::translation (1.0f, 2.0f));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffe0e0e0), px - 12.0f, py, juce::Colour (0xff999999),
                                             px + 12.0f, py + length, false));
    g.fillPath (arm);
    g.setColour (juce::Colour (0xff555555));
    g.strokePath (arm, juce::PathStrokeType (1.0f));
    drawScrew (g, px, py, 9.0f);

    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillEllipse (roller.translated (2.0f, 2.0f));
    g.setGradientFill (juce::ColourGradient (juce::Colours::white, roller.getX(), roller.getY(), juce::Colour (0xff808080),
                                             roller.getRight(), roller.getBottom(), true));
    g.fillEllipse (roller);
    g.setColour (juce::Colours::black);
    g.fillEllipse (circle (px, py + length, 2.0f));
}

void TavrelDelayAudioProcessorEditor::drawReel (juce::Graphics& g, float x, float y, float angle, float flangeRadius,
                                                float packRadius)
{
    if (useModernUI)
    {
        const bool dark = isDarkTheme();
        g.setColour (juce::Colour (dark ? 0xff333333 : 0xfff0f2f5));
        g.fillEllipse (circle (x, y, flangeRadius));
        g.setColour (juce::Colour (dark ? 0xff111111 : 0xff2a363b));
        g.fillEllipse (circle (x, y, packRadius));
        g.setColour (juce::Colour (dark ? 0xff555555 : 0xffbdc3c7));
        g.fillEllipse (circle (x, y, 10.0f));
        g.setColour (juce::Colour (0xff808080).withAlpha (0.5f));
        g.drawEllipse (circle (x, y, 12.0f), 2.0f);

        g.setColour (juce::Colours::white);
        for (int i = 0; i < 3; ++i)
        {
            // Three holes 120 degrees apart at 0.65 of the flange radius; an angle of 0 puts the
            // first straight above the hub.
            const float a = (float) i * 2.0943952f + angle;
            g.fillEllipse (circle (x + std::sin (a) * 0.65f * flangeRadius, y - std::cos (a) * 0.65f * flangeRadius, 12.0f));
        }
        return;
    }

    g.setColour (juce::Colour (0xff2a1a15));
    g.fillEllipse (circle (x, y, packRadius));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 8));
    // Faint rings every 2 units from 26 out to the pack edge, for example 25 rings for a pack of
    // 75.
    for (float ring = 26.0f; ring < packRadius; ring += 2.0f)
        g.drawEllipse (circle (x, y, ring), 0.5f);
    g.setColour (juce::Colour (0xff555555));
    g.fillEllipse (circle (x, y, 15.0f));

    juce::Image reel;
    // The reel picture comes from whichever look-and-feel type is active; any other type leaves it
    // empty, and only the pack and hub show.
    if (auto* vintage = dynamic_cast<CustomLookAndFeel*> (&getLookAndFeel()))
        reel = vintage->reelImage;
    else if (auto* modern = dynamic_cast<ModernLookAndFeel*> (&getLookAndFeel()))
        reel = modern->getReelImage();

    if (reel.isValid() && reel.getWidth() > 0)
    {
        // Scales the picture's width to the flange diameter, for example 0.5 for a 340-pixel image
        // and a flange of 85. The transform centres it on the origin, scales, rotates, then moves
        // it to the hub.
        const float scale = 2.0f * flangeRadius / (float) reel.getWidth();
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        g.drawImageTransformed (reel, juce::AffineTransform::translation (-reel.getWidth() * 0.5f, -reel.getHeight() * 0.5f)
                                          .scaled (scale)
                                          .rotated (angle)
                                          .translated (x, y));
    }
}

void TavrelDelayAudioProcessorEditor::drawKnobCaption (juce::Graphics& g, const juce::String& text, juce::Component& knob,
                                                       bool light)
{
    if (! knob.isVisible())
        return;

    const auto b = knob.getBounds();
    if (useModernUI)
    {
        g.setFont (juce::Font (10.5f, juce::Font::bold));
        g.setColour (juce::Colour (modernLook.cDark));
        g.drawText (text, juce::Rectangle<int> (b.getX() - 112, b.getBottom() - 56, b.getWidth() + 20, 15),
                    juce::Justification::centredTop);
        return;
    }

    const auto box = juce::Rectangle<int> (b.getX() - 112, b.getBottom() - 61, b.getWidth() + 20, 15);
    const auto colour = getLookAndFeel().findColour (juce::Label::textColourId);
    // A dark shadow 1 pixel lower, at 153 of 255 alpha, sits under light caption text only when
    // the light GUI is off.
    if (! light && LookDrawing::lightness (colour) > 0.5f)
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 153));
        g.drawText (text, box.translated (0, 1), juce::Justification::centredTop);
    }
    g.setColour (colour);
    g.drawText (text, box, juce::Justification::centredTop);
}
