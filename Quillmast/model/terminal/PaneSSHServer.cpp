/*
 * Returns the connection config of a location's provider when its traits allow SSH sessions and it
 * offers the SSH session ability; otherwise the result is empty.
 */
#include "Quillmast/model/terminal/PaneSSHServer.h"

#include "Quillmast/model/pane/PaneLocation.h"

#include "TessalCore/core/ProviderTraits.h"
#include "TessalCore/core/SSHSessionAbility.h"

std::optional<SFTPConnectionConfig> paneSSHServer(const PaneLocation& location)
{
    const TessalProvider* provider = location.provider().get();
    if (!ProviderTraits::of(provider).opensSSHSessions)
        return std::nullopt;
    const SSHSessionAbility* server = SSHSessionAbility::of(provider);
    return server ? std::optional(server->connectionConfig()) : std::nullopt;
}
