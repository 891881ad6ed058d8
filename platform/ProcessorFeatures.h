#pragma once

/** What the processor's vector registers offer, asked once per program: the wide copies of
    the audio loops run only where these say the instructions exist. */
namespace ProcessorFeatures
{
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
inline bool hasAvx() noexcept
{
    static const bool has = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx") != 0;
    }();
    return has;
}

inline bool hasAvx2() noexcept
{
    static const bool has = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0;
    }();
    return has;
}

inline bool hasAvx2AndFma() noexcept
{
    static const bool has = hasAvx2() && []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("fma") != 0;
    }();
    return has;
}
#else
inline bool hasAvx() noexcept { return false; }
inline bool hasAvx2() noexcept { return false; }
inline bool hasAvx2AndFma() noexcept { return false; }
#endif
} // namespace ProcessorFeatures
