#include "engine/tape/TapeHeadModel.h"

#include "engine/tape/SharedTapeSample.h"
#include "platform/ProcessorFeatures.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/tape/TapeBiquadLanes.h"

#include <atomic>
#include <limits>

#if JUCE_USE_SSE_INTRINSICS && defined(__GNUC__)
 #include <immintrin.h>
#endif

namespace
{
struct FormatEq
{
    double lowFrequency;
    float lowGain;
    double highFrequency;
    float highGain;
    double peakFrequency;
    float peakGain;
};

// "1 inch Master", "1/2 inch Studio", "1/4 inch Home", "Cassette"
constexpr FormatEq formatEqs[] = {
    {40.0, 1.0f, 15000.0, 1.2f, 2500.0, 1.0f},
    {60.0, 1.1f, 14000.0, 1.0f, 2500.0, 1.0f},
    {100.0, 0.9f, 10000.0, 0.8f, 3000.0, 1.1f},
    {150.0, 0.7f, 7000.0, 0.5f, 2000.0, 1.8f},
};

constexpr float twoPi = 6.28318f;

/** The shift of the read that flutter, crinkle and drag under the head give at a tape speed. */
inline double defectShift (double phase, double speed, float flutter, float crinkle, float drag) noexcept
{
    const auto a = juce::jmax (std::abs (speed), 0.1);
    double offset = 0.0;

    if (flutter > 0.001f)
        offset = std::sin (phase * 6.28318 * 28.0) * flutter * 10.0 * a;
    else if (crinkle > 0.001f)
        offset = -(a * crinkle * 2.5);

    if (drag > 0.001f)
        offset = -(a * drag * 1.5);

    return offset;
}

/** Whether a cell's sums shift the read at all (defectShift is 0 otherwise). */
inline bool shiftsRead (float flutter, float crinkle, float drag) noexcept
{
    return flutter > 0.001f || crinkle > 0.001f || drag > 0.001f;
}

/** Where a cell's splice mark pulls the splice shift. */
inline double spliceTargetOf (float drag, float spliced) noexcept
{
    return ! (drag > 0.001f) && spliced < -0.5f ? 4.0 : 0.0;
}

/** Where a cell's dropouts pull the dropout lag. */
inline double lagTargetOf (float dropout) noexcept
{
    return dropout > 0.0f ? 2.0 * dropout : 0.0;
}

/** The read offset the decoded defects give at a tape speed, after one step of the splice thump
    and the dropout lag towards their targets: the step every read path takes, in one order. */
inline double defectOffset (double phase, double speed, float flutter, float crinkle, float drag, float spliced,
                            float dropout, double& splice, double& lag) noexcept
{
    const auto offset = defectShift (phase, speed, flutter, crinkle, drag);
    const auto spliceTarget = spliceTargetOf (drag, spliced);

    // Both drift towards their targets for ever: snap the last traces to zero so that they
    // never decay into denormal numbers, whatever the calling thread's floating-point mode.
    // Resting at the target (the usual case) the steps give the target again: taken as a
    // branch, a read does not wait on the previous sample's step.
    if (splice == spliceTarget)
    {
        splice = spliceTarget;
    }
    else
    {
        // The snaps are rare: as branches they stay off the chain from one sample to the next.
        splice += (spliceTarget - splice) * 0.05;

        if (__builtin_expect (std::abs (splice - spliceTarget) < 1.0e-12, 0))
            splice = spliceTarget;
    }

    const auto lagTarget = lagTargetOf (dropout);

    if (lag == lagTarget && lagTarget == 0.0)
    {
        lag = 0.0;
    }
    else
    {
        lag += (lagTarget - lag) * 0.0005;

        if (__builtin_expect (std::abs (lag) < 1.0e-12, 0))
            lag = 0.0;
    }

    return offset;
}

/** The tape at a fractional position, wrapped onto the loop and linearly interpolated. */
inline float interpolatedTape (const float* samples, int length, double q) noexcept
{
    auto index = (int)q;
    const auto frac = (float)(q - (double)index);

    if (index >= length || index < 0)
    {
        index %= length;

        if (index < 0)
            index += length;
    }

    const auto current = samples[index];
    const auto next = index + 1 == length ? samples[0] : samples[index + 1];
    return current + (next - current) * frac;
}
} // namespace

float TapeHeadModel::getBandCentreFrequency (int band) noexcept
{
    const auto ratio = std::pow (800.0f / 3.0f, 1.0f / 7.0f);
    return 60.0f * std::pow (ratio, (float)band);
}

void TapeHeadModel::prepare (double newSampleRate)
{
    if (cellCount != defaultCellCount)
    {
        cellCount = defaultCellCount;
        defects.assign ((size_t)defaultCellCount, TapeDefectCell{});
    }

    sampleRate = newSampleRate;
    inverseSampleRate = 1.0 / sampleRate;
    coefficientBandwidth = -1.0f;
    decodedCellValid = false;
    envelopesAtRest = true;

    for (int k = 0; k < numBands; ++k)
    {
        const auto frequency = TapeBiquad::limitFrequency (getBandCentreFrequency (k), sampleRate);
        bandFilters.setCoefficients (k, juce::IIRCoefficients::makeBandPass (sampleRate, frequency, 0.6));
        bandFilters.reset (k);
        laneEnvelope[(size_t)k] = 0.0f;
    }

    formatCache = -1;
    headBumpCache = -1.0f;
    setHeadBump (100.0f);

    const auto emphasisFrequency = TapeBiquad::limitFrequency (4000.0, sampleRate);
    emphasisFilter.setCoefficients (juce::IIRCoefficients::makeHighShelf (sampleRate, emphasisFrequency, 0.707, 2.0f));
    deEmphasisFilter.setCoefficients (
        juce::IIRCoefficients::makeHighShelf (sampleRate, emphasisFrequency, 0.707, 0.5f));
    emphasisFilter.reset();
    deEmphasisFilter.reset();

    dcBlocker.setCoefficients (juce::IIRCoefficients::makeHighPass (sampleRate, 10.0));
    dcBlocker.reset();

    const auto rampSamples = (int)std::floor (sampleRate * 0.1);
    hissLevel.reset (rampSamples);
    bandwidth.reset (rampSamples);
    bandwidth.setCurrentAndTargetValue (20000.0f);
}

void TapeHeadModel::setFormat (int format) noexcept
{
    if (format == formatCache)
        return;

    formatCache = format;
    const auto& eq = formatEqs[juce::jlimit (0, 3, format)];

    formatLowShelf.setCoefficients (juce::IIRCoefficients::makeLowShelf (
        sampleRate, TapeBiquad::limitFrequency (eq.lowFrequency, sampleRate), 0.707, eq.lowGain));
    formatPeak.setCoefficients (juce::IIRCoefficients::makePeakFilter (
        sampleRate, TapeBiquad::limitFrequency (eq.peakFrequency, sampleRate), 0.8, eq.peakGain));
    formatHighShelf.setCoefficients (juce::IIRCoefficients::makeHighShelf (
        sampleRate, TapeBiquad::limitFrequency (eq.highFrequency, sampleRate), 0.707, eq.highGain));
}

void TapeHeadModel::setHeadBump (float frequencyHz) noexcept
{
    if (frequencyHz == headBumpCache)
        return;

    headBumpCache = frequencyHz;
    headBumpFilter.setCoefficients (
        juce::IIRCoefficients::makeHighPass (sampleRate, TapeBiquad::limitFrequency (frequencyHz, sampleRate), 1.5));
}

void TapeHeadModel::setNoiseAndAge (float newHissLevel, float age, float bandwidthHz, bool noisePrint)
{
    hissLevel.setTargetValue (newHissLevel);
    bandwidth.setTargetValue (bandwidthHz);
    noisePrintEnabled = noisePrint;

    if (std::abs (age - lastAge) > 0.05f)
    {
        lastAge = age;
        regenerateAgeDefects (age);
    }
}

void TapeHeadModel::regenerateAgeDefects (float age) noexcept
{
    clearDefects();

    if (age <= 0.001f)
        return;

    // A fixed seed: the same age gives the same worn tape on every track and every run.
    juce::Random spots (12345);
    const auto numSpots = (int)(age * 800.0f);

    for (int s = 0; s < numSpots; ++s)
    {
        const auto position = spots.nextDouble() * (sampleRate * 30.0);
        const auto lane = spots.nextInt (TapeDefectCell::numLanes);
        const auto kind = spots.nextFloat() > 0.98f ? TapeDefectKind::splice : TapeDefectKind::dropout;
        const auto halfWidth = spots.nextFloat() * 0.1f + 0.01f;
        const auto strength = spots.nextFloat() * 0.8f + 0.2f;
        paintSpot (position, lane, kind, halfWidth, strength);
    }
}

void TapeHeadModel::paintSpot (double positionSamples, int lane, int kind, float halfWidthSeconds,
                               float strength) noexcept
{
    if (cellCount <= 0 || sampleRate <= 0.0 || ! std::isfinite (positionSamples))
        return;

    auto centre = (int)((juce::int64) (positionSamples / sampleRate * cellsPerSecond) % cellCount);

    if (centre < 0)
        centre += cellCount;

    const auto halfWidthCells = (int)(halfWidthSeconds * (float)cellsPerSecond);
    const auto laneIndex = (size_t)juce::jlimit (0, TapeDefectCell::numLanes - 1, lane);

    for (int i = -halfWidthCells; i <= halfWidthCells; ++i)
    {
        auto cell = centre + i;

        if (cell >= cellCount)
            cell -= cellCount;
        else if (cell < 0)
            cell += cellCount;

        if (cell < 0 || cell >= (int)defects.size())
            continue;

        const auto x = halfWidthCells > 0 ? (float)i / (float)halfWidthCells : 0.0f;
        const auto h = juce::jmax (0.0f, 1.0f - x * x) * strength;
        // The save thread may be copying the map meanwhile: the cell changes in one store.
        auto* lane = &defects[(size_t)cell].lanes[laneIndex];
        auto value = SharedTapeSample::load (lane);

        switch (kind)
        {
            case TapeDefectKind::dropout:
                value = juce::jmin (1.0f, (value > 5.0f ? 0.0f : value) + h);
                break;
            case TapeDefectKind::splice:
                value = -1.0f;
                break;
            case TapeDefectKind::flutter:
                value = juce::jmin (11.0f, (value < 5.0f ? 10.0f : value) + h);
                break;
            case TapeDefectKind::crinkle:
                value = juce::jmin (21.0f, (value < 15.0f ? 20.0f : value) + h);
                break;
            case TapeDefectKind::drag:
                value = juce::jmin (35.0f, (value < 25.0f ? 30.0f : value) + h);
                break;
            default:
                break;
        }

        SharedTapeSample::store (lane, value);
    }
}

void TapeHeadModel::clearDefects() noexcept
{
    for (auto& cell : defects)
        for (auto& lane : cell.lanes)
            lane = 0.0f;
}

