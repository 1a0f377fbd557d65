#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// The state of an activity; the raw values are what the operation log stores.
enum class ActivityStatus { running, paused, queued, completed, failed, cancelled };

QString toRaw(ActivityStatus status);
std::optional<ActivityStatus> activityStatusFromRaw(const QString& raw);

// One long-running operation as the Activity window lists it.
struct ActivityItem
{
    QUuid id;
    QString operation;
    QString source;
    std::optional<QString> destination;
    // 0 to 1: bytes over total bytes when those are known, else files over files.
    double progress = 0;
    QString currentFile;
    qint64 totalFiles = 0;
    qint64 processedFiles = 0;
    qint64 totalBytes = 0;
    qint64 processedBytes = 0;
    ActivityStatus status = ActivityStatus::running;
    // Set only when the activity failed.
    std::optional<QString> error;
    QDateTime startTime;

    // Running, paused or queued.
    bool isActive() const;
    // Seconds from the start to now.
    double elapsedTime(const QDateTime& now) const;
    // "1.2 MB of 3 MB".
    QString formattedProgress() const;
};
