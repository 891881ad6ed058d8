#include "ui/panels/TapeTimeSlider.h"

#include "ui/deck/DeckControls.h"

#include <cmath>

TapeTimeSlider::TapeTimeSlider()
{
    setSliderStyle (juce::Slider::LinearHorizontal);
    textFromValueFunction = [this] (double value) { return textFor (value, zero); };
    valueFromTextFunction = [this] (const juce::String& text)
    {
        double seconds = 0.0;
        if (tapeSecondsFor (text, zero, seconds))
            return seconds;

        if (onTextRefused)
            onTextRefused();

        return getValue();
    };
}

void TapeTimeSlider::setTape (double tapeSeconds, double zeroPoint)
{
    zero = std::isfinite (zeroPoint) ? zeroPoint : 0.0;
    // No interval: a step grid would start at the tape's beginning, not at the zero point, and
    // move a typed counter time by the zero point's fraction of a second.
    setRange (0.0, juce::jmax (1.0, tapeSeconds), 0.0);
    updateText();
}

juce::String TapeTimeSlider::textFor (double tapeSeconds, double zeroPoint)
{
    auto counter = tapeSeconds - zeroPoint;

    // A time typed as whole counter seconds comes back as that text, whatever rounding the
    // sum with the zero point left.
    if (std::abs (counter - std::round (counter)) < 1.0e-6)
        counter = std::round (counter);

    return DeckControls::counterText (counter);
}

bool TapeTimeSlider::tapeSecondsFor (const juce::String& text, double zeroPoint, double& tapeSeconds)
{
    auto typed = text.trim();
    const bool beforeZero = typed.startsWithChar ('-');

    if (beforeZero)
        typed = typed.substring (1);

    if (! typed.containsOnly ("0123456789:") || typed.indexOfChar (':') != typed.lastIndexOfChar (':'))
        return false;

    // More than nine digits is a time past any tape; the slider keeps it within its range.
    const auto number = [] (const juce::String& digits)
    { return digits.length() > 9 ? 1.0e9 : (double)digits.getLargeIntValue(); };

    const auto colon = typed.indexOfChar (':');
    const auto minutes = colon < 0 ? typed : typed.substring (0, colon);
    const auto seconds = colon < 0 ? juce::String() : typed.substring (colon + 1);
    const auto counter = number (minutes) * 60.0 + number (seconds);
    tapeSeconds = zeroPoint + (beforeZero ? -counter : counter);
    return true;
}

double TapeTimeSlider::snapValue (double attemptedValue, DragMode dragMode)
{
    if (dragMode == notDragging)
        return attemptedValue;

    return zero + std::round (attemptedValue - zero);
}
