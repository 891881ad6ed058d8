#pragma once

#include "platform/ProcessorFeatures.h"

#include <juce_core/juce_core.h>

// Decided by the compiler's own macros, not JUCE's, so that every file sees the same class
// whatever it included before.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
 #include <immintrin.h>
 #define DRAVIN8_TAPE_NOISE_WIDE 1
#else
 #define DRAVIN8_TAPE_NOISE_WIDE 0
#endif

#include <atomic>
#include <limits>

/** The noise source of one head: the same generator and the same float mapping as
    juce::Random, inlined because it runs several times per sample on every track. Seeded
    randomly when constructed. */
class TapeNoise
{
public:
    TapeNoise() : seed (juce::Random().nextInt64()) {}
    explicit TapeNoise (juce::int64 initialSeed) noexcept : seed (initialSeed) {}

    /** The next value in [0, 1). */
    float nextFloat() noexcept
    {
        const auto next = step ((juce::uint64)seed);
        seed = (juce::int64)next;
        return toFloat (next);
    }

    /** The next numValues values, exactly as that many calls of nextFloat give them. */
    void fill (float* values, int numValues) noexcept
    {
        auto state = (juce::uint64)seed;
        int i = 0;

#if DRAVIN8_TAPE_NOISE_WIDE
        // Sixteen generators side by side in AVX2 registers, where the processor has them.
        if (numValues >= 32 && usesWideRegisters())
            i = fillSixteen (values, numValues, state);
#endif

        // Four interleaved generators, each jumping four steps at once, so that the multiplies
        // do not wait on each other (the arithmetic is modular: the jumps land on exactly the
        // states the single steps reach).
        if (numValues - i >= 8)
        {
            auto s0 = step (state);
            auto s1 = step (s0);
            auto s2 = step (s1);
            auto s3 = step (s2);

            for (; i + 4 <= numValues; i += 4)
            {
                values[i] = toFloat (s0);
                values[i + 1] = toFloat (s1);
                values[i + 2] = toFloat (s2);
                values[i + 3] = toFloat (s3);
                state = s3;
                s0 = jump (s0);
                s1 = jump (s1);
                s2 = jump (s2);
                s3 = jump (s3);
            }
        }

        for (; i < numValues; ++i)
        {
            state = step (state);
            values[i] = toFloat (state);
        }

        seed = (juce::int64)state;
    }

    /** fill, calling visit (n) each time the first n values are in place: every sixteen values
        and once at the end. A caller that walks through the values as they come (a chain of
        arithmetic waiting on each step) overlaps its walk with the generator's. */
    template <typename Visit>
    void fillVisiting (float* values, int numValues, Visit&& visit) noexcept
    {
        auto state = (juce::uint64)seed;
        int i = 0;

#if DRAVIN8_TAPE_NOISE_WIDE
        if (numValues >= 32 && usesWideRegisters())
            i = fillSixteen (values, numValues, state, visit);
#endif

        while (i < numValues)
        {
            const auto to = juce::jmin (i + 16, numValues);

            for (; i < to; ++i)
            {
                state = step (state);
                values[i] = toFloat (state);
            }

            visit (i);
        }

        seed = (juce::int64)state;
    }

    juce::int64 getSeed() const noexcept { return seed; }

    /** Lets fill, and the loops that spread its draws over a run, use the processor's AVX2
        registers (the default) or keeps them to the narrow path, so that the two can be
        compared on one machine. Both give the same values. */
    static void setWideRegistersAllowed (bool allowed) noexcept
    {
        wideRegistersAllowed().store (allowed, std::memory_order_relaxed);
    }

    /** Whether the noise's runs use AVX2 registers: allowed, and the processor has them. */
    static bool usesWideRegisters() noexcept
    {
#if DRAVIN8_TAPE_NOISE_WIDE
        return wideRegistersAllowed().load (std::memory_order_relaxed) && ProcessorFeatures::hasAvx2();
#else
        return false;
#endif
    }

private:
    static constexpr juce::uint64 multiplier = 0x5deece66dULL, increment = 11, mask = 0xffffffffffffULL;
    static constexpr juce::uint64 multiplier4 = multiplier * multiplier * multiplier * multiplier;
    static constexpr juce::uint64 increment4 =
        increment * (multiplier * multiplier * multiplier + multiplier * multiplier + multiplier + 1);
    /** The multiplier and increment of k steps at once, for k = 0 to 16. */
    struct Jumps
    {
        juce::uint64 multipliers[17]{}, increments[17]{};

        constexpr Jumps()
        {
            multipliers[0] = 1;

            for (int k = 1; k <= 16; ++k)
            {
                multipliers[k] = multipliers[k - 1] * multiplier;
                increments[k] = increments[k - 1] * multiplier + increment;
            }
        }
    };

