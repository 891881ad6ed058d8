/*
 * Draws one repeat of the tape as lanes within a zoomable window set by viewStart and viewLength.
 * It shows the first track's defect cells, an optional waveform of a chosen track, loop markers,
 * heads and a brush preview. A press near a loop marker drags it, a press with a brush paints
 * defects, and any other press scrubs. A double or right click opens the waveform menu instead.
 * While scrubbing, the handlers only record the pointer; the 41 ms timer turns its movement into
 * the processor's scrub speed and repaints.
 */
#include "ui/deck/TapeStripComponent.h"

#include "engine/ParameterIds.h"
#include "engine/TavrelDelayAudioProcessor.h"
#include "engine/tape/TapeDefectCell.h"
#include "ui/deck/DeckControls.h"
#include "ui/deck/EditorIds.h"
#include "ui/looks/ModernLookAndFeel.h"

#include <cmath>

namespace
{
// A brush's shape: whether it covers every lane, its width at full view, and the strength passed
// to the processor.
struct BrushStroke
{
    bool allLanes;
    float widthSeconds;
    float strength;
};

/** How each brush paints (kind = brush number); the width shrinks with the view so a brush keeps
    its size on screen. */
BrushStroke strokeFor (int brush)
{
    switch (brush)
    {
        case TapeDefectKind::dropout: return {false, 0.12f, 0.08f};
        case TapeDefectKind::splice: return {true, 0.04f, 1.0f};
        case TapeDefectKind::flutter: return {false, 0.12f, 0.08f};
        case TapeDefectKind::crinkle: return {false, 0.025f, 1.0f};
        case TapeDefectKind::drag: return {false, 0.2f, 0.015f};
        // Unknown brushes get zero width, which paintStroke treats as nothing to paint.
        default: return {false, 0.0f, 0.0f};
    }
}

juce::uint8 alphaByte (double alpha)
{
    // Clamped to 0..1 first, so 0.35 gives 89 and any value above 1 gives 255.
    return (juce::uint8) juce::roundToInt (juce::jlimit (0.0, 1.0, alpha) * 255.0);
}
} // namespace

TapeStripComponent::TapeStripComponent (TavrelDelayAudioProcessor& processorToShow)
    : processor (processorToShow)
{
    setComponentID (EditorIds::tapeStrip);
    showWaveformMenu = [this] { openWaveformMenu(); };
    // 41 ms, about 24 ticks a second, drives both the scrub speed and the repaint.
    startTimer (41);
}

TapeStripComponent::~TapeStripComponent()
{
    stopTimer();
}

float TapeStripComponent::timeToX (double seconds) const
{
    // Wraps any tape time into one repeat, and moves negative times up by a repeat because fmod
    // keeps the sign. With a 30-second repeat, a full view and 600 px, 45 s lands at x 300.
    auto place = std::fmod (seconds, repeatSeconds);
    if (place < 0.0)
        place += repeatSeconds;
    return (float) ((place - viewStart) / viewLength * getWidth());
}

int TapeStripComponent::laneAt (float y) const
{
    const float height = (float) juce::jmax (1, getHeight());
    // Lane 0 is at the bottom. y is inverted and clamped, and y 0 would give numLanes, so it is
    // pulled back to the top lane. The height is kept at least 1 to avoid dividing by zero.
    return juce::jmin (numLanes - 1, (int) (juce::jlimit (0.0f, 1.0f, 1.0f - y / height) * numLanes));
}

bool TapeStripComponent::lowCpuMode() const
{
    auto* light = processor.parameters.getRawParameterValue (ParameterIds::LIGHT_GUI);
    // A missing parameter counts as off.
    return light != nullptr && *light > 0.5f;
}

//==============================================================================
void TapeStripComponent::mouseMove (const juce::MouseEvent& e)
{
    hoverLane = laneAt (e.position.y);
    hoverX = e.position.x;
    repaint();
}

void TapeStripComponent::mouseExit (const juce::MouseEvent&)
{
    hoverLane = -1;
    repaint();
}

