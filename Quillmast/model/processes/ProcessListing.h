#pragma once

#include "Quillmast/model/processes/ProcessItem.h"

#include <QList>
#include <QString>

// The process viewer's rows: the filter, the column sorts and the texts.
namespace ProcessListing {

enum class SortKey { none, name, pid, cpu, memory, threads, user };
enum class CpuLevel { normal, warning, critical };

// Keeps processes whose lower-cased name, user or bundle identifier, or
// whose pid in decimal, contains the lower-cased filter; all when it is empty.
QList<ProcessItem> filtered(const QList<ProcessItem>& processes, const QString& filter);
// A stable sort: rows that compare equal keep their order.
void sort(QList<ProcessItem>& processes, SortKey key, bool ascending);
// "12 processes", or "Showing 3 of 12 processes" while a filter is set.
QString statusLine(qsizetype shown, qsizetype total, bool filtering);
// "12.5%".
QString cpuText(double cpuUsage);
// Above 80 critical (red), above 50 warning (orange).
CpuLevel cpuLevel(double cpuUsage);
// The details alert's text: PID, user, CPU, memory, threads, bundle ID.
QString detailsText(const ProcessItem& process);

}  // namespace ProcessListing
