#pragma once

#include "Quillmast/model/diskusage/DiskUsageItem.h"

#include <QList>
#include <QString>

// The analyzer's rows: the name filter, the column sorts and the texts.
namespace DiskUsageListing {

enum class SortKey { none, name, size };
enum class BarColor { blue, yellow, orange, red };

// Entries whose lower-cased name contains the lower-cased filter.
QList<DiskUsageItem> filtered(const QList<DiskUsageItem>& items, const QString& filter);
// Stable: equal entries keep their order. "percent" sorts as "size".
void sort(QList<DiskUsageItem>& items, SortKey key, bool ascending);
// An entry's share of the total, 0 when the total is 0.
double fraction(quint64 size, quint64 total);
// "12.5%".
QString percentText(double fraction);
// Red above one half, orange above a quarter, yellow above a tenth.
BarColor barColor(double fraction);
// "3 items, 1.2 MB total", or "Showing 1 of 3 items, 1.2 MB total" while a
// filter is set: the total is always the whole folder's.
QString statusLine(qsizetype shown, qsizetype total, quint64 totalSize, bool filtering);
QString title(const QString& path);

}  // namespace DiskUsageListing
