/*
 * Checks whether a reel fits in memory and resizes a vector of tracks to that reel, all or
 * nothing. checkReel validates the track count, rate and length, then weighs the reel's bytes
 * against available memory plus what the current tracks hold. stageTapes allocates, beside the
 * tracks, a fresh tape for each index whose tape is missing or the wrong size. sizeTracks runs
 * stageTapes first, then moves those tapes into the tracks in the same index order, so anything
 * that fails does so before any track is touched.
 */
#include "engine/tape/TapeReelSize.h"

#include "engine/tape/TapeTrack.h"
#include "platform/AvailableMemory.h"

#include <cmath>
#include <new>

bool TapeReelSize::isValidTrackCount (int numTracks) noexcept
{
    return numTracks == 8 || numTracks == 16 || numTracks == 24;
}

juce::int64 TapeReelSize::getSampleBytes (int numTracks, double sampleRate, double tapeSeconds) noexcept
{
    // A negative count counts as zero tracks. Example: 8 tracks of 1,000,000 samples give 8 ×
    // 1,000,000 × 4 = 32,000,000 bytes.
    return (juce::int64)juce::jmax (0, numTracks) * TapeTrack::getLengthInSamples (sampleRate, tapeSeconds) *
           (juce::int64)sizeof (float);
}

juce::int64 TapeReelSize::getHeldBytes (const std::vector<TapeTrack>& tracks) noexcept
{
    juce::int64 bytes = 0;

    for (const auto& track : tracks)
        bytes += (juce::int64)track.getAudio().getNumSamples() * track.getAudio().getNumChannels() *
                 (juce::int64)sizeof (float);

    return bytes;
}

juce::Result TapeReelSize::checkRateAndLength (double sampleRate, double tapeSeconds)
{
    // Written as a negated range test so that a NaN rate, for which both comparisons are false,
    // also fails.
    if (! (sampleRate >= minimumSampleRate && sampleRate <= maximumSampleRate))
        return juce::Result::fail ("A reel cannot run at " + juce::String (sampleRate, 1) +
                                   " Hz: the sample rate must be between 8 and 192 kHz.");

    if (! (std::isfinite (tapeSeconds) && tapeSeconds <= maximumSeconds))
        return juce::Result::fail ("A reel cannot be " + juce::String (tapeSeconds / 60.0, 1) +
                                   " minutes long: the longest reel is 60 minutes.");

    return juce::Result::ok();
}

juce::Result TapeReelSize::checkReel (int numTracks, double sampleRate, double tapeSeconds, juce::int64 heldBytes)
{
    if (! isValidTrackCount (numTracks))
        return juce::Result::fail ("A reel cannot have " + juce::String (numTracks) + " tracks: it has 8, 16 or 24.");

    if (auto result = checkRateAndLength (sampleRate, tapeSeconds); result.failed())
        return result;

    const auto needed = getSampleBytes (numTracks, sampleRate, tapeSeconds);
    const auto available = Platform::getAvailableMemoryBytes();

    // Room is left for the rest of the program: its buffers, plug-ins and windows.
    constexpr juce::int64 headroom = (juce::int64)128 * 1024 * 1024;
    // Example: 1 GiB available, with 256 MiB held by the open reel, leaves 1024 + 256 − 128 = 1152
    // MiB usable.
    const auto usable = available + juce::jmax ((juce::int64)0, heldBytes) - headroom;

    // A non-positive figure means the available memory is unknown, and then the reel is not
    // refused for size.
    if (available > 0 && needed > usable)
        return juce::Result::fail ("This reel needs " + juce::File::descriptionOfSizeInBytes (needed) +
                                   " of memory, but only " +
                                   juce::File::descriptionOfSizeInBytes (juce::jmax ((juce::int64)0, usable)) +
                                   " is available now. Close other programs, or choose a shorter reel, fewer "
                                   "tracks or a lower sample rate.");

    return juce::Result::ok();
}

