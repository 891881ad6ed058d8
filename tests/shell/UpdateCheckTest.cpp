/*
 * Tests the update check from end to end: parsing a version document against the running version,
 * building the document's address with a cache-breaking query, choosing the server from the
 * environment, then the settings file, then the built-in default, fetching from a loopback HTTP
 * server, and delivering the notes to a processor. UpdateServer serves one fixed response and
 * records the requests it gets. ScopedEnvironment changes one variable for a block and puts it
 * back when the block ends. Environment changes must be in place before findServerAddress runs or
 * a processor is constructed, because the address is looked up at those points.
 */
#include "engine/TavrelDelayAudioProcessor.h"
#include "engine/UpdateCheck.h"
#include "platform/Platform.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TempDir.h"

#include <cstdlib>

namespace
{
/** The loopback server with the version document at /dravin8/version.txt. */
struct UpdateServer
{
    UpdateServer (int status, const juce::String& body)
    {
        LoopbackHttpServer::Response response;
        response.status = status;
        // The body is copied as UTF-8 bytes with its byte count, not its character count, so text
        // with multibyte characters is served whole.
        response.body = juce::MemoryBlock (body.toRawUTF8(), body.getNumBytesAsUTF8());
        response.contentType = "text/plain";
        server.serve ("/dravin8/version.txt", std::move (response));
    }

    // The address ends in a slash, so the document address built from it is this server's
    // /dravin8/version.txt. The port is whichever one the server bound.
    juce::String address() const { return "http://127.0.0.1:" + juce::String (server.getPort()) + "/dravin8/"; }

    LoopbackHttpServer server;
};

/** Sets an environment variable for one test and puts the old value back. */
class ScopedEnvironment
{
public:
    // Only the pointer to the name is kept, so the string it points to must outlive this object.
    ScopedEnvironment (const char* variable, const char* value) : name (variable)
    {
        // The old value is copied into a std::string at once, because a later setenv may
        // invalidate the pointer that getenv returned. hadValue lets the destructor tell "was
        // unset" apart from "was set".
        if (const auto* old = std::getenv (name))
            previous = old, hadValue = true;

        // A null value unsets the variable for the block, as the address-order test does to keep
        // the runner's own environment out of the first check.
        if (value != nullptr)
            ::setenv (name, value, 1);
        else
            ::unsetenv (name);
    }

    // When two of these cover the same variable, they are destroyed in reverse order. The later
    // one restores the earlier one's state, and the earlier one then restores the original.
    ~ScopedEnvironment()
    {
        if (hadValue)
            ::setenv (name, previous.c_str(), 1);
        else
            ::unsetenv (name);
    }

private:
    const char* name;
    std::string previous;
    bool hadValue = false;
};
} // namespace

// Each document is parsed against "2.2". The first non-blank line is the version, and any other
// version counts as an update, older ones included. The later lines are trimmed, blank ones are
// dropped, and the rest are joined with newlines; with no lines left, a default sentence is used.
// For example, "2.3\r\n  Faster tape  \r\n\r\n New reverb\r\n" gives "Faster tape\nNew reverb".
// Without an update the notes stay empty even when the document has text.
TEST (UpdateCheckParse, VersionDocumentCases)
{
    const struct
    {
        const char* document;
        bool update;
        const char* notes;
    } cases[] = {
        {"2.2", false, ""},
        {"2.2\nSomething new", false, ""},
        {"2.3\n\nFaster tape\nNew reverb\n", true, "Faster tape\nNew reverb"},
        {"2.3\r\n  Faster tape  \r\n\r\n New reverb\r\n", true, "Faster tape\nNew reverb"},
        {"2.1", true, "Bug fixes and performance improvements."}, // not ordered: any other version
        {"2.3", true, "Bug fixes and performance improvements."},
        {"\n\n  2.3\nNote", true, "Note"},                        // blank lines before it are skipped
        {"<!DOCTYPE html>\n<html>", false, ""},                  // a page is no version
        {"1234567890", false, ""},                               // ten characters: too long
        {"123456789", true, "Bug fixes and performance improvements."},
        {"", false, ""},
        {"   \n  ", false, ""},
    };

    for (const auto& c : cases)
    {
        const auto outcome = UpdateCheck::parse (c.document, "2.2");
        EXPECT_EQ (outcome.updateAvailable, c.update) << c.document;
        EXPECT_EQ (outcome.notes, juce::String (c.notes)) << c.document;
    }
}

// A trailing slash on the server address is optional: both forms give exactly one slash before
// version.txt. The number becomes the nocache query. An address of only whitespace gives an empty
// URL.
TEST (UpdateCheckAddress, DocumentUnderTheServerWithACacheBreaker)
{
    EXPECT_EQ (UpdateCheck::makeDocumentAddress ("http://example.test/d8", 1234).toString (true),
               "http://example.test/d8/version.txt?nocache=1234");
    EXPECT_EQ (UpdateCheck::makeDocumentAddress ("http://example.test/d8/", 7).toString (true),
               "http://example.test/d8/version.txt?nocache=7");
    EXPECT_TRUE (UpdateCheck::makeDocumentAddress ("  ", 7).isEmpty());
}

