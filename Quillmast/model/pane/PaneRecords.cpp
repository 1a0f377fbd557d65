/*
 * Translates the pane's enums to and from their stored strings. One table per enum pairs each
 * member with its string, and three small templates search it: by member for toRaw(), by string
 * for the FromRaw functions, and in full for the lists of all cases. Tables and lists are
 * function-local statics, built on first use and handed out by reference for the rest of the run.
 * The strings are a storage format, so changing one makes values saved under the old spelling
 * unreadable.
 */
#include "Quillmast/model/pane/PaneRecords.h"

#include <ostream>
#include <utility>

namespace {

// A list and not a map, because row order matters: membersOf() passes it on to the lists of all
// cases.
template <typename Enum> using RawTable = QList<std::pair<Enum, QString>>;

// A member without a row yields an empty string, and the compiler does not warn of it, so every
// new enum member needs its row too.
template <typename Enum> QString rawOf(const RawTable<Enum>& table, Enum value)
{
    for (const auto& [member, raw] : table) {
        if (member == value)
            return raw;
    }
    return {};
}

// Text that matches no row gives nullopt, leaving the fallback to the caller. Case counts and
// differs between tables: "Name" is a sort key and "name" is not, while "ascending" is an order
// and "Ascending" is not.
template <typename Enum> std::optional<Enum> memberOf(const RawTable<Enum>& table, const QString& raw)
{
    for (const auto& [member, memberRaw] : table) {
        if (memberRaw == raw)
            return member;
    }
    return std::nullopt;
}

template <typename Enum> QList<Enum> membersOf(const RawTable<Enum>& table)
{
    QList<Enum> members;
    for (const auto& entry : table)
        members.append(entry.first);
    return members;
}

// Keep the rows in the order of the enum, since allSortKeys() promises declaration order and
// copies it from here.
const RawTable<SortKey>& sortKeys()
{
    static const RawTable<SortKey> table{
        {SortKey::name, QStringLiteral("Name")},
        {SortKey::size, QStringLiteral("Size")},
        {SortKey::date, QStringLiteral("Date")},
        {SortKey::dateAdded, QStringLiteral("Date Added")},
        {SortKey::dateCreated, QStringLiteral("Date Created")},
        {SortKey::dateLastOpened, QStringLiteral("Date Last Opened")},
        {SortKey::kind, QStringLiteral("Kind")},
        {SortKey::type, QStringLiteral("Type")},
        {SortKey::ext, QStringLiteral("Extension")},
        {SortKey::permissions, QStringLiteral("Permissions")},
        {SortKey::owner, QStringLiteral("Owner")},
        {SortKey::group, QStringLiteral("Group")},
        {SortKey::location, QStringLiteral("Location")},
        {SortKey::git, QStringLiteral("Git")},
        {SortKey::tags, QStringLiteral("Tags")},
    };
    return table;
}

const RawTable<SortOrder>& sortOrders()
{
    static const RawTable<SortOrder> table{
        {SortOrder::ascending, QStringLiteral("ascending")},
        {SortOrder::descending, QStringLiteral("descending")},
    };
    return table;
}

// These strings are separate from the sort keys' even where they look alike: modification date is
// "Date Modified" here but "Date" as a sort key.
const RawTable<GroupBy>& groupBys()
{
    static const RawTable<GroupBy> table{
        {GroupBy::none, QStringLiteral("None")},
        {GroupBy::kind, QStringLiteral("Kind")},
        {GroupBy::dateModified, QStringLiteral("Date Modified")},
        {GroupBy::size, QStringLiteral("Size")},
        {GroupBy::tags, QStringLiteral("Tags")},
    };
    return table;
}

const RawTable<FolderPlacement>& folderPlacements()
{
    static const RawTable<FolderPlacement> table{
        {FolderPlacement::top, QStringLiteral("top")},
        {FolderPlacement::mixed, QStringLiteral("mixed")},
        {FolderPlacement::bottom, QStringLiteral("bottom")},
    };
    return table;
}

// Compared as a whole, so the brackets and spaces in "Mixed (No Folders)" are part of the stored
// value.
const RawTable<FlatViewMode>& flatViewModes()
{
    static const RawTable<FlatViewMode> table{
        {FlatViewMode::off, QStringLiteral("Off")},
        {FlatViewMode::mixedNoFolders, QStringLiteral("Mixed (No Folders)")},
        {FlatViewMode::mixed, QStringLiteral("Mixed")},
    };
    return table;
}

// These strings also end the per-side defaults keys, so renaming one would orphan every setting
// stored for that side, not just a stored side.
const RawTable<PaneSide>& paneSides()
{
    static const RawTable<PaneSide> table{
        {PaneSide::left, QStringLiteral("left")},
        {PaneSide::right, QStringLiteral("right")},
    };
    return table;
}

const RawTable<StartupMode>& startupModes()
{
    static const RawTable<StartupMode> table{
        {StartupMode::restore, QStringLiteral("restore")},
        {StartupMode::home, QStringLiteral("home")},
        {StartupMode::custom, QStringLiteral("custom")},
    };
    return table;
}

}  // namespace

