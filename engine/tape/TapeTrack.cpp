#include "engine/tape/TapeTrack.h"

#include "engine/tape/SharedTapeSample.h"
#include "platform/ProcessorFeatures.h"
#include "engine/tape/TapeBiquadLanes.h"

#include "engine/tape/TapeReelSize.h"

#if JUCE_USE_SSE_INTRINSICS
 #include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace
{
constexpr int writeKernelHalfWidth = 8;
constexpr int writeKernelTaps = 2 * writeKernelHalfWidth + 1;

/** The write kernel padded to a multiple of eight taps, so that its loops run in whole SIMD
    registers; the padding taps sit beyond the kernel (their weights are never used). */
constexpr int writeKernelPadded = (writeKernelTaps + 7) / 8 * 8;

/** Half the cos and sin of the Blackman window's first angle, and the cos and sin of its second,
    at every whole tap offset j from 0 to the half width, so that a write at a fractional position
    needs one sine and cosine: cos (a (j + d)) = cos (a j) cos (a d) - sin (a j) sin (a d). The
    taps at -j take the same products (the cosines are even, the sines odd), and halving is
    exact, so the window's factor of 0.5 goes into the table. */
struct WriteKernelTable
{
    WriteKernelTable()
    {
        for (int j = 0; j <= writeKernelHalfWidth; ++j)
        {
            const auto offset = (double)j;
            halfCos1[j] = 0.5f * (float)std::cos (juce::MathConstants<double>::twoPi * offset / 16.0);
            halfSin1[j] = 0.5f * (float)std::sin (juce::MathConstants<double>::twoPi * offset / 16.0);
            cos2[j] = (float)std::cos (2.0 * juce::MathConstants<double>::twoPi * offset / 16.0);
            sin2[j] = (float)std::sin (2.0 * juce::MathConstants<double>::twoPi * offset / 16.0);
        }
    }

    float halfCos1[writeKernelHalfWidth + 1];
    float halfSin1[writeKernelHalfWidth + 1];
    float cos2[writeKernelHalfWidth + 1];
    float sin2[writeKernelHalfWidth + 1];
};

const WriteKernelTable writeKernelTable;

/** sin and cos of an angle within +-pi/8 (the window's angle at a fractional write position)
    to within 1e-12, from their series: cheaper than the library's general functions. For a
    double or a vector of them. */
template <typename Value>
__attribute__ ((always_inline)) inline void sinCosOfSmallAngle (const Value& a, Value& sine, Value& cosine) noexcept
{
    const Value a2 = a * a;
    // The first term left out stays below 1e-12: far finer than the float taps need.
    sine = a * (1.0 + a2 * (-1.0 / 6.0 + a2 * (1.0 / 120.0 + a2 * (-1.0 / 5040.0 + a2 * (1.0 / 362880.0 +
                                                                                       a2 * (-1.0 / 39916800.0))))));
    cosine =
        1.0 + a2 * (-0.5 + a2 * (1.0 / 24.0 + a2 * (-1.0 / 720.0 + a2 * (1.0 / 40320.0 + a2 * (-1.0 / 3628800.0)))));
}

/** Adds a write's taps to the tape. Where the processor has SSE they go four at a time: a
    save's copy that overlaps a write is thrown away through the track's write sequence, so
    the samples need not change one by one. ThreadSanitizer still sees each sample's own
    atomic add. */
inline void addKernel (float* at, const float* products) noexcept
{
#if JUCE_USE_SSE_INTRINSICS && ! defined(__SANITIZE_THREAD__)
    int tap = 0;

    for (; tap + 4 <= writeKernelTaps; tap += 4)
        _mm_storeu_ps (at + tap, _mm_add_ps (_mm_loadu_ps (at + tap), _mm_load_ps (products + tap)));

    for (; tap < writeKernelTaps; ++tap)
        SharedTapeSample::add (at + tap, products[tap]);
#else
    for (int tap = 0; tap < writeKernelTaps; ++tap)
        SharedTapeSample::add (at + tap, products[tap]);
#endif
}

/** How many writes' kernels a run works out together. */
constexpr int writeKernelBatch = 8;

/** The taps one elastic write adds to the tape, times the written value, and where they start.
    The products sit between -0s (the padding taps too): adding -0 leaves every value as it is,
    +0 and -0 included, so that a register's width of the kernel adds to sixteen samples of the
    tape wherever it starts among them. */
struct WriteKernel
{
    static constexpr int lead = 16, trail = 8;

    WriteKernel() noexcept
    {
        std::fill (std::begin (before), std::end (before), -0.0f);
        std::fill (std::begin (products), std::end (products), -0.0f);
        std::fill (std::begin (after), std::end (after), -0.0f);
    }

    /** Where the padded kernel's tap lies in memory, for taps from -lead up to
        writeKernelPadded + trail. */
    const char* tapBytes (int tap) const noexcept
    {
        return reinterpret_cast<const char*> (this) + offsetof (WriteKernel, products) + tap * (int)sizeof (float);
    }

    int first = 0;
    alignas (64) float before[lead];
    float products[writeKernelPadded];
    float after[trail];
};

static_assert (offsetof (WriteKernel, products) == offsetof (WriteKernel, before) + WriteKernel::lead * sizeof (float),
               "the padding before the products");
static_assert (offsetof (WriteKernel, after) == offsetof (WriteKernel, products) + writeKernelPadded * sizeof (float),
               "the padding after the products");

static_assert (writeKernelBatch == 8, "eight writes side by side");
typedef double WriteDoubles __attribute__ ((vector_size (writeKernelBatch * sizeof (double))));
typedef float WriteFloats __attribute__ ((vector_size (writeKernelBatch * sizeof (float))));
typedef int WriteInts __attribute__ ((vector_size (writeKernelBatch * sizeof (int))));

/** What the taps of eight writes need from their positions, speeds and values, one write per lane. */
struct WriteAngles
{
    WriteInts whole;
    WriteFloats dHigh, dLow, sineOverPi, c1, s1, c2, s2, amount;
};

/** The angles of up to writeKernelBatch writes side by side in SIMD lanes; a short batch repeats
    its last write in the spare lanes. */
__attribute__ ((always_inline)) inline void workOutWriteAngles (const double* writePoints, const float* values,
                                                                const double* speeds, int count,
                                                                WriteAngles& into) noexcept
{
    // A 17-tap Blackman-windowed sinc spreads the sample over the tape at its fractional
    // position, so that writing follows a tape that moves at any speed. Every tap sits a whole
    // number of samples from the others, so one sine and cosine of the window's angle give all
    // of it: sin (pi (j + d)) = (-1)^j sin (pi d), and sin (pi d) = sin (8 a) follows from the
    // angle a by doubling three times. The taps themselves are worked out in single precision:
    // the tape holds floats, and the weights stay within a few of their ulps.
    typedef WriteDoubles Doubles;
    typedef WriteFloats Writes;

    // All eight writes in one vector of doubles: the compiler splits it over the registers the
    // processor has, and runs the halves' long chains side by side. Loaded straight from the
    // caller's arrays when the batch is full: lanes filled one by one would reach the
    // registers through memory, each store waiting on the next load.
    const double* pointsFrom = writePoints;
    const double* speedsFrom = speeds;
    const float* valuesFrom = values;
    alignas (64) double paddedPoints[writeKernelBatch], paddedSpeeds[writeKernelBatch];
    alignas (32) float paddedValues[writeKernelBatch];

    if (count < writeKernelBatch)
    {
        for (int lane = 0; lane < writeKernelBatch; ++lane)
        {
            const auto from = juce::jmin (lane, count - 1);
            paddedPoints[lane] = writePoints[from];
            paddedSpeeds[lane] = speeds[from];
            paddedValues[lane] = values[from];
        }

        pointsFrom = paddedPoints;
        speedsFrom = paddedSpeeds;
        valuesFrom = paddedValues;
    }

    Doubles points, speedLanes;
    Writes valueLanes;
    std::memcpy (&points, pointsFrom, sizeof (points));
    std::memcpy (&speedLanes, speedsFrom, sizeof (speedLanes));
    std::memcpy (&valueLanes, valuesFrom, sizeof (valueLanes));

    into.whole = __builtin_convertvector (points, WriteInts);
    const Doubles d = __builtin_convertvector (into.whole, Doubles) - points;
    const Doubles angle = juce::MathConstants<double>::twoPi * d / 16.0;
    Doubles sinA, cosA;
    sinCosOfSmallAngle (angle, sinA, cosA);
    const Doubles sin2A = 2.0 * sinA * cosA, cos2A = cosA * cosA - sinA * sinA;
    const Doubles sin4A = 2.0 * sin2A * cos2A, cos4A = cos2A * cos2A - sin2A * sin2A;
    const Doubles sinPiD = 2.0 * sin4A * cos4A;

    // j + d to within a float's rounding even where it nears zero: d in two parts, the larger
    // one cancelling exactly against the tap offset.
    into.dHigh = __builtin_convertvector (d, Writes);
    into.dLow = __builtin_convertvector (d - __builtin_convertvector (into.dHigh, Doubles), Writes);
    into.sineOverPi = __builtin_convertvector (sinPiD * (1.0 / juce::MathConstants<double>::pi), Writes);
    into.c1 = __builtin_convertvector (cosA, Writes);
    into.s1 = __builtin_convertvector (sinA, Writes);
    into.c2 = __builtin_convertvector (cos2A, Writes);
    into.s2 = __builtin_convertvector (sin2A, Writes);

    // The amount follows the tape's speed up to one sample per sample. Clamping after the
    // rounding to float gives what clamping before it gives (rounding keeps the order, and 1
    // is a float), NaN included; the sign bit is cleared so that -0 gives +0 as std::abs does.
    const auto speedFloats = __builtin_convertvector (speedLanes, Writes);
    const Writes speedSize = (Writes)((WriteInts) speedFloats & 0x7fffffff);
    into.amount = valueLanes * (1.0f < speedSize ? Writes{} + 1.0f : speedSize);
}

/** The kernels of up to writeKernelBatch writes from their angles: each tap of every write at
    once, one write per lane, and last each write's taps gathered from the lanes. */
__attribute__ ((always_inline)) inline void workOutWriteTaps (const WriteAngles& angles, int count,
                                                              WriteKernel* kernels) noexcept
{
    typedef WriteFloats Writes;
    const auto& dHigh = angles.dHigh;
    const auto& dLow = angles.dLow;
    const auto& sineOverPi = angles.sineOverPi;
    const Writes sineOverPiNegated = -sineOverPi;
    const auto& c1 = angles.c1;
    const auto& s1 = angles.s1;
    const auto& c2 = angles.c2;
    const auto& s2 = angles.s2;
    const auto& amount = angles.amount;
    const auto& table = writeKernelTable;
    Writes taps[writeKernelTaps];

    // A write at (or within 1e-4 of) a whole sample has a sinc of 1 there: only the taps next
    // to the centre can be there. Asked of the tap's offset as a float, within a float's rounding
    // of the offset itself: where that decides, the sinc and 1 round to the same float or to
    // neighbours.
    {
        const Writes t = (0.0f + dHigh) + dLow;
        const Writes window = (0.42f + (table.halfCos1[0] * c1 - table.halfSin1[0] * s1)) +
                              0.08f * (table.cos2[0] * c2 - table.sin2[0] * s2);
        const Writes weight = window * (sineOverPi / t);
        taps[writeKernelHalfWidth] = ((Writes)((WriteInts) t & 0x7fffffff) <= 1.0e-4f ? window : weight) * amount;
    }

    // The taps at j and -j in pairs: the products of the table's cosines and sines with the
    // angle's are the same for both, with the sines' sign turned.
#pragma GCC unroll 8
    for (int j = 1; j <= writeKernelHalfWidth; ++j)
    {
        const Writes p1 = table.halfCos1[j] * c1, q1 = table.halfSin1[j] * s1;
        const Writes p2 = table.cos2[j] * c2, q2 = table.sin2[j] * s2;
        const Writes windowAfter = (0.42f + (p1 - q1)) + 0.08f * (p2 - q2);
        const Writes windowBefore = (0.42f + (p1 + q1)) + 0.08f * (p2 + q2);
        const Writes tAfter = ((float)j + dHigh) + dLow, tBefore = ((float)-j + dHigh) + dLow;
        const Writes& sine = j % 2 == 0 ? sineOverPi : sineOverPiNegated;
        Writes after = windowAfter * (sine / tAfter), before = windowBefore * (sine / tBefore);

        if (j == 1)
        {
            after = (Writes)((WriteInts) tAfter & 0x7fffffff) <= 1.0e-4f ? windowAfter : after;
            before = (Writes)((WriteInts) tBefore & 0x7fffffff) <= 1.0e-4f ? windowBefore : before;
        }

        taps[writeKernelHalfWidth + j] = after * amount;
        taps[writeKernelHalfWidth - j] = before * amount;
    }

    for (int w = 0; w < count; ++w)
        kernels[w].first = angles.whole[w] - writeKernelHalfWidth;

    if (count < writeKernelBatch)
    {
        for (int w = 0; w < count; ++w)
            for (int tap = 0; tap < writeKernelTaps; ++tap)
                kernels[w].products[tap] = taps[tap][w];

        return;
    }

    // Eight taps of eight writes turned round at a time: each write's taps in a row.
    for (int block = 0; block + 8 <= writeKernelTaps; block += 8)
    {
        const auto* r = taps + block;
        // Lane orders spelt as GCC (12 on) and clang both take them; a function would pass the
        // vectors in a different ABI without AVX.
#define DRAVIN8_LANES_LOW(a, b) __builtin_shufflevector (a, b, 0, 8, 1, 9, 4, 12, 5, 13)
#define DRAVIN8_LANES_HIGH(a, b) __builtin_shufflevector (a, b, 2, 10, 3, 11, 6, 14, 7, 15)
#define DRAVIN8_PAIRS_LOW(a, b) __builtin_shufflevector (a, b, 0, 1, 8, 9, 4, 5, 12, 13)
#define DRAVIN8_PAIRS_HIGH(a, b) __builtin_shufflevector (a, b, 2, 3, 10, 11, 6, 7, 14, 15)
#define DRAVIN8_HALVES_LOW(a, b) __builtin_shufflevector (a, b, 0, 1, 2, 3, 8, 9, 10, 11)
#define DRAVIN8_HALVES_HIGH(a, b) __builtin_shufflevector (a, b, 4, 5, 6, 7, 12, 13, 14, 15)
        const Writes t0 = DRAVIN8_LANES_LOW (r[0], r[1]), t1 = DRAVIN8_LANES_HIGH (r[0], r[1]);
        const Writes t2 = DRAVIN8_LANES_LOW (r[2], r[3]), t3 = DRAVIN8_LANES_HIGH (r[2], r[3]);
        const Writes t4 = DRAVIN8_LANES_LOW (r[4], r[5]), t5 = DRAVIN8_LANES_HIGH (r[4], r[5]);
        const Writes t6 = DRAVIN8_LANES_LOW (r[6], r[7]), t7 = DRAVIN8_LANES_HIGH (r[6], r[7]);
        const Writes u0 = DRAVIN8_PAIRS_LOW (t0, t2), u1 = DRAVIN8_PAIRS_HIGH (t0, t2);
        const Writes u2 = DRAVIN8_PAIRS_LOW (t1, t3), u3 = DRAVIN8_PAIRS_HIGH (t1, t3);
        const Writes u4 = DRAVIN8_PAIRS_LOW (t4, t6), u5 = DRAVIN8_PAIRS_HIGH (t4, t6);
        const Writes u6 = DRAVIN8_PAIRS_LOW (t5, t7), u7 = DRAVIN8_PAIRS_HIGH (t5, t7);
        // Stored one by one, not through an array, so that the columns stay in registers.
        const Writes w0 = DRAVIN8_HALVES_LOW (u0, u4), w1 = DRAVIN8_HALVES_LOW (u1, u5);
        const Writes w2 = DRAVIN8_HALVES_LOW (u2, u6), w3 = DRAVIN8_HALVES_LOW (u3, u7);
        const Writes w4 = DRAVIN8_HALVES_HIGH (u0, u4), w5 = DRAVIN8_HALVES_HIGH (u1, u5);
        const Writes w6 = DRAVIN8_HALVES_HIGH (u2, u6), w7 = DRAVIN8_HALVES_HIGH (u3, u7);
        std::memcpy (kernels[0].products + block, &w0, sizeof (Writes));
        std::memcpy (kernels[1].products + block, &w1, sizeof (Writes));
        std::memcpy (kernels[2].products + block, &w2, sizeof (Writes));
        std::memcpy (kernels[3].products + block, &w3, sizeof (Writes));
        std::memcpy (kernels[4].products + block, &w4, sizeof (Writes));
        std::memcpy (kernels[5].products + block, &w5, sizeof (Writes));
        std::memcpy (kernels[6].products + block, &w6, sizeof (Writes));
        std::memcpy (kernels[7].products + block, &w7, sizeof (Writes));
    }
#undef DRAVIN8_LANES_LOW
#undef DRAVIN8_LANES_HIGH
#undef DRAVIN8_PAIRS_LOW
#undef DRAVIN8_PAIRS_HIGH
#undef DRAVIN8_HALVES_LOW
#undef DRAVIN8_HALVES_HIGH

    for (int w = 0; w < 8; ++w)
        kernels[w].products[writeKernelTaps - 1] = taps[writeKernelTaps - 1][w];
}

/** Works out the kernels of up to groups * writeKernelBatch writes; touches nothing else. The
    angles of every group go first, so that their long chains run side by side, then the taps: the
    same arithmetic for every write whatever the count and whatever the registers. */
template <int groups>
__attribute__ ((always_inline)) inline void computeWriteKernelsIn (const double* writePoints, const float* values,
                                                                   const double* speeds, int count,
                                                                   WriteKernel* kernels) noexcept
{
    count = juce::jmin (count, groups * writeKernelBatch);
    WriteAngles angles[groups];

    for (int g = 0; g < groups && g * writeKernelBatch < count; ++g)
    {
        const auto from = g * writeKernelBatch;
        workOutWriteAngles (writePoints + from, values + from, speeds + from,
                            juce::jmin (writeKernelBatch, count - from), angles[g]);
    }

    for (int g = 0; g < groups && g * writeKernelBatch < count; ++g)
    {
        const auto from = g * writeKernelBatch;
        workOutWriteTaps (angles[g], juce::jmin (writeKernelBatch, count - from), kernels + from);
    }
}

#if JUCE_USE_SSE_INTRINSICS && defined(__GNUC__)
// The same steps compiled for AVX registers, on processors that have them: eight writes at a
// time, with the same operations lane by lane and no fused ones, so the same kernels.
__attribute__ ((target ("avx"))) void computeWriteKernelsWide (const double* writePoints, const float* values,
                                                               const double* speeds, int count,
                                                               WriteKernel* kernels) noexcept
{
    computeWriteKernelsIn<1> (writePoints, values, speeds, count, kernels);
}

const auto processorWriteRegisters =
    ProcessorFeatures::hasAvx() ? TapeTrack::WriteRegisters::avx : TapeTrack::WriteRegisters::sse;
#else
const auto processorWriteRegisters = TapeTrack::WriteRegisters::sse;
#endif

std::atomic<TapeTrack::WriteRegisters> widestWriteRegisters{TapeTrack::WriteRegisters::avx};

void computeWriteKernels (const double* writePoints, const float* values, const double* speeds, int count,
                          WriteKernel* kernels) noexcept
{
#if JUCE_USE_SSE_INTRINSICS && defined(__GNUC__)
    if (juce::jmin (processorWriteRegisters, widestWriteRegisters.load (std::memory_order_relaxed)) ==
        TapeTrack::WriteRegisters::avx)
    {
        computeWriteKernelsWide (writePoints, values, speeds, count, kernels);
        return;
    }
#endif

    computeWriteKernelsIn<1> (writePoints, values, speeds, count, kernels);
}

/** A write whose kernel was worked out onto the tape: the erase ahead of the head (unless the
    take goes on top of what is there), then the taps. */
template <typename Stretch>
void applyElasticWrite (float* tape, int length, double writePoint, float gate, double speed, bool soundOnSound,
                        Stretch* erased, const WriteKernel& kernel) noexcept
{
    const auto whole = (int)writePoint;

    if (! soundOnSound)
    {
        // Erase ahead of the write, where the tape is about to arrive under the head: 10 to
        // 29 samples on in the direction the tape runs, as far as they lie on the tape.
        const auto from = juce::jmax (0, speed < 0.0 ? whole - 29 : whole + 10);
        const auto to = juce::jmin (length, speed < 0.0 ? whole - 9 : whole + 30);
        const auto keep = 1.0f - gate;
        const auto eraseRange = [tape, keep] (int begin, int end)
        {
            for (int index = begin; index < end; ++index)
                SharedTapeSample::store (tape + index, SharedTapeSample::load (tape + index) * keep);
        };

        // With the gate fully open the erase multiplies by +0: a sample it already met is +-0
        // (or NaN) and stays bit for bit what it is, so only the stretch newly under the
        // erase head needs the work (19 of its 20 samples were there one sample earlier).
        if (erased != nullptr && keep == 0.0f && erased->from < erased->to)
        {
            const auto skipFrom = juce::jmax (from, erased->from);
            const auto skipTo = juce::jmin (to, erased->to);

            if (skipFrom < skipTo)
            {
                eraseRange (from, skipFrom);
                eraseRange (skipTo, to);
            }
            else
            {
                eraseRange (from, to);
            }
        }
        else
        {
            eraseRange (from, to);
        }

        if (erased != nullptr)
        {
            if (keep != 0.0f || from >= to)
                *erased = {};
            else if (from <= erased->to && to >= erased->from && erased->from < erased->to)
                *erased = {juce::jmin (from, erased->from), juce::jmax (to, erased->to)};
            else
                *erased = {from, to};
        }
    }

    const auto first = kernel.first;
    const auto* weights = kernel.products;

    if (first >= 0 && first + writeKernelTaps <= length)
    {
        addKernel (tape + first, weights);

        // The kernel's samples are no longer known to be erased: keep the larger part of
        // the erased stretch beside them.
        if (erased != nullptr && first < erased->to && first + writeKernelTaps > erased->from)
        {
            const auto below = first - erased->from;
            const auto above = erased->to - (first + writeKernelTaps);

            if (above >= below)
                erased->from = first + writeKernelTaps;
            else
                erased->to = first;

            if (erased->from >= erased->to)
                *erased = {};
        }
    }
    else
    {
        if (erased != nullptr)
            *erased = {};

        // Near the ends the kernel wraps around the tape.
        for (int tap = 0; tap < writeKernelTaps; ++tap)
        {
            auto index = (first + tap) % length;

            if (index < 0)
                index += length;

            SharedTapeSample::add (tape + index, weights[tap]);
        }
    }

}

typedef void (*KernelMaker) (const double*, const float*, const double*, int, WriteKernel*) noexcept;

/** How many writes' kernels the sweep asks for at once: two batches, whose angles' long chains
    then run side by side. */
constexpr int sweepKernelBatch = 2 * writeKernelBatch;

/** Sixteen samples of the tape as registers of laneCount floats. */
template <int laneCount>
struct SweepLanes
{
    typedef float Part __attribute__ ((vector_size (laneCount * sizeof (float))));
    static constexpr int numParts = 16 / laneCount;
    Part parts[numParts];
};

/** Sixteen samples of the tape from at, those in [eraseFrom, eraseTo) erased (times +0). The
    registers go one by one through a pack of constant indices, not a loop, so that the compiler
    keeps them in registers. Which lanes the erase covers is asked of the lanes' own small
    offsets as floats, clamped to the register: floats compare in whole registers, where the
    processor may have no wide integer comparison. */
template <int laneCount, size_t... part>
__attribute__ ((always_inline)) inline void loadErased (const float* tape, int at, int eraseFrom, int eraseTo,
                                                       SweepLanes<laneCount>& into,
                                                       std::index_sequence<part...>) noexcept
{
    typedef typename SweepLanes<laneCount>::Part Part;
    Part lane;

    for (int l = 0; l < laneCount; ++l)
        lane[l] = (float)l;

    const auto loadPart = [&] (Part& into, int from) noexcept
    {
        std::memcpy (&into, tape + from, sizeof (Part));
        const auto first = (float)juce::jlimit (-1, laneCount, eraseFrom - from);
        const auto end = (float)juce::jlimit (-1, laneCount, eraseTo - from);
        into = lane >= first ? (lane < end ? into * 0.0f : into) : into;
    };

    (loadPart (into.parts[part], at + (int)part * laneCount), ...);
}

template <int laneCount>
__attribute__ ((always_inline)) inline void loadErased (const float* tape, int at, int eraseFrom, int eraseTo,
                                                       SweepLanes<laneCount>& into) noexcept
{
    loadErased (tape, at, eraseFrom, eraseTo, into, std::make_index_sequence<SweepLanes<laneCount>::numParts>());
}

template <int laneCount, size_t... part>
__attribute__ ((always_inline)) inline void storeLanes (float* tape, const SweepLanes<laneCount>& lanes,
                                                       std::index_sequence<part...>) noexcept
{
    (std::memcpy (tape + (int)part * laneCount, &lanes.parts[part], sizeof (lanes.parts[part])), ...);
}

template <int laneCount>
__attribute__ ((always_inline)) inline void storeLanes (float* tape, const SweepLanes<laneCount>& lanes) noexcept
{
    storeLanes (tape, lanes, std::make_index_sequence<SweepLanes<laneCount>::numParts>());
}

/** A write's kernel added to the 32 samples of the window (low, then high) from offset samples
    into it: four registers' width from one place in the padded kernel. */
template <int laneCount, size_t... part>
__attribute__ ((always_inline)) inline void addKernelAt (SweepLanes<laneCount>& low, SweepLanes<laneCount>& high,
                                                        const WriteKernel& kernel, int offset,
                                                        std::index_sequence<part...>) noexcept
{
    typedef typename SweepLanes<laneCount>::Part Part;
    const auto* from = kernel.tapBytes (-offset);
    Part lows[sizeof...(part)], highs[sizeof...(part)];
    (std::memcpy (&lows[part], from + part * sizeof (Part), sizeof (Part)), ...);
    (std::memcpy (&highs[part], from + (16 * sizeof (float) + part * sizeof (Part)), sizeof (Part)), ...);
    ((low.parts[part] += lows[part]), ...);
    ((high.parts[part] += highs[part]), ...);
}

template <int laneCount>
__attribute__ ((always_inline)) inline void addKernelAt (SweepLanes<laneCount>& low, SweepLanes<laneCount>& high,
                                                        const WriteKernel& kernel, int offset) noexcept
{
    addKernelAt (low, high, kernel, offset, std::make_index_sequence<SweepLanes<laneCount>::numParts>());
}

/** A run of elastic writes with the record gate fully open, none on top of the take, moving
    forwards (never back) over the tape clear of its ends, each at most 20 samples on from the last:
    its kernels and erases in one sweep along the tape, with the same result as applying each write
    in turn. In such a run no erase reaches a sample an earlier write's kernel touched (the erase
    lies 10 samples or more ahead of its write), so every sample meets its erases (multiplying by
    +0, the same once or many times) before its kernels' products, which it then takes in the
    writes' order. The tape goes through a window of 32 samples held in registers, not through
    memory write by write. Returns the whole part of the last write point. */
template <int laneCount>
__attribute__ ((always_inline)) inline int sweepWrites (float* tape, const double* writePoints, const float* values,
                                                       const double* speeds, int count,
                                                       KernelMaker computeKernels) noexcept
{
    constexpr int width = 16;
    const auto eraseFrom = (int)writePoints[0] + 10, eraseTo = (int)writePoints[count - 1] + 30;

    auto base = (int)writePoints[0] - writeKernelHalfWidth;
    SweepLanes<laneCount> low, high;
    loadErased (tape, base, eraseFrom, eraseTo, low);
    loadErased (tape, base + width, eraseFrom, eraseTo, high);

    // Two batches of kernels in turn: one is worked out while the other goes onto the tape, so
    // that the sweep reads kernels whose stores have long settled.
    WriteKernel batches[2][sweepKernelBatch];
    computeKernels (writePoints, values, speeds, juce::jmin (sweepKernelBatch, count), batches[0]);

    for (int from = 0, turn = 0; from < count; from += sweepKernelBatch, turn ^= 1)
    {
        const auto batch = juce::jmin (sweepKernelBatch, count - from);
        const auto nextFrom = from + sweepKernelBatch;

        if (nextFrom < count)
            computeKernels (writePoints + nextFrom, values + nextFrom, speeds + nextFrom,
                            juce::jmin (sweepKernelBatch, count - nextFrom), batches[turn ^ 1]);

        for (int w = 0; w < batch; ++w)
        {
            const auto& kernel = batches[turn][w];
            const auto first = kernel.first;

            while (first - base >= width)
            {
                storeLanes (tape + base, low);
                low = high;
                base += width;
                loadErased (tape, base + width, eraseFrom, eraseTo, high);
            }

            addKernelAt (low, high, kernel, first - base);
        }
    }

    storeLanes (tape + base, low);
    storeLanes (tape + base + width, high);

    // The erase reaches beyond the window.
    for (int index = juce::jmax (eraseFrom, base + 2 * width); index < eraseTo; ++index)
        tape[index] *= 0.0f;

    return (int)writePoints[count - 1];
}

void computeSweepKernelsNarrow (const double* writePoints, const float* values, const double* speeds, int count,
                                WriteKernel* kernels) noexcept
{
    computeWriteKernelsIn<sweepKernelBatch / writeKernelBatch> (writePoints, values, speeds, count, kernels);
}

#if JUCE_USE_SSE_INTRINSICS && defined(__GNUC__)
__attribute__ ((target ("avx"))) void computeSweepKernelsWide (const double* writePoints, const float* values,
                                                               const double* speeds, int count,
                                                               WriteKernel* kernels) noexcept
{
    computeWriteKernelsIn<sweepKernelBatch / writeKernelBatch> (writePoints, values, speeds, count, kernels);
}

__attribute__ ((target ("avx"))) int sweepWritesWide (float* tape, const double* writePoints, const float* values,
                                                      const double* speeds, int count) noexcept
{
    return sweepWrites<8> (tape, writePoints, values, speeds, count, computeSweepKernelsWide);
}

#endif

// Unused where ThreadSanitizer follows the writes one by one.
[[maybe_unused]] int sweepWritesOnce (float* tape, const double* writePoints, const float* values,
                                      const double* speeds, int count) noexcept
{
#if JUCE_USE_SSE_INTRINSICS && defined(__GNUC__)
    if (juce::jmin (processorWriteRegisters, widestWriteRegisters.load (std::memory_order_relaxed)) ==
        TapeTrack::WriteRegisters::avx)
        return sweepWritesWide (tape, writePoints, values, speeds, count);
#endif

    return sweepWrites<4> (tape, writePoints, values, speeds, count, computeSweepKernelsNarrow);
}

/** The wander's draws and the hiss terms of a run whose play points all lie on the tape, from
    two draws per sample. */
__attribute__ ((always_inline)) inline void spreadNoiseIn (const float* noise, const double* speeds, float hiss,
                                                           float* wanderNoise, float* hissTerms, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        wanderNoise[i] = noise[2 * i];
        hissTerms[i] = TapeHeadModel::getHissTerm (speeds[i], hiss, noise[2 * i + 1]);
    }
}

