/*
 * Downloads a URL's body into an output stream within limits on size and time, and reports how it
 * ended as an outcome with the status code and byte count. readInto does the work: it opens a web
 * stream, registers it under streamLock so that cancel on another thread can abort it, checks the
 * status and announced length, copies the body in 16 KB chunks, and clears the registration
 * through finish before returning. fetchToFile and fetchText wrap readInto for a file and for a
 * string. A cancel that lands before finish takes the lock turns any outcome into cancelled.
 */
#include "lounge/LoungeFetch.h"

juce::String LoungeFetch::Result::describe() const
{
    switch (outcome)
    {
        case Outcome::complete:     return "complete";
        case Outcome::noConnection: return "The server could not be reached.";
        // A status of 404, for example, reads "The server answered with error 404."
        case Outcome::httpError:    return "The server answered with error " + juce::String (statusCode) + ".";
        case Outcome::tooLarge:     return "The server's answer was too large.";
        case Outcome::timedOut:     return "The server took too long to answer.";
        case Outcome::truncated:    return "The connection broke off before the answer was complete.";
        case Outcome::writeFailed:  return "The answer could not be written to disk.";
        case Outcome::cancelled:    return "The request was cancelled.";
    }

    // Reached only for a value outside the enumerators, which gives an empty description.
    return {};
}

LoungeFetch::LoungeFetch (const juce::URL& urlToUse, bool usePost, Limits limitsToUse)
    : url (urlToUse), post (usePost), limits (limitsToUse)
{
}

LoungeFetch::~LoungeFetch() = default;

void LoungeFetch::cancel()
{
    // Under the same lock readInto uses, activeStream is either the live stream or null. The flag
    // also stops a readInto that has not yet registered its stream.
    const juce::ScopedLock sl (streamLock);
    cancelled = true;

    if (activeStream != nullptr)
        activeStream->cancel();
}

LoungeFetch::Result LoungeFetch::readInto (juce::OutputStream& destination)
{
    Result result;
    // One deadline covers the whole fetch, connection included; it is checked before each chunk
    // read and again after a failed read.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + limits.totalTimeoutMs;
    const auto pastDeadline = [deadline] { return juce::Time::getMillisecondCounterHiRes() > deadline; };

    juce::WebInputStream stream (url, post);
    stream.withExtraHeaders ("Connection: close\r\n")
        .withConnectionTimeout (juce::jmax (1, limits.connectTimeoutMs))
        .withNumRedirectsToFollow (5);

    {
        const juce::ScopedLock sl (streamLock);

        if (cancelled)
            return { Outcome::cancelled };

        activeStream = &stream;
    }

    // The stream goes with this function: the canceller must never reach it afterwards.
    const auto finish = [this, &result] (Outcome outcome)
    {
        const juce::ScopedLock sl (streamLock);
        activeStream = nullptr;
        // Cancellation outranks every other outcome, even complete, because cancel may have cut
        // the stream short.
        result.outcome = cancelled ? Outcome::cancelled : outcome;
        return result;
    };

    if (! stream.connect (nullptr) || stream.isError())
        return finish (Outcome::noConnection);

    result.statusCode = stream.getStatusCode();

    if (result.statusCode < 200 || result.statusCode > 299)
        return finish (Outcome::httpError);

    const auto announced = stream.getTotalLength();

    // An unknown length is -1, so it passes this check, and the byte count is checked during the
    // read instead.
    if (announced > limits.maxBytes)
        return finish (Outcome::tooLarge);

    juce::HeapBlock<char> chunk (16384);

    for (;;)
    {
        if (pastDeadline())
            return finish (Outcome::timedOut);

        // A stalled server ends this read within the connection time-out.
        const auto got = stream.read (chunk, 16384);

        if (got <= 0)
            break;

        // Checked before writing, so the destination never receives more than maxBytes.
        if (result.bytes + got > limits.maxBytes)
            return finish (Outcome::tooLarge);

        if (! destination.write (chunk, (size_t) got))
            return finish (Outcome::writeFailed);

        result.bytes += got;
    }

    if (stream.isError())
        return finish (pastDeadline() ? Outcome::timedOut : Outcome::truncated);

    // If 1000 bytes are announced and 800 arrive, the result is truncated; an unknown length (-1)
    // skips this check.
    if (announced >= 0 && result.bytes != announced)
        return finish (Outcome::truncated);

    destination.flush();
    return finish (Outcome::complete);
}

LoungeFetch::Result LoungeFetch::fetchToFile (const juce::URL& url, const juce::File& file, Limits limits)
{
    // Starts as writeFailed, so a failed delete or open reports that outcome.
    Result result { Outcome::writeFailed };

    // The output stream would append to a file already there.
    if (file.deleteFile())
    {
        juce::FileOutputStream out (file, 16384);

        if (out.openedOk())
        {
            result = LoungeFetch (url, false, limits).readInto (out);
            out.flush();

            // A disk that takes part of the last write says nothing: the size tells.
            if (result.ok() && (! out.getStatus().wasOk() || file.getSize() != out.getPosition()))
                result.outcome = Outcome::writeFailed;
        }
    }

    // A partial or failed download never stays on disk.
    if (! result.ok())
        file.deleteFile();

    return result;
}

juce::String LoungeFetch::fetchText (const juce::URL& url, bool usePost, Limits limits, Result* result)
{
    juce::MemoryOutputStream body;
    LoungeFetch fetch (url, usePost, limits);
    const auto outcome = fetch.readInto (body);

    if (result != nullptr)
        *result = outcome;

    // The body is decoded as UTF-8 only on success; otherwise the text is empty, and the caller
    // learns why through result.
    return outcome.ok() ? body.toUTF8() : juce::String();
}