void TapeStripComponent::mouseDown (const juce::MouseEvent& e)
{
    // millisecondClock, when set, replaces the system counter; the unsigned subtraction below
    // stays correct when the counter wraps.
    const juce::uint32 now = millisecondClock ? millisecondClock() : juce::Time::getMillisecondCounter();
    // A second press within 400 ms, or any right press, opens the menu. Resetting lastClickTime
    // stops a third quick press from counting as another double click.
    if (now - lastClickTime < 400u || e.mods.isRightButtonDown())
    {
        lastClickTime = 0;
        if (showWaveformMenu)
            showWaveformMenu();
        return;
    }
    lastClickTime = now;

    const float x = e.position.x;
    if (processor.loopEnabled.load())
    {
        // Only while looping, markers are grabbed within 12 px. IN is tried first, so when both
        // markers are that close the IN marker moves.
        if (std::abs (x - timeToX (processor.loopIn.load())) < 12.0f)
        {
            draggingLoopIn = true;
            return;
        }
        if (std::abs (x - timeToX (processor.loopOut.load())) < 12.0f)
        {
            draggingLoopOut = true;
            return;
        }
    }

    if (brushType > 0)
    {
        paintStroke (x, e.position.y);
        return;
    }

    // Scrubbing starts at rest: speed 0 and both pointer readings equal, so the timer's first
    // velocity is zero.
    scrubbing = true;
    processor.reelHeld = true;
    mouseX = lastMouseX = x;
    processor.setTransportState (TavrelDelayAudioProcessor::transportScrub);
    processor.scrubSpeed = 0.0f;
}

void TapeStripComponent::mouseDrag (const juce::MouseEvent& e)
{
    const float x = e.position.x;
    const double width = juce::jmax (1, getWidth());

    if (draggingLoopIn || draggingLoopOut)
    {
        // The marker keeps its 30-second repeat and moves inside it.
        const double t = juce::jlimit (0.0, repeatSeconds, x / width * viewLength + viewStart);
        auto& marker = draggingLoopIn ? processor.loopIn : processor.loopOut;
        // Keeps the marker's lap and replaces its place within it: with a 30-second repeat, loopIn
        // at 47 s dragged to 10 s becomes 40 s.
        marker = juce::jmax (0.0, std::floor (marker.load() / repeatSeconds) * repeatSeconds + t);
        repaint();
        return;
    }

    if (scrubbing)
    {
        // Only the position is stored; timerCallback turns its movement into speed.
        mouseX = x;
        return;
    }

    if (brushType > 0)
        paintStroke (x, e.position.y);
}

void TapeStripComponent::mouseUp (const juce::MouseEvent&)
{
    draggingLoopIn = false;
    draggingLoopOut = false;

    if (scrubbing)
    {
        scrubbing = false;
        processor.reelHeld = false;
        processor.scrubSpeed = 0.0f;
        // Releasing a scrub lets go of the reel and stops the transport; loop-marker drags simply
        // end.
        processor.setTransportState (TavrelDelayAudioProcessor::transportStop);
    }
}

void TapeStripComponent::paintStroke (float x, float y)
{
    const auto stroke = strokeFor (brushType);
    if (stroke.widthSeconds <= 0.0f)
        return;

    const double width = juce::jmax (1, getWidth());
    // The position as a fraction of the repeat, wrapped by one whole repeat if the view puts it
    // outside 0..1.
    double position = (x / width * viewLength + viewStart) / repeatSeconds;
    if (position < 0.0)
        position += 1.0;
    else if (position > 1.0)
        position -= 1.0;

    // Scales the brush width with the view, so with 3 s of a 30-second repeat shown, a dropout's
    // 0.12 becomes 0.012 and keeps its size on screen.
    const float zoom = (float) (viewLength / repeatSeconds);
    if (stroke.allLanes)
    {
        // Brushes marked allLanes, such as the splice, paint the same spot in every lane.
        for (int lane = 0; lane < numLanes; ++lane)
            processor.paintTapeDefect ((float) position, lane, brushType, stroke.widthSeconds * zoom, stroke.strength);
    }
    else
    {
        processor.paintTapeDefect ((float) position, laneAt (y), brushType, stroke.widthSeconds * zoom, stroke.strength);
    }
    repaint();
}

void TapeStripComponent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const double width = juce::jmax (1, getWidth());

    if (wheel.deltaY != 0.0f)
    {
        // Zoom: wheel up shrinks the view by 1.5 times the delta, kept between 2 s and one repeat.
        const double length = juce::jlimit (2.0, repeatSeconds, (1.0 - 1.5 * wheel.deltaY) * viewLength);
        // Shifting the start by the pointer's share of the length change keeps the time under the
        // pointer fixed. With a full 30-second view, the pointer mid-strip and delta 0.1, the
        // length becomes 25.5 and the start 2.25, so 15 s stays in the middle.
        viewStart = juce::jlimit (0.0, repeatSeconds - length, viewStart + (e.position.x / width) * (viewLength - length));
        viewLength = length;
        repaint();
    }

    if (wheel.deltaX != 0.0f)
    {
        // Horizontal scrolling pans by half a view per unit of delta, never past either end of the
        // repeat.
        viewStart = juce::jlimit (0.0, repeatSeconds - viewLength, viewStart - wheel.deltaX * viewLength * 0.5);
        repaint();
    }
}

