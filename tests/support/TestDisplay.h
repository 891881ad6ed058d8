#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

/** The X display a test process draws on. scripts/test.sh starts one Xvfb server per parallel
    test job and lets CTest hand each running test one of them (CTest's resource allocation, the
    resource type "displays", whose ids are display numbers): window tests take the keyboard focus
    and move the pointer, and processes sharing one display would take them from each other.
    A run without that allocation keeps the DISPLAY it was given. */
class TestDisplay
{
public:
    static constexpr const char* resourceType = "displays";

    /** Points DISPLAY at the display CTest allotted to this process, if it allotted one. Call
        before the GUI is initialised. Returns the display's name, or an empty string. */
    static juce::String useAllotted()
    {
        const auto display = allottedDisplay();
        if (display.isNotEmpty())
            ::setenv ("DISPLAY", display.toRawUTF8(), 1);
        return display;
    }

    /** ":N" for the allotment "id:N,slots:1" of the resource group that holds displays. */
    static juce::String allottedDisplay()
    {
        const int groups = juce::SystemStats::getEnvironmentVariable ("CTEST_RESOURCE_GROUP_COUNT", "0").getIntValue();

        for (int g = 0; g < groups; ++g)
        {
            const juce::String prefix = "CTEST_RESOURCE_GROUP_" + juce::String (g);
            if (! juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable (prefix, {}), ",", {})
                      .contains (resourceType))
                continue;

            const auto allotment =
                juce::SystemStats::getEnvironmentVariable (prefix + "_" + juce::String (resourceType).toUpperCase(), {});
            const auto id = allotment.fromFirstOccurrenceOf ("id:", false, false).upToFirstOccurrenceOf (",", false, false);
            if (id.isNotEmpty() && id.containsOnly ("0123456789"))
                return ":" + id;
        }

        return {};
    }
};
