#pragma once

#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/ShareLink.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// Reads the Dropbox v2 interface's JSON answers, which come from outside:
// anything unexpected is left out, never trusted. Also writes the one JSON
// text that travels in a header.
class DropboxAnswers
{
public:
    DropboxAnswers() = delete;

    // One page of a files/list_folder (or its continue) answer.
    struct Page
    {
        QList<FileItem> items;
        // The cursor of the next page, when "has_more" is true.
        std::optional<QString> cursor;
    };

    // Nothing unless the body is an object whose "entries" is an array;
    // entries that make no item are dropped.
    static std::optional<Page> page(const QByteArray& body);
    // The items of a files/search_v2 answer's "matches" (each
    // "metadata"."metadata"); nothing unless "matches" is an array.
    static std::optional<QList<FileItem>> matches(const QByteArray& body);
    // A metadata entry: nothing without "name", "path_display" and ".tag" as
    // texts, or for a name that is no safe path component or a path that is
    // not "/" and safe components.
    static std::optional<FileItem> entry(const QJsonObject& entry);
    // An RFC 3339 date-time without fractional seconds.
    static std::optional<QDateTime> date(const QJsonValue& value);
    // Whether an error answer says the path is not there
    // ("error_summary" beginning "path/not_found" or "path_lookup/not_found").
    static bool isNotFound(const QByteArray& body);
    // Whether an error answer's "error_summary" begins with tag.
    static bool hasError(const QByteArray& body, const QString& tag);
    // The body as an object, if it is one.
    static std::optional<QJsonObject> object(const QByteArray& body);
    // A shared-link metadata object's "url", when it is a text.
    static std::optional<QString> linkURL(const QJsonObject& link);
    // Whether a shared-link metadata object's "link_permissions" show a
    // public "effective_audience" and exactly the asked "link_access_level".
    static bool grants(const QJsonObject& link, ShareAccessLevel accessLevel);
    // The first link of a sharing/list_shared_links answer's "links".
    static std::optional<QJsonObject> firstLink(const QByteArray& body);

    // Compact JSON of the keys in order (texts only), every character
    // above U+007E written as a \u escape: the "Dropbox-API-Arg" header.
    static QByteArray headerArgument(const QList<std::pair<QString, QString>>& keys);
};
