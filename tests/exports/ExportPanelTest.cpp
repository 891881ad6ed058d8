/*
 * Tests the export panel: how TapeTimeSlider turns tape seconds and the zero point into counter
 * text and back, how typed times are held within the reel, which file the save dialog proposes and
 * how any extension becomes ".wav", which times a new panel offers, and how an offline export
 * renders, replaces an existing file, or refuses. Tests that click buttons through to the file
 * chooser or to modal dialogs skip when no display is available. Files are checked by reading the
 * written WAV back with readAudio.
 */
#include "tests/exports/ExportsTestSupport.h"

using namespace ExportsTest;

TEST (PanelTimeText, CounterTimeReadAndTypedAsSecondsOfTape)
{
    // Counter text is tape minus zero, cut down to whole seconds: 65.9 s reads 01:05 and 0.7 s
    // reads 00:00. Minutes do not wrap into hours, so 1500 s reads 25:00, and a tape position
    // before the zero point reads with a leading minus. Cases such as 10.3 s at zero 0.3 check
    // that a difference meant to be a whole second still reads as that second.
    const struct
    {
        double tape, zero;
        const char* text;
    } toText[] = {
        {65.0, 0.0, "01:05"}, {0.0, 65.0, "-01:05"},  {65.9, 0.0, "01:05"}, {600.0, 0.0, "10:00"}, {12.0, 2.0, "00:10"},
        {0.7, 0.0, "00:00"},  {1500.0, 0.0, "25:00"}, {10.3, 0.3, "00:10"}, {3.1, 0.1, "00:03"},
    };

    for (const auto& c : toText)
        EXPECT_EQ (TapeTimeSlider::textFor (c.tape, c.zero), c.text) << c.tape << " at zero " << c.zero;

    // Parsed text is added to the zero point. A bare number counts minutes ("2" is 120 s), and a
    // leading minus negates the whole time ("-1:30" at zero 5 gives 5 - 90 = -85). Empty text and
    // a lone "-" give the zero point itself, surrounding spaces are ignored, and minutes past 59
    // are kept ("28:00" is 1680 s).
    const struct
    {
        const char* text;
        double zero, tape;
    } toTape[] = {
        {"1:30", 0.0, 90.0},    {"-0:10", 0.0, -10.0}, {"-01:05", 0.0, -65.0}, {"2", 0.0, 120.0},
        {"00:00", 10.0, 10.0},  {"-1:30", 5.0, -85.0}, {"", 0.0, 0.0},         {"", 2.5, 2.5},
        {"2:05", 0.0, 125.0},   {"3", 0.0, 180.0},     {" 1:30 ", 0.0, 90.0},  {"00:10", 2.0, 12.0},
        {"28:00", 0.0, 1680.0}, {"-", 4.0, 4.0},
    };

    for (const auto& c : toTape)
    {
        // Starting at -1 shows up a success that never wrote its output.
        double tape = -1.0;
        EXPECT_TRUE (TapeTimeSlider::tapeSecondsFor (c.text, c.zero, tape)) << c.text;
        EXPECT_EQ (tape, c.tape) << c.text;
    }

    // No decimals, letters, inner signs or second colons: such text is no time at all.
    for (const auto* text : {"abc", "1.5", "2:05s", "1:2:3", "1 30", "1:-30", "--1"})
    {
        // A refused text must leave the output as it was.
        double untouched = 42.0;
        EXPECT_FALSE (TapeTimeSlider::tapeSecondsFor (text, 0.0, untouched)) << text;
        EXPECT_EQ (untouched, 42.0) << text;
    }
}

TEST_F (ExportsFixture, TypedTimesSetTheSlidersWithinTheReel)
{
    auto* panel = openExportPanel();
    ASSERT_NE (panel, nullptr);
    // The panel is 300 by 240 and sits centred on the deck panel.
    EXPECT_EQ (panel->getBounds().getCentre(), editor->deckPanel.getLocalBounds().getCentre());
    EXPECT_EQ (panel->getWidth(), 300);
    EXPECT_EQ (panel->getHeight(), 240);

    // The longest recording decides the end; nothing recorded gives 5 s.
    EXPECT_EQ (panel->endSlider.getMaximum(), 5.0);

    typeInto (panel->startSlider, "0:03");
    EXPECT_EQ (panel->startSlider.getValue(), 3.0);
    typeInto (panel->startSlider, "-0:10");
    // The start slider cannot go below 0, so -0:10 clamps to 0.
    EXPECT_EQ (panel->startSlider.getValue(), 0.0);
    typeInto (panel->endSlider, "1:30");
    // 1:30 clamps to the 5 s maximum.
    EXPECT_EQ (panel->endSlider.getValue(), 5.0);
    EXPECT_EQ (panel->endSlider.getTextFromValue (4.0), "00:04");
}