#if JUCE_USE_SSE_INTRINSICS && defined(__GNUC__)
// The same loop in AVX2 registers: the same operations lane by lane, so the same terms.
__attribute__ ((target ("avx2"))) void spreadNoiseWide (const float* noise, const double* speeds, float hiss,
                                                        float* wanderNoise, float* hissTerms, int numSamples) noexcept
{
    spreadNoiseIn (noise, speeds, hiss, wanderNoise, hissTerms, numSamples);
}
#endif

void spreadNoise (const float* noise, const double* speeds, float hiss, float* wanderNoise, float* hissTerms,
                  int numSamples) noexcept
{
#if JUCE_USE_SSE_INTRINSICS && defined(__GNUC__)
    if (TapeNoise::usesWideRegisters())
    {
        spreadNoiseWide (noise, speeds, hiss, wanderNoise, hissTerms, numSamples);
        return;
    }
#endif

    spreadNoiseIn (noise, speeds, hiss, wanderNoise, hissTerms, numSamples);
}

/** The next numSamples values of a linear smoother, as that many getNextValue calls give
    them: a smoother at rest gives its target every time. */
template <typename Smoother>
void fillFromSmoother (Smoother& smoother, float* values, int numSamples) noexcept
{
    int i = 0;

    for (; i < numSamples && smoother.isSmoothing(); ++i)
        values[i] = smoother.getNextValue();

    std::fill (values + i, values + numSamples, smoother.getTargetValue());
}

