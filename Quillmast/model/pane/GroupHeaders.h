#pragma once

#include "Quillmast/model/pane/PaneRecords.h"
#include "TessalCore/core/FileItem.h"

#include <QDateTime>
#include <QList>

// Sorted rows split into groups, each led by its header row.
struct GroupedRows
{
    QList<FileItem> items;
    int headerCount = 0;
};

// Groups sorted rows under header rows, keeping their order inside each
// group. Groups follow a fixed rank (dates newest first, sizes small to
// large) and then their titles in natural order. Date groups are computed
// against now, in now's time zone: pass the local time for the user's
// calendar. Pure.
GroupedRows groupedWithHeaders(const QList<FileItem>& items, GroupBy by, const QDateTime& now);
