/*
 * Builds a process list by reading each numbered folder of a /proc tree and turning the raw
 * counters into memory, thread and CPU figures. For each pid the stat file is read first, as its
 * start time decides whether the cached identity and the earlier CPU times still belong to the
 * same process. CPU use is the difference between two samples, so a sampler must be kept and
 * reused for the figures to mean anything. The caches are changed without locking, so samples must
 * not overlap.
 */
#include "Quillmast/model/processes/ProcessSampler.h"

#include "Quillmast/model/columns/AccountNames.h"
#include "Quillmast/model/processes/LaunchedAppId.h"
#include "Quillmast/model/processes/ProcStat.h"
#include "TessalCore/core/PathCodec.h"

#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <chrono>

#include <dirent.h>
#include <unistd.h>

namespace {

// Linux adds this suffix to the exe link's target once the executable has been unlinked, for
// example when a running program is upgraded.
const QByteArray kDeleted = " (deleted)";

QList<pid_t> numericEntries(const QString& root)
{
    QList<pid_t> pids;
    DIR* dir = ::opendir(PathCodec::encode(root).constData());
    if (!dir)
        return pids;
    while (const dirent* entry = ::readdir(dir)) {
        bool ok = false;
        const int pid = QByteArray(entry->d_name).toInt(&ok);
        // Only names that are wholly a positive number count, which leaves out entries such as
        // "self" and "meminfo".
        if (ok && pid > 0)
            pids.append(pid);
    }
    ::closedir(dir);
    // Ascending pids matter later: the stable sort by name in sampleAll() leaves processes of
    // equal name in this order.
    std::sort(pids.begin(), pids.end());
    return pids;
}

QByteArray readLink(const QByteArray& path)
{
    QByteArray target(4096, Qt::Uninitialized);
    const ssize_t length = ::readlink(path.constData(), target.data(), target.size());
    if (length <= 0)
        return {};
    // readlink() writes no terminating NUL, so the returned length is the only mark of where the
    // target ends. The rest of the buffer is uninitialised and must be cut off.
    target.truncate(length);
    return target;
}

QString lastComponent(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return PathCodec::decode(slash < 0 ? path : path.mid(slash + 1));
}

}  // namespace

