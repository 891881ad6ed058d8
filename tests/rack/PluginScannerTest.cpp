/*
 * Runs the plug-in scanner against the test plug-ins the build made, with each test in a fresh
 * temp folder that holds the scan's user folder and log. A PluginScanner scans files one at a time
 * through a helper child process. It adds what it finds to a juce::KnownPluginList, writes the
 * known-plug-ins XML and a list of blocked bundle names in the user folder, and appends CRLF lines
 * to the log. PluginScanThread runs the same scan off the message thread and posts progress and
 * completion back to it, so its tests pump messages. PluginScanChild covers the child's command
 * line.
 */
#include "rack/PluginScanner.h"
#include "rack/PluginScanChild.h"
#include "rack/PluginScanIds.h"
#include "rack/PluginScanThread.h"
#include "tests/rack/TestPlugins.h"
#include "tests/support/TempDir.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

using TestPlugins::Kind;
using Result = PluginScanner::FileResult;

namespace
{
class PluginScan : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP inside SetUp ends SetUp and skips the test body, so nothing below runs in a
        // build without the plug-ins.
        DRAVIN8_SKIP_WITHOUT_TEST_PLUGINS();
        formats.addDefaultFormats();
        // Every path the scan writes lies under temp, so each test starts with no log, no blocked
        // list and no known list. The helper gets a 60 s timeout unless a test lowers it.
        options = TestPlugins::makeOptions (temp.getFile());
    }

    // Built anew on each call from the fixture's formats, list and options. Tests change options
    // before calling it, and every scanner in a test shares the one list.
    PluginScanner makeScanner() { return PluginScanner (formats, list, options); }

    // Read whole each time, so a check sees everything any scanner in the test has appended so
    // far.
    juce::String log() const { return options.logFile.loadFileAsString(); }
    juce::String blockedText() const
    {
        // loadFileAsString gives an empty string when the file is missing, so a test that blocked
        // nothing reads "".
        return options.userFolder.getChildFile (PluginScanIds::blockedPluginsFileName).loadFileAsString();
    }
    juce::File knownPluginsFile() const
    {
        return options.userFolder.getChildFile (PluginScanIds::knownPluginsFileName);
    }

    void writeBlocked (const juce::String& text) const
    {
        ASSERT_TRUE (options.userFolder.createDirectory());
        ASSERT_TRUE (options.userFolder.getChildFile (PluginScanIds::blockedPluginsFileName).replaceWithText (text));
    }

    static juce::String path (Kind kind) { return TestPlugins::bundle (kind).getFullPathName(); }

    // Every test plug-in but the hanging one, which only the timeout and cancel tests load. The
    // thread test expects five paths here: the four good kinds and the crashing one.
    static juce::StringArray pathsInTestFolder()
    {
        juce::StringArray paths;
        for (auto& identity : TestPluginNames::identities)
            if (identity.kind != Kind::hang)
                paths.add (path (identity.kind));
        return paths;
    }

    TempDir temp;
    juce::AudioPluginFormatManager formats;
    juce::KnownPluginList list;
    PluginScanOptions options;
};

// The log line expected for one file: the scanning prefix, the bundle name, " ... " and the ending
// with each newline made CRLF, as the log uses. An empty ending matches any scan line of that
// file.
juce::String scanLine (Kind kind, const char* ending)
{
    return PluginScanIds::scanning + TestPlugins::bundleName (kind) + " ... " +
           juce::String (ending).replace ("\n", "\r\n");
}
} // namespace

