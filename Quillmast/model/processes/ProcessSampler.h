#pragma once

#include "Quillmast/model/processes/ProcessItem.h"

#include <QCollator>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>

// Samples every process of the machine from /proc: name, resident memory,
// CPU use since the previous sample, threads and user. What does not change
// during a process's life (path, name, user, application) is kept by pid
// and start time, so a steady sample reads one file per process; a new start
// time is a new process, which reads 0 % on its first sample. One sample at
// a time, on any one thread.
class ProcessSampler
{
public:
    // The desktop entry's icon for an application ID, none when the ID names
    // no installed entry.
    using DesktopEntryIcon = std::function<std::optional<QString>(const QString& desktopId)>;

    // procRoot: the /proc tree to read, a fake one in tests.
    explicit ProcessSampler(QString procRoot = QStringLiteral("/proc"), DesktopEntryIcon desktopIcon = {},
                            int processorCount = 0);

    // The processes sorted by name, case ignored, equal names in pid order;
    // timestampNs is the sample's time on a monotonic clock.
    QList<ProcessItem> sample(qint64 timestampNs);
    // Each process timed on the monotonic clock as its counters are read.
    QList<ProcessItem> sample();

    // The start time of a pid now, none when it has no readable stat.
    std::optional<quint64> startTimeOf(pid_t pid) const;

    int processorCount() const { return m_processors; }

    // The installed desktop entries' icons, from the XDG data folders.
    static std::optional<QString> installedDesktopIcon(const QString& desktopId);

private:
    struct Identity
    {
        quint64 startTime = 0;
        QString name;
        QString path;
        QString user;
        std::optional<QString> bundleIdentifier;
        QString iconName;
    };
    struct CpuTimes
    {
        quint64 startTime = 0;
        quint64 nanoseconds = 0;
        qint64 timestampNs = 0;
    };

    // clock gives the time of each process's counters as they are read.
    using SampleClock = std::function<qint64()>;
    QList<ProcessItem> sampleAll(const SampleClock& clock);
    std::optional<ProcessItem> sampleOne(pid_t pid, const SampleClock& clock);
    Identity identify(pid_t pid, quint64 startTime);
    QByteArray read(pid_t pid, const char* file) const;
    QString pidPath(pid_t pid, const char* file) const;

    QString m_root;
    DesktopEntryIcon m_desktopIcon;
    int m_processors;
    qint64 m_pageSize;
    qint64 m_ticksPerSecond;
    QCollator m_collator;
    QHash<pid_t, Identity> m_identities;
    QHash<pid_t, CpuTimes> m_previousCPUTimes;
};
