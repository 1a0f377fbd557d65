#pragma once

#include "TessalCore/sftp/SFTPConnectionConfig.h"

#include <optional>

class PaneManager;

// The SFTP server the pane shows, whose record an ssh session in the
// terminal uses; none for any other provider.
std::optional<SFTPConnectionConfig> paneSSHServer(const PaneManager& pane);
