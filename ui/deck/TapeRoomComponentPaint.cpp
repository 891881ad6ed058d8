/*
 * Paints the tape room: a sidebar and a right-hand panel over a dimmed library backdrop with two
 * faint reel rings. The panel shows the selected reel's details, else a missing-library notice,
 * else a placeholder. paintListBoxItem draws each row of the reel list from the same row data.
 * Small helpers keep fonts and white shades consistent between the two.
 */
#include "ui/deck/TapeRoomComponent.h"

#include "storage/ReelLibrary.h"
#include "ui/deck/TapeRoomTexts.h"

namespace
{
const juce::Colour cream (0xffd0c0b0);
const juce::Colour panelColour (0xff1e1e1e);

juce::Colour whiteAt (juce::uint8 alpha)
{
    return juce::Colours::white.withAlpha (alpha);
}

juce::Font sans (float height, bool bold)
{
    return juce::Font ("Sans-Serif", height, bold ? juce::Font::bold : juce::Font::plain);
}

/** Length, tracks and rate, those that are known, between separators. */
juce::String formatText (const ReelInfo& row, const juce::String& separator)
{
    // Empty fields are dropped before joining, so an unknown track count leaves one separator
    // between length and rate, not two.
    juce::StringArray parts { row.lengthText, row.trackCountText, row.sampleRateText };
    parts.removeEmptyStrings();
    return parts.joinIntoString (separator);
}

/** The row's date: whole while it fits, else only the day ("Dec 11, 2026"); the panel beside
    the list shows the time as well. */
juce::String fitDate (const juce::String& dateText, const juce::Font& font, int width)
{
    if (font.getStringWidth (dateText) <= width)
        return dateText;

    // Keeps what comes before the first "  -  ". A date without that separator comes back whole,
    // and drawText's ellipsis shortens it.
    return dateText.upToFirstOccurrenceOf ("  -  ", false, false);
}
} // namespace

void TapeRoomComponent::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();

    g.setColour (panelColour);
    g.fillRect (sidebarWidth, 0, w - sidebarWidth, h);
    g.setColour (juce::Colour (0xff181818));
    g.fillRect (0, 0, sidebarWidth, h);

    // A dark line then a faint light one give the sidebar edge a bevel; both are skipped for a
    // component with no height.
    if (h > 0)
    {
        g.setColour (juce::Colour (0x99000000));
        g.drawVerticalLine (sidebarWidth, 0.0f, (float) h);
        g.setColour (whiteAt (0x0a));
        g.drawVerticalLine (sidebarWidth + 1, 0.0f, (float) h);
    }

    g.setColour (whiteAt (0xe6));
    g.setFont (sans (16.0f, true));
    g.drawText ("PROJECT ARCHIVE", 25, 25, 270, 30, juce::Justification::centredLeft, true);

    // Starts two pixels right of the sidebar so the bevel lines stay visible.
    const juce::Rectangle<int> panel (sidebarWidth + 2, 0, w - sidebarWidth - 2, h);
    paintPanelBackdrop (g, panel);

    // Two faint rings: the outline of a reel, cut by the right edge.
    {
        const float size = 0.9f * (float) h;
        // The ring is 0.9 of the height across, with its left edge 0.45 of that inside the panel's
        // right edge. Its centre therefore sits just outside the panel, so only its left half
        // shows. The inner ring is half as wide and shares the same centre.
        const juce::Rectangle<float> outer ((float) panel.getRight() - 0.45f * size,
                                            (float) (panel.getY() + h / 2) - size / 2.0f, size, size);
        g.setColour (whiteAt (0x04));
        g.drawEllipse (outer, 12.0f);
        g.drawEllipse (outer.getX() + size / 4.0f, outer.getY() + size / 4.0f, size / 2.0f, size / 2.0f, 4.0f);
    }

    // A selected reel takes the panel even when the library folder is missing.
    if (const auto* row = getSelectedRow())
    {
        paintSelectedTape (g, *row, panel);
        return;
    }

    // A library on a drive not connected says so, and where it was looked for.
    if (library != nullptr && library->isLibraryMissing())
    {
        g.setColour (whiteAt (0x99));
        g.setFont (sans (20.0f, true));
        g.drawText (TapeRoomTexts::libraryMissingPanelText, panel.withTrimmedBottom (40), juce::Justification::centred,
                    true);
        g.setFont (sans (12.0f, false));
        g.drawText (library->getLibraryRoot().getFullPathName(), panel.reduced (40, 0).withTrimmedTop (40),
                    juce::Justification::centred, true);
        return;
    }

    g.setColour (whiteAt (0x1a));
    g.setFont (sans (20.0f, false));
    g.drawText ("SELECT A TAPE", panel, juce::Justification::centred, true);
}

