#pragma once

#include <QString>

#include <optional>

// The route that completed a copy between two servers.
enum class ServerCopyRoute {
    // The source server sent the file to the destination with its own ssh.
    direct,
    // The bytes went through this machine (SFTPStreamedRelay).
    streamed,
};

namespace ServerCopyRoutes {

// "direct" or "streamed".
QString rawValue(ServerCopyRoute route);
// Exactly those two texts; nothing for any other.
std::optional<ServerCopyRoute> fromRawValue(const QString& text);

}  // namespace ServerCopyRoutes