TEST_F (PluginScan, ListsTheGoodPluginsBlocksTheOneThatCrashesAndSkipsItNextTime)
{
    {
        // In its own block so the scanner is destroyed before the files it wrote are checked.
        auto scanner = makeScanner();
        scanner.scanPluginFiles (pathsInTestFolder());
    }

    // "known_plugins.xml": JUCE's list XML with the four good plug-ins and what they are.
    const auto xml = juce::parseXML (knownPluginsFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName (PluginScanIds::knownPluginsTag));
    EXPECT_EQ (xml->getNumChildElements(), 4); // no entries on JUCE's own blocked list either
    EXPECT_TRUE (list.getBlacklistedFiles().isEmpty());

    struct Expected
    {
        Kind kind;
        int inputs, outputs;
        bool instrument;
    };

    // Counts as the XML records them per kind: the mono-to-stereo one has 1 in and 2 out, and the
    // quad synth has no inputs, four outputs and the instrument flag.
    for (auto& expected : {Expected{Kind::gain, 2, 2, false}, Expected{Kind::monoToStereo, 1, 2, false},
                           Expected{Kind::quadSynth, 0, 4, true}, Expected{Kind::state, 2, 2, false}})
    {
        SCOPED_TRACE (TestPlugins::displayName (expected.kind));
        auto* element = xml->getChildByAttribute ("file", path (expected.kind));
        ASSERT_NE (element, nullptr);
        EXPECT_TRUE (element->hasTagName ("PLUGIN"));
        EXPECT_EQ (element->getStringAttribute ("name"), TestPlugins::displayName (expected.kind));
        EXPECT_EQ (element->getStringAttribute ("format"), "VST3");
        EXPECT_EQ (element->getIntAttribute ("numInputs"), expected.inputs);
        EXPECT_EQ (element->getIntAttribute ("numOutputs"), expected.outputs);
        EXPECT_EQ (element->getBoolAttribute ("isInstrument"), expected.instrument);
        EXPECT_TRUE (log().contains (scanLine (expected.kind, PluginScanIds::scanOk)));
    }

    // The blocked list holds bundle names, not paths, one per CRLF line; only the crashing plug-in
    // is in it.
    EXPECT_EQ (blockedText(), TestPlugins::bundleName (Kind::crash) + "\r\n");
    EXPECT_TRUE (log().startsWith ("--- STARTING TARGETED SCAN ---\r\n"));
    EXPECT_TRUE (log().contains (scanLine (Kind::crash, PluginScanIds::scanCrashed)));

    // The next scan, with a fresh list, does not load the crashing plug-in again.
    juce::KnownPluginList freshList;
    // A fresh list knows nothing, so the skip can only come from the blocked file on disk.
    PluginScanner (formats, freshList, options).scanPluginFiles (pathsInTestFolder());

    EXPECT_EQ (freshList.getNumTypes(), 4);
    EXPECT_TRUE (log().contains (juce::String (PluginScanIds::skippingKnownCrash) +
                                 TestPlugins::bundleName (Kind::crash) + "\r\n"));
    // No scan line at all for the crashing bundle in the second pass, so it was not loaded.
    EXPECT_FALSE (log().contains (scanLine (Kind::crash, "")));
    EXPECT_EQ (blockedText(), TestPlugins::bundleName (Kind::crash) + "\r\n");

    // What the processor loads at start-up.
    juce::KnownPluginList loaded;
    // Reads the XML in the user folder back into a list.
    ASSERT_TRUE (PluginScanner::loadKnownPluginList (loaded, options.userFolder));
    EXPECT_EQ (loaded.getNumTypes(), 4);
    for (auto kind : TestPlugins::goodKinds)
        EXPECT_NE (loaded.getTypeForFile (path (kind)), nullptr);
}

TEST_F (PluginScan, APluginThatHangsIsKilledAtTheTimeOutAndBlocked)
{
    // Lowered from 60 s so the kill comes quickly: elapsed time of at least 1000 ms shows the
    // scanner waited out the timeout, and staying under the patience limit shows it then killed
    // the child.
    options.scanTimeoutMs = 1000;
    auto scanner = makeScanner();
    scanner.startScanLog();

    const auto start = juce::Time::getMillisecondCounterHiRes();
    // scanFile alone, not a whole scan, so this file's result code comes back directly.
    EXPECT_EQ (scanner.scanFile (path (Kind::hang)), Result::timedOut);
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;

    EXPECT_GE (elapsed, 1000.0);
    EXPECT_LT (elapsed, (double) Waits::patienceMs) << "killed, not waited for";
    EXPECT_EQ (list.getNumTypes(), 0);
    EXPECT_EQ (blockedText(), TestPlugins::bundleName (Kind::hang) + "\r\n");
    EXPECT_TRUE (log().contains (scanLine (Kind::hang, PluginScanIds::scanTimedOut)));

    // The timeout put the bundle on the blocked list, so a second scan does not start it.
    EXPECT_EQ (scanner.scanFile (path (Kind::hang)), Result::skippedBlocked);
}

TEST_F (PluginScan, CancellingWhileAFileLoadsKillsItsChildAndBlocksNothing)
{
    auto scanner = makeScanner();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    // Polled while the child runs; it turns true 300 ms in, long before the 60 s timeout.
    scanner.shouldCancel = [start] { return juce::Time::getMillisecondCounterHiRes() - start > 300.0; };

    EXPECT_EQ (scanner.scanFile (path (Kind::hang)), Result::cancelled);
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, (double) Waits::patienceMs) << "killed, not waited for";
    // A cancelled file says nothing about the plug-in, so it is not blocked.
    EXPECT_EQ (blockedText(), "");
    EXPECT_TRUE (log().contains (scanLine (Kind::hang, PluginScanIds::scanCancelled)));
}

