#pragma once

#include <QList>
#include <QString>

#include <iosfwd>
#include <optional>

// The vocabulary of a pane's listing order and grouping, and of its side and
// start-up. Raw values are what the user defaults store; they are read back
// only on an exact, case-sensitive match.

enum class SortKey {
    name,
    size,
    date,
    dateAdded,
    dateCreated,
    dateLastOpened,
    kind,
    type,
    ext,
    permissions,
    owner,
    group,
    location,
    git,
    tags,
};

enum class SortOrder { ascending, descending };

enum class GroupBy { none, kind, dateModified, size, tags };

// Where folders stand among files.
enum class FolderPlacement { top, mixed, bottom };

// Whether a pane shows one folder or the flattened tree below it.
enum class FlatViewMode { off, mixedNoFolders, mixed };

enum class PaneSide { left, right };

// What a pane shows at launch.
enum class StartupMode { restore, home, custom };

QString toRaw(SortKey key);
QString toRaw(SortOrder order);
QString toRaw(GroupBy groupBy);
QString toRaw(FolderPlacement placement);
QString toRaw(FlatViewMode mode);
QString toRaw(PaneSide side);
QString toRaw(StartupMode mode);

std::optional<SortKey> sortKeyFromRaw(const QString& raw);
std::optional<SortOrder> sortOrderFromRaw(const QString& raw);
std::optional<GroupBy> groupByFromRaw(const QString& raw);
std::optional<FolderPlacement> folderPlacementFromRaw(const QString& raw);
std::optional<FlatViewMode> flatViewModeFromRaw(const QString& raw);
std::optional<PaneSide> paneSideFromRaw(const QString& raw);
std::optional<StartupMode> startupModeFromRaw(const QString& raw);

// What sort menus show: "Date Modified" for date, "Git Status" for git.
QString menuTitle(SortKey key);

// All cases in declaration order.
const QList<SortKey>& allSortKeys();
const QList<GroupBy>& allGroupBys();
const QList<FolderPlacement>& allFolderPlacements();
const QList<FlatViewMode>& allFlatViewModes();
const QList<StartupMode>& allStartupModes();
// The fourteen keys menus offer, in menu order; type is never offered.
const QList<SortKey>& sortKeyMenuCases();

// A per-side user-defaults key: the prefix (ending in ".") and the side's raw value.
QString perSideKey(const QString& prefix, PaneSide side);

void PrintTo(SortKey key, std::ostream* os);
void PrintTo(SortOrder order, std::ostream* os);
void PrintTo(GroupBy groupBy, std::ostream* os);
void PrintTo(FolderPlacement placement, std::ostream* os);
