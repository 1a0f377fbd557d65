#pragma once

#include "Quillmast/model/pane/PaneRecords.h"
#include "Quillmast/model/pane/ViewMode.h"
#include "TessalCore/core/FileItem.h"

#include <QDateTime>
#include <QList>
#include <QString>

// Builds the rows a pane shows from its sorted listing: the quick filter,
// the group headers (list view only) and the ".." row on top. Pure.
namespace PaneRows {

struct Settings
{
    GroupBy groupBy = GroupBy::none;
    ViewMode viewMode = ViewMode::list;
    QString currentPath;
    // False in flat and virtual listings, which have no ".." row.
    bool allowsParentRow = true;
    // The moment date groups are computed against.
    QDateTime now;
};

struct Rows
{
    QList<FileItem> rows;
    int headerCount = 0;
};

// The sorted order (indices into items) cut to the names that contain the
// filter text, ignoring case; all of it for an empty filter.
QList<int> filtered(const QList<FileItem>& items, const QList<int>& order, const QString& filterText);
// The rows of the shown items in their order, under headers and the ".." row.
Rows arranged(const QList<FileItem>& items, const QList<int>& shown, const Settings& settings);

}  // namespace PaneRows