void TapeHeadModel::settleIdleRecordChain (float drive) noexcept
{
    if (! recordChainIdle)
        return;

    // Settle the chain on silence: the emphasis at rest, the high-pass holding the saturated
    // bias so that its output starts at zero.
    recordChainIdle = false;
    emphasisFilter.reset();
    const auto biased = juce::jlimit (-3.0f, 3.0f, 0.05f * drive);
    const auto bias = biased * (biased * biased + 27.0f) / (9.0f * biased * biased + 27.0f);
    dcBlocker.v1 = -dcBlocker.b0 * bias;
    dcBlocker.v2 = dcBlocker.b2 * bias;
}

float TapeHeadModel::recordSample (float in, float drive, float recordGate) noexcept
{
    settleIdleRecordChain (drive);
    in = flushTiny (in);

    const auto hiss = hissLevel.getNextValue();
    const bool printNoise = noisePrintEnabled && recordGate > 0.0f;

    if (printNoise)
        in += getPrintedInputNoise (hiss, random.nextFloat(), recordGate);

    auto z = dcBlocker.process (saturate (emphasisFilter.process (in), drive));

    if (printNoise)
        z += getPrintedOutputNoise (random.nextFloat(), wander, recordGate);

    return z;
}

void TapeHeadModel::recordRun (const float* inputs, const float* drives, const float* inputNoise,
                               const float* outputNoise, float* recorded, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    settleIdleRecordChain (drives[0]);

    if (! recordRunAtRest (inputs, drives, inputNoise, recorded, numSamples))
        recordRunInSeries (inputs, drives, inputNoise, outputNoise, recorded, numSamples);
}

bool TapeHeadModel::recordRunAtRest (const float* inputs, const float* drives, const float* inputNoise,
                                     float* recorded, int numSamples) noexcept
{
    // A track fed silence (most tracks while they play) soon sits at the chain's resting
    // point, where one more sample of silence changes nothing: the whole run then changes
    // nothing either, and gives the resting output.
    if (inputNoise != nullptr)
        return false;

    // Checked a stretch at a time without a branch per sample, so that the check vectorises:
    // flushTiny gives 0 exactly where |x| < 1e-15 (a NaN fails both).
    const auto drive = drives[0];

    for (int start = 0; start < numSamples; start += 64)
    {
        const auto end = juce::jmin (numSamples, start + 64);
        int still = 1;

        for (int i = start; i < end; ++i)
            still &= (int)(std::abs (inputs[i]) < 1.0e-15f) & (int)(drives[i] == drive);

        if (still == 0)
            return false;
    }

    auto emphasis = emphasisFilter;
    auto highPass = dcBlocker;
    const auto rest = highPass.process (saturate (emphasis.process (0.0f), drives[0]));

    if (! (emphasis.v1 == emphasisFilter.v1 && emphasis.v2 == emphasisFilter.v2 && highPass.v1 == dcBlocker.v1 &&
           highPass.v2 == dcBlocker.v2))
        return false;

    std::fill (recorded, recorded + numSamples, rest);
    return true;
}

void TapeHeadModel::recordRunInSeries (const float* inputs, const float* drives, const float* inputNoise,
                                       const float* outputNoise, float* recorded, int numSamples) noexcept
{
    if (emphasisFilter.identity || dcBlocker.identity)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            auto in = flushTiny (inputs[i]);

            if (inputNoise != nullptr)
                in += inputNoise[i];

            auto z = dcBlocker.process (saturate (emphasisFilter.process (in), drives[i]));
            recorded[i] = outputNoise != nullptr ? z + outputNoise[i] : z;
        }

        return;
    }

    // Both sections in one loop, so that neighbouring samples overlap.
    TapeBiquad::Section emphasis (emphasisFilter), highPass (dcBlocker);

    if (inputNoise != nullptr && outputNoise != nullptr)
    {
        for (int i = 0; i < numSamples; ++i)
            recorded[i] =
                highPass.process (saturate (emphasis.process (flushTiny (inputs[i]) + inputNoise[i]), drives[i])) +
                outputNoise[i];
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
            recorded[i] = highPass.process (saturate (emphasis.process (flushTiny (inputs[i])), drives[i]));
    }

    emphasis.storeTo (emphasisFilter);
    highPass.storeTo (dcBlocker);
}

void TapeHeadModel::recordRunTogether (TapeHeadModel* const* heads, const float* const* inputs,
                                       const float* const* drives, const float* const* inputNoise,
                                       const float* const* outputNoise, float* const* recorded, int numHeads,
                                       int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    numHeads = juce::jmin (numHeads, 4);
    std::array<int, 4> lanes{};
    int numLanes = 0;

    for (int h = 0; h < numHeads; ++h)
    {
        auto& m = *heads[h];
        m.settleIdleRecordChain (drives[h][0]);

        if (m.recordRunAtRest (inputs[h], drives[h], inputNoise[h], recorded[h], numSamples))
            continue;

#if JUCE_USE_SSE_INTRINSICS
        if (! (m.emphasisFilter.identity || m.dcBlocker.identity))
        {
            lanes[(size_t)numLanes++] = h;
            continue;
        }
#endif

        m.recordRunInSeries (inputs[h], drives[h], inputNoise[h], outputNoise[h], recorded[h], numSamples);
    }

    if (numLanes == 1)
    {
        const auto h = lanes[0];
        heads[h]->recordRunInSeries (inputs[h], drives[h], inputNoise[h], outputNoise[h], recorded[h], numSamples);
        return;
    }

    if (numLanes == 0)
        return;

#if JUCE_USE_SSE_INTRINSICS
    // The two sections and the saturation of recordRunInSeries on four lanes, one head per
    // lane, with the same operations in the same order. A head without printed noise adds
    // +0, which leaves every value as it is (the flushed input and the snapped output are
    // never -0).
    using Lanes = TapeBiquadLanes;
    std::array<TapeBiquad*, 4> emphases{}, highPasses{};
    std::array<const float*, 4> in{}, drive{}, before{}, after{};
    std::array<float*, 4> out{};

    for (int l = 0; l < numLanes; ++l)
    {
        const auto h = lanes[(size_t)l];
        emphases[(size_t)l] = &heads[h]->emphasisFilter;
        highPasses[(size_t)l] = &heads[h]->dcBlocker;
        in[(size_t)l] = inputs[h];
        drive[(size_t)l] = drives[h];
        before[(size_t)l] = inputNoise[h] != nullptr && outputNoise[h] != nullptr ? inputNoise[h] : nullptr;
        after[(size_t)l] = before[(size_t)l] != nullptr ? outputNoise[h] : nullptr;
        out[(size_t)l] = recorded[h];
    }

    Lanes emphasis (emphases.data(), numLanes), highPass (highPasses.data(), numLanes);
    const auto signBit = _mm_set1_ps (-0.0f), tiny = _mm_set1_ps (1.0e-15f), bias = _mm_set1_ps (0.05f),
               three = _mm_set1_ps (3.0f), minusThree = _mm_set1_ps (-3.0f), one = _mm_set1_ps (1.0f),
               minusOne = _mm_set1_ps (-1.0f), nine = _mm_set1_ps (9.0f), twentySeven = _mm_set1_ps (27.0f);

    const auto step = [&] (__m128 x, __m128 noiseIn, __m128 drives4, __m128 noiseOut)
    {
        // flushTiny: |x| < 1e-15 gives +0, a NaN stays.
        x = _mm_andnot_ps (_mm_cmplt_ps (_mm_andnot_ps (signBit, x), tiny), x);
        const auto e = emphasis.process (_mm_add_ps (x, noiseIn));
        const auto y = _mm_mul_ps (_mm_add_ps (e, bias), drives4);
        auto s = _mm_div_ps (_mm_mul_ps (y, _mm_add_ps (_mm_mul_ps (y, y), twentySeven)),
                             _mm_add_ps (_mm_mul_ps (_mm_mul_ps (nine, y), y), twentySeven));
        const auto low = _mm_cmplt_ps (y, minusThree), high = _mm_cmpgt_ps (y, three);
        s = _mm_or_ps (_mm_and_ps (low, minusOne), _mm_andnot_ps (low, s));
        s = _mm_or_ps (_mm_and_ps (high, one), _mm_andnot_ps (high, s));
        return _mm_add_ps (highPass.process (s), noiseOut);
    };

    const auto loadRuns = [numLanes] (const std::array<const float*, 4>& runs, int i, __m128 (&x)[4])
    {
        for (int k = 0; k < 4; ++k)
            x[k] = k < numLanes && runs[(size_t)k] != nullptr ? _mm_loadu_ps (runs[(size_t)k] + i) : _mm_setzero_ps();

        _MM_TRANSPOSE4_PS (x[0], x[1], x[2], x[3]);
    };

    const auto loadSample = [numLanes] (const std::array<const float*, 4>& runs, int i)
    {
        alignas (16) float values[4] = {};

        for (int k = 0; k < numLanes; ++k)
            values[k] = runs[(size_t)k] != nullptr ? runs[(size_t)k][i] : 0.0f;

        return _mm_load_ps (values);
    };

    int i = 0;

    for (; i + 4 <= numSamples; i += 4)
    {
        __m128 x[4], u[4], d[4], v[4];
        loadRuns (in, i, x);
        loadRuns (before, i, u);
        loadRuns (drive, i, d);
        loadRuns (after, i, v);

        for (int k = 0; k < 4; ++k)
            x[k] = step (x[k], u[k], d[k], v[k]);

        Lanes::storeTransposed (out.data(), numLanes, i, x);
    }

    for (; i < numSamples; ++i)
        Lanes::storeSample (out.data(), numLanes, i,
                            step (loadSample (in, i), loadSample (before, i), loadSample (drive, i),
                                  loadSample (after, i)));

    emphasis.storeTo (emphases.data(), numLanes);
    highPass.storeTo (highPasses.data(), numLanes);
#endif
}

int TapeHeadModel::cellIndexFor (double positionSeconds) const noexcept
{
    const auto cell = positionSeconds * cellsPerSecond;

    if (cellCount < 1 || ! (std::abs (cell) < 2.0e9))
        return 0;

    // A constant divisor for the usual map lets the compiler avoid a division per sample.
    const auto whole = (int)cell;
    const auto m = cellCount == defaultCellCount ? whole % defaultCellCount : whole % cellCount;
    return m < 0 ? m + cellCount : m;
}

void TapeHeadModel::decodeCell (const TapeDefectCell& cell) noexcept
{
    // The kind sums drive the read offset...
    const auto sums = TapeDefectSums::of (cell);
    dragSum = sums.drag;
    crinkleSum = sums.crinkle;
    flutterSum = sums.flutter;
    spliceSum = sums.splice;
    dropoutSum = sums.dropout;

    for (size_t k = 0; k < numBands; ++k)
    {
        const auto v = cell.lanes[k];

        // ...and the lane amounts the band attenuation.
        laneAmounts[k] = v >= 30.0f   ? 0.0f
                         : v >= 20.0f ? v - 20.0f
                         : v >= 10.0f ? v - 10.0f
                         : v < -0.5f  ? 1.0f
                                      : v * 0.8f;
    }

    decodedCell = cell;
    decodedCellValid = true;
    decodedCellClear = true;

    for (auto amount : laneAmounts)
        decodedCellClear = decodedCellClear && amount == 0.0f;
}

