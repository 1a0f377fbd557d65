/*
 * Turns Drive's JSON replies into pages, items, id lists and dates, giving an empty result instead
 * of throwing when a reply does not fit. page builds on object, and fileItem builds on date;
 * nothing is kept between calls.
 */
#include "TessalCore/cloud/GoogleDriveAnswers.h"

#include "TessalCore/core/RemoteNames.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

std::optional<QJsonObject> GoogleDriveAnswers::object(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<GoogleDriveAnswers::Page> GoogleDriveAnswers::page(const QByteArray& body)
{
    const std::optional<QJsonObject> answer = object(body);
    if (!answer || !answer->value(QStringLiteral("files")).isArray())
        return std::nullopt;
    Page page;
    for (const QJsonValue& file : answer->value(QStringLiteral("files")).toArray()) {
        if (file.isObject())
            page.files.append(file.toObject());
    }
    const QString token = answer->value(QStringLiteral("nextPageToken")).toString();
    if (!token.isEmpty())
        page.nextPageToken = token;
    return page;
}

std::optional<FileItem> GoogleDriveAnswers::fileItem(const QJsonObject& resource, const QString& parentPath)
{
    const QJsonValue name = resource.value(QStringLiteral("name"));
    if (!name.isString() || !resource.value(QStringLiteral("id")).isString()
        || !RemoteNames::isSafeComponent(name.toString()))
        return std::nullopt;
    FileItem item;
    item.setName(name.toString());
    item.setPath((parentPath == QLatin1String("/") ? QString() : parentPath) + QLatin1Char('/')
                 + name.toString());
    item.setDirectory(resource.value(QStringLiteral("mimeType")).toString() == folderType);
    bool sized = false;
    // Drive sends the size as text, so "1024" gives 1024; a missing, negative or unparsable size,
    // as with folders, gives 0.
    const qint64 size = resource.value(QStringLiteral("size")).toString().toLongLong(&sized);
    item.setSize(sized && size >= 0 ? size : 0);
    // An unreadable modification time becomes the current time, and an unreadable creation time
    // takes whatever modified ended up as.
    const QDateTime modified
        = date(resource.value(QStringLiteral("modifiedTime"))).value_or(QDateTime::currentDateTimeUtc());
    item.setModificationDate(modified);
    item.setCreationDate(date(resource.value(QStringLiteral("createdTime"))).value_or(modified));
    item.setPosixPermissions(0644);
    return item;
}

QStringList GoogleDriveAnswers::parents(const QJsonObject& resource)
{
    // A missing "parents" reads as an empty array, so the caller sees no parents and not a
    // failure.
    QStringList ids;
    for (const QJsonValue& parent : resource.value(QStringLiteral("parents")).toArray()) {
        if (parent.isString())
            ids.append(parent.toString());
    }
    return ids;
}

std::optional<QDateTime> GoogleDriveAnswers::date(const QJsonValue& value)
{
    // The pattern settles the shape before Qt's more lenient ISO parser runs.
    static const QRegularExpression form(
        QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d+(Z|[+-]\d\d:\d\d)$)"));
    const QString text = value.toString();
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    // Month 13 fits the pattern but is no valid date, hence this second check. The result is in
    // UTC, so 12:00:00.5+02:00 becomes 10:00:00.5.
    if (!moment.isValid())
        return std::nullopt;
    return moment.toUTC();
}
