#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

/** Shows a WAV or AIFF file to JUCE's reader with the chunks it need not read renamed "JUNK",
    a name every reader passes over: their contents (metadata the program never uses, XML that
    JUCE's parser can loop on for ever) are never parsed. The bytes are otherwise the file's. */
class HiddenChunkStream : public juce::InputStream
{
public:
    /** idPositions: where the names of the chunks to hide start. */
    HiddenChunkStream (std::unique_ptr<juce::InputStream> source, std::vector<juce::int64> idPositions);

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override { return source->isExhausted(); }
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 position) override { return source->setPosition (position); }
    int read (void* destBuffer, int maxBytesToRead) override;

private:
    std::unique_ptr<juce::InputStream> source;
    std::vector<juce::int64> positions;

    JUCE_DECLARE_NON_COPYABLE (HiddenChunkStream)
};
