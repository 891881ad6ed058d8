#pragma once

#include <array>
#include <atomic>
#include <cstddef>

/** A setting the message thread writes while the audio thread reads it block by block (a slot's
    target track or bypass switch, an instrument's MIDI channel, a track's input source, the
    built-in effects' and instruments' settings): every read and write is one atomic access, so
    the two threads never race on it and neither waits. It copies like a plain value (a copy
    reads the current value), so slot records and routing arrays holding it are filled, swapped
    and compared as before.

    Construction from a value is explicit, so that `condition ? setting : -1` stays a plain int. */
template <typename T> class SharedSetting
{
public:
    SharedSetting() noexcept : value (T{}) {}
    explicit SharedSetting (T initial) noexcept : value (initial) {}
    SharedSetting (const SharedSetting& other) noexcept : value (other.load()) {}

    SharedSetting& operator= (const SharedSetting& other) noexcept
    {
        store (other.load());
        return *this;
    }

    SharedSetting& operator= (T newValue) noexcept
    {
        store (newValue);
        return *this;
    }

    operator T() const noexcept { return load(); }

    // Relaxed: each setting stands alone, and nothing else is published through it.
    T load() const noexcept { return value.load (std::memory_order_relaxed); }
    void store (T newValue) noexcept { value.store (newValue, std::memory_order_relaxed); }

    /** A fixed row of settings, as the per-track input sources. */
    template <std::size_t size> struct Array : std::array<SharedSetting, size>
    {
        /** A row holding these values in order, for initial values (a setting is made from a
            value only explicitly). */
        template <typename... Values> static Array of (Values... values) noexcept
        {
            static_assert (sizeof...(Values) == size, "one value for each setting of the row");
            return {{{SharedSetting (static_cast<T> (values))...}}};
        }

        void fill (T newValue) noexcept
        {
            for (auto& setting : *this)
                setting = newValue;
        }
    };

private:
    std::atomic<T> value;
};