juce::String describeTape (double sampleRate, double tapeSeconds)
{
    return juce::String (tapeSeconds / 60.0, 1) + "-minute tape at " + juce::String (juce::roundToInt (sampleRate)) +
           " Hz";
}
} // namespace

void TapeTrack::setWidestWriteRegisters (WriteRegisters widest) noexcept
{
    widestWriteRegisters.store (widest, std::memory_order_relaxed);
}

//==============================================================================
TapeTrack::TapeTrack (const TapeTrack& other)
{
    copyStateFrom (other);
}

TapeTrack::TapeTrack (TapeTrack&& other) noexcept
    : dirty (other.dirty.load()), sampleRate (other.sampleRate), audio (std::move (other.audio)),
      head (std::move (other.head)), meterLevel (other.meterLevel), armed (other.armed), position (other.position),
      loopStart (other.loopStart), loopEnd (other.loopEnd), loopEnabled (other.loopEnabled),
      lastOutput (other.lastOutput), spliceFadeFrom (other.spliceFadeFrom), spliceFadeActive (other.spliceFadeActive),
      spliceFadeCount (other.spliceFadeCount), spliceFadeLength (other.spliceFadeLength), headGapMs (other.headGapMs),
      outputGain (other.outputGain), drive (other.drive), monitorTape (other.monitorTape),
      recordGate (other.recordGate), recordedLength (other.recordedLength.load()), eqHigh (other.eqHigh), eqMid (other.eqMid),
      eqLow (other.eqLow), trim (other.trim), eqCache (other.eqCache), inverseSampleRate (other.inverseSampleRate)
{
}

TapeTrack& TapeTrack::operator= (const TapeTrack& other)
{
    if (this != &other)
        copyStateFrom (other);

    return *this;
}

TapeTrack& TapeTrack::operator= (TapeTrack&& other) noexcept
{
    if (this != &other)
    {
        dirty.store (other.dirty.load());
        sampleRate = other.sampleRate;
        audio = std::move (other.audio);
        head = std::move (other.head);
        meterLevel = other.meterLevel;
        armed = other.armed;
        position = other.position;
        loopStart = other.loopStart;
        loopEnd = other.loopEnd;
        loopEnabled = other.loopEnabled;
        lastOutput = other.lastOutput;
        spliceFadeFrom = other.spliceFadeFrom;
        spliceFadeActive = other.spliceFadeActive;
        spliceFadeCount = other.spliceFadeCount;
        spliceFadeLength = other.spliceFadeLength;
        headGapMs = other.headGapMs;
        outputGain = other.outputGain;
        drive = other.drive;
        monitorTape = other.monitorTape;
        recordGate = other.recordGate;
        recordedLength = other.recordedLength.load();
        eqHigh = other.eqHigh;
        eqMid = other.eqMid;
        eqLow = other.eqLow;
        trim = other.trim;
        eqCache = other.eqCache;
        inverseSampleRate = other.inverseSampleRate;
    }

    return *this;
}

void TapeTrack::copyStateFrom (const TapeTrack& other)
{
    dirty.store (other.dirty.load());
    audio.makeCopyOf (other.audio);
    recordedLength = other.recordedLength.load();
    armed = other.armed;
    copyPlayStateFrom (other);
}

void TapeTrack::copyPlayStateFrom (const TapeTrack& other)
{
    sampleRate = other.sampleRate;
    head = other.head;
    meterLevel = other.meterLevel;
    position = other.position;
    loopStart = other.loopStart;
    loopEnd = other.loopEnd;
    loopEnabled = other.loopEnabled;
    lastOutput = other.lastOutput;
    spliceFadeFrom = other.spliceFadeFrom;
    spliceFadeActive = other.spliceFadeActive;
    spliceFadeCount = other.spliceFadeCount;
    spliceFadeLength = other.spliceFadeLength;
    headGapMs = other.headGapMs;
    outputGain = other.outputGain;
    drive = other.drive;
    monitorTape = other.monitorTape;
    recordGate = other.recordGate;
    eqHigh = other.eqHigh;
    eqMid = other.eqMid;
    eqLow = other.eqLow;
    trim = other.trim;
    eqCache = other.eqCache;
    inverseSampleRate = other.inverseSampleRate;
}

TapeTrack TapeTrack::copyWithoutTape() const
{
    TapeTrack copy;
    copy.copyPlayStateFrom (*this);
    return copy;
}

void TapeTrack::restorePlayState (const TapeTrack& kept)
{
    copyPlayStateFrom (kept);
}

//==============================================================================
juce::int64 TapeTrack::getLengthInSamples (double rate, double tapeSeconds) noexcept
{
    const auto samples = rate * juce::jmax (0.0, tapeSeconds);
    return juce::jmax ((juce::int64)minimumLength, (juce::int64)samples);
}

