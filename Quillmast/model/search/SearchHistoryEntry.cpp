/*
 * Builds history entries and converts them to and from JSON objects. The two conversions share six
 * key names, so a key renamed in one must be renamed in the other, and entries stored under the
 * old name would no longer decode. Reading is all or nothing: one missing or mistyped field
 * rejects the entry.
 */
#include "Quillmast/model/search/SearchHistoryEntry.h"

#include "Quillmast/model/search/StoredSearchJson.h"

SearchHistoryEntry SearchHistoryEntry::make(const QString& query, const QString& path, SearchMode mode,
                                            qint64 resultCount)
{
    // The mode is kept as text, so the enum's values can be reordered without touching stored
    // entries.
    return {QUuid::createUuid(), query, path, SearchModes::rawValue(mode), QDateTime::currentDateTimeUtc(),
            resultCount};
}

QJsonObject SearchHistoryEntry::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), StoredSearchJson::uuidText(id));
    object.insert(QStringLiteral("query"), query);
    object.insert(QStringLiteral("path"), path);
    object.insert(QStringLiteral("mode"), mode);
    object.insert(QStringLiteral("timestamp"), StoredSearchJson::toStored(timestamp));
    object.insert(QStringLiteral("resultCount"), resultCount);
    return object;
}

std::optional<SearchHistoryEntry> SearchHistoryEntry::fromJson(const QJsonObject& object)
{
    using namespace StoredSearchJson;
    const auto id = readUuid(object, "id");
    const auto query = readString(object, "query");
    const auto path = readString(object, "path");
    const auto mode = readString(object, "mode");
    const auto timestamp = readDate(object, "timestamp");
    const auto resultCount = readInteger(object, "resultCount");
    if (!id || !query || !path || !mode || !timestamp || !resultCount)
        return std::nullopt;
    return SearchHistoryEntry{*id, *query, *path, *mode, *timestamp, *resultCount};
}
