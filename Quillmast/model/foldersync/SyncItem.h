#pragma once

#include "TessalCore/core/FileItem.h"

#include <QString>

#include <optional>

// How the two sides of one entry of a folder comparison relate.
enum class SyncStatus { equal, leftOnly, rightOnly, leftNewer, rightNewer, conflict, different };

// What synchronising does with one entry.
enum class SyncAction { skip, copyToRight, copyToLeft, deleteLeft, deleteRight };

// One row of a folder comparison.
struct SyncItem
{
    // Below both roots, "/"-joined: the left side's exact names where the
    // left has the entry, else the right side's.
    QString relativePath;
    QString name;
    bool isDirectory = false;
    // Each side's snapshot at comparison time; none where the side lacks it.
    std::optional<FileItem> leftItem;
    std::optional<FileItem> rightItem;
    // Where the entry is, or would go, below each root. The two differ
    // where names match only by Unicode form or letter case: each side
    // keeps its own exact names.
    QString leftRelativePath;
    QString rightRelativePath;
    SyncStatus status = SyncStatus::equal;
    SyncAction action = SyncAction::skip;

    static SyncAction defaultAction(SyncStatus status);
};
