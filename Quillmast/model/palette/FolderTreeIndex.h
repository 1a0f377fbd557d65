#pragma once

#include "Quillmast/model/palette/FolderTree.h"
#include "Quillmast/model/palette/QuickOpenItem.h"
#include "Quillmast/model/palette/TreeEntry.h"

#include <QList>
#include <QSet>
#include <QString>

#include <atomic>
#include <vector>

// The names below a local folder, for Quick Open's "Below This Folder"
// entries. The walk reads only names and entry types, skips hidden names
// and what lies below them, lists links without following them, and stays
// on the root's device: it never enters a mount point below the root (a
// hung network mount would block the walk) nor a folder it has already
// entered (a bind mount of an ancestor would loop). Unreadable folders are
// passed over. Blocking; run it on a worker.
class FolderTreeIndex
{
public:
    // Bounds the walk's time and the index's memory.
    static constexpr int entryLimit = 60000;
    // At most this many tree entries are offered for one query.
    static constexpr int matchLimit = 200;
    static constexpr int minimumQueryLength = 2;

    // The entries below root in walk order, depth first, a folder's contents
    // right after it; the root's own items are left out, since the palette
    // offers them as the pane's listed items. Stops at limit entries, or
    // with what it has when cancelled turns true.
    static std::vector<TreeEntry> build(const QString& root, int limit, const std::atomic<bool>& cancelled);

    // The entries whose lowercased name holds the query: those that begin
    // with it first, then the others, at most matchLimit, in walk order
    // within each group. None for a query shorter than two characters.
    static QList<QuickOpenItem> matches(const FolderTree& index, const QString& query);

    // The mount points strictly below root, from the mount table.
    static QSet<QString> mountPointsBelow(const QString& root);

private:
    static QuickOpenItem itemFor(const TreeEntry& entry, const QDateTime& now);
};
