/*
 * Applies the plug-in manager's choices to the processor's known plug-in list and opens that
 * manager. apply removes the types chosen to be forgotten, then either hands files not yet in the
 * list to a new SafePluginScanner or, when there are none, saves the list to the user data folder.
 * openManager collects plug-in files with a PluginScanner and opens a PluginManagerWindow whose
 * callback runs apply only while the processor still exists.
 */
#include "rack/PluginManagerResult.h"

#include "engine/TavrelDelayAudioProcessor.h"
#include "platform/Platform.h"
#include "rack/PluginManagerWindow.h"
#include "rack/PluginScanIds.h"
#include "rack/PluginScanner.h"
#include "rack/SafePluginScanner.h"

void PluginManagerResult::apply (TavrelDelayAudioProcessor& processor, const juce::StringArray& filesToScan,
                                 const juce::StringArray& filesToForget)
{
    auto& list = processor.knownPluginList;
    const auto types = list.getTypes();

    for (int i = types.size(); --i >= 0;)
        if (filesToForget.contains (types.getReference (i).fileOrIdentifier))
            list.removeType (types.getReference (i));

    // Built after the removals, so a file both forgotten and chosen for scanning counts as new and
    // is scanned again.
    juce::StringArray known;
    for (const auto& type : list.getTypes())
        known.add (type.fileOrIdentifier);

    juce::StringArray newFiles;
    for (const auto& file : filesToScan)
        if (! known.contains (file))
            newFiles.add (file);

    if (! newFiles.isEmpty())
    {
        // On this path the list is not written here.
        new SafePluginScanner (processor, newFiles);
        return;
    }

    // When createXml gives nothing, no file is written.
    if (auto xml = list.createXml())
        Platform::replaceFileWithXml (Platform::getUserDataFolder().getChildFile (PluginScanIds::knownPluginsFileName), *xml);
}

void PluginManagerResult::openManager (TavrelDelayAudioProcessor& processor)
{
    const PluginScanner scanner (processor.pluginFormatManager, processor.knownPluginList);
    const auto files = scanner.discoverPluginFiles();

    new PluginManagerWindow (files, &processor.knownPluginList,
                             [weak = juce::WeakReference<TavrelDelayAudioProcessor> (&processor)] (
                                 const juce::StringArray& toScan, const juce::StringArray& toForget)
                             {
                                 if (auto* p = weak.get())
                                     apply (*p, toScan, toForget);
                             });
}
