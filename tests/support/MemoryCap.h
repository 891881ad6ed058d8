#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <fstream>
#include <utility>
#include <vector>

#include <cerrno>
#include <cstddef>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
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

namespace ThreadRefusal
{
#if defined(__x86_64__)
inline constexpr juce::uint32 auditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
inline constexpr juce::uint32 auditArch = AUDIT_ARCH_AARCH64;
#else
inline constexpr juce::uint32 auditArch = 0;
#endif

/** Installs the filter; empty when it is in place, else why not. */
inline juce::String install()
{
#if defined(__NR_clone) && defined(__NR_clone3)
    if (auditArch == 0)
        return "new threads cannot be refused on this processor (no seccomp filter for it here)";

    // clone (flags, ...) takes its flags first on every processor named above.
    sock_filter filter[] = {
        BPF_STMT (BPF_LD | BPF_W | BPF_ABS, (unsigned) offsetof (seccomp_data, arch)),
        BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, auditArch, 1, 0),
        BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT (BPF_LD | BPF_W | BPF_ABS, (unsigned) offsetof (seccomp_data, nr)),
        // clone3 is answered as missing, so the C library falls back to clone, whose flags can be read.
        BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 0, 1),
        BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 0, 3),
        BPF_STMT (BPF_LD | BPF_W | BPF_ABS, (unsigned) offsetof (seccomp_data, args[0])),
        BPF_JUMP (BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 0, 1),
        BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAGAIN),
        BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{(unsigned short) (sizeof (filter) / sizeof (filter[0])), filter};

    if (prctl (PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return "new threads cannot be refused: no_new_privs is not allowed here";

    if (prctl (PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) != 0)
        return "new threads cannot be refused: this kernel or container allows no seccomp filter";

    return {};
#else
    return "new threads cannot be refused: the system headers name no clone3";
#endif
}
} // namespace ThreadRefusal

/** From now on, every new thread of this process fails to start, as a thread does when there is
    no memory left for its stack; child processes still start. What a shortage of memory does to
    threads depends on what other threads give back meanwhile; this does not. It cannot be undone:
    death tests' children only, and only once the framework's own threads (its timer) run.
    Returns why not (empty when done). */
inline juce::String refuseThreadStarts()
{
    return ThreadRefusal::install();
}

/** Why new threads cannot be refused on this machine (empty when they can): tried in a child
    process of its own, which exits at once, so that a test can skip with the reason before it
    starts its own child. */
inline juce::String threadRefusalUnavailable()
{
    int reasonPipe[2];

    if (::pipe (reasonPipe) != 0)
        return "new threads cannot be refused: no pipe to ask a child through";

    const auto child = ::fork();

    if (child == 0)
    {
        ::close (reasonPipe[0]);
        const auto why = ThreadRefusal::install();
        const auto written = ::write (reasonPipe[1], why.toRawUTF8(), why.getNumBytesAsUTF8());
        juce::ignoreUnused (written);
        std::_Exit (0);
    }

    ::close (reasonPipe[1]);

    if (child < 0)
    {
        ::close (reasonPipe[0]);
        return "new threads cannot be refused: no child process could be started to try it";
    }

    juce::MemoryOutputStream why;
    char buffer[256];

    for (ssize_t got; (got = ::read (reasonPipe[0], buffer, sizeof (buffer))) > 0;)
        why.write (buffer, (size_t) got);

    ::close (reasonPipe[0]);
    int status = 0;
    ::waitpid (child, &status, 0);

    if (! WIFEXITED (status))
        return "new threads cannot be refused: the child that tried it did not end normally";

    return why.toUTF8();
}
