#pragma once

#include <QString>

#include <optional>

class TessalProvider;

// An optional ability of mounted network shares: where a path lies locally.
class MountBackedProvider
{
public:
    virtual ~MountBackedProvider() = default;
    // The ability of provider, if it has it; the one place that looks.
    static const MountBackedProvider* of(const TessalProvider* provider);
    // The local path of a provider path, or nothing when not mounted.
    virtual std::optional<QString> resolvedLocalPath(const QString& path) const = 0;
};
