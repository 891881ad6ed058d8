/*
 * Converts deck state into the text the deck controls show, and typed counter text back into tape
 * times. The counter functions read the processor's atomic tape position and zero offset and turn
 * seconds into signed MM:SS text; formatCounterEntry shapes keystrokes and parseCounterEntry reads
 * the committed text. Varispeed snapping and naming share the musical ratio and interval tables,
 * and the brush table feeds both the brush menu and the brush button's text. No function here
 * keeps state between calls.
 */
#include "ui/deck/DeckControls.h"

#include "engine/TavrelDelayAudioProcessor.h"

#include <cfenv>
#include <cmath>

// Must stay in ascending order: snapVarispeed keeps the first of two equally near ratios, which
// makes the smaller one win a tie. Only 0.166667 and 0.2 have no interval label, so a value
// snapped to either is shown as a percentage.
const double DeckControls::musicalRatios[numMusicalRatios] = {0.125, 0.166667, 0.2,      0.25, 0.333333, 0.5, 0.666667,
                                                              0.75,  1.0,      1.25,     1.333333, 1.5, 2.0};

// Each value doubles as the popup menu item ID and as the tape strip's brushType. All are non-zero
// because 0 is the cursor tool and also the menu's "dismissed" result.
const DeckControls::Brush DeckControls::brushes[5] = {
    {"Dropout", 1, "Brush: Dropout"},
    {"Crinkle", 4, "Brush: Crinkle"},
    {"Drag (Tension)", 5, "Brush: Drag"},
    {"Flutter", 3, "Brush: Flutter"},
    {"Splice (Razor)", 2, "Brush: Splice"},
};

namespace
{
// One named varispeed interval. Ratios are compared within 0.01, so the three-decimal values still
// match 0.333333 and similar entries.
struct IntervalLabel
{
    double ratio;
    const char* text;
};

const IntervalLabel intervalLabels[] = {
    {0.125, "1/8x (-3 Oct)"}, {0.25, "1/4x (-2 Oct)"}, {0.333, "1/3x (-P5 & -1 Oct)"}, {0.5, "1/2x (-1 Oct)"},
    {0.666, "2/3x (-P5)"},    {0.75, "3/4x (-P4)"},    {1.0, "1.0x (Normal)"},         {1.25, "5/4x (+M3)"},
    {1.333, "4/3x (+P4)"},    {1.5, "1.5x (+P5)"},     {2.0, "2.0x (+1 Oct)"},
};

// Pads to at least two digits and never cuts longer numbers: 7 gives "07" and 123 stays "123".
juce::String twoDigits (juce::int64 value)
{
    return juce::String (value).paddedLeft ('0', 2);
}

bool isDigits (const juce::String& text)
{
    // Empty text counts as not digits, so an empty minutes or seconds field is refused.
    return text.isNotEmpty() && text.containsOnly ("0123456789");
}

/** Digits read as a whole number; more than nine of them read as a number past any tape. */
double wholeNumber (const juce::String& digits)
{
    return digits.length() > 9 ? 1.0e9 : (double)digits.getLargeIntValue();
}
} // namespace

double DeckControls::tapePositionSeconds (const TavrelDelayAudioProcessor& processor)
{
    // The audio thread moves the tape: the position is read as the processor publishes it.
    return processor.tapeMotion.position.load();
}

double DeckControls::counterSeconds (const TavrelDelayAudioProcessor& processor)
{
    // Example: a position of 75.5 s with the zero point at 10 s gives 65.5. A NaN or infinite
    // difference falls back to 0.
    const double seconds = tapePositionSeconds (processor) - processor.zeroOffset.load();
    return std::isfinite (seconds) ? seconds : 0.0;
}

double DeckControls::tapeLengthSeconds (const TavrelDelayAudioProcessor& processor)
{
    // Example: 26,460,000 samples at 44100 Hz gives 600 s, the same as the fallback length.
    const double rate = processor.getSampleRate();
    if (rate > 0.0 && ! processor.tracks.empty())
        return (double) processor.tracks.front().audio.getNumSamples() / rate;
    return 600.0;
}

juce::String DeckControls::counterText (double seconds)
{
    if (! std::isfinite (seconds))
        seconds = 0.0;

    // Over a billion seconds the counter has nothing sensible to show; keep the integer safe.
    const double magnitude = juce::jmin (std::abs (seconds), 1.0e12);
    // The cast truncates toward zero, so -65.7 becomes 65 s and shows as "-01:05". A value such as
    // -0.4 shows "-00:00" because the sign is tested before truncation.
    const auto whole = (juce::int64) magnitude;
    return (seconds < 0.0 ? "-" : "") + twoDigits (whole / 60) + ":" + twoDigits (whole % 60);
}

juce::String DeckControls::formatCounterEntry (const juce::String& typed)
{
    // A "-" anywhere in the typed text makes the time negative, not only a leading one.
    const bool negative = typed.containsChar ('-');
    auto digits = typed.retainCharacters ("0123456789");
    // Only the last four digits count, so typing on overwrites from the left: "12345" keeps "2345"
    // and shows "23:45".
    if (digits.length() > 4)
        digits = digits.getLastCharacters (4);

    if (digits.isNotEmpty())
    {
        // Fewer digits are padded on the left: "7" becomes "0007" and shows "00:07".
        const auto padded = digits.paddedLeft ('0', 4);
        return (negative ? "-" : "") + padded.substring (0, 2) + ":" + padded.substring (2);
    }

    // Text with a sign but no digits, such as "--", collapses to a single "-".
    if (negative && typed != "-")
        return "-";

    return typed;
}

