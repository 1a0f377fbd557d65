/*
 * Turns a link from another program into an absolute folder path or a reason for refusing it. The
 * checks run from the outside in: the URL itself, its scheme, its host, then the folder, and the
 * first one that fails supplies the reason.
 */
#include "Quillmast/model/app/OpenFolderLink.h"

#include "TessalCore/core/PathCodec.h"

#include <QUrl>
#include <QUrlQuery>

namespace {

OpenFolderLink refused(const QString& why)
{
    return OpenFolderLink{std::nullopt, why};
}

std::optional<QString> firstPathItem(const QUrl& url)
{
    // Decoded here, not by QUrl, so bytes that are not UTF-8 reach the
    // folder's name exactly.
    const QUrlQuery query(url);
    // FullyEncoded leaves the percent codes in place, so "%FF" arrives here as text and becomes
    // the single byte 0xFF before PathCodec sees it. A "+" stays a plus.
    for (const auto& item : query.queryItems(QUrl::FullyEncoded)) {
        if (item.first == QLatin1String("path"))
            return PathCodec::decode(QByteArray::fromPercentEncoding(item.second.toLatin1()));
    }
    return std::nullopt;
}

QString expandingTilde(const QString& path, const QString& homeDir)
{
    if (path == QLatin1String("~"))
        return homeDir;
    // With homeDir "/home/u", "~/Music" keeps "/Music" and gives "/home/u/Music". "~other/x"
    // passes unchanged and fails the test for a leading slash.
    if (path.startsWith(QLatin1String("~/")))
        return homeDir + path.mid(1);
    return path;
}

}  // namespace

OpenFolderLink OpenFolderLink::parse(const QUrl& url, const QString& homeDir)
{
    if (!url.isValid())
        return refused(QStringLiteral("not a valid link"));
    if (url.scheme().compare(QLatin1String("quillmast"), Qt::CaseInsensitive) != 0)
        return refused(QStringLiteral("not a quillmast: link"));
    if (url.host().compare(QLatin1String("open"), Qt::CaseInsensitive) != 0)
        return refused(QStringLiteral("unknown command \"%1\"").arg(url.host()));
    const std::optional<QString> path = firstPathItem(url);
    if (!path || path->isEmpty())
        return refused(QStringLiteral("no folder given"));
    // A NUL would end the path early wherever it reaches the system.
    if (path->contains(QChar(0)))
        return refused(QStringLiteral("the folder contains a NUL character"));
    // Expanded before the absolute path test, which a bare "~" would fail.
    const QString folder = expandingTilde(*path, homeDir);
    if (!folder.startsWith(QLatin1Char('/')))
        return refused(QStringLiteral("the folder \"%1\" is not an absolute path").arg(folder));
    return OpenFolderLink{folder, QString()};
}
