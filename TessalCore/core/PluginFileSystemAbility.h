#pragma once

#include <QString>

class TessalProvider;

// An optional ability: the file system a plug-in serves, naming that plug-in,
// so the application offers only its menu items there.
class PluginFileSystemAbility
{
public:
    virtual ~PluginFileSystemAbility() = default;

    // The identifier of the plug-in that registered it.
    virtual QString pluginId() const = 0;
};

// The provider's plug-in file system ability, or null (also for no provider).
const PluginFileSystemAbility* pluginFileSystemAbility(const TessalProvider* provider);
