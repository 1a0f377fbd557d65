#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <vector>

// The JSON forms the search history and the saved searches share: UUIDs in
// upper-case canonical text, dates as seconds since 2001-01-01 UTC. Each
// reader answers only for a value of its own JSON type.
namespace StoredSearchJson {

QString uuidText(const QUuid& id);
// None unless the text is a UUID in 8-4-4-4-12 form.
std::optional<QUuid> readUuid(const QJsonObject& object, const char* key);
double toStored(const QDateTime& date);
std::optional<QDateTime> readDate(const QJsonObject& object, const char* key);
std::optional<QString> readString(const QJsonObject& object, const char* key);
// Missing and null leave `into` absent; false for any other non-text value.
bool readOptionalString(const QJsonObject& object, const char* key, std::optional<QString>& into);
std::optional<bool> readBool(const QJsonObject& object, const char* key);
// A whole number that fits 64 bits.
std::optional<qint64> readInteger(const QJsonObject& object, const char* key);
std::optional<QStringList> readStrings(const QJsonObject& object, const char* key);

// The records of a compact JSON array; none when the bytes are not such an
// array or any object is not a readable record.
template <typename Record, typename FromJson>
std::optional<std::vector<Record>> decodeArray(const QByteArray& bytes, FromJson fromJson)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    std::vector<Record> records;
    for (const QJsonValue& value : document.array()) {
        std::optional<Record> record = value.isObject() ? fromJson(value.toObject()) : std::nullopt;
        if (!record)
            return std::nullopt;
        records.push_back(std::move(*record));
    }
    return records;
}

template <typename Record>
QByteArray encodeArray(const std::vector<Record>& records)
{
    QJsonArray array;
    for (const Record& record : records)
        array.append(record.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

}  // namespace StoredSearchJson
