#pragma once

#include <juce_core/juce_core.h>

#include <csignal>
#include <sys/resource.h>

/** A disk that fills, for as long as the object lives: this process may write no file past
    the given size. A write that crosses the limit writes what fits and returns the short
    count, the next one fails (EFBIG), as they would on a full disk; the signal the system
    sends for it is ignored meanwhile. The limit holds for every thread of the process: only
    for tests whose other threads write no file meanwhile. */
class FileSizeLimit
{
public:
    explicit FileSizeLimit (juce::int64 bytes)
    {
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        limited = getrlimit (RLIMIT_FSIZE, &previous) == 0;

        if (limited)
        {
            auto lower = previous;
            lower.rlim_cur = (rlim_t)bytes;
            limited = setrlimit (RLIMIT_FSIZE, &lower) == 0;
        }
    }

    ~FileSizeLimit()
    {
        if (limited)
            setrlimit (RLIMIT_FSIZE, &previous);

        std::signal (SIGXFSZ, previousHandler);
    }

    bool isSet() const noexcept { return limited; }

private:
    rlimit previous{};
    bool limited = false;
    void (*previousHandler) (int) = nullptr;

    JUCE_DECLARE_NON_COPYABLE (FileSizeLimit)
};
