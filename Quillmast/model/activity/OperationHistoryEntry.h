#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

struct ActivityItem;

// The operation log's record of one ended activity.
struct OperationHistoryEntry
{
    QUuid id;
    QString operation;
    QString source;
    std::optional<QString> destination;
    qint64 totalFiles = 0;
    qint64 processedFiles = 0;
    qint64 totalBytes = 0;
    qint64 processedBytes = 0;
    // "Completed", "Failed" or "Cancelled".
    QString status;
    std::optional<QString> error;
    QDateTime startTime;
    QDateTime endTime;

    static OperationHistoryEntry from(const ActivityItem& item, const QDateTime& endTime);

    // The stored form: the id in upper case, dates as seconds since
    // 2001-01-01 UTC, "destination" and "error" left out when absent.
    QJsonObject toJson() const;
    // Nothing when a required key is missing or has the wrong type, a count
    // or size is negative, or a date lies beyond the years a date can hold.
    static std::optional<OperationHistoryEntry> fromJson(const QJsonObject& object);

    bool operator==(const OperationHistoryEntry&) const = default;
};
