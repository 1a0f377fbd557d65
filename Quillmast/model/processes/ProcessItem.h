#pragma once

#include <QString>
#include <QtGlobal>

#include <sys/types.h>

#include <optional>

// One process in one sample. Its identity is the pid alone; the start time
// tells a pid reused by a later process apart.
struct ProcessItem
{
    pid_t pid = 0;
    // Never empty.
    QString name;
    // The desktop file ID of the application whose unit holds the process.
    std::optional<QString> bundleIdentifier;
    quint64 memoryUsage = 0;
    // Percent of one processor, 0 up to the processor count × 100.
    double cpuUsage = 0;
    qint64 threadCount = 0;
    QString user;
    // The executable; empty when it cannot be read (another user's process,
    // a kernel thread, a zombie).
    QString path;
    // The application's icon name from its desktop entry, when it has one.
    QString iconName;
    // In clock ticks since boot (/proc/<pid>/stat field 22).
    quint64 startTime = 0;

    bool operator==(const ProcessItem& other) const { return pid == other.pid; }
};
