#pragma once

#include <QString>

#include <optional>

// What sftp's "cd" says when the path it resolved on the server is no
// folder: 'Can't change directory: "<resolved path>" is not a directory'.
// sftp writes its messages through its log, which escapes a backslash as
// "\\" and every byte that is not printable ASCII as "\ooo", so the path
// decodes to its exact bytes.
namespace SFTPRefusedFolder {

// The resolved path of such a message among sftp's error text; nothing when
// the text holds no whole message (another failure, or a path the log cut).
std::optional<QString> resolvedPath(const QString& errorText);

}  // namespace SFTPRefusedFolder
