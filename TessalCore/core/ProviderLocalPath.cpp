/*
 * Tries the local-disk trait first, returning the path unchanged, then the mounted-share ability;
 * a provider with neither gives nothing.
 */
#include "TessalCore/core/ProviderLocalPath.h"

#include "TessalCore/core/MountBackedProvider.h"
#include "TessalCore/core/TessalProvider.h"

std::optional<QString> providerLocalPath(const TessalProvider& provider, const QString& path)
{
    if (provider.traits().isLocalDisk)
        return path;
    if (const MountBackedProvider* mounted = MountBackedProvider::of(&provider))
        return mounted->resolvedLocalPath(path);
    return std::nullopt;
}
