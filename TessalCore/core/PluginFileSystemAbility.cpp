/*
 * Finds the plug-in ability by a runtime cast; the result still belongs to the provider.
 */
#include "TessalCore/core/PluginFileSystemAbility.h"

#include "TessalCore/core/TessalProvider.h"

const PluginFileSystemAbility* pluginFileSystemAbility(const TessalProvider* provider)
{
    return dynamic_cast<const PluginFileSystemAbility*>(provider);
}
