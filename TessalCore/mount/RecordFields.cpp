/*
 * Reads typed values out of a JSON object and remembers in m_ok whether any had the wrong type, so
 * a caller can read all its fields and ask once at the end.
 */
#include "TessalCore/mount/RecordFields.h"

#include <QJsonValue>

#include <cmath>
#include <limits>

QString RecordFields::text(const char* key)
{
    const QJsonValue value = m_object.value(QLatin1String(key));
    // Once false, m_ok stays false; the caller still gets a usable empty text.
    m_ok = m_ok && value.isString();
    return value.toString();
}

bool RecordFields::flag(const char* key)
{
    const QJsonValue value = m_object.value(QLatin1String(key));
    m_ok = m_ok && value.isBool();
    return value.toBool();
}

std::optional<QString> RecordFields::optionalText(const char* key)
{
    const QJsonValue value = m_object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    m_ok = m_ok && value.isString();
    return value.toString();
}

std::optional<int> RecordFields::optionalInteger(const char* key)
{
    const QJsonValue value = m_object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    // JSON numbers are doubles: only whole values that fit count.
    const double number = value.toDouble(std::numeric_limits<double>::quiet_NaN());
    // 3.0 is accepted, while 3.5, a text and 2147483648 are refused. The limit is symmetric, so
    // -2147483648 is refused too, although an int could hold it.
    if (!value.isDouble() || std::trunc(number) != number
        || std::abs(number) > std::numeric_limits<int>::max()) {
        m_ok = false;
        return std::nullopt;
    }
    return int(number);
}

void RecordFields::putOptional(QJsonObject& object, const char* key, const std::optional<QString>& value)
{
    if (value)
        object.insert(QLatin1String(key), *value);
}

void RecordFields::putOptional(QJsonObject& object, const char* key, std::optional<int> value)
{
    if (value)
        object.insert(QLatin1String(key), *value);
}
