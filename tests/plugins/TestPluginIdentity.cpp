/*
 * Works out which test plug-in this binary is by asking dladdr for the file that holds one of its
 * own functions. The file name is reduced to its bare name and matched against both identity
 * tables, falling back to the first entry. The result is cached in a function-local static and
 * exposed to C callers as a name and a category.
 */
#include "tests/plugins/TestPluginIdentity.h"

#include <dlfcn.h>
#include <string>

namespace
{
const TestPluginNames::Identity& findIdentity()
{
    Dl_info info{};

    if (dladdr (reinterpret_cast<void*> (&findIdentity), &info) != 0 && info.dli_fname != nullptr)
    {
        std::string name (info.dli_fname);
        // The name keeps what follows the last '/' and drops everything from the first '.', so
        // "lib/DravinTestGain.so" becomes "DravinTestGain".
        name = name.substr (name.find_last_of ('/') + 1);
        name = name.substr (0, name.find ('.'));

        for (auto& identity : TestPluginNames::identities)
            if (name == identity.binaryName)
                return identity;

        for (auto& identity : TestPluginNames::layoutIdentities)
            if (name == identity.binaryName)
                return identity;
    }

    return TestPluginNames::identities[0];
}
} // namespace

const TestPluginNames::Identity& getTestPluginIdentity()
{
    static const TestPluginNames::Identity& identity = findIdentity();
    return identity;
}

extern "C" const char* dravinTestPluginName()
{
    return getTestPluginIdentity().displayName;
}

extern "C" const char* dravinTestPluginCategory()
{
    return getTestPluginIdentity().isInstrument ? "Instrument|Synth" : "Fx";
}