juce::Result TapeTrack::prepare (double newSampleRate, double tapeSeconds)
{
    const auto rate = newSampleRate > 0.0 ? newSampleRate : 44100.0;

    if (auto check = TapeReelSize::checkRateAndLength (rate, tapeSeconds); check.failed())
        return check;

    const auto length = getLengthInSamples (rate, tapeSeconds);
    sampleRate = rate;
    inverseSampleRate = 1.0 / rate;
    auto result = juce::Result::ok();

    if (audio.getNumSamples() != length || audio.getNumChannels() != 1)
    {
        // Let go of the old tape first, so that changing a reel never needs the memory of
        // both the old and the new one at once. The new tape holds no recording.
        audio = juce::AudioBuffer<float>();
        recordedLength = 0;

        try
        {
            // Zero-filled through calloc: pages of tape that were never written cost nothing.
            juce::AudioBuffer<float> fresh;
            fresh.setSize (1, (int)length, false, true);
            audio = std::move (fresh);
        }
        catch (const std::bad_alloc&)
        {
            result = juce::Result::fail ("There is not enough memory for a " + describeTape (rate, tapeSeconds) + " (" +
                                         juce::File::descriptionOfSizeInBytes (length * (juce::int64)sizeof (float)) +
                                         " per track).");

            try
            {
                juce::AudioBuffer<float> shortest;
                shortest.setSize (1, minimumLength, false, true);
                audio = std::move (shortest);
            }
            catch (const std::bad_alloc&)
            {
                // An empty tape passes its input through and plays nothing.
            }
        }
    }

    head.prepare (rate);

    lastOutput = 0.0f;
    spliceFadeActive = false;
    spliceFadeCount = 0;
    spliceFadeLength = 200;

    const auto shortRamp = (int)std::floor (rate * 0.01);
    headGapMs.reset (shortRamp);
    outputGain.reset (shortRamp);
    drive.reset (shortRamp);
    monitorTape.reset ((int)std::floor (rate * 0.02));
    recordGate.reset ((int)std::floor (rate * 0.05));

    eqHigh.reset();
    eqMid.reset();
    eqLow.reset();
    armed = false;
    eqCache = {-1.0f, -1.0f, -1.0f, -1.0f};

    return result;
}

//==============================================================================
void TapeTrack::setOutputGain (float gain) noexcept
{
    outputGain.setTargetValue (gain);
}

void TapeTrack::setTrim (float newTrim) noexcept
{
    trim = newTrim;
}

void TapeTrack::setEq (double rate, float high, float midGain, float midFreq, float low) noexcept
{
    if (high == eqCache[0] && midGain == eqCache[1] && midFreq == eqCache[2] && low == eqCache[3])
        return;

    eqCache = {high, midGain, midFreq, low};
    eqHigh.setCoefficients (
        juce::IIRCoefficients::makeHighShelf (rate, TapeBiquad::limitFrequency (10000.0, rate), 0.707, high));
    eqMid.setCoefficients (
        juce::IIRCoefficients::makePeakFilter (rate, TapeBiquad::limitFrequency (midFreq, rate), 1.0, midGain));
    eqLow.setCoefficients (juce::IIRCoefficients::makeLowShelf (rate, 100.0, 0.707, low));
}

void TapeTrack::setLoop (double loopInSeconds, double loopOutSeconds, bool enabled) noexcept
{
    loopStart = loopInSeconds * sampleRate;
    loopEnd = loopOutSeconds * sampleRate;
    loopEnabled = enabled;
}

void TapeTrack::setDrive (float newDrive) noexcept
{
    drive.setTargetValue (newDrive);
}

//==============================================================================
float TapeTrack::process (float input, double speed, float newHeadGapMs, bool recording, int monitorMode,
                          int recordOffsetSamples, bool muteInputMonitor, bool elasticWrite, bool eqBeforeTape,
                          bool soundOnSound) noexcept
{
    const auto length = audio.getNumSamples();

    if (length <= 0 || audio.getNumChannels() < 1)
        return input;

    headGapMs.setTargetValue (newHeadGapMs);
    const auto gapMs = headGapMs.getNextValue();
    const auto gain = outputGain.getNextValue();
    const auto driveNow = drive.getNextValue();

    auto in = input * trim;

    if (eqBeforeTape)
        in = applyConsoleEq (in);

    auto recorded = 0.0f;

    if (recording && armed)
    {
        recorded = head.recordSample (in, driveNow, 1.0f);

        if (! dirty.load (std::memory_order_relaxed))
            dirty.store (true);

        // Without the elastic write the recording track runs at exactly one sample per
        // sample, whatever varispeed, wow and flutter do to the others.
        if (! elasticWrite)
            speed = speed >= 0.0 ? 1.0 : -1.0;

        recordGate.setTargetValue (1.0f);
    }
    else
    {
        // The record filters keep running on the input, so that a punch-in starts from the
        // state the input has put them in.
        recorded = head.recordSample (in, driveNow, 0.0f);

        recordGate.setTargetValue (0.0f);
    }

    const auto gate = recordGate.getNextValue();

    if (gate > 1.0e-4f)
    {
        // The gate's fade-out after a take still writes: the tape has changed.
        if (! dirty.load (std::memory_order_relaxed))
            dirty.store (true);

        const auto writePoint = position - (double)recordOffsetSamples * speed;

        beginTapeWrite();

        if (elasticWrite)
            writeElastic (writePoint, gate * recorded, gate, speed, soundOnSound);
        else
            writeDirect (writePoint, gate * recorded, gate, soundOnSound);

        endTapeWrite();
    }

    position += speed;
    wrapLoop();

    // Every track is called with the same speed within one sample: one division serves all.
    static thread_local double lastSpeed = 0.0, lastInverseSpeed = 1.0 / 0.05;

    if (speed != lastSpeed)
    {
        lastSpeed = speed;
        lastInverseSpeed = 1.0 / juce::jmax (std::abs (speed), 0.05);
    }

    const auto playPoint = playPointAt (position, gapMs, lastInverseSpeed, speed >= 0.0 ? 1.0 : -1.0);
    auto fromTape = 0.0f;

    if (playPoint >= 0.0 && playPoint < (double)length)
    {
        fromTape = head.playbackSample (audio, playPoint, playPoint * inverseSampleRate, speed,
                                             recordedLength.load (std::memory_order_relaxed));

        // Fade at both ends of the tape, so that running off it does not click.
        const auto fadeSamples = 0.05 * sampleRate;

        if (playPoint < fadeSamples)
            fromTape *= (float)(playPoint / fadeSamples);

        if ((double)length - playPoint < fadeSamples)
            fromTape *= (float)(((double)length - playPoint) / fadeSamples);
    }

    monitorTape.setTargetValue (monitorMode == 1 ? 1.0f : 0.0f);
    const auto tapeShare = monitorTape.getNextValue();
    auto out = driveNow * in * (1.0f - tapeShare) + tapeShare * fromTape;

    if (! eqBeforeTape)
        out = applyConsoleEq (out);

    meterLevel = std::abs (out) > meterLevel ? std::abs (out) : meterLevel * 0.995f;

    if (muteInputMonitor)
        out *= tapeShare;

    out *= gain;

    if (spliceFadeActive)
        out = stepSpliceFade (out);

    lastOutput = out;
    return out;
}

float TapeTrack::applyConsoleEq (float x) noexcept
{
    // A flat EQ passes the signal, snapped to zero within +-1e-8 like any filter step.
    if (eqHigh.identity && eqMid.identity && eqLow.identity)
        return (x < -1.0e-8f || x > 1.0e-8f) ? x : 0.0f;

    return eqLow.process (eqMid.process (eqHigh.process (x)));
}

//==============================================================================
void TapeTrack::processBlock (const float* input, const double* speeds, float* output, int numSamples,
                              const RunSettings& settings) noexcept
{
    if (audio.getNumSamples() <= 0 || audio.getNumChannels() < 1)
    {
        for (int i = 0; i < numSamples; ++i)
            output[i] = process (input[i], speeds[i], settings.headGapMs, settings.recording, settings.monitorMode,
                                 settings.recordOffsetSamples, settings.muteInputMonitor, settings.elasticWrite,
                                 settings.eqBeforeTape, settings.soundOnSound);
        return;
    }

    // One track alone: no other track takes its motion.
    RunScratch scratch;
    scratch.motion.keep = false;

    for (int start = 0; start < numSamples; start += maxChunk)
        runChunk (input + start, speeds + start, output + start, juce::jmin (maxChunk, numSamples - start), settings,
                  scratch);
}

void TapeTrack::processBlockGroup (TapeTrack* const* tracks, const float* const* inputs, const double* speeds,
                                   float* const* outputs, const RunSettings* settings, int numTracks, int numSamples,
                                   RunScratch* scratch) noexcept
{
    numTracks = juce::jmin (numTracks, maxGroup);
    std::array<TapeTrack*, maxGroup> members{};
    std::array<int, maxGroup> memberIndex{};
    int numMembers = 0;

    // A track without a tape takes the sample-by-sample path of processBlock.
    for (int t = 0; t < numTracks; ++t)
    {
        auto& track = *tracks[t];

        if (track.audio.getNumSamples() <= 0 || track.audio.getNumChannels() < 1)
        {
            track.processBlock (inputs[t], speeds, outputs[t], numSamples, settings[t]);
            continue;
        }

        members[(size_t)numMembers] = &track;
        memberIndex[(size_t)numMembers++] = t;
    }

    for (int start = 0; start < numSamples; start += maxChunk)
    {
        const auto length = juce::jmin (maxChunk, numSamples - start);
        std::array<TapeHeadModel*, maxGroup> heads{};
        std::array<float*, maxGroup> chains{};
        std::array<const float*, maxGroup> hissTerms{};
        std::array<bool, maxGroup> together{};
        int numTogether = 0;

        for (int m = 0; m < numMembers; ++m)
        {
            const auto t = memberIndex[(size_t)m];
            members[(size_t)m]->runControlSteps (inputs[t] + start, speeds + start, length, settings[t], scratch[m]);
        }

        // The record chains side by side, then each track's writes and reads.
        runRecordStepsTogether (members.data(), scratch, numMembers);

        // Each track's writes; the reads that need no write between their samples are left
        // and read together, two heads in one loop.
        std::array<TapeHeadModel::ReadJob, maxGroup> reads{};
        int numReads = 0;

        for (int m = 0; m < numMembers; ++m)
        {
            const auto t = memberIndex[(size_t)m];

            if (members[(size_t)m]->runWriteAndRead (settings[t], scratch[m], true))
                reads[(size_t)numReads++] = members[(size_t)m]->plainRead (scratch[m]);
        }

        TapeHeadModel::readRunTogether (reads.data(), numReads);

        for (int m = 0; m < numMembers; ++m)
        {
            auto& work = scratch[m];

            if (members[(size_t)m]->canRunHeadChainTogether (work))
            {
                together[(size_t)m] = true;
                heads[(size_t)numTogether] = &members[(size_t)m]->head;
                chains[(size_t)numTogether] = work.bandSums.data();
                hissTerms[(size_t)numTogether++] = work.hissTerms.data();
            }
        }

        // The usual case: the heads' filter chains run side by side, one track per lane.
        if (numTogether > 1)
            TapeHeadModel::finishRunTogether (heads.data(), chains.data(), hissTerms.data(), numTogether, length);

        std::array<TapeTrack*, maxGroup> eqTracks{};
        std::array<RunScratch*, maxGroup> eqScratch{};
        std::array<bool, maxGroup> eqTogether{};
        int numEqTogether = 0;

        for (int m = 0; m < numMembers; ++m)
        {
            auto& track = *members[(size_t)m];
            auto& work = scratch[m];
            const auto& trackSettings = settings[memberIndex[(size_t)m]];

            if (numTogether > 1 && together[(size_t)m])
                std::copy (work.bandSums.begin(), work.bandSums.begin() + length, work.playing.begin());
            else
                track.runHeadChain (work);

            track.runMonitorMix (trackSettings, work);

            if (track.canRunConsoleEqTogether (trackSettings))
            {
                eqTogether[(size_t)m] = true;
                eqTracks[(size_t)numEqTogether] = &track;
                eqScratch[(size_t)numEqTogether++] = &work;
            }
        }

        // The console EQs of the tracks side by side as well.
        if (numEqTogether > 1)
            runConsoleEqTogether (eqTracks.data(), eqScratch.data(), numEqTogether, length);

        std::array<float, maxGroup> meters{};
        std::array<const float*, maxGroup> metered{};

        for (int m = 0; m < numMembers; ++m)
        {
            auto& track = *members[(size_t)m];
            const auto t = memberIndex[(size_t)m];

            if (! (numEqTogether > 1 && eqTogether[(size_t)m]))
                track.runConsoleEq (settings[t], scratch[m]);

            meters[(size_t)m] = track.meterLevel;
            metered[(size_t)m] = scratch[m].playing.data();
        }

        // The meters' recurrences side by side, so that each does not wait on itself alone.
        followMetersTogether (meters.data(), metered.data(), numMembers, length);

        for (int m = 0; m < numMembers; ++m)
        {
            auto& track = *members[(size_t)m];
            const auto t = memberIndex[(size_t)m];
            track.meterLevel = meters[(size_t)m];
            track.runOutputFinish (outputs[t] + start, settings[t], scratch[m], false);
        }
    }
}

void TapeTrack::runChunk (const float* input, const double* speeds, float* output, int numSamples,
                          const RunSettings& settings, RunScratch& scratch) noexcept
{
    if (numSamples <= 0)
        return;

    runHeadSteps (input, speeds, numSamples, settings, scratch);
    runHeadChain (scratch);
    runOutputSteps (output, settings, scratch);
}

void TapeTrack::runHeadSteps (const float* input, const double* speeds, int numSamples, const RunSettings& settings,
                              RunScratch& scratch) noexcept
{
    runControlSteps (input, speeds, numSamples, settings, scratch);
    runRecordStep (scratch);
    runWriteAndRead (settings, scratch);
}

