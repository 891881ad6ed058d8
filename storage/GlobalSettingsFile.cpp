/*
 * Loads the settings file's XML when there is one, sets each named switch as a "1" or "0"
 * attribute on it, and writes the whole element back through Platform::replaceFileWithXml.
 */
#include "storage/GlobalSettingsFile.h"

#include "platform/Platform.h"
#include "storage/GuardedXmlReader.h"

namespace GlobalSettingsFile
{
juce::File getFile()
{
    return Platform::getUserDataFolder().getChildFile (fileName);
}

bool writeSwitches (const juce::File& file, std::initializer_list<std::pair<const char*, bool>> switches)
{
    std::unique_ptr<juce::XmlElement> settings;
    if (file.existsAsFile())
        settings = GuardedXmlReader::parseFile (file);

    // A missing or unparsable file starts over from an empty root element, keeping none of its
    // other attributes.
    if (settings == nullptr)
        settings = std::make_unique<juce::XmlElement> (rootTag);

    for (const auto& [attribute, on] : switches)
        settings->setAttribute (attribute, on ? "1" : "0");

    // The folder is made before writing, and failing to make it fails the write.
    if (! file.getParentDirectory().createDirectory())
        return false;

    return Platform::replaceFileWithXml (file, *settings);
}

bool writeSwitches (std::initializer_list<std::pair<const char*, bool>> switches)
{
    return writeSwitches (getFile(), switches);
}
} // namespace GlobalSettingsFile
