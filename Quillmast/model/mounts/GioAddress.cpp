/*
 * Builds the URIs by plain joining, so user text goes through escaped() before the separators are
 * added around it. A ";", "@" or "/" inside a name then cannot be taken for a separator.
 */
#include "Quillmast/model/mounts/GioAddress.h"

#include <QStringList>
#include <QUrl>

namespace {

// Encodes "/" too: "a/b" becomes "a%2Fb". The result is pure ASCII, so fromLatin1 loses nothing.
QString escaped(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

}  // namespace

QString GioAddress::smb(const QString& host, const QString& share, const QString& username,
                        const std::optional<QString>& domain)
{
    QString address = QStringLiteral("smb://");
    if (domain && !domain->isEmpty())
        address += escaped(*domain) + QLatin1Char(';');
    return address + escaped(username) + QLatin1Char('@') + host + QLatin1Char('/') + escaped(share);
}

QString GioAddress::afp(const QString& host, const QString& volume, const QString& username)
{
    QString address = QStringLiteral("afp://");
    if (!username.isEmpty())
        address += escaped(username) + QLatin1Char('@');
    return address + host + QLatin1Char('/') + escaped(volume);
}

QString GioAddress::nfs(const QString& host, const QString& exportPath)
{
    QStringList folders;
    // Split before escaping so the slashes stay separators: "/srv/my files" gives "", "srv", "my
    // files" and joins to "/srv/my%20files".
    for (const QString& folder : exportPath.split(QLatin1Char('/')))
        folders << escaped(folder);
    const QString path = folders.join(QLatin1Char('/'));
    return QStringLiteral("nfs://") + host
        + (path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path);
}
