/*
 * Turns the fader lanes and modes into the stored element and reads them back, and keeps a 64-bit
 * digest that create() and digest() build in the same channel and point order, so both give the
 * same number for the same lanes, modes and track count. Reading is split: decodeChannel and
 * decodeAll only parse and allocate, and applyChannel alone writes into the lanes and modes.
 */
#include "storage/AutomationXml.h"

#include "storage/StateXmlIds.h"
#include "storage/StateXmlValues.h"

#include <cmath>
#include <cstring>

namespace AutomationXml
{
namespace
{
    // Read once per lane by create(); being atomic, a test can set or clear it while create() runs
    // on another thread.
    std::atomic<void (*) (int)> laneHookForTesting{nullptr};

    /** One step of a 64-bit multiply-rotate hash: every bit of a word reaches the result. */
    juce::uint64 mix (juce::uint64 hash, juce::uint64 word) noexcept
    {
        // The word is multiplied before the xor so its low bits spread upward; the rotate by 31
        // then brings high bits down before the last multiply.
        hash ^= word * 0x9E3779B97F4A7C15ull;
        hash = (hash << 31) | (hash >> 33);
        return hash * 0xC2B2AE3D27D4EB4Full;
    }

    /** The points of one lane, by their bits (wordAt gives point i's), two to a word. */
    template <typename WordAt> juce::uint64 mixPoints (juce::uint64 hash, int numPoints, WordAt wordAt) noexcept
    {
        int i = 0;

        // Two points per mix step: with 3 points, (p0 | p1 << 32) is mixed here and p2 alone
        // below.
        for (; i + 1 < numPoints; i += 2)
            hash = mix (hash, (juce::uint64)wordAt (i) | ((juce::uint64)wordAt (i + 1) << 32));

        if (i < numPoints)
            hash = mix (hash, wordAt (i));

        return hash;
    }

    juce::uint64 mixChannel (juce::uint64 hash, int channel, int mode) noexcept
    {
        // Channel in the high 32 bits and mode in the low, so channel 3 in mode 2 mixes
        // 0x0000000300000002.
        return mix (hash, ((juce::uint64) (juce::uint32)channel << 32) | (juce::uint32)mode);
    }

    /** The lane as stored, and the digest carried on over the very points stored: the lane may
        change while it is read. */
    juce::String encodeLane (const float* points, int numPoints, juce::uint64& hash)
    {
        // Each point is read from the lane once, into the block; the hash is then taken from the
        // block, never from the lane, so the text and the digest hold the same values.
        juce::MemoryBlock block ((size_t)numPoints * sizeof (float));
        auto* bytes = static_cast<juce::uint32*> (block.getData());

        for (int i = 0; i < numPoints; ++i)
        {
            juce::uint32 bits;
            std::memcpy (&bits, points + i, sizeof (bits));
            // Little-endian whatever the host; the swap back below gives mixPoints the native
            // bits, the same words digest() reads straight from the lane.
            bytes[i] = juce::ByteOrder::swapIfBigEndian (bits);
        }

        hash = mixPoints (hash, numPoints, [bytes] (int i) { return juce::ByteOrder::swapIfBigEndian (bytes[i]); });
        return block.toBase64Encoding();
    }

    bool isWritten (int channel, int numTracks) noexcept
    {
        // With 8 tracks, channels 0-7 and the aux channels 24 and 25 are written; 8-23 are neither
        // stored nor hashed.
        return channel < numTracks || channel >= firstAuxChannel;
    }
} // namespace

std::unique_ptr<juce::XmlElement> create (const juce::AudioBuffer<float>& lanes, const Modes& modes, int numTracks,
                                          juce::uint64* storedDigest)
{
    auto automation = std::make_unique<juce::XmlElement> (StateXmlIds::AUTOMATION);
    const auto length = lanes.getNumSamples();
    // Hashing the length first gives lanes of different lengths different starting states.
    auto hash = mix (0, (juce::uint64)length);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        if (! isWritten (channel, numTracks))
            continue;

        // Loaded once, and that one value is both written and hashed, so a mode changed meanwhile
        // cannot leave attribute and digest apart.
        const int mode = modes[(size_t)channel].load();
        auto* track = automation->createNewChildElement (StateXmlIds::TRACK);
        track->setAttribute (StateXmlIds::id, channel);
        track->setAttribute (StateXmlIds::mode, mode);
        hash = mixChannel (hash, channel, mode);

        // A track without a lane still gets its id and mode; only data is left out, as digest()
        // skips it too.
        if (length <= 0 || channel >= lanes.getNumChannels())
            continue;

        if (auto* hook = laneHookForTesting.load())
            hook (channel);

        track->setAttribute (StateXmlIds::data, encodeLane (lanes.getReadPointer (channel), length, hash));
    }

