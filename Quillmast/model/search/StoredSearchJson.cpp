/*
 * Converts single members of a JSON object to and from Qt values, strictly by JSON type. A reader
 * that finds the wrong type or a value out of range returns none instead of a default, so a caller
 * can reject the whole record. The exception is readOptionalString(), which reports through its
 * bool and writes to its argument.
 */
#include "Quillmast/model/search/StoredSearchJson.h"

#include <QJsonValue>
#include <QRegularExpression>

#include <cmath>

namespace {

// Seconds from the Unix epoch to 2001-01-01 00:00:00 UTC, where stored dates count from.
constexpr qint64 kReferenceEpochSeconds = 978307200;
// About 3,000 years either way: inside what a QDateTime holds, with its
// milliseconds intact through a double.
constexpr double kMostStoredSeconds = 1e11;

}  // namespace

namespace StoredSearchJson {

QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> readUuid(const QJsonObject& object, const char* key)
{
    // QUuid::fromString also takes other spellings, such as text in braces, so the form is checked
    // first. The all-zero UUID has that form and is returned as a null QUuid, not as none.
    static const QRegularExpression canonical(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    const std::optional<QString> text = readString(object, key);
    if (!text || !canonical.match(*text).hasMatch())
        return std::nullopt;
    return QUuid::fromString(*text);
}

double toStored(const QDateTime& date)
{
    // 978307201500 ms since 1970 is stored as 1.5; readDate() reverses this.
    return double(date.toMSecsSinceEpoch()) / 1000.0 - double(kReferenceEpochSeconds);
}

std::optional<QDateTime> readDate(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // Written as a negated <= so that NaN, for which the comparison is false, is rejected too.
    if (!value.isDouble() || !(std::abs(value.toDouble()) <= kMostStoredSeconds))
        return std::nullopt;
    // Rounding recovers the whole millisecond when the double falls just beside it.
    return QDateTime::fromMSecsSinceEpoch(qRound64((value.toDouble() + double(kReferenceEpochSeconds)) * 1000.0),
                                          Qt::UTC);
}

std::optional<QString> readString(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

bool readOptionalString(const QJsonObject& object, const char* key, std::optional<QString>& into)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // `into` is not cleared here, so it must come in empty for a missing key to read as absent.
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    into = value.toString();
    return true;
}

std::optional<bool> readBool(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

std::optional<qint64> readInteger(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The upper bound is exclusive because 2^63 is exact as a double but one more than qint64
    // holds; converting it would be undefined. A fraction such as 3.5 differs from its truncation
    // and fails.
    if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0) || number != std::trunc(number))
        return std::nullopt;
    return qint64(number);
}

std::optional<QStringList> readStrings(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isArray())
        return std::nullopt;
    QStringList strings;
    for (const QJsonValue& item : value.toArray()) {
        // One item of another type rejects the whole list, while an empty array gives an empty
        // list.
        if (!item.isString())
            return std::nullopt;
        strings.append(item.toString());
    }
    return strings;
}

}  // namespace StoredSearchJson
