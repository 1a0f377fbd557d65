/*
 * Builds the find command for a name search and turns its output lines back into paths. The two
 * halves meet in the "./" prefix: command() searches from ".", so hitPath() can strip the prefix
 * and put the caller's folder in its place.
 */
#include "TessalCore/sftp/RemoteSearch.h"

#include "TessalCore/core/SearchOptions.h"
#include "TessalCore/sftp/SSHQuoting.h"

namespace RemoteSearch {

namespace {

// "a*b" becomes "*a\*b*"; an empty query becomes "**", which matches every name.
QString containsPattern(const QString& query)
{
    QString escaped;
    for (const QChar c : query) {
        if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('[') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('*') + escaped + QLatin1Char('*');
}

}  // namespace

QString command(const QString& query, const QString& folder, const SearchOptions& options)
{
    // The && keeps a failed cd from searching the login folder instead, and -mindepth 1 leaves out
    // the start folder itself.
    return QStringLiteral("cd -- ") + SSHQuoting::shellPath(folder) + QStringLiteral(" && find . -mindepth 1")
        + (options.recursive ? QString() : QStringLiteral(" -maxdepth 1"))
        + (options.caseSensitive ? QStringLiteral(" -name ") : QStringLiteral(" -iname "))
        + SSHQuoting::forShell(containsPattern(query));
}

std::optional<QString> hitPath(QString line, const QString& folder)
{
    while (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    if (!line.startsWith(QLatin1String("./")) || line.size() == 2 || line.contains(QChar(0)))
        return std::nullopt;
    const QString name = line.mid(2);
    // find prints neither; a line that holds them would name a path outside the folder.
    for (const QString& component : name.split(QLatin1Char('/'))) {
        if (component.isEmpty() || component == QLatin1String(".") || component == QLatin1String(".."))
            return std::nullopt;
    }
    // "./a/b" below "~/docs" gives "~/docs/a/b"; below "/" it gives "/a/b", without a second
    // slash.
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

}  // namespace RemoteSearch
