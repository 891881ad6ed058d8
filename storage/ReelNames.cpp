/*
 * Validates and builds reel folder names in two layers: checkFolderName tests the text alone, and
 * checkAgainst adds the reserved names and a clash test, ignoring case, against whatever
 * namesInRoot lists in the library root. makeFolderNameFrom repairs arbitrary text until
 * checkFolderName passes, or falls back to a fixed name, and does not look at the library at all.
 * makeUniqueReelName then appends a counter until checkAgainst passes. The recovered-name helpers
 * all derive from savedReelName.
 */
#include "storage/ReelNames.h"

#include "storage/StorageIds.h"

namespace ReelNames
{
namespace
{
    // Passes checkFolderName as it stands, but nothing here checks it against the library, so
    // uniqueness is left to makeUniqueReelName.
    const juce::String fallbackName ("Imported Tape");

    bool isSeparator (juce::juce_wchar c)
    {
        return c == '/' || c == '\\';
    }

    bool isControl (juce::juce_wchar c)
    {
        // C0 controls below 0x20, DEL at 0x7f, and the C1 range 0x80 to 0x9f.
        return c < 0x20 || (c >= 0x7f && c < 0xa0);
    }

    int utf8Bytes (const juce::String& s)
    {
        // Counts bytes, not characters: "é" counts 2, so 150 accented letters already exceed
        // maxNameBytes.
        return (int)s.getNumBytesAsUTF8();
    }

    juce::StringArray namesInRoot (const juce::File& libraryRoot)
    {
        juce::StringArray names;

        // A missing root gives an empty list, so every valid name counts as free; files count as
        // well as folders, so a name equal to any file in the root is taken.
        if (libraryRoot.isDirectory())
            for (const auto& child : libraryRoot.findChildFiles (juce::File::findFilesAndDirectories, false, "*",
                                                                 juce::File::FollowSymlinks::no))
                names.add (child.getFileName());

        return names;
    }

    juce::Result checkAgainst (const juce::String& name, const juce::StringArray& existing,
                               const juce::String& renamedFrom)
    {
        // Syntax comes first, so a name that is both malformed and reserved gets the syntax
        // message.
        if (auto syntax = checkFolderName (name); syntax.failed())
            return syntax;

        if (name.equalsIgnoreCase (StorageIds::untitledReelName))
            return juce::Result::fail ("\"Untitled\" is kept for tapes that have not been named yet.");

        if (name.endsWithIgnoreCase (StorageIds::recoveredSuffix))
            return juce::Result::fail ("Names ending with \"(Recovered)\" are kept for recovered copies.");

        if (name.equalsIgnoreCase (StorageIds::shelfLayoutFile))
            return juce::Result::fail ("That name is used by the library itself.");

        for (const auto& other : existing)
            if (other.equalsIgnoreCase (name) && ! (renamedFrom.isNotEmpty() && other == renamedFrom))
                return juce::Result::fail ("A tape with this name already exists.");

        return juce::Result::ok();
    }

    // Cuts a name to at most maxBytes of UTF-8 without splitting a character.
    juce::String limitBytes (juce::String name, int maxBytes)
    {
        // Drops whole characters, so a 201-byte name ending in a 2-byte "é" with maxBytes 200
        // loses the "é" and ends at 199 bytes.
        while (utf8Bytes (name) > maxBytes)
            name = name.dropLastCharacters (1);

        return name;
    }