TEST_F (ExportsFixture, TheDialogProposesTheReelsMixdownInItsBouncesFolder)
{
    const auto root = processor->reelLibrary.getLibraryRoot();

    // An "Untitled" reel proposes "My_Mix - Mixdown.wav" in a Bounces folder at the library root,
    // whereas a named reel uses a Bounces folder inside its own folder and puts its name in the
    // file name; either way the folder is created.
    processor->setReelName ("Untitled");
    const auto untitled = ExportPanel::proposedExportFile (*processor);
    EXPECT_EQ (untitled, root.getChildFile ("Bounces").getChildFile ("My_Mix - Mixdown.wav"));
    EXPECT_TRUE (untitled.getParentDirectory().isDirectory());

    processor->setReelName ("Night Drive");
    const auto named = ExportPanel::proposedExportFile (*processor);
    EXPECT_EQ (named,
               root.getChildFile ("Night Drive").getChildFile ("Bounces").getChildFile ("Night Drive - Mixdown.wav"));
    EXPECT_TRUE (named.getParentDirectory().isDirectory());

    const struct
    {
        const char* typed;
        const char* written;
    } names[] = {{"mix.mp3", "mix.wav"}, {"mix", "mix.wav"}, {"mix.WAV", "mix.WAV"}, {"take.2", "take.wav"}};

    for (const auto& n : names)
        EXPECT_EQ (ExportPanel::withWavExtension (temp / n.typed), temp / n.written) << n.typed;
}

TEST_F (ExportsFixture, TheTimesOfTheLastExportComeBackForTheNextReel)
{
    if (! displayAvailable())
        GTEST_SKIP() << "needs a display";

    // First panel for a 300-s reel: the whole reel.
    {
        // The panel is built on the stack for a 300 s reel and destroyed at the end of its scope.
        ExportPanel panel (*processor, 300.0, {});
        EXPECT_EQ (panel.startSlider.getValue(), 0.0);
        EXPECT_EQ (panel.endSlider.getValue(), 300.0);
        panel.startSlider.setValue (30.0);
        panel.endSlider.setValue (250.0);
        click (panel.liveButton); // a live mix remembers nothing
        // Closes whatever the live mix opened, so the second panel starts without a dialog in the
        // way.
        dismissAllDialogs();
    }
    {
        ExportPanel panel (*processor, 300.0, {});
        EXPECT_EQ (panel.startSlider.getValue(), 0.0);
        EXPECT_EQ (panel.endSlider.getValue(), 300.0);
        panel.startSlider.setValue (30.0);
        panel.endSlider.setValue (250.0);
        click (panel.bounceButton); // the bounce remembers, even when it is then cancelled
        auto* dialog = waitForDialog (ExportPanel::bounceDialogTitle);
        ASSERT_NE (dialog, nullptr);
        ASSERT_TRUE (answer (*dialog, "Cancel"));
    }

    const struct
    {
        double reel, start, end;
    } next[] = {{200.0, 30.0, 200.0}, {400.0, 30.0, 400.0}, {400.0, 30.0, 400.0}};

    for (const auto& n : next)
    {
        ExportPanel panel (*processor, n.reel, {});
        EXPECT_EQ (panel.startSlider.getValue(), n.start) << n.reel;
        EXPECT_EQ (panel.endSlider.getValue(), n.end) << n.reel;
    }
}

TEST_F (ExportsFixture, OfflineExportOfAShortReelWritesAReadableWav)
{
    if (! displayAvailable())
        GTEST_SKIP() << "needs a display";

    recordTone (0, 441.0);
    auto* panel = openExportPanel();
    ASSERT_NE (panel, nullptr);
    panel->startSlider.setValue (1.0);
    panel->endSlider.setValue (3.0);

    // Typed with another extension: written as ".wav" beside it.
    click (panel->exportButton);
    // The typed ".mp3" name is written as "short.wav" in the proposed file's folder.
    ASSERT_TRUE (saveAs ("short.mp3"));
    const auto written = ExportPanel::proposedExportFile (*processor).getSiblingFile ("short.wav");

    // Rendering runs through the message loop, so the test pumps messages until the file exists
    // and the panel has closed.
    ASSERT_TRUE (runMessagesUntil ([&] { return written.existsAsFile() && exportPanel() == nullptr; }));

    // The end is told, with where the file went.
    auto* done = waitForDialog (ExportPanel::exportCompleteTitle);
    ASSERT_NE (done, nullptr);
    EXPECT_TRUE (dialogText (*done).contains (written.getFullPathName()));
    ASSERT_TRUE (answer (*done, "OK"));
    EXPECT_EQ (FlowDialog::findOpenDialog(), nullptr) << "no failure reported";
    EXPECT_FALSE (written.getSiblingFile ("short.mp3").exists());

    const auto mix = readAudio (written);
    ASSERT_EQ (mix.audio.getNumChannels(), 2);
    EXPECT_EQ (mix.rate, rate);
    // The range from 1 s to 3 s gives 2 s of samples at the fixture rate, in two channels.
    EXPECT_EQ (mix.audio.getNumSamples(), (int)(2.0 * rate));
    EXPECT_NEAR (AudioTestUtils::zeroCrossingFrequency (mix.audio, 0, rate), 441.0, 3.0);
    EXPECT_GT (AudioTestUtils::rms (mix.audio, 0), 0.01);

    // The next panel starts at the times of this export.
    auto* next = openExportPanel();
    ASSERT_NE (next, nullptr);
    EXPECT_EQ (next->startSlider.getValue(), 1.0);
    EXPECT_EQ (next->endSlider.getValue(), 3.0);
}