void TapeRoomComponent::paintPanelBackdrop (juce::Graphics& g, juce::Rectangle<int> panel)
{
    // Without an image, or with an empty panel, nothing is drawn and the panel keeps the plain
    // fill from paint.
    if (! backdrop.isValid() || panel.isEmpty())
        return;

    // The shelves of the library behind the panel, dimmed most where the details are written
    // and least towards the bottom right, where the room shows through.
    const auto area = panel.toFloat();
    // Restores clip and opacity when the function returns, so later drawing in paint is neither
    // dimmed nor clipped.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (panel);
    g.setOpacity (0.55f);
    // fillDestination scales the image to cover the whole panel, keeping its top-right corner in
    // place; overflow at the left or bottom is cut by the clip.
    g.drawImage (backdrop, area, juce::RectanglePlacement::xRight | juce::RectanglePlacement::yTop
                                     | juce::RectanglePlacement::fillDestination);
    // Back to full opacity so the veil's own alphas apply unchanged.
    g.setOpacity (1.0f);

    // Runs diagonally from the top-left (93% panel colour) through 85% at 45% of the way to 55% at
    // the bottom right.
    juce::ColourGradient veil (panelColour.withAlpha (0.93f), area.getX(), area.getY(), panelColour.withAlpha (0.55f),
                               area.getRight(), area.getBottom(), false);
    veil.addColour (0.45, panelColour.withAlpha (0.85f));
    g.setGradientFill (veil);
    g.fillRect (area);
}

void TapeRoomComponent::paintSelectedTape (juce::Graphics& g, const ReelInfo& row, juce::Rectangle<int> panel)
{
    // Details start 60 px into the panel; title and rule leave 60 px on the right too, hence the
    // width minus 120.
    const int x0 = panel.getX() + 60;

    g.setColour (juce::Colours::white);
    g.setFont (sans (42.0f, true));
    g.drawText (row.name, x0, 70, panel.getWidth() - 120, 60, juce::Justification::centredLeft, true);
    g.setColour (whiteAt (0x0d));
    g.fillRect (x0, 140, panel.getWidth() - 120, 1);

    // Each detail is a dim 100-px label with its value 110 px to the right, drawn 1 px higher.
    const auto detail = [&] (const juce::String& label, const juce::String& value, int y,
                             juce::Colour valueColour = whiteAt (0xe6)) {
        g.setColour (whiteAt (0x59));
        g.setFont (sans (11.0f, true));
        g.drawText (label, x0, y, 100, 20, juce::Justification::centredLeft, true);
        g.setColour (valueColour);
        g.setFont (sans (14.0f, false));
        g.drawText (value, x0 + 110, y - 1, panel.getWidth() - 200, 20, juce::Justification::centredLeft, true);
    };

    // A damaged folder says what is wrong, and what LOAD TAPE would make of it.
    const auto format = formatText (row, "   |   ");

    if (row.damageText.isEmpty())
        detail ("FORMAT", format, 180);
    else
        detail ("FORMAT",
                row.damageText + "   -   " +
                    (format.isNotEmpty() ? "opens from its track files as " + format
                                         : row.noTapeText + ": nothing to open"),
                180, juce::Colour (damagedTextColour));

    detail ("MODIFIED", row.dateText, 225);
    detail ("SIZE", row.sizeText, 270);
    detail ("RAM USAGE", row.ramText, 315);

    g.setColour (whiteAt (0x59));
    g.setFont (sans (11.0f, true));
    g.drawText ("LOCATION", x0, 360, 100, 20, juce::Justification::centredLeft, true);
    g.setColour (cream);
    g.setFont (sans (12.0f, false));
    // The path gets its own smaller font and a narrower column than the details above it.
    g.drawText (row.folder.getFullPathName(), x0 + 110, 360, panel.getWidth() - 250, 20,
                juce::Justification::centredLeft, true);
}

void TapeRoomComponent::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // Rows out of range draw nothing.
    if (! juce::isPositiveAndBelow (row, rows.size()))
        return;

    const auto& info = rows.getReference (row);
    // Clamped at zero for rows too small for the 25-px inset and the margins.
    const int textWidth = juce::jmax (0, width - 50);
    const int textHeight = juce::jmax (0, height - 30);
    const int nameHeight = juce::jmin (24, textHeight);

    if (selected)
    {
        g.fillAll (juce::Colour (0xff2a2a2a));
        g.setColour (cream);
        g.fillRect (0, 0, 3, height);
    }
    else
    {
        g.setColour (whiteAt (0x0a));
        g.fillRect (20, height - 1, width - 40, 1);
    }

    g.setColour (selected ? juce::Colours::white : whiteAt (0xcc));
    g.setFont (sans (16.0f, true));
    g.drawText (info.name, 25, 15, textWidth, nameHeight, juce::Justification::centredLeft, true);

    // The details take the width they need (at most 240); the date gets the rest of the line. A
    // damaged folder shows its damage in their place.
    const bool damaged = info.damageText.isNotEmpty();
    const auto detailsFont = sans (12.0f, true);
    const auto details = damaged ? info.damageText : formatText (info, "  |  ");
    // Example: with 300 px for text and details 150 px wide, the details get 158 px and the date
    // the remaining 142.
    const int detailsWidth = juce::jmin (240, textWidth, detailsFont.getStringWidth (details) + 8);

    g.setColour (damaged ? juce::Colour (damagedTextColour) : selected ? cream : juce::Colour (0xff808080));
    g.setFont (detailsFont);
    g.drawText (details, 25, 15 + nameHeight, detailsWidth, textHeight - nameHeight,
                juce::Justification::centredLeft, true);

    const auto dateFont = sans (11.0f, false);
    const int dateWidth = textWidth - detailsWidth;
    g.setColour (whiteAt (selected ? 0x99 : 0x4c));
    g.setFont (dateFont);
    // Right-aligned, so the date ends at the text column's right edge; fitDate drops the time when
    // the date's width is too small for it.
    g.drawText (fitDate (info.dateText, dateFont, dateWidth), 25 + detailsWidth, 15 + nameHeight, dateWidth,
                textHeight - nameHeight, juce::Justification::centredRight, true);
}