    juce::String withoutTrailingDotsAndSpaces (juce::String name)
    {
        // Removes every trailing dot and space, so "a. ." becomes "a".
        while (name.endsWithChar ('.') || name.endsWithChar (' '))
            name = name.dropLastCharacters (1);

        return name;
    }
} // namespace

bool isScratchReelName (const juce::String& name)
{
    // "Untitled" must match exactly here, while the suffix test ignores case.
    return name == StorageIds::untitledReelName || name.endsWithIgnoreCase (StorageIds::recoveredSuffix);
}

juce::String savedReelName (const juce::String& name)
{
    // "Song (Recovered)" loses the suffix's length, leaving "Song ", which trimEnd makes "Song".
    if (! name.endsWithIgnoreCase (StorageIds::recoveredSuffix))
        return name;

    // A name that is the suffix alone has no reel to go back to.
    const auto saved = name.dropLastCharacters (juce::String (StorageIds::recoveredSuffix).length()).trimEnd();
    return saved.isNotEmpty() ? saved : name;
}

bool isRecoveredReelName (const juce::String& name)
{
    // False for a name that is the suffix alone, although isScratchReelName is true for it.
    return savedReelName (name) != name;
}

juce::String recoveredReelName (const juce::String& savedName)
{
    // Adds the space that savedReelName trims, so "Song" goes to "Song (Recovered)" and back to
    // "Song".
    return savedName + " " + StorageIds::recoveredSuffix;
}

juce::Result checkFolderName (const juce::String& name)
{
    if (name.isEmpty())
        return juce::Result::fail ("Please enter a name for the tape.");

    if (name == "." || name == "..")
        return juce::Result::fail ("\"" + name + "\" cannot be used as a tape name.");

    // juce::File::getChildFile reads a leading '~' as the home folder.
    if (name.startsWithChar ('~'))
        return juce::Result::fail ("A tape name cannot start with \"~\".");

    // The first offending character decides which message is returned.
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        if (isSeparator (*p))
            return juce::Result::fail ("A tape name cannot contain \"/\" or \"\\\".");

        if (isControl (*p))
            return juce::Result::fail ("A tape name cannot contain control characters.");
    }

    if (name.endsWithChar ('.') || name.endsWithChar (' '))
        return juce::Result::fail ("A tape name cannot end with a dot or a space.");

    // Length is tested last, so a long name with a '/' gets the separator message.
    if (utf8Bytes (name) > maxNameBytes)
        return juce::Result::fail ("That name is too long: a tape name has at most " + juce::String (maxNameBytes)
                                   + " characters (accented letters and symbols count as 2 to 4).");

    return juce::Result::ok();
}

juce::Result checkNewReelName (const juce::String& name, const juce::File& libraryRoot, const juce::String& renamedFrom)
{
    return checkAgainst (name, namesInRoot (libraryRoot), renamedFrom);
}

juce::String makeFolderNameFrom (const juce::String& text)
{
    juce::String cleaned;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        cleaned << ((isSeparator (*p) || isControl (*p)) ? juce::juce_wchar ('_') : *p);

    // Cutting to the byte limit can leave a new trailing dot or space, so trailing dots and spaces
    // are stripped after the cut, and the final trim removes white space they uncover.
    cleaned = withoutTrailingDotsAndSpaces (limitBytes (cleaned.trim(), maxNameBytes)).trim();

    // Strips tildes one by one together with the white space after each, so "~ ~x" becomes "x".
    while (cleaned.startsWithChar ('~'))
        cleaned = cleaned.substring (1).trimStart();

    // "..." ends up empty after stripping trailing dots, so it gets the fallback.
    if (checkFolderName (cleaned).failed())
        return fallbackName;

    return cleaned;
}

juce::String makeUniqueReelName (const juce::String& base, const juce::File& libraryRoot)
{
    // An empty result means base was invalid, so callers must test for it before using the name.
    if (checkFolderName (base).failed())
        return {};

    const auto existing = namesInRoot (libraryRoot);

    if (checkAgainst (base, existing, {}).wasOk())
        return base;

    // The counter is always appended to the base, so "Song" gives "Song (2)", "Song (3)", ...
    for (int counter = 2; counter < 100000; ++counter)
    {
        const juce::String suffix (" (" + juce::String (counter) + ")");
        // " (2)" is 4 bytes, so the base is cut to at most 196 bytes; trimEnd keeps a cut from
        // leaving a double space before the counter.
        const auto candidate = limitBytes (base, maxNameBytes - utf8Bytes (suffix)).trimEnd() + suffix;

        // Tries counters 2 to 99999 and returns empty when all of them are taken.
        if (checkAgainst (candidate, existing, {}).wasOk())
            return candidate;
    }

    return {};
}
} // namespace ReelNames
