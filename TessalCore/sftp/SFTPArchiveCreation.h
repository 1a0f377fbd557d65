#pragma once

#include "TessalCore/sftp/RemoteArchiveCreateFormat.h"

#include <QStringList>

#include <functional>
#include <memory>

class SFTPProvider;
class TransferCancellationToken;

// Packs items of one folder on an SSH server into an archive beside them,
// with the server's own tar or zip, so no byte travels through this machine.
// The archive takes the first free name of "<base>.<suffix>",
// "<base> 1.<suffix>" ... "<base> 49.<suffix>"; an existing file is never
// replaced. The archiver runs under the remote watchdog: its size is
// reported once a second, and when it fails, or the connection breaks, the
// partial archive goes. A cancel stops the archiver on the server and
// removes the partial archive, so it leaves neither behind.
class SFTPArchiveCreation
{
public:
    SFTPArchiveCreation() = delete;

    // Returns the archive's file name. Throws connectionFailed when not
    // connected or without a shell on the server, operationCancelled,
    // invalidPath for a base name with "/" or a name with NUL, notFound
    // (directory as given) when the folder cannot be entered, alreadyExists
    // when all fifty names are taken, and unknown of the domain
    // "SFTPProvider" with the exit status as code when the archiver fails
    // (9: zip is missing). onProgress gets the archive's size in bytes, on
    // the thread that reads the output. token absent: the thread's current
    // one. Blocking.
    static QString run(SFTPProvider& provider, const QString& directory, const QStringList& itemNames,
                       const QString& preferredBaseName, RemoteArchiveCreateFormat format,
                       std::shared_ptr<TransferCancellationToken> token,
                       const std::function<void(qint64)>& onProgress);

    // The k-th candidate: "Photos.tar.gz" for 0, "Photos 1.tar.gz" for 1.
    static QString candidateName(const QString& preferredBaseName, RemoteArchiveCreateFormat format, int k);
    // The shell script of one attempt: status 8 when the folder cannot be
    // entered, 17 when the name is taken, 9 when zip is missing, else the
    // archiver's.
    static QString script(const QString& directory, const QStringList& itemNames, const QString& name,
                          RemoteArchiveCreateFormat format);
};
