#pragma once

#include "TessalCore/sftp/SFTPConnectionConfig.h"

#include <optional>

class PaneLocation;

// The SFTP server the pane shows, whose record an ssh session in the
// terminal uses; none for any other provider.
std::optional<SFTPConnectionConfig> paneSSHServer(const PaneLocation& location);
