#pragma once

#include "Quillmast/model/pane/NameSortKeys.h"
#include "Quillmast/model/pane/PaneRecords.h"
#include "TessalCore/core/FileItem.h"

#include <QHash>
#include <QList>
#include <QString>

// Everything one sort needs, captured on the GUI thread so that the sort
// itself can run on any thread. Only the lookup table of the job's key is
// filled; the others stay empty.
struct SortJob
{
    QList<FileItem> items;
    SortKey sortKey = SortKey::name;
    SortOrder sortOrder = SortOrder::ascending;
    FolderPlacement folderPlacement = FolderPlacement::top;
    // Item path to Git rank: conflicted 5, deleted 4, modified 3, added 2,
    // untracked 1; absent is clean (0).
    QHash<QString, int> gitPriority;
    QHash<quint32, QString> ownerNames;
    QHash<quint32, QString> groupNames;
    // Item path to kind text.
    QHash<QString, QString> kinds;
    // Item path to its tag names joined with U+0001.
    QHash<QString, QString> tagKeys;
    // The name key of each item, in the items' order, when the listing made
    // them as it read; otherwise the sort makes its own.
    NameSortKeys nameKeys;
    // What run() answered for the first sortedPrefix.size() items under the
    // same settings, such as the rows of an earlier portion of the listing:
    // the sort then orders only the items after them and merges the two,
    // which gives the same order as sorting everything.
    QList<int> sortedPrefix;

    struct Timed
    {
        QList<int> order;
        double ms = 0;
    };

    // The sorted order as indices into items, so that a pane keeps one copy
    // of its rows: the folder band first (top) or last (bottom), which the
    // order never inverts; inside each band by key, ties by name, and
    // complete ties in listing order. Descending is the exact reverse of
    // ascending inside each band. Pure.
    QList<int> run() const;
    // run() inside a "Sort" interval, with the milliseconds it took.
    Timed runTimed() const;
};
