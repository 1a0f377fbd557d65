#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

enum class ActivityStatus { running, completed, cancelled };

// One long-running operation as the Activity window lists it.
struct ActivityItem
{
    QUuid id;
    QString operation;
    QString source;
    std::optional<QString> destination;
    int totalFiles = 0;
    qint64 totalBytes = 0;
    int processedFiles = 0;
    qint64 processedBytes = 0;
    // 0 to 1: bytes over total bytes when those are known, else files over files.
    double progress = 0;
    QString currentFile;
    QDateTime startTime;
    ActivityStatus status = ActivityStatus::running;
};
