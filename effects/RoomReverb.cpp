/*
 * A stereo room reverb. Eight damped feedback combs per channel run in parallel on a gained mono
 * sum of the input, and their summed output passes through four all-passes in series per channel.
 * Smoothed wet and dry gains then mix the result back into the buffers in place. setParameters
 * only sets smoothing targets and the input gain; setSampleRate sizes every ring from the 44100 Hz
 * tunings and must run before processing, as the constructor does. Work goes a stretch at a time:
 * runCombs gathers each comb's ring into interleaved frames, filters them and scatters them back,
 * while runAllPass works on each ring directly.
 */
#include "effects/RoomReverb.h"

#include <algorithm>

#if (defined(__SSE2__) || defined(_M_X64)) && ! defined(DRAVIN8_NO_SIMD)
#include <emmintrin.h>
#define DRAVIN8_ROOM_SSE2 1
#endif

namespace
{
// Line lengths in samples at 44100 Hz, the right channel's longer by the stereo spread.
constexpr int combTunings[RoomReverb::numCombs] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr int allPassTunings[RoomReverb::numAllPasses] = {556, 441, 341, 225};
// Added to every right-channel tuning, so at 44100 Hz the right combs run 1139 to 1640 samples and
// the right all-passes 248 to 579.
constexpr int stereoSpread = 23;

// Adding and taking away 0.1 flushes a denormal to zero (and rounds every value the same way
// juce::Reverb does, which the bit-for-bit promise depends on).
inline float undenormalise (float x) noexcept
{
    x += 0.1f;
    x -= 0.1f;
    return x;
}
} // namespace

RoomReverb::RoomReverb()
{
    setParameters (juce::Reverb::Parameters());
    setSampleRate (44100.0);
}

void RoomReverb::setParameters (const juce::Reverb::Parameters& newParameters) noexcept
{
    // The wet level is tripled and split by width: at wetLevel 0.3 and width 1, wetGain1 is 0.5 ×
    // 0.9 × 2 = 0.9 and wetGain2 is 0, so each channel hears only its own tail; at width 0 both
    // are 0.45.
    const float wet = newParameters.wetLevel * 3.0f;
    dryGain.setTargetValue (newParameters.dryLevel * 2.0f);
    wetGain1.setTargetValue (0.5f * wet * (1.0f + newParameters.width));
    wetGain2.setTargetValue (0.5f * wet * (1.0f - newParameters.width));

    // Freeze zeroes the input gain and the damping and sets feedback to 1, so the combs
    // recirculate what they hold with no loss and no new input. Otherwise feedback spans 0.7 to
    // 0.98; for example, roomSize 0.5 gives 0.84.
    const bool frozen = newParameters.freezeMode >= 0.5f;
    gain = frozen ? 0.0f : 0.015f;
    parameters = newParameters;

    damping.setTargetValue (frozen ? 0.0f : parameters.damping * 0.4f);
    feedback.setTargetValue (frozen ? 1.0f : parameters.roomSize * 0.28f + 0.7f);
}

void RoomReverb::setSampleRate (double sampleRate)
{
    // The rate is truncated to whole hertz and each length is found in integer arithmetic: at
    // 48000 Hz the 1116 comb becomes 48000 × 1116 / 44100 = 1214 samples.
    const auto rate = (int)sampleRate;
    // Starting the minimum at maxStretch keeps stretchFor at or below maxStretch even when every
    // line is longer.
    shortestLine = maxStretch;

    const auto size = [this, rate] (Line& line, int tuning)
    {
        const auto length = std::max (1, (rate * tuning) / 44100);

        // A line keeps its buffer and index when its length is unchanged; the reset() below clears
        // the contents either way.
        if (length != line.size())
        {
            line.buffer.assign ((size_t)length, 0.0f);
            line.index = 0;
        }

        shortestLine = std::min (shortestLine, length);
    };

    for (int i = 0; i < numCombs; ++i)
    {
        size (combs[0][(size_t)i], combTunings[i]);
        size (combs[1][(size_t)i], combTunings[i] + stereoSpread);
    }

    for (int i = 0; i < numAllPasses; ++i)
    {
        size (allPasses[0][(size_t)i], allPassTunings[i]);
        size (allPasses[1][(size_t)i], allPassTunings[i] + stereoSpread);
    }

    reset();

    // Each smoother restarts at its current target, with a 10 ms ramp at the new rate.
    constexpr double smoothTime = 0.01;
    damping.reset (sampleRate, smoothTime);
    feedback.reset (sampleRate, smoothTime);
    dryGain.reset (sampleRate, smoothTime);
    wetGain1.reset (sampleRate, smoothTime);
    wetGain2.reset (sampleRate, smoothTime);
}

