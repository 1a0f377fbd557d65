#pragma once

#include <QString>

#include <optional>

struct CommandResult;

// Short texts about a failed ssh, sftp or scp run.
namespace FailureText {

// One line for the diagnostic log: the last four lines of the error text, or
// of the output when the error is blank, joined with " | "; "no output"
// when both are blank.
QString logExcerpt(const CommandResult& result);

// The line of output that best says why an ssh connection failed: the last
// one naming a failure ("Permission denied", "Could not resolve",
// "Connection refused", "Connection timed out", "Host key verification
// failed", or "error" in any case), else the last non-empty line, else
// "SSH connection failed".
QString summarizeSSHFailure(const std::optional<QString>& output);

}  // namespace FailureText
