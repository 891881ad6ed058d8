#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Runs a hosted plug-in on a signal path of one or two channels, whatever channel layout the
    plug-in has taken. A track is mono (record-path and track inserts); an aux return, the
    master and an instrument slot's output pair are stereo. The path meets the plug-in's buses
    as an engineer would patch them:

    - Every input bus is fed, a side-chain too (a key input left silent would shut a gate). A
      mono bus gets the path's sum, (left + right) / 2 of a stereo path; a bus of two or more
      channels gets left and right on its first two (a mono path on both), silence on the rest.
    - The main output bus comes back: a mono output goes to both sides of a stereo path; a
      stereo one (the first two channels of a wider one) gives left and right, and their
      average on a mono path.
    - A plug-in with no audio output leaves the path as it was: the audio passes around it.
    - A plug-in with no main input (a generator) adds its output to the path, which passes
      around it.

    So a unity-gain plug-in of any layout keeps a mono path, and centred material on a stereo
    path, at its level; a mono plug-in on a stereo path hears the sum of the two sides and gives
    its output to both.

    The plug-in runs on work, resized without reallocating: nothing allocates when work was
    sized at preparation for maxChannels channels of the block's length. */
class HostedPluginPath
{
public:
    static constexpr int maxChannels = 64;

    /** The channels of the buffer the plug-in runs on: its wider side, 1 to maxChannels. */
    static int bufferChannels (const juce::AudioProcessor& plugin) noexcept;

    /** Runs the plug-in with midi on the first numSamples samples of the path (pathChannels
        channel pointers; 1 is mono, 2 or more stereo, of which the first two are used) and
        leaves the result in the path. */
    static void process (juce::AudioProcessor& plugin, float* const* path, int pathChannels, int numSamples,
                         juce::AudioBuffer<float>& work, juce::MidiBuffer& midi) noexcept;
};
