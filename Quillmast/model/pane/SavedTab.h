#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The persisted form of one tab: its folder and, for a server or cloud tab,
// the saved connection record without its password. Until saved connections
// are modelled, the record is kept as the JSON object it was stored as, so
// nothing of it is lost.
struct SavedTab
{
    QString path;
    std::optional<QJsonObject> connection;

    // Nothing unless the data is a JSON array of objects that each hold a
    // text "path" and, optionally, an object or null "connection".
    static std::optional<QList<SavedTab>> decodeList(const QByteArray& json);
    // The JSON array of the tabs; "connection" only where there is one.
    static QByteArray encodeList(const QList<SavedTab>& tabs);

    bool operator==(const SavedTab&) const = default;
};