void TapeStripComponent::openWaveformMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Waveform Display");
    const int count = (int) processor.tracks.size();
    for (int i = 0; i < count; ++i)
    {
        auto text = "Track " + juce::String (i + 1);
        const auto name =
            processor.parameters.state.getProperty (ParameterIds::forTrack (ParameterIds::TrackName_, i + 1)).toString();
        if (name.isNotEmpty())
            text << " (" << name << ")";
        // IDs are track index plus one, because 0 is what the async menu returns when dismissed;
        // the track currently shown is ticked.
        menu.addItem (i + 1, text, true, i == waveformTrack);
    }

    juce::Component::SafePointer<TapeStripComponent> safeThis (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                        [safeThis] (int result)
                        {
                            // The menu answers later; the safe pointer drops the answer if the
                            // strip was deleted meanwhile.
                            if (safeThis != nullptr)
                                safeThis->waveformMenuChosen (result);
                        });
}

void TapeStripComponent::waveformMenuChosen (int result)
{
    // Zero means dismissed and leaves the choice as it was.
    if (result > 0)
    {
        waveformTrack = result - 1;
        repaint();
    }
}

//==============================================================================
void TapeStripComponent::timerCallback()
{
    // When suspended or in light mode nothing is updated, not even the scrub speed.
    if (processor.isSuspended() || lowCpuMode())
        return;

    if (scrubbing)
    {
        // Speed is pixels moved since the last tick, smoothed. 20 px from rest gives 2.0; with no
        // further movement it decays to 1.2, then 0.72.
        scrubVelocity = 0.1f * (mouseX - lastMouseX) + 0.6f * scrubVelocity;
        processor.scrubSpeed = scrubVelocity;
        lastMouseX = mouseX;
    }
    else
    {
        scrubVelocity = 0.0f;
    }

    if (isShowing())
        repaint();
}

