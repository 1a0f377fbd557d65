#pragma once

#include <QString>

#include <optional>

// An optional ability of mounted network shares: where a path lies locally.
class MountBackedProvider
{
public:
    virtual ~MountBackedProvider() = default;
    // The local path of a provider path, or nothing when not mounted.
    virtual std::optional<QString> resolvedLocalPath(const QString& path) const = 0;
};
