#pragma once

#include <QString>

#include <optional>

class TessalProvider;

// Where a path of provider lies on this machine: the path itself on the
// local disk, the share's local path on a mounted share; nothing on any
// other provider, nor for a share that is not mounted.
std::optional<QString> providerLocalPath(const TessalProvider& provider, const QString& path);
