/*
 * Moves the rack element's routing, groups and hosted plug-in descriptions between XML and plain
 * values. Each write appends one child element to the rack. Each read starts from a safe value,
 * either none or the new console's groups, and keeps only what passes a range check, so a damaged
 * or hand-edited file cannot put an out-of-range number into an array index. The plug-in reader
 * also accepts the older tag by renaming a copy of the element.
 */
#include "storage/RackStateXml.h"

#include "storage/StateXmlIds.h"
#include "storage/StateXmlValues.h"

namespace RackStateXml
{
bool isInputSourceCode (int code) noexcept
{
    // Each range ends one past its last code. With maxInstrumentSlots 8, 115 is accepted and 116
    // refused; with 24 tracks, 223 is accepted and 224 refused.
    return code == -1 || (code >= 0 && code < numRoutedTracks) ||
           (code >= 100 && code < 100 + 2 * maxInstrumentSlots) || (code >= 200 && code < 200 + numRoutedTracks) ||
           (code >= 300 && code <= 303);
}

void writeRouting (juce::XmlElement& rack, const std::array<int, numRoutedTracks>& inputSources,
                   const std::array<std::atomic<int>, 26>& channelGroups)
{
    auto* routing = rack.createNewChildElement (StateXmlIds::ROUTING);

    for (int i = 0; i < numRoutedTracks; ++i)
    {
        // Only the first numRoutedTracks of the 26 group slots are stored, each atomic read once
        // with load().
        routing->setAttribute (StateXmlIds::trackPrefix + juce::String (i), inputSources[(size_t)i]);
        routing->setAttribute (StateXmlIds::groupPrefix + juce::String (i), channelGroups[(size_t)i].load());
    }
}

Routing readRouting (const juce::XmlElement& routing)
{
    Routing result;

    for (int i = 0; i < numRoutedTracks; ++i)
    {
        const auto source =
            StateXmlValues::readCodeOrFallback (routing, StateXmlIds::trackPrefix + juce::String (i), -1, -1, 303);
        // Any code that isInputSourceCode rejects, such as 50 in the gap between device and
        // instrument codes, is stored as -1.
        result.inputSources[(size_t)i] = isInputSourceCode (source) ? source : -1;
        result.groups[(size_t)i] =
            StateXmlValues::readCodeOrFallback (routing, StateXmlIds::groupPrefix + juce::String (i), 0, 0, numGroups);
    }

    return result;
}

Groups defaultGroups()
{
    Groups groups;
    // Index 0 stands for no group: it gets a name but stays inactive, since active is
    // value-initialised to all false.
    groups.names[0] = "None";

    for (int g = 1; g <= numGroups; ++g)
    {
        groups.names[(size_t)g] = "Group " + juce::String (g);
        groups.active[(size_t)g] = g <= 4;
    }

    return groups;
}

void writeGroups (juce::XmlElement& rack, const Groups& groups)
{
    auto* list = rack.createNewChildElement (StateXmlIds::GROUPS);

    for (int g = 1; g <= numGroups; ++g)
    {
        auto* group = list->createNewChildElement (StateXmlIds::GROUP);
        group->setAttribute (StateXmlIds::groupNumber, g);
        group->setAttribute (StateXmlIds::groupName, groups.names[(size_t)g]);
        group->setAttribute (StateXmlIds::groupActive, groups.active[(size_t)g] ? 1 : 0);
    }
}

Groups readGroups (const juce::XmlElement& groupsElement)
{
    auto groups = defaultGroups();

    for (auto* group : groupsElement.getChildIterator())
    {
        if (! group->getTagName().equalsIgnoreCase (StateXmlIds::GROUP))
            continue;

        const int g = StateXmlValues::readCodeOrFallback (*group, StateXmlIds::groupNumber, 0, 0, numGroups);
        // A number that reads below 1 leaves the defaults in place; when two elements give the
        // same number, the later one wins.
        if (g < 1)
            continue;

        if (group->hasAttribute (StateXmlIds::groupName))
            groups.names[(size_t)g] = group->getStringAttribute (StateXmlIds::groupName).substring (0, maxGroupNameLength);

        // A missing active attribute keeps whatever the group had so far.
        groups.active[(size_t)g] = group->getBoolAttribute (StateXmlIds::groupActive, groups.active[(size_t)g]);
    }

    return groups;
}

bool readPluginDescription (const juce::XmlElement& element, juce::PluginDescription& description)
{
    if (const auto* plugin = StateXmlValues::findChild (element, StateXmlIds::PLUGIN))
    {
        // The description reader insists on its own tag, spelled exactly.
        if (plugin->getTagName() == StateXmlIds::PLUGIN)
            return description.loadFromXml (*plugin);

        // A copy is renamed, so the caller's element is left as it is.
        juce::XmlElement renamed (*plugin);
        renamed.setTagName (StateXmlIds::PLUGIN);
        return description.loadFromXml (renamed);
    }

    if (const auto* older = StateXmlValues::findChild (element, StateXmlIds::PLUGIN_DESC))
    {
        juce::XmlElement renamed (*older);
        renamed.setTagName (StateXmlIds::PLUGIN);
        return description.loadFromXml (renamed);
    }

    return false;
}
} // namespace RackStateXml