void TapeTrack::runControlSteps (const float* input, const double* speeds, int numSamples,
                                 const RunSettings& settings, RunScratch& scratch) noexcept
{
    // The steps of process(), each over the whole run before the next, so that every filter
    // runs in a tight loop. Only the write onto the tape and the read from it stay together
    // sample by sample: the play head may pass over what was written a moment before. The
    // noise is drawn in the first pass, in process()'s order. Every array entry read later
    // was written earlier in the same run.
    auto& gains = scratch.gains;
    auto& drives = scratch.drives;
    auto& inputs = scratch.inputs;
    auto& wanderNoise = scratch.wanderNoise;
    auto& hissTerms = scratch.hissTerms;
    auto& recordGates = scratch.recordGates;
    auto& inputNoise = scratch.inputNoise;
    auto& outputNoise = scratch.outputNoise;
    auto& playPoints = scratch.playPoints;
    auto& readPoints = scratch.readPoints;
    auto& readSeconds = scratch.readSeconds;
    auto& readSpeeds = scratch.readSpeeds;
    auto& writePoints = scratch.writePoints;
    auto& writeSpeeds = scratch.writeSpeeds;
    auto& inRange = scratch.inRange;
    auto& wrapped = scratch.wrapped;
    int numInRange = 0;
    scratch.numSamples = numSamples;

    const bool records = settings.recording && armed;
    const bool printsNoise = records && head.noisePrintEnabled;
    auto writes = false;

    if (records && ! dirty.load (std::memory_order_relaxed))
        dirty.store (true);

    // The targets stay the same over the run: setting them once is setting them every sample.
    headGapMs.setTargetValue (settings.headGapMs);
    recordGate.setTargetValue (records ? 1.0f : 0.0f);

    // A gate shut and staying shut writes nothing: its steps change nothing either.
    const bool gateMoves = recordGate.isSmoothing() || recordGate.getCurrentValue() != 0.0f;

    // 1. Controls, input, record gate, tape motion, the play head's position and the noise
    // draws, each in a pass of its own so that the passes without a carried state run as
    // vector loops. Everything gives what process() gives sample by sample.
    const bool gapSteady = ! headGapMs.isSmoothing();
    const auto gapTarget = headGapMs.getTargetValue();
    float gaps[maxChunk];

    // A steady gap is its target every sample: only a track that works out its motion needs them.
    if (! gapSteady)
        fillFromSmoother (headGapMs, gaps, numSamples);
    fillFromSmoother (outputGain, gains.data(), numSamples);
    fillFromSmoother (drive, drives.data(), numSamples);

    if (settings.eqBeforeTape)
    {
        for (int i = 0; i < numSamples; ++i)
            inputs[(size_t)i] = applyConsoleEq (input[i] * trim);
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
            inputs[(size_t)i] = input[i] * trim;
    }

    // The tape's motion, the play head's trail and the read points: the tracks of a reel move
    // together, so a track that follows the one before in this scratch takes them from it.
    const bool direct = records && ! settings.elasticWrite;
    auto& motion = scratch.motion;
    const auto start = position;

    if (motionMatches (motion, speeds, numSamples, direct, gapSteady, gapTarget))
    {
        std::copy_n (motion.playPoints.begin(), numSamples, playPoints.begin());
        std::copy_n (motion.inRange.begin(), numSamples, inRange.begin());
        std::copy_n (motion.wrapped.begin(), numSamples, wrapped.begin());
        std::copy_n (motion.readPoints.begin(), motion.numInRange, readPoints.begin());
        std::copy_n (motion.readSeconds.begin(), motion.numInRange, readSeconds.begin());
        std::copy_n (motion.readSpeeds.begin(), motion.numInRange, readSpeeds.begin());
    }
    else
    {
        if (gapSteady)
            std::fill (gaps, gaps + numSamples, gapTarget);

        workOutMotion (scratch, speeds, gaps, numSamples, direct, gapSteady, gapTarget);
    }

    position = motion.end;
    numInRange = motion.numInRange;
    scratch.anyWrapped = motion.anyWrapped;
    scratch.nearAnEnd = motion.nearAnEnd;

    // The record gate and where each sample is written: the record head before the sample,
    // back by the record offset in the direction the tape runs.
    scratch.gateOpen = false;

    if (gateMoves && ! recordGate.isSmoothing())
    {
        // A gate at rest gives its target every sample and getNextValue leaves it as it was: the
        // gates are a fill, and the write points a loop without a carried state.
        const auto gate = recordGate.getTargetValue();
        const auto offset = (double)settings.recordOffsetSamples;
        const auto* heads = motion.heads.data();
        auto* __restrict points = writePoints.data();
        auto* __restrict pointSpeeds = writeSpeeds.data();

        for (int i = 0; i < numSamples; ++i)
            recordGates[(size_t)i] = gate;
        writes = numSamples > 0 && gate > 1.0e-4f;
        scratch.gateOpen = gate == 1.0f;

        if (direct)
        {
            for (int i = 0; i < numSamples; ++i)
                pointSpeeds[i] = speeds[i] >= 0.0 ? 1.0 : -1.0;
        }
        else
        {
            for (int i = 0; i < numSamples; ++i)
                pointSpeeds[i] = speeds[i];
        }

        if (numSamples > 0)
            points[0] = start - offset * pointSpeeds[0];

        for (int i = 1; i < numSamples; ++i)
            points[i] = heads[i - 1] - offset * pointSpeeds[i];
    }
    else if (gateMoves)
    {
        const auto offset = (double)settings.recordOffsetSamples;
        const auto* heads = motion.heads.data();

        for (int i = 0; i < numSamples; ++i)
        {
            const auto speed = direct ? (speeds[i] >= 0.0 ? 1.0 : -1.0) : speeds[i];
            const auto at = i == 0 ? start : heads[i - 1];
            recordGates[(size_t)i] = recordGate.getNextValue();
            writePoints[(size_t)i] = at - offset * speed;
            writeSpeeds[(size_t)i] = speed;
            writes = writes || recordGates[(size_t)i] > 1.0e-4f;
        }
    }

    // The hiss steps and noise draws of the record chain and the play head, in process()'s
    // order: per sample the printed noise's two draws, then the wander's and the hiss's.
    if (! printsNoise && ! head.hissLevel.isSmoothing())
    {
        // The usual case: a steady hiss level, and two draws per sample on the tape.
        float noise[2 * maxChunk];
        head.random.fill (noise, 2 * numInRange);
        const auto hiss = head.hissLevel.getNextValue();

        if (numInRange == numSamples)
        {
            spreadNoise (noise, readSpeeds.data(), hiss, wanderNoise.data(), hissTerms.data(), numSamples);
        }
        else
        {
            for (int i = 0, k = 0; i < numSamples; ++i)
            {
                if (! inRange[(size_t)i])
                    continue;

                wanderNoise[(size_t)k] = noise[2 * k];
                hissTerms[(size_t)i] = TapeHeadModel::getHissTerm (readSpeeds[(size_t)k], hiss, noise[2 * k + 1]);
                ++k;
            }
        }
    }
    else if (printsNoise && ! head.hissLevel.isSmoothing())
    {
        drawNoiseWhilePrinting (numSamples, numInRange, scratch);
    }
    else
    {
        auto wanderNow = head.wander;

        for (int i = 0, k = 0; i < numSamples; ++i)
        {
            const auto hiss = head.hissLevel.getNextValue();

            if (printsNoise)
            {
                inputNoise[(size_t)i] = TapeHeadModel::getPrintedInputNoise (hiss, head.random.nextFloat(), 1.0f);
                outputNoise[(size_t)i] = TapeHeadModel::getPrintedOutputNoise (head.random.nextFloat(), wanderNow, 1.0f);
            }

            if (! inRange[(size_t)i])
                continue;

            wanderNoise[(size_t)k] = head.random.nextFloat();
            wanderNow = TapeHeadModel::stepWander (wanderNow, wanderNoise[(size_t)k]);
            const auto playHiss =
                head.noisePrintEnabled ? head.hissLevel.getCurrentValue() : head.hissLevel.getNextValue();
            hissTerms[(size_t)i] = TapeHeadModel::getHissTerm (readSpeeds[(size_t)k], playHiss, head.random.nextFloat());
            ++k;
        }
    }

    // The gate's fade-out after a take still writes: the tape has changed.
    if (writes && ! dirty.load (std::memory_order_relaxed))
        dirty.store (true);

    scratch.numInRange = numInRange;
    scratch.writes = writes;
    scratch.printsNoise = printsNoise;
}

namespace
{
bool sameBits (double a, double b) noexcept
{
    return std::memcmp (&a, &b, sizeof (double)) == 0;
}

bool sameBits (float a, float b) noexcept
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}
} // namespace

bool TapeTrack::motionMatches (const RunScratch::Motion& motion, const double* speeds, int numSamples, bool direct,
                               bool gapSteady, float gapMs) const noexcept
{
    // Bit for bit, so that a NaN or a signed zero never passes for another value. A head gap
    // still gliding gives another trail on every sample: it is not compared, only worked out.
    return motion.valid && gapSteady && motion.numSamples == numSamples && motion.direct == direct &&
           motion.length == audio.getNumSamples() && sameBits (motion.gapMs, gapMs) &&
           sameBits (motion.start, position) && motion.loops == (loopEnabled && loopStart < loopEnd) &&
           sameBits (motion.loopStart, loopStart) && sameBits (motion.loopEnd, loopEnd) &&
           sameBits (motion.rate, sampleRate) && sameBits (motion.inverseRate, inverseSampleRate) &&
           std::memcmp (motion.speeds.data(), speeds, sizeof (double) * (size_t)numSamples) == 0;
}

void TapeTrack::workOutMotion (RunScratch& scratch, const double* speeds, const float* gaps, int numSamples,
                               bool direct, bool gapSteady, float gapMs) noexcept
{
    const auto length = audio.getNumSamples();
    const bool loops = loopEnabled && loopStart < loopEnd;
    auto& motion = scratch.motion;

    motion.valid = false;
    motion.readSpan.known = false;
    motion.clearance.known = false;
    motion.numSamples = numSamples;
    motion.length = length;
    motion.start = position;
    motion.loopStart = loopStart;
    motion.loopEnd = loopEnd;
    motion.rate = sampleRate;
    motion.inverseRate = inverseSampleRate;
    motion.loops = loops;
    motion.direct = direct;
    motion.gapMs = gapMs;

    // The speed each sample moves the tape by (held in readSpeeds until the play points are
    // gathered): without the elastic write a recording track runs at exactly one sample per
    // sample, whatever varispeed, wow and flutter do to the others.
    auto* moved = scratch.readSpeeds.data();

    if (direct)
    {
        for (int i = 0; i < numSamples; ++i)
            moved[i] = speeds[i] >= 0.0 ? 1.0 : -1.0;
    }
    else
    {
        std::copy (speeds, speeds + numSamples, moved);
    }

    // The record head after each sample, wrapped around the loop. The position stays in a
    // register; the loop's wrap is rare.
    auto at = position;
    auto anyWrapped = false;
    const auto loopFrom = loopStart, loopTo = loopEnd;

    for (int i = 0; i < numSamples; ++i)
    {
        at += moved[i];
        auto wraps = false;

        if (loops && (at >= loopTo || at < loopFrom))
        {
            wraps = wrapIntoLoop (at);
            anyWrapped = anyWrapped || wraps;
        }

        scratch.wrapped[(size_t)i] = wraps;
        motion.heads[(size_t)i] = at;
    }

    motion.end = at;
    motion.anyWrapped = anyWrapped;

    // The play head trails the record head by the gap, in samples of the tape's speed.
    int numInRange = 0;
    {
        const auto rate = sampleRate;
        const auto end = (double)length;
        const auto* __restrict heads = motion.heads.data();
        auto* __restrict points = scratch.playPoints.data();
        auto* __restrict inRange = scratch.inRange.data();
        const auto* __restrict gapsMs = gaps;

        int i = 0;
#if JUCE_USE_SSE_INTRINSICS
        // Two samples at a time, the same operations in the same order (the compiler keeps
        // these loops scalar).
        const auto signBit = _mm_set1_pd (-0.0), slowest = _mm_set1_pd (0.05), one = _mm_set1_pd (1.0),
                   minusOne = _mm_set1_pd (-1.0), zero = _mm_setzero_pd(), milli = _mm_set1_pd (0.001),
                   rates = _mm_set1_pd (rate), ends = _mm_set1_pd (end);

        for (; i + 2 <= numSamples; i += 2)
        {
            const auto speed = _mm_loadu_pd (moved + i);
            // jmax (|speed|, 0.05): a NaN stays NaN, as max_pd gives its second operand then.
            const auto inverseSpeed = _mm_div_pd (one, _mm_max_pd (slowest, _mm_andnot_pd (signBit, speed)));
            const auto forwards = _mm_cmpge_pd (speed, zero);
            const auto direction = _mm_or_pd (_mm_and_pd (forwards, one), _mm_andnot_pd (forwards, minusOne));
            const auto gap = _mm_cvtps_pd (_mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (gapsMs + i))));
            const auto trail = _mm_mul_pd (_mm_mul_pd (_mm_mul_pd (_mm_mul_pd (gap, milli), rates), inverseSpeed),
                                           direction);
            const auto point = _mm_sub_pd (_mm_loadu_pd (heads + i), trail);
            _mm_storeu_pd (points + i, point);

            const auto onTape = _mm_movemask_pd (_mm_and_pd (_mm_cmpge_pd (point, zero), _mm_cmplt_pd (point, ends)));
            inRange[i] = (onTape & 1) != 0;
            inRange[i + 1] = (onTape & 2) != 0;
            numInRange += (onTape & 1) + (onTape >> 1);
        }