float TapeHeadModel::getBandwidthCoefficient (float currentBandwidth) noexcept
{
    if (currentBandwidth != coefficientBandwidth)
    {
        coefficientBandwidth = currentBandwidth;
        bandwidthCoefficient = juce::jmin (0.8f, juce::jmax (2000.0f, currentBandwidth) * twoPi / (float)sampleRate);
    }

    return bandwidthCoefficient;
}

float TapeHeadModel::playbackSample (const juce::AudioBuffer<float>& tape, double readPosition, double positionSeconds,
                                     double speed, int recordedLength) noexcept
{
    const auto offset = advanceDefects (positionSeconds, speed);

    if (tape.getNumSamples() < 1 || tape.getNumChannels() < 1)
        return 0.0f;

    const auto x = readTape (tape, readPosition, offset);
    const auto sum = filterBands (x, random.nextFloat(), recordedLength);

    // The record chain advances the hiss ramp while noise printing is on.
    const auto hiss = noisePrintEnabled ? hissLevel.getCurrentValue() : hissLevel.getNextValue();
    const auto hissTerm = getHissTerm (speed, hiss, random.nextFloat());
    return finishSample (sum, hissTerm);
}

double TapeHeadModel::advanceDefects (double positionSeconds, double speed) noexcept
{
    using Vec = TapeBandFilterBank::Vec;
    static constexpr size_t numVecs = TapeBandFilterBank::numVecs;
    static constexpr size_t lanesPerVec = TapeBandFilterBank::lanesPerVec;

    const auto cellIndex = cellIndexFor (positionSeconds);

    wobblePhase += inverseSampleRate;

    if (wobblePhase > 1000.0)
        wobblePhase -= 1000.0;

    static const TapeDefectCell emptyCell{};
    const auto& cell = cellIndex < (int)defects.size() ? defects[(size_t)cellIndex] : emptyCell;
    bool sameCell = decodedCellValid;

    for (size_t v = 0; v < numVecs && sameCell; ++v)
        sameCell =
            Vec::fromRawArray (cell.lanes + v * lanesPerVec) == Vec::fromRawArray (decodedCell.lanes + v * lanesPerVec);

    if (! sameCell)
        decodeCell (cell);

    dragAmount = dragSum;
    return defectOffset (wobblePhase, speed, flutterSum, crinkleSum, dragSum, spliceSum, dropoutSum, spliceOffset,
                         dropoutLag);
}

float TapeHeadModel::readTape (const juce::AudioBuffer<float>& tape, double readPosition, double offset) const noexcept
{
    return interpolatedTape (tape.getReadPointer (0), tape.getNumSamples(),
                             readPosition + offset + spliceOffset - 20.0 * dropoutLag);
}

float TapeHeadModel::filterBands (float x, float wanderNoise, int recordedLength) noexcept
{
    using Vec = TapeBandFilterBank::Vec;
    static constexpr size_t numVecs = TapeBandFilterBank::numVecs;
    static constexpr size_t lanesPerVec = TapeBandFilterBank::lanesPerVec;

    wander = stepWander (wander, wanderNoise);

    // A track never written plays no signal, only hiss.
    if (recordedLength < 1)
        return 0.0f;

    // No defect under the head and none fading out: every band's gain is exactly 1.
    if (envelopesAtRest && decodedCellClear)
        return bandFilters.processAllOpen (x) * 0.5f;

    // Per lane: the envelope follows the defect amount, and the band's gain falls with it,
    // tilted by the wander so that worn bands flicker.
    alignas (16) static const float tilts[TapeBandFilterBank::numBands] = {0.2f, -0.2f, 0.2f, -0.2f,
                                                                           0.2f, -0.2f, 0.2f, -0.2f};
    const auto wanderVec = Vec::expand (wander);
    const auto zero = Vec::expand (0.0f), one = Vec::expand (1.0f), tiny = Vec::expand (1.0e-30f);
    const auto absolute = [zero] (Vec value) { return value - ((value & Vec::lessThan (value, zero)) * 2.0f); };
    Vec gains[numVecs];
    auto active = Vec::expand (0.0f);

    for (size_t v = 0; v < numVecs; ++v)
    {
        auto e = Vec::fromRawArray (laneAmounts.data() + v * lanesPerVec) * 0.02f +
                 Vec::fromRawArray (laneEnvelope.data() + v * lanesPerVec) * 0.98f;
        e = e & Vec::greaterThan (absolute (e), tiny); // no denormal tails
        e.copyToRawArray (laneEnvelope.data() + v * lanesPerVec);
        active += absolute (e);

        const auto tilted = wanderVec + Vec::fromRawArray (tilts + v * lanesPerVec);
        gains[v] = Vec::max (zero, (one - e) - absolute (tilted) * e * 2.0f);
    }

    envelopesAtRest = active.sum() == 0.0f;
    return bandFilters.process (x, gains) * 0.5f;
}

void TapeHeadModel::readRun (const juce::AudioBuffer<float>& tape, const double* readPositions,
                             const double* positionSeconds, const double* speeds, const float* wanderNoise,
                             int recordedLength, float* bandSums, int numSamples, BeforeRead beforeRead) noexcept
{
    using Vec = TapeBandFilterBank::Vec;
    static constexpr size_t numVecs = TapeBandFilterBank::numVecs;
    static constexpr size_t lanesPerVec = TapeBandFilterBank::lanesPerVec;

    if (numSamples <= 0)
        return;

#if JUCE_USE_SSE_INTRINSICS && defined(__GNUC__)
    if (hasWideRegisters())
    {
        readRunWide ({this, &tape, readPositions, positionSeconds, speeds, wanderNoise, recordedLength, bandSums,
                      numSamples},
                     beforeRead);
        return;
    }
#endif

    // advanceDefects, readTape and filterBands in one loop, their running state held in local
    // variables: the same arithmetic in the same order, without the calls and without going
    // through memory on every sample.
    const auto length = tape.getNumSamples();
    const auto* samples = tape.getReadPointer (0);
    const auto step = inverseSampleRate;
    auto phase = wobblePhase;
    auto splice = spliceOffset;
    auto lag = dropoutLag;
    auto wanderNow = wander;
    auto atRest = envelopesAtRest;
    TapeBandFilterBank::Run bank (bandFilters);
    Vec envelope[numVecs], amounts[numVecs];

    float flutter = 0.0f, crinkle = 0.0f, drag = 0.0f, spliced = 0.0f, dropout = 0.0f;
    bool clear = true;

    const auto loadDecoded = [&]
    {
        flutter = flutterSum;
        crinkle = crinkleSum;
        drag = dragSum;
        spliced = spliceSum;
        dropout = dropoutSum;
        clear = decodedCellClear;

        for (size_t v = 0; v < numVecs; ++v)
            amounts[v] = Vec::fromRawArray (laneAmounts.data() + v * lanesPerVec);
    };

    loadDecoded();

    for (size_t v = 0; v < numVecs; ++v)
        envelope[v] = Vec::fromRawArray (laneEnvelope.data() + v * lanesPerVec);

    alignas (16) static const float tilts[TapeBandFilterBank::numBands] = {0.2f, -0.2f, 0.2f, -0.2f,
                                                                           0.2f, -0.2f, 0.2f, -0.2f};
    const auto zero = Vec::expand (0.0f), one = Vec::expand (1.0f), tiny = Vec::expand (1.0e-30f);
    const auto absolute = [zero] (Vec value) { return value - ((value & Vec::lessThan (value, zero)) * 2.0f); };
    static const TapeDefectCell emptyCell{};

    for (int i = 0; i < numSamples; ++i)
    {
        if (beforeRead.call != nullptr)
            recordedLength = beforeRead.call (beforeRead.context, i);

        // advanceDefects
        const auto cellIndex = cellIndexFor (positionSeconds[i]);
        phase += step;

        if (phase > 1000.0)
            phase -= 1000.0;

        const auto& cell = cellIndex < (int)defects.size() ? defects[(size_t)cellIndex] : emptyCell;
        bool sameCell = decodedCellValid;

        for (size_t v = 0; v < numVecs && sameCell; ++v)
            sameCell = Vec::fromRawArray (cell.lanes + v * lanesPerVec) ==
                       Vec::fromRawArray (decodedCell.lanes + v * lanesPerVec);

        if (! sameCell)
        {
            decodeCell (cell);

            loadDecoded();
        }

        const auto offset = defectOffset (phase, speeds[i], flutter, crinkle, drag, spliced, dropout, splice, lag);

        // readTape
        const auto x = interpolatedTape (samples, length, readPositions[i] + offset + splice - 20.0 * lag);

        // filterBands
        wanderNow = stepWander (wanderNow, wanderNoise[i]);

        if (recordedLength < 1)
        {
            bandSums[i] = 0.0f;
            continue;
        }

        if (atRest && clear)
        {
            bandSums[i] = bank.processAllOpen (x) * 0.5f;
            continue;
        }

        const auto wanderVec = Vec::expand (wanderNow);
        Vec gains[numVecs];
        auto active = Vec::expand (0.0f);

        for (size_t v = 0; v < numVecs; ++v)
        {
            auto e = amounts[v] * 0.02f + envelope[v] * 0.98f;
            e = e & Vec::greaterThan (absolute (e), tiny);
            envelope[v] = e;
            active += absolute (e);

            const auto tilted = wanderVec + Vec::fromRawArray (tilts + v * lanesPerVec);
            gains[v] = Vec::max (zero, (one - e) - absolute (tilted) * e * 2.0f);
        }

        atRest = active.sum() == 0.0f;
        bandSums[i] = bank.process (x, gains) * 0.5f;
    }

    dragAmount = dragSum;
    wobblePhase = phase;
    spliceOffset = splice;
    dropoutLag = lag;
    wander = wanderNow;
    envelopesAtRest = atRest;
    bank.storeTo (bandFilters);

    for (size_t v = 0; v < numVecs; ++v)
        envelope[v].copyToRawArray (laneEnvelope.data() + v * lanesPerVec);
}

