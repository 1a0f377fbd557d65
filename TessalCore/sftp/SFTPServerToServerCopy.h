#pragma once

#include "TessalCore/sftp/ServerCopyRoute.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class DiagnosticLog;
class SFTPProvider;
class TransferCancellationToken;
struct SFTPConnectionConfig;

// Copies one file from one SSH server to another without it coming down
// here when possible: first the direct route (the source server's own ssh
// client sends it, logging in with the source account's own keys, never
// with this application's secrets), then, when that cannot work or fails,
// the streamed relay through this machine. Either way the file is written to
// a hidden temporary sibling of the destination and renamed into place only
// when complete; a copy that does not end in that rename removes the
// temporary file. A pair of servers whose direct route proved unreachable
// goes straight to the relay for the rest of the process's life.
class SFTPServerToServerCopy
{
public:
    SFTPServerToServerCopy() = delete;

    using Progress = std::function<void(double)>;

    // The route that completed the copy; nothing, with nothing changed,
    // when either provider is not connected or has no shell. Line breaks
    // around the paths are dropped (blanks belong to the names). token
    // absent: the thread's current one; the cap is the thread's throttle,
    // read once, and a cap (like a jump host before the destination) rules
    // the unpaced direct route out. Throws operationCancelled, or
    // connectionFailed with the relay's or mv's words ("Copy between servers
    // failed", "Couldn't move the copied file into place"). progress runs on
    // the calling thread or the one that reads the output. Blocking.
    static std::optional<ServerCopyRoute> run(SFTPProvider& source, const QString& sourcePath,
                                              SFTPProvider& destination, const QString& destinationPath,
                                              std::optional<qint64> size, const Progress& progress,
                                              std::shared_ptr<TransferCancellationToken> token,
                                              DiagnosticLog& log);

    // ".<name>.qmpart-<8 hex digits>" beside path; a shorter hidden name when
    // that one would be too long for the file system.
    static QString temporaryPath(const QString& path);
    // Tells the two servers, their users, ports and jump hosts apart, in
    // this direction.
    static QString routeKey(const SFTPConnectionConfig& source, const SFTPConnectionConfig& destination);
    // The source server's command that sends sourcePath into target on the
    // destination server.
    static QString directCommand(const SFTPConnectionConfig& destination, const QString& hostKeyChecking,
                                 const QString& sourcePath, const QString& target);
};
