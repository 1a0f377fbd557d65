#pragma once

#include "TessalCore/core/FileItem.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Reads the Drive v3 interface's JSON answers, which come from outside:
// anything unexpected is left out, never trusted.
class GoogleDriveAnswers
{
public:
    GoogleDriveAnswers() = delete;

    // One page of a files.list answer.
    struct Page
    {
        QList<QJsonObject> files;
        std::optional<QString> nextPageToken;
    };

    // Nothing unless the body is an object whose "files" is an array; its
    // elements that are no objects are dropped, an empty or non-text
    // "nextPageToken" counts as none.
    static std::optional<Page> page(const QByteArray& body);
    // The body as an object, if it is one.
    static std::optional<QJsonObject> object(const QByteArray& body);
    // The resource as an item below parentPath: nothing without "name" and
    // "id" as texts or for a name that is no safe path component.
    static std::optional<FileItem> fileItem(const QJsonObject& resource, const QString& parentPath);
    // The "parents" ids that are texts.
    static QStringList parents(const QJsonObject& resource);
    // An RFC 3339 date-time with fractional seconds; nothing without them.
    static std::optional<QDateTime> date(const QJsonValue& value);

    static inline const QString folderType = QStringLiteral("application/vnd.google-apps.folder");
};