namespace
{
#if JUCE_USE_SSE_INTRINSICS && defined(__GNUC__)
const bool processorHasWideRegisters = ProcessorFeatures::hasAvx();
#else
const bool processorHasWideRegisters = false;
#endif

std::atomic<bool> wideRegistersAllowed{true};

#if JUCE_USE_SSE_INTRINSICS && defined(__GNUC__)
using NarrowBands = TapeBandFilterBank::Vec;

__attribute__ ((target ("avx"))) inline __m256 wideJoin (const NarrowBands* halves) noexcept
{
    return _mm256_set_m128 (halves[1].value, halves[0].value);
}

__attribute__ ((target ("avx"))) inline void wideSplit (__m256 x, NarrowBands* halves) noexcept
{
    halves[0].value = _mm256_castps256_ps128 (x);
    halves[1].value = _mm256_extractf128_ps (x, 1);
}

/** The narrow path's absolute value, x - (x where negative) * 2, by clearing the sign bit: the
    same value for every finite x below 2^127 in size (the envelopes and tilts stay near 1), but
    for -0, which it makes +0; where it is used, a comparison and a product that is subtracted
    from a number, the two zeros give the same result. */
__attribute__ ((target ("avx"))) inline __m256 wideAbsolute (__m256 value) noexcept
{
    return _mm256_andnot_ps (_mm256_set1_ps (-0.0f), value);
}

/** The narrow path's band sum: (0 + low half) + high half, then (lane 0 + lane 2) + (lane 1 + lane 3). */
__attribute__ ((target ("avx"))) inline float wideBandSum (__m256 total) noexcept
{
    auto sum = _mm_add_ps (_mm_add_ps (_mm_setzero_ps(), _mm256_castps256_ps128 (total)),
                           _mm256_extractf128_ps (total, 1));
    sum = _mm_add_ps (_mm_shuffle_ps (sum, sum, 0x4e), sum);
    sum = _mm_add_ps (sum, _mm_shuffle_ps (sum, sum, 0xb1));
    return _mm_cvtss_f32 (sum);
}

/** wideBandSum of eight samples' bands at once, halved: the same additions in the same order,
    with the lanes gathered by a transpose instead of a shuffle per sample. */
__attribute__ ((target ("avx"))) inline void wideBandSums8 (const __m256* bands, float* sums) noexcept
{
    const auto zero = _mm256_setzero_ps();
    __m256 h[4];

    // h[j]: sample j's halves added in its low lane, sample j + 4's in its high lane.
    for (int j = 0; j < 4; ++j)
        h[j] = _mm256_add_ps (_mm256_add_ps (zero, _mm256_permute2f128_ps (bands[j], bands[j + 4], 0x20)),
                              _mm256_permute2f128_ps (bands[j], bands[j + 4], 0x31));

    // Transposed within each half: r[k] holds lane k of the four samples of the half.
    const auto t0 = _mm256_unpacklo_ps (h[0], h[1]), t1 = _mm256_unpacklo_ps (h[2], h[3]),
               t2 = _mm256_unpackhi_ps (h[0], h[1]), t3 = _mm256_unpackhi_ps (h[2], h[3]);
    const auto r0 = _mm256_shuffle_ps (t0, t1, 0x44), r1 = _mm256_shuffle_ps (t0, t1, 0xee),
               r2 = _mm256_shuffle_ps (t2, t3, 0x44), r3 = _mm256_shuffle_ps (t2, t3, 0xee);

    const auto total = _mm256_add_ps (_mm256_add_ps (r2, r0), _mm256_add_ps (r3, r1));
    _mm256_storeu_ps (sums, _mm256_mul_ps (total, _mm256_set1_ps (0.5f)));
}
#endif
} // namespace

void TapeHeadModel::setWideRegistersAllowed (bool allowed) noexcept
{
    wideRegistersAllowed.store (allowed, std::memory_order_relaxed);
}

#if JUCE_USE_SSE_INTRINSICS && defined(__GNUC__)
bool TapeHeadModel::hasWideRegisters() noexcept
{
    return processorHasWideRegisters && wideRegistersAllowed.load (std::memory_order_relaxed);
}

namespace
{
/** interpolatedTape at count positions, four at a time where all four lie inside the tape with
    a sample after them: the same truncation, conversions and float arithmetic per position. */
__attribute__ ((target ("avx"))) void interpolatedTapeRun (const float* samples, int length, const double* positions,
                                                           float* tape, int count) noexcept
{
    const auto lastInside = _mm_set1_epi32 (length - 2);
    int i = 0;

    for (; i + 4 <= count; i += 4)
    {
        const auto q = _mm256_loadu_pd (positions + i);
        const auto index = _mm256_cvttpd_epi32 (q);
        const auto outside =
            _mm_or_si128 (_mm_cmpgt_epi32 (_mm_setzero_si128(), index), _mm_cmpgt_epi32 (index, lastInside));

        if (_mm_movemask_epi8 (outside) != 0)
        {
            for (int k = i; k < i + 4; ++k)
                tape[k] = interpolatedTape (samples, length, positions[k]);

            continue;
        }

        const auto frac = _mm256_cvtpd_ps (_mm256_sub_pd (q, _mm256_cvtepi32_pd (index)));
        alignas (16) int at[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (at), index);
        const auto current = _mm_setr_ps (samples[at[0]], samples[at[1]], samples[at[2]], samples[at[3]]);
        const auto next = _mm_setr_ps (samples[at[0] + 1], samples[at[1] + 1], samples[at[2] + 1], samples[at[3] + 1]);
        _mm_storeu_ps (tape + i, _mm_add_ps (current, _mm_mul_ps (_mm_sub_ps (next, current), frac)));
    }

    for (; i < count; ++i)
        tape[i] = interpolatedTape (samples, length, positions[i]);
}
} // namespace

/** readRun's loop with the two four-band registers of the bank and of the envelopes joined
    into one eight-lane register: every lane sees the same operations in the same order, and
    the band sum adds the two halves and then the lanes as the narrow path does.

    A read with no write between its samples goes in two passes over short blocks: Front
    works out the tape samples, the wander and the decoded cells (the scalar work, with its
    calls), then Bank runs the band bank over them in a loop without calls, so that its state
    stays in registers; two heads' banks step in one loop, so that their recurrences overlap.
    Fused does both per sample, for a read that lets a write in before each sample. */
struct TapeHeadModel::WideReader
{
    static_assert (TapeBandFilterBank::numBands == 8 && TapeBandFilterBank::numVecs == 2, "two halves of four");

    struct Lanes;
    struct Fused;
    struct Segments;
    struct Source;
    struct Front;
    struct FrontLanes;
    struct Bank;
    static constexpr int blockSize = 64;

    /** Two heads' banks over a block's samples, in one loop where both have samples. */
    __attribute__ ((target ("avx"))) static void stepPair (Bank& a, const Source& sourceA, int countA, Bank& b,
                                                          const Source& sourceB, int countB) noexcept;

    /** Whether the head's decoded cell is this one, all its lanes compared at once. */
    __attribute__ ((target ("avx"), always_inline)) static bool holdsDecoded (const TapeHeadModel& head,
                                                                              const TapeDefectCell& cell) noexcept
    {
        return head.decodedCellValid
               && _mm256_movemask_ps (_mm256_cmp_ps (_mm256_loadu_ps (cell.lanes),
                                                     _mm256_loadu_ps (head.decodedCell.lanes), _CMP_EQ_OQ))
                      == 0xff;
    }
};

/** The stretches of a block's samples that read under one decoded cell: their first samples
    and the lane amounts of their cells. */
struct TapeHeadModel::WideReader::Segments
{
    alignas (32) float amounts[blockSize][numBands];
    int start[blockSize + 1];
    bool clear[blockSize];
    int count = 0;

    /** A stretch from sample i under the head's decoded cell; a cell decoded at a stretch's
        first sample replaces what that stretch began with. */
    void begin (const TapeHeadModel& head, int i) noexcept
    {
        if (count == 0 || start[count - 1] != i)
            start[count++] = i;

        std::memcpy (amounts[count - 1], head.laneAmounts.data(), sizeof (amounts[0]));
        clear[count - 1] = head.decodedCellClear;
    }

    void end (int numSamples) noexcept { start[count] = numSamples; }
};

/** What a bank needs of a block's front pass: the tape sample and wander of sample i at
    x[i * stride] and wander[i * stride], and the stretches of its cells. */
struct TapeHeadModel::WideReader::Source
{
    const float* x;
    const float* wander;
    int stride;
    const Segments* segments;
};

/** The eight-band bank's running state in two registers, and one sample's step of it: the
    same step for the read that writes between its samples and the read in two passes. */
struct TapeHeadModel::WideReader::Lanes
{
    TapeHeadModel& head;
    TapeBandFilterBank::Run run;
    __m256 c0, c1, c2, d1, d2, s1, s2, envelope;
    bool atRest, restUnknown = false;

    __attribute__ ((target ("avx"), always_inline)) explicit Lanes (TapeHeadModel& h) noexcept
        : head (h), run (h.bandFilters), atRest (h.envelopesAtRest)
    {
        c0 = wideJoin (run.c0);
        c1 = wideJoin (run.c1);
        c2 = wideJoin (run.c2);
        d1 = wideJoin (run.d1);
        d2 = wideJoin (run.d2);
        s1 = wideJoin (run.s1);
        s2 = wideJoin (run.s2);
        envelope = _mm256_loadu_ps (h.laneEnvelope.data());
    }

    /** A cell's lane amounts as the envelopes take them in, once for all its samples. */
    __attribute__ ((target ("avx"), always_inline)) static __m256 attacked (const float* amounts) noexcept
    {
        return _mm256_mul_ps (_mm256_loadu_ps (amounts), _mm256_set1_ps (0.02f));
    }

    /** Whether every envelope is zero: the narrow path sums the envelopes' sizes, zero exactly
        when every lane is zero. */
    __attribute__ ((target ("avx"), always_inline)) bool envelopesAtZero() const noexcept
    {
        return _mm256_movemask_ps (_mm256_cmp_ps (envelope, _mm256_setzero_ps(), _CMP_NEQ_UQ)) == 0;
    }

    /** One sample through the bank: its eight gained bands. attackedAmounts: what attacked
        gives for the cell under the head. */
    __attribute__ ((target ("avx"), always_inline)) __m256 step (float x, float wanderNow,
                                                                 const __m256& attackedAmounts, bool clear) noexcept
    {
        const auto zero = _mm256_set1_ps (0.0f), one = _mm256_set1_ps (1.0f), two = _mm256_set1_ps (2.0f),
                   tiny = _mm256_set1_ps (1.0e-30f), snapHigh = _mm256_set1_ps (1.0e-8f),
                   snapLow = _mm256_set1_ps (-1.0e-8f), threshold = _mm256_set1_ps (0.001f),
                   hold = _mm256_set1_ps (0.98f),
                   tilts = _mm256_setr_ps (0.2f, -0.2f, 0.2f, -0.2f, 0.2f, -0.2f, 0.2f, -0.2f);

        const auto input = _mm256_set1_ps (x);
        auto out = _mm256_add_ps (_mm256_mul_ps (c0, input), s1);
        out = _mm256_and_ps (out, _mm256_or_ps (_mm256_cmp_ps (out, snapHigh, _CMP_GT_OS),
                                                _mm256_cmp_ps (out, snapLow, _CMP_LT_OS)));
        const auto newV1 = _mm256_add_ps (_mm256_sub_ps (_mm256_mul_ps (c1, input), _mm256_mul_ps (d1, out)), s2);
        const auto newV2 = _mm256_sub_ps (_mm256_mul_ps (c2, input), _mm256_mul_ps (d2, out));

        // Whether the envelopes rest matters only under a clear cell: under a worn one it is
        // worked out when the head reaches a clear cell, or when the run ends.
        if (clear)
        {
            if (restUnknown)
            {
                atRest = envelopesAtZero();
                restUnknown = false;
            }

            if (atRest)
            {
                s1 = newV1;
                s2 = newV2;
                return out;
            }
        }

        auto e = _mm256_add_ps (attackedAmounts, _mm256_mul_ps (envelope, hold));
        e = _mm256_and_ps (e, _mm256_cmp_ps (wideAbsolute (e), tiny, _CMP_GT_OS));
        envelope = e;
        restUnknown = true;

        const auto tilted = _mm256_add_ps (_mm256_set1_ps (wanderNow), tilts);
        const auto gains = _mm256_max_ps (
            zero, _mm256_sub_ps (_mm256_sub_ps (one, e), _mm256_mul_ps (_mm256_mul_ps (wideAbsolute (tilted), e), two)));
        const auto runs = _mm256_cmp_ps (gains, threshold, _CMP_GE_OS);

        if (_mm256_movemask_ps (runs) == 0xff)
        {
            // Every band runs (the usual case on a worn tape): the selections keep nothing of
            // the old state. They would only turn a -0 state into +0, which the snap of the
            // band's next output cannot tell apart.
            s1 = newV1;
            s2 = newV2;
            return _mm256_mul_ps (out, gains);
        }

        s1 = _mm256_add_ps (_mm256_and_ps (newV1, runs), _mm256_andnot_ps (runs, s1));
        s2 = _mm256_add_ps (_mm256_and_ps (newV2, runs), _mm256_andnot_ps (runs, s2));
        return _mm256_and_ps (_mm256_mul_ps (out, gains), runs);
    }