ProcessSampler::ProcessSampler(QString procRoot, DesktopEntryIcon desktopIcon, int processorCount)
    : m_root(std::move(procRoot))
    , m_desktopIcon(desktopIcon ? std::move(desktopIcon) : DesktopEntryIcon(&installedDesktopIcon))
    , m_processors(processorCount > 0 ? processorCount : int(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN))))
    , m_pageSize(std::max(1L, ::sysconf(_SC_PAGESIZE)))
    , m_ticksPerSecond(std::max(1L, ::sysconf(_SC_CLK_TCK)))
{
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

// A sample of every process takes a while on a busy machine, the first one
// longest: timed once at its start, the processes read late in it would show
// the counters of a longer span than the time it measured.
QList<ProcessItem> ProcessSampler::sample()
{
    return sampleAll([] {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        return qint64(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
    });
}

QList<ProcessItem> ProcessSampler::sample(qint64 timestampNs)
{
    return sampleAll([timestampNs] { return timestampNs; });
}

QList<ProcessItem> ProcessSampler::sampleAll(const SampleClock& clock)
{
    QList<ProcessItem> processes;
    const QList<pid_t> pids = numericEntries(m_root);
    QHash<pid_t, Identity> seen;
    for (const pid_t pid : pids) {
        std::optional<ProcessItem> item = sampleOne(pid, clock);
        if (!item)
            continue;
        // Only pids that still gave an item carry their identity over, so the cache cannot outgrow
        // the current process list. An identity read without a start time was never cached and has
        // nothing to carry.
        if (m_identities.contains(pid))
            seen.insert(pid, m_identities.value(pid));
        processes.append(std::move(*item));
    }
    // Identities of ended processes are dropped; their CPU times stay until
    // monitoring stops, as the sampler's record of what it saw.
    m_identities = std::move(seen);
    std::stable_sort(processes.begin(), processes.end(), [this](const ProcessItem& a, const ProcessItem& b) {
        return m_collator.compare(a.name, b.name) < 0;
    });
    return processes;
}

std::optional<ProcessItem> ProcessSampler::sampleOne(pid_t pid, const SampleClock& clock)
{
    const std::optional<ProcStat> stat = ProcStat::parse(read(pid, "stat"));
    // The clock is read right after the counters and before the slower identity lookup, so the
    // measured span matches the span the counters cover.
    const qint64 timestampNs = clock();
    const Identity identity = identify(pid, stat ? stat->startTime : 0);
    if (identity.name.isEmpty())
        return std::nullopt;
    ProcessItem item;
    item.pid = pid;
    item.name = identity.name;
    item.path = identity.path;
    item.user = identity.user;
    item.bundleIdentifier = identity.bundleIdentifier;
    item.iconName = identity.iconName;
    // Without a stat the process is still listed by name and user, with its figures left at zero.
    // No CPU times are recorded for it either.
    if (!stat)
        return item;
    item.startTime = stat->startTime;
    item.memoryUsage = quint64(stat->residentPages) * quint64(m_pageSize);
    item.threadCount = stat->threads;
    const quint64 ticks = stat->userTicks + stat->systemTicks;
    // Converts clock ticks to nanoseconds: at 100 ticks per second, 250 ticks give 2.5e9 ns. The
    // division is done in double, so no fraction of a second is lost.
    const quint64 nanoseconds = quint64(double(ticks) * 1e9 / double(m_ticksPerSecond));
    const auto previous = m_previousCPUTimes.constFind(pid);
    // A different start time means the pid was reused, so the old counters belong to another
    // process. The other two tests keep the unsigned subtraction from wrapping and the elapsed
    // time above zero. If one fails, the usage stays 0 for this sample.
    if (previous != m_previousCPUTimes.constEnd() && previous->startTime == stat->startTime
        && previous->nanoseconds <= nanoseconds && timestampNs > previous->timestampNs) {
        const double elapsed = double(timestampNs - previous->timestampNs);
        const double percent = double(nanoseconds - previous->nanoseconds) / elapsed * 100.0;
        // 1.5e9 ns of processor time over 1e9 ns elapsed is 150 %, meaning one and a half
        // processors. The cap, 800 % with 8 processors, absorbs overshoot from the coarse tick
        // counter.
        item.cpuUsage = std::min(percent, double(m_processors) * 100.0);
    }
    m_previousCPUTimes.insert(pid, {stat->startTime, nanoseconds, timestampNs});
    return item;
}

ProcessSampler::Identity ProcessSampler::identify(pid_t pid, quint64 startTime)
{
    const auto known = m_identities.constFind(pid);
    // A start time of 0 stands for an unreadable stat. It cannot tell two processes apart, so it
    // neither finds a cached identity here nor stores one below.
    if (known != m_identities.constEnd() && known->startTime == startTime && startTime != 0)
        return *known;
    Identity identity;
    identity.startTime = startTime;
    QByteArray exe = readLink(PathCodec::encode(pidPath(pid, "exe")));
    if (exe.endsWith(kDeleted))
        exe.chop(kDeleted.size());
    if (!exe.isEmpty()) {
        identity.path = PathCodec::decode(exe);
        identity.name = lastComponent(exe);
    } else {
        // With no readable link the name comes from comm, which the kernel ends with a newline,
        // hence the trimming. The path stays empty.
        identity.name = PathCodec::decode(read(pid, "comm").left(16).trimmed());
    }
    // A process that vanished in the meantime gives no name. Returning here spares the remaining
    // reads, and sampleOne() drops the process.
    if (identity.name.isEmpty())
        return identity;
    const std::optional<uid_t> uid = ProcStat::effectiveUid(read(pid, "status"));
    identity.user = uid ? AccountNames::userName(*uid) : QStringLiteral("unknown");
    for (const QString& id : LaunchedAppId::candidates(read(pid, "cgroup"))) {
        // The first candidate with an installed desktop entry wins, even if its icon name is
        // empty. If none has one, the process keeps no bundle identifier.
        if (const std::optional<QString> icon = m_desktopIcon(id)) {
            identity.bundleIdentifier = id;
            identity.iconName = *icon;
            break;
        }
    }
    if (startTime != 0)
        m_identities.insert(pid, identity);
    return identity;
}

std::optional<quint64> ProcessSampler::startTimeOf(pid_t pid) const
{
    const std::optional<ProcStat> stat = ProcStat::parse(read(pid, "stat"));
    return stat ? std::optional(stat->startTime) : std::nullopt;
}

QString ProcessSampler::pidPath(pid_t pid, const char* file) const
{
    // For example, pid 42 and "stat" under the default root give "/proc/42/stat".
    return m_root + u'/' + QString::number(pid) + u'/' + QLatin1String(file);
}

QByteArray ProcessSampler::read(pid_t pid, const char* file) const
{
    QFile in(pidPath(pid, file));
    if (!in.open(QIODevice::ReadOnly))
        return {};
    // /proc files report no size: read until the end.
    return in.readAll();
}

std::optional<QString> ProcessSampler::installedDesktopIcon(const QString& desktopId)
{
    const QString path
        = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, desktopId + QStringLiteral(".desktop"));
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool inEntry = false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.startsWith('['))
            inEntry = line == "[Desktop Entry]";
        else if (inEntry && line.startsWith("Icon="))
            return QString::fromUtf8(line.mid(5));
    }
    // An empty string differs from nullopt: the entry exists but names no icon, so identify()
    // still accepts the ID.
    return QString();
}
