#pragma once

#include <juce_core/juce_core.h>

#include <map>

/** Every file under a folder, by its path there, with its bytes: two of them compare equal only
    when nothing under the folder was added, removed or changed. */
inline std::map<juce::String, juce::MemoryBlock> folderContents (const juce::File& folder)
{
    std::map<juce::String, juce::MemoryBlock> files;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
    {
        juce::MemoryBlock bytes;
        entry.getFile().loadFileAsData (bytes);
        files[entry.getFile().getRelativePathFrom (folder)] = bytes;
    }
    return files;
}
