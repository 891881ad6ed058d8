/*
 * Tests the preset store that keeps one instrument category's presets as XML files in
 * Presets/<category> under a user folder. A save writes the preset in a fixed frame: an XML
 * declaration and CRLF line ends. A load reads it back and a listing gives the names. A remove
 * deletes the file. The fixture gives each test its own temporary user folder, makes a store for
 * any category, and builds a small preset element. The remaining tests check that illegal names,
 * links out of the folder and blocked paths fail with a report and touch no file outside the
 * folder.
 */
#include "instruments/InstrumentPresets.h"
#include "storage/FactoryPresets.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace
{
struct InstrumentPresetsTest : ::testing::Test
{
    TempDir user{"presets"};

    // The default category is PolySynth, so tests that pass nothing all work in that one folder.
    InstrumentPresets presets (const char* category = "PolySynth") const { return InstrumentPresets (category, user.getFile()); }

    // Only the cutoff varies, so a reload shows which save it came from: 1000.0 first, then 250.5
    // after the replacing save.
    static juce::XmlElement element (double cutoff)
    {
        juce::XmlElement xml (InstrumentPresets::presetTag);
        xml.setAttribute ("osc1Wave", 2);
        xml.setAttribute ("synthCutoff", cutoff);
        return xml;
    }
};

TEST_F (InstrumentPresetsTest, SavedPresetsLoadBackFromEachInstrumentsFolderInTheFileFrame)
{
    // All four categories must use the same layout, a folder of their own name under Presets.
    for (const char* category : {"MonoBass", "PolySynth", "Tannerin", "StageKeyboard"})
    {
        SCOPED_TRACE (category);
        const auto store = presets (category);
        EXPECT_EQ (store.getFolder(), user.getFile().getChildFile ("Presets").getChildFile (category));

        ASSERT_TRUE (store.save ("Warm Lead", element (1000.0)).wasOk());

        const auto text = store.getFolder().getChildFile ("Warm Lead.xml").loadFileAsString();
        // The frame is the XML declaration followed by CRLF, and the preset line ends in CRLF as
        // well.
        EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
        // The double is written with its decimal part, 1000.0 and not 1000.
        EXPECT_TRUE (text.contains ("<PRESET osc1Wave=\"2\" synthCutoff=\"1000.0\"/>\r\n")) << text;
        // Once every CRLF is removed, any newline left would be a bare LF, which the frame must
        // not contain.
        EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));

        const auto loaded = store.load ("Warm Lead");
        ASSERT_NE (loaded, nullptr);
        EXPECT_EQ (loaded->getDoubleAttribute ("synthCutoff"), 1000.0);
        EXPECT_EQ (store.listNames(), juce::StringArray ("Warm Lead"));

        // The store replaces a file of the name (the menu asks before it saves).
        ASSERT_TRUE (store.save ("Warm Lead", element (250.5)).wasOk());
        EXPECT_EQ (store.load ("Warm Lead")->getDoubleAttribute ("synthCutoff"), 250.5);

        EXPECT_TRUE (store.remove ("Warm Lead").wasOk());
        EXPECT_TRUE (store.listNames().isEmpty());
        EXPECT_EQ (store.load ("Warm Lead"), nullptr);
        EXPECT_TRUE (store.remove ("Warm Lead").wasOk()) << "a preset already gone counts as deleted";
    }
}

TEST_F (InstrumentPresetsTest, ListsOnlyPresetFilesDirectlyInTheFolderSortedIgnoringCase)
{
    const auto store = presets();
    EXPECT_TRUE (store.listNames().isEmpty());
    // The listing makes the folder, so the files written straight into it below need no
    // createDirectory.
    ASSERT_TRUE (store.getFolder().isDirectory()) << "listing makes the folder";

    for (const char* name : {"bass", "Acid", "Old.Lead"})
        ASSERT_TRUE (store.save (name, element (500.0)).wasOk());

    // None of these four entries may be listed: one is not .xml, one is a subfolder, one sits
    // inside that subfolder, and one is a hidden dot file.
    store.getFolder().getChildFile ("notes.txt").replaceWithText ("not a preset");
    store.getFolder().getChildFile ("Sub").createDirectory();
    store.getFolder().getChildFile ("Sub/Deep.xml").replaceWithText ("<PRESET/>");
    store.getFolder().getChildFile (".Hidden.xml").replaceWithText ("<PRESET/>");

    // The order ignores case. A plain byte order would give Acid, Old.Lead, bass, since 'O' (79)
    // sorts before 'b' (98). Only the last extension is cut, so Old.Lead keeps its inner dot.
    EXPECT_EQ (store.listNames(), juce::StringArray ({"Acid", "bass", "Old.Lead"}));
}

TEST_F (InstrumentPresetsTest, ReadsAnyRootElementAndIgnoresBrokenFiles)
{
    const auto store = presets();
    store.getFolder().createDirectory();
    // A root tag other than the preset tag still loads.
    store.getFolder().getChildFile ("Other.xml").replaceWithText ("<SOUND synthCutoff=\"80\"/>");
    store.getFolder().getChildFile ("Broken.xml").replaceWithText ("<PRESET synthCutoff=");
    // A document that declares a system entity gives no preset, so a load never brings in another
    // file's text.
    store.getFolder().getChildFile ("Entity.xml").replaceWithText ("<!DOCTYPE x [<!ENTITY e SYSTEM \"/etc/passwd\">]><PRESET a=\"&e;\"/>");

    ASSERT_NE (store.load ("Other"), nullptr);
    EXPECT_EQ (store.load ("Other")->getDoubleAttribute ("synthCutoff"), 80.0);
    EXPECT_EQ (store.load ("Broken"), nullptr);
    EXPECT_EQ (store.load ("Entity"), nullptr);
}