TEST_F (PluginScan, ASuccessfulScanLeavesTheOtherBlockedNamesAsTheyWere)
{
    // Two names out of order: the scan must leave them as written, neither sorted nor dropped.
    writeBlocked ("Zeta.vst3\r\nAlpha.vst3\r\n");

    EXPECT_EQ (makeScanner().scanFile (path (Kind::gain)), Result::scanned);

    EXPECT_EQ (blockedText(), "Zeta.vst3\r\nAlpha.vst3\r\n");
    EXPECT_EQ (list.getNumTypes(), 1);
}

TEST_F (PluginScan, ABlockedNameIsSkippedInEveryFolderWithoutLoadingIt)
{
    writeBlocked (TestPlugins::bundleName (Kind::gain) + "\r\n");
    // An empty directory with the blocked name in another folder: blocking goes by name, so it is
    // skipped too.
    const auto elsewhere = (temp / "elsewhere").getChildFile (TestPlugins::bundleName (Kind::gain));
    ASSERT_TRUE (elsewhere.createDirectory());

    options.scanExecutable = temp / "no such program"; // loading anything would fail differently
    auto scanner = makeScanner();

    EXPECT_EQ (scanner.scanFile (path (Kind::gain)), Result::skippedBlocked);
    EXPECT_EQ (scanner.scanFile (elsewhere.getFullPathName()), Result::skippedBlocked);

    // Exactly two lines: scanFile writes no start header, and a skip writes no scan line.
    EXPECT_EQ (log(), "SKIPPING (Known Crash): DravinTestGain.vst3\r\nSKIPPING (Known Crash): DravinTestGain.vst3\r\n");
    EXPECT_EQ (list.getNumTypes(), 0);
}

TEST_F (PluginScan, AFileNoFormatTakesIsBlocked)
{
    // A directory that none of the loaded formats takes; it is blocked and logged with the
    // no-format ending.
    const auto component = temp / "Old.component";
    ASSERT_TRUE (component.createDirectory());

    EXPECT_EQ (makeScanner().scanFile (component.getFullPathName()), Result::noFormat);
    EXPECT_EQ (blockedText(), "Old.component\r\n");
    EXPECT_EQ (log(), juce::String ("Scanning: Old.component ... ") +
                          juce::String (PluginScanIds::scanNoFormat).replace ("\n", "\r\n"));
}

TEST_F (PluginScan, MissingFilesAreSkippedSilentlyAndTheListIsStillWritten)
{
    // An empty path, an absolute path that does not exist and a relative one. All three are passed
    // over with no log line and no blocked file, and an empty known list is still written.
    makeScanner().scanPluginFiles ({"", (temp / "gone.vst3").getFullPathName(), "relative.vst3"});

    EXPECT_EQ (log(), "--- STARTING TARGETED SCAN ---\r\n");
    EXPECT_FALSE (options.userFolder.getChildFile (PluginScanIds::blockedPluginsFileName).exists());

    const auto xml = juce::parseXML (knownPluginsFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName (PluginScanIds::knownPluginsTag));
    EXPECT_EQ (xml->getNumChildElements(), 0);
}

TEST_F (PluginScan, AScannerThatCannotRunBlocksNothing)
{
    // A missing program, and one that exits at once, successfully, without scanning anything.
    for (auto executable : {temp / "no such program", juce::File ("/bin/true")})
    {
        SCOPED_TRACE (executable.getFullPathName());
        // /bin/true exits 0 without writing a result, which counts as not started rather than as a
        // plug-in failure, so nothing is blocked.
        options.scanExecutable = executable;

        EXPECT_EQ (makeScanner().scanFile (path (Kind::gain)), Result::scannerNotStarted);
        EXPECT_EQ (blockedText(), "");
        EXPECT_EQ (list.getNumTypes(), 0);
    }

    // The log builds up across both loop passes, so one check covers them.
    EXPECT_TRUE (log().contains (scanLine (Kind::gain, PluginScanIds::scanNotStarted)));
}

TEST_F (PluginScan, AFileAlreadyInTheListIsNotLoadedAgain)
{
    EXPECT_EQ (makeScanner().scanFile (path (Kind::gain)), Result::scanned);

    // No helper now, so the second scan can succeed only by finding the file already in the shared
    // list.
    options.scanExecutable = temp / "no such program";
    EXPECT_EQ (makeScanner().scanFile (path (Kind::gain)), Result::scanned);
    EXPECT_EQ (list.getNumTypes(), 1);
    EXPECT_EQ (blockedText(), "");
}