    __attribute__ ((target ("avx"), always_inline)) void finish() noexcept
    {
        head.envelopesAtRest = restUnknown ? envelopesAtZero() : atRest;
        wideSplit (s1, run.s1);
        wideSplit (s2, run.s2);
        run.storeTo (head.bandFilters);
        _mm256_storeu_ps (head.laneEnvelope.data(), envelope);
    }
};

struct TapeHeadModel::WideReader::Fused
{
    TapeHeadModel& head;
    const float* samples;
    int length;
    const double* readPositions;
    const double* positionSeconds;
    const double* speeds;
    const float* wanderNoise;
    int recordedLength;
    float* bandSums;

    double step, phase, splice, lag;
    float wanderNow;
    Lanes lanes;
    __m256 amounts; // the decoded cell's lane amounts, attacked
    float flutter, crinkle, drag, spliced, dropout;
    bool clear;

    // Each sample's gained bands wait here and are summed eight at a time: the sums are off the
    // bank's recurrence, and gathered together they take a fraction of the instructions.
    __m256 pending[8];
    int numPending = 0, firstPending = 0;

    __attribute__ ((target ("avx"), always_inline)) Fused (TapeHeadModel& h, const ReadJob& job) noexcept
        : head (h), samples (job.tape->getReadPointer (0)), length (job.tape->getNumSamples()),
          readPositions (job.readPositions), positionSeconds (job.positionSeconds), speeds (job.speeds),
          wanderNoise (job.wanderNoise), recordedLength (job.recordedLength), bandSums (job.bandSums),
          step (h.inverseSampleRate), phase (h.wobblePhase), splice (h.spliceOffset), lag (h.dropoutLag),
          wanderNow (h.wander), lanes (h)
    {
        loadDecoded();
    }

    __attribute__ ((target ("avx"), always_inline)) void loadDecoded() noexcept
    {
        amounts = Lanes::attacked (head.laneAmounts.data());
        flutter = head.flutterSum;
        crinkle = head.crinkleSum;
        drag = head.dragSum;
        spliced = head.spliceSum;
        dropout = head.dropoutSum;
        clear = head.decodedCellClear;
    }

    __attribute__ ((target ("avx"), always_inline)) void settle (int i, const __m256& bands) noexcept
    {
        if (numPending == 0)
            firstPending = i;

        pending[numPending++] = bands;

        if (numPending == 8)
        {
            wideBandSums8 (pending, bandSums + firstPending);
            numPending = 0;
        }
    }

    __attribute__ ((target ("avx"), always_inline)) void read (int i, BeforeRead beforeRead) noexcept
    {
        static const TapeDefectCell emptyCell{};

        if (beforeRead.call != nullptr)
            recordedLength = beforeRead.call (beforeRead.context, i);

        const auto cellIndex = head.cellIndexFor (positionSeconds[i]);
        phase += step;

        if (phase > 1000.0)
            phase -= 1000.0;

        const auto& cell = cellIndex < (int)head.defects.size() ? head.defects[(size_t)cellIndex] : emptyCell;
        if (! holdsDecoded (head, cell))
        {
            head.decodeCell (cell);
            loadDecoded();
        }

        const auto offset = defectOffset (phase, speeds[i], flutter, crinkle, drag, spliced, dropout, splice, lag);

        const auto x = interpolatedTape (samples, length, readPositions[i] + offset + splice - 20.0 * lag);

        wanderNow = stepWander (wanderNow, wanderNoise[i]);

        if (recordedLength < 1)
        {
            // Sums to +0, as the narrow path's 0.
            settle (i, _mm256_setzero_ps());
            return;
        }

        settle (i, lanes.step (x, wanderNow, amounts, clear));
    }

    /** Sums what is left and hands the running state back to the head. */
    __attribute__ ((target ("avx"), always_inline)) void finish() noexcept
    {
        for (int k = 0; k < numPending; ++k)
            bandSums[firstPending + k] = wideBandSum (pending[k]) * 0.5f;

        head.dragAmount = head.dragSum;
        head.wobblePhase = phase;
        head.spliceOffset = splice;
        head.dropoutLag = lag;
        head.wander = wanderNow;
        lanes.finish();
    }
};

/** The scalar part of a read over one block: the tape sample and the wander of each sample,
    and the decoded cell's lane amounts wherever they change. */
struct TapeHeadModel::WideReader::Front
{
    alignas (32) float x[blockSize];
    alignas (32) double tapePositions[blockSize];
    float wander[blockSize];
    Segments segments;

    Source source() const noexcept { return {x, wander, 1, &segments}; }

    /** advanceDefects, readTape and the wander's step of samples from .. from + count of the
        job, leaving the head's running state where they end. */
    __attribute__ ((noinline)) void read (const ReadJob& job, int from, int count) noexcept
    {
        using Vec = TapeBandFilterBank::Vec;
        static const TapeDefectCell emptyCell{};
        auto& head = *job.head;
        const auto* samples = job.tape->getReadPointer (0);
        const auto length = job.tape->getNumSamples();
        const auto step = head.inverseSampleRate;
        auto phase = head.wobblePhase;
        auto splice = head.spliceOffset;
        auto lag = head.dropoutLag;
        auto wanderNow = head.wander;
        auto flutter = head.flutterSum, crinkle = head.crinkleSum, drag = head.dragSum, spliced = head.spliceSum,
             dropout = head.dropoutSum;

        segments.count = 0;
        segments.begin (head, 0);

        // The cell under the head is compared with the decoded one at a block's first sample
        // and wherever the head moves onto another cell; nothing else writes the map while a
        // block is read but a brush stroke, which is then heard a block later at most.
        auto lastWhole = std::numeric_limits<int>::min();
        bool offsetFree = false;

        for (int i = 0; i < count; ++i)
        {
            const auto n = from + i;
            const auto where = job.positionSeconds[n] * cellsPerSecond;
            const auto whole = std::abs (where) < 2.0e9 && head.cellCount > 0 ? (int)where
                                                                               : std::numeric_limits<int>::min();
            phase += step;

            if (phase > 1000.0)
                phase -= 1000.0;

            if (whole != lastWhole || whole == std::numeric_limits<int>::min())
            {
                lastWhole = whole;
                const auto cellIndex = head.cellIndexFor (job.positionSeconds[n]);
                const auto& cell =
                    cellIndex < (int)head.defects.size() ? head.defects[(size_t)cellIndex] : emptyCell;
                const bool sameCell =
                    head.decodedCellValid && Vec::fromRawArray (cell.lanes) == Vec::fromRawArray (head.decodedCell.lanes)
                    && Vec::fromRawArray (cell.lanes + 4) == Vec::fromRawArray (head.decodedCell.lanes + 4);

                if (! sameCell)
                {
                    head.decodeCell (cell);
                    flutter = head.flutterSum;
                    crinkle = head.crinkleSum;
                    drag = head.dragSum;
                    spliced = head.spliceSum;
                    dropout = head.dropoutSum;
                    segments.begin (head, i);
                }

                // A cell that moves no read: defectOffset gives 0 and leaves a splice shift and
                // dropout lag at rest where they are.
                offsetFree = ! (flutter > 0.001f) && ! (crinkle > 0.001f) && ! (drag > 0.001f)
                             && ! (spliced < -0.5f) && ! (dropout > 0.0f);
            }

            double q;

            if (offsetFree && splice == 0.0)
            {
                // defectOffset's steps for such a cell: no offset, the splice shift at rest and
                // the dropout lag on its way back to zero.
                splice = 0.0;

                if (lag == 0.0)
                {
                    lag = 0.0;
                }
                else
                {
                    lag += (0.0 - lag) * 0.0005;

                    if (__builtin_expect (std::abs (lag) < 1.0e-12, 0))
                        lag = 0.0;
                }

                q = job.readPositions[n] + 0.0 + 0.0 - 20.0 * lag;
            }
            else
            {
                const auto offset =
                    defectOffset (phase, job.speeds[n], flutter, crinkle, drag, spliced, dropout, splice, lag);
                q = job.readPositions[n] + offset + splice - 20.0 * lag;
            }

            tapePositions[i] = q;

            // stepWander, with its limits (which the walk never reaches from inside them) on a
            // branch, so that the walk's chain is one addition and one product long.
            const auto walked = ((job.wanderNoise[n] - 0.5f) * 0.002f + wanderNow) * 0.999f;
            wanderNow = walked >= -1.0f && walked <= 1.0f ? walked : juce::jlimit (-1.0f, 1.0f, walked);
            wander[i] = wanderNow;
        }

        interpolatedTapeRun (samples, length, tapePositions, x, count);
        segments.end (count);
        head.dragAmount = head.dragSum;
        head.wobblePhase = phase;
        head.spliceOffset = splice;
        head.dropoutLag = lag;
        head.wander = wanderNow;
    }
};

/** One head's band bank and envelopes over the samples Front worked out. */
struct TapeHeadModel::WideReader::Bank : Lanes
{
    __m256 bands[blockSize];

    __attribute__ ((target ("avx"), always_inline)) explicit Bank (TapeHeadModel& h) noexcept : Lanes (h) {}

    __attribute__ ((target ("avx"), always_inline)) void step (int i, float x, float wanderNow, const __m256& amounts,
                                                               bool clear) noexcept
    {
        bands[i] = Lanes::step (x, wanderNow, amounts, clear);
    }

    /** step over the samples from .. to of a block. */
    __attribute__ ((target ("avx"), always_inline)) void stepRange (const Source& source, int from, int to) noexcept
    {
        const auto& segments = *source.segments;

        for (int g = 0; g < segments.count; ++g)
        {
            const auto start = juce::jmax (from, segments.start[g]);
            const auto end = juce::jmin (to, segments.start[g + 1]);
            const auto amounts = Lanes::attacked (segments.amounts[g]);
            const auto clear = segments.clear[g];

            for (int i = start; i < end; ++i)
                step (i, source.x[i * source.stride], source.wander[i * source.stride], amounts, clear);
        }
    }

