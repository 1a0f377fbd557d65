#pragma once

#include "TessalCore/core/FileItem.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// Reads the JSON pages of a container listing. Pure; callable from any
// thread.
class RackspaceListing
{
public:
    RackspaceListing() = delete;

    // The most names one page holds; a full page means another may follow.
    static constexpr int pageLimit = 10000;

    struct Page
    {
        QList<FileItem> items;
        // How many entries the page held, unreadable ones included.
        qsizetype entryCount = 0;
        // The last entry's name: where the next page starts.
        std::optional<QString> marker;
    };

    // The items of one page below prefix, in the server's order. An entry
    // without a text name, the listed folder's own marker, and one whose
    // name below the prefix holds an unsafe piece (empty, ".", "..", a
    // control character; a folder marker's final "/" aside) give no item.
    // Throws the parser's error for a body that is not JSON and
    // connectionFailed("The server's object list could not be read") for
    // JSON that is not a list of objects.
    static Page readPage(const QByteArray& body, const QString& prefix, const QDateTime& now);
    // Every text "name" of a page, in order; nothing for a body that is JSON
    // but no list of objects. Throws the parser's error for one that is not
    // JSON.
    static QStringList readNames(const QByteArray& body);
    // "last_modified": an internet date-time to the second with a zone, or
    // the API's own form with a fraction and no zone, read as UTC.
    static std::optional<QDateTime> readDate(const QString& text);
};