void TapeStripComponent::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();

    // Light mode replaces everything with a notice.
    if (lowCpuMode())
    {
        g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 51));
        g.setColour (juce::Colour (0xff808080));
        g.drawText ("VISUALIZER DISABLED", getLocalBounds(), juce::Justification::centred);
        return;
    }

    // The minimal strip is a panel of the theme; the vintage one is only outlined, over the
    // tape window of the deck's artwork.
    const auto* modern = ModernLookAndFeel::getDefault();
    if (modern != nullptr)
    {
        if (modern->isDark())
        {
            g.setColour (juce::Colour (modern->cChassis1));
            g.fillRoundedRectangle (bounds, 4.0f);
        }
        else
        {
            const auto c = juce::Colour (modern->cChassis2);
            // The light theme's chassis colour is darkened by dividing each channel by 1.05, then
            // outlined.
            g.setColour (juce::Colour::fromFloatRGBA (c.getFloatRed() / 1.05f, c.getFloatGreen() / 1.05f,
                                                      c.getFloatBlue() / 1.05f, c.getFloatAlpha()));
            g.fillRoundedRectangle (bounds, 4.0f);
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 26));
            g.drawRoundedRectangle (bounds.reduced (0.5f), 4.0f, 1.0f);
        }
    }
    else
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 76));
        g.drawRoundedRectangle (bounds.reduced (0.5f), 4.0f, 1.0f);
    }

    // Only the background is drawn until the first track has a positive rate; the negated test
    // also rejects NaN.
    if (processor.tracks.empty() || ! (processor.tracks.front().sampleRate > 0.0))
        return;

    const float laneHeight = (float) getHeight() / numLanes;
    paintDefects (g, laneHeight);
    paintWaveform (g);

    const float height = (float) getHeight();

    // Loop markers: green flag on top for IN, magenta flag at the bottom for OUT.
    const double in = processor.loopIn.load();
    const double out = processor.loopOut.load();
    // Markers are drawn only when IN and OUT differ by more than a millisecond.
    if (std::abs (in - out) > 0.001)
    {
        const float inX = timeToX (in);
        g.setColour (juce::Colour (0xff00ff00));
        g.fillRect (inX, 0.0f, 1.0f, height);
        g.setColour (juce::Colour (0xff00ff00).withAlpha ((juce::uint8) 204));
        juce::Path inFlag;
        inFlag.addTriangle (inX, 0.0f, inX + 8.0f, 0.0f, inX, 8.0f);
        g.fillPath (inFlag);

        const float outX = timeToX (out);
        g.setColour (juce::Colour (0xffff00ff));
        g.fillRect (outX, 0.0f, 1.0f, height);
        g.setColour (juce::Colour (0xffff00ff).withAlpha ((juce::uint8) 204));
        juce::Path outFlag;
        outFlag.addTriangle (outX, height, outX - 8.0f, height, outX, height - 8.0f);
        g.fillPath (outFlag);
    }

    // The heads: repro in red at the tape position, record in cyan one head gap behind.
    const double position = DeckControls::tapePositionSeconds (processor);
    double gap = 0.0;
    // The record head is drawn TIME divided by 1000 behind the tape position; with PUNCH_IN on,
    // both heads are drawn in the same place.
    if (auto* time = processor.parameters.getRawParameterValue (ParameterIds::TIME))
        gap = *time / 1000.0;
    if (auto* punch = processor.parameters.getRawParameterValue (ParameterIds::PUNCH_IN); punch != nullptr && *punch > 0.5f)
        gap = 0.0;

    g.setColour (juce::Colours::red.withAlpha ((juce::uint8) 204));
    g.fillRect (timeToX (position), 0.0f, 2.0f, height);
    g.setColour (juce::Colours::cyan.withAlpha ((juce::uint8) 204));
    g.fillRect (timeToX (position - gap), 0.0f, 2.0f, height);

    // Where the brush would land.
    if (hoverLane >= 0 && brushType > 0)
    {
        // Splice brushes cover all lanes, so their preview is a 2-px line over the full height;
        // other brushes show a 20-px box in the hovered lane.
        const auto area = brushType == TapeDefectKind::splice
                              ? juce::Rectangle<float> (hoverX - 1.0f, 0.0f, 2.0f, height)
                              : juce::Rectangle<float> (hoverX - 10.0f, height - (float) (hoverLane + 1) * laneHeight,
                                                        20.0f, laneHeight);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 51));
        g.fillRect (area);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 128));
        g.drawRect (area, 1.0f);
    }
}

void TapeStripComponent::paintDefects (juce::Graphics& g, float laneHeight)
{
    // Defects are read from the first track's head only, for every lane.
    const auto& head = processor.tracks.front().getHead();
    const auto& cells = head.defects;
    const int cellCount = (int) cells.size();
    const float height = (float) getHeight();

    const int first = (int) (viewStart * cellsPerSecond);
    const int count = juce::jmax (1, (int) (viewLength * cellsPerSecond));
    const float pixelsPerCell = (float) getWidth() / (float) count;
    // With 2400 or more cells in view, only every step-th cell is drawn, widened to cover step
    // cells: 6000 cells give step 5.
    int step = count / 1200;
    if (step < 2)
        step = 1;
    const float cellWidth = juce::jmax ((float) step * pixelsPerCell, 1.0f);

    for (int lane = 0; lane < numLanes; ++lane)
    {
        const float laneTop = height - (float) (lane + 1) * laneHeight;
        if (lane > 0)
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 13));
            // A separator above each lane except the bottom one, snapped to a whole pixel.
            g.fillRect (0.0f, (float) (int) (height - (float) lane * laneHeight), (float) getWidth(), 1.0f);
        }

        // Stops at the end of the cell array and skips cells before its start.
        for (int cell = first; cell < first + count && cell < cellCount; cell += step)
        {
            if (cell < 0)
                continue;
            const float v = cells[(size_t) cell].lanes[lane];
            if (std::abs (v) <= 0.001f)
                continue;

            const float x = (float) (cell - first) * pixelsPerCell;
            // The value's band picks the colour, and how far the value is above the band's floor,
            // up to 1, sets the opacity: 20.5 gives 0.35, alpha 89. These colour constants carry
            // no alpha byte; withAlpha sets it.
            if (v >= 30.0f)
            {
                // In the top band, opacity rises 20 times faster and stops at 0.9, so 30.02
                // already gives 0.4.
                g.setColour (juce::Colour (0x9b59b6).withAlpha (alphaByte (juce::jmin (0.9, juce::jmin (v - 30.0, 1.0) * 20.0))));
                g.fillRect (x, laneTop + 1.0f, cellWidth, laneHeight - 2.0f);
            }
            else if (v >= 20.0f)
            {
                g.setColour (juce::Colour (0xff0000).withAlpha (alphaByte (juce::jmin (v - 20.0, 1.0) * 0.7)));
                g.fillRect (x, laneTop + 1.0f, cellWidth, laneHeight - 2.0f);
            }
            else if (v >= 10.0f)
            {
                g.setColour (juce::Colour (0x00ffff).withAlpha (alphaByte (juce::jmin (v - 10.0, 1.0) * 0.4)));
                g.fillRect (x, laneTop + 1.0f, cellWidth, laneHeight - 2.0f);
            }
            else if (v > 0.0f)
            {
                g.setColour (juce::Colour (0xd2b48c).withAlpha (alphaByte (juce::jmin ((double) v, 1.0) * 0.8)));
                g.fillRect (x, laneTop, cellWidth, laneHeight);
            }
            else if (v < -0.5f)
            {
                g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 204));
                g.fillRect (x, laneTop, 1.0f, laneHeight);
                g.setColour (juce::Colour (0xffffee).withAlpha ((juce::uint8) 96));
                g.fillRect (x - 1.0f, laneTop, 3.0f, laneHeight);
            }
        }
    }
}