    /** The band sums of a block's samples, halved, as Fused gives them. */
    __attribute__ ((target ("avx"), always_inline)) void sum (float* bandSums, int count) const noexcept
    {
        int k = 0;

        for (; k + 8 <= count; k += 8)
            wideBandSums8 (bands + k, bandSums + k);

        for (; k < count; ++k)
            bandSums[k] = wideBandSum (bands[k]) * 0.5f;
    }
};

__attribute__ ((target ("avx"))) void TapeHeadModel::WideReader::stepPair (Bank& a, const Source& sourceA, int countA,
                                                                          Bank& b, const Source& sourceB,
                                                                          int countB) noexcept
{
    const auto common = juce::jmin (countA, countB);
    const auto& segmentsA = *sourceA.segments;
    const auto& segmentsB = *sourceB.segments;
    const auto strideA = sourceA.stride, strideB = sourceB.stride;

    // Both banks step in one loop, between the samples where either head's cell changes.
    int i = 0;

    for (int ga = 0, gb = 0; i < common;)
    {
        const auto endA = segmentsA.start[ga + 1], endB = segmentsB.start[gb + 1];
        const auto end = juce::jmin (endA, endB, common);
        const auto amountsA = Lanes::attacked (segmentsA.amounts[ga]);
        const auto amountsB = Lanes::attacked (segmentsB.amounts[gb]);
        const auto clearA = segmentsA.clear[ga], clearB = segmentsB.clear[gb];

        for (; i < end; ++i)
        {
            a.step (i, sourceA.x[i * strideA], sourceA.wander[i * strideA], amountsA, clearA);
            b.step (i, sourceB.x[i * strideB], sourceB.wander[i * strideB], amountsB, clearB);
        }

        ga += i == endA ? 1 : 0;
        gb += i == endB ? 1 : 0;
    }

    // The longer run's rest alone.
    a.stepRange (sourceA, i, countA);
    b.stepRange (sourceB, i, countB);
}

/** Front for four heads at once, one head per lane of a register: the splice shift, the dropout
    lag, the wobble phase, the wander and the tape sample of each head step side by side, so
    that four heads' chains from one sample to the next overlap, and their work is done in a
    quarter of the instructions. Each lane does what Front does for its head, operation for
    operation; only where a cell moves the read by flutter, crinkle or drag is that lane's shift
    worked out on its own. The tape samples and wanders stay in lanes: a bank reads its head's
    with a stride. */
struct TapeHeadModel::WideReader::FrontLanes
{
    static constexpr int numLanes = 4;
    alignas (32) double readAt[blockSize][numLanes];
    alignas (32) float noise[blockSize][numLanes];
    alignas (32) float x[blockSize][numLanes];
    alignas (32) float wander[blockSize][numLanes];
    Segments segments[numLanes];

    Source source (int lane) const noexcept { return {&x[0][lane], &wander[0][lane], numLanes, &segments[lane]}; }

    static void prefetchCell (const TapeHeadModel& head, double seconds) noexcept
    {
        const auto cellIndex = head.cellIndexFor (seconds);

        if (cellIndex < (int)head.defects.size())
            __builtin_prefetch (head.defects[(size_t)cellIndex].lanes);
    }

    /** The samples of a block at which Front looks at the cell under the head: its first, and
        every one whose whole cell number differs from the sample before (or has none). */
    __attribute__ ((target ("avx"), always_inline)) static uint64_t cellChecks (const TapeHeadModel& head,
                                                                               const double* seconds,
                                                                               int count) noexcept
    {
        constexpr auto none = std::numeric_limits<int>::min();
        alignas (16) int wholes[blockSize + 4];
        wholes[0] = none;
        int i = 0;

        if (head.cellCount > 0)
        {
            const auto scale = _mm256_set1_pd (cellsPerSecond), limit = _mm256_set1_pd (2.0e9),
                       sign = _mm256_set1_pd (-0.0);
            const auto noneLanes = _mm_set1_epi32 (none);

            for (; i + 4 <= count; i += 4)
            {
                const auto where = _mm256_mul_pd (_mm256_loadu_pd (seconds + i), scale);
                const auto inside =
                    _mm256_castpd_ps (_mm256_cmp_pd (_mm256_andnot_pd (sign, where), limit, _CMP_LT_OQ));
                const auto inside32 = _mm_castps_si128 (_mm_shuffle_ps (_mm256_castps256_ps128 (inside),
                                                                        _mm256_extractf128_ps (inside, 1), 0x88));
                const auto whole = _mm_or_si128 (_mm_and_si128 (inside32, _mm256_cvttpd_epi32 (where)),
                                                 _mm_andnot_si128 (inside32, noneLanes));
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (wholes + 1 + i), whole);
            }
        }

        for (; i < count; ++i)
        {
            const auto where = seconds[i] * cellsPerSecond;
            wholes[1 + i] = std::abs (where) < 2.0e9 && head.cellCount > 0 ? (int)where : none;
        }

        uint64_t checks = 0;
        i = 0;