TEST_F (InstrumentPresetsTest, FactoryPresetsShareTheFrame)
{
    ASSERT_GT (FactoryPresets::installMonoBassPresets (user.getFile()), 0);
    const auto store = presets ("MonoBass");

    const auto names = store.listNames();
    ASSERT_TRUE (names.contains ("Acid Squorch"));
    const auto loaded = store.load ("Acid Squorch");
    ASSERT_NE (loaded, nullptr);
    EXPECT_EQ (loaded->getDoubleAttribute ("synthCutoff"), 80.0);

    // What we save reads back through the same writer's frame.
    ASSERT_TRUE (store.save ("Copy", *loaded).wasOk());
    // The factory files and the store's own saves come out byte for byte the same, so both use one
    // writer.
    EXPECT_EQ (store.getFolder().getChildFile ("Copy.xml").loadFileAsString(),
               store.getFolder().getChildFile ("Acid Squorch.xml").loadFileAsString());
}

TEST_F (InstrumentPresetsTest, NamesThatAreNoLegalFileNameNeverReachOutsideTheFolder)
{
    const auto store = presets();
    const auto presetsRoot = user.getFile().getChildFile ("Presets");
    presetsRoot.getChildFile ("MonoBass").createDirectory();
    const auto victim = presetsRoot.getChildFile ("MonoBass/Victim.xml");
    victim.replaceWithText ("<PRESET synthCutoff=\"80\"/>");
    const auto outside = user.getFile().getChildFile ("Outside.xml");
    outside.replaceWithText ("<PRESET/>");

    // These are empty names, both kinds of path separator, parent references, absolute paths, a
    // leading dot, a trailing dot or space, characters reserved on some file systems, and control
    // characters. Each is illegal, maps to an empty File, and makes load, save and remove fail.
    for (const char* name : {"", "../MonoBass/Victim", "..", "../../Outside", "..\\Outside", "a/b", "/tmp/x",
                             ".hidden", "trailing.", "trailing ", "a:b", "a*b", "q?", "pipe|", "<x>", "quote\"",
                             "tab\tname", "line\nname"})
    {
        // The newline is escaped so that the trace stays on one line.
        SCOPED_TRACE (juce::String (name).replace ("\n", "\\n"));
        EXPECT_FALSE (InstrumentPresets::isLegalName (name));
        EXPECT_EQ (store.getPresetFile (name), juce::File());
        EXPECT_EQ (store.load (name), nullptr);

        const auto saved = store.save (name, element (1.0));
        EXPECT_TRUE (saved.failed());
        EXPECT_TRUE (saved.getErrorMessage().contains ("could not be saved")) << saved.getErrorMessage();
        EXPECT_TRUE (store.remove (name).failed());
    }

    EXPECT_TRUE (victim.existsAsFile());
    EXPECT_TRUE (outside.existsAsFile());
    EXPECT_EQ (victim.loadFileAsString(), "<PRESET synthCutoff=\"80\"/>");
    // Only the two files made above exist anywhere under the user folder, so no rejected save left
    // a stray .xml file.
    EXPECT_EQ (user.getFile().findChildFiles (juce::File::findFiles, true, "*.xml").size(), 2);

    // Inner dots, a double dot in the middle, non-ASCII letters and punctuation are all legal.
    for (const char* name : {"Acid", "Old.Lead", "Dots..Middle", "Ünïcode Pad", "Bass #2 (wet), 50%"})
    {
        SCOPED_TRACE (name);
        EXPECT_TRUE (InstrumentPresets::isLegalName (name));
        EXPECT_TRUE (store.save (name, element (1.0)).wasOk());
    }

    // One character past the maximum length is already illegal.
    EXPECT_FALSE (InstrumentPresets::isLegalName (juce::String::repeatedString ("x", InstrumentPresets::maximumNameLength + 1)));
}

TEST_F (InstrumentPresetsTest, LinksLeadingOutOfTheFolderAreNotPresets)
{
    const auto store = presets();
    store.getFolder().createDirectory();
    const auto outside = user.getFile().getChildFile ("Secret.xml");
    outside.replaceWithText ("<PRESET secret=\"1\"/>");
    // The link sits inside the folder but points to a file outside it.
    ASSERT_TRUE (outside.createSymbolicLink (store.getFolder().getChildFile ("Link.xml"), true));

    EXPECT_TRUE (store.listNames().isEmpty());
    EXPECT_EQ (store.load ("Link"), nullptr);
    EXPECT_TRUE (store.save ("Link", element (2.0)).failed());
    EXPECT_EQ (outside.loadFileAsString(), "<PRESET secret=\"1\"/>");
}

TEST_F (InstrumentPresetsTest, AFailedSaveIsReportedAndKeepsWhatWasThere)
{
    // The instrument's folder cannot be made: a file sits where it should be.
    user.getFile().getChildFile ("Presets").createDirectory();
    // A plain file takes the place of the category folder, so the folder cannot be made; the error
    // names the preset in quotes.
    user.getFile().getChildFile ("Presets/Tannerin").replaceWithText ("in the way");
    const auto blocked = presets ("Tannerin").save ("Lead", element (1.0));
    EXPECT_TRUE (blocked.failed());
    EXPECT_TRUE (blocked.getErrorMessage().contains ("\"Lead\"")) << blocked.getErrorMessage();

    // A folder named like the preset file.
    const auto store = presets();
    // A directory holds the preset's file name; the save fails and leaves the directory as it was.
    store.getFolder().getChildFile ("Pad.xml").createDirectory();
    EXPECT_TRUE (store.save ("Pad", element (1.0)).failed());
    EXPECT_TRUE (store.getFolder().getChildFile ("Pad.xml").isDirectory());
}
} // namespace
