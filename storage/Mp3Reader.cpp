#include "storage/Mp3Reader.h"

#include "storage/Mpg123Reader.h"

std::unique_ptr<juce::AudioFormatReader> Mp3Reader::open (const juce::File& file, juce::String* problem)
{
    auto in = std::make_unique<juce::FileInputStream> (file);

    if (in->failedToOpen())
    {
        if (problem != nullptr)
            *problem = "The file \"" + file.getFileName() + "\" cannot be read as audio.";

        return nullptr;
    }

    return open (std::move (in), file.getFileName(), problem);
}

std::unique_ptr<juce::AudioFormatReader> Mp3Reader::open (std::unique_ptr<juce::InputStream> source,
                                                          const juce::String& name, juce::String* problem)
{
    const auto refuse = [problem, &name] (const juce::String& why)
    {
        if (problem != nullptr)
            *problem = why.isEmpty() ? "The file \"" + name + "\" cannot be read as audio."
                                     : "The file \"" + name + "\" was not read: " + why;

        return nullptr;
    };

    auto frames = std::make_unique<Mp3FrameStream> (std::move (source));

    if (! frames->getLayout().found)
        return refuse ({});

    juce::String why;
    auto reader = Mpg123Reader::open (std::move (frames), &why);

    if (reader == nullptr)
        return refuse (why);

    if (const auto checked = GuardedAudioReader::checkHeader (*reader); checked.failed())
        return refuse (checked.getErrorMessage());

    return reader;
}

juce::Result Mp3Reader::measure (juce::AudioFormatReader& reader, const juce::String& name, juce::int64 upTo,
                                 GuardedAudioReader::Extent& extent)
{
    extent = {};
    upTo = juce::jmax ((juce::int64)0, upTo);
    auto* decoder = dynamic_cast<Mpg123Reader*> (&reader);

    if (decoder == nullptr)
        return juce::Result::fail ("The file \"" + name + "\" cannot be read as audio.");

    const auto& frames = decoder->getFrames();

    // An MP3's header length is an estimate unless a Xing/Info frame counts its frames, and
    // even that count can be wrong (joined or cut files): the frames themselves are decoded.
    // The decoder gives exactly their samples, with its own delay and the encoder's first.
    const auto& layout = frames.getLayout();
    const auto frameLength = (juce::int64)layout.first.samplesPerFrame;
    const bool tagged = layout.encoderDelay >= 0 && layout.padding >= 0;
    extent.lead = layout.lead();

    // The tag's delay and padding frame the encoder's input; without a tag the count is of
    // frames, as the decoder gives them after its own delay.
    if (layout.infoFrames >= 0)
        extent.declared =
            juce::jmax ((juce::int64)0, tagged ? layout.infoFrames * frameLength - layout.encoderDelay - layout.padding
                                               : layout.infoFrames * frameLength - extent.lead);

    // Frame by frame, strictly forwards, no further than the tape holds: the decoder stops only
    // between frames, so where it stopped is exact.
    const auto limit = extent.lead + upTo;
    juce::AudioBuffer<float> scratch (1, (int)frameLength);
    juce::int64 reached = 0;

    while (reached < limit)
    {
        const auto count = (int)juce::jmin (frameLength, limit - reached);

        if (! reader.read (&scratch, 0, count, reached, true, false))
            break;

        reached += count;
    }

    const auto audio = juce::jmax ((juce::int64)0, reached - extent.lead);

    if (reached >= limit)
    {
        // The rest is not read: its length is what the Info frame counts, when it counts more.
        extent.length = upTo;
        extent.total = extent.declared >= upTo ? extent.declared : -1;
        return juce::Result::ok();
    }

    // The frames broke off with more after them, or the decoder stopped before they ended.
    if (frames.isDamaged() || ! frames.hasEnded())
        return juce::Result::fail ("Part of the file \"" + name + "\" could not be read: it is damaged after " +
                                   juce::String ((double)audio / reader.sampleRate, 1) + " seconds.");

    // The LAME tag's padding ends the stream whose frames it counts; in a file joined from
    // several, it says nothing of the end.
    extent.total = audio;

    if (tagged && frames.getFramesFound() - (layout.infoFrame ? 1 : 0) == layout.infoFrames)
        extent.total = juce::jmin (extent.total, extent.declared);

    extent.length = juce::jmin (upTo, extent.total);
    return juce::Result::ok();
}