        for (; i + 4 <= count; i += 4)
        {
            const auto now = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (wholes + 1 + i));
            const auto before = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (wholes + i));
            const auto same =
                _mm_andnot_si128 (_mm_cmpeq_epi32 (now, _mm_set1_epi32 (none)), _mm_cmpeq_epi32 (now, before));
            checks |= (uint64_t)(~_mm_movemask_ps (_mm_castsi128_ps (same)) & 0xf) << i;
        }

        for (; i < count; ++i)
            if (wholes[1 + i] != wholes[i] || wholes[1 + i] == none)
                checks |= (uint64_t)1 << i;

        // The cells the head moves onto later in the block are fetched meanwhile: the maps of
        // many heads do not stay in the cache.
        for (auto later = checks & ~(uint64_t)1; later != 0; later &= later - 1)
            prefetchCell (head, seconds[__builtin_ctzll (later)]);

        return checks;
    }

    /** The running state of the four heads' front passes over a block, and one sample's step. */
    struct Walk
    {
        FrontLanes& lanes;
        TapeHeadModel* const* heads;
        const float* const* tapes;
        const int* lengths;
        const double* const* speeds;
        __m256d phase, splice, lag, step;
        __m128 wanderNow;
        __m128i lastInside;

        __attribute__ ((target ("avx"), always_inline)) Walk (FrontLanes& l, TapeHeadModel* const* h,
                                                               const float* const* t, const int* n,
                                                               const double* const* s) noexcept
            : lanes (l), heads (h), tapes (t), lengths (n), speeds (s)
        {
            phase = _mm256_setr_pd (h[0]->wobblePhase, h[1]->wobblePhase, h[2]->wobblePhase, h[3]->wobblePhase);
            splice = _mm256_setr_pd (h[0]->spliceOffset, h[1]->spliceOffset, h[2]->spliceOffset, h[3]->spliceOffset);
            lag = _mm256_setr_pd (h[0]->dropoutLag, h[1]->dropoutLag, h[2]->dropoutLag, h[3]->dropoutLag);
            wanderNow = _mm_setr_ps (h[0]->wander, h[1]->wander, h[2]->wander, h[3]->wander);
            step = _mm256_setr_pd (h[0]->inverseSampleRate, h[1]->inverseSampleRate, h[2]->inverseSampleRate,
                                   h[3]->inverseSampleRate);
            lastInside = _mm_setr_epi32 (n[0] - 2, n[1] - 2, n[2] - 2, n[3] - 2);
        }

        /** One sample of the four heads. Shifted: some lane's cell moves the read by flutter,
            crinkle or drag. Moving: some lane's splice shift is not at its target. */
        __attribute__ ((target ("avx"), always_inline)) void readOne (int i, bool shifted, bool moving,
                                                                      const __m256d& spliceTarget,
                                                                      const __m256d& lagTarget) noexcept
        {
            auto& x = lanes.x;
            auto& wander = lanes.wander;
            const auto& readAt = lanes.readAt;
            const auto& noise = lanes.noise;
            const auto wrap = _mm256_set1_pd (1000.0), spliceRate = _mm256_set1_pd (0.05),
                       lagRate = _mm256_set1_pd (0.0005), snap = _mm256_set1_pd (1.0e-12),
                       twenty = _mm256_set1_pd (20.0), sign = _mm256_set1_pd (-0.0);
            const auto half = _mm_set1_ps (0.5f), walkScale = _mm_set1_ps (0.002f), walkKeep = _mm_set1_ps (0.999f),
                       lowest = _mm_set1_ps (-1.0f), highest = _mm_set1_ps (1.0f);

            // The wrap subtracts 1000 where the phase passed it and 0 (which changes no value)
            // elsewhere: a blend, which the compiler would turn into a branch per lane.
            phase = _mm256_add_pd (phase, step);
            phase = _mm256_sub_pd (phase, _mm256_and_pd (_mm256_cmp_pd (phase, wrap, _CMP_GT_OQ), wrap));

            auto offset = _mm256_setzero_pd();

            if (shifted)
            {
                alignas (32) double phases[numLanes], offsets[numLanes];
                _mm256_store_pd (phases, phase);

                for (int h = 0; h < numLanes; ++h)
                    offsets[h] = defectShift (phases[h], speeds[h][i], heads[h]->flutterSum, heads[h]->crinkleSum,
                                              heads[h]->dragSum);

                offset = _mm256_load_pd (offsets);
            }

            if (moving)
            {
                // At the target it stays there; on its way it snaps onto it from close by.
                const auto rest = _mm256_cmp_pd (splice, spliceTarget, _CMP_EQ_OQ);
                const auto next =
                    _mm256_add_pd (splice, _mm256_mul_pd (_mm256_sub_pd (spliceTarget, splice), spliceRate));
                const auto close = _mm256_cmp_pd (_mm256_andnot_pd (sign, _mm256_sub_pd (next, spliceTarget)), snap,
                                                  _CMP_LT_OQ);
                const auto onto = _mm256_or_pd (rest, close);
                splice = _mm256_or_pd (_mm256_and_pd (onto, spliceTarget), _mm256_andnot_pd (onto, next));
            }

            // A lag resting at a target of 0 takes the same step to +0 as the one on its way;
            // the snap of tiny values (to +0) is a branch, off the chain from sample to sample.
            const auto nextLag = _mm256_add_pd (lag, _mm256_mul_pd (_mm256_sub_pd (lagTarget, lag), lagRate));
            const auto tinyLag = _mm256_cmp_pd (_mm256_andnot_pd (sign, nextLag), snap, _CMP_LT_OQ);
            const auto snapped = _mm256_castpd_si256 (_mm256_and_pd (tinyLag, nextLag));
            lag = __builtin_expect (_mm256_testz_si256 (snapped, snapped) == 0, 0) ? _mm256_andnot_pd (tinyLag, nextLag)
                                                                                   : nextLag;

            const auto q = _mm256_sub_pd (_mm256_add_pd (_mm256_add_pd (_mm256_load_pd (readAt[i]), offset), splice),
                                          _mm256_mul_pd (twenty, lag));

            // interpolatedTape in lanes where every lane's position lies inside its tape with a
            // sample after it.
            const auto index = _mm256_cvttpd_epi32 (q);
            const auto outside =
                _mm_or_si128 (_mm_cmpgt_epi32 (_mm_setzero_si128(), index), _mm_cmpgt_epi32 (index, lastInside));

            if (__builtin_expect (_mm_movemask_epi8 (outside) != 0, 0))
            {
                alignas (32) double positions[numLanes];
                _mm256_store_pd (positions, q);

                for (int h = 0; h < numLanes; ++h)
                    x[i][h] = interpolatedTape (tapes[h], lengths[h], positions[h]);
            }
            else
            {
                const auto frac = _mm256_cvtpd_ps (_mm256_sub_pd (q, _mm256_cvtepi32_pd (index)));
                alignas (16) int at[numLanes];
                _mm_store_si128 (reinterpret_cast<__m128i*> (at), index);
                // Each lane's sample and the one after it in one load (an unaligned load that may
                // alias the floats: a double's load would be neither).
                const auto pair = [] (const float* from) noexcept
                { return _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i_u*> (from))); };
                const auto p0 = pair (tapes[0] + at[0]), p1 = pair (tapes[1] + at[1]);
                const auto p2 = pair (tapes[2] + at[2]), p3 = pair (tapes[3] + at[3]);
                const auto low = _mm_unpacklo_ps (p0, p1), high = _mm_unpacklo_ps (p2, p3);
                const auto current = _mm_movelh_ps (low, high), next = _mm_movehl_ps (high, low);
                _mm_store_ps (x[i], _mm_add_ps (current, _mm_mul_ps (_mm_sub_ps (next, current), frac)));
            }

            // stepWander, its limits on a branch as in Front.
            const auto walked = _mm_mul_ps (
                _mm_add_ps (_mm_mul_ps (_mm_sub_ps (_mm_load_ps (noise[i]), half), walkScale), wanderNow), walkKeep);
            const auto inside = _mm_and_ps (_mm_cmpge_ps (walked, lowest), _mm_cmple_ps (walked, highest));
            wanderNow = walked;

            if (__builtin_expect (_mm_movemask_ps (inside) != 0xf, 0))
            {
                alignas (16) float values[numLanes];
                _mm_store_ps (values, walked);

                for (auto& v : values)
                    v = v >= -1.0f && v <= 1.0f ? v : juce::jlimit (-1.0f, 1.0f, v);

                wanderNow = _mm_load_ps (values);
            }

            _mm_store_ps (wander[i], wanderNow);
}
    };

    __attribute__ ((target ("avx"), noinline)) void read (const ReadJob* jobs, int from, int count) noexcept
    {
        static_assert (blockSize <= 64, "one bit a sample");
        static const TapeDefectCell emptyCell{};
        TapeHeadModel* heads[numLanes];
        const float* tapes[numLanes];
        int lengths[numLanes];
        const double* seconds[numLanes];
        const double* speeds[numLanes];
        uint64_t checksOf[numLanes];
        uint64_t anyCheck = 0;

        for (int h = 0; h < numLanes; ++h)
        {
            heads[h] = jobs[h].head;
            tapes[h] = jobs[h].tape->getReadPointer (0);
            lengths[h] = jobs[h].tape->getNumSamples();
            seconds[h] = jobs[h].positionSeconds + from;
            speeds[h] = jobs[h].speeds + from;
            checksOf[h] = cellChecks (*heads[h], seconds[h], count);
            anyCheck |= checksOf[h];
            segments[h].count = 0;
            segments[h].begin (*heads[h], 0);
        }

        // The read positions and the wander's draws turned into lanes, four samples at a time.
        {
            const double* at[numLanes];
            const float* draws[numLanes];

            for (int h = 0; h < numLanes; ++h)
            {
                at[h] = jobs[h].readPositions + from;
                draws[h] = jobs[h].wanderNoise + from;
            }

            int i = 0;

            for (; i + 4 <= count; i += 4)
            {
                const auto r0 = _mm256_loadu_pd (at[0] + i), r1 = _mm256_loadu_pd (at[1] + i),
                           r2 = _mm256_loadu_pd (at[2] + i), r3 = _mm256_loadu_pd (at[3] + i);
                const auto t0 = _mm256_unpacklo_pd (r0, r1), t1 = _mm256_unpackhi_pd (r0, r1),
                           t2 = _mm256_unpacklo_pd (r2, r3), t3 = _mm256_unpackhi_pd (r2, r3);
                _mm256_store_pd (readAt[i], _mm256_permute2f128_pd (t0, t2, 0x20));
                _mm256_store_pd (readAt[i + 1], _mm256_permute2f128_pd (t1, t3, 0x20));
                _mm256_store_pd (readAt[i + 2], _mm256_permute2f128_pd (t0, t2, 0x31));
                _mm256_store_pd (readAt[i + 3], _mm256_permute2f128_pd (t1, t3, 0x31));

                auto n0 = _mm_loadu_ps (draws[0] + i), n1 = _mm_loadu_ps (draws[1] + i);
                auto n2 = _mm_loadu_ps (draws[2] + i), n3 = _mm_loadu_ps (draws[3] + i);
                _MM_TRANSPOSE4_PS (n0, n1, n2, n3);
                _mm_store_ps (noise[i], n0);
                _mm_store_ps (noise[i + 1], n1);
                _mm_store_ps (noise[i + 2], n2);
                _mm_store_ps (noise[i + 3], n3);
            }

            for (; i < count; ++i)
                for (int h = 0; h < numLanes; ++h)
                {
                    readAt[i][h] = at[h][i];
                    noise[i][h] = draws[h][i];
                }
        }

        alignas (32) double lagTargets[numLanes], spliceTargets[numLanes];
        bool shifts[numLanes];

        const auto takeCell = [&] (int h)
        {
            const auto& head = *heads[h];
            shifts[h] = shiftsRead (head.flutterSum, head.crinkleSum, head.dragSum);
            spliceTargets[h] = spliceTargetOf (head.dragSum, head.spliceSum);
            lagTargets[h] = lagTargetOf (head.dropoutSum);
        };

        for (int h = 0; h < numLanes; ++h)
            takeCell (h);

        Walk walk (*this, heads, tapes, lengths, speeds);
        int i = 0;

        while (i < count)
        {
            // The cells under the heads that look at theirs at this sample.
            for (int h = 0; h < numLanes; ++h)
            {
                if ((checksOf[h] >> i & 1) == 0)
                    continue;

                auto& head = *heads[h];
                const auto cellIndex = head.cellIndexFor (seconds[h][i]);
                const auto& cell = cellIndex < (int)head.defects.size() ? head.defects[(size_t)cellIndex] : emptyCell;

                // The head moves onto a neighbour next, whichever way the tape runs: fetched
                // meanwhile, as the maps of many heads do not stay in the cache.
                if (cellIndex < (int)head.defects.size())
                {
                    const auto last = (int)head.defects.size() - 1;
                    __builtin_prefetch (head.defects[(size_t)(cellIndex == last ? 0 : cellIndex + 1)].lanes);
                    __builtin_prefetch (head.defects[(size_t)(cellIndex == 0 ? last : cellIndex - 1)].lanes);
                }
                if (! holdsDecoded (head, cell))
                {
                    head.decodeCell (cell);
                    segments[h].begin (head, i);
                    takeCell (h);
                }
            }

            // Up to the next sample where a head looks at its cell again.
            const auto later = i + 1 < 64 ? anyCheck >> (i + 1) << (i + 1) : 0;
            const auto end = later != 0 ? juce::jmin (count, __builtin_ctzll (later)) : count;
            const auto spliceTarget = _mm256_load_pd (spliceTargets);
            const auto lagTarget = _mm256_load_pd (lagTargets);
            const bool shifted = shifts[0] || shifts[1] || shifts[2] || shifts[3];
            const bool moving = _mm256_movemask_pd (_mm256_cmp_pd (walk.splice, spliceTarget, _CMP_EQ_OQ)) != 0xf;

            // Every splice shift at its target stays there, one step after another.
            if (! moving)
                walk.splice = spliceTarget;

            if (shifted)
                for (; i < end; ++i)
                    walk.readOne (i, true, moving, spliceTarget, lagTarget);
            else if (moving)
                for (; i < end; ++i)
                    walk.readOne (i, false, true, spliceTarget, lagTarget);
            else
                for (; i < end; ++i)
                    walk.readOne (i, false, false, spliceTarget, lagTarget);
        }

        alignas (32) double phases[numLanes], splices[numLanes], lags[numLanes];
        alignas (16) float wanders[numLanes];
        _mm256_store_pd (phases, walk.phase);
        _mm256_store_pd (splices, walk.splice);
        _mm256_store_pd (lags, walk.lag);
        _mm_store_ps (wanders, walk.wanderNow);

        for (int h = 0; h < numLanes; ++h)
        {
            auto& head = *heads[h];

            // The next block looks at the cell under its first sample first.
            if (from + count < jobs[h].numSamples)
                prefetchCell (head, seconds[h][count]);

            segments[h].end (count);
            head.dragAmount = head.dragSum;
            head.wobblePhase = phases[h];
            head.spliceOffset = splices[h];
            head.dropoutLag = lags[h];
            head.wander = wanders[h];
        }
    }
};

__attribute__ ((target ("avx"))) void TapeHeadModel::readRunWideFour (const ReadJob* jobs) noexcept
{
    constexpr auto blockSize = WideReader::blockSize;
    WideReader::FrontLanes front;
    WideReader::Bank b0 (*jobs[0].head), b1 (*jobs[1].head), b2 (*jobs[2].head), b3 (*jobs[3].head);
    WideReader::Bank* banks[] = {&b0, &b1, &b2, &b3};
    const auto numSamples = jobs[0].numSamples;

    for (int from = 0; from < numSamples; from += blockSize)
    {
        const auto count = juce::jmin (blockSize, numSamples - from);
        front.read (jobs, from, count);
        WideReader::stepPair (b0, front.source (0), count, b1, front.source (1), count);
        WideReader::stepPair (b2, front.source (2), count, b3, front.source (3), count);

        for (int h = 0; h < 4; ++h)
            banks[h]->sum (jobs[h].bandSums + from, count);
    }

    for (auto* bank : banks)
        bank->finish();
}

__attribute__ ((target ("avx"))) void TapeHeadModel::readRunWide (const ReadJob& job, BeforeRead beforeRead) noexcept
{
    if (beforeRead.call != nullptr)
    {
        WideReader::Fused reader (*this, job);

        for (int i = 0; i < job.numSamples; ++i)
            reader.read (i, beforeRead);

        reader.finish();
        return;
    }

    constexpr auto blockSize = WideReader::blockSize;
    WideReader::Front front;
    WideReader::Bank bank (*this);

    for (int from = 0; from < job.numSamples; from += blockSize)
    {
        const auto count = juce::jmin (blockSize, job.numSamples - from);
        front.read (job, from, count);

        // A track never written plays no signal, only hiss: its bank stands still.
        if (job.recordedLength < 1)
        {
            std::fill (job.bandSums + from, job.bandSums + from + count, 0.0f);
            continue;
        }

        bank.stepRange (front.source(), 0, count);
        bank.sum (job.bandSums + from, count);
    }

    bank.finish();
}