// The environment variable is unset first, so the first check sees only the default and not a
// value left by whoever runs the tests.
TEST (UpdateCheckAddress, EnvironmentThenSettingsThenTheMakersServer)
{
    TempDir user{"dravin8-update-settings"};
    const ScopedEnvironment unset (UpdateCheck::environmentVariable, nullptr);

    EXPECT_EQ (UpdateCheck::findServerAddress (user.getFile()), UpdateCheck::defaultServerAddress);

    // The other attribute in the file is ignored; only updateServer is read.
    user.getFile().getChildFile ("global_settings.xml")
        .replaceWithText ("<SETTINGS momentaryTransport=\"0\" updateServer=\"http://mirror.test/\"/>");
    EXPECT_EQ (UpdateCheck::findServerAddress (user.getFile()), "http://mirror.test/");

    user.getFile().getChildFile ("global_settings.xml").replaceWithText ("<SETTINGS updateServer=\"\"/>");
    // An empty updateServer is returned as it is rather than replaced by the default, and an empty
    // address builds an empty URL.
    EXPECT_EQ (UpdateCheck::findServerAddress (user.getFile()), ""); // switched off

    // The environment wins even over a setting that switches the check off.
    const ScopedEnvironment set (UpdateCheck::environmentVariable, "http://127.0.0.1:1/");
    EXPECT_EQ (UpdateCheck::findServerAddress (user.getFile()), "http://127.0.0.1:1/");
}

// run fetches and parses in one call. The recorded request shows that the cache breaker travels in
// the query and leaves the path alone.
TEST (UpdateCheckFetch, ReadsTheDocumentFromTheServer)
{
    UpdateServer server (200, "2.3\nNew reverb\n");
    const auto outcome = UpdateCheck::run (server.address(), "2.2");

    EXPECT_TRUE (outcome.updateAvailable);
    EXPECT_EQ (outcome.notes, "New reverb");
    const auto requests = server.server.getRequests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].method, "GET");
    EXPECT_EQ (requests[0].path, "/dravin8/version.txt");
    EXPECT_TRUE (requests[0].query.contains ("nocache=")) << requests[0].query;
}

TEST (UpdateCheckFetch, ErrorsAndSilenceAnnounceNothing)
{
    {
        // A short error text is not a version.
        UpdateServer server (404, "Not Found");
        EXPECT_FALSE (UpdateCheck::run (server.address(), "2.2").updateAvailable);
    }

    // Nobody listening: a refused connection.
    juce::StreamingSocket closed;
    closed.createListener (0, "127.0.0.1");
    const auto port = closed.getBoundPort();
    closed.close();
    EXPECT_EQ (UpdateCheck::fetch (juce::URL ("http://127.0.0.1:" + juce::String (port) + "/version.txt"), 2000), "");
}

TEST (UpdateCheckFetch, ReadsNoMoreThanTheCap)
{
    // The body is 4 + 100000 characters. With a cap of 1000, fetch returns exactly the first 1000,
    // still starting with the version line, so an oversized document is cut short rather than
    // refused.
    UpdateServer server (200, "2.3\n" + juce::String::repeatedString ("x", 100000));
    const auto text = UpdateCheck::fetch (UpdateCheck::makeDocumentAddress (server.address(), 1), 5000, 1000);

    EXPECT_EQ (text.length(), 1000);
    EXPECT_TRUE (text.startsWith ("2.3\n"));
}

TEST (UpdateCheckProcessor, NotesReachALivingProcessorOnly)
{
    TempDir sandbox{"dravin8-update-processor"};
    // The folder override keeps the settings read inside the sandbox, so a real
    // global_settings.xml cannot redirect the check or switch it off.
    const Platform::ScopedFolderOverride folders (sandbox / "user", sandbox / "music");
    UpdateServer server (200, "2.4\n\nFaster tape\n");
    const ScopedEnvironment address (UpdateCheck::environmentVariable, server.address().toRawUTF8());

    {
        TavrelDelayAudioProcessor processor;
        // The constructor starts the check on its own. runMessagesUntil pumps the message loop
        // until the result has been posted back, and the notes arrive with a heading put in front
        // of them.
        ASSERT_TRUE (ShellTest::runMessagesUntil ([&] { return processor.updateAvailable.load(); }));
        EXPECT_EQ (processor.updateNotes, "New in this version:\n\nFaster tape");
    }

    // Deleted before the answer arrives: the posted result finds no processor.
    {
        // The processor is destroyed straight away. Pumping messages afterwards lets any posted
        // result run, and the test passes only if that result touches no freed processor.
        auto processor = std::make_unique<TavrelDelayAudioProcessor>();
        processor.reset();
    }
    ShellTest::runMessages (500);
}
