#pragma once

#include <QString>

// How text from outside is written into the command lines that reach a
// remote shell or an sftp batch, so it stays one argument there.
namespace SSHQuoting {

// In single quotes, each single quote inside written as '\''.
QString forShell(const QString& text);
// In double quotes, each backslash doubled and then each double quote
// preceded by a backslash.
QString forSFTP(const QString& text);

}  // namespace SSHQuoting