void RoomReverb::reset() noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        for (auto& line : combs[(size_t)c])
            std::fill (line.buffer.begin(), line.buffer.end(), 0.0f);

        for (auto& line : allPasses[(size_t)c])
            std::fill (line.buffer.begin(), line.buffer.end(), 0.0f);

        combLast[(size_t)c].fill (0.0f);
    }
}

// Each comb writes back at the positions it read. Keeping a stretch within the shortest ring
// therefore means every value read was written before the stretch began. At 44100 Hz that ring is
// the 225-sample all-pass.
int RoomReverb::stretchFor (int remaining) const noexcept
{
    return std::min (remaining, shortestLine);
}

void RoomReverb::runCombs (int numChannelsToRun, const float* input, const float* damp, const float* feedbackLevel,
                           float* leftOutput, float* rightOutput, int count) noexcept
{
    // The right channel's frames start maxStretch rows after the left's, with eight floats per
    // sample, one per comb.
    float* const channelFrames[numChannels] = {frames.data(), frames.data() + maxStretch * numCombs};

    // Each comb's stretch of its ring into its lane of the frames.
    for (int c = 0; c < numChannelsToRun; ++c)
    {
        for (int j = 0; j < numCombs; ++j)
        {
            const auto& line = combs[(size_t)c][(size_t)j];
            // This is the part of the stretch before the ring wraps. With a 225-sample ring at
            // index 200 and a count of 100, 25 values come from the end and 75 from the start.
            const int first = std::min (count, line.size() - line.index);
            float* f = channelFrames[c];

            for (int i = 0; i < first; ++i)
                f[i * numCombs + j] = line.buffer[(size_t)(line.index + i)];

            for (int i = first; i < count; ++i)
                f[i * numCombs + j] = line.buffer[(size_t)(i - first)];
        }
    }

    float* const outputs[numChannels] = {leftOutput, rightOutput};

#if DRAVIN8_ROOM_SSE2
    const __m128 tenth = _mm_set1_ps (0.1f);

    // One comb step per lane. The damped state blends the line's output with its own previous
    // value, and the line is written the input plus state times feedback. Both results are rounded
    // through plus and minus 0.1, as undenormalise does.
    const auto comb = [&tenth] (__m128 out, __m128& state, __m128 in, __m128 d, __m128 keep, __m128 fb)
    {
        state = _mm_add_ps (_mm_mul_ps (out, keep), _mm_mul_ps (state, d));
        state = _mm_sub_ps (_mm_add_ps (state, tenth), tenth);
        const __m128 written = _mm_add_ps (in, _mm_mul_ps (state, fb));
        return _mm_sub_ps (_mm_add_ps (written, tenth), tenth);
    };

    // The comb outputs summed in comb order, as the plain loop adds them.
    const auto sum = [] (__m128 low, __m128 high)
    {
        alignas (16) float out[numCombs];
        _mm_store_ps (out, low);
        _mm_store_ps (out + 4, high);
        float total = 0.0f;

        for (int j = 0; j < numCombs; ++j)
            total += out[j];

        return total;
    };

    // Both channels' combs in one loop: four independent filter chains keep the core busy.
    __m128 last[numChannels][2];

    // Both channels' states are loaded, but only the channels actually run are stored back
    // afterwards.
    for (int c = 0; c < numChannels; ++c)
    {
        last[c][0] = _mm_loadu_ps (combLast[(size_t)c].data());
        last[c][1] = _mm_loadu_ps (combLast[(size_t)c].data() + 4);
    }

    for (int i = 0; i < count; ++i)
    {
        const __m128 in = _mm_set1_ps (input[i]);
        const __m128 d = _mm_set1_ps (damp[i]);
        const __m128 keep = _mm_set1_ps (1.0f - damp[i]);
        const __m128 fb = _mm_set1_ps (feedbackLevel[i]);

        for (int c = 0; c < numChannelsToRun; ++c)
        {
            float* frame = channelFrames[c] + i * numCombs;
            const __m128 outLow = _mm_loadu_ps (frame), outHigh = _mm_loadu_ps (frame + 4);
            _mm_storeu_ps (frame, comb (outLow, last[c][0], in, d, keep, fb));
            _mm_storeu_ps (frame + 4, comb (outHigh, last[c][1], in, d, keep, fb));
            // Each comb's output is the value read from its line, not the value just written to
            // it.
            outputs[c][i] = sum (outLow, outHigh);
        }
    }

    for (int c = 0; c < numChannelsToRun; ++c)
    {
        _mm_storeu_ps (combLast[(size_t)c].data(), last[c][0]);
        _mm_storeu_ps (combLast[(size_t)c].data() + 4, last[c][1]);
    }
#else
    for (int c = 0; c < numChannelsToRun; ++c)
    {
        auto& last = combLast[(size_t)c];

        for (int i = 0; i < count; ++i)
        {
            float* frame = channelFrames[c] + i * numCombs;
            const float keep = 1.0f - damp[i];
            float total = 0.0f;

            for (int j = 0; j < numCombs; ++j)
            {
                const float out = frame[j];
                auto& state = last[(size_t)j];
                state = undenormalise (out * keep + state * damp[i]);
                frame[j] = undenormalise (input[i] + state * feedbackLevel[i]);
                total += out;
            }

            outputs[c][i] = total;
        }
    }
#endif

    for (int c = 0; c < numChannelsToRun; ++c)
    {
        for (int j = 0; j < numCombs; ++j)
        {
            auto& line = combs[(size_t)c][(size_t)j];
            const int first = std::min (count, line.size() - line.index);
            const float* f = channelFrames[c];

            for (int i = 0; i < first; ++i)
                line.buffer[(size_t)(line.index + i)] = f[i * numCombs + j];

            for (int i = first; i < count; ++i)
                line.buffer[(size_t)(i - first)] = f[i * numCombs + j];

            // The index advances by the stretch and needs at most one wrap, because count never
            // exceeds the line's length.
            line.index += count;

            if (line.index >= line.size())
                line.index -= line.size();
        }
    }
}

