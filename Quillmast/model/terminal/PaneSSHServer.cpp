#include "Quillmast/model/terminal/PaneSSHServer.h"

#include "Quillmast/model/pane/PaneManager.h"

#include "TessalCore/core/ProviderTraits.h"
#include "TessalCore/sftp/SFTPProvider.h"

std::optional<SFTPConnectionConfig> paneSSHServer(const PaneManager& pane)
{
    const TessalProvider* provider = pane.provider().get();
    if (!ProviderTraits::of(provider).opensSSHSessions)
        return std::nullopt;
    // The record is SFTPProvider's own; the trait holds for that class alone.
    const auto* server = dynamic_cast<const SFTPProvider*>(provider);
    return server ? std::optional(server->connectionConfig()) : std::nullopt;
}