    static const Jumps& jumpTable() noexcept
    {
        static constexpr Jumps table{};
        return table;
    }

    static std::atomic<bool>& wideRegistersAllowed() noexcept
    {
        static std::atomic<bool> allowed{true};
        return allowed;
    }

    struct NoVisit
    {
        void operator() (int) const noexcept {}
    };

#if DRAVIN8_TAPE_NOISE_WIDE
    /** The first values of fill in whole runs of sixteen: generator k of sixteen starts k + 1
        steps on and jumps sixteen steps at a time, four registers of them so that the
        multiplies of one do not wait on another. The 64-bit multiplies are built from 32-bit
        ones, and the float mapping adds two exact halves, so that it rounds once, as the
        conversion of the whole does. Calls visit (n) after each sixteen, with n the values in
        place so far. Returns how many values it gave and leaves state at the last one. */
    template <typename Visit = NoVisit>
    __attribute__ ((target ("avx2"))) static int fillSixteen (float* values, int numValues, juce::uint64& state,
                                                              Visit&& visit = {}) noexcept
    {
        constexpr int lanes = 16;
        const auto& jumps = jumpTable();
        alignas (32) juce::uint64 starts[lanes];

        for (int k = 0; k < lanes; ++k)
            starts[k] = (state * jumps.multipliers[k + 1] + jumps.increments[k + 1]) & mask;

        __m256i generators[4];

        for (int r = 0; r < 4; ++r)
            generators[r] = _mm256_load_si256 (reinterpret_cast<const __m256i*> (starts + 4 * r));

        const auto lowFactor = _mm256_set1_epi64x ((long long)(jumps.multipliers[lanes] & 0xffffffffULL));
        const auto highFactor = _mm256_set1_epi64x ((long long)(jumps.multipliers[lanes] >> 32));
        const auto jumpIncrement = _mm256_set1_epi64x ((long long)jumps.increments[lanes]);
        const auto stateMask = _mm256_set1_epi64x ((long long)mask);
        const auto lowHalf = _mm256_set1_epi32 (0xffff);
        const auto halfScale = _mm256_set1_ps (65536.0f), toUnit = _mm256_set1_ps (1.0f / 4294967296.0f);
        const auto one = _mm256_set1_ps (1.0f);
        const auto belowOne = _mm256_set1_ps (1.0f - std::numeric_limits<float>::epsilon());
        __m256i last = generators[3];
        int i = 0;

        for (; i + lanes <= numValues; i += lanes)
        {
            for (int r = 0; r < 4; r += 2)
            {
                // The top 32 of each state's 48 bits, eight of them in order.
                const auto low = _mm256_srli_epi64 (generators[r], 16), high = _mm256_srli_epi64 (generators[r + 1], 16);
                const auto packed = _mm256_castps_si256 (_mm256_shuffle_ps (
                    _mm256_castsi256_ps (low), _mm256_castsi256_ps (high), _MM_SHUFFLE (2, 0, 2, 0)));
                const auto bits = _mm256_permute4x64_epi64 (packed, _MM_SHUFFLE (3, 1, 2, 0));
                const auto whole =
                    _mm256_add_ps (_mm256_mul_ps (_mm256_cvtepi32_ps (_mm256_srli_epi32 (bits, 16)), halfScale),
                                   _mm256_cvtepi32_ps (_mm256_and_si256 (bits, lowHalf)));
                const auto unit = _mm256_mul_ps (whole, toUnit);
                _mm256_storeu_ps (values + i + 4 * r,
                                  _mm256_blendv_ps (unit, belowOne, _mm256_cmp_ps (unit, one, _CMP_EQ_OQ)));
            }

            last = generators[3];
            visit (i + lanes);

            for (auto& g : generators)
            {
                const auto product = _mm256_add_epi64 (
                    _mm256_mul_epu32 (g, lowFactor),
                    _mm256_slli_epi64 (_mm256_add_epi64 (_mm256_mul_epu32 (_mm256_srli_epi64 (g, 32), lowFactor),
                                                         _mm256_mul_epu32 (g, highFactor)),
                                       32));
                g = _mm256_and_si256 (_mm256_add_epi64 (product, jumpIncrement), stateMask);
            }
        }

        alignas (32) juce::uint64 lastStates[4];
        _mm256_store_si256 (reinterpret_cast<__m256i*> (lastStates), last);
        state = lastStates[3];
        return i;
    }
#endif

    static juce::uint64 step (juce::uint64 state) noexcept { return (state * multiplier + increment) & mask; }
    static juce::uint64 jump (juce::uint64 state) noexcept { return (state * multiplier4 + increment4) & mask; }

    static float toFloat (juce::uint64 state) noexcept
    {
        const auto result = (float)(juce::uint32)(int)(state >> 16) * (1.0f / 4294967296.0f);
        return result == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : result;
    }

    juce::int64 seed;
};
