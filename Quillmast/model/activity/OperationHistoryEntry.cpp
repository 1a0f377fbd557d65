/*
 * Copies an ended activity into a log record and converts that record to and from its JSON form.
 * Reading is strict: small typed helpers report whether a key held a usable value, and one refusal
 * makes fromJson() answer nothing. The two date helpers apply the same shift in opposite
 * directions, so they have to change together, or dates already stored would read back wrong.
 */
#include "Quillmast/model/activity/OperationHistoryEntry.h"

#include "Quillmast/model/activity/ActivityItem.h"

#include <QJsonValue>

#include <cmath>

namespace {

// Seconds from the Unix epoch to 2001-01-01 00:00:00 UTC, where stored dates count from.
constexpr qint64 kReferenceEpochSeconds = 978307200;

// Half a second past the reference second 1 is 978307201500 ms since the Unix epoch, so
// 978307201.5 - 978307200 = 1.5 is stored. Earlier dates come out negative.
double toStored(const QDateTime& date)
{
    return double(date.toMSecsSinceEpoch()) / 1000.0 - double(kReferenceEpochSeconds);
}

// How far from the reference date a stored date may lie, about 3,000 years
// either way: far inside what a QDateTime holds, and close enough that its
// milliseconds survive the trip through seconds as a double.
constexpr double kMostStoredSeconds = 1e11;

std::optional<QDateTime> fromStored(double seconds)
{
    // Written as a negated comparison so that NaN is refused too. It has to come before the
    // conversion below: at the limit the result is near 1e14 ms, which fits a qint64.
    if (!(std::abs(seconds) <= kMostStoredSeconds))
        return std::nullopt;
    // Rounds to the nearest millisecond, since a fraction of a second is often not exact in a
    // double and truncation could lose one. A stored 1.5 becomes 978307201500 ms again.
    return QDateTime::fromMSecsSinceEpoch(qRound64((seconds + double(kReferenceEpochSeconds)) * 1000.0),
                                          Qt::UTC);
}

// The type is tested first because toString() answers an empty string for a value of another type,
// which would pass for real text. On failure out is left untouched.
bool readString(const QJsonObject& object, const char* key, QString& out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

// Absent or null reads as none; any other type makes the entry unreadable.
bool readOptionalString(const QJsonObject& object, const char* key, std::optional<QString>& out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // Success without touching out, so the field of a fresh entry stays unset.
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

// A count or a size: a whole number from 0 below 2^63.
bool readCount(const QJsonObject& object, const char* key, qint64& out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    // The upper bound is exclusive because 2^63 is one more than the largest qint64, and
    // converting it would be undefined. NaN fails the range test, and 12.5 is refused because its
    // truncation is 12.
    if (!(number >= 0 && number < 9223372036854775808.0) || number != std::trunc(number))
        return false;
    out = qint64(number);
    return true;
}

bool readDate(const QJsonObject& object, const char* key, QDateTime& out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    const std::optional<QDateTime> date = value.isDouble() ? fromStored(value.toDouble()) : std::nullopt;
    if (!date)
        return false;
    out = *date;
    return true;
}

}  // namespace

// Does not look at whether the item has ended; OperationHistoryManager::record() makes that check
// first. The end time comes from the caller.
OperationHistoryEntry OperationHistoryEntry::from(const ActivityItem& item, const QDateTime& endTime)
{
    OperationHistoryEntry entry;
    entry.id = item.id;
    entry.operation = item.operation;
    entry.source = item.source;
    entry.destination = item.destination;
    entry.totalFiles = item.totalFiles;
    entry.processedFiles = item.processedFiles;
    entry.totalBytes = item.totalBytes;
    entry.processedBytes = item.processedBytes;
    entry.status = toRaw(item.status);
    entry.error = item.error;
    entry.startTime = item.startTime;
    entry.endTime = endTime;
    return entry;
}

QJsonObject OperationHistoryEntry::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper());
    object.insert(QStringLiteral("operation"), operation);
    object.insert(QStringLiteral("source"), source);
    if (destination)
        object.insert(QStringLiteral("destination"), *destination);
    object.insert(QStringLiteral("totalFiles"), totalFiles);
    object.insert(QStringLiteral("processedFiles"), processedFiles);
    object.insert(QStringLiteral("totalBytes"), totalBytes);
    object.insert(QStringLiteral("processedBytes"), processedBytes);
    object.insert(QStringLiteral("status"), status);
    if (error)
        object.insert(QStringLiteral("error"), *error);
    object.insert(QStringLiteral("startTime"), toStored(startTime));
    object.insert(QStringLiteral("endTime"), toStored(endTime));
    return object;
}

std::optional<OperationHistoryEntry> OperationHistoryEntry::fromJson(const QJsonObject& object)
{
    OperationHistoryEntry entry;
    QString id;
    // The chain stops at the first key that fails, which can leave the entry half filled; it is
    // then dropped below and never handed out.
    const bool complete = readString(object, "id", id) && readString(object, "operation", entry.operation)
        && readString(object, "source", entry.source)
        && readOptionalString(object, "destination", entry.destination)
        && readCount(object, "totalFiles", entry.totalFiles)
        && readCount(object, "processedFiles", entry.processedFiles)
        && readCount(object, "totalBytes", entry.totalBytes)
        && readCount(object, "processedBytes", entry.processedBytes)
        && readString(object, "status", entry.status) && readOptionalString(object, "error", entry.error)
        && readDate(object, "startTime", entry.startTime) && readDate(object, "endTime", entry.endTime);
    // Text that is not a UUID parses to the null id, so one test below covers a malformed id as
    // well as a null one.
    entry.id = QUuid::fromString(id);
    if (!complete || entry.id.isNull())
        return std::nullopt;
    return entry;
}
