/*
 * Sorts launch arguments into quillmast: links and local paths, and turns such a request back into
 * arguments. In fromArguments the order of the tests decides: "/a:b" is a path because the leading
 * slash is tested before the scheme, and what no test claims is a relative path. A refused
 * argument is logged and dropped, and the others still count.
 */
#include "Quillmast/model/app/LaunchRequest.h"

#include "Quillmast/model/app/AppLog.h"

#include <QDir>
#include <QRegularExpression>

namespace {

// "scheme:" as RFC 3986 spells it; a path never starts like that after the
// absolute case was taken.
bool hasScheme(const QString& argument)
{
    // A relative name such as "notes:old" matches too and is treated as a link; "./notes:old" does
    // not match.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    return scheme.match(argument).hasMatch();
}

bool isLocalFileUrl(const QUrl& url)
{
    return url.isLocalFile() && (url.host().isEmpty() || url.host() == QLatin1String("localhost"))
        && url.toLocalFile().startsWith(QLatin1Char('/'));
}

void refuse(const QString& argument, const char* why)
{
    qCWarning(lcApp, "Ignored launch argument \"%s\": %s", qUtf8Printable(argument), why);
}

}  // namespace

LaunchRequest LaunchRequest::fromArguments(const QStringList& arguments, const QString& workingDir)
{
    LaunchRequest request;
    for (const QString& argument : arguments) {
        // A NUL would cut the path short wherever it is passed on as a C string.
        if (argument.isEmpty() || argument.contains(QChar(0))) {
            refuse(argument, "not a path or link");
        } else if (argument.startsWith(QLatin1Char('/'))) {
            request.paths.append(argument);
        } else if (argument.startsWith(QLatin1Char('-'))) {
            refuse(argument, "unknown option");
        } else if (hasScheme(argument)) {
            const QUrl url(argument);
            if (url.scheme().compare(QLatin1String("quillmast"), Qt::CaseInsensitive) == 0)
                request.links.append(url);
            else if (isLocalFileUrl(url))
                request.paths.append(url.toLocalFile());
            else
                refuse(argument, "only quillmast: links and local folders can be opened");
        } else if (!workingDir.isEmpty()) {
            // With "/home" as the working folder, "a/b" becomes "/home/a/b"; ".." parts are kept
            // as they are.
            request.paths.append(QDir(workingDir).absoluteFilePath(argument));
        } else {
            refuse(argument, "a relative path without a working folder");
        }
    }
    return request;
}

QStringList LaunchRequest::toArguments() const
{
    // Links go first, so their order relative to the paths is lost, while the order within each
    // list stays.
    QStringList arguments;
    for (const QUrl& link : links)
        arguments.append(link.toString(QUrl::FullyEncoded));
    arguments.append(paths);
    return arguments;
}
