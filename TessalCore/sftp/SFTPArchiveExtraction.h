#pragma once

#include "TessalCore/sftp/RemoteArchiveFormat.h"
#include "TessalCore/sftp/RemoteExtractResult.h"

#include <QStringList>

#include <memory>

class SFTPProvider;
class TransferCancellationToken;

// Unpacks archives that lie on an SSH server with the server's own tools,
// in one ssh run for the whole list, one result line per archive.
//
// Every archive is unpacked into a private folder (mktemp -d) inside the
// destination first and its top-level entries are then moved in; an
// archive with an entry that already exists there is reported as failed and
// nothing of it is moved, so no existing file is ever replaced (the gzip
// and bzip2 output, named after the archive without its suffix, included:
// it can never land on the archive itself). Nothing but the private folder,
// removed at the end, is written beside the destination's files.
//
// A cancel stops the run between archives and ends the tool that is
// unpacking: the archive in hand is dropped with the private folder, the
// archives already moved in stay, and no archive is ever moved in partly.
class SFTPArchiveExtraction
{
public:
    SFTPArchiveExtraction() = delete;

    // Throws connectionFailed when not connected, when the server offers no
    // shell ("... can't be extracted on it.") or lacks the format's tool
    // ("Remote host is missing <tool>. ..."), and, when the run printed no
    // result line at all, with its error text ("Remote extraction failed
    // (exit N)" when there is none). Throws invalidPath for an archive path
    // with a line feed or NUL, which would cut the list. An empty list sends
    // nothing. "~/" at the start of a path is the login folder; other
    // relative archive paths are read from the destination for gzip and
    // bzip2, from the login folder otherwise. Throws operationCancelled
    // once token is cancelled, after the server's side has stopped and
    // cleaned up. token absent: the thread's current one. onProgress runs on
    // the thread that reads the output. Blocking.
    static RemoteExtractResult run(SFTPProvider& provider, const QStringList& archivePaths,
                                   const QString& destinationPath, RemoteArchiveFormat format,
                                   int parallelism, std::shared_ptr<TransferCancellationToken> token,
                                   const RemoteExtractProgressCallback& onProgress);

    // The bash script of one run; parallelism below 1 counts as 1. Its
    // private folder is named after runId (newRunId()) and holds the
    // script's process id, so stopScript() can find it.
    static QString script(const QStringList& archivePaths, const QString& destinationPath,
                          RemoteArchiveFormat format, int parallelism, const QString& runId);
    // Stops the run of runId into destinationPath and returns once its
    // private folder is gone; does nothing when the run has none (yet).
    static QString stopScript(const QString& destinationPath, const QString& runId);
    // Twelve random hexadecimal digits.
    static QString newRunId();
};
