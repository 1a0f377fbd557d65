/*
 * Turns a sampled process list into what a viewer shows: a filtered copy, a sorted order and
 * ready-made texts. The functions keep no state between calls, so filtering and sorting can be
 * applied in either order. Filtering leaves its input alone and returns a list, while sorting
 * rearranges the caller's list in place.
 */
#include "Quillmast/model/processes/ProcessListing.h"

#include "TessalCore/core/ByteCountFormatter.h"

#include <QCollator>
#include <QStringList>

#include <algorithm>

namespace {

bool matches(const ProcessItem& process, const QString& needle)
{
    // The needle must already be lower case, since only the process's side is lowered here. The
    // pid matches on any run of its digits, so "23" finds pid 1234.
    return process.name.toLower().contains(needle) || process.user.toLower().contains(needle)
        || QString::number(process.pid).contains(needle)
        || (process.bundleIdentifier && process.bundleIdentifier->toLower().contains(needle));
}

template <typename T>
int compareValues(const T& a, const T& b)
{
    // Gives the same negative, zero or positive result as the collator, so one comparator serves
    // text and number columns. It needs only operator<, and avoids the wrap-around a subtraction
    // could cause with unsigned memory sizes.
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

QList<ProcessItem> ProcessListing::filtered(const QList<ProcessItem>& processes, const QString& filter)
{
    const QString needle = filter.toLower();
    if (needle.isEmpty())
        return processes;
    QList<ProcessItem> kept;
    for (const ProcessItem& process : processes) {
        if (matches(process, needle))
            kept.append(process);
    }
    return kept;
}

void ProcessListing::sort(QList<ProcessItem>& processes, SortKey key, bool ascending)
{
    // Returns before sorting, so the rows keep the order the caller gave them, whichever direction
    // is asked for.
    if (key == SortKey::none)
        return;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto compare = [&](const ProcessItem& a, const ProcessItem& b) {
        switch (key) {
        case SortKey::name: return collator.compare(a.name, b.name);
        case SortKey::user: return collator.compare(a.user, b.user);
        case SortKey::pid: return compareValues(a.pid, b.pid);
        case SortKey::cpu: return compareValues(a.cpuUsage, b.cpuUsage);
        case SortKey::memory: return compareValues(a.memoryUsage, b.memoryUsage);
        case SortKey::threads: return compareValues(a.threadCount, b.threadCount);
        case SortKey::none: break;
        }
        return 0;
    };
    std::stable_sort(processes.begin(), processes.end(), [&](const ProcessItem& a, const ProcessItem& b) {
        const int order = compare(a, b);
        // Descending order tests for a positive result instead of negating the ascending test.
        // Equal rows are then "not before" each other in both directions, which std::stable_sort
        // requires and which keeps their incoming order.
        return ascending ? order < 0 : order > 0;
    });
}

QString ProcessListing::statusLine(qsizetype shown, qsizetype total, bool filtering)
{
    if (filtering)
        return QStringLiteral("Showing %1 of %2 processes").arg(shown).arg(total);
    return QStringLiteral("%1 processes").arg(total);
}

QString ProcessListing::cpuText(double cpuUsage)
{
    return QString::asprintf("%.1f%%", cpuUsage);
}

ProcessListing::CpuLevel ProcessListing::cpuLevel(double cpuUsage)
{
    // Both limits are exclusive: exactly 80 is still a warning and exactly 50 is still normal. The
    // higher limit has to be tested first, or 90 would stop at warning.
    if (cpuUsage > 80)
        return CpuLevel::critical;
    if (cpuUsage > 50)
        return CpuLevel::warning;
    return CpuLevel::normal;
}

QString ProcessListing::detailsText(const ProcessItem& process)
{
    QStringList lines{QStringLiteral("PID: %1").arg(process.pid), QStringLiteral("User: ") + process.user,
                      QStringLiteral("CPU: ") + cpuText(process.cpuUsage),
                      QStringLiteral("Memory: ") + formatMemoryByteCount(qint64(process.memoryUsage)),
                      QStringLiteral("Threads: %1").arg(process.threadCount)};
    if (process.bundleIdentifier)
        lines.append(QStringLiteral("Bundle ID: ") + *process.bundleIdentifier);
    return lines.join(u'\n');
}
