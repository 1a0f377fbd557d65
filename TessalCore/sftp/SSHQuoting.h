#pragma once

#include <QString>

// How text from outside is written into the command lines that reach a
// remote shell or an sftp batch, so it stays one argument there. Every
// remote word built from outside text goes through these.
namespace SSHQuoting {

// In single quotes, each single quote inside written as '\''.
QString forShell(const QString& text);
// In double quotes, each backslash doubled and then each double quote
// preceded by a backslash.
QString forSFTP(const QString& text);

// A server path as one word of a remote shell command. "~" and a path below
// it keep their "~" outside the quotes, where the remote shell still
// expands it. Throws invalidPath for a path holding a NUL, which would cut
// the command line short.
QString shellPath(const QString& path);
// A server path as one operand of an sftp batch line. A line break would
// end the line and start a command of its own, so such a path (and one with
// a NUL) is refused with invalidPath; one that could pass for an option is
// made "./"-relative. A batch starts in the login folder, so "~" is that
// folder.
QString sftpPath(const QString& path);
// A starting point for find: a relative path is made "./"-relative, so no
// name ("-delete", "!", "(") is read as part of the expression.
QString findStart(const QString& path);

}  // namespace SSHQuoting