void RoomReverb::runAllPass (Line& line, float* samples, int count) noexcept
{
    // Each step reads the ring's old value, stores the input plus half of it, and outputs the old
    // value minus the input. The ring pointer is offset by from, so both wrap pieces index it from
    // zero.
    const auto run = [samples] (float* ring, int from, int to)
    {
        for (int i = from; i < to; ++i)
        {
            const float buffered = ring[i - from];
            ring[i - from] = undenormalise (samples[i] + buffered * 0.5f);
            samples[i] = buffered - samples[i];
        }
    };

    // The first run covers the ring from index to its end; the second continues from the ring's
    // start.
    const int first = std::min (count, line.size() - line.index);
    run (line.buffer.data() + line.index, 0, first);
    run (line.buffer.data(), first, count);

    line.index += count;

    if (line.index >= line.size())
        line.index -= line.size();
}

void RoomReverb::processStereo (float* left, float* right, int numSamples) noexcept
{
    for (int done = 0; done < numSamples;)
    {
        const int count = stretchFor (numSamples - done);
        float* l = left + done;
        float* r = right + done;

        for (int i = 0; i < count; ++i)
        {
            // Both channels' combs are fed the same mono sum, scaled by gain (0.015 unless
            // frozen).
            inputRow[(size_t)i] = (l[i] + r[i]) * gain;
            dampRow[(size_t)i] = damping.getNextValue();
            feedbackRow[(size_t)i] = feedback.getNextValue();
        }

        runCombs (2, inputRow.data(), dampRow.data(), feedbackRow.data(), leftRow.data(), rightRow.data(), count);

        // Each channel's four all-passes run in series over the whole stretch, in tuning order
        // 556, 441, 341 and 225.
        for (auto& line : allPasses[0])
            runAllPass (line, leftRow.data(), count);

        for (auto& line : allPasses[1])
            runAllPass (line, rightRow.data(), count);

        for (int i = 0; i < count; ++i)
        {
            const float dry = dryGain.getNextValue();
            const float wet1 = wetGain1.getNextValue();
            const float wet2 = wetGain2.getNextValue();
            const float outL = leftRow[(size_t)i], outR = rightRow[(size_t)i];

            // wet2 crosses each channel's tail into the other, and dry adds back the unprocessed
            // input.
            l[i] = outL * wet1 + outR * wet2 + l[i] * dry;
            r[i] = outR * wet1 + outL * wet2 + r[i] * dry;
        }

        done += count;
    }
}

void RoomReverb::processMono (float* samples, int numSamples) noexcept
{
    for (int done = 0; done < numSamples;)
    {
        const int count = stretchFor (numSamples - done);
        float* x = samples + done;

        for (int i = 0; i < count; ++i)
        {
            inputRow[(size_t)i] = x[i] * gain;
            dampRow[(size_t)i] = damping.getNextValue();
            feedbackRow[(size_t)i] = feedback.getNextValue();
        }

        runCombs (1, inputRow.data(), dampRow.data(), feedbackRow.data(), leftRow.data(), nullptr, count);

        for (auto& line : allPasses[0])
            runAllPass (line, leftRow.data(), count);

        // Mono moves only the dry and first wet gains, as juce::Reverb does.
        for (int i = 0; i < count; ++i)
        {
            const float dry = dryGain.getNextValue();
            const float wet1 = wetGain1.getNextValue();
            x[i] = leftRow[(size_t)i] * wet1 + x[i] * dry;
        }

        done += count;
    }
}
