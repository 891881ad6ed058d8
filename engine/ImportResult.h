#pragma once

#include <juce_core/juce_core.h>

/** What importing a file onto the tape did. A failure wrote nothing and says why. A print can
    still leave something the user must hear of: a file longer than the tape from its start on is
    cut at the tape's end, a file placed to start before the tape (a bounce lined up across the
    head gap) loses its beginning, a file whose audio ends before its header says (cut off in a
    download) is printed as far as it goes, and samples that are not numbers are printed as
    silence. Reads like a juce::Result for callers that only ask whether it worked. */
struct ImportResult
{
    juce::Result result = juce::Result::ok();
    /** Seconds of the file that reached the tape. */
    double printedSeconds = 0.0;
    /** Seconds of the file past the end of the tape (before its start, reversed): left out. */
    double leftOutSeconds = 0.0;
    /** Seconds at the file's beginning that fell before the start of the tape (past its end,
        reversed): left out. */
    double offTapeAtStartSeconds = 0.0;
    /** Printed backwards from where it starts (the tape ran in reverse). */
    bool reversed = false;
    /** Where the file's audio ends and the length its header gives, for a file that ends before
        its header says; both -1 otherwise. A file that breaks off where its header gives no
        length has only the first. */
    double endsAtSeconds = -1.0;
    double declaredSeconds = -1.0;
    /** Samples of the file that were not numbers (infinities, NaN), each channel's counted:
        printed as silence. */
    juce::int64 silencedSamples = 0;

    ImportResult() = default;
    ImportResult (juce::Result outcome) : result (std::move (outcome)) {}

    /** For callers that keep only whether it worked. */
    operator juce::Result() const { return result; }

    bool wasOk() const noexcept { return result.wasOk(); }
    bool failed() const noexcept { return result.failed(); }
    juce::String getErrorMessage() const { return result.getErrorMessage(); }

    bool wasCut() const noexcept { return leftOutSeconds > 0.0; }
    bool startsOffTape() const noexcept { return offTapeAtStartSeconds > 0.0; }
    bool endsEarly() const noexcept { return endsAtSeconds >= 0.0; }
    bool silencedAny() const noexcept { return silencedSamples > 0; }

    /** What to tell the user after a print that did not take the whole file as its header
        gives it, or printed part of it as silence, naming the file as given (for example
        "\"song.mp3\"" or "The mixdown"); empty when the print was whole. */
    juce::String describeShortfall (const juce::String& name) const;

    /** A length as the user reads it: "mm:ss" (to the nearest second), or "less than a second". */
    static juce::String duration (double seconds);

    /** A length that may be a fraction of a second, to the millisecond: "0.2 s", "0.035 s";
        "mm:ss" from a minute on. */
    static juce::String preciseDuration (double seconds);
};
