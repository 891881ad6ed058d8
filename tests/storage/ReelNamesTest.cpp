/*
 * Tests the ReelNames rules for reel and folder names. It covers which names are scratch reels and
 * the reel each saves into, which folder names are refused and why, whether a new name is free in
 * a library folder, turning any text into a valid folder name, and counting a base name up until
 * it is unique. The tests that touch the disk create folders and files in a TempDir.
 */
#include "storage/ReelNames.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace
{
// A recovered reel saves into the reel it was recovered from; any other name is its own reel.
TEST (ReelNames, ScratchNamesAndTheReelsTheySaveInto)
{
    // Each case gives whether the name is scratch and the name it saves under. Only exact-case
    // "Untitled", or a name ending in "(Recovered)" in any case with or without a space before it,
    // counts as scratch.
    const struct
    {
        const char* name;
        bool scratch;
        const char* saved;
    } cases[] = {
        {"Untitled", true, "Untitled"},
        {"Song (Recovered)", true, "Song"},
        {"SONG (RECOVERED)", true, "SONG"},
        {"song(recovered)", true, "song"},
        {"(Recovered)", true, "(Recovered)"},
        {"untitled", false, "untitled"},
        {"Untitled Tape", false, "Untitled Tape"},
        {"Recovered Song", false, "Recovered Song"},
        {"Song (Recovered) 2", false, "Song (Recovered) 2"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (ReelNames::isScratchReelName (c.name), c.scratch);
        EXPECT_EQ (ReelNames::savedReelName (c.name), juce::String (c.saved));
        // Marking a saved name as recovered and then saving it must give back the same name.
        EXPECT_EQ (ReelNames::savedReelName (ReelNames::recoveredReelName (c.saved)), juce::String (c.saved));
    }
}

TEST (ReelNames, FolderNamesThatCannotLeaveTheLibraryAreRefusedWithAReason)
{
    // Besides separators, a leading "~", control characters, and names that end in a dot or space
    // are refused. Length is counted in UTF-8 bytes: each "é" takes two bytes, so maxNameBytes/2 +
    // 1 copies always exceed the limit.
    const juce::String refused[] = {
        "",
        ".",
        "..",
        "../Song",
        "Song/Take",
        "Song\\Take",
        "/etc",
        "~",
        "~Song",
        "Song\tTake",
        juce::String ("Line") + juce::String::charToString (0x0a) + "Break",
        juce::String::charToString (0x7f),
        "Song.",
        "Song ",
        "Song. ",
        juce::String::repeatedString ("a", ReelNames::maxNameBytes + 1),
        juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), ReelNames::maxNameBytes / 2 + 1),
    };

    for (const auto& name : refused)
    {
        SCOPED_TRACE (name);
        const auto result = ReelNames::checkFolderName (name);
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().isNotEmpty());
    }

    const juce::String accepted[] = {
        "Song",
        "My Song 2",
        ".hidden",
        "Song.v2",
        "Song~",
        "Take: 1 (final)",
        " Leading space",
        juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xe2\x99\xab"),
        juce::String::repeatedString ("a", ReelNames::maxNameBytes),
    };

    for (const auto& name : accepted)
    {
        SCOPED_TRACE (name);
        EXPECT_TRUE (ReelNames::checkFolderName (name).wasOk()) << ReelNames::checkFolderName (name).getErrorMessage();
    }
}

