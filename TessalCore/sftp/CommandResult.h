#pragma once

#include <QString>

#include <optional>

// The outcome of one ssh, sftp or scp run. status is the tool's exit status;
// -1 when no tool ran to its end (error says why: "Cancelled", or why it
// could not start); 124 when it went quiet for longer than its idle time-out.
// Callers take 124, 255 (ssh's own failure) and negative values as a lost
// connection.
struct CommandResult
{
    // Standard output through the path codec; nil when no tool ran.
    std::optional<QString> output;
    // Standard error as UTF-8; nil when not valid UTF-8.
    std::optional<QString> error;
    int status = -1;

    bool succeeded() const { return status == 0; }
};