bool DeckControls::parseCounterEntry (const juce::String& text, double& seconds)
{
    const auto s = text.trim();
    const bool negative = s.startsWithChar ('-');
    const auto unsignedText = negative ? s.substring (1) : s;

    // Minutes and seconds, each a whole number; seconds are not limited to 59 (01:75 is 135 s).
    if (unsignedText.containsChar (':'))
    {
        // Splits at the first colon only, so "1:2:3" leaves "2:3" as the seconds and is refused.
        const auto minutes = unsignedText.upToFirstOccurrenceOf (":", false, false);
        const auto secs = unsignedText.fromFirstOccurrenceOf (":", false, false);
        if (! isDigits (minutes) || ! isDigits (secs))
            return false;

        const double value = wholeNumber (minutes) * 60.0 + wholeNumber (secs);
        seconds = negative ? -value : value;
        return true;
    }

    // Plain seconds, with decimals or not.
    const auto whole = unsignedText.upToFirstOccurrenceOf (".", false, false);
    // ".5" (empty whole part) reads as 0.5 and "12." as 12. A lone "." or empty text is refused,
    // and so is "1.2.3" because its fraction "2.3" is not all digits.
    const auto fraction = unsignedText.fromFirstOccurrenceOf (".", false, false);
    if ((whole.isNotEmpty() && ! isDigits (whole)) || (fraction.isNotEmpty() && ! isDigits (fraction)) ||
        (whole.isEmpty() && fraction.isEmpty()))
        return false;

    // More than nine whole digits reads as 1e9, the same cap that wholeNumber uses for the
    // minutes:seconds form.
    const double value = whole.length() > 9 ? 1.0e9 : unsignedText.getDoubleValue();
    seconds = negative ? -value : value;
    return true;
}

double DeckControls::snapVarispeed (double value, bool musicalSnap)
{
    if (! musicalSnap)
        return value;

    double best = value;
    // Any value within 100 of a ratio snaps. A NaN never compares closer, so it comes back
    // unchanged.
    double bestDistance = 100.0;
    for (const double ratio : musicalRatios)
    {
        // Example: 0.9 is 0.1 from 1.0 and 0.15 from 0.75, so it snaps to 1.0.
        const double distance = std::abs (value - ratio);
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = ratio;
        }
    }
    return best;
}

juce::String DeckControls::varispeedText (double value, bool musicalSnap)
{
    if (musicalSnap)
        for (const auto& label : intervalLabels)
            if (std::abs (value - label.ratio) <= 0.01)
                return label.text;

    // Halves go to the even neighbour, as the default rounding mode does.
    return juce::String ((juce::int64) std::nearbyint (value * 100.0)) + "%";
}

juce::String DeckControls::masterVolumeText (double gain)
{
    // The negated test also sends NaN to "-inf dB".
    if (! (gain > 0.001))
        return "-inf dB";

    // Example: a gain of 0.5 gives 20 × log10(0.5) ≈ -6.02, shown as "-6.0 dB".
    const double decibels = juce::jmax (-100.0, 20.0 * std::log10 (gain));
    return juce::String (decibels, 1) + " dB";
}

juce::String DeckControls::formatText (int format)
{
    switch (format)
    {
        case 0: return "1\" MSTR";
        case 1: return "1/2\" STD";
        case 2: return "1/4\" HOME";
        case 3: return "CASSETTE";
        default: return "FORMAT";
    }
}

float DeckControls::nextFormatValue (float normalised)
{
    // The four formats sit at 0, 1/3, 2/3 and 1. Example: 2/3 rounds to 2, then plus one is 3,
    // giving 1.0. From 1.0 the index reaches 4 and wraps to 0. Out-of-range input also lands on 0.
    int index = (int) std::round (normalised * 3.0f) + 1;
    if (index > 3 || index < 0)
        index = 0;
    return (float) index / 3.0f;
}

int DeckControls::nextPageStart (int pageStart, int numTracks)
{
    // Pages are eight tracks wide. With 24 tracks the starts run 0, 8, 16, then back to 0 because
    // 24 is not below 24.
    const int next = pageStart + 8;
    return next < numTracks ? next : 0;
}

juce::String DeckControls::trackPageText (int pageStart, int numTracks)
{
    // The last number is capped at the track count: start 16 with 20 tracks gives "TRACKS 17-20".
    return "TRACKS " + juce::String (pageStart + 1) + "-" + juce::String (juce::jmin (numTracks, pageStart + 8));
}

juce::String DeckControls::saveButtonText (int slot)
{
    if (slot == 1)
        return "SAVE (AUTO-SAVE)";
    if (slot >= 2 && slot <= 4)
        return "SAVE (SLOT " + juce::String (slot) + ")";
    return "SAVE REEL";
}

juce::String DeckControls::brushButtonText (int value)
{
    // A linear search, so the cursor tool's 0 and any other unlisted value give empty text.
    for (const auto& brush : brushes)
        if (brush.value == value)
            return brush.buttonText;
    return {};
}