namespace
{
double usableRate (double sampleRate)
{
    // A rate of zero or below is replaced by 44100 Hz before checking and sizing, so it passes the
    // rate check.
    return sampleRate > 0.0 ? sampleRate : 44100.0;
}

/** The track already holds a tape of that length, which prepare keeps. */
bool holdsTape (const TapeTrack& track, juce::int64 length)
{
    // Only a mono buffer of exactly the reel's length is kept, and any other shape gets a new
    // tape.
    return track.getAudio().getNumChannels() == 1 && track.getAudio().getNumSamples() == length;
}

juce::Result notEnoughMemory (int numTracks, double sampleRate, double tapeSeconds)
{
    return juce::Result::fail (
        "There is not enough memory for " + juce::String (numTracks) + " tracks of a " +
        juce::String (tapeSeconds / 60.0, 1) + "-minute tape at " + juce::String (juce::roundToInt (sampleRate)) +
        " Hz (" +
        juce::File::descriptionOfSizeInBytes (TapeReelSize::getSampleBytes (numTracks, sampleRate, tapeSeconds)) +
        "): close other programs to make room for it.");
}
} // namespace

juce::Result TapeReelSize::stageTapes (const std::vector<TapeTrack>& tracks, int numTracks, double sampleRate,
                                       double tapeSeconds, std::vector<TapeTrack>& staged)
{
    staged.clear();
    const auto rate = usableRate (sampleRate);

    // The tracks' current bytes count as free, because sizeTracks drops each old tape once its
    // replacement is moved in.
    if (auto check = checkReel (numTracks, rate, tapeSeconds, getHeldBytes (tracks)); check.failed())
        return check;

    const auto length = TapeTrack::getLengthInSamples (rate, tapeSeconds);

    try
    {
        staged.reserve ((size_t)numTracks);

        for (size_t i = 0; i < (size_t)numTracks; ++i)
        {
            // This skip must match the one in sizeTracks exactly, because staged holds only the
            // replaced tapes, in index order, and sizeTracks consumes them in that same order.
            if (i < tracks.size() && holdsTape (tracks[i], length))
                continue;

            staged.emplace_back();

            // A failed prepare is treated like a failed allocation: everything staged so far is
            // dropped.
            if (staged.back().prepare (rate, tapeSeconds).failed())
            {
                staged.clear();
                return notEnoughMemory (numTracks, rate, tapeSeconds);
            }
        }
    }
    catch (const std::bad_alloc&)
    {
        staged.clear();
        return notEnoughMemory (numTracks, rate, tapeSeconds);
    }

    return juce::Result::ok();
}

juce::Result TapeReelSize::sizeTracks (std::vector<TapeTrack>& tracks, int numTracks, double sampleRate,
                                       double tapeSeconds)
{
    std::vector<TapeTrack> staged;

    if (auto result = stageTapes (tracks, numTracks, sampleRate, tapeSeconds, staged); result.failed())
        return result;

    try
    {
        // Reserved before any track changes, so that a failing allocation leaves the tracks
        // untouched and the push_back calls below cannot reallocate.
        tracks.reserve ((size_t)numTracks);
    }
    catch (const std::bad_alloc&)
    {
        return notEnoughMemory (numTracks, usableRate (sampleRate), tapeSeconds);
    }

    // Nothing allocates from here on: each new tape takes the place of an old one, which goes
    // at once, and prepare keeps a tape of the right length.
    const auto length = TapeTrack::getLengthInSamples (usableRate (sampleRate), tapeSeconds);
    auto next = staged.begin();

    for (size_t i = 0; i < (size_t)numTracks; ++i)
    {
        if (i >= tracks.size())
        {
            // Indices beyond the old size take whole staged tracks, which were already prepared in
            // stageTapes.
            tracks.push_back (std::move (*next++));
        }
        else if (! holdsTape (tracks[i], length))
        {
            tracks[i].getAudio() = std::move (next->getAudio());
            // The new tape holds nothing recorded, so the recorded length goes back to zero.
            tracks[i].recordedLength = 0;
            ++next;
        }
    }

    // Extra tracks beyond numTracks are destroyed here, which only frees memory.
    tracks.resize ((size_t)numTracks);

    // Receives the caller's sampleRate, not the replaced one used for sizing above.
    for (auto& track : tracks)
        track.prepare (sampleRate, tapeSeconds);

    return juce::Result::ok();
}
