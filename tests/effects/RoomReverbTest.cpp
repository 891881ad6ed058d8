/*
 * Checks that RoomReverb gives juce::Reverb's exact output. Both get the same seeded noise and the
 * same parameter steps and resets, across several rates, channel counts and block sizes. The
 * outputs are then compared by their raw float bits. A second test checks that changing the rate
 * drops any tail left from before. noise, settings and sameBits supply the input, the parameters
 * and the comparison.
 */
#include "effects/RoomReverb.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
juce::AudioBuffer<float> noise (int channels, int length, juce::int64 seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (channels, length);

    // Samples are uniform in [-1, 1), and the fixed seed repeats the same input on every run.
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

    // A silent stretch lets the tails decay towards the denormal range.
    for (int ch = 0; ch < channels; ++ch)
        buffer.clear (ch, length / 2, length / 4);

    return buffer;
}

// Arguments follow the field order: room size, damping, wet, dry, width, freeze.
juce::Reverb::Parameters settings (float room, float damping, float wet, float dry, float width, float freeze)
{
    juce::Reverb::Parameters p;
    p.roomSize = room;
    p.damping = damping;
    p.wetLevel = wet;
    p.dryLevel = dry;
    p.width = width;
    p.freezeMode = freeze;
    return p;
}

bool sameBits (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int& firstDifference)
{
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            const auto x = a.getSample (ch, i), y = b.getSample (ch, i);

            // Compares bit patterns rather than using ==, so 0.0f and -0.0f count as different,
            // and a NaN matches only an identical NaN.
            if (std::memcmp (&x, &y, sizeof (float)) != 0)
            {
                // Only the sample index is reported, not the channel.
                firstDifference = i;
                return false;
            }
        }

    return true;
}
} // namespace

// The rearranged reverb must be juce::Reverb exactly: same rates, block sizes that do and do not
// line up with its stretches, parameters changed while it runs (so the smoothed gains ramp),
// freeze, a reset in the middle, and mono.
TEST (RoomReverb, GivesJuceReverbsOutputBitForBit)
{
    struct Case
    {
        double rate;
        int channels;
        int blockSize;
    };

    const Case cases[] = {{48000.0, 2, 512}, {44100.0, 2, 1}, {96000.0, 2, 1000}, {22050.0, 2, 37},
                          {48000.0, 1, 512}, {44100.0, 1, 300}, {8000.0, 2, 64}};

    const juce::Reverb::Parameters steps[] = {
        settings (0.8f, 0.4f, 0.3f, 0.0f, 1.0f, 0.0f), settings (1.0f, 0.1f, 0.3f, 0.0f, 1.0f, 0.0f),
        settings (0.2f, 0.9f, 0.33f, 0.4f, 0.5f, 0.0f), settings (0.5f, 0.5f, 0.5f, 0.2f, 0.0f, 1.0f),
        settings (0.6f, 0.7f, 0.3f, 0.0f, 1.0f, 0.0f)};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, " + juce::String (c.channels) + " channels, blocks of " +
                      juce::String (c.blockSize));

        juce::Reverb reference;
        RoomReverb room;
        reference.setSampleRate (c.rate);
        room.setSampleRate (c.rate);

        // One second of input, e.g. 48000 samples at 48000 Hz.
        const auto input = noise (c.channels, (int)c.rate, 7);
        auto expected = input, actual = input;
        // Five equal stretches: at 48000 Hz each is 9600 samples, so a block starting at 19456
        // uses step 2 and the min keeps the index at most 4.
        const int stepLength = input.getNumSamples() / (int)std::size (steps);

        for (int start = 0; start < input.getNumSamples(); start += c.blockSize)
        {
            const int length = std::min (c.blockSize, input.getNumSamples() - start);
            const auto step = std::min ((int)std::size (steps) - 1, start / stepLength);
            // Parameters are set on every block, changed or not, identically for both reverbs.
            reference.setParameters (steps[step]);
            room.setParameters (steps[step]);

            // Starts are multiples of the block size, so this holds for exactly one block, e.g.
            // start 2560 with blocks of 512.
            if (start / c.blockSize == 5)
            {
                reference.reset();
                room.reset();
            }

            if (c.channels == 2)
            {
                reference.processStereo (expected.getWritePointer (0, start), expected.getWritePointer (1, start),
                                         length);
                room.processStereo (actual.getWritePointer (0, start), actual.getWritePointer (1, start), length);
            }
            else
            {
                reference.processMono (expected.getWritePointer (0, start), length);
                room.processMono (actual.getWritePointer (0, start), length);
            }
        }

        int at = -1;
        EXPECT_TRUE (sameBits (expected, actual, at)) << "first difference at sample " << at;
        // Rules out a match that holds only because both outputs are silent.
        EXPECT_GT (actual.getMagnitude (0, input.getNumSamples()), 0.0f);
    }
}

// A new rate resizes the lines and clears them, like juce::Reverb: the tail of the old rate
// must not leak into the new one.
TEST (RoomReverb, NewRateStartsFromSilence)
{
    juce::Reverb reference;
    RoomReverb room;
    reference.setParameters (settings (0.9f, 0.2f, 0.3f, 0.0f, 1.0f, 0.0f));
    room.setParameters (settings (0.9f, 0.2f, 0.3f, 0.0f, 1.0f, 0.0f));

    auto first = noise (2, 4800, 3);
    auto other = first;
    // This first pass runs at each reverb's starting rate and fills the lines with a tail.
    reference.processStereo (first.getWritePointer (0), first.getWritePointer (1), 4800);
    room.processStereo (other.getWritePointer (0), other.getWritePointer (1), 4800);

    reference.setSampleRate (48000.0);
    room.setSampleRate (48000.0);

    // Silent input for 0.2 s at the new rate, so any output could only be left over from the first
    // pass.
    juce::AudioBuffer<float> expected (2, 9600), actual (2, 9600);
    expected.clear();
    actual.clear();
    reference.processStereo (expected.getWritePointer (0), expected.getWritePointer (1), 9600);
    room.processStereo (actual.getWritePointer (0), actual.getWritePointer (1), 9600);

    // Also checked against the reference, so RoomReverb must match juce::Reverb on this as well,
    // not just be quiet.
    EXPECT_EQ (actual.getMagnitude (0, 9600), 0.0f);
    int at = -1;
    EXPECT_TRUE (sameBits (expected, actual, at)) << "first difference at sample " << at;
}