TEST_F (ExportsFixture, WithTheZeroPointMovedAnExportHoldsTheRangeThePanelShows)
{
    if (! displayAvailable())
        GTEST_SKIP() << "needs a display";

    // A short phrase at 1 s of tape, before the zero point at 2 s.
    recordBurst (0, 441.0, 1.0, 1.5);
    setZeroAt ("00:02");

    // EXPECT rather than ASSERT is used inside the lambda, because a googletest ASSERT cannot
    // return from a function that returns a value; a missing panel yields an empty WavContents. An
    // empty start or end keeps the value the panel offers.
    const auto exportAs = [this] (const juce::String& name, const juce::String& start, const juce::String& end)
    {
        auto* panel = openExportPanel();
        EXPECT_NE (panel, nullptr);
        if (panel == nullptr)
            return WavContents{};
        if (start.isNotEmpty())
            typeInto (panel->startSlider, start);
        if (end.isNotEmpty())
            typeInto (panel->endSlider, end);
        click (panel->exportButton);
        EXPECT_TRUE (saveAs (name));
        auto* done = waitForDialog (ExportPanel::exportCompleteTitle);
        EXPECT_NE (done, nullptr);
        if (done != nullptr)
            answer (*done, "OK");
        return readAudio (ExportPanel::proposedExportFile (*processor).getSiblingFile (name));
    };

    // The whole reel, as the panel first offers it: from -00:02 to 00:18 on the counter.
    {
        auto* panel = openExportPanel();
        ASSERT_NE (panel, nullptr);
        // The zero point at 2 s puts tape 0 at -00:02 on the counter, and the reel's end, 20 s on,
        // at 00:18.
        EXPECT_EQ (panel->startSlider.getTextFromValue (panel->startSlider.getValue()), "-00:02");
        EXPECT_EQ (panel->endSlider.getTextFromValue (panel->endSlider.getValue()), "00:18");
        click (panel->cancelButton);
    }

    const auto whole = exportAs ("whole.wav", {}, {});
    ASSERT_EQ (whole.audio.getNumChannels(), 2);
    EXPECT_EQ (whole.audio.getNumSamples(), (int)(reelSeconds * rate));
    // The whole reel starts at tape 0, so the burst recorded at 1 s of tape is found 1 s into the
    // file.
    EXPECT_NEAR (firstSoundAt (whole.audio.getReadPointer (0), whole.audio.getNumSamples()), 1.0 * rate, 10.0);
    EXPECT_NEAR (AudioTestUtils::zeroCrossingFrequency (whole.audio, 0, rate, (int)(1.05 * rate), (int)(0.4 * rate)),
                 441.0, 3.0);

    // Typed counter times: -00:01 to 00:00 is the second of tape from 1 s to 2 s.
    const auto typed = exportAs ("typed.wav", "-00:01", "00:00");
    ASSERT_EQ (typed.audio.getNumChannels(), 2);
    EXPECT_EQ (typed.audio.getNumSamples(), (int)rate);
    // The burst from 1.0 s to 1.5 s of tape fills the first half second of this file, so it sounds
    // from the start and is silent from 0.6 s on.
    EXPECT_NEAR (firstSoundAt (typed.audio.getReadPointer (0), typed.audio.getNumSamples()), 0.0, 10.0);
    EXPECT_LT (AudioTestUtils::rms (typed.audio, 0, (int)(0.6 * rate)), 1.0e-4);
}

