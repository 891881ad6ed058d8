/*
 * Maps preset names to XML files directly inside one instrument's folder and keeps every
 * name-based path inside that folder. Each name-taking operation first calls getPresetFile, which
 * returns an empty File when isLegalName rejects the name or isInsideFolder rejects the file, and
 * callers test against that empty File. save writes through a temporary file moved over the
 * target. findExisting and isFactoryPreset use isSameFile to match names that differ only in
 * letter case. listNames creates the folder when it is missing.
 */
#include "instruments/InstrumentPresets.h"

#include "storage/FactoryPresets.h"
#include "storage/GuardedXmlReader.h"

namespace
{
// Two names lead to one file where the file system ignores letter case: the system says so.
bool isSameFile (const juce::File& a, const juce::File& b)
{
    if (a == b)
        return true;

    // An identifier of 0 means none could be read, so it never counts as a match. A missing b
    // yields a different identifier, so two missing files never match either.
    const auto id = a.getFileIdentifier();
    return id != 0 && a.existsAsFile() && id == b.getFileIdentifier();
}
} // namespace

InstrumentPresets::InstrumentPresets (const juce::String& categoryName, const juce::File& userDataFolder)
    : category (categoryName), folder (userDataFolder.getChildFile ("Presets").getChildFile (categoryName))
{
}

bool InstrumentPresets::isLegalName (const juce::String& name)
{
    if (name.isEmpty() || name.length() > maximumNameLength)
        return false;

    // Hidden files are never listed, and Windows silently drops a trailing dot or space, which
    // would make two names share one file.
    if (name.startsWithChar ('.') || name.endsWithChar ('.') || name.endsWithChar (' '))
        return false;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        // Rejects control characters below 0x20, DEL, and each character Windows reserves in file
        // names.
        if (c < 0x20 || c == 0x7f || juce::String ("<>:\"/\\|?*").containsChar (c))
            return false;
    }

    return true;
}

bool InstrumentPresets::isInsideFolder (const juce::File& file) const
{
    // Only direct children qualify, so a name that resolves into a sub-folder or a parent is
    // refused.
    if (file.getParentDirectory() != folder)
        return false;

    // A link in the folder may point anywhere; follow it only when it stays here.
    return ! file.isSymbolicLink() || file.getLinkedTarget().getParentDirectory() == folder;
}

juce::File InstrumentPresets::getPresetFile (const juce::String& name) const
{
    if (! isLegalName (name))
        return {};

    const auto file = folder.getChildFile (name + extension);
    // Callers compare the result with juce::File() to detect failure.
    return isInsideFolder (file) ? file : juce::File();
}

juce::StringArray InstrumentPresets::listNames() const
{
    if (! folder.isDirectory())
        folder.createDirectory();

    juce::StringArray names;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + extension))
    {
        const auto name = file.getFileNameWithoutExtension();

        // Keeps a file only if its own name maps back to the same file. For example, ".hidden.xml"
        // gives ".hidden", which is illegal, so getPresetFile returns an empty File and the file
        // is dropped; a link pointing elsewhere is dropped the same way.
        if (getPresetFile (name) == file)
            names.add (name);
    }

    // Passing true makes the sort ignore case.
    names.sort (true);
    return names;
}

std::unique_ptr<juce::XmlElement> InstrumentPresets::load (const juce::String& name) const
{
    const auto file = getPresetFile (name);

    if (file == juce::File())
        return nullptr;

    return GuardedXmlReader::parseFile (file);
}

juce::Result InstrumentPresets::save (const juce::String& name, const juce::XmlElement& preset) const
{
    const auto failure = [&name] (const juce::String& why)
    { return juce::Result::fail ("The preset \"" + name + "\" could not be saved: " + why); };

    const auto file = getPresetFile (name);

    if (file == juce::File())
        return failure ("a preset name cannot be empty, start with a dot or hold any of < > : \" / \\ | ? *.");

    if (! folder.isDirectory())
    {
        const auto made = folder.createDirectory();

        if (made.failed())
            return failure (made.getErrorMessage());
    }

    if (file.isDirectory())
        return failure ("a folder of that name is in the way.");

    // Written beside the target and moved over it, so a full disk leaves the old preset whole.
    juce::TemporaryFile temp (file, juce::TemporaryFile::useHiddenFile);

    // The stream position after writeTo is the number of bytes the file should hold; the size
    // check below compares against it.
    juce::int64 bytes = 0;

    {
        juce::FileOutputStream out (temp.getFile());

        if (! out.openedOk())
            return failure (out.getStatus().getErrorMessage());

        preset.writeTo (out); // declaration, CR LF line ends, wrapped at 60 columns
        bytes = out.getPosition();
        out.flush();

        if (out.getStatus().failed())
            return failure (out.getStatus().getErrorMessage());
    }

    // A disk that takes part of the last write says nothing: the size tells.
    if (temp.getFile().getSize() != bytes)
        return failure ("the disk is full.");

    // Reached only after a complete temporary file exists. On failure, TemporaryFile removes the
    // temporary copy and the old preset stays untouched.
    if (! Platform::replaceFile (temp.getFile(), file))
        return failure ("the file could not be replaced.");

    return juce::Result::ok();
}

juce::Result InstrumentPresets::remove (const juce::String& name) const
{
    const auto file = getPresetFile (name);

    if (file == juce::File())
        return juce::Result::fail ("\"" + name + "\" is not a preset name.");

    // A file that is already gone falls through to success, so removing twice is harmless.
    if (file.existsAsFile() && ! file.deleteFile())
        return juce::Result::fail ("The preset \"" + name + "\" could not be deleted: its file \""
                                   + file.getFullPathName() + "\" cannot be removed (is it read-only or in use?).");

    return juce::Result::ok();
}

juce::String InstrumentPresets::findExisting (const juce::String& name) const
{
    const auto file = getPresetFile (name);

    if (file == juce::File() || ! file.existsAsFile())
        return {};

    // Example: when "bass" is typed and the folder holds "Bass.xml" on a case-ignoring system,
    // "Bass" matches ignoring case and shares the file identifier, so "Bass" is returned. A name
    // that exists but is never listed returns as typed.
    for (const auto& listed : listNames())
        if (listed.equalsIgnoreCase (name) && isSameFile (getPresetFile (listed), file))
            return listed;

    return name;
}

bool InstrumentPresets::isFactoryPreset (const juce::String& name) const
{
    const auto file = getPresetFile (name);

    if (file == juce::File())
        return false;

    // Only factory presets of this instrument's own category are compared, matched by
    // case-insensitive name and by identical file.
    for (const auto* instrument : FactoryPresets::allInstruments())
        if (category == instrument->folderName)
            for (const auto& preset : instrument->presets)
                if (juce::String (preset.name).equalsIgnoreCase (name)
                    && isSameFile (folder.getChildFile (juce::String (preset.name) + extension), file))
                    return true;

    return false;
}
