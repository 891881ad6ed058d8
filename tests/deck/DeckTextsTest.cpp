/*
 * Checks the pure text and number helpers of DeckControls, plus the editor's feedback report, with
 * no processor or editor built. These cover the counter's display, how typed entry is reformatted
 * and parsed, varispeed snapping and naming, and the master volume, format and save-button
 * captions. Most tests are a table of inputs and expected outputs walked in a loop, with the input
 * streamed into each failure message.
 */
#include "ui/deck/DeckControls.h"
#include "ui/deck/TavrelDelayAudioProcessorEditor.h"

#include <gtest/gtest.h>

#include <limits>

// Seconds are truncated toward zero, so 59.9 reads 00:59 and -65.5 reads -01:05. Minutes do not
// wrap at 60: 7389.9 s is 123 min 9.9 s. A negative below one second keeps its sign as -00:00,
// while NaN and infinity read 00:00.
TEST (DeckTexts, CounterShowsSignedMinutesAndSeconds)
{
    const struct
    {
        double seconds;
        const char* text;
    } cases[] = {
        {0.0, "00:00"},     {59.9, "00:59"},      {-65.5, "-01:05"}, {7389.9, "123:09"},
        {-0.4, "-00:00"},   {std::numeric_limits<double>::quiet_NaN(), "00:00"},
        {std::numeric_limits<double>::infinity(), "00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ (DeckControls::counterText (c.seconds), c.text) << c.seconds;
}

// Digits shift in from the right. In "12:345" the digits are 12345, the last four are 2345, and it
// shows 23:45. A leading "-" is kept. Text with no digit comes back unchanged, and anything after
// a lone "-" that is no digit is dropped.
TEST (DeckTexts, CounterEntryKeepsTheLastFourDigitsAsMinutesAndSeconds)
{
    const struct
    {
        const char* typed;
        const char* shown;
    } cases[] = {
        {"4", "00:04"},      {"00:042", "00:42"}, {"00:420", "04:20"}, {"12:345", "23:45"},
        {"-0005", "-00:05"}, {"-", "-"},          {"-x", "-"},         {"", ""},
        {"ab", "ab"},
    };
    for (const auto& c : cases)
        EXPECT_EQ (DeckControls::formatCounterEntry (c.typed), c.shown) << c.typed;

    // Typing 1 to 6 one key after another.
    juce::String text;
    // Each reformatted result plus the next key is fed back in, as per keystroke in the counter's
    // editor. After six keys only 3456 remain.
    for (const char key : juce::String ("123456"))
        text = DeckControls::formatCounterEntry (text + juce::String::charToString (key));
    EXPECT_EQ (text, "34:56");
}

// The seconds part may exceed 59 and is added as it is: "01:75" is 60 + 75 = 135. A bare number is
// seconds, and a fraction or surrounding spaces are accepted.
TEST (DeckTexts, CommittedCounterTextIsSecondsFromTheZeroPoint)
{
    const struct
    {
        const char* text;
        double seconds;
    } cases[] = {{"04:20", 260.0}, {"-00:05", -5.0}, {"01:75", 135.0}, {"5", 5.0},
                 {"12.5", 12.5},   {" 3 ", 3.0},     {"-.5", -0.5},    {"99999999999:00", 6.0e10}};
    for (const auto& c : cases)
    {
        // The -999 seed shows that a successful parse wrote the result.
        double seconds = -999.0;
        ASSERT_TRUE (DeckControls::parseCounterEntry (c.text, seconds)) << c.text;
        EXPECT_DOUBLE_EQ (seconds, c.seconds) << c.text;
    }

    // Text that is no time reads as nothing, not as 0.
    for (const auto* text : {"   ", "-", "abc", "zz!?-99:xx", "12:3x", "1:", ":30", "1:2:3", "--5", "5-", "1.2.3", "."})
    {
        // The seed 7 proves that a refused text leaves the output argument untouched.
        double untouched = 7.0;
        EXPECT_FALSE (DeckControls::parseCounterEntry (text, untouched)) << text;
        EXPECT_EQ (untouched, 7.0) << text;
    }
}

TEST (DeckTexts, VarispeedSnapsToMusicalRatiosAndNamesThem)
{
    EXPECT_DOUBLE_EQ (DeckControls::snapVarispeed (0.52, true), 0.5);
    EXPECT_DOUBLE_EQ (DeckControls::snapVarispeed (0.18, true), 0.166667);
    EXPECT_DOUBLE_EQ (DeckControls::snapVarispeed (0.52, false), 0.52);
    // Equally near two ratios: the smaller wins.
    EXPECT_DOUBLE_EQ (DeckControls::snapVarispeed (1.75, true), 1.5);

    EXPECT_EQ (DeckControls::varispeedText (0.5, true), "1/2x (-1 Oct)");
    // A snapped ratio without a name in the table is still shown as a percentage.
    EXPECT_EQ (DeckControls::varispeedText (0.166667, true), "17%");
    EXPECT_EQ (DeckControls::varispeedText (0.333333, true), "1/3x (-P5 & -1 Oct)");
    EXPECT_EQ (DeckControls::varispeedText (2.0, true), "2.0x (+1 Oct)");
    EXPECT_EQ (DeckControls::varispeedText (0.52, false), "52%");
    EXPECT_EQ (DeckControls::varispeedText (1.0, false), "100%");
    EXPECT_EQ (DeckControls::varispeedText (0.125, false), "12%"); // halves go to even
}

TEST (DeckTexts, MasterFormatPageAndSaveTexts)
{
    // Gain is shown in dB: 20·log10(0.5) ≈ -6.02 gives -6.0, and 2.0 gives 6.0 with no plus sign.
    // A gain as small as 0.0005 reads -inf dB.
    EXPECT_EQ (DeckControls::masterVolumeText (0.5), "-6.0 dB");
    EXPECT_EQ (DeckControls::masterVolumeText (1.0), "0.0 dB");
    EXPECT_EQ (DeckControls::masterVolumeText (2.0), "6.0 dB");
    EXPECT_EQ (DeckControls::masterVolumeText (0.0005), "-inf dB");

    EXPECT_EQ (DeckControls::formatText (0), "1\" MSTR");
    EXPECT_EQ (DeckControls::formatText (1), "1/2\" STD");
    EXPECT_EQ (DeckControls::formatText (2), "1/4\" HOME");
    EXPECT_EQ (DeckControls::formatText (3), "CASSETTE");
    // An index outside 0 to 3 falls back to the plain caption.
    EXPECT_EQ (DeckControls::formatText (7), "FORMAT");
    // The format parameter steps by thirds of its normalised range and wraps from 1 back to 0.
    EXPECT_FLOAT_EQ (DeckControls::nextFormatValue (1.0f), 0.0f);
    EXPECT_FLOAT_EQ (DeckControls::nextFormatValue (0.0f), 1.0f / 3.0f);

    EXPECT_EQ (DeckControls::saveButtonText (0), "SAVE REEL");
    EXPECT_EQ (DeckControls::saveButtonText (1), "SAVE (AUTO-SAVE)");
    EXPECT_EQ (DeckControls::saveButtonText (3), "SAVE (SLOT 3)");
}

TEST (DeckTexts, FeedbackReportCarriesTheSystemSpecs)
{
    // Only the labels are checked, since the values after them depend on the machine running the
    // test.
    const auto body = TavrelDelayAudioProcessorEditor::betaFeedbackBody();
    EXPECT_TRUE (body.startsWith ("Describe your issue or feedback here:\n\n--- System Specs ---\nOS: ")) << body;
    for (const auto* line : {"\nCPU: ", "MHz (", " cores)\nRAM: ", "MB\nApp Version: 2.2\n"})
        EXPECT_TRUE (body.contains (line)) << line;
}