#endif

        for (; i < numSamples; ++i)
        {
            const auto speed = moved[i];
            const auto inverseSpeed = 1.0 / juce::jmax (std::abs (speed), 0.05);
            const auto direction = speed >= 0.0 ? 1.0 : -1.0;
            points[i] = heads[i] - ((double)gapsMs[i] * 0.001) * rate * inverseSpeed * direction;

            const auto onTape = (int)(points[i] >= 0.0) & (int)(points[i] < end);
            inRange[i] = onTape != 0;
            numInRange += onTape;
        }
    }

    motion.numInRange = numInRange;

    // What the head reads: the play points on the tape, gathered (in place for the speeds).
    const auto* playPoints = scratch.playPoints.data();

    if (numInRange == numSamples)
    {
        std::copy (playPoints, playPoints + numSamples, scratch.readPoints.begin());

        for (int i = 0; i < numSamples; ++i)
            scratch.readSeconds[(size_t)i] = playPoints[i] * inverseSampleRate;
    }
    else
    {
        for (int i = 0, k = 0; i < numSamples; ++i)
        {
            if (! scratch.inRange[(size_t)i])
                continue;

            scratch.readPoints[(size_t)k] = playPoints[i];
            scratch.readSeconds[(size_t)k] = playPoints[i] * inverseSampleRate;
            moved[k] = moved[i];
            ++k;
        }
    }

    // Whether a play point lies within the fades at the tape's ends (bitwise rather than
    // short-circuit, so that the check runs as a vector loop); most runs lie wholly between.
    const auto fadeSamples = 0.05 * sampleRate;
    const auto end = (double)length;
    juce::int64 nearAnEnd = 0;

    if (numInRange == numSamples)
    {
        int i = 0;
#if JUCE_USE_SSE_INTRINSICS
        // Two play points at a time (the compiler keeps this loop scalar).
        const auto fade = _mm_set1_pd (fadeSamples), last = _mm_set1_pd (end);
        auto near = _mm_setzero_pd();

        for (; i + 2 <= numSamples; i += 2)
        {
            const auto p = _mm_loadu_pd (playPoints + i);
            near = _mm_or_pd (near, _mm_or_pd (_mm_cmplt_pd (p, fade), _mm_cmplt_pd (_mm_sub_pd (last, p), fade)));
        }

        nearAnEnd = _mm_movemask_pd (near);
#endif

        for (; i < numSamples; ++i)
            nearAnEnd |= (juce::int64)(playPoints[i] < fadeSamples) | (juce::int64)(end - playPoints[i] < fadeSamples);
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
            nearAnEnd |= (juce::int64)scratch.inRange[(size_t)i] &
                         ((juce::int64)(playPoints[i] < fadeSamples) | (juce::int64)(end - playPoints[i] < fadeSamples));
    }

    motion.nearAnEnd = nearAnEnd != 0;

    // Kept for the next track only where one may take it: a head gap still gliding gives
    // another trail on every sample.
    if (motion.keep && gapSteady)
    {
        motion.valid = true;
        std::copy (speeds, speeds + numSamples, motion.speeds.begin());
        std::copy_n (scratch.playPoints.begin(), numSamples, motion.playPoints.begin());
        std::copy_n (scratch.inRange.begin(), numSamples, motion.inRange.begin());
        std::copy_n (scratch.wrapped.begin(), numSamples, motion.wrapped.begin());
        std::copy_n (scratch.readPoints.begin(), numInRange, motion.readPoints.begin());
        std::copy_n (scratch.readSeconds.begin(), numInRange, motion.readSeconds.begin());
        std::copy_n (scratch.readSpeeds.begin(), numInRange, motion.readSpeeds.begin());
    }
}

void TapeTrack::runRecordStep (RunScratch& scratch) noexcept
{
    // 2. The record chain, which runs on the input whether or not the track records.
    const auto noise = scratch.printsNoise;
    head.recordRun (scratch.inputs.data(), scratch.drives.data(), noise ? scratch.inputNoise.data() : nullptr,
                    noise ? scratch.outputNoise.data() : nullptr, scratch.recorded.data(), scratch.numSamples);
}

void TapeTrack::runRecordStepsTogether (TapeTrack* const* tracks, RunScratch* scratch, int numTracks) noexcept
{
    std::array<TapeHeadModel*, maxGroup> heads{};
    std::array<const float*, maxGroup> inputs{}, drives{}, inputNoise{}, outputNoise{};
    std::array<float*, maxGroup> recorded{};
    numTracks = juce::jmin (numTracks, maxGroup);

    for (int t = 0; t < numTracks; ++t)
    {
        auto& work = scratch[t];
        heads[(size_t)t] = &tracks[t]->head;
        inputs[(size_t)t] = work.inputs.data();
        drives[(size_t)t] = work.drives.data();
        inputNoise[(size_t)t] = work.printsNoise ? work.inputNoise.data() : nullptr;
        outputNoise[(size_t)t] = work.printsNoise ? work.outputNoise.data() : nullptr;
        recorded[(size_t)t] = work.recorded.data();
    }

    // Every track of a group runs the same number of samples.
    if (numTracks > 0)
        TapeHeadModel::recordRunTogether (heads.data(), inputs.data(), drives.data(), inputNoise.data(),
                                          outputNoise.data(), recorded.data(), numTracks, scratch[0].numSamples);
}

TapeHeadModel::ReadJob TapeTrack::plainRead (RunScratch& scratch) noexcept
{
    return {&head,
            &audio,
            scratch.readPoints.data(),
            scratch.readSeconds.data(),
            scratch.readSpeeds.data(),
            scratch.wanderNoise.data(),
            recordedLength.load (std::memory_order_relaxed),
            scratch.bandSums.data(),
            scratch.numInRange};
}

