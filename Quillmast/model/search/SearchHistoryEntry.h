#pragma once

#include "Quillmast/model/search/SearchMode.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

// One search the user took a hit from: query, folder, the mode's raw
// value, when, and how many hits it had.
struct SearchHistoryEntry
{
    QUuid id;
    QString query;
    QString path;
    QString mode;
    QDateTime timestamp;
    qint64 resultCount = 0;

    // A new entry with a fresh id, stamped now.
    static SearchHistoryEntry make(const QString& query, const QString& path, SearchMode mode, qint64 resultCount);

    QJsonObject toJson() const;
    // None unless all six keys are there with their types and the id is a UUID.
    static std::optional<SearchHistoryEntry> fromJson(const QJsonObject& object);
};