TEST_F (PluginScan, TheThreadReportsProgressPerFileAndSavesTheList)
{
    const auto paths = pathsInTestFolder();
    juce::StringArray progress;
    bool finished = false;

    {
        PluginScanThread thread (formats, list, paths, options);
        EXPECT_EQ (thread.getThreadName(), "ScannerThread");
        // Callbacks arrive on the message thread, which runMessagesUntil pumps; the block keeps
        // the thread object alive until finished is seen.
        thread.onProgress = [&] (const juce::String& text) { progress.add (text); };
        thread.onFinished = [&] { finished = true; };
        thread.startThread();

        ASSERT_TRUE (Waits::runMessagesUntil ([&] { return finished; }));
    }

    ASSERT_EQ (progress.size(), paths.size());
    // One progress text per file, counted from 1: index 1 reads "Scanning 2 of 5:" with the file
    // name on the next line.
    EXPECT_EQ (progress[1], "Scanning 2 of 5:\n" + juce::File (paths[1]).getFileName());

    EXPECT_EQ (list.getNumTypes(), 4);
    const auto xml = juce::parseXML (knownPluginsFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), 4);

    // One log for the whole scan, with every file in it.
    EXPECT_EQ (log().indexOf ("--- STARTING TARGETED SCAN ---"), 0);
    // First and last index are both 0, so the header appears once and the thread keeps one log for
    // all files.
    EXPECT_EQ (log().lastIndexOf ("--- STARTING TARGETED SCAN ---"), 0);
    for (auto kind : TestPlugins::goodKinds)
        EXPECT_TRUE (log().contains (scanLine (kind, PluginScanIds::scanOk)));
    EXPECT_TRUE (log().contains (scanLine (Kind::crash, PluginScanIds::scanCrashed)));
}

TEST_F (PluginScan, CancellingTheThreadGivesUpTheFileBeingLoadedAndStartsNoOther)
{
    juce::StringArray progress;
    bool finished = false;
    const auto start = juce::Time::getMillisecondCounterHiRes();

    {
        PluginScanThread thread (formats, list, {path (Kind::hang), path (Kind::gain)}, options);
        thread.onProgress = [&] (const juce::String& text)
        {
            progress.add (text);
            // Cancels on the first progress report, which is for the hanging file. Its child is
            // killed, and the gain file is never started or logged.
            thread.cancel();
        };
        thread.onFinished = [&] { finished = true; };
        thread.startThread();

        ASSERT_TRUE (Waits::runMessagesUntil ([&] { return finished; }));
    }

    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, (double) Waits::patienceMs) << "killed, not waited for";
    EXPECT_EQ (progress.size(), 1);
    EXPECT_EQ (list.getNumTypes(), 0);
    EXPECT_EQ (blockedText(), "");
    EXPECT_FALSE (log().contains (TestPlugins::bundleName (Kind::gain)));
}

TEST_F (PluginScan, CallbacksPostedAfterTheThreadIsGoneAreDropped)
{
    bool called = false;

    {
        PluginScanThread thread (formats, list, {path (Kind::gain)}, options);
        thread.onProgress = [&] (const juce::String&) { called = true; };
        thread.onFinished = [&] { called = true; };
        thread.startThread();
        // The thread ends and is destroyed before any message is pumped, so the callbacks it
        // posted must find it gone and not run.
        EXPECT_TRUE (thread.waitForThreadToExit (Waits::patienceMs));
    }

    Waits::runMessages (200);
    EXPECT_FALSE (called);
    // The scan itself still reached the list.
    EXPECT_EQ (list.getNumTypes(), 1);
}

TEST (PluginScanChild, RunsOnlyWhenAskedToAndRefusesBadArguments)
{
    const char* noFlag[] = {"Dravin8", "/music/My Reel/My Reel.reel"};
    // No flag: nullopt, not a child run.
    EXPECT_FALSE (PluginScanChild::runIfRequested (2, noFlag).has_value());

    const char* programOnly[] = {"Dravin8"};
    EXPECT_FALSE (PluginScanChild::runIfRequested (1, programOnly).has_value());

    const char* missingResult[] = {"Dravin8", PluginScanChild::commandLineFlag, "VST3", "/x.vst3"};
    // Flag, format and file but no result path: four arguments where a child needs five, which
    // gives badArguments.
    EXPECT_EQ (PluginScanChild::runIfRequested (4, missingResult), PluginScanChild::badArguments);

    const auto arguments = PluginScanChild::makeArguments (juce::File ("/opt/Dravin 8/Dravin8"), "VST3",
                                                           "/plug ins/A B.vst3", juce::File ("/tmp/r 1.xml"));
    // Paths with spaces stay single elements, in order: program, flag, format, plug-in path,
    // result file.
    EXPECT_EQ (arguments, juce::StringArray ({"/opt/Dravin 8/Dravin8", PluginScanChild::commandLineFlag, "VST3",
                                              "/plug ins/A B.vst3", "/tmp/r 1.xml"}));
}
