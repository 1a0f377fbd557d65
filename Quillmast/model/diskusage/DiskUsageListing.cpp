/*
 * Prepares the rows and wording of a disk usage table from plain values, keeping no state between
 * calls. fraction() supplies the share that percentText() and barColor() take, from 0 to 1 rather
 * than as a percentage.
 */
#include "Quillmast/model/diskusage/DiskUsageListing.h"

#include "Quillmast/model/alerts/DisplayName.h"
#include "TessalCore/core/ByteCountFormatter.h"

#include <QCollator>

#include <algorithm>

QList<DiskUsageItem> DiskUsageListing::filtered(const QList<DiskUsageItem>& items, const QString& filter)
{
    const QString needle = filter.toLower();
    if (needle.isEmpty())
        return items;
    QList<DiskUsageItem> kept;
    for (const DiskUsageItem& item : items) {
        if (item.name.toLower().contains(needle))
            kept.append(item);
    }
    return kept;
}

void DiskUsageListing::sort(QList<DiskUsageItem>& items, SortKey key, bool ascending)
{
    if (key == SortKey::none)
        return;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(items.begin(), items.end(), [&](const DiskUsageItem& a, const DiskUsageItem& b) {
        // Sizes are compared, not subtracted, because an unsigned 1 - 2 would wrap to a huge
        // value.
        const int order = key == SortKey::name ? collator.compare(a.name, b.name)
                                               : (a.size < b.size ? -1 : (b.size < a.size ? 1 : 0));
        // Descending order flips the test instead of reversing the list, so equal entries keep
        // their order both ways.
        return ascending ? order < 0 : order > 0;
    });
}

double DiskUsageListing::fraction(quint64 size, quint64 total)
{
    return total == 0 ? 0.0 : double(size) / double(total);
}

QString DiskUsageListing::percentText(double fraction)
{
    return QString::asprintf("%.1f%%", fraction * 100.0);
}

DiskUsageListing::BarColor DiskUsageListing::barColor(double fraction)
{
    // The bounds are exclusive: exactly 0.5 is orange and exactly 0.25 is yellow.
    if (fraction > 0.5)
        return BarColor::red;
    if (fraction > 0.25)
        return BarColor::orange;
    if (fraction > 0.1)
        return BarColor::yellow;
    return BarColor::blue;
}

QString DiskUsageListing::statusLine(qsizetype shown, qsizetype total, quint64 totalSize, bool filtering)
{
    const QString size = formatByteCount(qint64(totalSize));
    if (filtering)
        return QStringLiteral("Showing %1 of %2 items, %3 total").arg(shown).arg(total).arg(size);
    return QStringLiteral("%1 items, %2 total").arg(shown).arg(size);
}

QString DiskUsageListing::title(const QString& path)
{
    // One trailing slash goes first, or the last section would be empty: "/home/docs/" gives
    // "docs". The root is kept whole for the same reason.
    const QString trimmed = path.size() > 1 && path.endsWith(u'/') ? path.chopped(1) : path;
    const QString last = trimmed == QStringLiteral("/") ? trimmed : trimmed.section(u'/', -1);
    return QStringLiteral("Disk Usage - ") + DisplayName::shown(last);
}
