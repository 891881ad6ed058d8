#pragma once

#include "rack/PluginScanIds.h"
#include "rack/PluginScanOptions.h"
#include "tests/plugins/TestPluginNames.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

// Where the build put the test plug-ins (tests/plugins/) and the scan helper that stands in for
// the program in child-process scans. Tests that need them are skipped in a build without them.
namespace TestPlugins
{
#if defined(DRAVIN8_TEST_PLUGIN_DIR) && defined(DRAVIN8_TEST_HANG_PLUGIN_DIR) && defined(DRAVIN8_PLUGIN_SCAN_HELPER) &&  \
    defined(DRAVIN8_TEST_LAYOUT_PLUGIN_DIR)
inline constexpr bool built = true;
inline juce::File folder()
{
    return juce::File (DRAVIN8_TEST_PLUGIN_DIR);
}
inline juce::File hangFolder()
{
    return juce::File (DRAVIN8_TEST_HANG_PLUGIN_DIR);
}
inline juce::File scanHelper()
{
    return juce::File (DRAVIN8_PLUGIN_SCAN_HELPER);
}
inline juce::File layoutFolder()
{
    return juce::File (DRAVIN8_TEST_LAYOUT_PLUGIN_DIR);
}
#else
inline constexpr bool built = false;
inline juce::File folder()
{
    return {};
}
inline juce::File hangFolder()
{
    return {};
}
inline juce::File scanHelper()
{
    return {};
}
inline juce::File layoutFolder()
{
    return {};
}
#endif

using TestPluginNames::Kind;

inline juce::String bundleName (Kind kind)
{
    return juce::String (TestPluginNames::identityOf (kind).binaryName) + ".vst3";
}

inline juce::String displayName (Kind kind)
{
    return TestPluginNames::identityOf (kind).displayName;
}

inline bool isLayoutPlugin (Kind kind)
{
    for (auto& identity : TestPluginNames::layoutIdentities)
        if (identity.kind == kind)
            return true;

    return false;
}

inline juce::File bundle (Kind kind)
{
    const auto where = kind == Kind::hang ? hangFolder() : isLayoutPlugin (kind) ? layoutFolder() : folder();
    return where.getChildFile (bundleName (kind));
}

/** Makes the test plug-ins of the kind that this process has loaded change themselves, as an
    edit in their own window does (see TestPluginNames::changeItselfSymbol): the number of
    instances changed, -1 when their message thread did not answer, -2 when no instance of the
    kind was ever loaded. */
inline int changeItself (Kind kind, int what, float value)
{
    const auto& identity = TestPluginNames::identityOf (kind);
    const auto binary = bundle (kind).getChildFile ("Contents/x86_64-linux").getChildFile (juce::String (identity.binaryName) + ".so");
    auto* handle = dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return -2;

    using Hook = int (*) (int, float);
    auto hook = reinterpret_cast<Hook> (dlsym (handle, TestPluginNames::changeItselfSymbol));
    const int changed = hook != nullptr ? hook (what, value) : -2;
    dlclose (handle); // the reference NOLOAD took
    return changed;
}

inline const Kind goodKinds[] = {Kind::gain, Kind::monoToStereo, Kind::quadSynth, Kind::state};

/** Scan options that touch nothing outside root, starting the helper for each file. */
inline PluginScanOptions makeOptions (const juce::File& root)
{
    PluginScanOptions options;
    options.searchFolders = {folder()};
    options.userFolder = root.getChildFile ("user");
    options.logFile = root.getChildFile ("desktop").getChildFile (PluginScanIds::scanLogFileName);
    options.scanExecutable = scanHelper();
    options.scanTimeoutMs = 60000;
    return options;
}
} // namespace TestPlugins

#define DRAVIN8_SKIP_WITHOUT_TEST_PLUGINS()                                                                            \
    if (! TestPlugins::built)                                                                                          \
    GTEST_SKIP() << "built without the test plug-ins (DRAVIN8_BUILD_TEST_PLUGINS)"