TEST (ReelNames, NewNamesMustBeFreeAndNotScratch)
{
    const TempDir root;
    root.getFile().getChildFile ("Song").createDirectory();
    root.getFile().getChildFile ("notes.txt").replaceWithText ("a file takes its name too");

    const std::pair<const char*, const char*> refused[] = {
        {"Song", "A tape with this name already exists."},
        {"SONG", "A tape with this name already exists."},
        {"Notes.TXT", "A tape with this name already exists."},
        {"Untitled", nullptr},
        {"untitled", nullptr},
        {"Take (recovered)", nullptr},
        {"shelf_layout.xml", nullptr},
        {"../Song", nullptr},
        {"", nullptr},
    };

    for (const auto& [name, reason] : refused)
    {
        SCOPED_TRACE (name);
        // A taken name is refused in any case, whether a folder or a plain file holds it. Scratch
        // names and "shelf_layout.xml" are refused although no entry with those names exists.
        const auto result = ReelNames::checkNewReelName (name, root.getFile());
        EXPECT_TRUE (result.failed());

        if (reason != nullptr)
        {
            EXPECT_EQ (result.getErrorMessage(), reason);
        }
    }

    EXPECT_TRUE (ReelNames::checkNewReelName ("Song 2", root.getFile()).wasOk());
    // The third argument is the reel's current name, so a change of case alone is allowed; a
    // different taken name still fails.
    EXPECT_TRUE (ReelNames::checkNewReelName ("SONG", root.getFile(), "Song").wasOk()) << "a change of case only";
    EXPECT_TRUE (ReelNames::checkNewReelName ("Notes.txt", root.getFile(), "Song").failed());
}

TEST (ReelNames, AnyTextBecomesAUsableFolderName)
{
    const std::pair<juce::String, juce::String> cases[] = {
        {"Song", "Song"},
        {"  Song  ", "Song"},
        {"mix.final", "mix.final"},
        {"a\\b", "a_b"},
        {juce::String ("a") + juce::String::charToString (0x01) + "b", "a_b"},
        {"Song...", "Song"},
        {"Song . .", "Song"},
        {"~Song", "Song"},
        {"..", "Imported Tape"},
        {"", "Imported Tape"},
        {"~", "Imported Tape"},
    };

    for (const auto& [text, expected] : cases)
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (ReelNames::makeFolderNameFrom (text), expected);
        // Every result must itself pass checkFolderName.
        EXPECT_TRUE (ReelNames::checkFolderName (ReelNames::makeFolderNameFrom (text)).wasOk());
    }

    const auto longName = ReelNames::makeFolderNameFrom (juce::String::repeatedString ("a", 400));
    // 400 bytes are cut down to exactly maxNameBytes.
    EXPECT_EQ ((int)longName.getNumBytesAsUTF8(), ReelNames::maxNameBytes);
}

TEST (ReelNames, UniqueNamesCountUpFromTheBase)
{
    const TempDir root;
    const auto add = [&] (const char* name) { root.getFile().getChildFile (name).createDirectory(); };

    EXPECT_EQ (ReelNames::makeUniqueReelName ("Song", root.getFile()), "Song");
    add ("Song");
    add ("song (2)");
    // "song (2)" already takes "Song (2)" because matching ignores case, so counting goes on to 3.
    EXPECT_EQ (ReelNames::makeUniqueReelName ("Song", root.getFile()), "Song (3)");
    // No "Untitled" folder exists, yet the result carries "(2)": a scratch name is not returned
    // bare.
    EXPECT_EQ (ReelNames::makeUniqueReelName ("Untitled", root.getFile()), "Untitled (2)");
    EXPECT_EQ (ReelNames::makeUniqueReelName ("Take (Recovered)", root.getFile()), "Take (Recovered) (2)");
    EXPECT_EQ (ReelNames::makeUniqueReelName ("../Song", root.getFile()), "");

    const auto longBase = juce::String::repeatedString ("a", ReelNames::maxNameBytes);
    add (longBase.toRawUTF8());
    const auto longUnique = ReelNames::makeUniqueReelName (longBase, root.getFile());
    // The base is already at the byte limit, so it is shortened to make room for " (2)" and the
    // result still passes the folder check.
    EXPECT_TRUE (longUnique.endsWith (" (2)"));
    EXPECT_TRUE (ReelNames::checkFolderName (longUnique).wasOk());
}
} // namespace
