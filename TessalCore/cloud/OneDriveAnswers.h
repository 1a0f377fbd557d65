#pragma once

#include "TessalCore/core/FileItem.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// Reads Microsoft Graph's JSON answers about drive items, which come from
// outside: anything unexpected is left out, never trusted.
class OneDriveAnswers
{
public:
    OneDriveAnswers() = delete;

    // One page of a children listing or a search.
    struct Page
    {
        QList<QJsonObject> items;
        // "@odata.nextLink" when it is a non-empty text.
        std::optional<QString> nextLink;
    };

    // Nothing unless the body is an object whose "value" is an array; its
    // elements that are no objects are dropped.
    static std::optional<Page> page(const QByteArray& body);
    // The body as an object, if it is one.
    static std::optional<QJsonObject> object(const QByteArray& body);
    // The drive item as an item below parentPath: nothing without a text
    // "name" or for a name that is no safe path component.
    static std::optional<FileItem> fileItem(const QJsonObject& driveItem, const QString& parentPath);
    // The pane path of the folder holding the item, from its
    // "parentReference" "path" ("/drive/root:" and the folder's names);
    // nothing when absent or when a name is no safe path component.
    static std::optional<QString> parentPath(const QJsonObject& driveItem);
    // The pane path of the item itself: "/" for the drive's root, else its
    // parent path and name.
    static std::optional<QString> pathOf(const QJsonObject& driveItem);
    // An RFC 3339 date-time in whole seconds; nothing for any other form.
    static std::optional<QDateTime> date(const QJsonValue& value);
};
