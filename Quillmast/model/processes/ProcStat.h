#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <sys/types.h>

#include <optional>

// The fields of /proc/<pid>/stat a process sample reads. The name field
// is read up to the last ")": it may hold blanks and parentheses.
struct ProcStat
{
    QByteArray comm;
    char state = '?';
    // In clock ticks.
    quint64 userTicks = 0;
    quint64 systemTicks = 0;
    qint64 threads = 0;
    quint64 startTime = 0;
    // In pages.
    qint64 residentPages = 0;

    static std::optional<ProcStat> parse(const QByteArray& stat);
    // The effective uid from the "Uid:" line of /proc/<pid>/status.
    static std::optional<uid_t> effectiveUid(const QByteArray& status);
};
