/*
 * Keeps the theme as attributes on one XML element in a file in the user data folder. read gives
 * null for a missing file, and callers fall back to their defaults. readSwitch and writeSwitch use
 * that fallback for one boolean attribute; writeSwitch rewrites the whole file. parseColour and
 * formatColour turn a colour into hex text and back.
 */
#include "ui/looks/ThemeFile.h"

#include "platform/Platform.h"
#include "storage/GuardedXmlReader.h"
#include "ui/looks/LookIds.h"

namespace ThemeFile
{
juce::File getFile()
{
    return Platform::getUserDataFolder().getChildFile (LookIds::themeFileName);
}

std::unique_ptr<juce::XmlElement> read (const juce::File& file)
{
    // A file that is not there gives null, the same result as a file that will not parse.
    if (! file.existsAsFile())
        return nullptr;

    return GuardedXmlReader::parseFile (file);
}

bool write (const juce::XmlElement& theme, const juce::File& file, bool createFolder)
{
    // When asked, the parent folder is made before the write, and the write is skipped if that
    // fails.
    if (createFolder && ! file.getParentDirectory().createDirectory())
        return false;

    return Platform::replaceFileWithXml (file, theme);
}

bool readSwitch (const juce::String& attribute, bool defaultValue, const juce::File& file)
{
    const auto theme = read (file);

    if (theme == nullptr || ! theme->hasAttribute (attribute))
        return defaultValue;

    return parseSwitch (theme->getStringAttribute (attribute));
}

bool writeSwitch (const juce::String& attribute, bool value, bool createFolder, const juce::File& file)
{
    auto theme = read (file);

    // With no readable file, a new root element takes its place, so the file written holds only
    // this attribute.
    if (theme == nullptr)
        theme = std::make_unique<juce::XmlElement> (LookIds::themeRoot);

    theme->setAttribute (attribute, value ? "1" : "0");
    return write (*theme, file, createFolder);
}

juce::uint32 parseColour (const juce::String& text) noexcept
{
    // Characters that are not hex digits are skipped: "#FF1ABC9C" gives 0xff1abc9c, and empty text
    // gives 0.
    juce::uint32 value = 0;

    // Shifting keeps the last eight digits.
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const int digit = juce::CharacterFunctions::getHexDigitValue (*p);

        if (digit >= 0)
            value = (value << 4) | (juce::uint32)digit;
    }

    return value;
}

juce::String formatColour (juce::uint32 argb)
{
    // The result is lower case with no leading zeros, for example 0x0000ff00 gives "ff00";
    // parseColour still reads it back to the same value.
    return juce::String::toHexString ((juce::int64)argb);
}

bool parseSwitch (const juce::String& text) noexcept
{
    // Only the first non-space character counts, so "true", "Yes" and " 1" are on. On empty text
    // the index gives a null character, which is off.
    const auto first = text.trimStart()[0];
    return first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
}
} // namespace ThemeFile