    if (storedDigest != nullptr)
        *storedDigest = hash;

    return automation;
}

juce::uint64 digest (const juce::AudioBuffer<float>& lanes, const Modes& modes, int numTracks)
{
    const auto length = lanes.getNumSamples();
    auto hash = mix (0, (juce::uint64)length);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        if (! isWritten (channel, numTracks))
            continue;

        hash = mixChannel (hash, channel, modes[(size_t)channel].load());

        if (length <= 0 || channel >= lanes.getNumChannels())
            continue;

        const auto* lane = lanes.getReadPointer (channel);
        hash = mixPoints (hash, length,
                          [lane] (int i)
                          {
                              juce::uint32 bits;
                              std::memcpy (&bits, lane + i, sizeof (bits));
                              return bits;
                          });
    }

    return hash;
}

void setLaneHookForTesting (void (*hook) (int channel)) noexcept
{
    laneHookForTesting = hook;
}

DecodedChannel decodeChannel (const juce::XmlElement& track)
{
    DecodedChannel decoded;
    // Fallback -1 over the range 0..numChannels-1, so an id outside the channels reaches the check
    // below as -1.
    const auto channel = StateXmlValues::readCodeOrFallback (track, StateXmlIds::id, -1, 0, numChannels - 1);

    // A missing id is channel 0; an id outside the channels is not applied at all.
    if (! track.hasAttribute (StateXmlIds::id))
        decoded.channel = 0;
    else
        decoded.channel = channel;

    if (decoded.channel < 0)
        return decoded;

    decoded.mode = StateXmlValues::readCodeOrFallback (track, StateXmlIds::mode, 0, 0, numModes - 1);

    const auto text = track.getStringAttribute (StateXmlIds::data);

    // Missing or empty text leaves hasData false, so applyChannel keeps the lane's points.
    if (text.isNotEmpty())
        decoded.hasData = StateXmlValues::decodeMemoryBlock (text, decoded.data);

    return decoded;
}

std::vector<DecodedChannel> decodeAll (const juce::XmlElement& automation)
{
    std::vector<DecodedChannel> channels;

    for (auto* track : automation.getChildIterator())
        channels.push_back (decodeChannel (*track));

    return channels;
}

void applyChannel (const DecodedChannel& decoded, juce::AudioBuffer<float>& lanes, Modes& modes)
{
    // Checked again: a DecodedChannel may arrive with any channel.
    if (decoded.channel < 0 || decoded.channel >= numChannels)
        return;

    // The mode is applied even when there is no data to copy.
    modes[(size_t)decoded.channel] = decoded.mode;

    if (! decoded.hasData || decoded.channel >= lanes.getNumChannels() || lanes.getNumSamples() <= 0)
        return;

    // Whole floats only: 10 bytes of data give 2 points, and a lane of 100 samples takes at most
    // 100 points whatever the data holds.
    const auto numPoints = (int)juce::jmin ((size_t)lanes.getNumSamples(), decoded.data.getSize() / sizeof (float));
    const auto* bytes = static_cast<const juce::uint8*> (decoded.data.getData());

    // Taking the write pointer also tells the store it is no longer silent.
    auto* lane = lanes.getWritePointer (decoded.channel);

    for (int i = 0; i < numPoints; ++i)
    {
        // Read byte by byte as little-endian, the order encodeLane wrote.
        const auto bits = juce::ByteOrder::littleEndianInt (bytes + (size_t)i * sizeof (float));
        float point;
        std::memcpy (&point, &bits, sizeof (float));

        // Points are normalised fader values; anything else is damage that must not reach a fader.
        lane[i] = std::isfinite (point) ? juce::jlimit (0.0f, 1.0f, point) : 0.0f;
    }
}
} // namespace AutomationXml