__attribute__ ((target ("avx"))) void TapeHeadModel::readRunWidePair (const ReadJob& first,
                                                                      const ReadJob& second) noexcept
{
    // Plays nothing on a tape never written: the single read handles that.
    if (first.recordedLength < 1 || second.recordedLength < 1)
    {
        first.head->readRunWide (first, {nullptr, nullptr});
        second.head->readRunWide (second, {nullptr, nullptr});
        return;
    }

    constexpr auto blockSize = WideReader::blockSize;
    WideReader::Front frontA, frontB;
    WideReader::Bank a (*first.head), b (*second.head);
    const auto longest = juce::jmax (first.numSamples, second.numSamples);

    for (int from = 0; from < longest; from += blockSize)
    {
        const auto countA = juce::jlimit (0, blockSize, first.numSamples - from);
        const auto countB = juce::jlimit (0, blockSize, second.numSamples - from);

        if (countA > 0)
            frontA.read (first, from, countA);

        if (countB > 0)
            frontB.read (second, from, countB);

        WideReader::stepPair (a, frontA.source(), countA, b, frontB.source(), countB);

        if (countA > 0)
            a.sum (first.bandSums + from, countA);

        if (countB > 0)
            b.sum (second.bandSums + from, countB);
    }

    a.finish();
    b.finish();
}
#endif

void TapeHeadModel::readRunTogether (const ReadJob* jobs, int numJobs) noexcept
{
    int j = 0;

#if JUCE_USE_SSE_INTRINSICS && defined(__GNUC__)
    // Two heads in one loop: each read waits on its own bank's last step, and the other head's
    // work fills that wait.
    if (hasWideRegisters())
    {
        // Four heads' front passes in lanes, where all four read runs of one length on tapes
        // written, as a group of tracks does.
        for (; j + 3 < numJobs; j += 4)
        {
            const auto* four = jobs + j;
            bool alike = four[0].numSamples > 0;

            for (int k = 0; k < 4; ++k)
                alike = alike && four[k].numSamples == four[0].numSamples && four[k].recordedLength >= 1
                        && four[k].tape->getNumSamples() >= 2 && four[k].tape->getNumChannels() >= 1;

            if (! alike)
                break;

            readRunWideFour (four);
        }

        for (; j + 1 < numJobs; j += 2)
            if (jobs[j].numSamples > 0 && jobs[j + 1].numSamples > 0)
                readRunWidePair (jobs[j], jobs[j + 1]);
            else
                for (int k = j; k < j + 2; ++k)
                    jobs[k].head->readRun (*jobs[k].tape, jobs[k].readPositions, jobs[k].positionSeconds,
                                           jobs[k].speeds, jobs[k].wanderNoise, jobs[k].recordedLength,
                                           jobs[k].bandSums, jobs[k].numSamples);
    }
#endif

    for (; j < numJobs; ++j)
        jobs[j].head->readRun (*jobs[j].tape, jobs[j].readPositions, jobs[j].positionSeconds, jobs[j].speeds,
                               jobs[j].wanderNoise, jobs[j].recordedLength, jobs[j].bandSums, jobs[j].numSamples);
}

float TapeHeadModel::finishSample (float bandSum, float hissTerm) noexcept
{
    auto y = deEmphasisFilter.process (bandSum);
    y = headBumpFilter.process (y);
    y = formatLowShelf.process (y);
    y = formatPeak.process (y);
    y = formatHighShelf.process (y);
    return finishAfterChain (y, hissTerm);
}

void TapeHeadModel::filterChain (float* samples, int numSamples) noexcept
{
    // All five sections in one loop, so that the sections of neighbouring samples overlap
    // instead of each section waiting on its own previous output.
    auto& f1 = deEmphasisFilter;
    auto& f2 = headBumpFilter;
    auto& f3 = formatLowShelf;
    auto& f4 = formatPeak;
    auto& f5 = formatHighShelf;

    if (f1.identity || f2.identity || f3.identity || f4.identity || f5.identity)
    {
        f1.processBlock (samples, numSamples);
        f2.processBlock (samples, numSamples);
        f3.processBlock (samples, numSamples);
        f4.processBlock (samples, numSamples);
        f5.processBlock (samples, numSamples);
        return;
    }

    TapeBiquad::Section s1 (f1), s2 (f2), s3 (f3), s4 (f4), s5 (f5);

    for (int i = 0; i < numSamples; ++i)
        samples[i] = s5.process (s4.process (s3.process (s2.process (s1.process (samples[i])))));

    s1.storeTo (f1);
    s2.storeTo (f2);
    s3.storeTo (f3);
    s4.storeTo (f4);
    s5.storeTo (f5);
}

void TapeHeadModel::finishRun (float* samples, const float* hissTerms, const bool* thumpAt, int numSamples) noexcept
{
    auto& f1 = deEmphasisFilter;
    auto& f2 = headBumpFilter;
    auto& f3 = formatLowShelf;
    auto& f4 = formatPeak;
    auto& f5 = formatHighShelf;

    if (f1.identity || f2.identity || f3.identity || f4.identity || f5.identity || bandwidth.isSmoothing())
    {
        filterChain (samples, numSamples);

        for (int i = 0; i < numSamples; ++i)
        {
            if (thumpAt[i])
                spliceThump = 1.0f;

            samples[i] = finishAfterChain (samples[i], hissTerms[i]);
        }

        return;
    }

    // The usual case in one loop: the five sections, the bandwidth low-pass and the hiss.
    TapeBiquad::Section s1 (f1), s2 (f2), s3 (f3), s4 (f4), s5 (f5);
    const auto coefficient = getBandwidthCoefficient (bandwidth.getNextValue());
    auto state = bandwidthState;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto y = s5.process (s4.process (s3.process (s2.process (s1.process (samples[i])))));
        state += coefficient * (y - state);
        state = std::abs (state) < 1.0e-30f ? 0.0f : state;
        auto out = state + hissTerms[i];

        if (thumpAt[i])
            spliceThump = 1.0f;

        if (spliceThump > 0.001f)
        {
            out = juce::jmax (0.0f, 1.0f - spliceThump * spliceThump * spliceThump) * out +
                  std::sin (spliceThump * 3.14159f) * 0.05f;
            spliceThump *= 0.992f;
        }

        samples[i] = out;
    }

    // The ramp stood still: one step or many leave it where it is.
    for (int i = 1; i < numSamples; ++i)
        bandwidth.getNextValue();

    bandwidthState = state;
    s1.storeTo (f1);
    s2.storeTo (f2);
    s3.storeTo (f3);
    s4.storeTo (f4);
    s5.storeTo (f5);
}

bool TapeHeadModel::canFinishRunTogether (const bool* thumpAt, int numSamples) const noexcept
{
#if ! JUCE_USE_SSE_INTRINSICS
    return false;
#endif

    const auto designed = ! (deEmphasisFilter.identity || headBumpFilter.identity || formatLowShelf.identity ||
                             formatPeak.identity || formatHighShelf.identity);

    if (! designed || bandwidth.isSmoothing() || spliceThump > 0.001f)
        return false;

    return std::none_of (thumpAt, thumpAt + numSamples, [] (bool thump) { return thump; });
}

void TapeHeadModel::finishRunTogether (TapeHeadModel* const* heads, float* const* samples,
                                       const float* const* hissTerms, int numHeads, int numSamples) noexcept
{
#if JUCE_USE_SSE_INTRINSICS
    // finishRun's usual case on four lanes, one head per lane.
    using Lanes = TapeBiquadLanes;
    numHeads = juce::jmin (numHeads, Lanes::numLanes);
    std::array<std::array<TapeBiquad*, Lanes::numLanes>, 5> filters{};

    for (int h = 0; h < numHeads; ++h)
    {
        auto& m = *heads[h];
        filters[0][(size_t)h] = &m.deEmphasisFilter;
        filters[1][(size_t)h] = &m.headBumpFilter;
        filters[2][(size_t)h] = &m.formatLowShelf;
        filters[3][(size_t)h] = &m.formatPeak;
        filters[4][(size_t)h] = &m.formatHighShelf;
    }

    Lanes sections[] = {{filters[0].data(), numHeads}, {filters[1].data(), numHeads}, {filters[2].data(), numHeads},
                        {filters[3].data(), numHeads}, {filters[4].data(), numHeads}};

    alignas (16) float values[2][Lanes::numLanes] = {};

    for (int h = 0; h < numHeads; ++h)
    {
        auto& m = *heads[h];
        values[0][h] = m.getBandwidthCoefficient (m.bandwidth.getNextValue());
        values[1][h] = m.bandwidthState;
    }

    const auto coefficient = _mm_load_ps (values[0]);
    auto state = _mm_load_ps (values[1]);
    const auto restHigh = _mm_set1_ps (1.0e-30f), restLow = _mm_set1_ps (-1.0e-30f);

    const auto step = [&] (__m128 x, __m128 hiss)
    {
        for (auto& section : sections)
            x = section.process (x);

        state = _mm_add_ps (state, _mm_mul_ps (coefficient, _mm_sub_ps (x, state)));
        // |state| < 1e-30 snaps to +0; a NaN stays what it is.
        state = _mm_andnot_ps (_mm_and_ps (_mm_cmplt_ps (state, restHigh), _mm_cmpgt_ps (state, restLow)), state);
        return _mm_add_ps (state, hiss);
    };

    int i = 0;

    for (; i + 4 <= numSamples; i += 4)
    {
        __m128 x[4], n[4];
        Lanes::loadTransposed (samples, numHeads, i, x);
        Lanes::loadTransposed (hissTerms, numHeads, i, n);

        for (int k = 0; k < 4; ++k)
            x[k] = step (x[k], n[k]);

        Lanes::storeTransposed (samples, numHeads, i, x);
    }

    for (; i < numSamples; ++i)
        Lanes::storeSample (samples, numHeads, i,
                            step (Lanes::loadSample (samples, numHeads, i), Lanes::loadSample (hissTerms, numHeads, i)));

    _mm_store_ps (values[1], state);

    for (int h = 0; h < numHeads; ++h)
    {
        auto& m = *heads[h];

        // The ramp stood still: one step or many leave it where it is.
        for (int k = 1; k < numSamples; ++k)
            m.bandwidth.getNextValue();

        m.bandwidthState = values[1][h];
    }

    for (size_t f = 0; f < filters.size(); ++f)
        sections[f].storeTo (filters[f].data(), numHeads);
#else
    // Never called: canFinishRunTogether says no without the intrinsics.
    juce::ignoreUnused (heads, samples, hissTerms, numHeads, numSamples);
    jassertfalse;
#endif
}

float TapeHeadModel::finishAfterChain (float y, float hissTerm) noexcept
{
    const auto coefficient = getBandwidthCoefficient (bandwidth.getNextValue());
    bandwidthState += coefficient * (y - bandwidthState);
    bandwidthState = std::abs (bandwidthState) < 1.0e-30f ? 0.0f : bandwidthState;

    auto out = bandwidthState + hissTerm;

    if (spliceThump > 0.001f)
    {
        out = juce::jmax (0.0f, 1.0f - spliceThump * spliceThump * spliceThump) * out +
              std::sin (spliceThump * 3.14159f) * 0.05f;
        spliceThump *= 0.992f;
    }

    return out;
}
