#pragma once

#include "TessalCore/sftp/CommandResult.h"

#include <QString>

#include <functional>
#include <optional>

struct SSHToolRun;

// The local end of one file moved through the standard output or input of
// an ssh run, in pieces, paced to the thread's throttle (its cap read once,
// at the start) and cancelled with the run's token. Blocking.
class SSHPipe
{
public:
    SSHPipe() = delete;

    // Fractions done, called on the running thread, 1.0 last once the run ended.
    using Progress = std::function<void(double)>;

    // Writes the run's standard output into a temporary sibling of localPath
    // and renames it into place once the run succeeded; on any failure the
    // sibling goes and an old file at localPath stays as it was. Progress
    // counts against expectedSize when it is above 0.
    static CommandResult receive(SSHToolRun run, const QString& localPath, std::optional<qint64> expectedSize,
                                 const Progress& progress);
    // Feeds localPath's content to the run's standard input.
    static CommandResult send(SSHToolRun run, const QString& localPath, const Progress& progress);

    // The remote shell command that takes a file of size bytes on its
    // standard input into a temporary sibling of remotePath and replaces
    // remotePath with it only once every byte arrived: a cut connection or a
    // cancel ends cat early, and the count then differs. A folder at
    // remotePath is refused. Throws invalidPath for a path with a NUL.
    static QString replacingCommand(const QString& remotePath, qint64 size);

    // "<folder>/.qm-<tag>-<8 hex digits>" beside path: the same folder, so a
    // rename never crosses a volume, and a short name whatever path's is.
    static QString temporarySibling(const QString& path, const QString& tag);
};
