#pragma once

#include "TessalCore/sftp/SFTPConnectionConfig.h"

#include <optional>

// What a terminal session runs: the login shell here, or ssh to the server
// of an SFTP record.
struct TerminalSessionMode
{
    std::optional<SFTPConnectionConfig> sshConfig;

    static TerminalSessionMode local() { return {}; }
    static TerminalSessionMode ssh(SFTPConnectionConfig config) { return {std::move(config)}; }
    bool isSSH() const { return sshConfig.has_value(); }
    bool operator==(const TerminalSessionMode&) const = default;
};