QString toRaw(SortKey key)
{
    return rawOf(sortKeys(), key);
}
QString toRaw(SortOrder order)
{
    return rawOf(sortOrders(), order);
}
QString toRaw(GroupBy groupBy)
{
    return rawOf(groupBys(), groupBy);
}
QString toRaw(FolderPlacement placement)
{
    return rawOf(folderPlacements(), placement);
}
QString toRaw(FlatViewMode mode)
{
    return rawOf(flatViewModes(), mode);
}
QString toRaw(PaneSide side)
{
    return rawOf(paneSides(), side);
}
QString toRaw(StartupMode mode)
{
    return rawOf(startupModes(), mode);
}

std::optional<SortKey> sortKeyFromRaw(const QString& raw)
{
    return memberOf(sortKeys(), raw);
}
std::optional<SortOrder> sortOrderFromRaw(const QString& raw)
{
    return memberOf(sortOrders(), raw);
}
std::optional<GroupBy> groupByFromRaw(const QString& raw)
{
    return memberOf(groupBys(), raw);
}

std::optional<FolderPlacement> folderPlacementFromRaw(const QString& raw)
{
    return memberOf(folderPlacements(), raw);
}

std::optional<FlatViewMode> flatViewModeFromRaw(const QString& raw)
{
    return memberOf(flatViewModes(), raw);
}
std::optional<PaneSide> paneSideFromRaw(const QString& raw)
{
    return memberOf(paneSides(), raw);
}
std::optional<StartupMode> startupModeFromRaw(const QString& raw)
{
    return memberOf(startupModes(), raw);
}

// For display only and not to be stored: sortKeyFromRaw() does not know "Date Modified", and
// groupByFromRaw() would read it as a grouping. Keys without a case of their own show their stored
// string.
QString menuTitle(SortKey key)
{
    switch (key) {
    case SortKey::date: return QStringLiteral("Date Modified");
    case SortKey::git: return QStringLiteral("Git Status");
    default: return toRaw(key);
    }
}

// Derived from the table, so a key added there appears here without further change.
const QList<SortKey>& allSortKeys()
{
    static const QList<SortKey> all = membersOf(sortKeys());
    return all;
}

const QList<GroupBy>& allGroupBys()
{
    static const QList<GroupBy> all = membersOf(groupBys());
    return all;
}

const QList<FolderPlacement>& allFolderPlacements()
{
    static const QList<FolderPlacement> all = membersOf(folderPlacements());
    return all;
}

const QList<FlatViewMode>& allFlatViewModes()
{
    static const QList<FlatViewMode> all = membersOf(flatViewModes());
    return all;
}

const QList<StartupMode>& allStartupModes()
{
    static const QList<StartupMode> all = membersOf(startupModes());
    return all;
}

// Written out by hand because its order differs from the table's. A new sort key stays out of the
// menus until it is added here.
const QList<SortKey>& sortKeyMenuCases()
{
    static const QList<SortKey> menu{
        SortKey::name,           SortKey::kind,  SortKey::date, SortKey::dateCreated, SortKey::dateAdded,
        SortKey::dateLastOpened, SortKey::size,  SortKey::tags, SortKey::ext,         SortKey::permissions,
        SortKey::owner,          SortKey::group, SortKey::git,  SortKey::location,
    };
    return menu;
}

// Adds no separator of its own: "width." with the left side gives "width.left", while "width"
// would give "widthleft".
QString perSideKey(const QString& prefix, PaneSide side)
{
    return prefix + toRaw(side);
}

// GoogleTest finds these overloads by argument type and uses them to print a value in a failure
// message, so a mismatch reads "Date" and not a bare number. They must stay in the namespace of
// the enums to be found.
void PrintTo(SortKey key, std::ostream* os)
{
    *os << toRaw(key).toStdString();
}
void PrintTo(SortOrder order, std::ostream* os)
{
    *os << toRaw(order).toStdString();
}
void PrintTo(GroupBy groupBy, std::ostream* os)
{
    *os << toRaw(groupBy).toStdString();
}
void PrintTo(FolderPlacement placement, std::ostream* os)
{
    *os << toRaw(placement).toStdString();
}
