/*
 * Turns Graph's JSON into pages, file items, paths and dates without sending anything. A body
 * first passes through object(), then page() picks out the items, and fileItem() or pathOf() reads
 * each one. Every function is static and keeps no state between calls. A missing or malformed
 * value ends in an empty optional or in a plain fallback, and nothing here throws on its own
 * account.
 */
#include "TessalCore/cloud/OneDriveAnswers.h"

#include "TessalCore/core/RemoteNames.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <cmath>

namespace {

const QString kRootPrefix = QStringLiteral("/drive/root:");

QString belowFolder(const QString& folder, const QString& name)
{
    // The root counts as empty text, so "/" and "a" give "/a" rather than "//a", while "/Docs" and
    // "a" give "/Docs/a".
    return (folder == QLatin1String("/") ? QString() : folder) + QLatin1Char('/') + name;
}

}  // namespace

std::optional<QJsonObject> OneDriveAnswers::object(const QByteArray& body)
{
    // Text that does not parse gives a null document, so broken JSON and a top-level array fail
    // the same test.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<OneDriveAnswers::Page> OneDriveAnswers::page(const QByteArray& body)
{
    const std::optional<QJsonObject> answer = object(body);
    if (!answer || !answer->value(QStringLiteral("value")).isArray())
        return std::nullopt;
    Page page;
    for (const QJsonValue& item : answer->value(QStringLiteral("value")).toArray()) {
        if (item.isObject())
            page.items.append(item.toObject());
    }
    // A missing or non-text link reads as an empty string, which marks the last page.
    const QString next = answer->value(QStringLiteral("@odata.nextLink")).toString();
    if (!next.isEmpty())
        page.nextLink = next;
    return page;
}

std::optional<FileItem> OneDriveAnswers::fileItem(const QJsonObject& driveItem, const QString& parentPath)
{
    const QJsonValue name = driveItem.value(QStringLiteral("name"));
    if (!name.isString() || !RemoteNames::isSafeComponent(name.toString()))
        return std::nullopt;
    FileItem item;
    item.setName(name.toString());
    item.setPath(belowFolder(parentPath, name.toString()));
    // The presence of "folder" decides, whatever it holds, so an empty object there still makes a
    // folder.
    item.setDirectory(driveItem.contains(QStringLiteral("folder")));
    const QJsonValue size = driveItem.value(QStringLiteral("size"));
    const double bytes = size.toDouble(-1);
    // The cast needs a value that fits: 9.0e18 lies below the qint64 limit of about 9.22e18. A
    // size of 12.5, -1 or a text becomes 0.
    item.setSize(size.isDouble() && bytes >= 0 && bytes < 9.0e18 && bytes == std::floor(bytes) ? qint64(bytes)
                                                                                               : 0);
    const QDateTime modified = date(driveItem.value(QStringLiteral("lastModifiedDateTime")))
                                   .value_or(QDateTime::currentDateTimeUtc());
    item.setModificationDate(modified);
    // Without a readable creation date the modification date stands in, which may itself be the
    // present moment.
    item.setCreationDate(date(driveItem.value(QStringLiteral("createdDateTime"))).value_or(modified));
    item.setPosixPermissions(0644);
    return item;
}

std::optional<QString> OneDriveAnswers::parentPath(const QJsonObject& driveItem)
{
    const QString path = driveItem.value(QStringLiteral("parentReference"))
                             .toObject()
                             .value(QStringLiteral("path"))
                             .toString();
    if (!path.startsWith(kRootPrefix))
        return std::nullopt;
    // "/drive/root:/Docs/Work" is built up again as "/Docs/Work"; "/drive/root:" alone has no
    // names and stays "/".
    QString folder = QStringLiteral("/");
    for (const QString& name : path.mid(kRootPrefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (!RemoteNames::isSafeComponent(name))
            return std::nullopt;
        folder = belowFolder(folder, name);
    }
    return folder;
}

std::optional<QString> OneDriveAnswers::pathOf(const QJsonObject& driveItem)
{
    // Tested first, because the root is known by this key and needs neither a parent path nor a
    // safe name.
    if (driveItem.contains(QStringLiteral("root")))
        return QStringLiteral("/");
    const std::optional<QString> folder = parentPath(driveItem);
    const QJsonValue name = driveItem.value(QStringLiteral("name"));
    if (!folder || !name.isString() || !RemoteNames::isSafeComponent(name.toString()))
        return std::nullopt;
    return belowFolder(*folder, name.toString());
}

std::optional<QDateTime> OneDriveAnswers::date(const QJsonValue& value)
{
    static const QRegularExpression form(
        QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d)$)"));
    const QString text = value.toString();
    if (!form.match(text).hasMatch())
        return std::nullopt;
    // The pattern checks digits only, so month 13 gets this far and is refused as invalid.
    // "2024-05-01T10:00:00+02:00" comes out as 08:00 UTC.
    const QDateTime moment = QDateTime::fromString(text, Qt::ISODate);
    if (!moment.isValid())
        return std::nullopt;
    return moment.toUTC();
}
