#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A time on the tape in a panel: the export range, the import's insert time.

    Its value is seconds of tape, which is what the engine takes (renderOfflineMixdown,
    importAudioToTrack). Its text is the counter's time, the value less the zero point, so the
    panel reads as the deck's counter does, and typed times are read the same way: what the
    counter showed is where the audio goes or comes from. Dragging moves in whole seconds of the
    counter; times set or typed are kept as they are. */
class TapeTimeSlider : public juce::Slider
{
public:
    TapeTimeSlider();

    /** The tape from its start to tapeSeconds, its text counted from the zero point (seconds of
        tape, as the counter had it when the panel opened). */
    void setTape (double tapeSeconds, double zeroPoint);

    /** Told when typed text is no time; the value stays as it was. */
    std::function<void()> onTextRefused;

    /** The counter's text for a time of tape: "-" before the zero point, then whole minutes and
        seconds ("00:10", "-01:05"). */
    static juce::String textFor (double tapeSeconds, double zeroPoint);

    /** The time of tape for a typed counter time: whole minutes, or minutes ":" seconds, either
        with a leading "-" ("3" is three minutes after the zero point, "2:05" 125 s, "-0:10" ten
        seconds before it, empty text the zero point itself). False, leaving tapeSeconds alone,
        for anything else (decimals, letters, a second ":"). */
    static bool tapeSecondsFor (const juce::String& text, double zeroPoint, double& tapeSeconds);

    double snapValue (double attemptedValue, DragMode dragMode) override;

private:
    double zero = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TapeTimeSlider)
};
