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

    // Writes the run's standard output into a new file at localPath, which
    // must not exist yet; the caller removes it after a failure. Progress
    // counts against expectedSize when it is above 0.
    static CommandResult receive(SSHToolRun run, const QString& localPath, std::optional<qint64> expectedSize,
                                 const Progress& progress);
    // Feeds localPath's content to the run's standard input.
    static CommandResult send(SSHToolRun run, const QString& localPath, const Progress& progress);

    // The remote shell command that writes a file of size bytes from its
    // standard input to remotePath: through a link to the file it names,
    // keeping the old file's mode (and owner and group where the account may
    // set them), by one rename of a complete temporary sibling, so a cut
    // connection or a cancel leaves the old content whole; a folder that
    // takes no sibling fails the command. A file with more than one hard
    // link is written in place, so its links stay one file. A new file gets the
    // server's default mode. Without replace, anything at remotePath, also
    // what appeared meanwhile, fails the command. A folder is refused.
    // Throws invalidPath for a path with a NUL.
    static QString writingCommand(const QString& remotePath, qint64 size, bool replace);

    // The remote shell command that puts the complete file temporary in the
    // place of remotePath, keeping what writingCommand keeps: the old file's
    // mode, owner and group, its links (written through, in place for hard
    // links). temporary is left for the caller to remove when it fails.
    static QString takingOverCommand(const QString& temporary, const QString& remotePath);

    // "<folder>/.qm-<tag>-<8 hex digits>" beside path: the same folder, so a
    // rename never crosses a volume, and a short name whatever path's is.
    static QString temporarySibling(const QString& path, const QString& tag);
};