bool TapeTrack::runWriteAndRead (const RunSettings& settings, RunScratch& scratch, bool leavePlainRead) noexcept
{
    // 3. The head: the write, then defects, tape and band bank per sample.
    const auto numSamples = scratch.numSamples;
    const auto numInRange = scratch.numInRange;
    auto& readPoints = scratch.readPoints;
    auto& readSeconds = scratch.readSeconds;
    auto& readSpeeds = scratch.readSpeeds;
    auto& wanderNoise = scratch.wanderNoise;
    auto& bandSums = scratch.bandSums;

    if (scratch.writes)
    {
        // Sample i's write goes before sample i's read, as in process(). The reads go through
        // the head's run, which does the writes of every sample up to each read first.
        struct Writer
        {
            TapeTrack& track;
            const RunSettings& settings;
            RunScratch& scratch;
            int numSamples;
            int next = 0;
            ErasedStretch erased{};

            // The kernels of the next few writes, worked out together: each is a long chain of
            // arithmetic, and side by side they overlap.
            WriteKernel kernels[writeKernelBatch]{};
            int kernelsFrom = 0, kernelsTo = 0;

            void writeSample (int i) noexcept
            {
                const auto gate = scratch.recordGates[(size_t)i];

                if (! (gate > 1.0e-4f))
                    return;

                const auto writePoint = scratch.writePoints[(size_t)i];

                if (! settings.elasticWrite)
                {
                    track.writeDirect (writePoint, gate * scratch.recorded[(size_t)i], gate, settings.soundOnSound);
                    return;
                }

                if (i >= kernelsTo)
                {
                    kernelsFrom = i;
                    kernelsTo = juce::jmin (i + writeKernelBatch, numSamples);

                    float values[writeKernelBatch];

                    for (int j = kernelsFrom; j < kernelsTo; ++j)
                        values[j - kernelsFrom] = scratch.recordGates[(size_t)j] * scratch.recorded[(size_t)j];

                    computeWriteKernels (scratch.writePoints.data() + kernelsFrom, values,
                                         scratch.writeSpeeds.data() + kernelsFrom, kernelsTo - kernelsFrom, kernels);
                }

                applyElasticWrite (track.audio.getWritePointer (0, 0), track.audio.getNumSamples(), writePoint, gate,
                                   scratch.writeSpeeds[(size_t)i], settings.soundOnSound, &erased,
                                   kernels[i - kernelsFrom]);
                track.raiseRecordedLength ((int)writePoint);
            }

            /** Every write of the run at once where sweepWrites can take them; true when it did. */
            bool sweepAll() noexcept
            {
#if defined(__SANITIZE_THREAD__)
                // ThreadSanitizer follows the tape sample by sample through the writes one by one.
                return false;
#else
                if (next != 0 || ! settings.elasticWrite || settings.soundOnSound)
                    return false;

                const auto* points = scratch.writePoints.data();
                const auto* speeds = scratch.writeSpeeds.data();
                const auto length = track.audio.getNumSamples();

                if (! (points[0] >= 30.0 && points[numSamples - 1] + 31.0 < (double)length))
                    return false;

                bool steady = speeds[0] >= 0.0;
                int at = 1;

#if JUCE_USE_SSE_INTRINSICS
                {
                    // Two samples at a time, without a branch: a NaN fails every test.
                    const auto zero = _mm_setzero_pd(), most = _mm_set1_pd (20.0);
                    auto steadyPairs = _mm_cmpeq_pd (zero, zero);

                    for (; at + 2 <= numSamples; at += 2)
                    {
                        const auto step = _mm_sub_pd (_mm_loadu_pd (points + at), _mm_loadu_pd (points + at - 1));
                        const auto speed = _mm_loadu_pd (speeds + at);
                        steadyPairs = _mm_and_pd (steadyPairs, _mm_and_pd (_mm_cmpge_pd (speed, zero),
                                                                           _mm_and_pd (_mm_cmpge_pd (step, zero),
                                                                                       _mm_cmple_pd (step, most))));
                    }

                    steady = steady && _mm_movemask_pd (steadyPairs) == 3;
                }
#endif

                for (; at < numSamples; ++at)
                    steady = steady && speeds[at] >= 0.0 && points[at] >= points[at - 1] &&
                             points[at] - points[at - 1] <= 20.0;

                if (! steady)
                    return false;

                // The gates, unless the run knows them all to be 1 already.
                if (! scratch.gateOpen)
                {
                    for (int i = 0; i < numSamples; ++i)
                        if (scratch.recordGates[(size_t)i] != 1.0f)
                            return false;
                }

                track.raiseRecordedLength (sweepWritesOnce (track.audio.getWritePointer (0, 0), points,
                                                            scratch.recorded.data(), speeds, numSamples));
                next = numSamples;
                return true;
#endif
            }

            /** The reads' span and the least distance from a read to the next sample's write
                (read to write, in the direction the writes move); steady when the writes
                never turn and nothing is a NaN. */
            static RunScratch::Motion::Clearance measureClearance (const double* readPoints, const double* points,
                                                                   int numSamples, bool forwards, double offset) noexcept
            {
                RunScratch::Motion::Clearance result;
                result.known = true;
                result.offset = offset;
                result.forwards = forwards;

                auto lowest = readPoints[0], highest = readPoints[0];
                auto least = std::numeric_limits<double>::infinity();
                bool steady = readPoints[0] == readPoints[0];
                int i = 0;

#if JUCE_USE_SSE_INTRINSICS
                {
                    // Two samples at a time without a branch. The minimum and maximum keep their
                    // second operand where the first is a NaN; NaNs are noted on their own.
                    // Backwards, the distances and steps turn their sign: a multiply by -1 is exact.
                    auto low = _mm_set1_pd (lowest), high = low, nearest = _mm_set1_pd (least);
                    auto fine = _mm_cmpeq_pd (low, low);
                    const auto direction = _mm_set1_pd (forwards ? 1.0 : -1.0), zero = _mm_setzero_pd();

                    for (; i + 3 <= numSamples; i += 2)
                    {
                        const auto read = _mm_loadu_pd (readPoints + i);
                        const auto now = _mm_loadu_pd (points + i), next = _mm_loadu_pd (points + i + 1);
                        const auto moves = _mm_cmpge_pd (_mm_mul_pd (_mm_sub_pd (next, now), direction), zero);
                        const auto distance = _mm_mul_pd (_mm_sub_pd (next, read), direction);
                        fine = _mm_and_pd (fine, _mm_and_pd (moves, _mm_cmpord_pd (read, distance)));
                        low = _mm_min_pd (read, low);
                        high = _mm_max_pd (read, high);
                        nearest = _mm_min_pd (distance, nearest);
                    }

                    alignas (16) double lanes[3][2];
                    _mm_store_pd (lanes[0], low);
                    _mm_store_pd (lanes[1], high);
                    _mm_store_pd (lanes[2], nearest);
                    lowest = juce::jmin (lanes[0][0], lanes[0][1]);
                    highest = juce::jmax (lanes[1][0], lanes[1][1]);
                    least = juce::jmin (lanes[2][0], lanes[2][1]);
                    steady = steady && _mm_movemask_pd (fine) == 3;
                }
#endif

                for (; i < numSamples; ++i)
                {
                    const auto read = readPoints[i];
                    steady = steady && read == read;
                    lowest = juce::jmin (lowest, read);
                    highest = juce::jmax (highest, read);

                    if (i + 1 < numSamples)
                    {
                        const auto now = points[i], next = points[i + 1];
                        const auto distance = forwards ? next - read : read - next;
                        steady = steady && (forwards ? next >= now : next <= now) && distance == distance;
                        least = juce::jmin (least, distance);
                    }
                }

                result.steady = steady;
                result.lowest = lowest;
                result.highest = highest;
                result.least = least;
                return result;
            }

            /** True when no read of the run can reach a sample that a later write of the
                run touches, whatever the defects under the head do to the read position: then
                every write may go before the first read, with the same result. */
            bool readsMissLaterWrites (const double* readPoints, const double* readSeconds,
                                       const double* readSpeeds, int numReads) noexcept
            {
                const auto& head = track.head;
                const auto length = track.audio.getNumSamples();

                // A track never written before reads nothing until its first write: keep
                // that order exact.
                if (track.recordedLength.load (std::memory_order_relaxed) < 1 || head.cellCount < 1)
                    return false;

                // How far the defects can move a read: the largest offset of any cell under
                // the reads, the splice shift and the dropout lag at their furthest.
                double offsetPerSpeed = 0.0, dropoutMost = 0.0;
                bool spliced = false;

                const auto takeCell = [&] (int wholeCells)
                {
                    auto cell = wholeCells % head.cellCount;
                    cell += cell < 0 ? head.cellCount : 0;

                    if (cell >= (int)head.defects.size())
                        return;

                    // The same sums the head's read takes its offset from.
                    const auto sums = TapeDefectSums::of (head.defects[(size_t)cell]);
                    spliced = spliced || sums.splice < -0.5f;
                    offsetPerSpeed = juce::jmax (offsetPerSpeed, 10.0 * (double)sums.flutter, 2.5 * (double)sums.crinkle,
                                                 1.5 * (double)sums.drag);
                    dropoutMost = juce::jmax (dropoutMost, (double)sums.dropout);
                };

                // The fastest read, and the earliest and latest read second: the motion's, kept
                // for the tracks that move alike.
                auto& span = scratch.motion.readSpan;

                if (! span.known)
                {
                    double speedMost = 0.1, earliest = readSeconds[0], latest = readSeconds[0];
                    bool unordered = false;
                    int k = 0;

#if JUCE_USE_SSE_INTRINSICS
                    // Two pairs of lanes side by side. The maximum and minimum keep their second
                    // operand where the first is a NaN: a NaN speed leaves the fastest as it was,
                    // as juce::jmax does; a NaN second is noted on its own.
                    __m128d most[2], low[2], high[2], nan[2];
                    const auto sign = _mm_set1_pd (-0.0);

                    for (int r = 0; r < 2; ++r)
                    {
                        most[r] = _mm_set1_pd (speedMost);
                        low[r] = high[r] = _mm_set1_pd (earliest);
                        nan[r] = _mm_setzero_pd();
                    }

                    for (; k + 4 <= numReads; k += 4)
                    {
                        for (int r = 0; r < 2; ++r)
                        {
                            const auto speed = _mm_andnot_pd (sign, _mm_loadu_pd (readSpeeds + k + 2 * r));
                            const auto second = _mm_loadu_pd (readSeconds + k + 2 * r);
                            most[r] = _mm_max_pd (speed, most[r]);
                            low[r] = _mm_min_pd (second, low[r]);
                            high[r] = _mm_max_pd (second, high[r]);
                            nan[r] = _mm_or_pd (nan[r], _mm_cmpunord_pd (second, second));
                        }
                    }

                    for (int r = 0; r < 2; ++r)
                    {
                        alignas (16) double lanes[3][2];
                        _mm_store_pd (lanes[0], most[r]);
                        _mm_store_pd (lanes[1], low[r]);
                        _mm_store_pd (lanes[2], high[r]);

                        for (int lane = 0; lane < 2; ++lane)
                        {
                            speedMost = juce::jmax (speedMost, lanes[0][lane]);
                            earliest = juce::jmin (earliest, lanes[1][lane]);
                            latest = juce::jmax (latest, lanes[2][lane]);
                        }

                        unordered = unordered || _mm_movemask_pd (nan[r]) != 0;
                    }
#endif

                    for (; k < numReads; ++k)
                    {
                        speedMost = juce::jmax (speedMost, std::abs (readSpeeds[k]));
                        earliest = juce::jmin (earliest, readSeconds[k]);
                        latest = juce::jmax (latest, readSeconds[k]);
                        unordered = unordered || readSeconds[k] != readSeconds[k];
                    }

                    span = {true, unordered, speedMost, earliest, latest};
                }

                const auto speedMost = span.fastest;
                const auto first = span.earliest * TapeHeadModel::cellsPerSecond,
                           last = span.latest * TapeHeadModel::cellsPerSecond;

                if (span.unordered || ! (std::abs (first) < 2.0e9 && std::abs (last) < 2.0e9))
                    return false;

                // The cell index truncates, which keeps the order: every read's cell lies in
                // [firstCell, lastCell]. Walking them all only takes in cells between reads too,
                // which can only make the reach larger. A long span (the reads jump across a
                // loop's wrap) goes read by read.
                const auto firstCell = (int)first, lastCell = (int)last;

                if (lastCell - firstCell <= 64)
                {
                    for (int cell = firstCell; cell <= lastCell; ++cell)
                        takeCell (cell);
                }
                else
                {
                    auto lastTaken = std::numeric_limits<int>::min();

                    for (int k = 0; k < numReads; ++k)
                    {
                        // Many reads in a row share a cell: the division only where it changes.
                        const auto wholeCells = (int)(readSeconds[k] * TapeHeadModel::cellsPerSecond);

                        if (wholeCells != lastTaken)
                            takeCell (lastTaken = wholeCells);
                    }
                }

                const auto reach = offsetPerSpeed * speedMost + juce::jmax (std::abs (head.spliceOffset), spliced ? 4.0 : 0.0) +
                                   20.0 * juce::jmax (std::abs (head.dropoutLag), 2.0 * dropoutMost) + 2.0;

                // The writes touch their kernel and the erase, whole - 29 to whole + 29. On a run
                // whose writes all move one way, the writes after a sample lie beyond the next
                // one's: a read behind that (or ahead of it, backwards) by more than its reach
                // meets none of them. Anything else (a loop's wrap, a turn, a write near an end
                // of the tape, where the kernel wraps round) reads sample by sample.
                const auto* points = scratch.writePoints.data();
                const bool forwards = points[numSamples - 1] >= points[0];

                if (! (juce::jmin (points[0], points[numSamples - 1]) >= 30.0 &&
                       juce::jmax (points[0], points[numSamples - 1]) + 31.0 < (double)length))
                    return false;

                if (numReads == numSamples)
                {
                    // Every sample reads: the reads' span and the least distance from a read to
                    // the next sample's write, in the run's direction. Both follow from the motion
                    // and the record offset alone: worked out once for the tracks that move alike.
                    auto& clearance = scratch.motion.clearance;
                    const auto offset = (double)settings.recordOffsetSamples;

                    if (! (clearance.known && clearance.offset == offset && clearance.forwards == forwards))
                        clearance = measureClearance (readPoints, points, numSamples, forwards, offset);

                    // The distance is one rounding from the test read by read (read + reach +
                    // 31 < next): the margin keeps it on the safe side of it.
                    const auto kernelReach = (forwards ? 31.0 : 32.0) + 1.0e-3;
                    return clearance.steady && clearance.lowest - reach >= 0.0 &&
                           clearance.highest + reach + 2.0 < (double)length && clearance.least > reach + kernelReach;
                }

                for (int i = 0, k = 0; i < numSamples; ++i)
                {
                    const bool nextIsLater = i + 1 < numSamples;

                    if (nextIsLater && (forwards ? points[i + 1] < points[i] : points[i + 1] > points[i]))
                        return false;

                    if (! scratch.inRange[(size_t)i])
                        continue;

                    const auto from = readPoints[k] - reach, to = readPoints[k] + reach;
                    ++k;

                    if (! (from >= 0.0 && to + 2.0 < (double)length))
                        return false;

                    // floor (x) lies within (x - 1, x].
                    if (nextIsLater && ! (forwards ? to + 31.0 < points[i + 1] : from - 32.0 > points[i + 1]))
                        return false;
                }

                return true;
            }

            static int beforeRead (void* context, int) noexcept
            {
                auto& writer = *static_cast<Writer*> (context);

                // Up to and including the sample of this read (samples off the tape read nothing).
                for (;;)
                {
                    const auto i = writer.next++;
                    writer.writeSample (i);

                    if (writer.scratch.inRange[(size_t)i] || writer.next >= writer.numSamples)
                        break;
                }

                return writer.track.recordedLength.load (std::memory_order_relaxed);
            }
        };

        beginTapeWrite();
        Writer writer{*this, settings, scratch, numSamples};

        if (numInRange > 0 &&
            writer.readsMissLaterWrites (readPoints.data(), readSeconds.data(), readSpeeds.data(), numInRange))
        {
            // The usual case, a play head well clear of the record head: writes, then reads.
            if (! writer.sweepAll())
            {
                while (writer.next < numSamples)
                    writer.writeSample (writer.next++);
            }

            if (leavePlainRead)
            {
                endTapeWrite();
                return true;
            }

            head.readRun (audio, readPoints.data(), readSeconds.data(), readSpeeds.data(), wanderNoise.data(),
                          recordedLength.load (std::memory_order_relaxed), bandSums.data(), numInRange);
        }
        else
        {
            if (numInRange > 0)
                head.readRun (audio, readPoints.data(), readSeconds.data(), readSpeeds.data(), wanderNoise.data(),
                              recordedLength.load (std::memory_order_relaxed), bandSums.data(), numInRange,
                              {&Writer::beforeRead, &writer});

            while (writer.next < numSamples)
                writer.writeSample (writer.next++);
        }

        endTapeWrite();
        return false;
    }

    if (leavePlainRead)
        return true;

    head.readRun (audio, readPoints.data(), readSeconds.data(), readSpeeds.data(), wanderNoise.data(),
                  recordedLength.load (std::memory_order_relaxed), bandSums.data(), numInRange);
    return false;
}

void TapeTrack::drawNoiseWhilePrinting (int numSamples, int numInRange, RunScratch& scratch) noexcept
{
    // The draws in process()'s order with a steady hiss level: per sample the printed noise's
    // two, then on the tape the wander's and the hiss's. Drawn at once, the generator's steps
    // overlap; only the wander's walk is left to go sample by sample.
    const auto hiss = head.hissLevel.getNextValue();
    auto wanderNow = head.wander;

    if (numInRange == numSamples)
    {
        // The usual case, every sample on the tape: four draws a sample. The wander's walk waits
        // on each step; it goes along behind the generator, four samples at a time as their
        // draws come in, so that the two overlap.
        float noise[4 * maxChunk], wanders[maxChunk];
        int walkedTo = 0;

        // A walk that starts inside [-1, 1] stays inside without the clamp (an add and a
        // multiply a sample): each step shrinks it by 0.999 and moves it by 0.001 at most.
        if (std::abs (wanderNow) <= 1.0f)
        {
            head.random.fillVisiting (noise, 4 * numSamples, [&] (int numValues)
            {
                auto walked = wanderNow;

                for (const auto to = numValues / 4; walkedTo < to; ++walkedTo)
                {
                    wanders[walkedTo] = walked;
                    walked = ((noise[4 * walkedTo + 2] - 0.5f) * 0.002f + walked) * 0.999f;
                }

                wanderNow = walked;
            });
        }
        else
        {
            head.random.fillVisiting (noise, 4 * numSamples, [&] (int numValues)
            {
                for (const auto to = numValues / 4; walkedTo < to; ++walkedTo)
                {
                    wanders[walkedTo] = wanderNow;
                    wanderNow = TapeHeadModel::stepWander (wanderNow, noise[4 * walkedTo + 2]);
                }
            });
        }

        auto* __restrict inputNoise = scratch.inputNoise.data();
        auto* __restrict outputNoise = scratch.outputNoise.data();
        auto* __restrict wanderNoise = scratch.wanderNoise.data();
        auto* __restrict hissTerms = scratch.hissTerms.data();
        const auto* __restrict speeds = scratch.readSpeeds.data();

        for (int j = 0; j < numSamples; ++j)
        {
            inputNoise[j] = TapeHeadModel::getPrintedInputNoise (hiss, noise[4 * j], 1.0f);
            outputNoise[j] = TapeHeadModel::getPrintedOutputNoise (noise[4 * j + 1], wanders[j], 1.0f);
            wanderNoise[j] = noise[4 * j + 2];
            hissTerms[j] = TapeHeadModel::getHissTerm (speeds[j], hiss, noise[4 * j + 3]);
        }

        return;
    }

    float noise[4 * maxChunk];
    head.random.fill (noise, 2 * numSamples + 2 * numInRange);

    for (int i = 0, k = 0, p = 0; i < numSamples; ++i)
    {
        scratch.inputNoise[(size_t)i] = TapeHeadModel::getPrintedInputNoise (hiss, noise[p], 1.0f);
        scratch.outputNoise[(size_t)i] = TapeHeadModel::getPrintedOutputNoise (noise[p + 1], wanderNow, 1.0f);
        p += 2;

        if (! scratch.inRange[(size_t)i])
            continue;

        scratch.wanderNoise[(size_t)k] = noise[p];
        wanderNow = TapeHeadModel::stepWander (wanderNow, noise[p]);
        scratch.hissTerms[(size_t)i] = TapeHeadModel::getHissTerm (scratch.readSpeeds[(size_t)k], hiss, noise[p + 1]);
        p += 2;
        ++k;
    }
}

