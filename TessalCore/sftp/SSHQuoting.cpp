/*
 * Turns outside text into a single quoted word for a remote shell or an sftp batch; the path
 * functions first settle "~", leading dashes and forbidden characters, then leave the quoting to
 * forShell() or forSFTP().
 */
#include "TessalCore/sftp/SSHQuoting.h"

#include "TessalCore/core/TessalError.h"

namespace SSHQuoting {

QString forShell(const QString& text)
{
    // The quote is closed, an escaped one added and the quote reopened: it's becomes 'it'\''s'.
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("'\\''"))
        + QLatin1Char('\'');
}

QString forSFTP(const QString& text)
{
    QString escaped = text;
    // Backslashes go first; otherwise those added before double quotes would be doubled too.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString shellPath(const QString& path)
{
    if (path.contains(QChar(0)))
        throw TessalError::invalidPath(path);
    if (path == QLatin1String("~"))
        return path;
    if (path.startsWith(QLatin1String("~/")))
        return QStringLiteral("~/") + forShell(path.mid(2));
    return forShell(path);
}

QString sftpPath(const QString& path)
{
    if (path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r')) || path.contains(QChar(0)))
        throw TessalError::invalidPath(path);
    QString operand = path;
    if (operand == QLatin1String("~"))
        operand = QStringLiteral(".");
    else if (operand.startsWith(QLatin1String("~/")))
        operand = operand.mid(2);
    // Tested after "~/" is removed, so "~/-x" becomes "./-x" as well.
    if (operand.startsWith(QLatin1Char('-')))
        operand.prepend(QStringLiteral("./"));
    return forSFTP(operand.isEmpty() ? QStringLiteral(".") : operand);
}

QString findStart(const QString& path)
{
    if (path.startsWith(QLatin1Char('/')) || path == QLatin1String("~")
        || path.startsWith(QLatin1String("~/")))
        return shellPath(path);
    // "~name" also lands here and stays a literal name.
    return shellPath(QStringLiteral("./") + path);
}

}  // namespace SSHQuoting