void TapeStripComponent::paintWaveform (juce::Graphics& g)
{
    auto* wave = processor.parameters.getRawParameterValue (ParameterIds::SHOW_WAVE);
    const double rate = processor.getSampleRate();
    // Skipped when SHOW_WAVE is off, before a rate is known, or when the chosen track does not
    // exist.
    if (wave == nullptr || *wave <= 0.5f || ! (rate > 0.0) || waveformTrack < 0
        || waveformTrack >= (int) processor.tracks.size())
        return;

    const auto& track = processor.tracks[(size_t) waveformTrack];
    const auto& audio = track.audio;
    const int total = audio.getNumSamples();
    if (total <= 0 || audio.getNumChannels() <= 0)
        return;

    // The view shows the same 30-second lap of the tape as the heads.
    double lap = std::floor (DeckControls::tapePositionSeconds (processor) / repeatSeconds);
    if (! (lap > 0.0))
        lap = 0.0;
    // The view's first sample within that lap, so the waveform follows the heads from one repeat
    // to the next.
    const juce::int64 first = (juce::int64) (rate * viewStart) + (juce::int64) (lap * repeatSeconds * rate);
    // Samples covered by one pixel column; only the first channel is drawn.
    const double perPixel = viewLength * rate / juce::jmax (1, getWidth());
    const float* samples = audio.getReadPointer (0);
    const float mid = (float) getHeight() * 0.5f;

    juce::Colour colour = juce::Colours::cyan.withAlpha ((juce::uint8) 128);
    if (const auto* modern = ModernLookAndFeel::getDefault())
    {
        const auto accent = juce::Colour (modern->cAccent);
        colour = modern->isDark() ? accent.withAlpha ((juce::uint8) 153)
                                  : juce::Colour::fromFloatRGBA (accent.getFloatRed() / 1.2f, accent.getFloatGreen() / 1.2f,
                                                                 accent.getFloatBlue() / 1.2f, 191.0f / 255.0f);
    }
    g.setColour (colour);

    for (int i = 0; i < getWidth(); ++i)
    {
        const juce::int64 from = first + (juce::int64) (i * perPixel);
        // A column past the end of the audio ends the drawing, leaving the rest of the strip
        // empty.
        if (from < 0 || from >= total)
            break;
        const juce::int64 to = juce::jmin ((juce::int64) total, first + (juce::int64) ((i + 1) * perPixel));
        // Reads about 16 samples per column at most, however many samples the column covers.
        const juce::int64 stride = juce::jmax ((juce::int64) 1, (to - from) / 16);

        float peak = 0.0f;
        for (auto s = from; s < to; s += stride)
            peak = juce::jmax (peak, std::abs (samples[s]));

        // Near-silent columns, with a peak up to 0.01, are left blank. Others get a bar centred on
        // the middle, as tall as the peak times the full height.
        if (peak > 0.01f)
            g.fillRect ((float) i, mid - peak * mid, 1.0f, 2.0f * peak * mid);
    }
}
