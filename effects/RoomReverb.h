#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

/** The room reverb of the Plate, Hall and Dream algorithms: eight parallel combs and four
    series all-passes per channel with juce::Reverb's tunings, parameters and arithmetic, so that
    it gives juce::Reverb's output bit for bit. It is juce::Reverb rearranged for speed: the
    eight combs of a channel run side by side in vector lanes, each all-pass runs over a stretch
    of samples at once (no line is shorter than a stretch, so nothing read in a stretch was
    written in it), and the ring indices wrap by comparison rather than by division.

    setSampleRate() allocates; setParameters(), reset() and the process calls are real-time safe. */
class RoomReverb
{
public:
    RoomReverb();

    void setParameters (const juce::Reverb::Parameters& newParameters) noexcept;
    const juce::Reverb::Parameters& getParameters() const noexcept { return parameters; }

    /** Sizes the lines for a rate and clears them. */
    void setSampleRate (double sampleRate);

    /** Clears every line. */
    void reset() noexcept;

    void processStereo (float* left, float* right, int numSamples) noexcept;
    void processMono (float* samples, int numSamples) noexcept;

    static constexpr int numCombs = 8;
    static constexpr int numAllPasses = 4;

private:
    struct Line
    {
        std::vector<float> buffer;
        int index = 0;

        int size() const noexcept { return (int)buffer.size(); }
    };

    static constexpr int numChannels = 2;
    static constexpr int maxStretch = 256;

    int stretchFor (int remaining) const noexcept;
    /** The combs of the first channel, or of both, over a stretch; each output is a channel's comb sum. */
    void runCombs (int numChannelsToRun, const float* input, const float* damp, const float* feedback,
                   float* leftOutput, float* rightOutput, int count) noexcept;
    void runAllPass (Line& line, float* samples, int count) noexcept;

    juce::Reverb::Parameters parameters;
    float gain = 0.015f;

    std::array<std::array<Line, numCombs>, numChannels> combs;
    std::array<std::array<float, numCombs>, numChannels> combLast{};
    std::array<std::array<Line, numAllPasses>, numChannels> allPasses;
    int shortestLine = 1;

    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;

    // One stretch's working rows: comb lanes eight per sample, and per-sample values.
    std::array<float, numChannels * maxStretch * numCombs> frames{};
    std::array<float, maxStretch> inputRow{}, dampRow{}, feedbackRow{}, leftRow{}, rightRow{};

    JUCE_DECLARE_NON_COPYABLE (RoomReverb)
};