TEST_F (ExportsFixture, AnExistingMixIsReplacedOnlyWhenTheUserSaysSoAndTheRenderSucceeds)
{
    if (! displayAvailable())
        GTEST_SKIP() << "needs a display";

    recordTone (0, 441.0);
    const auto target = temp / "song.wav";
    ASSERT_TRUE (target.replaceWithText ("an earlier mixdown"));

    // The question is about the ".wav" file that would be written, although "song.mp3" does
    // not exist.
    {
        auto* panel = openExportPanel();
        ASSERT_NE (panel, nullptr);
        // Asking for "song.mp3" must still raise the existing-file question, because the file that
        // would be written is "song.wav".
        panel->exportToFile (temp / "song.mp3", 0.0, 1.0, false);
        auto* question = waitForDialog ("File Exists");
        ASSERT_NE (question, nullptr);
        EXPECT_TRUE (dialogText (*question).contains ("song.wav"));
        ASSERT_TRUE (answer (*question, "Cancel"));
        // Cancel closes the panel; the extra message pumping gives any stray render time to show
        // before the old text is checked.
        EXPECT_TRUE (runMessagesUntil ([&] { return exportPanel() == nullptr; }));
        runMessages (200);
        EXPECT_EQ (target.loadFileAsString(), "an earlier mixdown");
    }

    // A render that fails (the tape runs backwards) leaves the old file whole.
    setParameter (ParameterIds::REVERSE, 1.0f);
    {
        auto* panel = openExportPanel();
        ASSERT_NE (panel, nullptr);
        panel->exportToFile (target, 0.0, 1.0, false);
        ASSERT_TRUE (answer (*waitForDialog ("File Exists"), "Replace"));
        auto* failed = waitForDialog ("Export Failed");
        ASSERT_NE (failed, nullptr);
        answer (*failed, "OK");
        EXPECT_EQ (target.loadFileAsString(), "an earlier mixdown");
    }

    // A finished render replaces it.
    setParameter (ParameterIds::REVERSE, 0.0f);
    {
        auto* panel = openExportPanel();
        ASSERT_NE (panel, nullptr);
        panel->exportToFile (target, 0.0, 1.0, false);
        ASSERT_TRUE (answer (*waitForDialog ("File Exists"), "Replace"));
        // The 0 to 1 s range leaves exactly one second of samples once the file has been replaced.
        ASSERT_TRUE (runMessagesUntil ([&] { return readAudio (target).audio.getNumSamples() == (int)rate; }));
        auto* done = waitForDialog (ExportPanel::exportCompleteTitle);
        ASSERT_NE (done, nullptr);
        answer (*done, "OK");
    }

    // Nothing half-written is left beside it.
    runMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
    // Counting with and without hidden files shows that song.wav is the only file left, with no
    // hidden partial render beside it.
    EXPECT_EQ (temp.getFile().getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (temp.getFile().getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
}

TEST_F (ExportsFixture, CancelInTheFileDialogRendersNothingAndCloses)
{
    if (! displayAvailable())
        GTEST_SKIP() << "needs a display";

    auto* panel = openExportPanel();
    ASSERT_NE (panel, nullptr);
    click (panel->exportButton);
    // The file chooser opens asynchronously, so the test waits for it before pressing its Cancel.
    ASSERT_TRUE (runMessagesUntil ([] { return openFileDialog() != nullptr; }));
    auto* cancel = findButton (*openFileDialog(), "Cancel");
    ASSERT_NE (cancel, nullptr);
    cancel->triggerClick();
    EXPECT_TRUE (runMessagesUntil ([&] { return exportPanel() == nullptr; }));
    // No offline export progress dialog was opened.
    EXPECT_EQ (FlowDialog::findOpenDialog (OfflineExportThread::title), nullptr);
}

TEST_F (ExportsFixture, AnEndBeforeTheStartExportsNothing)
{
    if (! displayAvailable())
        GTEST_SKIP() << "needs a display";

    recordTone (0, 441.0);
    auto* panel = openExportPanel();
    ASSERT_NE (panel, nullptr);
    panel->startSlider.setValue (4.0);
    panel->endSlider.setValue (2.0);

    // An end at 2 s before a start at 4 s is refused before the destination question appears, and
    // the panel stays open.
    click (panel->bounceButton);
    auto* refused = waitForDialog ("Nothing to Export");
    ASSERT_NE (refused, nullptr);
    EXPECT_EQ (FlowDialog::findOpenDialog (ExportPanel::bounceDialogTitle), nullptr);
    answer (*refused, "OK");
    EXPECT_EQ (exportPanel(), panel);

    // A range whose start and end are both 4 s has no length and is refused in the same way, so no
    // file is written.
    panel->exportToFile (temp / "mix.wav", 4.0, 4.0, false);
    refused = waitForDialog ("Nothing to Export");
    ASSERT_NE (refused, nullptr);
    answer (*refused, "OK");
    runMessages (200);
    EXPECT_FALSE ((temp / "mix.wav").exists());
}
