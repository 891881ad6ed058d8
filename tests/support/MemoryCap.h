#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <fstream>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

/** Limits the address space of this process, as `prlimit --as=` does for a program, while it
    lives. Only for a death test's child: every thread of the process is limited, the test's
    own included. */
class ScopedMemoryCap
{
public:
    /** Caps the process at limitBytes of address space. */
    explicit ScopedMemoryCap (juce::int64 limitBytes)
    {
        getrlimit (RLIMIT_AS, &previous);
        auto capped = previous;
        capped.rlim_cur = (rlim_t)limitBytes;
        setrlimit (RLIMIT_AS, &capped);
    }

    ~ScopedMemoryCap() { setrlimit (RLIMIT_AS, &previous); }

    /** The address space the process takes now. */
    static juce::int64 usedBytes()
    {
        std::ifstream statm ("/proc/self/statm");
        long long pages = 0;
        statm >> pages;
        return (juce::int64)pages * (juce::int64)sysconf (_SC_PAGESIZE);
    }

private:
    rlimit previous{};

    JUCE_DECLARE_NON_COPYABLE (ScopedMemoryCap)
};

/** A process short of memory while it lives: the address space is capped, everything still free
    under the cap (the allocator's own free memory included) is taken, and then numHoles blocks of
    holeBytes are given back, apart from each other. What runs meanwhile has that much memory and
    no single piece larger than holeBytes, whatever the allocator kept from before: a thread
    needs a piece as large as its stack (8 MB). Death tests only. */
class ScopedMemoryShortage
{
public:
    ScopedMemoryShortage (int numHoles, size_t holeBytes)
    {
        for (auto size = holeBytes; size >= 64; size /= 2)
        {
            while (taken.size() < taken.capacity())
            {
                auto* block = std::malloc (size);

                if (block == nullptr)
                    break;

                taken.emplace_back (block, size);
            }
        }

        // The first blocks are the large ones; every other one goes back, so that no two holes
        // lie side by side.
        for (size_t i = 0; i < taken.size() && numHoles > 0 && taken[i].second == holeBytes; i += 2, --numHoles)
            std::free (std::exchange (taken[i].first, nullptr));
    }

    ~ScopedMemoryShortage()
    {
        for (auto& block : taken)
            std::free (block.first);
    }

private:
    static std::vector<std::pair<void*, size_t>> reserved()
    {
        std::vector<std::pair<void*, size_t>> blocks;
        blocks.reserve (1 << 18);
        return blocks;
    }

    // Made before the cap, with room for every block.
    std::vector<std::pair<void*, size_t>> taken = reserved();
    ScopedMemoryCap cap{ScopedMemoryCap::usedBytes() + (juce::int64)(128 << 20)};

    JUCE_DECLARE_NON_COPYABLE (ScopedMemoryShortage)
};
