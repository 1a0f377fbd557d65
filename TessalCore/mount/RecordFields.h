#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// Reads and writes the fields of the share records' JSON form. A required
// field that is missing or of another type makes the reader's ok false; an
// optional one that is missing or null reads as absent.
class RecordFields
{
public:
    explicit RecordFields(const QJsonObject& object)
        : m_object(object)
    {
    }

    QString text(const char* key);
    bool flag(const char* key);
    std::optional<QString> optionalText(const char* key);
    std::optional<int> optionalInteger(const char* key);
    bool ok() const { return m_ok; }

    static void putOptional(QJsonObject& object, const char* key, const std::optional<QString>& value);
    static void putOptional(QJsonObject& object, const char* key, std::optional<int> value);

private:
    const QJsonObject& m_object;
    bool m_ok = true;
};