bool TapeTrack::canRunHeadChainTogether (const RunScratch& scratch) const noexcept
{
    return scratch.numInRange == scratch.numSamples &&
           head.canFinishRunTogether (scratch.wrapped.data(), scratch.numSamples);
}

void TapeTrack::runHeadChain (RunScratch& scratch) noexcept
{
    // 4. The head's filter chain over the run.
    const auto numSamples = scratch.numSamples;
    auto* bandSums = scratch.bandSums.data();
    const auto* hissTerms = scratch.hissTerms.data();
    const auto* wrapped = scratch.wrapped.data();
    auto* playing = scratch.playing.data();

    if (scratch.numInRange == numSamples)
    {
        head.finishRun (bandSums, hissTerms, wrapped, numSamples);

        for (int i = 0; i < numSamples; ++i)
            playing[i] = bandSums[i];
    }
    else
    {
        head.filterChain (bandSums, scratch.numInRange);

        for (int i = 0, k = 0; i < numSamples; ++i)
        {
            if (wrapped[i])
                head.spliceThump = 1.0f;

            playing[i] = scratch.inRange[(size_t)i] ? head.finishAfterChain (bandSums[k++], hissTerms[i]) : 0.0f;
        }
    }
}

void TapeTrack::runOutputSteps (float* output, const RunSettings& settings, RunScratch& scratch) noexcept
{
    runMonitorMix (settings, scratch);
    runConsoleEq (settings, scratch);
    runOutputFinish (output, settings, scratch);
}

void TapeTrack::runMonitorMix (const RunSettings& settings, RunScratch& scratch) noexcept
{
    const auto numSamples = scratch.numSamples;
    const auto length = audio.getNumSamples();
    const auto& playPoints = scratch.playPoints;
    const auto& inRange = scratch.inRange;
    const auto& drives = scratch.drives;
    const auto& inputs = scratch.inputs;
    auto& playing = scratch.playing;
    const auto fadeSamples = 0.05 * sampleRate;

    // Fade at both ends of the tape; most runs lie wholly between the fades.
    if (scratch.nearAnEnd)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto playPoint = playPoints[(size_t)i];

            if (! inRange[(size_t)i])
                continue;

            if (playPoint < fadeSamples)
                playing[(size_t)i] *= (float)(playPoint / fadeSamples);

            if ((double)length - playPoint < fadeSamples)
                playing[(size_t)i] *= (float)(((double)length - playPoint) / fadeSamples);
        }
    }

    // 5. Monitoring: the input or the tape, as monitored, into the console (in place).
    monitorTape.setTargetValue (settings.monitorMode == 1 ? 1.0f : 0.0f);
    auto* tapeShares = scratch.tapeShares.data();
    fillFromSmoother (monitorTape, tapeShares, numSamples);

    for (int i = 0; i < numSamples; ++i)
        playing[(size_t)i] =
            drives[(size_t)i] * inputs[(size_t)i] * (1.0f - tapeShares[i]) + tapeShares[i] * playing[(size_t)i];
}

bool TapeTrack::canRunConsoleEqTogether (const RunSettings& settings) const noexcept
{
#if JUCE_USE_SSE_INTRINSICS
    return ! settings.eqBeforeTape && ! eqHigh.identity && ! eqMid.identity && ! eqLow.identity;
#else
    juce::ignoreUnused (settings);
    return false;
#endif
}

void TapeTrack::runConsoleEq (const RunSettings& settings, RunScratch& scratch) noexcept
{
    // With the EQ before the tape it ran on the input in the first pass.
    if (settings.eqBeforeTape)
        return;

    auto* out = scratch.playing.data();
    const auto numSamples = scratch.numSamples;

    if (eqHigh.identity && eqMid.identity && eqLow.identity)
    {
        for (int i = 0; i < numSamples; ++i)
            out[i] = (out[i] < -1.0e-8f || out[i] > 1.0e-8f) ? out[i] : 0.0f;
    }
    else if (! eqHigh.identity && ! eqMid.identity && ! eqLow.identity)
    {
        TapeBiquad::Section high (eqHigh), mid (eqMid), low (eqLow);

        for (int i = 0; i < numSamples; ++i)
            out[i] = low.process (mid.process (high.process (out[i])));

        high.storeTo (eqHigh);
        mid.storeTo (eqMid);
        low.storeTo (eqLow);
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
            out[i] = applyConsoleEq (out[i]);
    }
}

void TapeTrack::runConsoleEqTogether (TapeTrack* const* tracks, RunScratch* const* scratch, int numTracks,
                                      int numSamples) noexcept
{
#if JUCE_USE_SSE_INTRINSICS
    using Lanes = TapeBiquadLanes;
    numTracks = juce::jmin (numTracks, Lanes::numLanes);
    std::array<TapeBiquad*, Lanes::numLanes> highs{}, mids{}, lows{};
    std::array<float*, Lanes::numLanes> runs{};

    for (int t = 0; t < numTracks; ++t)
    {
        highs[(size_t)t] = &tracks[t]->eqHigh;
        mids[(size_t)t] = &tracks[t]->eqMid;
        lows[(size_t)t] = &tracks[t]->eqLow;
        runs[(size_t)t] = scratch[t]->playing.data();
    }

    Lanes high (highs.data(), numTracks), mid (mids.data(), numTracks), low (lows.data(), numTracks);
    int i = 0;

    for (; i + 4 <= numSamples; i += 4)
    {
        __m128 x[4];
        Lanes::loadTransposed (runs.data(), numTracks, i, x);

        for (auto& v : x)
            v = low.process (mid.process (high.process (v)));

        Lanes::storeTransposed (runs.data(), numTracks, i, x);
    }

    for (; i < numSamples; ++i)
        Lanes::storeSample (runs.data(), numTracks, i,
                            low.process (mid.process (high.process (Lanes::loadSample (runs.data(), numTracks, i)))));

    high.storeTo (highs.data(), numTracks);
    mid.storeTo (mids.data(), numTracks);
    low.storeTo (lows.data(), numTracks);
#else
    // Never called: canRunConsoleEqTogether says no without the intrinsics.
    juce::ignoreUnused (tracks, scratch, numTracks, numSamples);
    jassertfalse;
#endif
}

void TapeTrack::runOutputFinish (float* output, const RunSettings& settings, RunScratch& scratch,
                                 bool meters) noexcept
{
    // Meter, gain and the splice crossfade.
    const auto numSamples = scratch.numSamples;
    const auto* playing = scratch.playing.data();
    const auto* wrapped = scratch.wrapped.data();
    const auto* gains = scratch.gains.data();
    const auto* tapeShares = scratch.tapeShares.data();

    if (meters)
        meterLevel = followMeter (meterLevel, playing, numSamples);

    if (settings.muteInputMonitor)
    {
        for (int i = 0; i < numSamples; ++i)
            output[i] = playing[i] * tapeShares[i] * gains[i];
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
            output[i] = playing[i] * gains[i];
    }

    // The crossfade from the held output after a splice; without one sounding or starting,
    // the output is what it is.
    if (spliceFadeActive || scratch.anyWrapped)
    {
        auto held = lastOutput;

        for (int i = 0; i < numSamples; ++i)
        {
            auto out = output[i];

            if (wrapped[i])
            {
                spliceFadeFrom = held;
                spliceFadeActive = true;
                spliceFadeCount = 0;
            }

            if (spliceFadeActive)
                out = stepSpliceFade (out);

            held = out;
            output[i] = out;
        }
    }

    if (numSamples > 0)
        lastOutput = output[numSamples - 1];
}

void TapeTrack::followMetersTogether (float* levels, const float* const* samples, int numTracks,
                                      int numSamples) noexcept
{
    if (numTracks != maxGroup)
    {
        for (int t = 0; t < numTracks; ++t)
            levels[t] = followMeter (levels[t], samples[t], numSamples);

        return;
    }

    const auto follow = [] (float level, float sample)
    {
        const auto magnitude = std::abs (sample);
        return magnitude > level ? magnitude : level * 0.995f;
    };

    auto a = levels[0], b = levels[1], c = levels[2], d = levels[3];
    const auto *x0 = samples[0], *x1 = samples[1], *x2 = samples[2], *x3 = samples[3];

    for (int i = 0; i < numSamples; ++i)
    {
        a = follow (a, x0[i]);
        b = follow (b, x1[i]);
        c = follow (c, x2[i]);
        d = follow (d, x3[i]);
    }

    levels[0] = a;
    levels[1] = b;
    levels[2] = c;
    levels[3] = d;
}

float TapeTrack::followMeter (float level, const float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto magnitude = std::abs (samples[i]);
        level = magnitude > level ? magnitude : level * 0.995f;
    }

    return level;
}

void TapeTrack::writeElastic (double writePoint, float value, float gate, double speed, bool soundOnSound,
                              ErasedStretch* erased) noexcept
{
    WriteKernel kernel;
    computeWriteKernels (&writePoint, &value, &speed, 1, &kernel);
    applyElasticWrite (audio.getWritePointer (0, 0), audio.getNumSamples(), writePoint, gate, speed, soundOnSound, erased,
                       kernel);
    raiseRecordedLength ((int)writePoint);
}

void TapeTrack::writeDirect (double writePoint, float value, float gate, bool soundOnSound) noexcept
{
    const auto index = (int)writePoint;

    if (index < 0 || index >= audio.getNumSamples())
        return;

    auto* tape = audio.getWritePointer (0, 0);
    SharedTapeSample::store (tape + index,
                             value + SharedTapeSample::load (tape + index) * (soundOnSound ? 1.0f : 1.0f - gate));
    raiseRecordedLength (index);
}

bool TapeTrack::wrapIntoLoop (double& where) const noexcept
{
    if (! loopEnabled || loopStart >= loopEnd)
        return false;

    const auto loopLength = loopEnd - loopStart;

    if (where >= loopEnd)
        where = std::fmod (where - loopEnd, loopLength) + loopStart;
    else if (where < loopStart)
        where = loopEnd - std::fmod (loopStart - where, loopLength);
    else
        return false;

    return true;
}

bool TapeTrack::wrapLoopPosition() noexcept
{
    return wrapIntoLoop (position);
}

//==============================================================================
TapeTrack::HeadFollower::HeadFollower (const TapeTrack& t) noexcept
    : track (t), position (t.position), gap (t.headGapMs)
{
    if (t.audio.getNumChannels() >= 1)
        length = (double)t.audio.getNumSamples();
}

void TapeTrack::HeadFollower::step (double speed, float headGapTargetMs, bool writesDirect, float& drag) noexcept
{
    // process()'s motion, step for step.
    gap.setTargetValue (headGapTargetMs);
    const auto gapMs = gap.getNextValue();

    if (writesDirect)
        speed = speed >= 0.0 ? 1.0 : -1.0;

    position += speed;
    track.wrapIntoLoop (position);

    const auto inverseSpeed = 1.0 / juce::jmax (std::abs (speed), 0.05);
    const auto playPoint = track.playPointAt (position, gapMs, inverseSpeed, speed >= 0.0 ? 1.0 : -1.0);

    if (playPoint >= 0.0 && playPoint < length)
        drag = track.head.dragUnder (playPoint * track.inverseSampleRate);
}

void TapeTrack::wrapLoop() noexcept
{
    if (! wrapLoopPosition())
        return;

    // A wrap is a splice: crossfade from the last output and let the head thump.
    spliceFadeFrom = lastOutput;
    head.spliceThump = 1.0f;
    spliceFadeActive = true;
    spliceFadeCount = 0;
}
